// The reveal report's link actions offscreen: each link id reaches its
// operation on the link's ranges, and a dialog closed without a change
// leaves the document and its undo history alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/FormatBandHooks.h"
#include "commands/RevealActions.h"
#include "commands/StylePanelCommands.h"
#include "document/Doc.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "foundation/MsgIntf.h"
#include "tests/commands/RtfCommandFixture.h"

namespace {

// The sample document marks both paragraphs with \\lang1031, so choosing kGerman changes nothing
// while kFrench is a real change.
constexpr int32_t kGerman = 1031, kFrench = 1036;

// Carries data both ways between a test and the replaced dialogs: the properties, values and
// language say what a dialog will change, while Shown, Mode and Help record how it was called.
// Properties use -1 for unset because 0 passes the check as a usable index; the language uses 0.
struct TDialogAnswer {
    // What the dialog changes; nothing when unset.
    int CharProp = -1;
    int32_t CharValue = 0;
    int ParProp = -1;
    int32_t ParValue = 0;
    int32_t Language = 0;
    int Shown = 0;
    int Mode = -1;
    int Help = 0;
};
// The replaced dialogs capture nothing, so they share this one static object with the tests. It
// keeps its contents between calls and has to be reset before a new count of Shown begins.
TDialogAnswer& Answer()
{
    static TDialogAnswer a;
    return a;
}

// Replaces the three dialogs with functions that answer at once, and puts the real hooks back
// before the base fixture is torn down. The tests then run link actions and look at the document,
// the styles and the undo count.
class RevealActionsTest : public zrv::test::RtfCommandFixture {
protected:
    void SetUp() override
    {
        RtfCommandFixture::SetUp();
        saved = FormatBandHooks();
        Answer() = {};
        // Returns true even when no property is set, which stands for a dialog confirmed without a
        // change. The operation must find out for itself that the format is the same as before.
        FormatBandHooks().ShowFontFormatDialog = [](TCharFormat& f, int mode, int help) {
            ++Answer().Shown;
            Answer().Mode = mode;
            Answer().Help = help;
            if (Answer().CharProp >= 0)
                f[Answer().CharProp] = Answer().CharValue;
            return true;
        };
        FormatBandHooks().ShowParagraphFormatDialog = [](TParFormat& f, int mode, int help) {
            ++Answer().Shown;
            Answer().Mode = mode;
            Answer().Help = help;
            if (Answer().ParProp >= 0)
                SetParAttr(f, Answer().ParProp, Answer().ParValue);
            return true;
        };
        // Records neither mode nor help, so after a language link Mode still has its reset value
        // of -1.
        FormatBandHooks().ChooseLanguage = [](int32_t& language) {
            ++Answer().Shown;
            if (Answer().Language)
                language = Answer().Language;
            return true;
        };
        // Paragraph 0 is in Normal and paragraph 1 in heading 1. No paragraph uses Aside, so the
        // tests can delete that style without touching the text.
        doc = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs24 Normal;}"
                      "{\\s1\\sbasedon0\\snext1\\b\\fs32 heading 1;}{\\s13\\sbasedon0\\snext13\\i Aside;}}"
                      "\\pard\\plain\\s0\\lang1031 first words here\\par"
                      "\\pard\\plain\\s1\\b\\fs32\\lang1031 A heading\\par}");
    }
    void TearDown() override
    {
        FormatBandHooks() = saved;
        RtfCommandFixture::TearDown();
    }
    int32_t CharAt(int32_t par, int32_t offset, int prop)
    {
        TCharFormat f;
        GetCharFormatAt(*doc, par, offset, f);
        return f[prop];
    }
    TFormatBandHooks saved;
    TDoc* doc = nullptr;
};

TEST_F(RevealActionsTest, EachLinkReachesItsOperationOnTheRanges)
{
    // Offsets 0 to 5 cover the word first in paragraph 0, and 0 to 9 below cover the whole of A
    // heading in paragraph 1.
    const std::vector<TDocRange> first{{{0, 0, 0, 0}, {0, 5, 0, 0}}};
    const std::vector<TDocRange> heading{{{1, 0, 0, 0}, {1, 9, 0, 0}}};
    struct Case {
        int32_t id;
        const std::vector<TDocRange>* ranges;
        // A property of -1 means the case does not use that kind of format; the same value goes to
        // the dialog and to the later check. A mode of -1 skips the comparison of mode and help.
        int charProp, parProp;
        int32_t value, language;
        int mode, help;
        // Whether the link hands back a position for the caret. If not, the paragraph in to must
        // be -1.
        bool moves;
    } cases[] = {
        {raFont, &first, cpItalic, -1, 1, 0, 0, 9000, true},
        {raRangeFont, &first, cpUnderline, -1, 1, 0, 0, 9000, true},
        {raScopeFont, &first, cpStrike, -1, 1, 0, 0, 9000, false},
        {raPar, &first, -1, ppAlign, 1, 0, 0, 10000, true},
        {raScopePar, &heading, -1, ppAlign, 2, 0, 2, 10000, false}, // heading options for a heading
        {raLanguage, &first, -1, -1, 0, kFrench, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Clears the counters of the preceding case, so Shown must be exactly 1. The document is
        // not reset: changes pile up, and the history is therefore read again in each round.
        Answer() = {};
        Answer().CharProp = c.charProp;
        Answer().CharValue = c.value;
        Answer().ParProp = c.parProp;
        Answer().ParValue = c.value;
        Answer().Language = c.language;
        const int history = HistoryCount(doc);
        TDocPos to{};
        ASSERT_TRUE(RunRevealLink(*doc, c.id, 0, *c.ranges, to));
        EXPECT_EQ(Answer().Shown, 1);
        EXPECT_EQ(HistoryCount(doc), history + 1) << "one step";
        const TDocRange r = c.ranges->front();
        if (c.charProp >= 0) {
            EXPECT_EQ(CharAt(r.Start.Par, 1, c.charProp), c.value);
            // Offset 7 is in the word words, beyond the range's end at 5. The cases with a
            // character property all use paragraph 0, so that offset exists.
            EXPECT_NE(CharAt(r.Start.Par, 7, c.charProp), c.value) << "outside the ranges nothing changes";
        }
        if (c.parProp >= 0) {
            EXPECT_EQ(GetParAttr(doc->Par(r.Start.Par)->Format, c.parProp), c.value);
        }
        if (c.language) {
            EXPECT_EQ(CharAt(0, 1, cpLanguage), c.language);
        }
        if (c.mode >= 0) {
            EXPECT_EQ(Answer().Mode, c.mode);
            EXPECT_EQ(Answer().Help, c.help);
        }
        EXPECT_EQ(to.Par, c.moves ? r.Start.Par : -1);
    }
    TDocPos to{};
    EXPECT_FALSE(RunRevealLink(*doc, 200, 0, first, to)) << "selecting is the panel's own";
}

TEST_F(RevealActionsTest, DialogsWithoutAChangeLeaveDocumentAndHistoryAlone)
{
    const std::vector<TDocRange> first{{{0, 0, 0, 0}, {0, 5, 0, 0}}};
    const int history = HistoryCount(doc);
    const uint8_t modified = doc->Modified;
    for (int32_t id : {raFont, raPar, raRangeLanguage}) {
        SCOPED_TRACE(id);
        Answer() = {};
        // Read by the language dialog alone. The font and paragraph dialogs find their properties
        // at -1 and return the format as they got it, so all three confirm without changing
        // anything.
        Answer().Language = kGerman; // the current language
        TDocPos to{};
        ASSERT_TRUE(RunRevealLink(*doc, id, 0, first, to));
        EXPECT_EQ(Answer().Shown, 1);
        EXPECT_EQ(to.Par, -1);
    }
    // Compared after all three links, so a step added by any one of them would show.
    EXPECT_EQ(HistoryCount(doc), history);
    EXPECT_EQ(doc->Modified, modified);
    EXPECT_EQ(CharAt(0, 1, cpLanguage), kGerman);
}

TEST_F(RevealActionsTest, DeletingAStyleByItsLink)
{
    const int aside = doc->StyleList->FindStyle(u"Aside");
    // A missing style gives a negative index, and 0 is Normal in this document, so a positive
    // result shows that Aside was found and is a style of its own.
    ASSERT_GT(aside, 0);
    TDocPos to{};
    // For this link the number after the id is a style index and no ranges are needed; for the
    // links on direct formatting the same argument is a property.
    EXPECT_TRUE(RunRevealLink(*doc, raDeleteStyle, aside, {}, to));
    EXPECT_LT(doc->StyleList->FindStyle(u"Aside"), 0);
    EXPECT_EQ(UndoStepName(doc).empty(), false);
}

TEST_F(RevealActionsTest, DirectFormattingGoesBackToTheStyleOrIntoIt)
{
    const std::vector<TDocRange> first{{{0, 0, 0, 0}, {0, 5, 0, 0}}};
    // Applies italic, alignment and both indents as direct formatting. Everything starts out
    // undefined, so attributes not named here stay as they are. It runs twice because the first
    // half of the test removes part of what the second half needs.
    auto direct = [&] {
        TCharFormat c;
        SetCharFormatUndefined(c);
        c[cpItalic] = 1;
        TParFormat p;
        SetParFormatUndefined(p);
        SetParAttr(p, ppAlign, 2);
        SetParAttr(p, ppLeftIndent, 720);
        SetParAttr(p, ppFirstIndent, -360);
        PerformOperation(doc, TOpFormatCharacters{.Range = &first[0], .Format = &c});
        PerformOperation(doc, TOpFormatParagraphs{.Range = &first[0], .Format = &p});
    };
    direct();
    TDocPos to{};
    // Taken after the direct formatting, so the two steps expected below are those of the two
    // removing links.
    int history = HistoryCount(doc);
    ASSERT_TRUE(RunRevealLink(*doc, raRemoveDirectChars, cpItalic, first, to));
    EXPECT_EQ(CharAt(0, 1, cpItalic), 0);
    EXPECT_EQ(to.Par, 0);
    // Asks for the first-line indent alone, yet the left indent of 720 is cleared along with the
    // -360.
    ASSERT_TRUE(RunRevealLink(*doc, raRangeRemoveDirectPars, ppFirstIndent, first, to));
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppLeftIndent), 0) << "the indents go back as a pair";
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppFirstIndent), 0);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), 2) << "other direct attributes stay";
    EXPECT_EQ(HistoryCount(doc), history + 2);
    // The language is never reset: the link does nothing.
    history = HistoryCount(doc);
    ASSERT_TRUE(RunRevealLink(*doc, raRemoveDirectChars, cpLanguage, first, to));
    EXPECT_EQ(HistoryCount(doc), history);

    direct();
    // An earlier link left paragraph 0 here. Starting from -1 lets the check at the end show that
    // neither of the links into the style asked for a move.
    to = TDocPos{-1, 0};
    ASSERT_TRUE(RunRevealLink(*doc, raCharsIntoStyle, cpItalic, first, to));
    EXPECT_EQ(doc->StyleList->Style(0)->CharFormat[cpItalic], 1);
    // Offset 8 lies outside the range 0 to 5 and never had direct italic, so the value can reach
    // it through the style alone.
    EXPECT_EQ(CharAt(0, 8, cpItalic), 1) << "the rest of the Normal text follows its style";
    ASSERT_TRUE(RunRevealLink(*doc, raParsIntoStyle, ppLeftIndent, first, to));
    EXPECT_EQ(GetParAttr(doc->StyleList->Style(0)->ParFormat, ppLeftIndent), 720);
    EXPECT_EQ(GetParAttr(doc->StyleList->Style(0)->ParFormat, ppFirstIndent), -360) << "with the first-line indent";
    // The alignment was direct formatting too, but the link named an indent, so the alignment must
    // not slip into the style.
    EXPECT_NE(GetParAttr(doc->StyleList->Style(0)->ParFormat, ppAlign), 2);
    EXPECT_EQ(to.Par, -1) << "taking into the style does not move the caret";
}

TEST_F(RevealActionsTest, DeletingAllMarkedStylesIsOneStep)
{
    auto* note = new TStyle(doc->StyleList);
    note->Name = note->DisplayName = u"Margin note";
    // The parent is stored as an index, so Aside has to be in the list already when the derived
    // style is set up.
    note->BasedOn = doc->StyleList->FindStyle(u"Aside");
    doc->StyleList->AddStyle(note);
    // Counted after the new style is added, so losing Aside and Margin note makes it two fewer. A
    // derived style that is also named in the list must not be counted or deleted twice.
    const int styles = doc->StyleList->Count();
    const int history = HistoryCount(doc);
    // The derived style goes with its parent; unknown names and Normal stay.
    EXPECT_TRUE(DeleteStylesByName(*doc, {u"Aside", u"Margin note", u"No such style", u"Normal"}));
    EXPECT_LT(doc->StyleList->FindStyle(u"Aside"), 0);
    EXPECT_LT(doc->StyleList->FindStyle(u"Margin note"), 0);
    EXPECT_GE(doc->StyleList->FindStyle(u"Normal"), 0);
    EXPECT_EQ(doc->StyleList->Count(), styles - 2);
    EXPECT_EQ(HistoryCount(doc), history + 1);

    // Aside is already gone and Normal cannot be deleted, so a list with nothing left to remove
    // returns false.
    EXPECT_FALSE(DeleteStylesByName(*doc, {u"Normal", u"Aside"}));
    EXPECT_EQ(HistoryCount(doc), history + 1) << "nothing deleted, no step";
}

} // namespace
