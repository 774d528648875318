// When the edit band's text commands (breaks, duplicate, format copying,
// join, split, sort, case, browsing) and the index, contents and heading
// commands are available, and the reason they give when not.
#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/EditBand.h"
#include "commands/PanelCommands.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/FormatClipboard.h"
#include "document/Formats.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Index.h"
#include "editing/TableOps.h"
#include "layout/ViewState.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

// Registers the operations the commands perform and installs the edit band for each test. The
// tests mostly ask IsCommandEnabled and read the reason text instead of running the command.
class EditAvailTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterEditingOperations();
        RegisterBookmarkOperations();
        RegisterIndexOperations();
        RegisterTableOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        InstallEditBand();
    }
    // Makes "from" the anchor and "to" the caret. The two may be given backwards, as in the case
    // "join into a table", which starts in the last paragraph and ends in paragraph 0.
    static void Select(TDoc& doc, int32_t fromPar, int32_t from, int32_t toPar, int32_t to)
    {
        SetDocPos(toPar, to, doc.Caret);
        SetDocPos(fromPar, from, doc.SelAnchor);
        SelectionOf(doc).SetSingleRange(fromPar, from, toPar, to);
        // The caret, anchor and range are written directly, so the change has to be announced; the
        // rules keep what they learned of the selection until it changes.
        SelectionChanged(doc);
    }
};

// Paragraph 0 a heading over two body paragraphs; collapsed on demand.
void MakeHeading(TDoc& doc, bool collapsed)
{
    SetParAttr(doc.Par(0)->Format, ppOutlineLevel, 0);
    SetParAttr(doc.Par(0)->Format, ppCollapsed, collapsed ? 1 : 0);
    // Paragraphs 1 and 2 become body text under the heading, so the document needs at least three
    // paragraphs.
    for (int32_t p = 1; p < 3; ++p)
        SetParAttr(doc.Par(p)->Format, ppOutlineLevel, OutlineBodyText);
}

TEST_F(EditAvailTest, RulesAndReasons)
{
    // Three words in paragraphs 0 to 2 and an empty paragraph 3, which the case for an empty
    // paragraph uses.
    const std::string plain = "{\\rtf1\\ansi \\pard Banana\\par \\pard apple\\par \\pard cherry\\par \\pard\\par}";
    // The first cell holds paragraphs 0 and 1 and the second cell paragraph 2. Joining 0 to 1
    // therefore stays in one cell, while 1 to 2 crosses a cell border; "after" lies outside the
    // table.
    const std::string table = "{\\rtf1\\ansi \\trowd\\cellx2000\\cellx4000\\pard\\intbl One\\par Two\\cell"
                              "\\pard\\intbl Three\\cell\\row\\pard after\\par}";
    // The break follows "two", and the sort case ends at offset 3, right before it. The refusal
    // shows that the whole paragraph counts, not just the characters selected.
    const std::string broken = "{\\rtf1\\ansi \\pard one\\par \\pard two\\page three\\par \\pard four\\par}";
    // The bookmark runs from inside "one" to inside "two". A selection of paragraphs 1 and 2 holds
    // just its end and is refused; one of paragraphs 0 to 2 holds both ends and is allowed.
    const std::string marked =
        "{\\rtf1\\ansi \\pard o{\\*\\bkmkstart b}ne\\par \\pard tw{\\*\\bkmkend b}o\\par \\pard three\\par}";
    // The note's text comes after the body in the paragraph list, so the cases reach it with
    // paragraph -1.
    const std::string note = "{\\rtf1\\ansi \\pard Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} "
                             "Note}\\par \\pard more\\par}";
    // What a case needs beyond its text: an expanded or collapsed heading, Draft view, or Draft
    // view with pages as the browse target.
    enum Setup { None, Heading, Collapsed, Draft, BrowsePages };
    struct Case {
        const char* what;
        const std::string* rtf;
        int32_t fromPar, from, toPar, to; // -1: the last paragraph
        int32_t id;
        Setup setup;
        const char* reason; // nullptr: available; "": refused without a reason shown
    } cases[] = {
        {"sort two paragraphs", &plain, 0, 0, 1, 5, cmSortInAscendingOrder, None, nullptr},
        {"sort one paragraph", &plain, 0, 0, 0, 3, cmSortInDescendingOrder, None, "single paragraph selected"},
        {"sort a paragraph and the next one's start", &plain, 0, 0, 1, 0, cmSortInAscendingOrder, None,
         "single paragraph selected"},
        {"sort without a selection", &plain, 0, 1, 0, 1, cmSortInAscendingOrder, None,
         "nothing is selected in the active document"},
        {"sort into a table", &table, 2, 0, -1, 3, cmSortInAscendingOrder, None, "the selection contains tables"},
        {"sort over a page break", &broken, 0, 0, 1, 3, cmSortInAscendingOrder, None,
         "the selection contains page, column or section breaks"},
        {"sort cutting a bookmark", &marked, 1, 0, 2, 3, cmSortInAscendingOrder, None,
         "the selection contains complex bookmarks and fields"},
        {"sort holding a whole bookmark", &marked, 0, 0, 2, 3, cmSortInAscendingOrder, None, nullptr},
        {"sort over a collapsed heading", &plain, 0, 0, 1, 2, cmSortInAscendingOrder, Collapsed,
         "selection contains collapsed headings"},
        {"join two paragraphs", &plain, 0, 2, 1, 2, cmJoinParagraphs, None, nullptr},
        {"join one paragraph", &plain, 0, 0, 0, 4, cmJoinParagraphs, None, "single paragraph selected"},
        {"join inside one cell", &table, 0, 1, 1, 2, cmJoinParagraphs, None, nullptr},
        {"join across cells", &table, 1, 1, 2, 2, cmJoinParagraphs, None, "the selection contains tables"},
        {"join into a table", &table, -1, 0, 0, 0, cmJoinParagraphs, None, "the selection contains tables"},
        {"split at the caret", &plain, 0, 2, 0, 2, cmSplitParagraphs, None, nullptr},
        {"duplicate nothing", &plain, 0, 2, 0, 2, cmDuplicateSelection, None,
         "nothing is selected in the active document"},
        {"duplicate a word", &plain, 0, 0, 0, 6, cmDuplicateSelection, None, nullptr},
        {"paste all formatting, none copied", &plain, 0, 2, 0, 2, cmPasteAllFormatting, None,
         "no font or paragraph format was previously copied"},
        {"copy all formatting", &plain, 0, 2, 0, 2, cmCopyAllFormatting, None, nullptr},
        {"uppercase the word at the caret", &plain, 1, 2, 1, 2, cmUppercase, None, nullptr},
        {"uppercase in an empty paragraph", &plain, 3, 0, 3, 0, cmChangeCaseSentences, None,
         "nothing is selected in the active document"},
        {"page break over note text", &note, -1, 1, -1, 5, cmInsertPageBreak, None, "footnotes/endnotes are selected"},
        {"page break in the text", &note, 1, 2, 1, 2, cmInsertPageBreak, None, nullptr},
        {"select the page in Draft", &plain, 0, 0, 0, 0, cmSelectCurrentPage, Draft,
         "the current view mode is not \"Print Layout\""},
        {"select the section in Draft", &plain, 0, 0, 0, 0, cmSelectCurrentSection, Draft, nullptr},
        {"browse pages in Draft", &plain, 0, 0, 0, 0, cmBrowseNext, BrowsePages, ""},
        {"contents from a note", &note, -1, 2, -1, 2, cmTableOfContents, None, "footnotes/endnotes are selected"},
        {"index entry from a note", &note, -1, 2, -1, 2, cmNewIndexEntry, None, nullptr},
        {"contents in the text", &plain, 0, 0, 0, 0, cmTableOfContents, None, nullptr},
        {"edit an entry, none", &plain, 0, 0, 0, 0, cmEditIndexEntry, None,
         "there are no index entries in the document"},
        {"sort entries, none", &plain, 0, 0, 0, 0, cmSortIndexEntriesByLocation, None,
         "there are no index entries in the document"},
        {"collapse an expanded heading", &plain, 0, 1, 0, 1, cmCollapseHeading, Heading, nullptr},
        {"expand an expanded heading", &plain, 0, 1, 0, 1, cmExpandHeading, Heading, ""},
        {"collapse a body paragraph", &plain, 1, 1, 1, 1, cmCollapseHeading, Heading, ""},
        {"expand all with one collapsed", &plain, 2, 1, 2, 1, cmExpandAllHeadings, Collapsed, nullptr},
        {"collapse all with all collapsed", &plain, 2, 1, 2, 1, cmCollapseAllHeadings, Collapsed, ""},
    };
    // The browse target and the copied paragraph format outlive a document, so both are saved here
    // and restored after the loop.
    const uint8_t browsing = GetCommandManager()->BrowseTarget;
    const uint8_t parCopied = ParFormatClipboard.Active;
    // Without this, a format copied by an earlier test would make the "none copied" case
    // available.
    ParFormatClipboard.Active = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(*c.rtf);
        ASSERT_NE(doc, nullptr);
        if (c.setup == Heading || c.setup == Collapsed)
            MakeHeading(*doc, c.setup == Collapsed);
        if (c.setup == Draft || c.setup == BrowsePages)
            doc->ViewKind = vkDraft;
        // Set for every case, not just for BrowsePages, so one case's target does not carry over
        // into the next.
        GetCommandManager()->BrowseTarget = c.setup == BrowsePages ? 4 : 0;
        const int32_t last = doc->ParCount() - 1;
        // A negative paragraph stands for the last one, which spares the table from knowing how
        // many paragraphs each text loads as.
        const int32_t fromPar = c.fromPar < 0 ? last : c.fromPar, toPar = c.toPar < 0 ? last : c.toPar;
        Select(*doc, fromPar, c.from, toPar, c.to);
        // Taken after the selection is set, so the comparison below covers just what the
        // availability question itself does.
        const int textsTaken = doc->ParTexts.Depth();
        const bool enabled = IsCommandEnabled(c.id);
        // A null reason means available; both "" and a text mean refused.
        EXPECT_EQ(enabled, c.reason == nullptr);
        // For "" the refusal alone is checked, and the reason text is left unread, as with "expand
        // an expanded heading".
        if (c.reason && *c.reason) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        }
        // Asked at every interface update: a paragraph text it took and kept
        // would pile up buffers for as long as the program runs.
        EXPECT_EQ(doc->ParTexts.Depth(), textsTaken);
        // The test framework calls these once per test, so the loop does it by hand to give each
        // case a fresh fixture. The pair ends with SetUp, which leaves something for the
        // framework's own TearDown after the last case.
        TearDown();
        SetUp();
    }
    GetCommandManager()->BrowseTarget = browsing;
    ParFormatClipboard.Active = parCopied;
}

// What the rules learn of the selected paragraphs is kept until the
// selection or the text changes: turning the selected text into a table and
// back is seen at the next asking.
TEST_F(EditAvailTest, SelectedTextTurnedIntoATableAndBack)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard Banana\\par \\pard apple\\par \\pard cherry\\par \\pard end\\par}");
    ASSERT_NE(doc, nullptr);
    // Undo recording is turned on so that the conversion below leaves a step for UndoStep to take
    // back.
    doc->RecordsUndo = 1;
    Select(*doc, 0, 0, 2, 6);
    // This first asking matters beyond its answer: it makes the rules learn about the plain
    // paragraphs, so an outdated result would show up as "available" after the conversion.
    ASSERT_TRUE(IsCommandEnabled(cmSortInAscendingOrder));
    ASSERT_TRUE(IsCommandEnabled(cmJoinParagraphs));
    const int32_t pars = doc->ParCount();

    // Select is not called between the conversion and the next asking, so the rules have to notice
    // the change without the test's help.
    PerformOperation(doc, TOpConvertTextToTable{1, 3, 2});
    ASSERT_TRUE(ParInTable(*doc, GetSelStartOrCaret(*doc).Par));
    // Both commands are asked, because each must give up its earlier answer and report the table.
    for (int32_t id : {cmSortInAscendingOrder, cmJoinParagraphs}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(IsCommandEnabled(id));
        EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), "the selection contains tables");
    }

    UndoStep(doc, true);
    // Equal counts show that the conversion is fully undone, so paragraphs 0 to 2 are again the
    // ones to select.
    ASSERT_EQ(doc->ParCount(), pars);
    Select(*doc, 0, 0, 2, 6);
    EXPECT_TRUE(IsCommandEnabled(cmSortInAscendingOrder));
    EXPECT_TRUE(IsCommandEnabled(cmJoinParagraphs));
}

// Two locked words, one per paragraph; the Selection tool has some chosen.
TEST_F(EditAvailTest, LockedFragmentsChosenInTheSelectionTool)
{
    // The hooks are shared by the program; the copy is written back once all the cases have run.
    const TPanelCommandHooks saved = PanelCommandHooks();
    struct Case {
        const char* what;
        int32_t id;
        bool lock;
        std::vector<int32_t> rows;
        const char* reason;     // nullptr: available
        const char* text;       // the second paragraph after the command; nullptr: unchanged
        int lockedAfter;        // locked fragments left
        const char* selected;   // the selection's text after the command
    } cases[] = {
        {"nothing locked", cmReselectLockedFragment, false, {}, "no selection locked", nullptr, 0, ""},
        {"none chosen", cmCopyLockedFragment, true, {}, "no fragment selected in the Vederad Uvuva above", nullptr,
         2, ""},
        {"reselect the chosen one", cmReselectLockedFragment, true, {1}, nullptr, nullptr, 2, "gamma"},
        {"exclude the chosen one", cmExcludeFromLockedSelection, true, {1}, nullptr, nullptr, 1, ""},
        {"delete the chosen one", cmDeleteLockedFragment, true, {1}, nullptr, "delta", 1, ""},
        {"copy keeps the selection", cmCopyLockedFragment, true, {0, 1}, nullptr, nullptr, 2, ""},
    };
    // Static, because the hook lambda below captures nothing and still has to see the current
    // case's rows.
    static std::vector<int32_t> rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard alpha beta\\par \\pard gamma delta\\par}");
        ASSERT_NE(doc, nullptr);
        // Locks "alpha" first and then adds "gamma", which makes them rows 0 and 1. A case with
        // rows {1} therefore acts on "gamma" in the second paragraph.
        if (c.lock) {
            Select(*doc, 0, 0, 0, 5);
            Run(cmLockSelection);
            Select(*doc, 1, 0, 1, 5);
            Run(cmIncludeInLockedSelection);
            ASSERT_EQ(LockedRanges(*doc).Count(), 2);
        }
        // An empty selection before "beta" replaces the one used for locking. Text found selected
        // afterwards must come from the command, as "gamma" does in the reselect case.
        Select(*doc, 0, 6, 0, 6);
        rows = c.rows;
        // Stands in for the tool's list and reports the case's rows as the chosen ones.
        PanelCommandHooks().ChosenLockedRows = [](TDoc&) { return rows; };
        const bool enabled = IsCommandEnabled(c.id);
        EXPECT_EQ(enabled, c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        } else {
            // Run just for available commands; for a refused one the reason is all that is
            // compared.
            Run(c.id);
            std::u16string text = doc->Par(1)->GetText();
            text.resize(size_t(doc->GetParLength(1)));
            // Drops the paragraph mark and other control characters but keeps spaces. The delete
            // case expects "delta" and not " delta", so the command has to take the space after
            // "gamma" too.
            std::erase_if(text, [](char16_t ch) { return ch < u' '; });
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(text), c.text ? c.text : "gamma delta");
            EXPECT_EQ(LockedRanges(*doc).Count(), c.lockedAfter);
            // Collects the text of the ranges that are not empty. A bare caret gives "", which is
            // how the copy, exclude and delete cases show that nothing was selected.
            std::u16string selected;
            const TCompoundFragment& sel = SelectionOf(*doc);
            for (int i = 0; i < sel.Count(); ++i)
                if (!IsDocRangeEmpty(sel.GetRange(i)))
                    selected += GetRangeText(doc, sel.GetRange(i), 0);
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(selected), c.selected);
        }
        TearDown();
        SetUp();
    }
    PanelCommandHooks() = saved;
}

}
