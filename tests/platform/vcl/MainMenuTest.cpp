/*
 * Drives a form with a main menu bar and checks how the bar moves the client area on screen
 * without resizing it, which keys run, open or highlight items, and how form and menu let go of
 * each other. Each test builds its own MenuFixture, whose items log their names in one click list,
 * and attaches the menu with SetMenu, before or after the form is shown. Input arrives as sent
 * mouse, pointer and key events or directly through Perform. After sent events the tests call
 * Pump, so that queued messages are handled before a result is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "tests/platform/GuiFixture.h"

using namespace zrv::platform::testing;

namespace {

// Fills its whole client area with one flat colour, so that a single grabbed pixel tells whether
// the child is visible at that spot.
class Red : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override
    {
        FCanvas.Brush.SetColor(clRed);
        FCanvas.FillRect(ClientRect());
    }
};

// The click handlers capture this, so a fixture has to stay at the address where it was built. The
// form is the menu's owner and is declared first because the menu's initializer needs it.
struct MenuFixture {
    TForm form{nullptr};
    TMainMenu* menu = new TMainMenu(&form);
    TMenuItem *file, *open, *exit, *help;
    std::vector<std::string> clicks;

    // The handler keeps its own copy of name, since the parameter is gone once Add returns, while
    // clicks is reached through this and shared by all items.
    TMenuItem* Add(TMenuItem* parent, const char16_t* caption, std::string name)
    {
        auto* i = new TMenuItem(nullptr);
        i->Caption = caption;
        i->OnClick = [this, name](TObject*) { clicks.push_back(name); };
        parent->Add(i);
        return i;
    }
    MenuFixture()
    {
        file = Add(menu->Items(), u"&File", "file");
        open = Add(file, u"&Open...", "open");
        open->ShortCut = TShortCut(scCtrl | 'O');
        Add(file, u"-", "line");
        exit = Add(file, u"E&xit", "exit");
        help = Add(menu->Items(), u"a && b &Help", "help");
        form.SetClientSize(300, 200);
    }
};

TEST(MainMenu, TheBarStandsAboveAClientAreaThatKeepsItsSize)
{
    MenuFixture m;
    TForm& f = m.form;
    auto* red = new Red(&f);
    red->SetParent(&f);
    red->SetBounds(0, 0, 40, 40);
    f.Show();
    // Screen position of the client origin without a bar. It is the baseline both for the shift
    // down with the menu and for the return after SetMenu(nullptr).
    POINT before{0, 0};
    ClientToScreen(f.Handle(), &before);
    f.SetMenu(m.menu);
    EXPECT_EQ(f.Menu(), m.menu);
    EXPECT_EQ(m.menu->Form(), &f);
    Pump(20);
    RECT r;
    GetClientRect(f.Handle(), &r);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_EQ(f.ClientHeight(), 200);
    POINT after{0, 0};
    ClientToScreen(f.Handle(), &after);
    EXPECT_GT(after.y, before.y); // the client area starts below the bar
    // Converting the origin to the screen and back must give 0 again. A bar offset applied in only
    // one direction would show here.
    POINT back = after;
    ScreenToClient(f.Handle(), &back);
    EXPECT_EQ(back.y, 0);
    // A child at the client's top left shows there, not under the bar.
    EXPECT_EQ(GrabPixel(f.Handle(), 5, 5), 0xFF0000u);
    POINT childOrigin{0, 0};
    ClientToScreen(red->Handle(), &childOrigin);
    EXPECT_EQ(childOrigin.y, after.y);
    // The form's own mouse messages come in client coordinates.
    std::vector<POINT> presses;
    f.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { presses.push_back(POINT{x, y}); };
    SendMouse(f.Handle(), MouseAction::Press, 100, 60, VK_LBUTTON);
    SendMouse(f.Handle(), MouseAction::Release, 100, 60, VK_LBUTTON);
    Pump();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].x, 100);
    EXPECT_EQ(presses[0].y, 60);

    // Without the menu the client area is where it was at first.
    f.SetMenu(nullptr);
    Pump(20);
    POINT gone{0, 0};
    ClientToScreen(f.Handle(), &gone);
    EXPECT_EQ(gone.y, before.y);
    GetClientRect(f.Handle(), &r);
    EXPECT_EQ(r.bottom, 200);
    // Detaching through the form must clear the menu's link to it as well, not just the form's
    // link to the menu.
    EXPECT_EQ(m.menu->Form(), nullptr);
}

TEST(MainMenu, ThePointerIsKnownOverTheBar)
{
    MenuFixture m;
    m.form.Show();
    m.form.SetMenu(m.menu);
    Pump(20);
    POINT client{0, 0};
    ClientToScreen(m.form.Handle(), &client);
    // The pointer is parked away from the target first, so the position read at the end must come
    // from the move over the bar.
    zrv::platform::SetCursorPosition(POINT{0, 0});
    // Five pixels above the client origin lies in the bar, and 200 to the right is still within
    // the form's client width of 300.
    const POINT overBar{client.x + 200, client.y - 5};
    MovePointerAsUser(m.form.Handle(), overBar.x, overBar.y);
    Pump();
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, overBar.x);
    EXPECT_EQ(p.y, overBar.y);
}

TEST(MainMenu, ShortcutsRunTheirItemsAfterTheParentsUpdatedThem)
{
    MenuFixture m;
    TForm& f = m.form;
    f.SetMenu(m.menu);
    f.Show();
    // The parent's OnClick (the menu's update) runs first and may disable.
    bool enable = true;
    // Replaces the fixture's handler but still logs "file", so the list shows the order: the
    // parent's handler first, then the item's.
    m.file->OnClick = [&](TObject*) {
        m.clicks.push_back("file");
        m.open->Enabled = enable;
    };
    // The shift state travels in lParam from bit 32 up. A nonzero result means the key was used, 0
    // that it was not.
    EXPECT_NE(f.Perform(WM_KEYDOWN, 'O', LPARAM(ssCtrl) << 32), 0);
    EXPECT_EQ(m.clicks, (std::vector<std::string>{"file", "open"}));
    m.clicks.clear();
    enable = false;
    // The parent's handler still runs and disables the item, so the log holds "file" alone and the
    // key counts as unused.
    EXPECT_EQ(f.Perform(WM_KEYDOWN, 'O', LPARAM(ssCtrl) << 32), 0);
    EXPECT_EQ(m.clicks, std::vector<std::string>{"file"});
    m.clicks.clear();
    EXPECT_EQ(f.Perform(WM_KEYDOWN, 'O', 0), 0); // no Ctrl: not the shortcut
    EXPECT_TRUE(m.clicks.empty());

    // Access keys: "&&" is a literal ampersand, the mark after it counts.
    EXPECT_EQ(m.menu->FindAccessKey(u'f'), m.file);
    EXPECT_EQ(m.menu->FindAccessKey(u'H'), m.help);
    EXPECT_EQ(m.menu->FindAccessKey(u'b'), nullptr);
    EXPECT_TRUE(m.menu->OpenItem(m.file));
    // Alt+F meets the mark in "&File"; no caption on the bar marks Q, so that key stays unused.
    EXPECT_NE(f.Perform(WM_KEYDOWN, 'F', LPARAM(ssAlt) << 32), 0);
    EXPECT_EQ(f.Perform(WM_KEYDOWN, 'Q', LPARAM(ssAlt) << 32), 0);
}

TEST(MainMenu, AMenuFreedFirstLeavesTheForm)
{
    MenuFixture m;
    m.form.SetMenu(m.menu);
    m.form.Show();
    m.menu->Changed(); // a rebuilt bar keeps the client area
    RECT r;
    GetClientRect(m.form.Handle(), &r);
    EXPECT_EQ(r.bottom, 200);
    // A dialog of fixed size keeps its client size with a bar too.
    m.form.Hide();
    m.form.BorderStyle = bsDialog;
    m.form.Show();
    m.form.SetClientSize(250, 150);
    Pump(20);
    GetClientRect(m.form.Handle(), &r);
    EXPECT_EQ(r.right, 250);
    EXPECT_EQ(r.bottom, 150);
    // The form owns the menu and is destroyed after it here, so the menu has to leave the form
    // when it is deleted. From this point m.menu dangles and only the form may be asked.
    delete m.menu;
    EXPECT_EQ(m.form.Menu(), nullptr);
    Pump(20);
    GetClientRect(m.form.Handle(), &r);
    EXPECT_EQ(r.bottom, 150);
}

// Alt alone or F10 that no key handler took gives the bar the keyboard with
// its first item highlighted and no menu open; Shift+F10 does not.
TEST(MainMenu, AltOrF10PutsTheBarInKeyboardModeOnItsRelease)
{
    MenuFixture m;
    m.form.SetMenu(m.menu);
    m.form.Show();
    SendActivate(m.form.Handle(), true);
    Pump(20);
    // mods is the state sent with the key press. For Ctrl+Alt the press carries both bits and the
    // release only ModCtrl.
    struct Case {
        const char* name;
        int vk;
        unsigned mods;
        bool highlights;
    } cases[] = {{"Alt", VK_MENU, ModAlt, true},
                 {"F10", VK_F10, 0, true},
                 {"Shift+F10", VK_F10, ModShift, false},
                 {"Ctrl+F10", VK_F10, ModCtrl, false},
                 {"Ctrl+Alt", VK_MENU, ModAlt | ModCtrl, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendKey(m.form.Handle(), c.vk, true, {}, c.mods);
        Pump();
        EXPECT_EQ(m.menu->HighlightedItem(), nullptr) << "not before the key goes up";
        // The Alt bit is dropped for the release, because by then Alt itself is up; the F10 rows
        // have no such bit to lose.
        SendKey(m.form.Handle(), c.vk, false, {}, c.mods & ~ModAlt);
        Pump();
        EXPECT_EQ(m.menu->HighlightedItem(), c.highlights ? m.file : nullptr);
        EXPECT_TRUE(m.clicks.empty()) << "no menu opens";
        // Alt with another key between does not.
        if (c.highlights) {
            SendKeyToControl(m.form.Handle(), VK_ESCAPE, true);
            SendKeyToControl(m.form.Handle(), VK_ESCAPE, false);
            Pump();
            m.form.SetMenu(nullptr);
            m.form.SetMenu(m.menu);
            Pump();
            // The presses nest: key down, Q down, Q up, key up. Q is no access key of the bar, so
            // it cannot open an item either.
            SendKey(m.form.Handle(), c.vk, true, {}, c.mods);
            SendKey(m.form.Handle(), 'Q', true, u"q", c.mods);
            SendKey(m.form.Handle(), 'Q', false, u"q", c.mods);
            SendKey(m.form.Handle(), c.vk, false, {}, c.mods & ~ModAlt);
            Pump();
            EXPECT_EQ(m.menu->HighlightedItem(), nullptr) << "a key between";
        }
        // Esc leaves the bar.
        SendKeyToControl(m.form.Handle(), VK_ESCAPE, true);
        SendKeyToControl(m.form.Handle(), VK_ESCAPE, false);
        Pump();
        // The next round expects no highlight before its release, so the bar is taken off and set
        // again after Escape.
        m.form.SetMenu(nullptr);
        m.form.SetMenu(m.menu);
        Pump();
    }
}

}
