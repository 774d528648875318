// The Clip Library tool of the side panel: the folder tree and clip list,
// thumbnails and the preview pane, and a clip dragged into a document.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/Command.h"
#include "foundation/MsgIntf.h"
#include "platform/Clipboard.h"
#include "document/Par.h"
#include "editing/Hooks.h"
#include "platform/DropTarget.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/vcl/ListColumns.h"
#include "platform/Graphics.h"
#include "layout/ViewState.h"
#include "services/app/DocPreview.h"
#include "resources/CommandIds.h"
#include "services/find_clip/ClipLibrary.h"
#include "services/find_clip/Clipboard.h"
#include "shell/ClipLibPanel.h"
#include "shell/ControlBoard.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// A small white picture as PNG bytes.
std::string Png(int w, int h)
{
    // A 40-byte bitmap header followed by four bytes a pixel, so a 20 by 10 picture takes 840
    // bytes. Filling with 0xFF makes all the pixels white; the header is cleared again afterwards.
    std::vector<uint8_t> dib(40 + size_t(w) * size_t(h) * 4, 0xFF);
    std::fill(dib.begin(), dib.begin() + 40, 0);
    // The header fields are little-endian and only their lowest bytes are written: header size,
    // width, height, one plane and 32 bits a pixel. Width and height must therefore stay below
    // 256.
    dib[0] = 40;
    dib[4] = uint8_t(w);
    dib[8] = uint8_t(h);
    dib[12] = 1;
    dib[14] = 32;
    std::vector<uint8_t> png;
    EXPECT_TRUE(DibToPng(dib.data(), dib.size(), png));
    return std::string(png.begin(), png.end());
}

// Builds a small clip library on disk for each test: two text clips, an empty folder, one symbol
// and two pictures. The tests open the side panel on one of these folders and drive its controls
// and handlers directly.
class ClipLibPanelTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Clips go in through the editing unit's file paste.
        InstallEditing();
        // An earlier library object is dropped first, so that the test starts with a fresh one.
        FreeClipLibrary();
        CreateClipboardManager();
        Root = Utf16ToUtf8(ClipLibraryFolder());
        // The empty name comes first and makes the root itself, since mkdir creates one level
        // only. A folder that is there already does no harm, because the result is not looked at.
        for (const char* f : {"", "Phrases", "Empty", "Symbols", "Images"})
            ::mkdir((Root + f).c_str(), 0700);
        WriteBytes(Root + "Phrases/alpha.rtf", "{\\rtf1 {\\pard Alpha clip\\par}}");
        WriteBytes(Root + "Phrases/beta.txt", "beta clip");
        WriteBytes(Root + "Symbols/dot.png", Png(20, 10));
        WriteBytes(Root + "Images/one.png", Png(20, 10));
        WriteBytes(Root + "Images/two.png", Png(20, 10));
        SavedFlags = GetOptionsHolder()->ClipLib.Flags;
        SavedClip = GetOptionsHolder()->ClipLib.RecentClip;
        SavedEdit = LiveOptions().Edit->Flags;
        // The view options are copied whole, because several of their fields are changed below.
        SavedView = *LiveOptions().View;
        TViewOptions& v = *LiveOptions().View;
        // The side panel is switched on with the Clip Library as its tab before a document is
        // opened, so that ShowPanel finds the tool there.
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctClipLibrary;
        v.DisCBTabs = v.CBTabs2 = 0;
    }
    // The replaced drag loop is removed first. The clipboard manager and the library are freed
    // last, so they outlive the shell's own teardown.
    void TearDown() override
    {
        zrv::platform::testing::SetDragLoop(nullptr);
        GetOptionsHolder()->ClipLib.Flags = SavedFlags;
        GetOptionsHolder()->ClipLib.RecentClip = SavedClip;
        LiveOptions().Edit->Flags = SavedEdit;
        ShellTest::TearDown();
        *LiveOptions().View = SavedView;
        FreeClipboardManager();
        FreeClipLibrary();
    }
    // A document open and the panel made, showing the folder.
    void ShowPanel(const std::string& folder)
    {
        ASSERT_TRUE(Open(Write("doc.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 Start\\par}")));
        Doc = GetActiveDoc();
        // The update and the settling come before the panel is asked for, so that the side panel
        // has been brought up to date for the new document.
        UpdateMainUINow();
        Settle();
        Panel = ClipLibPanel();
        ASSERT_TRUE(Panel);
        // Folders are passed with a slash at the end. Root already has one, so "Images" becomes
        // Root + "Images/" and the empty name selects the root without a second slash.
        ASSERT_TRUE(Panel->SelectFolder(Utf8ToUtf16(Root + folder + (folder.empty() ? "" : "/"))));
        Settle();
    }
    // The current clip's path in UTF-8, ready to be compared with paths built from Root.
    std::string Current() const { return Utf16ToUtf8(CurrentClip()); }

    std::string Root;
    int32_t SavedFlags = 0;
    uint32_t SavedEdit = 0;
    TViewOptions SavedView;
    std::u16string SavedClip;
    TDoc* Doc = nullptr;
    TClipLibPanel* Panel = nullptr;
};

// A document rendered to fit a bitmap is laid out for the bitmap, not for
// the hidden window it was opened in: its text starts near the left edge
// (the quick tables' and the clip previews' pictures).
TEST_F(ClipLibPanelTest, AFittedRenderIsLaidOutForTheBitmap)
{
    const std::string path = Write("table.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs48 "
                                                "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\\par}");
    // Two sizes with a new previewer each, so the second layout cannot profit from the first.
    for (SIZE size : {SIZE{250, 100}, SIZE{400, 300}}) {
        SCOPED_TRACE(size.cx);
        TDocPreviewer previewer;
        ASSERT_TRUE(previewer.LoadFile(Utf8ToUtf16(path), 7));
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(size.cx, size.cy);
        previewer.RenderToBitmap(bitmap, true);
        const TDocView& v = ViewOf(*previewer.Doc);
        // The document's view must have taken over the bitmap's size, which is what the layout
        // goes by.
        EXPECT_EQ(v.ClientSize.X, size.cx);
        EXPECT_EQ(v.ClientSize.Y, size.cy);
        // The dark pixels of the text: the first within the left quarter.
        int left = size.cx;
        // Each row is searched only up to the leftmost dark pixel found so far, so left can only
        // shrink. If there is no dark pixel it stays at the full width and the check below fails.
        // The sum of 200 out of 765 leaves out pale edge pixels.
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < left; ++x)
                if (const COLORREF c = bitmap.Pixel(x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 200)
                    left = x;
        // For the 250 pixel bitmap the text must begin before column 62, for the 400 pixel one
        // before column 100.
        EXPECT_LT(left, size.cx / 4);
    }
}

// Uses the folder of text clips, which offers no thumbnails. Opening it must select the first clip
// without any click.
TEST_F(ClipLibPanelTest, AFolderListsItsClipsAndTheFirstBecomesCurrent)
{
    ShowPanel("Phrases");
    ASSERT_EQ(Panel->List->Count(), 2);
    EXPECT_TRUE(Panel->List->Enabled());
    EXPECT_EQ(Panel->List->ItemIndex(), 0);
    EXPECT_EQ(Current(), Root + "Phrases/alpha.rtf");
    EXPECT_TRUE(Panel->PreviewBtn->Visible());
    EXPECT_FALSE(Panel->ThumbChkBx->Visible());
    // The tree: the library's root expanded, one node per folder.
    ASSERT_TRUE(Panel->Tree->Items()->GetFirstNode());
    EXPECT_TRUE(Panel->Tree->Items()->GetFirstNode()->Expanded());
    // The root and its four folders Phrases, Empty, Symbols and Images; clips are not counted as
    // nodes.
    EXPECT_EQ(Panel->Tree->Items()->Count(), 5);
}

TEST_F(ClipLibPanelTest, AnEmptyFolderShowsNoneADisabledListAndNoPreviewButton)
{
    ShowPanel("Empty");
    // The count is 1 and not 0, because the list holds a placeholder row. The list is disabled so
    // that this row cannot be picked as a clip.
    ASSERT_EQ(Panel->List->Count(), 1);
    EXPECT_EQ(Utf16ToUtf8(Panel->List->Items()[0]), "(None)");
    EXPECT_FALSE(Panel->List->Enabled());
    EXPECT_FALSE(Panel->PreviewBtn->Visible());
    EXPECT_FALSE(Panel->PreviewPnl->Visible());
}

// Turns thumbnails on and off again, since the selection has to survive the change in both
// directions.
TEST_F(ClipLibPanelTest, SwitchingThumbnailsKeepsTheSelectedClip)
{
    ShowPanel("Images");
    ASSERT_TRUE(Panel->ThumbChkBx->Visible());
    // The second clip is chosen because the first is what a newly opened folder selects by itself;
    // a lost selection would otherwise go unnoticed.
    Panel->List->SetItemIndex(1);
    Panel->SelectionChanged();
    const std::string chosen = Current();
    EXPECT_EQ(chosen, Root + "Images/two.png");
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        Panel->ThumbChkBx->SetChecked(on);
        Panel->ThumbChkBxClick();
        EXPECT_EQ(Panel->ThumbnailsShown, on);
        EXPECT_EQ(bool(ClipLibFlags() & clThumbnails), on);
        EXPECT_EQ(Panel->List->ItemIndex(), 1);
        // The list has a column width only while it shows thumbnails.
        EXPECT_EQ(ListBoxColumnWidth(Panel->List) > 0, on);
        EXPECT_EQ(Current(), chosen);
    }
}

TEST_F(ClipLibPanelTest, SymbolsInThumbnailModeHideThePreviewPane)
{
    // The window is made tall, and the panel is laid out at height 900 in both folders, so that
    // the pane is not missing for lack of room.
    Main->SetBounds(0, 0, 900, 1000);
    // Set before the panel is opened, so that the folder is listed with thumbnails from the start.
    SetClipLibFlags(ClipLibFlags() | clThumbnails);
    ShowPanel("Images");
    Panel->Layout(Panel->Width(), 900);
    // The same layout with the same flags shows the pane for pictures, so its absence below is due
    // to the Symbols folder.
    EXPECT_TRUE(Panel->PreviewPnl->Visible());
    ASSERT_TRUE(Panel->SelectFolder(Utf8ToUtf16(Root + "Symbols/")));
    Panel->Layout(Panel->Width(), 900);
    EXPECT_TRUE(Panel->ThumbnailsShown);
    EXPECT_FALSE(Panel->PreviewPnl->Visible());
}

// The lambda that replaces OpenPreview captures nothing, so it reports the opened paths through
// this variable.
std::vector<std::string> g_previewed;

TEST_F(ClipLibPanelTest, PreviewOpensTheClipEvenWithShowPreviewOff)
{
    SetClipLibFlags(ClipLibFlags() & ~clShowPreview);
    ShowPanel("Images");
    Panel->Layout(Panel->Width(), 900);
    // With the option off the pane itself stays, and only the picture in it is hidden.
    ASSERT_TRUE(Panel->PreviewPnl->Visible());
    EXPECT_FALSE(Panel->PreviewImg->Visible());
    // Drawing is for a shown preview only.
    Panel->DrawPreview();
    EXPECT_FALSE(Panel->PreviewShown);
    g_previewed.clear();
    // Replaces the opening of a preview, so the test only records which clip was asked for.
    Panel->OpenPreview = [](const std::u16string& path) { g_previewed.push_back(Utf16ToUtf8(path)); };
    Panel->PreviewBtnClick();
    EXPECT_EQ(g_previewed, std::vector<std::string>{Root + "Images/one.png"});
    // The button opens one preview and leaves the option as it was.
    EXPECT_FALSE(ClipLibFlags() & clShowPreview);
    // With the option on, the pane shows the clip.
    SetClipLibFlags(ClipLibFlags() | clShowPreview);
    // The changed flag takes effect with a new layout, so this comes before the drawing.
    Panel->Layout(Panel->Width(), 900);
    Panel->DrawPreview();
    EXPECT_TRUE(Panel->PreviewShown);
    EXPECT_EQ(Utf16ToUtf8(Panel->PreviewPath), Root + "Images/one.png");
}

// What a drag from the list offered, and where it was dropped.
std::vector<std::pair<std::string, std::string>> g_dragged;
// Counts the drags started, while g_dragged keeps the content of the latest.
int g_drags = 0;

TEST_F(ClipLibPanelTest, APressAndAShortMoveStartsADragAPressElsewhereDoesNot)
{
    LiveOptions().Edit->Flags |= eoDragAndDrop;
    ShowPanel("Phrases");
    g_drags = 0;
    // Stands in for the real drag loop, which would wait for the mouse. It reports that nothing
    // was dropped, so the clip is not placed anywhere.
    zrv::platform::testing::SetDragLoop([](const std::vector<std::pair<std::string, std::string>>& content, DWORD) {
        ++g_drags;
        g_dragged = content;
        return DROPEFFECT_NONE;
    });
    struct Case {
        const char* Name;
        bool Pressed;
        int Dx;
        bool Drags;
    };
    const Case cases[] = {
        {"pressed on a clip and moved 3 pixels", true, 3, true},
        {"entered with the button held, 8 pixels from the press", false, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        g_drags = 0;
        const RECT item = Panel->List->ItemRect(0);
        const int x = int(item.left) + 10, y = int(item.top) + 3;
        // The second case sets the press point by hand, 200 pixels to the left, and never calls
        // ListMouseDown. The move then ends 8 pixels from that point, further than the 3 that
        // start a drag in the first case, yet none may start because the list was not pressed.
        if (c.Pressed)
            Panel->ListMouseDown(mbLeft, 0, x, y);
        else
            Panel->Press = POINT{x - 200, y};
        Panel->ListMouseMove(ssLeft, (c.Pressed ? x : x - 200) + c.Dx, y);
        EXPECT_EQ(g_drags, c.Drags ? 1 : 0);
        // Releases the button, so that the press of one case does not carry over into the next.
        Panel->List->OnMouseUp(Panel->List, mbLeft, 0, x, y);
    }
    // The drag carries only the program's private clip type, named with the process id.
    ASSERT_EQ(g_dragged.size(), 1u);
    EXPECT_NE(g_dragged[0].first.find("SCRCLIPLIB" + std::to_string(getpid())), std::string::npos);
    // Without the option "Drag & Drop" nothing starts.
    LiveOptions().Edit->Flags &= ~eoDragAndDrop;
    g_drags = 0;
    // Moves from 10 to 12. Two pixels start a drag while the option is on, as the drop test below
    // relies on, so here it is the option that prevents it.
    Panel->ListMouseDown(mbLeft, 0, 10, 3);
    Panel->ListMouseMove(ssLeft, 12, 3);
    EXPECT_EQ(g_drags, 0);
}

// Works in two halves: a drag from the list is recorded by the replaced loop, and the recorded
// content is then dropped on the document window.
TEST_F(ClipLibPanelTest, AClipDroppedIntoADocumentIsInsertedThere)
{
    LiveOptions().Edit->Flags |= eoDragAndDrop;
    ShowPanel("Phrases");
    ASSERT_EQ(Current(), Root + "Phrases/alpha.rtf");
    // The variable is shared with the test above, so it is emptied to make sure that the content
    // comes from this drag.
    g_dragged.clear();
    zrv::platform::testing::SetDragLoop([](const std::vector<std::pair<std::string, std::string>>& content, DWORD) {
        g_dragged = content;
        return DROPEFFECT_NONE;
    });
    const RECT item = Panel->List->ItemRect(0);
    Panel->ListMouseDown(mbLeft, 0, int(item.left) + 10, int(item.top) + 3);
    Panel->ListMouseMove(ssLeft, int(item.left) + 12, int(item.top) + 3);
    ASSERT_EQ(g_dragged.size(), 1u);
    EXPECT_TRUE(IsCommandEnabled(cmInsertClip));
    TDocForm* form = FormOf(Doc);
    ASSERT_TRUE(form);
    TDragData data;
    // The source allows copying only, and the same effect is expected back from the drop.
    data.Allowed = DROPEFFECT_COPY;
    const DWORD effect = zrv::platform::testing::DragOverWindow(form->Handle(), {POINT{60, 60}}, data, 0,
                                                                zrv::platform::testing::TDragEnd::Drop, "", g_dragged);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    Settle();
    std::u16string text;
    // Joins the text of all paragraphs, so the check does not depend on where the clip went in.
    // Each GetText is paired with ReleaseText, and the text is copied before the release.
    for (int32_t p = 0; p < Doc->ParCount(); ++p) {
        TPar* par = Doc->Par(p);
        text.append(par->GetText(), size_t(par->Length));
        par->ReleaseText();
    }
    EXPECT_NE(Utf16ToUtf8(text).find("Alpha clip"), std::string::npos) << Utf16ToUtf8(text);
    // A drag of another instance's clip type is refused.
    const DWORD other = zrv::platform::testing::DragOverWindow(
        form->Handle(), {POINT{60, 60}}, data, 0, zrv::platform::testing::TDragEnd::Drop, "",
        {{"application/x-zrv-SCRCLIPLIB" + std::to_string(getpid() + 1), ""}});
    // The type name carries the process id plus one, so it differs from this program's own type
    // and the window must not accept it.
    EXPECT_EQ(other, DROPEFFECT_NONE);
}

TEST_F(ClipLibPanelTest, TheDeleteKeyInTheListRunsDeleteClip)
{
    ShowPanel("Phrases");
    EXPECT_TRUE(IsCommandEnabled(cmDeleteClip));
    // The confirmation is answered No: the clip stays, but it was asked for.
    static std::vector<std::string> asked;
    asked.clear();
    // The hook is shared by the whole program, so the earlier one is kept and put back before the
    // checks.
    auto saved = MsgHooks().OptionalMessage;
    // Answers the question in place of a message box, which would wait for a user, and keeps its
    // text.
    MsgHooks().OptionalMessage = [](const std::string& text, int, int) {
        asked.push_back(text);
        return int(mrNo);
    };
    Panel->List->SetFocus();
    SendMessageW(Panel->List->Handle(), WM_KEYDOWN, VK_DELETE, 0);
    // Pending messages are handled while the hook is still in place, so a question asked late is
    // caught as well.
    Settle();
    MsgHooks().OptionalMessage = saved;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("alpha"), std::string::npos) << asked[0];
    struct stat st{};
    // stat gives 0 only if the file can be found, so this shows that the answer No kept the clip
    // on disk.
    EXPECT_EQ(::stat((Root + "Phrases/alpha.rtf").c_str(), &st), 0);
}

} // namespace
