#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/Window.h"
#include "tests/platform/GuiFixture.h"

using namespace zrv::platform::testing;

namespace {

TEST(ComCtrls, PageControlSheetsShowOneAtATime)
{
    TForm f(nullptr);
    f.SetClientSize(300, 200);
    auto* pc = new TPageControl(&f);
    pc->SetParent(&f);
    pc->Align = alClient;
    f.Realign();
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(&f);
        sheets[i]->SetPageControl(pc);
        sheets[i]->SetCaption(i == 0 ? u"&General" : i == 1 ? u"&View" : u"&Edit");
    }
    f.Show();
    EXPECT_EQ(pc->PageCount(), 3);
    EXPECT_EQ(pc->ActivePage(), sheets[0]);
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    pc->SetActivePageIndex(2);
    EXPECT_TRUE(sheets[2]->Visible());
    EXPECT_FALSE(sheets[0]->Visible());
    RECT d = pc->DisplayRect();
    EXPECT_EQ(sheets[2]->BoundsRect(), d);
    EXPECT_EQ(changes, 0); // only the user's changes notify
    delete sheets[1];
    EXPECT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->ActivePage(), sheets[2]);
    EXPECT_EQ(sheets[2]->PageIndex(), 1);
}

// A dialog moves a shared row onto the sheet a tab click showed: the control
// left a sheet that is hidden by then, and must show on its new one.
TEST(ComCtrls, AVisibleControlMovedOffAHiddenSheetShowsOnTheNewOne)
{
    TForm f(nullptr);
    f.SetClientSize(300, 200);
    auto* pc = new TPageControl(&f);
    pc->SetParent(&f);
    pc->Align = alClient;
    f.Realign();
    TTabSheet* sheets[2];
    for (int i = 0; i < 2; ++i) {
        sheets[i] = new TTabSheet(&f);
        sheets[i]->SetPageControl(pc);
        sheets[i]->SetCaption(i == 0 ? u"One" : u"Two");
    }
    auto* edit = new TEdit(&f);
    edit->SetParent(sheets[0]);
    auto* hidden = new TEdit(&f);
    hidden->SetParent(sheets[0]);
    hidden->SetVisible(false);
    f.Show();
    ASSERT_TRUE(IsWindowVisible(edit->Handle()));
    pc->SetActivePageIndex(1);
    ASSERT_FALSE(IsWindowVisible(edit->Handle()));
    edit->SetParent(sheets[1]);
    hidden->SetParent(sheets[1]);
    EXPECT_TRUE(IsWindowVisible(edit->Handle()));
    EXPECT_FALSE(IsWindowVisible(hidden->Handle())) << "a hidden control stays hidden";
}

// Builds a page control on the form with one edit on each page; pages
// whose flag in tabs is false show no tab.
TPageControl* AddPages(TForm& f, RECT r, std::vector<bool> tabs, std::vector<TEdit*>& edits)
{
    auto* pc = new TPageControl(&f);
    pc->SetParent(&f);
    pc->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    for (size_t i = 0; i < tabs.size(); ++i) {
        auto* sheet = new TTabSheet(&f);
        sheet->TabVisible = tabs[i];
        sheet->SetPageControl(pc);
        sheet->SetCaption(u"Page " + std::u16string(1, char16_t(u'1' + i)));
        auto* edit = new TEdit(&f);
        edit->SetParent(sheet);
        edit->SetBounds(8, 8, 100, 21);
        edits.push_back(edit);
    }
    return pc;
}

// A key to the focused control, as the user types it.
void PressIn(TWinControl* c, int vk, unsigned mods)
{
    c->SetFocus();
    Pump();
    ASSERT_EQ(FindFocusedControl(), c);
    SendKeyToControl(c->Handle(), vk, true, {}, mods);
    SendKeyToControl(c->Handle(), vk, false, {}, mods);
    Pump();
    // The modifiers go up again; a release to a toolkit control leaves the
    // key table as the last press set it, which later tests would see.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
        zrv::platform::SetKeyDown(key, false);
}

// Ctrl+Tab and Ctrl+PageDown turn a dialog's pages forward, Ctrl+Shift+Tab
// and Ctrl+PageUp back, round the ends and past a page without a tab; from
// a page the focus goes to the new page, from outside the pages it stays.
TEST(ComCtrls, CtrlTabAndCtrlPageKeysTurnADialogsPages)
{
    TForm f(nullptr);
    f.SetClientSize(320, 240);
    std::vector<TEdit*> e;
    TPageControl* pc = AddPages(f, RECT{0, 0, 320, 200}, {true, false, true}, e);
    auto* ok = new TButton(&f);
    ok->SetParent(&f);
    ok->SetBounds(230, 208, 75, 25);
    f.Show();
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    struct Step {
        const char* name;
        TWinControl* from;
        int vk;
        unsigned mods;
        int page;
        TWinControl* focus;
    } steps[] = {
        {"Ctrl+Tab passes the page without a tab", e[0], VK_TAB, ModCtrl, 2, e[2]},
        {"Ctrl+Tab goes round to the first", e[2], VK_TAB, ModCtrl, 0, e[0]},
        {"Ctrl+Shift+Tab goes round to the last", e[0], VK_TAB, ModCtrl | ModShift, 2, e[2]},
        {"Ctrl+PageUp", e[2], VK_PRIOR, ModCtrl, 0, e[0]},
        {"Ctrl+PageDown from a button outside the pages", ok, VK_NEXT, ModCtrl, 2, ok},
        {"PageDown alone", e[2], VK_NEXT, 0, 2, e[2]},
        {"Ctrl+Shift+PageDown", e[2], VK_NEXT, ModCtrl | ModShift, 2, e[2]},
        {"Ctrl+Alt+Tab", e[2], VK_TAB, ModCtrl | ModAlt, 2, e[2]},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        PressIn(s.from, s.vk, s.mods);
        EXPECT_EQ(pc->ActivePageIndex(), s.page);
        EXPECT_TRUE(pc->Pages(s.page)->Visible());
        EXPECT_EQ(FindFocusedControl(), s.focus);
    }
    EXPECT_EQ(changes, 5);
    // A page the dialog does not let go of stays, and nothing is told.
    pc->OnChanging = [](TObject*, bool& allow) { allow = false; };
    PressIn(e[2], VK_TAB, ModCtrl);
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    EXPECT_EQ(changes, 5);
}

// With two page controls the one holding the focus turns, and from outside
// both neither does; a wizard's pages (no tabs) never turn by key.
TEST(ComCtrls, CtrlTabTurnsOnlyThePageControlHoldingTheFocus)
{
    TForm f(nullptr);
    f.SetClientSize(640, 240);
    std::vector<TEdit*> a, b, w;
    TPageControl* left = AddPages(f, RECT{0, 0, 200, 200}, {true, true}, a);
    TPageControl* right = AddPages(f, RECT{210, 0, 410, 200}, {true, true}, b);
    TPageControl* wizard = AddPages(f, RECT{420, 0, 620, 200}, {false, false}, w);
    auto* ok = new TButton(&f);
    ok->SetParent(&f);
    ok->SetBounds(530, 208, 75, 25);
    f.Show();
    PressIn(ok, VK_TAB, ModCtrl);
    EXPECT_EQ(left->ActivePageIndex(), 0);
    EXPECT_EQ(right->ActivePageIndex(), 0);
    PressIn(b[0], VK_TAB, ModCtrl);
    EXPECT_EQ(left->ActivePageIndex(), 0);
    EXPECT_EQ(right->ActivePageIndex(), 1);
    EXPECT_EQ(FindFocusedControl(), b[1]);
    PressIn(w[0], VK_NEXT, ModCtrl);
    EXPECT_EQ(wizard->ActivePageIndex(), 0);
    EXPECT_EQ(FindFocusedControl(), w[0]);
}

TEST(ComCtrls, TrackBarClampsAndNotifies)
{
    TForm f(nullptr);
    auto* t = new TTrackBar(&f);
    t->SetParent(&f);
    int changes = 0;
    t->OnChange = [&](TObject*) { ++changes; };
    t->SetRange(0, 20);
    t->SetPosition(25);
    EXPECT_EQ(t->Position(), 20);
    t->SetPosition(20);
    EXPECT_EQ(changes, 1);
    t->SetRange(0, 5);
    EXPECT_EQ(t->Position(), 5);
}

TEST(ComCtrls, SpeedButtonGroups)
{
    TForm f(nullptr);
    TSpeedButton* b[3];
    for (auto*& s : b) {
        s = new TSpeedButton(&f);
        s->SetParent(&f);
        s->GroupIndex = 1;
    }
    b[0]->Click();
    EXPECT_TRUE(b[0]->Down());
    b[1]->Click();
    EXPECT_TRUE(b[1]->Down());
    EXPECT_FALSE(b[0]->Down());
    b[1]->Click(); // one stays down
    EXPECT_TRUE(b[1]->Down());
    for (auto* s : b)
        s->AllowAllUp = true;
    b[1]->Click();
    EXPECT_FALSE(b[1]->Down());
}

TEST(ComCtrls, ImageListKeepsCopiesOfItsSize)
{
    TImageList list(nullptr, 16, 16);
    HBITMAP red = CreateCompatibleBitmap(nullptr, 16, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, red);
    RECT all{0, 0, 16, 16};
    HBRUSH rb = CreateSolidBrush(0x0000FF);
    FillRect(dc, &all, rb);
    DeleteObject(rb);
    SelectObject(dc, old);
    HBITMAP wrong = CreateCompatibleBitmap(nullptr, 8, 8);
    EXPECT_EQ(list.Add(red), 0);
    EXPECT_EQ(list.Add(wrong), -1);
    DeleteObject(red); // the list has its own copy
    DeleteObject(wrong);
    HBITMAP target = CreateCompatibleBitmap(nullptr, 20, 20);
    old = SelectObject(dc, target);
    list.Draw(dc, 2, 2, 0);
    list.Draw(dc, 2, 2, 5); // out of range: nothing
    EXPECT_EQ(GetPixel(dc, 10, 10), COLORREF(0x0000FF));
    EXPECT_EQ(GetPixel(dc, 0, 0), COLORREF(0));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

}
