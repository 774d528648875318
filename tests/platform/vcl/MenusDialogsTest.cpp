/*
 * Checks popup menus and file dialogs, from their item and filter logic to painted pixels and
 * modal runs without a user. Menu painting tests install a MenuLook, let PaintMenu draw into a
 * picture and count pixels of known colours within the item rectangles it returns. Menu runs are
 * answered by a replaced runner or by keys queued before Popup. Dialog tests put their steps into
 * the record's Hook, which is called while the modal call is running and ends the dialog itself,
 * so the call returns and its result can be compared. The menu colours, painters and dialog
 * runners are shared state and are put back after use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "tests/platform/GuiFixture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdio>

namespace {

TEST(Menus, ItemsRadioGroupsShortcutsAndFreeing)
{
    TPopupMenu menu(nullptr);
    std::vector<std::string> clicks;
    auto add = [&](TMenuItem* parent, const char16_t* caption, std::string name) {
        auto* i = new TMenuItem(nullptr);
        i->Caption = caption;
        i->OnClick = [&clicks, name](TObject*) { clicks.push_back(name); };
        parent->Add(i);
        return i;
    };
    TMenuItem* a = add(menu.Items(), u"&Left", "left");
    TMenuItem* b = add(menu.Items(), u"&Right", "right");
    add(menu.Items(), u"-", "line");
    TMenuItem* sub = add(menu.Items(), u"&More", "more");
    TMenuItem* deep = add(sub, u"&Deep", "deep");
    deep->ShortCut = TShortCut(scCtrl | scShift | 'D');
    // Both items sit in the same menu as radio items, so clicking one must check it and uncheck
    // the other.
    a->RadioItem = b->RadioItem = true;
    a->Checked = true;
    b->Click();
    EXPECT_TRUE(b->Checked);
    EXPECT_FALSE(a->Checked);
    // The search starts at the root items but must go down into submenus, since deep lies below
    // sub. A disabled item is passed over, as the second search shows.
    EXPECT_EQ(menu.Items()->FindShortCut(TShortCut(scCtrl | scShift | 'D')), deep);
    deep->Enabled = false;
    EXPECT_EQ(menu.Items()->FindShortCut(TShortCut(scCtrl | scShift | 'D')), nullptr);
    deep->Click(); // disabled: nothing
    EXPECT_EQ(clicks, std::vector<std::string>{"right"});

    // Stands in for the modal menu loop and answers with a as the chosen item. The runner is
    // shared and captures locals by reference, so it must be reset to null before this test
    // returns.
    zrv::platform::DialogRunners.PopupMenu = [&](TPopupMenu*) { return a; };
    int popups = 0;
    menu.OnPopup = [&](TObject*) { ++popups; };
    menu.Popup(10, 10);
    zrv::platform::DialogRunners.PopupMenu = nullptr;
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu.Chosen(), a);
    EXPECT_EQ(clicks.back(), "left");
    // Four items stood at the top level, the line included, so three remain. The submenu's child
    // must not be used after this.
    delete sub; // leaves its parent
    EXPECT_EQ(menu.Items()->Count(), 3);
    EXPECT_EQ(ShortCutToText(TShortCut(scCtrl | 'S')), u"Ctrl+S");
    // The function key codes are consecutive, so VK_F1 + 11 is F12.
    EXPECT_EQ(ShortCutToText(TShortCut(scAlt | (VK_F1 + 11))), u"Alt+F12");
}

// ---- the program's look of menus ----

using zrv::platform::testing::PaintMenu;
using zrv::platform::testing::TMenuPicture;

// A COLORREF holds red in its lowest byte, while the picture's pixels are compared as 0xRRGGBB.
// RGB(0, 200, 0) becomes 0x00C800.
uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// Each channel is compared by itself and the tolerance is inclusive. 0xF0F0F0 and 0xE0E0E0 differ
// by 16 per channel, so they match at tolerance 40 but not at 2.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Pixels of the colour inside r, and the span of columns they cover.
int Count(const TMenuPicture& m, const RECT& r, uint32_t rgb, int tolerance, int* left = nullptr, int* right = nullptr)
{
    int n = 0;
    // Without a match left stays INT32_MAX and right stays -1. A test such as "right is less than
    // x" would then pass on nothing, so the count has to be checked too.
    if (left)
        *left = INT32_MAX;
    if (right)
        *right = -1;
    // The rectangle is clipped to the picture, so one that reaches outside reads no pixel beyond
    // it. Its right and bottom edges are exclusive.
    for (int y = std::max<int>(0, r.top); y < std::min<int>(m.Height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(m.Width, r.right); ++x)
            if (Near(m.At(x, y), rgb, tolerance)) {
                ++n;
                if (left)
                    *left = std::min(*left, x);
                if (right)
                    *right = std::max(*right, x);
            }
    return n;
}

// The brush belongs to this function and is deleted after the fill; FillRect does not take it
// over.
void Fill(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Sets menu colours and painters for as long as it lives. The painters capture this, so painting
// must not outlast the object, and the destructor goes back to the defaults rather than to earlier
// settings, so two looks must not overlap. The tests declare it before their menu, which makes it
// the last of the two to go.
struct MenuLook {
    TMenuColors Colors;
    std::vector<std::pair<TMenuGlyphKind, RECT>> Glyphs;
    std::vector<int> Images;
    explicit MenuLook(bool dark)
    {
        if (dark)
            Colors = TMenuColors{RGB(32, 32, 32), RGB(240, 240, 240), RGB(128, 128, 128), RGB(38, 79, 120),
                                 RGB(255, 255, 255)};
        SetMenuColors(Colors);
        // The glyphs and pictures show as marks of their own colours.
        SetMenuGlyphPainter([this](TMenuGlyphKind kind, int, HDC dc, const RECT& r, COLORREF, COLORREF) {
            Glyphs.push_back({kind, r});
            // The mark is inset by 4 pixels on each side: a 20 by 20 area gets a 12 by 12 block.
            // The flat colour tells the kinds apart: green for a check, magenta for a submenu,
            // cyan for the rest.
            RECT mark{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            Fill(dc, mark, kind == mgCheck ? RGB(0, 200, 0) : kind == mgSubmenu ? RGB(200, 0, 200) : RGB(0, 200, 200));
        });
        SetMenuImagePainter([this](int image, HDC dc, const RECT& r, COLORREF) {
            // Keeps the image index of each call, so a test can see both which pictures were asked
            // for and how often.
            Images.push_back(image);
            RECT mark{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            Fill(dc, mark, RGB(0, 0, 220));
        });
    }
    ~MenuLook()
    {
        SetMenuGlyphPainter(nullptr);
        SetMenuImagePainter(nullptr);
        SetMenuColors(TMenuColors{});
    }
};

// Hands the new item to parent and returns it only for further settings; callers do not delete it.
TMenuItem* AddItem(TMenuItem* parent, const char16_t* caption)
{
    auto* i = new TMenuItem(nullptr);
    i->Caption = caption;
    parent->Add(i);
    return i;
}

TEST(Menus, ItemsPaintInTheInterfaceColoursWithTheirPicturesGlyphsAndKeys)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        MenuLook look(dark);
        const TMenuColors& c = look.Colors;
        TPopupMenu menu(nullptr);
        TMenuItem* open = AddItem(menu.Items(), u"&Open");
        open->ShortCut = TShortCut(scCtrl | 'O');
        AddItem(menu.Items(), u"&Checked")->Checked = true;
        AddItem(menu.Items(), u"&Greyed")->Enabled = false;
        AddItem(menu.Items(), u"-");
        TMenuItem* pictured = AddItem(menu.Items(), u"&Pictured");
        pictured->ImageIndex = 7;
        pictured->Checked = true;
        // The inner call adds "More" to the root and the outer one puts "Deep" below it, which
        // makes "More" a submenu with an arrow. "Deep" gets no rectangle in this picture, hence
        // six items.
        AddItem(AddItem(menu.Items(), u"&More"), u"&Deep");
        // The second argument is the index of the item painted as hot.
        const TMenuPicture m = PaintMenu(&menu, 0);
        ASSERT_EQ(m.Items.size(), 6u);
        const RECT &hot = m.Items[0], &checked = m.Items[1], &greyed = m.Items[2], &line = m.Items[3],
                   &picture = m.Items[4], &more = m.Items[5];
        m.SavePng(std::string("menu-") + (dark ? "dark" : "light") + ".png");

        // Backgrounds: the hot item in the highlight, the others in the menu
        // colour, a checked item with a picture in the darkened highlight.
        const int mid = (checked.top + checked.bottom) / 2;
        // Three pixels from the right edge is plain background even for the item with a key text,
        // because that text ends at least 20 pixels before the edge.
        EXPECT_TRUE(Near(m.At(hot.right - 3, (hot.top + hot.bottom) / 2), Rgb(c.Highlight), 2));
        EXPECT_TRUE(Near(m.At(checked.right - 3, mid), Rgb(c.Back), 2));
        // Integer arithmetic on each channel: the dark highlight 38, 79, 120 becomes 30, 63, 96.
        const COLORREF darkened = RGB(GetRValue(c.Highlight) * 8 / 10, GetGValue(c.Highlight) * 8 / 10,
                                      GetBValue(c.Highlight) * 8 / 10);
        EXPECT_TRUE(Near(m.At(picture.right - 3, (picture.top + picture.bottom) / 2), Rgb(darkened), 2));
        // Texts: highlighted, normal and greyed.
        EXPECT_GT(Count(m, hot, Rgb(c.HighlightText), 40), 8);
        EXPECT_GT(Count(m, checked, Rgb(c.Text), 40), 8);
        // The greyed caption must show its own colour and not one pixel near the normal text
        // colour, so a caption painted in both would fail.
        EXPECT_GT(Count(m, greyed, Rgb(c.Disabled), 30), 8);
        EXPECT_EQ(Count(m, greyed, Rgb(c.Text), 30), 0);
        // The key stands right-aligned 20 pixels before the edge.
        int inkLeft = 0, inkRight = 0;
        Count(m, hot, Rgb(c.HighlightText), 40, &inkLeft, &inkRight);
        // The last inked column has to fall in a band of ten pixels, since a glyph's ink can end a
        // little before its cell. For a right edge at 200 that is 170 to 180.
        EXPECT_LE(inkRight, hot.right - 20);
        EXPECT_GE(inkRight, hot.right - 30);
        // A separator is a thin line across the middle.
        EXPECT_LE(line.bottom - line.top, 10);
        EXPECT_GE(line.bottom - line.top, 4);
        // Fewer background pixels than the area holds means that something was drawn across it.
        EXPECT_LT(Count(m, line, Rgb(c.Back), 2), (line.right - line.left) * (line.bottom - line.top));
        // Glyphs: the check mark in the picture area, the arrow at the right
        // edge; the picture instead of a check mark.
        int left = 0, right = 0;
        EXPECT_GT(Count(m, checked, 0x00C800, 10, &left, &right), 4);
        // The picture area is about as wide as the item is high, so the check mark must end within
        // that square at the left, give or take 2 pixels.
        EXPECT_LT(right, checked.left + (checked.bottom - checked.top) + 2);
        EXPECT_GT(Count(m, more, 0xC800C8, 10, &left, &right), 4);
        // left is the arrow's first column, so the whole mark lies in the right half.
        EXPECT_GT(left, (more.left + more.right) / 2);
        EXPECT_GT(Count(m, picture, 0x0000DC, 10), 4);
        EXPECT_EQ(Count(m, picture, 0x00C800, 10), 0);
        // One entry means the painter ran for the pictured item alone. The look is new in each
        // round, so the list starts empty.
        EXPECT_EQ(look.Images, std::vector<int>{7});
    }
}

TEST(Menus, AnOwnerDrawnItemMeasuresAndPaintsItself)
{
    MenuLook look(false);
    TPopupMenu menu(nullptr);
    AddItem(menu.Items(), u"&Plain");
    TMenuItem* own = AddItem(menu.Items(), u"&Own");
    UINT seen = 0;
    // Both results go back through the references. The height is taken exactly, while the width is
    // only a minimum, as wider items can widen the menu.
    own->OnMeasureItem = [](TMenuItem*, HDC, int& width, int& height) {
        width = 150;
        height = 40;
    };
    own->OnAdvancedDrawItem = [&seen](TMenuItem*, HDC dc, const RECT& r, UINT state) {
        seen = state;
        Fill(dc, r, RGB(220, 0, 0));
    };
    // The state passed to the painter must carry the check. The solid red area counted below also
    // proves that no check mark is drawn over the item.
    own->Checked = true;
    // A separator can be a caption bar of its own, last as first.
    TMenuItem* bar = AddItem(menu.Items(), u"-");
    // Sets only the height and leaves the width as it was passed in.
    bar->OnMeasureItem = [](TMenuItem*, HDC, int&, int& height) { height = 30; };
    bar->OnAdvancedDrawItem = [](TMenuItem*, HDC dc, const RECT& r, UINT) { Fill(dc, r, RGB(0, 0, 220)); };
    const TMenuPicture m = PaintMenu(&menu, 1);
    ASSERT_EQ(m.Items.size(), 3u);
    const RECT& r = m.Items[1];
    EXPECT_EQ(r.bottom - r.top, 40);
    EXPECT_GE(r.right - r.left, 150);
    // With tolerance 0 the count equals the area only if each pixel of the item is the painter's
    // own colour.
    EXPECT_EQ(Count(m, r, 0xDC0000, 0), (r.right - r.left) * (r.bottom - r.top));
    EXPECT_TRUE(seen & ODS_SELECTED);
    EXPECT_TRUE(seen & ODS_CHECKED);
    EXPECT_FALSE(seen & ODS_DISABLED);
    const RECT& line = m.Items[2];
    EXPECT_EQ(line.bottom - line.top, 30);
    EXPECT_EQ(Count(m, line, 0x0000DC, 0), (line.right - line.left) * 30);
}

// Nine items in three columns of three, as the picture grids of menus.
struct GridMenu {
    TPopupMenu Menu{nullptr};
    // Plain pointers to items that were added to Menu; they are valid only as long as the menu is.
    TMenuItem* Items[9];
    std::vector<int> Clicked;
    GridMenu()
    {
        static const char16_t* const Captions[] = {u"&Alpha", u"&Beta",  u"&Gamma", u"&Delta", u"&Epsilon",
                                                   u"&Zeta",  u"&Nu",    u"&Theta", u"&Iota"};
        for (int i = 0; i < 9; ++i) {
            Items[i] = AddItem(Menu.Items(), Captions[i]);
            // A break starts a column at the item that carries it, so the columns hold items 0 to
            // 2, 3 to 5 and 6 to 8.
            Items[i]->Break = i == 3 || i == 6;
            // The index is copied for each item, but this is captured, so the grid must not move
            // after construction.
            Items[i]->OnClick = [this, i](TObject*) { Clicked.push_back(i); };
        }
    }
};

TEST(Menus, ABreakStartsANewColumn)
{
    MenuLook look(false);
    GridMenu g;
    COLORREF textColour = 0;
    // Reads the text colour from the device context as it was handed over, before Fill draws
    // anything. That shows what the menu had set up for the hot item.
    g.Items[4]->OnAdvancedDrawItem = [&textColour](TMenuItem*, HDC dc, const RECT& r, UINT) {
        textColour = GetTextColor(dc);
        Fill(dc, r, RGB(220, 0, 0));
    };
    const TMenuPicture m = PaintMenu(&g.Menu, 4);
    ASSERT_EQ(m.Items.size(), 9u);
    m.SavePng("menu-columns.png");
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const RECT& r = m.Items[size_t(i)];
        // Integer division finds the column's first item: for i = 7, 7 / 3 * 3 is 6.
        const RECT& first = m.Items[size_t(i / 3 * 3)];
        EXPECT_EQ(r.left, first.left) << "one column";
        // Columns start level with item 0, and the other items follow the one above without a gap.
        // Item 7 therefore begins at the bottom of item 6.
        EXPECT_EQ(r.top, i % 3 == 0 ? m.Items[0].top : m.Items[size_t(i - 1)].bottom);
        // The item three places back stands in the same row one column to the left, so its right
        // edge must be this item's left edge.
        if (i >= 3) {
            EXPECT_EQ(r.left, m.Items[size_t(i - 3)].right) << "the next column";
        }
    }
    // The hot owner-drawn item got the highlight's text colour; a plain one
    // paints its caption in the menu's.
    EXPECT_EQ(textColour, look.Colors.HighlightText);
    EXPECT_EQ(Count(m, m.Items[4], 0xDC0000, 0), (m.Items[4].right - m.Items[4].left) * (m.Items[4].bottom - m.Items[4].top));
    EXPECT_GT(Count(m, m.Items[8], Rgb(look.Colors.Text), 40), 8);
}

TEST(Menus, ColumnsAreWalkedByArrowsAndAccessKeys)
{
    MenuLook look(false);
    struct Case {
        // The keys are played in order; Chosen is the index of the item they must run, or -1 if
        // the menu closes without a choice.
        std::vector<int> Keys;
        int Chosen;
    };
    // The first row goes to item 0, right to 3, down to 4 and takes it. The letter T is the mark
    // of "&Theta", item 7, and runs it without Return.
    const Case cases[] = {
        {{VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 4}, // into the grid, across, down
        {{VK_DOWN, VK_UP, VK_UP, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN}, 6},
        {{'T'}, 7},
        {{VK_ESCAPE}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chosen);
        GridMenu g;
        g.Items[5]->Enabled = false;
        // The keys must be queued before Popup, because Popup comes back only when the menu has
        // closed.
        TypeIntoNextPopup(c.Keys);
        g.Menu.Popup(100, 100);
        if (c.Chosen < 0) {
            EXPECT_EQ(g.Menu.Chosen(), nullptr);
            EXPECT_TRUE(g.Clicked.empty());
        } else {
            EXPECT_EQ(g.Menu.Chosen(), g.Items[c.Chosen]);
            EXPECT_EQ(g.Clicked, std::vector<int>{c.Chosen});
        }
    }
}

TEST(Dialogs, FilterSplitWithBarsOrNuls)
{
    std::vector<std::u16string> patterns;
    // Labels and patterns alternate. "Word" does not mention its pattern, so it is added with the
    // semicolon shown as a space, "Word (*.doc *.docx)"; the first label already has its own and
    // stays. The pattern list keeps the semicolon.
    auto names = zrv::platform::SplitFilter(u"Rich Text (*.rtf)|*.rtf|Word|*.doc;*.docx", &patterns);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Rich Text (*.rtf)", u"Word (*.doc *.docx)"}));
    EXPECT_EQ(patterns, (std::vector<std::u16string>{u"*.rtf", u"*.doc;*.docx"}));
    EXPECT_TRUE(zrv::platform::SplitFilter(u"", nullptr).empty());
    // The length is given because the text contains nuls and would otherwise end at "Text". It
    // counts 20 written characters and the literal's own terminator.
    std::u16string nuls(u"Text\0*.txt\0All\0*.*\0\0", 21);
    EXPECT_EQ(zrv::platform::SplitFilter(nuls, nullptr),
              (std::vector<std::u16string>{u"Text (*.txt)", u"All (*.*)"}));
}

// The toolkit's own dialog, shown offscreen: the hook is told as the system
// told it, and the answer comes back in the system's buffer form.
TEST(Dialogs, ToolkitFileDialogTalksToItsHook)
{
    std::string dir = zrv::test::ScratchDir();
    std::u16string folder = zrv::platform::Utf8ToUtf16(dir);
    // The files are made empty and closed at once; they only have to exist, as the dialog is asked
    // for existing files.
    for (const char* n : {"/a.txt", "/b.txt"})
        fclose(fopen((dir + n).c_str(), "w"));
    TFileDialogRecord r;
    r.Filter = std::u16string(u"Text\0*.txt\0All\0*.*\0\0", 21);
    // The index counts from 1, so 2 is the "All" entry.
    r.FilterIndex = 2;
    r.InitialDir = folder;
    r.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
    std::vector<int> messages;
    RECT placed{100, 50, 500, 350};
    RECT seen{};
    // Runs inside the modal call below, so the locals it captures by reference are still alive.
    // Ending the dialog at CDN_INITDONE is what lets that call return.
    r.Hook = [&](TDialogSite& site, int message) {
        messages.push_back(message);
        if (message == WM_INITDIALOG)
            site.SetFrameRect(placed);
        if (message == CDN_INITDONE) {
            site.SetFrameRect(placed); // now with its frame known
            seen = site.FrameRect();
            EXPECT_EQ(static_cast<TFileDialogSite&>(site).CurrentFilterIndex(), 2);
            site.EndDialog(true, {folder + u"/a.txt", folder + u"/b.txt"});
        }
    };
    ASSERT_TRUE(zrv::platform::GetOpenFileNameW(r));
    // Several files come back as the folder, then each bare name after a nul, with two nuls at the
    // end. The 14 characters are 1 + 5 + 1 + 5 + 2.
    EXPECT_EQ(r.File, folder + std::u16string(u"\0a.txt\0b.txt\0\0", 14));
    EXPECT_EQ(seen, placed);
    // At least the start, the init-done and the destroy message must have come; stopping here also
    // keeps front and back from reading an empty list.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front(), WM_INITDIALOG);
    EXPECT_NE(std::find(messages.begin(), messages.end(), CDN_INITDONE), messages.end());
    EXPECT_EQ(messages.back(), WM_DESTROY);

    // Cancelled: nothing changes.
    TFileDialogRecord c;
    c.File = u"/keep";
    c.Hook = [](TDialogSite& site, int message) {
        if (message == CDN_INITDONE)
            site.EndDialog(false, {});
    };
    EXPECT_FALSE(zrv::platform::GetSaveFileNameW(c));
    EXPECT_EQ(c.File, u"/keep");
}

// The detail list of the file dialog, narrowed by a panel of the program,
// shows every column's caption and its rows' texts whole (a date and time
// in the system's long form included); the name takes what is left.
TEST(Dialogs, FileListColumnsShowTheirCaptionsAndRowsWhole)
{
    const std::string dir = zrv::test::ScratchDir();
    for (const char* n : {"/a report with a rather long name.rtf", "/b.rtf"})
        fclose(fopen((dir + n).c_str(), "w"));
    TForm host(nullptr);
    auto* side = new TPanel(&host);
    side->SetParent(&host);
    // The panel is 316 wide in a frame of 960, which leaves the file list noticeably less room.
    side->SetBounds(0, 0, 316, 400);
    // Creates the panel's window before the dialog receives it; the host form itself is never
    // shown.
    side->HandleNeeded();

    TFileDialogRecord r;
    r.InitialDir = zrv::platform::Utf8ToUtf16(dir);
    r.Filter = u"Rich Text Format (*.rtf)|*.rtf";
    r.ExtraPanel = side;
    std::vector<zrv::platform::testing::TFileListColumn> columns;
    r.Hook = [&](TDialogSite& site, int message) {
        if (message != CDN_INITDONE)
            return;
        site.SetFrameRect(RECT{0, 0, 960, 675});
        // The folder is read in the background: wait for its rows.
        for (int i = 0; i < 200; ++i) {
            zrv::platform::testing::Pump(10);
            columns = zrv::platform::testing::ModalFileListColumns();
            // A need above 0 in the last column is the sign that rows have arrived. The loop gives
            // up after 200 turns, so missing rows end in a failed assertion instead of a hang.
            if (columns.size() == 4 && columns[3].RowsNeed > 0)
                break;
        }
        site.EndDialog(false, {});
    };
    EXPECT_FALSE(zrv::platform::GetOpenFileNameW(r));
    ASSERT_EQ(columns.size(), 4u);
    ASSERT_GT(columns[3].RowsNeed, 0) << "the folder's rows never came";
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.Caption));
        EXPECT_GE(c.Width, c.CaptionNeeds);
        // The first column, the name, is left out: it gets the remaining width and may cut a long
        // name.
        if (i > 0)
            EXPECT_GE(c.Width, c.RowsNeed);
    }
}

// A remembered folder that is gone opens its nearest existing parent with an
// empty file name, not the missing folder's name preselected as a file.
TEST(Dialogs, AMissingInitialFolderOpensItsNearestParentWithNoName)
{
    const std::u16string folder = zrv::platform::Utf8ToUtf16(zrv::test::ScratchDir());
    TFileDialogRecord r;
    // Two levels are missing, so the dialog has to climb twice to reach the scratch folder.
    r.InitialDir = folder + u"/Pictures/gone";
    // Starts with a text that is not expected, so an empty name at the end must have been read by
    // the hook.
    std::u16string name = u"?", opened;
    r.Hook = [&](TDialogSite& site, int message) {
        if (message != CDN_INITDONE)
            return;
        auto& s = static_cast<TFileDialogSite&>(site);
        name = s.FileNameText();
        opened = s.CurrentFolder();
        site.EndDialog(false, {});
    };
    EXPECT_FALSE(zrv::platform::GetOpenFileNameW(r));
    EXPECT_EQ(name, u"");
    EXPECT_EQ(opened, folder);
}

// Alt with a letter typed in the toolkit's file-name edit reaches the labels
// and check boxes of the program's panel; a key they do not use still types.
// Escape from the panel's control closes the dialog.
TEST(Dialogs, PanelAccessKeysWorkFromTheToolkitsControls)
{
    // typed is what the file name edit must hold afterwards. Q marks nothing in the panel and is
    // typed, M ticks the check box, and F goes to the label; neither of the last two leaves a
    // letter.
    struct Case {
        int vk;
        const char16_t* text;
        const char* typed;
        bool checked;
    } cases[] = {{'Q', u"q", "q", false}, {'M', u"m", "", true}, {'F', u"f", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(char(c.vk));
        TForm host(nullptr);
        auto* row = new TPanel(&host);
        row->SetParent(&host);
        row->SetBounds(0, 0, 400, 30);
        auto* label = new TLabel(&host);
        label->SetParent(row);
        label->SetCaption(u"&Folders:");
        auto* combo = new TComboBox(&host);
        combo->SetParent(row);
        combo->SetBounds(80, 0, 200, 24);
        // The label cannot take the focus itself, so its access key passes it on to the combo box.
        // In the F case Escape is then sent from there.
        label->FocusControl = combo;
        auto* check = new TCheckBox(&host);
        check->SetParent(row);
        check->SetCaption(u"&Move file");
        check->SetBounds(290, 0, 100, 24);
        row->HandleNeeded();

        TFileDialogRecord r;
        r.Save = true;
        r.InitialDir = zrv::platform::Utf8ToUtf16(zrv::test::ScratchDir());
        r.BottomPanel = row;
        std::u16string typed = u"?";
        bool ended = false, endedByEscape = false;
        r.Hook = [&](TDialogSite& site, int message) {
            // Records that the dialog is really going, which is how the code below tells whether
            // Escape has closed it.
            if (message == WM_DESTROY)
                ended = true;
            if (message != CDN_INITDONE)
                return;
            auto& file = static_cast<TFileDialogSite&>(site);
            // Empties the edit first, so whatever is read later was typed by the key under test.
            file.SetFileNameText(u"");
            using namespace zrv::platform::testing;
            SendKeyToFocus(c.vk, true, c.text, ModAlt);
            SendKeyToFocus(c.vk, false, c.text, ModAlt);
            Pump(20);
            typed = file.FileNameText();
            if (c.vk == 'F') {
                SendKeyToFocus(VK_ESCAPE, true);
                Pump(20);
                // Taken before the fallback EndDialog below, which would also set ended and hide
                // whether Escape did it.
                endedByEscape = ended;
            }
            // The Q and M cases leave the dialog open and need this to let the modal call return;
            // after a working Escape it must not be ended twice.
            if (!ended)
                site.EndDialog(false, {});
        };
        EXPECT_FALSE(zrv::platform::GetSaveFileNameW(r));
        EXPECT_EQ(zrv::platform::Utf16ToUtf8(typed), c.typed);
        EXPECT_EQ(check->Checked(), c.checked);
        EXPECT_EQ(endedByEscape, c.vk == 'F');
    }
}

// A name given to a save dialog without an extension takes the chosen
// filter's first one; a name with one keeps it as it is.
TEST(Dialogs, ASavedNameWithoutExtensionTakesTheFiltersExtension)
{
    // Only the first pattern counts, so "*.htm;*.html" gives "htm". A bare wildcard or an empty
    // list gives no extension at all.
    struct Case {
        const char16_t* patterns;
        const char16_t* extension;
    } cases[] = {{u"*.sdpr", u"sdpr"}, {u"*.htm;*.html", u"htm"}, {u"*.*", u""}, {u"*", u""}, {u"", u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.patterns));
        EXPECT_EQ(zrv::platform::FilterExtension(c.patterns), c.extension);
    }

    const std::u16string folder = zrv::platform::Utf8ToUtf16(zrv::test::ScratchDir());
    // With filter 1 "/work" becomes "/work.sdpr"; filter 2 is "*.*" and adds nothing; "/notes.txt"
    // keeps its own extension although filter 1 is chosen.
    struct Answer {
        const char16_t* given;
        int filterIndex;
        const char16_t* saved;
    } answers[] = {{u"/work", 1, u"/work.sdpr"}, {u"/work", 2, u"/work"}, {u"/notes.txt", 1, u"/notes.txt"}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(a.given));
        TFileDialogRecord r;
        r.Filter = u"Project (*.sdpr)|*.sdpr|All|*.*";
        r.FilterIndex = a.filterIndex;
        r.InitialDir = folder;
        // The hook answers with the name exactly as given, so any extension in r.File was added by
        // the dialog afterwards.
        const std::u16string given = folder + a.given;
        r.Hook = [&](TDialogSite& site, int message) {
            if (message == CDN_INITDONE)
                site.EndDialog(true, {given});
        };
        ASSERT_TRUE(zrv::platform::GetSaveFileNameW(r));
        EXPECT_EQ(r.File, folder + a.saved);
    }
}

// A save dialog asked for existing paths keeps itself open on a name in a
// missing folder; without that request, or with the folder there, it closes.
TEST(Dialogs, SaveDialogRefusesANameInAMissingFolderWhenThePathMustExist)
{
    const std::u16string folder = zrv::platform::Utf8ToUtf16(zrv::test::ScratchDir());
    // closesOnIt tells whether the first answer is accepted. The last row shows that the same
    // missing folder passes when the flag is not set.
    struct Case {
        uint32_t flags;
        const char16_t* given;
        bool closesOnIt;
    } cases[] = {{OFN_PATHMUSTEXIST, u"/missing/a.rtf", false},
                 {OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, u"/missing/deeper/a.rtf", false},
                 {OFN_PATHMUSTEXIST, u"/a.rtf", true},
                 {0, u"/missing/a.rtf", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.given));
        TFileDialogRecord r;
        r.Flags = c.flags;
        r.InitialDir = folder;
        // fallback lies in the folder that exists. Without it a refused first answer would leave
        // the dialog open and the modal call would never return.
        const std::u16string given = folder + c.given, fallback = folder + u"/b.rtf";
        bool destroyedOnFirst = false;
        bool ended = false;
        r.Hook = [&](TDialogSite& site, int message) {
            if (message == WM_DESTROY)
                ended = true;
            if (message != CDN_INITDONE)
                return;
            // An accepted answer sends WM_DESTROY to this same hook before EndDialog returns, and
            // a refused one returns with the dialog still open. That is why ended can be read on
            // the next line.
            site.EndDialog(true, {given});
            destroyedOnFirst = ended;
            // Only a dialog that refused the first name gets the second one, so r.File shows which
            // of the two was taken.
            if (!ended)
                site.EndDialog(true, {fallback});
        };
        ASSERT_TRUE(zrv::platform::GetSaveFileNameW(r));
        EXPECT_EQ(destroyedOnFirst, c.closesOnIt);
        EXPECT_EQ(r.File, c.closesOnIt ? given : fallback);
    }
}

}
