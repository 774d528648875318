#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/MsgIntf.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "tests/support/DocFixture.h"

namespace {

using zrv::test::TBytes;

// The environment of the editing suite (EditingTest.cpp) registers the operations.
class FormatTest : public zrv::test::UndoDocFixture {
protected:
    void SetUp() override
    {
        UndoDocFixture::SetUp();
        SetCharFormatUndefined(doc->CurCharFormat);
    }
    void TearDown() override
    {
        for (TTableRow* r : rows)
            delete r;
        UndoDocFixture::TearDown();
    }

    // "*" bold on, "_" bold off; end: icSpecial paragraph mark, icCellEnd, icRowEnd.
    TPar* AddPar(std::u16string_view text, uint8_t end = icSpecial)
    {
        TPar* p = NextPar();
        if (end != icSpecial)
            p->Format = TableParFormat;
        zrv::test::AppendMarkedText(*p, text);
        if (end == icSpecial) {
            p->AppendCode(icSpecial, scParMark);
        } else if (end == icRowEnd) {
            rows.push_back(new TTableRow);
            InitTableRowData(*rows.back(), 2);
            p->AppendCode(icRowEnd, rows.back()->Handle);
        } else {
            p->AppendCode(end, 0);
        }
        p->Normalize();
        return p;
    }
    void Build(std::initializer_list<std::u16string_view> pars)
    {
        for (auto t : pars)
            AddPar(t);
    }
    // first, an empty paragraph, third, a row of cells "c1" and "c2", "tail".
    void BuildWithTable(std::u16string_view first, std::u16string_view third)
    {
        Build({first, u"", third});
        AddPar(u"c1", icCellEnd);
        AddPar(u"c2", icCellEnd);
        AddPar(u"", icRowEnd);
        AddPar(u"tail");
    }
    std::vector<TParFormat> ParFormats()
    {
        std::vector<TParFormat> v;
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            v.push_back(doc->Par(i)->Format);
        return v;
    }
    static bool Same(const std::vector<TParFormat>& a, const std::vector<TParFormat>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameParFormat(a[i], b[i]))
                return false;
        return true;
    }
    std::vector<int32_t> Attr(int32_t par, int a) { return zrv::test::CharAttrs(*doc->Par(par), a); }
    void Select(int32_t sp, int32_t so, int32_t ep, int32_t eo)
    {
        SelectionRanges(*doc).SetSingleRange(sp, so, ep, eo);
        TDocPos c{};
        SetDocPos(ep, eo, c);
        CaretOf(*doc) = c;
    }
    int32_t ParAttr(int32_t par, int a) { return GetParAttr(doc->Par(par)->Format, a); }

    std::vector<TTableRow*> rows;
};

// ---- paragraphs ---------------------------------------------------------------------------------

TEST_F(FormatTest, IndentsAreTakenTogether)
{
    struct TCase {
        int32_t curF, curL;      // the paragraph's
        int32_t F, L;            // given; PropUndefined = not given
        int32_t wantF, wantL;
    } cases[] = {
        {0, 720, -360, PropUndefined, -360, 1080},   // the first line stays at 720
        {-360, 1080, PropUndefined, 720, -360, 1080}, // a hanging paragraph's left indent places its first line
        {0, 720, PropUndefined, 360, 0, 360},
        {-360, 1080, 0, PropUndefined, 0, 720},
        {-360, 1080, 360, PropUndefined, 360, 720},
        {0, 720, 200, 100, 200, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        Build({u"text"});
        SetParAttr(doc->Par(0)->Format, ppFirstIndent, c.curF);
        SetParAttr(doc->Par(0)->Format, ppLeftIndent, c.curL);
        TParFormat f;
        SetParFormatUndefined(f);
        if (c.F != PropUndefined)
            SetParAttr(f, ppFirstIndent, c.F);
        if (c.L != PropUndefined)
            SetParAttr(f, ppLeftIndent, c.L);
        Select(0, 0, 0, 0);
        PerformOperation(doc, TOpFormatParagraphs{.Fragment = &SelectionRanges(*doc), .Format = &f});
        EXPECT_EQ(ParAttr(0, ppFirstIndent), c.wantF);
        EXPECT_EQ(ParAttr(0, ppLeftIndent), c.wantL);
    }
}

TEST_F(FormatTest, ParagraphFormatIsOneStepOverEverySelection)
{
    // 0 "alpha beta", 1 "", 2 "gamma", 3-4 cells, 5 row end, 6 "tail".
    BuildWithTable(u"alpha beta", u"gamma");
    struct TCase {
        const char* name;
        int32_t sp, so, ep, eo;
        std::vector<int32_t> centred;
    } cases[] = {
        {"inside a word", 0, 2, 0, 4, {0}},
        {"caret in an empty paragraph", 1, 0, 1, 0, {1}},
        {"across paragraphs", 0, 3, 2, 2, {0, 1, 2}},
        {"in table cells", 3, 0, 4, 1, {3, 4}},
        {"over a row end", 4, 0, 6, 1, {4, 6}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TParFormat> before = ParFormats();
        const int32_t pos = doc->HistoryPos;
        TParFormat f;
        SetParFormatUndefined(f);
        SetParAttr(f, ppAlign, paCenter);
        SetParAttr(f, ppSpaceAfter, 120);
        Select(c.sp, c.so, c.ep, c.eo);
        PerformOperation(doc, TOpFormatParagraphs{.Fragment = &SelectionRanges(*doc), .Format = &f});
        EXPECT_EQ(doc->HistoryPos, pos + 1);
        EXPECT_EQ(HistoryCount(doc), pos + 2);
        EXPECT_EQ(UndoStepName(doc), u"format paragraph");
        for (int32_t p = 0; p < doc->ParCount(); ++p) {
            const bool want = std::find(c.centred.begin(), c.centred.end(), p) != c.centred.end();
            EXPECT_EQ(ParAttr(p, ppAlign) == paCenter, want) << p;
        }
        // The row end keeps the fixed row-end format.
        EXPECT_TRUE(SameParFormat(doc->Par(5)->Format, TableParFormat));
        const std::vector<TParFormat> after = ParFormats();
        UndoStep(doc, true);
        EXPECT_TRUE(Same(ParFormats(), before));
        RedoStep(doc);
        EXPECT_TRUE(Same(ParFormats(), after));
        UndoStep(doc, true);
    }
}

TEST_F(FormatTest, ParagraphFormatWithNothingToChangeRecordsNothing)
{
    Build({u"one"});
    TParFormat f;
    SetParFormatUndefined(f);
    Select(0, 0, 0, 0);
    PerformOperation(doc, TOpFormatParagraphs{.Fragment = &SelectionRanges(*doc), .Format = &f});
    SetParAttr(f, ppAlign, ParAttr(0, ppAlign)); // already so
    PerformOperation(doc, TOpFormatParagraphs{.Fragment = &SelectionRanges(*doc), .Format = &f});
    EXPECT_EQ(HistoryCount(doc), 0);
}

// ---- characters ----------------------------------------------------------------------------------

TCharFormat OneSlot(int a, int32_t v)
{
    TCharFormat f;
    SetCharFormatUndefined(f);
    f[a] = v;
    return f;
}

TEST_F(FormatTest, CharacterFormatIsOneStepOverEverySelection)
{
    // 0 "ab cd", 1 "", 2 "e*f", 3-4 cells, 5 row end, 6 "tail".
    BuildWithTable(u"ab cd", u"e*f");
    struct TCase {
        const char* name;
        int32_t sp, so, ep, eo;
        std::vector<std::pair<int32_t, std::vector<int32_t>>> bold; // paragraph, italic per character
    } cases[] = {
        {"inside a word", 0, 1, 0, 2, {{0, {0, 1, 0, 0, 0, 0}}}},
        {"across paragraphs", 0, 3, 2, 1, {{0, {0, 0, 0, 1, 1, 1}}, {1, {1}}, {2, {1, 0, 0}}}},
        {"in table cells", 3, 1, 4, 2, {{3, {0, 1, 1}}, {4, {1, 1, 0}}}},
        {"empty paragraph mark", 1, 0, 1, 1, {{1, {1}}, {0, {0, 0, 0, 0, 0, 0}}}},
        {"over a row end", 4, 0, 6, 2, {{4, {1, 1, 1}}, {6, {1, 1, 0, 0, 0}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TBytes> before = Streams();
        const int32_t pos = doc->HistoryPos;
        const TCharFormat f = OneSlot(cpItalic, 1);
        uint8_t flags = 0;
        Select(c.sp, c.so, c.ep, c.eo);
        PerformOperation(doc, TOpFormatCharacters{.Fragment = &SelectionRanges(*doc), .Format = &f, .Flags = flags});
        ASSERT_EQ(doc->HistoryPos, pos + 1);
        EXPECT_EQ(UndoStepName(doc), u"font format");
        for (const auto& [par, want] : c.bold)
            EXPECT_EQ(Attr(par, cpItalic), want) << par;
        // The row end's stream is never touched.
        const std::vector<TBytes> after = Streams();
        EXPECT_EQ(after[5], before[5]);
        UndoStep(doc, true);
        EXPECT_EQ(Streams(), before);
        RedoStep(doc);
        EXPECT_EQ(Streams(), after);
        UndoStep(doc, true);
    }
}

TEST_F(FormatTest, CaretInsideAWordFormatsTheWord)
{
    Build({u"alpha beta", u""});
    struct TCase {
        int32_t par, offset;
        bool recorded;
        std::vector<int32_t> bold;
    } cases[] = {
        {0, 2, true, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},   // strictly inside "alpha"
        {0, 6, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // at the first letter of "beta"
        {1, 0, true, {1}},                                 // an empty paragraph: its mark
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.offset);
        const int32_t pos = doc->HistoryPos;
        SetCharFormatUndefined(doc->FormatAtCaret);
        Select(c.par, c.offset, c.par, c.offset);
        const TCharFormat f = OneSlot(cpBold, 1);
        PerformOperation(doc, TOpFormatCharacters{.Fragment = &SelectionRanges(*doc), .Format = &f});
        EXPECT_EQ(doc->HistoryPos, pos + (c.recorded ? 1 : 0));
        EXPECT_EQ(Attr(c.par, cpBold), c.bold);
        // Without a word, only the caret format (and the typing format) changes.
        if (!c.recorded) {
            EXPECT_EQ(doc->FormatAtCaret[cpBold], 1);
            EXPECT_EQ(doc->CurCharFormat[cpBold], 1);
        }
        if (c.recorded)
            UndoStep(doc, true);
    }
}

// A click cancels a selection where it was; the caret's word is the one
// formatted, and the caret paragraph the one a paragraph format reaches.
TEST_F(FormatTest, ACollapsedSelectionStandsForTheCaret)
{
    Build({u"alpha beta", u"gamma"});
    Select(0, 1, 0, 1); // cancelled inside "alpha"
    TDocPos c{};
    SetDocPos(1, 2, c);
    CaretOf(*doc) = c;
    const TCharFormat f = OneSlot(cpBold, 1);
    PerformOperation(doc, TOpFormatCharacters{.Fragment = &SelectionRanges(*doc), .Format = &f});
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>(11, 0)));
    EXPECT_EQ(Attr(1, cpBold), (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
    TParFormat pf;
    SetParFormatUndefined(pf);
    SetParAttr(pf, ppAlign, paCenter);
    PerformOperation(doc, TOpFormatParagraphs{.Fragment = &SelectionRanges(*doc), .Format = &pf});
    EXPECT_NE(ParAttr(0, ppAlign), paCenter);
    EXPECT_EQ(ParAttr(1, ppAlign), paCenter);
}

TEST_F(FormatTest, SwitchedOnEffectsSwitchOffTheirRivals)
{
    Build({u"abc"});
    struct TCase {
        std::vector<std::pair<int, int32_t>> given;
        std::vector<std::pair<int, int32_t>> want;
    } cases[] = {
        {{{cpStrike, 1}, {cpDoubleStrike, 1}}, {{cpStrike, 0}, {cpDoubleStrike, 1}}},
        {{{cpSmallCaps, 1}}, {{cpSmallCaps, 1}, {cpAllCaps, 0}}},
        {{{cpShadow, 1}}, {{cpShadow, 1}, {cpEmboss, 0}, {cpEngrave, 0}, {cpOutline, 0}}},
        {{{cpEmboss, 1}, {cpOutline, 1}}, {{cpEmboss, 1}, {cpOutline, 0}, {cpShadow, 0}, {cpEngrave, 0}}},
        {{{cpEngrave, 1}}, {{cpEngrave, 1}, {cpEmboss, 0}, {cpShadow, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Everything on first, so that switching off shows.
        for (int a : {cpStrike, cpDoubleStrike, cpSmallCaps, cpAllCaps, cpShadow, cpOutline})
            FormatCharacters(*doc, nullptr, nullptr, 0, OneSlot(a, 0));
        TCharFormat f;
        SetCharFormatUndefined(f);
        for (auto [a, v] : c.given)
            f[a] = v;
        TDocRange r{};
        SetDocRangeInPar(0, 0, 3, r);
        PerformOperation(doc, TOpFormatCharacters{.Range = &r, .Format = &f});
        for (auto [a, v] : c.want)
            EXPECT_EQ(Attr(0, a)[1], v) << a;
        UndoStep(doc, true);
    }
}

TEST_F(FormatTest, GrowingMixedSizesStepsEachRunToItsNextStandardSize)
{
    Build({u"abcd"});
    TDocRange r{};
    SetDocRangeInPar(0, 2, 4, r);
    FormatCharacters(*doc, nullptr, &r, 0, OneSlot(cpSize, 20));
    Select(0, 0, 0, 4);
    int32_t delta = 2000, attribute = cpSize;
    const int32_t pos = doc->HistoryPos;
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute});
    EXPECT_EQ(doc->HistoryPos, pos + 1);
    EXPECT_EQ(Attr(0, cpSize), (std::vector<int32_t>{28, 28, 22, 22, 24}));
    delta = -2000;
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute});
    EXPECT_EQ(Attr(0, cpSize), (std::vector<int32_t>{24, 24, 20, 20, 24}));
    delta = -5;
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute});
    EXPECT_EQ(Attr(0, cpSize), (std::vector<int32_t>{19, 19, 15, 15, 24}));
    // Spacing goes from the nearest even value; sizes stay within 2..2000.
    attribute = cpSpacing;
    delta = 10;
    FormatCharacters(*doc, nullptr, &r, 0, OneSlot(cpSpacing, 3));
    SetDocRangeInPar(0, 2, 4, r);
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute});
    EXPECT_EQ(Attr(0, cpSpacing), (std::vector<int32_t>{10, 10, 14, 14, 0}));
    attribute = cpSize;
    delta = -1999;
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute});
    EXPECT_EQ(Attr(0, cpSize)[0], 2);
    // The user's list of sizes decides the steps.
    TGeneralOptions* general = LiveOptions().General;
    ASSERT_NE(general, nullptr);
    const std::vector<int32_t> saved = general->FontSizes;
    general->FontSizes = {10, 30};
    delta = 2000;
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute});
    EXPECT_EQ(Attr(0, cpSize)[0], 10);
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute});
    EXPECT_EQ(Attr(0, cpSize)[0], 30);
    PerformOperation(doc, TOpStepCharAttribute{.Amount = delta, .Attribute = attribute}); // none larger: the size stays
    EXPECT_EQ(Attr(0, cpSize)[0], 30);
    general->FontSizes = saved;
}

TEST_F(FormatTest, ResettingToTheStyleDropsDirectFormatting)
{
    Build({u"a*b_c", u"*de", u"f*g"});
    SetParAttr(doc->Par(1)->Format, ppAlign, paRight);
    Select(0, 1, 2, 2);
    uint8_t characters = 1;
    const std::vector<TBytes> before = Streams();
    PerformOperation(doc, TOpResetToStyleFormat{.Fragment = &SelectionRanges(*doc), .Characters = characters});
    EXPECT_EQ(UndoStepName(doc), u"font format");
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Attr(1, cpBold), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Attr(2, cpBold), (std::vector<int32_t>{0, 0, 1}));
    characters = 0;
    PerformOperation(doc, TOpResetToStyleFormat{.Fragment = &SelectionRanges(*doc), .Characters = characters});
    EXPECT_EQ(UndoStepName(doc), u"format paragraph");
    EXPECT_EQ(ParAttr(1, ppAlign), paLeft);
    UndoStep(doc, true);
    UndoStep(doc, true);
    EXPECT_EQ(Streams(), before);
    EXPECT_EQ(ParAttr(1, ppAlign), paRight);
}

// ---- tabs and pages ---------------------------------------------------------------------------------------

TEST_F(FormatTest, TabFormattingSwapsTheDefaultAndTheTabTablesBackAndForth)
{
    Build({u"one", u"two", u"three"});
    Select(0, 1, 1, 1);
    TTabRequest request;
    request.DefaultTab = 1440;
    request.TabTable = 7;
    PerformOperation(doc, TOpFormatTabs{.Request = &request});
    EXPECT_EQ(UndoStepName(doc), u"format tabs");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc->DefaultTab, 1440);
        EXPECT_EQ(ParAttr(0, ppTabs), 7);
        EXPECT_EQ(ParAttr(1, ppTabs), 7);
        EXPECT_EQ(ParAttr(2, ppTabs), 0);
        UndoStep(doc, true);
        EXPECT_EQ(doc->DefaultTab, 720);
        EXPECT_EQ(ParAttr(0, ppTabs), 0);
        EXPECT_EQ(ParAttr(1, ppTabs), 0);
        RedoStep(doc);
    }
}

TEST_F(FormatTest, PageSettingsAreClampedPerSectionAndUndone)
{
    Build({u"page"});
    EnsureDefaultSection(*doc);
    TSection& s = *doc->Sections.At(0);
    const TPageSetup original = s.PageSetup;
    TDocRange r{};
    SetCollapsedDocRange(0, 0, r);

    TPageSetup q;
    SetPageSetupUndefined(q);
    q.LeftMargin = 20000; // wider than the page
    PerformOperation(doc, TOpChangePageSettings{.Setup = &q, .Range = &r});
    EXPECT_EQ(UndoStepName(doc), u"change page settings");
    EXPECT_EQ(s.PageSetup.LeftMargin, 12240 - 1440 - 180);
    EXPECT_EQ(s.PageSetup.TextWidth, 180);
    UndoStep(doc, true);
    EXPECT_EQ(s.PageSetup.LeftMargin, original.LeftMargin);

    SetPageSetupUndefined(q);
    q.Landscape = 1; // only the orientation: the page turns
    PerformOperation(doc, TOpChangePageSettings{.Setup = &q, .Range = &r});
    EXPECT_EQ(s.PageSetup.Width, 15840);
    EXPECT_EQ(s.PageSetup.Height, 12240);
    EXPECT_EQ(s.PageSetup.Landscape, 1);

    SetPageSetupUndefined(q);
    q.HeaderDistance = 9000; // at most 40 % of the height
    PerformOperation(doc, TOpChangePageSettings{.Setup = &q, .Range = &r});
    EXPECT_EQ(s.PageSetup.HeaderDistance, 12240 * 40 / 100);
    UndoStep(doc, true);
    UndoStep(doc, true);
    // The pixel sizes follow the screen of whichever view measured last.
    const auto stored = [](TPageSetup p) {
        p.TextHeightPixels = 0;
        std::fill(std::begin(p.Pixels), std::end(p.Pixels), 0);
        return p;
    };
    const TPageSetup now = stored(s.PageSetup), before = stored(original);
    EXPECT_EQ(std::memcmp(&now, &before, sizeof before), 0);
}

TEST_F(FormatTest, ShrinkingThatCannotLowerThePageCountLeavesTheTextAsItWas)
{
    Build({u"a*b", u"cd"});
    const std::vector<TBytes> before = Streams();
    static int failures;
    failures = 0;
    FormatServices.ShrinkFailed = [](TDoc&) { ++failures; };
    FormatServices.PaginateAll = [](TDoc&) { return int32_t(1); };
    static std::vector<std::string> shown;
    shown.clear();
    const TMsgHooks savedMsg = MsgHooks();
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        shown.push_back(text);
        return 1;
    };
    RunOperation(doc, opShrinkPageCount);
    MsgHooks() = savedMsg;
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(shown, std::vector<std::string>{"Cannot shrink page count."});
    EXPECT_EQ(Streams(), before);
    EXPECT_EQ(HistoryCount(doc), 0);

    // Two pages while the first character is above 20 half-points.
    FormatServices.PaginateAll = [](TDoc& d) {
        TCharFormat f;
        FormatAtByte(*d.Par(0), ByteOfChar(*d.Par(0), 0), f);
        return int32_t(f[cpSize] > 20 ? 2 : 1);
    };
    RunOperation(doc, opShrinkPageCount);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(Attr(0, cpSize), (std::vector<int32_t>{20, 20, 20}));
    EXPECT_EQ(UndoStepName(doc), u"shrink page count");
    UndoStep(doc, true);
    EXPECT_EQ(Streams(), before);
    FormatServices.PaginateAll = TFormatServices{}.PaginateAll;
    FormatServices.ShrinkFailed = TFormatServices{}.ShrinkFailed;
}

// ---- format brush -------------------------------------------------------------------------------------------

TEST_F(FormatTest, FormatBrushAppliesItsFormatsAndRowsAsOneStep)
{
    BuildWithTable(u"ab cd", u"ef");
    TFormatBrush& brush = FormatBrush();
    const TFormatBrush saved = brush;
    SetCharFormatUndefined(brush.CharFormat);
    brush.CharFormat[cpItalic] = 1;
    SetParFormatUndefined(brush.ParFormat);
    SetParAttr(brush.ParFormat, ppAlign, paRight);
    brush.StyleName.clear();
    brush.Rows.clear();

    const std::vector<TBytes> before = Streams();
    Select(0, 0, 2, 1);
    RunOperation(doc, opApplyFormatBrush);
    EXPECT_EQ(UndoStepName(doc), u"format brush");
    EXPECT_EQ(Attr(0, cpItalic)[0], 1);
    EXPECT_EQ(Attr(2, cpItalic), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(ParAttr(0, ppAlign), paRight);
    EXPECT_EQ(ParAttr(2, ppAlign), paRight);
    UndoStep(doc, true);
    EXPECT_EQ(Streams(), before);
    EXPECT_EQ(ParAttr(0, ppAlign), paLeft);

    // Whole rows copied: the row takes the brush row's alignment and the cell its shading.
    TableRowData copied = rows[0]->Data();
    copied.Alignment = taCenter;
    copied.Cells[0].Shading = 0x00FF00;
    brush.Rows = {&copied};
    brush.TableKind = 2;
    SetCharFormatUndefined(brush.CharFormat);
    SetParFormatUndefined(brush.ParFormat);
    doc->CurParFormat = TableParFormat;
    Select(3, 0, 3, 1);
    RunOperation(doc, opApplyFormatBrush);
    EXPECT_EQ(rows[0]->Alignment, taCenter);
    EXPECT_EQ(rows[0]->Cells[0].Shading, 0x00FF00);
    UndoStep(doc, true);
    EXPECT_EQ(rows[0]->Alignment, taLeft);
    EXPECT_NE(rows[0]->Cells[0].Shading, 0x00FF00);

    // A style name the document does not have does nothing.
    brush.Rows.clear();
    brush.StyleName = u"No such style";
    const int32_t pos = doc->HistoryPos;
    RunOperation(doc, opApplyFormatBrush);
    EXPECT_EQ(doc->HistoryPos, pos);
    brush = saved;
}

} // namespace
