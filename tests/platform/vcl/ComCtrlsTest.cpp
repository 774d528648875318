#include <gtest/gtest.h>

#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/GuiTesting.h"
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
