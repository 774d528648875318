// The mouse tools, the Format Brush and format comparison commands, the
// edit band's options and outline commands, and the name checks of the
// command layer, over documents read from RTF.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "services/find_clip/ClipLibraryOptions.h"
#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/CommandState.h"
#include "commands/EditBand.h"
#include "commands/FileBandHooks.h"
#include "commands/FontBand.h"
#include "commands/FormatPalette.h"
#include "commands/HotKeyDialogs.h"
#include "commands/MouseTools.h"
#include "commands/ObjectBand.h"
#include "commands/ReferenceOptions.h"
#include "commands/Validators.h"
#include "dialogs/FieldDialog.h"
#include "dialogs/HyperlinkDialog.h"
#include "dialogs/IndexDialogs.h"
#include "dialogs/TocDialog.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/Fields.h"
#include "editing/DropCaps.h"
#include "editing/Format.h"
#include "editing/Index.h"
#include "editing/Notes.h"
#include "editing/ShapeOps.h"
#include "editing/Toc.h"
#include "editing/TableOps.h"
#include "foundation/CharFormat.h"
#include "foundation/Options.h"
#include "layout/ViewState.h"
#include "platform/Launch.h"
#include "platform/Unicode.h"
#include "platform/vcl/ModalResult.h"
#include "resources/CommandIds.h"
#include "foundation/ValEdit.h"
#include "tests/commands/FormatBandFixture.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace zrv::test;

class BandCommandsTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterTableOperations();
        RegisterBookmarkOperations();
        RegisterFieldOperations();
        RegisterIndexOperations();
        RegisterNoteOperations();
        RegisterDropCapOperations();
        RegisterShapeOperations();
        RegisterTocOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        savedBand = BandHooks();
        savedFile = FileBandHooks();
        savedEdit = *LiveOptions().Edit;
        savedView = *LiveOptions().View;
        savedFlags = GetCommandManager()->StateFlags;
        savedRepaint = ViewWindowHooks.Repaint;
        InstallEditBand();
        InstallObjectBand();
        InstallFontBand();
        RegisterBandExecutor(TCommandBand::File, ExecuteFileCommand);
    }
    void TearDown() override
    {
        BandHooks() = savedBand;
        FileBandHooks() = savedFile;
        *LiveOptions().Edit = savedEdit;
        *LiveOptions().View = savedView;
        GetCommandManager()->StateFlags = savedFlags;
        ViewWindowHooks.Repaint = savedRepaint;
        GetCommandManager()->MouseToolMode = mtNone;
        FormatBrush().Rows.clear();
        FormatBandFixture::TearDown();
    }
    static void Select(TDoc& doc, int32_t par, int32_t from, int32_t to)
    {
        SetSelection(doc, par, from, 0, to, par);
        SelectionChanged(doc);
    }
    static void Caret(TDoc& doc, int32_t par, int32_t offset)
    {
        CancelSelection(doc, 0);
        doc.Caret = TDocPos{par, offset, 0, 0};
        SelectionChanged(doc);
    }
    static int32_t HighlightAt(TDoc& doc, int32_t par, int32_t offset)
    {
        TCharFormat f{};
        GetCharFormatAt(doc, par, offset, f);
        return f[cpHighlight];
    }
    TBandHooks savedBand;
    TFileBandHooks savedFile;
    TEditOptions savedEdit;
    TViewOptions savedView;
    uint32_t savedFlags = 0;
    void (*savedRepaint)(TDoc&) = nullptr;
};

// ---- mouse tools ----

TEST_F(BandCommandsTest, HighlightStaysOnWithoutASelectionAndColoursASelectionOnce)
{
    TDoc* doc = Rtf({"plain words here"});
    ASSERT_NE(doc, nullptr);
    Caret(*doc, 0, 2);
    ExecuteCommand(cmHighlight);
    EXPECT_EQ(GetCommandManager()->MouseToolMode, mtHighlight) << "no selection: the tool waits for a drag";
    EXPECT_EQ(GetCommandState(cmHighlight), csChecked);
    ExecuteCommand(cmHighlight);
    EXPECT_EQ(GetCommandManager()->MouseToolMode, mtNone) << "the tool's own command switches it off";

    Select(*doc, 0, 0, 5);
    const int32_t before = HighlightAt(*doc, 0, 1);
    const int steps = doc->UndoHistory->Count();
    ExecuteCommand(cmHighlight);
    EXPECT_EQ(GetCommandManager()->MouseToolMode, mtNone) << "with a selection the tool colours it and goes off";
    EXPECT_NE(HighlightAt(*doc, 0, 1), before);
    EXPECT_EQ(HighlightAt(*doc, 0, 8), before) << "only the selection is coloured";
    ASSERT_EQ(doc->UndoHistory->Count(), steps + 1);
    EXPECT_EQ(GetUndoRedoStepName(cmUndo), u"highlight");
}

TEST_F(BandCommandsTest, HighlightUnderTheBrushClearsTheBrushsHighlightAndKeepsTheBrush)
{
    TDoc* doc = Rtf({"{\\highlight7 marked} text"});
    ASSERT_NE(doc, nullptr);
    Select(*doc, 0, 0, 6);
    ExecuteCommand(cmFormatBrush);
    ASSERT_EQ(GetCommandManager()->MouseToolMode, mtFormatBrush);
    ASSERT_NE(FormatBrush().CharFormat[cpHighlight], PropUndefined);
    const int steps = doc->UndoHistory->Count();
    ExecuteCommand(cmHighlight);
    EXPECT_EQ(GetCommandManager()->MouseToolMode, mtFormatBrush);
    EXPECT_EQ(FormatBrush().CharFormat[cpHighlight], PropUndefined);
    EXPECT_EQ(doc->UndoHistory->Count(), steps) << "nothing is coloured";
    ExecuteCommand(cmHighlight);
    EXPECT_EQ(FormatBrush().CharFormat[cpHighlight], PropUndefined) << "a second time changes nothing";
    EXPECT_EQ(GetCommandManager()->MouseToolMode, mtFormatBrush);
}

TEST_F(BandCommandsTest, TheBrushTakesTheParagraphFormatOnlyWhenTheSelectionReachesAParagraphEnd)
{
    struct TCase {
        const char* Name;
        int32_t From, To;
        bool TakesParagraph;
    } cases[] = {
        {"inside one paragraph", 0, 4, false},
        {"to the paragraph's end", 0, 9, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc* doc = Rtf({"\\qc\\b centred", "\\ql second"});
        ASSERT_NE(doc, nullptr);
        GetCommandManager()->MouseToolMode = mtNone;
        Select(*doc, 0, c.From, c.To);
        ExecuteCommand(cmFormatBrush);
        ASSERT_EQ(GetCommandManager()->MouseToolMode, mtFormatBrush);
        EXPECT_EQ(FormatBrush().CharFormat[cpBold], 1);
        EXPECT_TRUE(FormatBrush().CharFormatCopied);
        EXPECT_EQ(!IsParFormatUndefined(FormatBrush().ParFormat), c.TakesParagraph);
        EXPECT_TRUE(FormatBrush().Rows.empty());
    }
}

TEST_F(BandCommandsTest, TheBrushCommandCollapsesTheSelectionExceptForAPaletteItem)
{
    for (bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "palette item" : "brush");
        TDoc* doc = Rtf({"\\b bold", "plain text"});
        ASSERT_NE(doc, nullptr);
        Select(*doc, 0, 0, 2);
        ExecuteCommand(cmFormatBrush);
        Select(*doc, 1, 0, 5);
        if (palette)
            GetCommandManager()->StateFlags |= csfApplyingPaletteItem;
        ExecuteCommand(cmApplyFormatBrush);
        GetCommandManager()->StateFlags &= ~csfApplyingPaletteItem;
        TCharFormat f{};
        GetCharFormatAt(*doc, 1, 2, f);
        EXPECT_EQ(f[cpBold], 1);
        EXPECT_EQ(HasSelection(*doc), palette);
        GetCommandManager()->MouseToolMode = mtNone;
    }
}

TEST_F(BandCommandsTest, SelectingATableCellUnderHighlightColoursIt)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\cell two\\cell \\row "
                        "\\pard after\\par}");
    ASSERT_NE(doc, nullptr);
    Caret(*doc, 0, 1);
    ExecuteCommand(cmHighlight);
    ASSERT_EQ(GetCommandManager()->MouseToolMode, mtHighlight);
    const int32_t before = HighlightAt(*doc, 0, 1);
    ExecuteCommand(cmSelectCell);
    EXPECT_NE(HighlightAt(*doc, 0, 1), before);
    EXPECT_EQ(HighlightAt(*doc, 1, 1), before) << "only the caret's cell";
}

// ---- format comparison ----

TEST_F(BandCommandsTest, CompareFormattingStoresOneOrTwoRangesAndElseHasNothingToCompare)
{
    TDoc* doc = Rtf({"first words", "second words"});
    ASSERT_NE(doc, nullptr);
    Select(*doc, 0, 0, 5);
    ExecuteCommand(cmCompareFormatting);
    EXPECT_EQ(FormatComparisonOf(*doc).State, 2);
    EXPECT_FALSE(HasSelection(*doc));
    EXPECT_EQ(doc->Caret.Par, 0);
    EXPECT_EQ(doc->Caret.Offset, 0) << "the caret goes to the stored range's start";
    Select(*doc, 1, 0, 6);
    ExecuteCommand(cmCompareFormatting);
    EXPECT_EQ(FormatComparisonOf(*doc).State, 1) << "one range while the first is stored";

    TCompoundFragment& sel = SelectionOf(*doc);
    sel.SetCount(2);
    sel.GetRange(0) = TDocRange{TDocPos{0, 0, 0, 0}, TDocPos{0, 5, 0, 0}};
    sel.GetRange(1) = TDocRange{TDocPos{1, 0, 0, 0}, TDocPos{1, 6, 0, 0}};
    FormatComparisonOf(*doc).State = 0;
    ExecuteCommand(cmCompareFormatting);
    EXPECT_EQ(FormatComparisonOf(*doc).State, 3);
    ASSERT_NE(FormatComparisonOf(*doc).Fragments[1], nullptr);
    EXPECT_EQ(FormatComparisonOf(*doc).Fragments[1]->GetRange(0).Start.Par, 1);
}

// ---- edit band options and outline ----

TEST_F(BandCommandsTest, SortOrderCommandsSetTheOptionAndTheDocumentsOrder)
{
    // The index-entry order is offered while the document has an entry.
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard {\\*\\bkmkstart zeta}z{\\*\\bkmkend zeta} "
                        "{\\*\\bkmkstart alpha}a{\\*\\bkmkend alpha}"
                        "{\\field{\\*\\fldinst XE \"entry\"}{\\fldrslt }}\\par}");
    ASSERT_NE(doc, nullptr);
    ExecuteCommand(cmSortBookmarksByName);
    EXPECT_TRUE(LiveOptions().Edit->Flags & eoSortBookmarksByName);
    EXPECT_EQ(GetCommandState(cmSortBookmarksByName), csChecked);
    ASSERT_EQ(GetBookmarkNames(*doc).size(), 2u);
    EXPECT_EQ(GetBookmarkNames(*doc)[0].Name, u"alpha");
    ExecuteCommand(cmSortBookmarksByLocation);
    EXPECT_EQ(GetBookmarkNames(*doc)[0].Name, u"zeta");
    EXPECT_EQ(GetCommandState(cmSortBookmarksByLocation), csChecked);

    ExecuteCommand(cmSortIndexEntriesAlphabetically);
    EXPECT_TRUE(SortIndexEntries());
    EXPECT_FALSE(doc->Flag(dfIndexEntriesValid)) << "the entry list is sorted again when next asked";
}

TEST_F(BandCommandsTest, InstanceOptionsFlipTheirBitsAndSwitchingOffSaysHowToComeBack)
{
    TDoc* doc = Rtf({"text"});
    ASSERT_NE(doc, nullptr);
    struct TCase {
        int32_t Id;
        uint32_t Bit;
        bool Message;
    } cases[] = {
        {cmHighlightInstances, eoNoInstanceHighlight, true},
        {cmInstancesExactMatch, eoInstancesExactMatch, false},
        {cmEnterSelectsInstances, eoEnterSelectsInstances, false},
        {cmInstancesHoverPreviews, eoNoInstanceHoverPreviews, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        Messages().clear();
        const uint8_t state = GetCommandState(c.Id);
        const uint32_t before = LiveOptions().Edit->Flags;
        ExecuteCommand(c.Id);
        EXPECT_EQ(LiveOptions().Edit->Flags ^ before, c.Bit);
        EXPECT_NE(GetCommandState(c.Id), state);
        EXPECT_EQ(Messages().size(), c.Message ? 1u : 0u);
        ExecuteCommand(c.Id);
        EXPECT_EQ(LiveOptions().Edit->Flags, before);
    }
}

TEST_F(BandCommandsTest, CollapsingAllHeadingsWithoutHeadingsChangesNothingButRepaints)
{
    TDoc* doc = Rtf({"one", "two"});
    ASSERT_NE(doc, nullptr);
    static int repaints;
    repaints = 0;
    ViewWindowHooks.Repaint = [](TDoc&) { ++repaints; };
    const int steps = doc->UndoHistory->Count();
    EXPECT_FALSE(IsCommandEnabled(cmCollapseAllHeadings)) << "no heading would change";
    ExecuteReferenceOptionCommand(*doc, cmCollapseAllHeadings);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(doc->UndoHistory->Count(), steps);
    EXPECT_FALSE(doc->Modified);
}

TEST_F(BandCommandsTest, IndexAutoMarkMarksTheTwoColumnTableOrNamesItsAbsence)
{
    struct TCase {
        const char* Name;
        std::string Table;
        const char* Message;
        int Entries;
    } cases[] = {
        {"three columns", "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl apple\\cell fruit\\cell x\\cell \\row ",
         "The \"concordance.rtf\" document doesn't contain a two-column table.", 0},
        {"two columns",
         "\\trowd\\cellx1000\\cellx2000\\pard\\intbl apple\\cell Fruit\\cell \\row "
         "\\trowd\\cellx1000\\cellx2000\\pard\\intbl pear\\cell Fruit:Pear\\cell \\row "
         "\\trowd\\cellx1000\\cellx2000\\pard\\intbl apple\\cell Again\\cell \\row "
         "\\trowd\\cellx1000\\cellx2000\\pard\\intbl plum\\cell \\cell \\row ",
         "New entries added: 2", 2},
    };
    static std::u16string file;
    file = zrv::platform::Utf8ToUtf16(ScratchDir() + "/concordance.rtf");
    FileBandHooks().RunOpenDialog = [](std::vector<std::u16string>& files, int32_t&, bool&) {
        files = {file};
        return true;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(zrv::platform::Utf16ToUtf8(file)) << "{\\rtf1\\ansi \\pard list\\par " << c.Table << "\\pard\\par}";
        TDoc* doc = Rtf({"An apple and a pear, and an apple."});
        ASSERT_NE(doc, nullptr);
        Messages().clear();
        ExecuteCommand(cmIndexAutoMark);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], c.Message);
        EXPECT_EQ(IndexEntriesOf(*doc).Count(), c.Entries);
    }
}

// ---- name checks ----

TEST_F(BandCommandsTest, NewBookmarkNamesAreChecked)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard {\\*\\bkmkstart chapter}c{\\*\\bkmkend chapter}\\par}");
    ASSERT_NE(doc, nullptr);
    struct TCase {
        const char* Name;
        std::u16string Text;
        int Answer; // to a question; 0 none asked
        bool Accepted;
        const char* Message;
    } cases[] = {
        {"blank", u"", 0, false, "This value cannot be blank."},
        {"reserved in any case", u"_picturebullets", 0, false,
         "\"_picturebullets\" is a reserved bookmark name. Please choose another name."},
        {"leading digit", u"1st", 0, false,
         "A bookmark name can contain only letters, digits, and underscores, and cannot begin with a digit."},
        {"a space", u"two words", 0, false,
         "A bookmark name can contain only letters, digits, and underscores, and cannot begin with a digit."},
        {"existing, kept", u"CHAPTER", mrNo, false,
         "Bookmark \"CHAPTER\" already exists.\rWould you like to delete the existing bookmark \"CHAPTER\" first?"},
        {"existing, replaced", u"chapter", mrYes, true,
         "Bookmark \"chapter\" already exists.\rWould you like to delete the existing bookmark \"chapter\" first?"},
        {"new", u"chapter_one", 0, true, nullptr},
    };
    static int answer;
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        Messages().push_back(text);
        return answer ? answer : int(mrOk);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages().clear();
        answer = c.Answer;
        EXPECT_EQ(CheckNewBookmarkName(*doc, c.Text), c.Accepted);
        if (c.Message) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0], c.Message);
        } else {
            EXPECT_TRUE(Messages().empty());
        }
    }
}

TEST_F(BandCommandsTest, ClipNamesAreChecked)
{
    const std::string folder = ScratchDir();
    std::ofstream(folder + "/Letter.rtf") << "{\\rtf1 a}";
    std::ofstream(folder + "/Memo.rtf") << "{\\rtf1 b}";
    const std::u16string clip = zrv::platform::Utf8ToUtf16(folder + "/Letter.rtf");
    struct TCase {
        const char* Name;
        std::u16string Text;
        bool Accepted;
        const char* Message;
    } cases[] = {
        {"its own name", u"Letter", true, nullptr},
        {"a free name", u"Invoice", true, nullptr},
        {"another clip's name", u"Memo", false,
         "A clip with same name (\"Memo\") is already present in the current clip folder. Please choose a different "
         "name."},
        {"blank", u"", false, "This value cannot be blank."},
        {"too long", std::u16string(129, u'a'), false, "The clip name is too long."},
        {"a slash", u"a/b", false, "The clip name contains invalid character: \"/\""},
        {"a question mark", u"why?", false, "The clip name contains invalid character: \"?\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages().clear();
        EXPECT_EQ(CheckClipName(c.Text, clip), c.Accepted);
        if (c.Message) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0], c.Message);
        } else {
            EXPECT_TRUE(Messages().empty());
        }
    }
}

TEST_F(BandCommandsTest, GoToBookmarkItemGoesByIndexWithoutSelecting)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard one\\par \\pard {\\*\\bkmkstart second}two{\\*\\bkmkend second}\\par}");
    ASSERT_NE(doc, nullptr);
    Caret(*doc, 0, 0);
    GoToBookmarkItem(0);
    EXPECT_EQ(doc->Caret.Par, 1);
    EXPECT_FALSE(HasSelection(*doc));
    GoToBookmarkItem(5); // no such item
    EXPECT_EQ(doc->Caret.Par, 1);
}

// ---- following links ----

std::vector<std::vector<std::string>>& Launched()
{
    static std::vector<std::vector<std::string>> l;
    return l;
}

TEST_F(BandCommandsTest, AFileLinkToAScriptAsksNamingItAndIsNeverRun)
{
    const std::string script = ScratchDir() + "/run.sh";
    std::ofstream(script) << "#!/bin/sh\necho hi\n";
    const std::string rtf = "{\\rtf1\\ansi \\pard {\\field{\\*\\fldinst HYPERLINK \"file://" + script +
                            "\"}{\\fldrslt run}} end\\par}";
    zrv::platform::SetLaunchHook([](const std::vector<std::string>& argv) {
        Launched().push_back(argv);
        return 0;
    });
    static std::vector<std::string> asked;
    static int answer;
    MsgHooks().OptionalMessage = [](const std::string& text, int, int) {
        asked.push_back(text);
        return answer;
    };
    for (int32_t id : {int32_t(cmOpenHyperlink), int32_t(cmHyperlinkForward)}) {
        for (int a : {int(mrNo), int(mrYes)}) {
            SCOPED_TRACE(testing::Message() << id << (a == mrYes ? " yes" : " no"));
            TDoc* doc = OpenRtf(rtf);
            ASSERT_NE(doc, nullptr);
            Caret(*doc, 0, 1);
            if (id == cmHyperlinkForward) {
                // The history holds the link; Forward follows it again.
                RecordLinkVisit(*doc, SelectedHyperlinks(*doc).front());
                CloseLinkHistory(*doc);
                RecordLinkVisit(*doc, SelectedHyperlinks(*doc).front());
                LinkHistoryBack(*doc);
            }
            asked.clear();
            Launched().clear();
            answer = a;
            ExecuteEditCommand(id);
            // Asked first; a Yes to the address asks again for the runnable file.
            ASSERT_EQ(asked.size(), a == mrYes ? 2u : 1u);
            for (const std::string& q : asked)
                EXPECT_NE(q.find(script), std::string::npos) << "each question names the target";
            for (const auto& argv : Launched())
                for (const std::string& arg : argv)
                    EXPECT_NE(arg, script) << "the script is never handed to a launcher";
            EXPECT_EQ(Launched().size(), a == mrYes ? 1u : 0u) << "Yes only shows it in the file manager";
        }
    }
    zrv::platform::SetLaunchHook(nullptr);
}

} // namespace

namespace {

// ---- the ledger ----

// What a command can change that the ledger looks at.
struct TSnapshot {
    size_t Messages = 0;
    int Optional = 0;
    int32_t Steps = 0, HistoryPos = 0;
    bool Modified = false;
    std::vector<int32_t> Selection;
    std::vector<uint8_t> Options;
    uint8_t Mouse = 0, Compare = 0;
    uint32_t StateFlags = 0;
    int Repaints = 0;
    size_t Launches = 0;
    bool operator==(const TSnapshot&) const = default;
};

int& OptionalAsked()
{
    static int n = 0;
    return n;
}

int& Repaints()
{
    static int n = 0;
    return n;
}

template <class T>
void AddBytes(std::vector<uint8_t>& out, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

TSnapshot Snap(TDoc& doc, size_t messages)
{
    TSnapshot s;
    s.Messages = messages;
    s.Optional = OptionalAsked();
    s.Steps = doc.UndoHistory->Count();
    s.HistoryPos = doc.HistoryPos;
    s.Modified = doc.Modified;
    for (const TDocPos& p : {doc.Caret, doc.SelAnchor})
        s.Selection.insert(s.Selection.end(), {p.Par, p.Offset});
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange r = sel.GetRange(i);
        s.Selection.insert(s.Selection.end(), {r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset});
    }
    const TViewOptions& v = *LiveOptions().View;
    AddBytes(s.Options, v.Flags);
    AddBytes(s.Options, v.Toolbars);
    AddBytes(s.Options, v.DocBar);
    AddBytes(s.Options, v.Ctrls);
    AddBytes(s.Options, LiveOptions().Edit->Flags);
    AddBytes(s.Options, FormatBrush().CharFormat);
    AddBytes(s.Options, *LiveOptions().General);
    s.Mouse = GetCommandManager()->MouseToolMode;
    s.Compare = FormatComparisonOf(doc).State;
    s.StateFlags = GetCommandManager()->StateFlags;
    s.Repaints = Repaints();
    s.Launches = Launched().size();
    return s;
}

const char* const LedgerRtf =
    "{\\rtf1\\ansi \\pard {\\*\\bkmkstart mark}Some{\\*\\bkmkend mark} text with "
    "{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt a link}} and "
    "{\\field{\\*\\fldinst DATE}{\\fldrslt today}}.\\par "
    "\\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\cell two\\cell \\row "
    "\\pard last words{\\chftn{\\footnote \\pard\\plain {\\chftn} A note.}}\\par}";

// Ids that act on what the fixture does not hold, or only where the ledger
// does not look; each with the reason.
const std::map<int32_t, const char*> ActsOnNothingHere = {
    {cmMouseToolOff, "no tool is on"},
    {cmAddPaletteFormat, "the new item is the Format Palette's"},
    {cmPaletteFont, "no font dialog here"},
    {cmPaletteParagraph, "no paragraph dialog here"},
    {cmPaletteName, "the name was cancelled"},
    {cmPaletteHotKey, "the dialog was cancelled"},
    {cmBrushFromPaletteFormat, "the Format Brush takes the item"},
    {cmApplyPaletteFormat, "the highlighted item is the new, empty one"},
    {cmGoTo, "shows the Go To window"},
    {cmClipLibraryOptions, "the dialog was closed"},
    {cmAddSelectionToClipLibrary, "the save dialog was cancelled"},
    {cmNewBookmark, "the name was cancelled"},
    {cmPanelNewBookmark, "the name was cancelled"},
    {cmSortBookmarksByLocation, "bookmarks already sort by location"},
    {cmSortIndexEntriesByLocation, "index entries already sort by location"},
    {cmCloseHyperlinkHistory, "the history is empty"},
    {cmSelectHorizontalLine, "no horizontal line"},
    {cmHorizontalLineFormat, "no horizontal line"},
    {cmDropCapFormat, "no drop cap"},
    {cmSelectDropCap, "no drop cap"},
    {cmRemoveDropCap, "no drop cap"},
    {cmCopyHyperlink, "puts the link on the clipboard"},
    {cmCopyCurrentFields, "puts the fields on the clipboard"},
    {cmUpdateCurrentField, "the first field is the hyperlink, whose result stays"},
    {cmGoToEndnote, "no endnote"},
    {cmPreviousEndnote, "no endnote"},
    {cmNextEndnote, "no endnote"},
    {cmPreviousFootnote, "no footnote before the caret"},
    {cmInsertHyperlink, "the dialog was cancelled"},
    {cmEditCurrentField, "the dialog was cancelled"},
    {cmIndex, "the dialog was cancelled"},
    {cmNewIndexEntry, "the dialog was cancelled"},
    {5301, "New index entry's alias: the dialog was cancelled"},
};

template <class F> void CancelWhenShown()
{
    zrv::test::WhenShown<F>([](F* f) { Later(f, [f] { f->Buttons()->CancelButton->Click(); }); });
}

TEST_F(BandCommandsTest, LedgerNoCommandOfTheseBandsRunsSilentlyDoingNothing)
{
    // Every unit above the command layer is missing: each id that runs
    // either acts on what the ledger sees or says it is not available.
    // The text, field, contents, index and hyperlink dialogs are cancelled,
    // and so is any other (the hot key dialogs).
    zrv::test::WhenShown<TForm>([](TForm* f) { Later(f, [f] { f->ModalResult = mrCancel; }); });
    CancelWhenShown<TStrEditForm>();
    CancelWhenShown<THyperlinkForm>();
    CancelWhenShown<TFieldForm>();
    CancelWhenShown<TTOCForm>();
    CancelWhenShown<TXEForm>();
    CancelWhenShown<TIndexForm>();
    CancelWhenShown<TOrganizeClipLibForm>();
    MsgHooks().OptionalMessage = [](const std::string&, int, int) {
        ++OptionalAsked();
        return int(mrNo);
    };
    ViewWindowHooks.Repaint = [](TDoc&) { ++Repaints(); };
    // Links go nowhere outside the test.
    zrv::platform::SetLaunchHook([](const std::vector<std::string>& argv) {
        Launched().push_back(argv);
        return 0;
    });
    const std::pair<int32_t, int32_t> bands[] = {{700, 890}, {4500, 5999}, {15000, 17999}};
    std::vector<int32_t> silent;
    TDoc* doc = nullptr;
    const TEditOptions edit = *LiveOptions().Edit;
    const TViewOptions view = *LiveOptions().View;
    for (auto [first, last] : bands)
        for (int32_t id = first; id <= last; ++id) {
            if (!doc) {
                *LiveOptions().Edit = edit;
                *LiveOptions().View = view;
                GetCommandManager()->MouseToolMode = mtNone;
                doc = OpenRtf(LedgerRtf);
                ASSERT_NE(doc, nullptr);
                // The first paragraph: a bookmark, a hyperlink and a field.
                SetSelection(*doc, 0, 0, 0, doc->GetParLength(0) - 1, 0);
                SelectionChanged(*doc);
            }
            if (!IsCommandEnabled(id))
                continue;
            const TSnapshot before = Snap(*doc, Messages().size());
            ASSERT_TRUE(ExecuteCommand(id)) << id;
            if (Snap(*doc, Messages().size()) == before && !ActsOnNothingHere.count(id))
                silent.push_back(id);
            doc = nullptr;
        }
    zrv::test::EndWhenShown();
    FreeFormatPalette();
    zrv::platform::SetLaunchHook(nullptr);
    EXPECT_TRUE(silent.empty()) << testing::PrintToString(silent);
}

} // namespace
