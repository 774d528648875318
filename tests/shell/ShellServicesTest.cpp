// What the shell answers the lower libraries about open documents and their
// windows, seen through the libraries' own entry points.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "formats/native/RTFWriter.h"
#include "document/Navigation.h"
#include "document/DocFlags.h"
#include "commands/EditBand.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/ObjectBandHooks.h"
#include "document/DocProps.h"
#include "formats/native/DocSave.h"
#include "resources/CommandIds.h"
#include "shell/StatusBar.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "foundation/Memory.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Statistics.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "editing/EditHistory.h"
#include "editing/Editing.h"
#include "editing/Hooks.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "layout/Caret.h"
#include "layout/LineDeps.h"
#include "layout/PaintLine.h"
#include "document/Tables.h"
#include "document/Fields.h"
#include "shell/DocDisp.h"
#include "shell/FastNav.h"
#include "shell/ReturnPoint.h"
#include "shell/ShellServices.h"
#include "tests/shell/ShellFixture.h"

namespace zrv::test {
namespace {

using zrv::platform::Utf8ToUtf16;

class ShellServicesTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
    }

    TDoc* OpenRtf(const std::string& name, const std::string& rtf)
    {
        EXPECT_TRUE(Open(Write(name, rtf)));
        return GetActiveDoc();
    }

    static std::u16string Text(TDoc& doc)
    {
        std::u16string s;
        for (int32_t p = 0; p < doc.ParCount(); ++p) {
            const TPar& par = *doc.Par(p);
            for (int32_t i = 0; i + 1 < par.Length; ++i)
                s += par.CharAt(i);
            s += u'|';
        }
        return s;
    }
};

TEST_F(ShellServicesTest, TheDefaultTableTemplateOpensWithATableTheCaretInIt)
{
    ASSERT_NE(ObjectBandHooks().EditDefaultTableTemplate, nullptr);
    const std::u16string path = TOptionsHolder::DefaultTableFileName();
    ASSERT_TRUE(ObjectBandHooks().EditDefaultTableTemplate());
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->FileName, path);
    EXPECT_FALSE(doc->Flag(dfNewNeverSaved)) << "Save writes the template, no Save As";
    ASSERT_TRUE(ParInTable(*doc, doc->Caret.Par));
    TDocRange row;
    GetRowRange(*doc, doc->Caret.Par, row);
    EXPECT_EQ(row.End.Par - row.Start.Par, 10) << "ten cells, then the row end";

    // Open, the same document comes back.
    const size_t open = GetDocDispatcher()->OpenDocs.size();
    ASSERT_TRUE(ObjectBandHooks().EditDefaultTableTemplate());
    EXPECT_EQ(GetActiveDoc(), doc);
    EXPECT_EQ(GetDocDispatcher()->OpenDocs.size(), open);
    GetDocDispatcher()->CloseDocument(doc, true);

    // A saved template with a table opens as it is.
    std::ofstream(zrv::platform::Utf16ToUtf8(path))
        << "{\\rtf1\\ansi \\pard Intro\\par \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell \\row "
           "\\pard after\\par }";
    ASSERT_TRUE(FileExists(path));
    ASSERT_TRUE(ObjectBandHooks().EditDefaultTableTemplate());
    TDoc* again = GetActiveDoc();
    EXPECT_EQ(again->FileName, path);
    int tables = 0;
    for (int32_t p = 0; p < again->ParCount(); ++p)
        tables += ParInTable(*again, p) && (p == 0 || !ParInTable(*again, p - 1));
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(again->Caret.Par, 1) << "the caret goes to the first table";
}

TEST_F(ShellServicesTest, StatisticsCountPagesAndLinesOfTheLaidOutDocument)
{
    TDoc* doc = OpenRtf("three.rtf", PagesRtf(3));
    ASSERT_NE(doc, nullptr);
    TDocStatistics s;
    ComputeStatistics(*doc, false, s);
    EXPECT_EQ(s.Pages, 3);
    EXPECT_EQ(s.Paragraphs, 3);
    // A page break starts the second and third paragraphs on a line of its own.
    EXPECT_EQ(s.Lines, 5);

    // The text of the last paragraph lies on the third page, on its second line.
    const int32_t last = doc->ParCount() - 1;
    EXPECT_EQ(PlacedPageOfPos(*doc, last, 3), 2);
    EXPECT_EQ(PlacedLineOfOffset(*doc, last, 3), 1);
    EXPECT_EQ(PlacedPageOfPos(*doc, doc->ParCount() + 5, 0), -1);

    // A selection of text on the second page counts that page and line alone.
    SetSelection(*doc, 1, 2, 0, 6, 1);
    ComputeStatistics(*doc, false, s);
    EXPECT_EQ(s.Pages, 1);
    EXPECT_EQ(s.Lines, 1);
}

TEST_F(ShellServicesTest, WordCountShowsItsCaptionAndLeavesNoneBehind)
{
    TDoc* doc = OpenRtf("count.rtf", PagesRtf(1));
    ASSERT_NE(doc, nullptr);
    std::vector<std::pair<std::u16string, std::string>> shown;
    WatchMessageBoxes([&shown](TMessageDlgForm* f) {
        shown.push_back({f->Caption(), MessageDlgInfo().Text});
        f->ModalResult = mrOk;
    });
    MsgBoxes.Suppressed = true; // a box that never shows must not pass its caption on
    ExecuteCommand(cmWordCount);
    MsgBoxes.Suppressed = false;
    ExecuteCommand(cmWordCount);
    ShowInfoBox("next");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, u"Document Statistics");
    EXPECT_NE(shown[0].second.find("\rWords: "), std::string::npos) << shown[0].second;
    EXPECT_EQ(shown[1].first, Utf8ToUtf16(MsgKindCaption(mkInformation)));
}

TEST_F(ShellServicesTest, ARestoredSafeCopyReportsNoFileSize)
{
    const std::string path = Write("copy.rtf", PagesRtf(1));
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(Utf8ToUtf16(path), dfmtDetect, odSafeCopy));
    TDoc* restored = GetActiveDoc();
    ASSERT_NE(restored, nullptr);
    TDoc* plain = OpenRtf("plain.rtf", PagesRtf(1));
    ASSERT_NE(plain, restored);
    for (TDoc* doc : {restored, plain}) {
        SCOPED_TRACE(doc == restored ? "restored" : "plain");
        TDocStatistics s;
        ComputeStatistics(*doc, false, s);
        std::u16string caption;
        const std::u16string text = StatisticsText(*doc, s, caption);
        EXPECT_EQ(text.find(u"(unsaved document)") != std::u16string::npos, doc == restored);
    }
}

// Marking a place is a step under its own name, which closing does not ask about.
TEST_F(ShellServicesTest, AFastNavigationMarkIsAStepOfItsOwnName)
{
    TDoc* doc = OpenRtf("marks.rtf", PagesRtf(1));
    ASSERT_TRUE(doc);
    ActivateDocument(*doc);
    MoveCaretTo(*doc, 0, 2, 0);
    const int steps = HistoryCount(doc);
    MarkFastNavSlot(*doc, 5);
    EXPECT_EQ(FastNavSlot(5).Doc, doc);
    ASSERT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_EQ(HistoryStep(doc, HistoryCount(doc) - 1)->NameIndex, onFastNavigation);
    EXPECT_EQ(doc->NameOverride, NoNameOverride) << "the name goes to that step only";
    ForgetFastNavMarksOf(doc);
}

TEST_F(ShellServicesTest, TheReturnPointLeadsBackUntilAnOperationStarts)
{
    TDoc* first = OpenRtf("first.rtf", PagesRtf(2));
    TDoc* second = OpenRtf("second.rtf", PagesRtf(2, "Leaf"));
    ASSERT_TRUE(first && second && first != second);

    // A jump to a fast-navigation mark in the first document remembers the second's selection.
    ActivateDocument(*first);
    MoveCaretTo(*first, 1, 2, 0);
    SetFastNavigationMarks(*first, FastNavSlot(3));
    ActivateDocument(*second);
    SetSelection(*second, 1, 0, 0, 4, 1);
    ASSERT_TRUE(GoToFastNavMark(3));
    EXPECT_EQ(GetActiveDoc(), first);
    EXPECT_EQ(ReturnPointDoc(), second);

    // Going back to the last edit position takes the return point first.
    ActivateDocument(*first);
    EXPECT_EQ(GoToEditPosition(*first), nullptr);
    EXPECT_EQ(GetActiveDoc(), second);
    ASSERT_TRUE(HasSelection(*second));
    const TDocRange r = SelectionOf(*second).GetRange(0);
    EXPECT_EQ(r.Start.Par, 1);
    EXPECT_EQ(r.Start.Offset, 0);
    EXPECT_EQ(r.End.Offset, 4);
    EXPECT_FALSE(HasReturnPoint());

    // A document operation drops it; so does closing its document.
    SetReturnPointFromActiveDoc();
    ASSERT_TRUE(HasReturnPoint());
    CancelSelection(*first, 0);
    MoveCaretTo(*first, 0, 0, 0);
    TMemory typed;
    typed.SetWideText(u"x");
    PerformOperation(first, TOpTypeText{&typed, 0});
    EXPECT_FALSE(HasReturnPoint());
    SetReturnPointFromActiveDoc();
    GetDocDispatcher()->CloseDocument(second, true);
    EXPECT_FALSE(HasReturnPoint());
}

TEST_F(ShellServicesTest, DroppedFilesGoInAsOneUndoStep)
{
    TDoc* doc = OpenRtf("target.rtf", "{\\rtf1\\ansi Target\\par}");
    ASSERT_NE(doc, nullptr);
    const std::u16string a = Utf8ToUtf16(Write("a.rtf", "{\\rtf1\\ansi Alpha\\par}"));
    const std::u16string b = Utf8ToUtf16(Write("b.rtf", "{\\rtf1\\ansi Beta\\par}"));
    const std::u16string before = Text(*doc);
    MoveCaretTo(*doc, 0, 0, 0);
    GetDocDispatcher()->DropFiles({a, b}, 1);
    Settle();
    const std::u16string after = Text(*doc);
    EXPECT_NE(after.find(u"Alpha"), std::u16string::npos) << zrv::platform::Utf16ToUtf8(after);
    EXPECT_NE(after.find(u"Beta"), std::u16string::npos);
    EXPECT_EQ(GetOptionsHolder()->InsertDocs->Items.front(), b);

    UndoStep(doc, true);
    EXPECT_EQ(Text(*doc), before);
}

// With Ctrl the files become links at the selection's start, which stays in the text.
TEST_F(ShellServicesTest, DroppedFilesBecomeLinksAsOneUndoStep)
{
    TDoc* doc = OpenRtf("links.rtf", "{\\rtf1\\ansi Target\\par}");
    ASSERT_NE(doc, nullptr);
    const std::u16string a = Utf8ToUtf16(Write("a.rtf", "{\\rtf1\\ansi Alpha\\par}"));
    const std::u16string b = Utf8ToUtf16(Write("b.rtf", "{\\rtf1\\ansi Beta\\par}"));
    const std::u16string before = Text(*doc);
    SetSelection(*doc, 0, 2, 0, 6, 0);
    GetDocDispatcher()->DropFiles({a, b}, 2);
    Settle();
    std::vector<std::u16string> links;
    for (int i = 0; doc->Markers && i < doc->Markers->Count(); ++i)
        if (TField* f = doc->Markers.At(i); f->Kind == mkField && f->FieldType == ftHyperlink)
            links.push_back(f->Text);
    EXPECT_EQ(links, (std::vector<std::u16string>{BuildHyperlinkInstruction(a, u"", u""),
                                                   BuildHyperlinkInstruction(b, u"", u"")}));
    // The field codes aside, each link shows its path; the second begins a paragraph.
    std::u16string shown = Text(*doc);
    std::erase_if(shown, [](char16_t c) { return c < u' '; });
    EXPECT_EQ(shown, u"Ta" + a + u"|" + b + u"rget|") << zrv::platform::Utf16ToUtf8(shown);

    UndoStep(doc, true);
    EXPECT_EQ(Text(*doc), before);
    EXPECT_EQ(doc->Markers ? doc->Markers->Count() : 0, 0);
}

TEST_F(ShellServicesTest, RecentListsFollowPastesAndMissingFiles)
{
    TOptionsHolder& o = *GetOptionsHolder();
    // Earlier tests of the run may have used pictures.
    o.InsertPics->Items.clear();
    PasteServices.PictureUsed(u"/pics/one.png");
    PasteServices.PictureUsed(u"/pics/two.png");
    PasteServices.PictureUsed(u"/pics/one.png");
    ASSERT_EQ(o.InsertPics->Items.size(), 2u);
    EXPECT_EQ(o.InsertPics->Items.front(), u"/pics/one.png");

    o.RecentDocs->Items = {u"/docs/a.rtf", u"/docs/b.rtf"};
    FileBandHooks().RemoveRecentDocument(u"/docs/a.rtf");
    EXPECT_EQ(o.RecentDocs->Items, std::vector<std::u16string>{u"/docs/b.rtf"});
    // A locked list keeps its names.
    o.RecentDocs->Locked = true;
    FileBandHooks().RemoveRecentDocument(u"/docs/b.rtf");
    EXPECT_EQ(o.RecentDocs->Items.size(), 1u);
    o.RecentDocs->Locked = false;
}

TEST_F(ShellServicesTest, TheEnvelopeAddressDocumentNeedsBothAddressStyles)
{
    const std::string styles = "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1 Envelope Address;}{\\s2 Envelope Return;}}"
                               "\\pard\\s1 To\\par\\pard\\s2 From\\par}";
    struct {
        const char* Name;
        std::string Stored;
        bool KeepsText;
    } cases[] = {
        {"both styles", styles, true},
        {"no styles", "{\\rtf1\\ansi Plain\\par}", false},
        {"not RTF", "garbage \x01\x02", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = c.Stored;
        TDoc* doc = GetOptionsHolder()->OpenEnvelopeAddressDocument(text);
        EXPECT_EQ(text.empty(), !c.KeepsText);
        if (c.KeepsText) {
            ASSERT_NE(doc, nullptr);
            EXPECT_TRUE(OptionsHooks().DocHasStyle(doc, 36));
            EXPECT_TRUE(OptionsHooks().DocHasStyle(doc, 37));
        }
        if (doc)
            OptionsHooks().FreeDocument(doc);
    }
    EXPECT_EQ(OptionsHooks().OpenRtfTextAsDocument(""), nullptr);
}

TEST_F(ShellServicesTest, TheMouseToolColoursTheTypingFormat)
{
    TDoc* doc = OpenRtf("tool.rtf", "{\\rtf1\\ansi Some text\\par}");
    ASSERT_NE(doc, nullptr);
    LiveOptions().General->HiliteCol = 0x00FF00;
    LiveOptions().General->FontCol = 0x0000FF;
    const uint8_t saved = GetCommandManager()->MouseToolMode;
    GetCommandManager()->MouseToolMode = mtHighlight;
    UpdateCurrentFormat(*doc, doc->Caret, false);
    EXPECT_EQ(doc->CurHighlight, 0x00FF00);
    GetCommandManager()->MouseToolMode = mtFontColor;
    UpdateCurrentFormat(*doc, doc->Caret, false);
    EXPECT_EQ(doc->CurFontColor, 0x0000FF);
    GetCommandManager()->MouseToolMode = saved;
}

TEST_F(ShellServicesTest, ABoxDuringAStepHasTheCaretMadeAgain)
{
    TDoc* doc = OpenRtf("box.rtf", "{\\rtf1\\ansi Text\\par}");
    ASSERT_NE(doc, nullptr);
    for (bool performing : {false, true}) {
        SCOPED_TRACE(performing);
        doc->SetFlag(dfRecreateCaret, false);
        doc->SetFlag(dfPerforming, performing);
        ShowErrorBox("Boxed.");
        EXPECT_EQ(doc->Flag(dfRecreateCaret), performing);
    }
    doc->SetFlag(dfPerforming, false);
    doc->SetFlag(dfRecreateCaret, false);
}

TEST_F(ShellServicesTest, LinePaintingFindsTheFieldsOfALinePart)
{
    TDoc* doc = OpenRtf("field.rtf", "{\\rtf1\\ansi Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of the text\\par}");
    ASSERT_NE(doc, nullptr);
    std::vector<TField*> fields;
    LinePaintServices.CollectFields(*doc, 0, 0, doc->GetParLength(0), fields);
    ASSERT_EQ(fields.size(), 1u);
    const int32_t start = fields[0]->Range.Start.Offset;
    struct {
        int32_t First, Last;
        size_t Found;
    } cases[] = {{0, start, 0}, {start, start + 1, 1}, {fields[0]->Range.End.Offset + 1, doc->GetParLength(0), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First);
        fields.clear();
        LinePaintServices.CollectFields(*doc, 0, c.First, c.Last, fields);
        EXPECT_EQ(fields.size(), c.Found);
    }
    // Text is no picture, whatever the selection holds.
    SetSelection(*doc, 0, 0, 0, 1, 0);
    EXPECT_FALSE(LinePaintServices.IsPictureSelected(*doc, 0, 0));
}

TEST_F(ShellServicesTest, WritingTimeIsKeptPerFileAndShownInTheStatusBar)
{
    const std::string path = Write("timed.rtf", "{\\rtf1\\ansi Timed\\par}");
    ASSERT_TRUE(Open(path));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(CommandHooks().HasWritingTime(*doc));

    // The first activity counts as a second; one right after it adds almost nothing.
    AddEditingTime(*doc);
    EXPECT_EQ(DocPropsOf(*doc).EditingTime, 1000.0);
    AddEditingTime(*doc);
    EXPECT_LT(DocPropsOf(*doc).EditingTime, 1500.0);
    DocPropsOf(*doc).EditingTime = 3723000; // 1:02:03
    DocPropsOf(*doc).TypedChars = 6205;
    EXPECT_TRUE(CommandHooks().HasWritingTime(*doc));
    const uint32_t mask = LiveOptions().View->SBarPanels3;
    LiveOptions().View->SBarPanels3 |= (1u << spWritingTime) | (1u << spWritingSpeed);
    UpdateMainUINow();
    EXPECT_EQ(GetStatusBar()->Panels[spWritingTime].Text, u"01:02:03");
    EXPECT_EQ(GetStatusBar()->Panels[spWritingSpeed].Text, u"100 chars/min");

    // A save records both under the file name, and the next open takes them back.
    ASSERT_EQ(doc->SaveAs(Utf8ToUtf16(path), false), srSaved);
    GetDocDispatcher()->CloseDocument(doc, true);
    ASSERT_TRUE(Open(path));
    doc = GetActiveDoc();
    EXPECT_EQ(DocPropsOf(*doc).EditingTime, 3723000.0);
    EXPECT_EQ(DocPropsOf(*doc).TypedChars, 6205);

    // Less than 15 seconds give no speed yet; a reset clears both.
    DocPropsOf(*doc).EditingTime = 14000;
    UpdateMainUINow();
    EXPECT_EQ(GetStatusBar()->Panels[spWritingSpeed].Text, u"");
    FileBandHooks().ResetWritingTime(*doc);
    EXPECT_FALSE(CommandHooks().HasWritingTime(*doc));
    EXPECT_EQ(DocPropsOf(*doc).TypedChars, 0);
    LiveOptions().View->SBarPanels3 = mask;
}

TEST_F(ShellServicesTest, NoteReferencesShowTheirMarkInTextAndNote)
{
    TDoc* doc = OpenRtf("note.rtf", "{\\rtf1\\ansi Body{\\chftn{\\footnote\\pard{\\chftn} The note.}} text\\par}");
    ASSERT_NE(doc, nullptr);
    TPar& body = *doc->Par(0);
    int32_t at = -1;
    for (int32_t i = 0; i < body.Length && at < 0; ++i)
        if (!LineServices.NoteRefText(body, i).empty())
            at = i;
    ASSERT_EQ(at, 4) << "the reference stands after \"Body\"";
    const std::u16string mark = LineServices.NoteRefText(body, at);
    EXPECT_EQ(mark, u"1");
    EXPECT_EQ(LineServices.NoteRefText(body, 0), u"");
    // The note's own paragraph shows the mark of its reference.
    const int32_t note = doc->StoryFirstParagraph(stFootnotes);
    ASSERT_GT(note, 0);
    EXPECT_EQ(LineServices.NoteRefText(*doc->Par(note), 0), mark);
}

TEST_F(ShellServicesTest, RowFormattingAlignsTheSelectedCellParagraphs)
{
    TDoc* doc = OpenRtf("table.rtf", "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
                                     "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row\\pard After\\par}");
    ASSERT_NE(doc, nullptr);
    auto align = [&](int32_t p) { return GetParAttr(doc->Par(p)->Format, ppAlign); };
    // The caret's cell alone, without a selection.
    MoveCaretTo(*doc, 1, 0, 0);
    AlignCellParagraphs(*doc, 2);
    EXPECT_EQ(align(1), 2);
    EXPECT_NE(align(0), 2);
    // A selection over both rows takes every cell, never a row end.
    SetSelection(*doc, 0, 0, 0, 1, 5);
    AlignCellParagraphs(*doc, 1);
    for (int32_t p : {0, 1, 3, 4}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(align(p), 1);
    }
    for (int32_t p : {2, 5}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(IsRowEndMark(*doc, p));
        EXPECT_NE(align(p), 1);
    }
}


TEST_F(ShellServicesTest, OptionsNavigationAndTheWriterReadTheProgramsState)
{
    TDoc* doc = OpenRtf("state.rtf", PagesRtf(1));
    ASSERT_NE(doc, nullptr);
    uint32_t& edit = LiveOptions().Edit->Flags;
    const uint32_t saved = edit;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        edit = on ? (saved | 0x100) : (saved & ~0x100u);
        EXPECT_EQ(WebAddressesAsWords(), on);
    }
    edit = saved;

    GetCommandManager()->CopiedTableSelectionKind = 2;
    EXPECT_EQ(RtfWriterHooks.TableSelectionType(), 2);
    GetCommandManager()->CopiedTableSelectionKind = 255;

    // A document read from the settings goes back there compact.
    EXPECT_FALSE(RtfWriterHooks.IsSettingDocument(doc));
    TDoc* stored = OptionsHooks().OpenRtfTextAsDocument("{\\rtf1\\ansi Address\\par}");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(RtfWriterHooks.IsSettingDocument(stored));
    OptionsHooks().FreeDocument(stored);

    // The active document's split orientation is saved with the options.
    EXPECT_EQ(OptionsHooks().ActiveDocWideView(), -1) << "not split";
    ViewOf(*doc).Split = 1;
    for (uint8_t vertical : {0, 1}) {
        doc->PaneData->SplitVertical = vertical;
        EXPECT_EQ(OptionsHooks().ActiveDocWideView(), vertical);
    }
    ViewOf(*doc).Split = 0;
    doc->PaneData->SplitVertical = 0;

    // List selections paint over the labels.
    doc->SetFlag(dfParSelectionMode, true);
    EXPECT_TRUE(LinePaintServices.SelectsListLabels(*doc));
    doc->SetFlag(dfParSelectionMode, false);
    EXPECT_FALSE(LinePaintServices.SelectsListLabels(*doc));
}

}
}
