// The document map in the offscreen main window: the heading list, folding,
// the selected headings, clicks, drags that move or re-level headings, the
// commands and the clipboard text.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Undo.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "editing/HeaderFooter.h"
#include "editing/Hooks.h"
#include "editing/StyleImport.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/Clipboard.h"
#include "platform/GuiTesting.h"
#include "platform/Window.h"
#include "services/find_clip/Clipboard.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "platform/vcl/Hints.h"
#include "shell/DocFormHint.h"
#include "shell/DocMap.h"
#include "shell/PanelState.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;

namespace {

// Headings as "level:text" (level 0..8), body text as "b:text".
std::string OutlineRtf(const std::vector<std::string>& pars, bool sectionBreakLast = false)
{
    std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                    "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}{\\s2\\outlinelevel1 heading 2;}"
                    "{\\s3\\outlinelevel2 heading 3;}}\\f0\\fs24 ";
    for (size_t i = 0; i < pars.size(); ++i) {
        const std::string& p = pars[i];
        const std::string text = p.substr(2);
        if (p[0] == 'b')
            s += "\\pard\\s0 " + text;
        else
            s += "\\pard\\s" + std::to_string(p[0] - '0' + 1) + "\\outlinelevel" + std::string(1, p[0]) + " " + text;
        s += (sectionBreakLast && i + 2 == pars.size()) ? "\\sect " : "\\par ";
    }
    return s + "}";
}

class DocMapTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctHeadings;
        v.DisCBTabs = v.CBTabs2 = 0;
        v.DocMapLvls = 8;
        v.Flags &= ~uint32_t(vfHoverPreviews);
    }
    void OpenOutline(const std::vector<std::string>& pars, bool sectionBreakLast = false)
    {
        ASSERT_TRUE(Open(Write("map.rtf", OutlineRtf(pars, sectionBreakLast))));
        Doc = GetActiveDoc();
        UpdateMainUINow();
        Settle();
        Map = static_cast<TDocMap*>(ToolPanel(ctHeadings));
        ASSERT_TRUE(Map);
        ASSERT_TRUE(Map->Items);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (int line : Map->Lines)
            out.push_back(zrv::platform::Utf16ToUtf8(Map->Items->Items[size_t(line)].Text));
        return out;
    }
    // The centre of a line's text, in the map's client coordinates.
    POINT TextPoint(int item) const
    {
        const RECT& r = Map->Items->Items[size_t(item)].TextRect;
        const int line = Map->LineOfItem(item) - Map->Items->FirstLine;
        return POINT{(r.left + r.right) / 2 - Map->Items->HorzScroll, 3 + line * Map->LineHeight + Map->LineHeight / 2};
    }
    void Select(std::initializer_list<int> items)
    {
        for (const TDocMapItem& item : Map->Items->Items)
            item.Paragraph->Flags &= uint16_t(~pfMapSelected);
        for (int i : items)
            Map->Items->Items[size_t(i)].Paragraph->Flags |= pfMapSelected;
    }
    std::vector<std::string> ParTexts() const
    {
        std::vector<std::string> out;
        TDocRange main;
        GetMainTextRange(*Doc, main);
        for (int32_t p = main.Start.Par; p <= main.End.Par; ++p)
            out.push_back(zrv::platform::Utf16ToUtf8(GetParTextWithLabel(*Doc, p)));
        return out;
    }
    TDoc* Doc = nullptr;
    TDocMap* Map = nullptr;
};

TEST_F(DocMapTest, HeadingsAreListedByLevelAndTheCaretsHeadingIsCurrent)
{
    OpenOutline({"0:Alpha", "b:alpha body", "1:Beta", "b:beta body", "0:Gamma", "0:", "b:end"});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "_textless heading_"}));
    EXPECT_EQ(Map->Items->Current, 0);
    EXPECT_TRUE(Map->Items->Items[0].Paragraph->Flags & pfMapSelected) << "the current heading is selected";
    EXPECT_EQ(Map->Items->Items[1].Level, 1);

    // The caret in Beta's body makes Beta current.
    MoveCaretTo(*Doc, TDocPos{3, 2, 0, 0}, 0);
    UpdateMainUINow();
    EXPECT_EQ(Map->Items->Current, 1);

    struct Case {
        int32_t Par;
        int Current;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 2}, Case{6, 3}}) {
        SCOPED_TRACE(c.Par);
        EXPECT_EQ(FindCurrentHeading(*Map->Items, c.Par), c.Current);
    }
}

// While a header is edited, the heading of the edited page's first body
// line is current, not the one nearest the header's own paragraphs.
TEST_F(DocMapTest, WhileAHeaderIsEditedThePagesFirstBodyLineDecides)
{
    ASSERT_TRUE(Open(Write("header.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                                         "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}}\\f0\\fs24 "
                                         "{\\header\\pard\\s0 Running head\\par}"
                                         "\\pard\\s1\\outlinelevel0 Alpha\\par\\pard\\s0 one\\par "
                                         "\\pard\\pagebb\\s1\\outlinelevel0 Beta\\par\\pard\\s0 two\\par "
                                         "\\pard\\pagebb\\s1\\outlinelevel0 Gamma\\par\\pard\\s0 three\\par}")));
    Doc = GetActiveDoc();
    Paginate(*Doc, 0, 3);
    TPage* second = PageAt(*Doc, 1);
    ASSERT_TRUE(second && second->HeaderField);
    EditHeaderFooter(*Doc, second->HeaderField, 1);
    ASSERT_TRUE(ViewOf(*Doc).EditedHeaderFooter);
    UpdateMainUINow();
    Settle();
    Map = static_cast<TDocMap*>(ToolPanel(ctHeadings));
    ASSERT_TRUE(Map && Map->Items);
    EXPECT_EQ(Map->Items->Current, 1) << "Beta opens the second page";
}

TEST_F(DocMapTest, DepthAndFoldingDecideTheLines)
{
    OpenOutline({"0:A", "1:A1", "2:A1a", "1:A2", "0:B", "1:B1"});
    struct Case {
        int32_t Depth;
        std::vector<int> Folded;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {8, {}, {"A", "A1", "A1a", "A2", "B", "B1"}},
        {0, {}, {"A", "B"}},
        {1, {}, {"A", "A1", "A2", "B", "B1"}},
        {8, {0}, {"A", "B", "B1"}},
        {8, {1}, {"A", "A1", "A2", "B", "B1"}},
        {8, {1, 4}, {"A", "A1", "A2", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Depth);
        LiveOptions().View->DocMapLvls = c.Depth;
        for (const TDocMapItem& item : Map->Items->Items)
            item.Paragraph->Flags &= uint16_t(~pfMapCollapsed);
        for (int i : c.Folded)
            Map->Items->Items[size_t(i)].Paragraph->Flags |= pfMapCollapsed;
        Map->Rebuild(Map->Items->Current);
        EXPECT_EQ(Texts(), c.Lines);
    }
    // Folding the branch of the caret's heading makes the folded heading current.
    LiveOptions().View->DocMapLvls = 8;
    for (const TDocMapItem& item : Map->Items->Items)
        item.Paragraph->Flags &= uint16_t(~pfMapCollapsed);
    Map->Items->Items[0].Paragraph->Flags |= pfMapCollapsed;
    Map->Rebuild(2);
    EXPECT_EQ(Map->Items->Current, 0);
}

TEST_F(DocMapTest, SelectedHeadingsTakeTheFoldedBranches)
{
    OpenOutline({"0:A", "1:A1", "2:A1a", "1:A2", "0:B", "1:B1"});
    struct Case {
        std::vector<int> Selected, Folded, Expected;
    };
    const Case cases[] = {
        {{0}, {}, {0}},
        {{0}, {0}, {0, 1, 2, 3}},
        {{1, 4}, {1}, {1, 2, 4}},
        {{1, 4}, {1, 4}, {1, 2, 4, 5}},
        {{}, {0}, {}},
    };
    for (const Case& c : cases) {
        for (TDocMapItem& item : Map->Items->Items)
            item.Paragraph->Flags &= uint16_t(~(pfMapSelected | pfMapCollapsed));
        for (int i : c.Selected)
            Map->Items->Items[size_t(i)].Paragraph->Flags |= pfMapSelected;
        for (int i : c.Folded)
            Map->Items->Items[size_t(i)].Paragraph->Flags |= pfMapCollapsed;
        EXPECT_EQ(GetSelectedHeadings(*Map->Items), c.Expected);
    }
}

TEST_F(DocMapTest, PromoteAndDemoteStayWithinTheShownLevels)
{
    OpenOutline({"0:A", "1:A1", "2:A1a", "0:B"});
    struct Case {
        int Depth;
        std::vector<int> Selected;
        bool Promote, Demote;
    };
    const Case cases[] = {
        {8, {0}, false, true}, {8, {1}, true, true}, {8, {1, 3}, false, true},
        {2, {2}, true, false}, {1, {1}, true, false}, {8, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Depth);
        LiveOptions().View->DocMapLvls = c.Depth;
        Select({});
        for (int i : c.Selected)
            Map->Items->Items[size_t(i)].Paragraph->Flags |= pfMapSelected;
        EXPECT_EQ(CanShiftHeadingLevels(*Map->Items, -1), c.Promote);
        EXPECT_EQ(CanShiftHeadingLevels(*Map->Items, 1), c.Demote);
        if (!c.Selected.empty()) {
            EXPECT_EQ(IsCommandEnabled(cmPromoteHeading), c.Promote);
            EXPECT_EQ(IsCommandEnabled(cmDemoteHeading), c.Demote);
        }
    }
    LiveOptions().View->DocMapLvls = 8;
    Select({1});
    ASSERT_TRUE(ExecuteCommand(cmDemoteHeading));
    EXPECT_EQ(ParagraphOutlineLevel(*Doc, 1), 2);
    EXPECT_EQ(UndoStepName(Doc), u"format paragraph");
    // The changed list follows the caret: one selected heading moves to the caret's.
    EXPECT_EQ(GetSelectedHeadings(*Map->Items), (std::vector<int>{0}));
    Select({1});
    ASSERT_TRUE(ExecuteCommand(cmConvertHeadingToBodyText));
    EXPECT_EQ(ParagraphOutlineLevel(*Doc, 1), OutlineBodyText);
}

TEST_F(DocMapTest, AClickGoesToTheHeadingAndCtrlShiftSelect)
{
    OpenOutline({"0:Alpha", "b:one", "1:Beta", "b:two", "0:Gamma", "b:three"});
    Map->Click(TextPoint(2), 0);
    EXPECT_EQ(Doc->Caret.Par, 4);
    EXPECT_EQ(GetSelectedHeadings(*Map->Items), (std::vector<int>{2}));
    EXPECT_EQ(Map->Items->Current, 2);

    Map->Click(TextPoint(0), ssCtrl);
    EXPECT_EQ(GetSelectedHeadings(*Map->Items), (std::vector<int>{0, 2}));
    Map->Click(TextPoint(0), 0);
    EXPECT_EQ(GetSelectedHeadings(*Map->Items), (std::vector<int>{0}));
    Map->Click(TextPoint(2), ssShift);
    EXPECT_EQ(GetSelectedHeadings(*Map->Items), (std::vector<int>{0, 1, 2}));

    // The glyph left of Alpha folds its branch.
    POINT glyph = TextPoint(0);
    glyph.x = Map->Items->Items[0].TextRect.left - 5;
    Map->Click(glyph, 0);
    EXPECT_TRUE(Map->Items->Items[0].Paragraph->Flags & pfMapCollapsed);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Alpha", "Gamma"}));
    Map->DoubleClickAt(TextPoint(0));
    EXPECT_FALSE(Map->Items->Items[0].Paragraph->Flags & pfMapCollapsed);
}

TEST_F(DocMapTest, AMoveDragTakesTheBlocksInOneStep)
{
    OpenOutline({"0:Alpha", "b:one", "1:Beta", "b:two", "0:Gamma", "b:three"});
    Map->Click(TextPoint(2), 0); // Gamma
    const POINT from = TextPoint(2);
    Map->MouseDownAt(from, ssLeft);
    Map->MouseMoveAt(POINT{from.x, from.y - 20}, ssLeft);
    ASSERT_EQ(Map->DragKind(), 1);
    Map->MouseMoveAt(POINT{from.x, 3 + 2}, ssLeft); // line 0
    EXPECT_EQ(Map->DragTarget(), 0);
    Map->MouseUpAt(POINT{from.x, 3 + 2}, 0);
    EXPECT_EQ(ParTexts(), (std::vector<std::string>{"Gamma", "three", "Alpha", "one", "Beta", "two"}));
    EXPECT_EQ(UndoStepName(Doc), u"Drag & Drop");
    EXPECT_EQ(Doc->Caret.Par, 0);
    ExecuteCommand(cmUndo);
    EXPECT_EQ(ParTexts(), (std::vector<std::string>{"Alpha", "one", "Beta", "two", "Gamma", "three"}));
}

// The same drag with the mouse as the window system reports it; a press
// another program sends (xdotool's) leaves the moves without a button.
TEST_F(DocMapTest, AMoveDragWithTheMouseMovesTheHeadingsBlock)
{
    using namespace zrv::platform::testing;
    for (const MouseAction move : {MouseAction::Move, MouseAction::MoveReportingNoButton}) {
        SCOPED_TRACE(int(move));
        OpenOutline({"0:Alpha", "b:one", "1:Beta", "b:two", "0:Gamma", "b:three"});
        const POINT from = TextPoint(2);
        SendMouse(Map->Handle(), MouseAction::Press, from.x, from.y, VK_LBUTTON);
        Pump();
        for (int y : {from.y - 4, from.y - 12, from.y - 20, 5})
            SendMouse(Map->Handle(), move, from.x, y, 0, MK_LBUTTON);
        Pump();
        SendMouse(Map->Handle(), MouseAction::Release, from.x, 5, VK_LBUTTON);
        Pump();
        EXPECT_EQ(ParTexts(), (std::vector<std::string>{"Gamma", "three", "Alpha", "one", "Beta", "two"}));
        EXPECT_EQ(GetCapture(), nullptr);
        GetDocDispatcher()->CloseDocument(Doc, true);
        Settle();
    }
}

// The select and delete commands take the chosen headings alone or with
// the text under them; a deletion is one step.
TEST_F(DocMapTest, SelectAndDeleteTakeTheHeadingsWithOrWithoutTheirText)
{
    struct Case {
        int32_t Command;
        std::vector<std::string> Selected; // paragraphs selected afterwards
        std::vector<std::string> Left;     // paragraphs left afterwards
    };
    InstallEditing(); // the delete operation
    const std::vector<std::string> all{"Alpha", "one", "Beta", "two", "Gamma", "three"};
    const Case cases[] = {
        {cmSelectHeading, {"Beta", "Gamma"}, all},
        {cmSelectHeadingWithBody, {"Beta", "two", "Gamma", "three"}, all},
        {cmDeleteHeading, {}, {"Alpha", "one", "two", "three"}},
        {cmDeleteHeadingWithBody, {}, {"Alpha", "one", ""}}, // the last paragraph mark stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        OpenOutline({"0:Alpha", "b:one", "1:Beta", "b:two", "0:Gamma", "b:three"});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(ParTexts(), all);
        Select({1, 2});
        const int steps = HistoryCount(Doc);
        ASSERT_TRUE(ExecuteDocMapCommand(c.Command));
        EXPECT_EQ(ParTexts(), c.Left);
        if (c.Selected.empty()) {
            EXPECT_EQ(HistoryCount(Doc), steps + 1);
        } else {
            std::vector<std::string> selected;
            const TCompoundFragment& sel = SelectionOf(*Doc);
            for (int r = 0; r < sel.Count(); ++r)
                for (int32_t p = sel.GetRange(r).Start.Par; p <= sel.GetRange(r).End.Par; ++p)
                    selected.push_back(zrv::platform::Utf16ToUtf8(GetParTextWithLabel(*Doc, p)));
            EXPECT_EQ(selected, c.Selected);
        }
        GetDocDispatcher()->CloseDocument(Doc, true);
    }
}

TEST_F(DocMapTest, AMoveIntoItsOwnBlockDoesNothing)
{
    OpenOutline({"0:Alpha", "b:one", "b:two", "0:Gamma"});
    const std::vector<std::string> before = ParTexts();
    const int steps = HistoryCount(Doc);
    // Alpha's block is its paragraph and the body after it.
    for (int32_t target : {0, 1, 2, 3})
        EXPECT_FALSE(MoveHeadingBlocks(*Doc, *Map->Items, {0}, target));
    EXPECT_EQ(ParTexts(), before);
    EXPECT_EQ(HistoryCount(Doc), steps);
}

TEST_F(DocMapTest, ALevelDragChangesTheLevelsInOneStep)
{
    OpenOutline({"0:Alpha", "0:Beta", "0:Gamma"});
    Map->Click(TextPoint(1), 0);
    const POINT from = TextPoint(1);
    Map->MouseDownAt(from, ssLeft);
    Map->MouseMoveAt(POINT{from.x + 30, from.y}, ssLeft);
    ASSERT_EQ(Map->DragKind(), 2);
    EXPECT_EQ(Map->LevelOffset(), 22);
    Map->MouseMoveAt(POINT{from.x + 200, from.y}, ssLeft);
    EXPECT_EQ(Map->LevelOffset(), 8 * 22) << "no deeper than level 9";
    Map->MouseMoveAt(POINT{from.x + 44, from.y}, ssLeft);
    Map->MouseUpAt(POINT{from.x + 44, from.y}, 0);
    EXPECT_EQ(ParagraphOutlineLevel(*Doc, 1), 2);
    EXPECT_EQ(UndoStepName(Doc), u"Drag & Drop");

    // With one level shown no level drag starts.
    LiveOptions().View->DocMapLvls = 0;
    UpdateMainUINow();
    const POINT a = TextPoint(0);
    Map->MouseDownAt(a, ssLeft);
    Map->MouseMoveAt(POINT{a.x + 30, a.y}, ssLeft);
    EXPECT_EQ(Map->DragKind(), 0);
    Map->CancelMode();
}

TEST_F(DocMapTest, MovingTheLastHeadingsKeepsTheDocumentEndingInAnEmptyParagraph)
{
    OpenOutline({"0:Alpha", "b:one", "0:Beta", "b:two"}, true);
    Select({0});
    TDocRange main;
    GetMainTextRange(*Doc, main);
    ASSERT_TRUE(MoveHeadingBlocks(*Doc, *Map->Items, {0}, main.End.Par + 1));
    GetMainTextRange(*Doc, main);
    EXPECT_EQ(Doc->Par(main.End.Par)->GetEndingSection(), 0) << "the document's last paragraph ends no section";
}

TEST_F(DocMapTest, TheMapCopiesAsTextWithTabsPerLevel)
{
    CreateClipboardManager();
    OpenOutline({"b:no heading"});
    EXPECT_EQ(DocMapClipboardText(*Map->Items), u"<No heading in document>");
    ASSERT_TRUE(Open(Write("second.rtf", OutlineRtf({"0:Alpha", "1:Beta", "0:Gamma"}))));
    UpdateMainUINow();
    EXPECT_EQ(DocMapClipboardText(*Map->Items), u"Alpha\r\n\tBeta\r\nGamma");
    ASSERT_TRUE(ExecuteCommand(cmSendMapToClipboard));
    std::vector<uint8_t> data;
    ASSERT_TRUE(OpenClipboard());
    ASSERT_TRUE(GetClipboardData(CF_UNICODETEXT, data));
    CloseClipboard();
    std::u16string text(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    EXPECT_EQ(text, u"Alpha\r\n\tBeta\r\nGamma");
    FreeClipboardManager();
}

TEST_F(DocMapTest, ACutOffHeadingShowsWholeOverItsLine)
{
    OpenOutline({"0:Short", "0:A heading much too long to be read whole in a narrow map", "b:text"});
    Map->SetBounds(Map->Left(), Map->Top(), 120, Map->Height());
    Map->Rebuild(Map->Items->Current);
    for (int item : {0, 1}) {
        SCOPED_TRACE(item);
        THintInfo info;
        info.CursorPos = TextPoint(item);
        info.CursorPos.x = 30;
        Map->LineHint(info);
        const TLineHintWindow* hint = Map->LineHintWindow();
        const bool shown = hint && hint->Visible();
        EXPECT_EQ(shown, item == 1);
        EXPECT_EQ(info.ReshowTimeout, 100);
        // The rectangle is the line: moving along it keeps the hint.
        EXPECT_LE(info.CursorRect.top, info.CursorPos.y);
        EXPECT_GT(info.CursorRect.bottom, info.CursorPos.y);
        if (!shown)
            continue;
        EXPECT_EQ(hint->HintText, Map->Items->Items[1].Text);
        const RECT& r = Map->Items->Items[1].TextRect;
        const POINT at = Map->ClientToScreen(POINT{r.left - Map->Items->HorzScroll, info.CursorRect.top});
        EXPECT_EQ(hint->Left(), at.x) << "continues the text";
        EXPECT_EQ(hint->Top(), at.y);
        ASSERT_TRUE(info.OnHide);
        info.OnHide();
        EXPECT_FALSE(hint->Visible());
    }
}

TEST_F(DocMapTest, ShowLevelsCommandsSetTheDepth)
{
    OpenOutline({"0:A", "1:A1", "2:A1a"});
    ASSERT_TRUE(ExecuteCommand(cmDocMapLevels0 + 1));
    EXPECT_EQ(LiveOptions().View->DocMapLvls, 1);
    EXPECT_EQ(GetCommandState(cmDocMapLevels0 + 1), csChecked);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "A1"}));
    ASSERT_TRUE(ExecuteCommand(cmDocMapCollapseAll));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A"}));
    ASSERT_TRUE(ExecuteCommand(cmDocMapExpandAll));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "A1"}));
}

TEST_F(DocMapTest, AnUnchangedDocumentIsNotRebuilt)
{
    OpenOutline({"0:Alpha", "1:Beta"});
    const uint32_t version = PanelStateOf(*Doc).HeadingsVersion;
    for (int i = 0; i < 3; ++i)
        UpdateMainUINow();
    EXPECT_EQ(PanelStateOf(*Doc).HeadingsVersion, version);
    // Moving the caret changes nothing of the list either.
    MoveCaretTo(*Doc, TDocPos{1, 1, 0, 0}, 0);
    UpdateMainUINow();
    EXPECT_EQ(PanelStateOf(*Doc).HeadingsVersion, version);
    EXPECT_EQ(Map->Items->Current, 1);
}

} // namespace
