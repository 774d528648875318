#include <gtest/gtest.h>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/OperationArgs.h"
#include "document/UndoText.h"
#include "editing/DropCaps.h"
#include "platform/Font.h"
#include "layout/Measure.h"
#include "tests/editing/OpsFixture.h"

namespace {

// Fonts measure 16 units a pixel at 96 dpi: a 12-point font is 256 units high.
int32_t UnitsOfSize(int32_t halfPoints)
{
    return (halfPoints * 16 * 96 + 72) / 144;
}

class DropCapMakeTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        RegisterDropCapOperations();
        SetLayoutMeasurer(&font);
    }
    void TearDown() override
    {
        SetLayoutMeasurer(nullptr);
        OpsFixture::TearDown();
    }
    static TDropCapSettings Settings(uint8_t position, uint8_t lines, int16_t distance)
    {
        TDropCapSettings s;
        s.Position = position;
        s.Lines = lines;
        s.Distance = distance;
        return s;
    }
    void Make(const TDropCapSettings& s, const std::u16string* fontName = nullptr,
              const std::vector<TField*>* caps = nullptr)
    {
        PerformOperation(doc, TOpSetDropCap{caps, &s, fontName});
    }
    TField* CapOf(int32_t par)
    {
        RebuildFieldIndex(*doc);
        return DropCapOfParagraph(*doc, par);
    }
    const TDropCapSettings& SettingsOf(TField* f) { return *static_cast<const TDropCapSettings*>(f->Object); }
    TCharFormat FormatAt(int32_t par, int32_t offset)
    {
        TCharFormat f;
        const TPar& p = *doc->Par(par);
        FormatAtByte(p, ByteOfChar(p, offset), f);
        return f;
    }
    // The inked height of a glyph at a size, as the measurer gives it.
    int32_t InkAt(int32_t halfPoints)
    {
        return UnitsOfSize(halfPoints) * font.GlyphAbovePerMille / 1000;
    }
    // The height the letter must stay under: lines - 1 line pitches plus the
    // text's ascent above its internal leading.
    int32_t Target(int32_t lines, int32_t pitch, int32_t textHalfPoints = 24)
    {
        const int32_t h = UnitsOfSize(textHalfPoints);
        return (lines - 1) * pitch + h - h * font.InternalLeadingPerMille / 1000 - h * font.DescentPerMille / 1000;
    }
    void ExpectLargestSizeUnder(int32_t size, int32_t target)
    {
        EXPECT_LT(InkAt(size), target);
        EXPECT_GE(InkAt(size + 1), target);
    }

    TFixedAdvanceMeasurer font;
};

TEST_F(DropCapMakeTest, ANewDropCapIsTheLargestLetterThatSpansTheLines)
{
    Build({u"Hello world", u"next"});
    SetCaret(0, 3);
    const auto before = State();
    const int steps = HistoryCount(doc);
    Make(Settings(1, 3, 120));
    TField* cap = CapOf(0);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->Range.Start.Offset, 0);
    EXPECT_EQ(cap->Range.End.Offset, 1);
    EXPECT_EQ(SettingsOf(cap).Position, 1);
    EXPECT_EQ(SettingsOf(cap).Lines, 3);
    EXPECT_EQ(SettingsOf(cap).Distance, 120);
    // Single spacing: the pitch is the 256-unit line itself.
    const TCharFormat letter = FormatAt(0, 0);
    ExpectLargestSizeUnder(letter[cpSize], Target(3, 256));
    EXPECT_EQ(letter[cpSize], 89);
    // 949 units high: inked 664 above the baseline; with the text's leading (38)
    // and half its descent (32) the letter stands 734 units (688 twips) high,
    // lowered by 115 units (1725 sixteenths of a twip, 5 points).
    EXPECT_EQ(letter[cpVertOffset], -5);
    EXPECT_EQ(SettingsOf(cap).VerticalOffset, -688);
    EXPECT_EQ(SettingsOf(cap).LineHeight, -688);
    // Only the letter changed; the text after it keeps its size.
    EXPECT_EQ(FormatAt(0, 1)[cpSize], 24);
    EXPECT_EQ(FormatAt(0, 1)[cpVertOffset], 0);
    ExpectOneStepRestoring(before, steps);
}

TEST_F(DropCapMakeTest, TheLinePitchFollowsTheParagraphSpacing)
{
    struct Case {
        const char* Name;
        int32_t Spacing, Multiple;
        int32_t Pitch;     // units
        int32_t TextLine;  // the line height H the target starts from
    };
    const Case cases[] = {
        {"double", 480, 1, 512, 256},
        {"one and a half", 360, 1, 384, 256},
        {"exactly 30 points", -600, 0, 640, 640},
        {"at least 6 points (less than the font)", 120, 0, 256, 256},
        {"at least 24 points", 480, 0, 512, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        firstUsed = false;
        TPar* p = AddPar(u"Hello world");
        SetParAttr(p->Format, ppLineSpacing, c.Spacing);
        SetParAttr(p->Format, ppLineMultiple, c.Multiple);
        SetCaret(0, 0);
        Make(Settings(1, 2, 0));
        ASSERT_NE(CapOf(0), nullptr);
        const int32_t target = c.Pitch + c.TextLine - 38 - 64;
        ExpectLargestSizeUnder(FormatAt(0, 0)[cpSize], target);
    }
}

TEST_F(DropCapMakeTest, TheTallestFontAfterTheLetterSetsTheLineAndTheLastOneItsLeading)
{
    // A 24-point word in the middle, 12-point text at the end.
    TPar* p = AddPar(u"");
    p->Content.Clear();
    p->AppendText(u"Ab ");
    p->AppendCode(uint8_t(cpSize), 48);
    p->AppendText(u"big");
    p->AppendCode(uint8_t(cpSize), 24);
    p->AppendText(u" end");
    p->AppendCode(icSpecial, scParMark);
    p->ContentChanged();
    p->Normalize();
    SetCaret(0, 0);
    Make(Settings(1, 1, 0));
    ASSERT_NE(CapOf(0), nullptr);
    // One line: the 512-unit line less the 12-point font's leading and descent.
    ExpectLargestSizeUnder(FormatAt(0, 0)[cpSize], 512 - 38 - 64);
}

TEST_F(DropCapMakeTest, ParagraphsThatCannotTakeADropCapAreLeftAlone)
{
    struct Case {
        const char* Name;
        std::u16string_view Text;
        bool Table;
        int Story;
    };
    const Case cases[] = {
        {"starts with a space", u" Hello", false, stMain},
        {"starts with a tab", u"\tHello", false, stMain},
        {"empty", u"", false, stMain},
        {"in a table", u"Hello", true, stMain},
        {"in a footnote", u"Hello", false, stFootnotes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        firstUsed = false;
        TPar* p = AddPar(c.Text);
        if (c.Story != stMain)
            p = AddPar(c.Text, c.Story);
        if (c.Table)
            SetParAttr(p->Format, ppInTable, 1);
        const int32_t par = p->GetIndex();
        SetCaret(par, 0);
        const auto before = State();
        const int steps = HistoryCount(doc);
        Make(Settings(1, 3, 0));
        EXPECT_EQ(CapOf(par), nullptr);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(HistoryCount(doc), steps) << "a refused operation records nothing";
    }
}

TEST_F(DropCapMakeTest, MakingItAgainKeepsTheLettersAndTheSettingsLeftUnset)
{
    Build({u"Hello world", u"Second one"});
    SetCaret(0, 0);
    Make(Settings(2, 3, 144));
    TField* first = CapOf(0);
    ASSERT_NE(first, nullptr);
    const int32_t threeLines = FormatAt(0, 0)[cpSize];
    SetCaret(1, 0);
    Make(Settings(1, 3, 0));
    TField* second = CapOf(1);
    ASSERT_NE(second, nullptr);

    const auto before = State();
    const int steps = HistoryCount(doc);
    // Two lines, position and distance left unset: the listed drop caps only.
    const std::vector<TField*> listed{first};
    SetCaret(1, 4);
    Make(Settings(0x80, 2, int16_t(0x8000)), nullptr, &listed);
    EXPECT_FALSE(doc->Markers->Contains(first));
    TField* again = CapOf(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SettingsOf(again).Position, 2);
    EXPECT_EQ(SettingsOf(again).Lines, 2);
    EXPECT_EQ(SettingsOf(again).Distance, 144);
    EXPECT_LT(FormatAt(0, 0)[cpSize], threeLines);
    ExpectLargestSizeUnder(FormatAt(0, 0)[cpSize], Target(2, 256));
    EXPECT_EQ(CapOf(1), second) << "a drop cap not listed stays";
    ExpectOneStepRestoring(before, steps);
    UndoStep(doc, true);
    EXPECT_TRUE(doc->Markers->Contains(first));
    EXPECT_EQ(CapOf(0), first);
    EXPECT_EQ(SettingsOf(first).Lines, 3);
    EXPECT_EQ(FormatAt(0, 0)[cpSize], threeLines);
}

TEST_F(DropCapMakeTest, EachSelectedRangeGivesItsFirstParagraphOne)
{
    Build({u"Alpha", u"Beta", u"Gamma", u"Delta"});
    Select(0, 2, 1, 2); // paragraphs 0 and 1: only the first gets one
    TDocRange third{};
    SetDocPos(2, 1, third.Start);
    SetDocPos(2, 3, third.End);
    SelectionRanges(*doc).InsertRange(1, third);
    Make(Settings(1, 2, 0));
    EXPECT_NE(CapOf(0), nullptr);
    EXPECT_EQ(CapOf(1), nullptr);
    EXPECT_NE(CapOf(2), nullptr);
    EXPECT_EQ(CapOf(3), nullptr);
    // The selection stays as it was.
    EXPECT_EQ(SelectionRanges(*doc).Count(), 2);
}

TEST_F(DropCapMakeTest, WithoutSettingsTheSelectedDropCapsGo)
{
    Build({u"Hello world", u"Second one"});
    for (int32_t par : {0, 1}) {
        SetCaret(par, 0);
        Make(Settings(1, 3, 0));
    }
    ASSERT_NE(CapOf(0), nullptr);
    ASSERT_NE(CapOf(1), nullptr);
    const auto before = State();
    const int steps = HistoryCount(doc);
    SetCaret(1, 5);
    PerformOperation(doc, TOpSetDropCap{});
    EXPECT_NE(CapOf(0), nullptr);
    EXPECT_EQ(CapOf(1), nullptr);
    // The letter takes the look of the text after it.
    EXPECT_EQ(FormatAt(1, 0)[cpSize], 24);
    EXPECT_EQ(CaretOf(*doc).Offset, 5);
    ExpectOneStepRestoring(before, steps);
}

// Real faces: the dropped letter's inked height reaches the target within the
// step of one half-point size, and a chosen font is used for the letter only.
TEST_F(DropCapMakeTest, WithRealFontsTheLetterStaysWithinOneSizeStepOfTheLines)
{
    SetLayoutMeasurer(nullptr);
    for (const char16_t* name : {u"Liberation Serif", u"Liberation Sans"})
        if (zrv::platform::MatchFontFile(name, 400, false).family != name)
            GTEST_SKIP() << "Liberation fonts are not installed";
    const int32_t serif = FontHandleByName(u"Liberation Serif");
    const int32_t sans = FontHandleByName(u"Liberation Sans");
    TPar* p = AddPar(u"");
    p->Content.Clear();
    p->AppendCode(uint8_t(cpFont), serif);
    p->AppendText(u"Quiet evening light");
    p->AppendCode(icSpecial, scParMark);
    p->ContentChanged();
    p->Normalize();
    SetCaret(0, 0);
    const std::u16string face = u"Liberation Sans";
    Make(Settings(1, 3, 0), &face);
    ASSERT_NE(CapOf(0), nullptr);
    const TCharFormat letter = FormatAt(0, 0);
    EXPECT_EQ(letter[cpFont], sans);
    EXPECT_EQ(FormatAt(0, 1)[cpFont], serif);

    // The text's own metrics, then the letter's at its size and one above.
    TMeasurer& m = LayoutMeasurer();
    TCharFormat text = FormatAt(0, 1);
    m.SelectFont(text.P, -UnitsOfSize(24), false);
    const int32_t h = m.Ascent() + m.Descent();
    const int32_t target = 2 * h + h - m.InternalLeading() - m.Descent();
    auto ink = [&](int32_t size) {
        TCharFormat f = letter;
        m.SelectFont(f.P, -UnitsOfSize(size), false);
        int32_t above = 0, below = 0;
        EXPECT_TRUE(m.GlyphExtent(u'Q', above, below));
        return above + below;
    };
    EXPECT_LT(ink(letter[cpSize]), target);
    EXPECT_GE(ink(letter[cpSize] + 1), target);
    // Three 12-point lines take a letter of about 40 points.
    EXPECT_GT(letter[cpSize], 2 * 32);
    EXPECT_LT(letter[cpSize], 2 * 50);
    // Its line is about three text lines high, stored as an exact height.
    const int32_t lineTwips = -SettingsOf(CapOf(0)).LineHeight;
    EXPECT_GT(lineTwips, 2 * 240);
    EXPECT_LT(lineTwips, 4 * 276);
}

} // namespace
