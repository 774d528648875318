#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/MenuPictures.h"
#include "commands/Menus.h"
#include "commands/ToolbarImages.h"
#include "foundation/MenuRes.h"
#include "platform/GuiTesting.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Menus.h"
#include "tests/commands/CommandsTestEnv.h"

namespace {

using zrv::platform::testing::PaintMenu;
using zrv::platform::testing::TMenuPicture;

uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

int Count(const TMenuPicture& m, const RECT& r, uint32_t rgb)
{
    int n = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(m.Height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(m.Width, r.right); ++x)
            n += m.At(x, y) == rgb;
    return n;
}

TMenuItem* FindTag(TMenuItem* parent, int32_t tag)
{
    for (int i = 0; i < parent->Count(); ++i) {
        if (parent->Items(i)->Tag == tag)
            return parent->Items(i);
        if (TMenuItem* deeper = FindTag(parent->Items(i), tag))
            return deeper;
    }
    return nullptr;
}

// The items of a submenu moved into a pop-up menu of their own.
void TakeItems(TMenuItem* from, TPopupMenu& to)
{
    while (from->Count() > 0) {
        TMenuItem* item = from->Items(0);
        from->Remove(item);
        to.Items()->Add(item);
    }
}

// Checks that the three columns follow the horizontal position: a column's
// items share their left edge, the next column starts at its right.
void ExpectThreeColumns(const TMenuPicture& m)
{
    ASSERT_EQ(m.Items.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(m.Items[i].left, m.Items[i / 3 * 3].left) << i;
        if (i % 3) {
            EXPECT_EQ(m.Items[i].top, m.Items[i - 1].bottom) << i;
        }
        if (i >= 3) {
            EXPECT_EQ(m.Items[i].left, m.Items[i - 3].right) << i;
        }
    }
}

class MenuPictures : public zrv::test::CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        SetMenuColors(TMenuColors{});
    }
};

TEST(CellAlignPictures, TheLinesStandWhereTheCellsAlign)
{
    // The ink's edges per picture: left, top, right, bottom.
    const int size = 24;
    int edges[9][4];
    for (int n = 0; n < 9; ++n) {
        std::vector<uint32_t> px(size * size, 0xFFFFFF);
        ASSERT_TRUE(DrawProgramPicture("=cell-align-" + std::to_string(n), size, px.data()));
        int left = size, right = 0, top = size, bottom = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (px[size_t(y * size + x)] == 0x202020) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        ASSERT_LT(left, right) << n;
        edges[n][0] = left;
        edges[n][1] = top;
        edges[n][2] = size - right;
        edges[n][3] = size - bottom;
    }
    // Horizontal by n mod 3: the left picture touches the left, the right
    // one the right, the middle one stands as far from both; vertical by n
    // div 3 the same way.
    for (int n = 0; n < 9; ++n) {
        SCOPED_TRACE(n);
        const int* e = edges[n];
        // -1 nearer the start, 1 nearer the end, 0 in the middle.
        auto side = [](int before, int after) { return after - before > 1 ? -1 : before - after > 1 ? 1 : 0; };
        EXPECT_EQ(side(e[0], e[2]), n % 3 - 1);
        EXPECT_EQ(side(e[1], e[3]), n / 3 - 1);
    }
    std::vector<uint32_t> px(16 * 16, 0xFFFFFF);
    EXPECT_FALSE(DrawProgramPicture("=cell-align-9", 16, px.data()));
    EXPECT_FALSE(DrawProgramPicture("format-justify-left", 16, px.data()));
}

TEST_F(MenuPictures, TheCellAlignmentGridShowsItsPicturesInThreeColumns)
{
    TPopupMenu menu(nullptr);
    LoadMenuResource(&menu, "CELLALIGN");
    ASSERT_EQ(menu.Items()->Count(), 9);
    BindMenuItems(menu.Items());
    std::vector<int> cells;
    for (int i = 0; i < menu.Items()->Count(); ++i) {
        TMenuItem* item = menu.Items()->Items(i);
        EXPECT_EQ(item->Caption, u"");
        EXPECT_EQ(item->ImageIndex, GetCommandImageIndex(int32_t(item->Tag)));
        EXPECT_GT(item->ImageIndex, 0);
        EXPECT_EQ(item->Break, item->Tag == 16121 || item->Tag == 16122);
        cells.push_back(item->ImageIndex);
    }
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(std::unique(cells.begin(), cells.end()), cells.end()) << "nine pictures";
    // The first column holds the left alignments top to bottom.
    EXPECT_EQ(menu.Items()->Items(1)->Tag, 16123);
    EXPECT_EQ(menu.Items()->Items(2)->Tag, 16126);
    menu.Items()->Items(4)->Checked = true;
    const TMenuPicture m = PaintMenu(&menu);
    m.SavePng("menu-cellalign.png");
    ExpectThreeColumns(m);
    for (const RECT& r : m.Items)
        EXPECT_GT(Count(m, r, 0x202020), 6) << "the picture's lines";
}

TEST_F(MenuPictures, PictureLayoutItemsDrawTheirGlyphsAndThePositionsFormAGrid)
{
    TPopupMenu menu(nullptr);
    LoadMenuResource(&menu, "PICLAYOUT");
    ASSERT_GT(menu.Items()->Count(), 8);
    BindMenuItems(menu.Items());
    for (int32_t id : {150204, 15081, 15087, 15097, 15105}) {
        TMenuItem* item = FindTag(menu.Items(), id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(item->OnAdvancedDrawItem && item->OnMeasureItem) << id;
    }
    FindTag(menu.Items(), 15082)->Checked = true;
    TPopupMenu positions(nullptr);
    TMenuItem* sub = FindTag(menu.Items(), 15097)->Parent();
    TakeItems(sub, positions);
    menu.Items()->Remove(sub);
    delete sub;

    const TMenuPicture m = PaintMenu(&menu);
    m.SavePng("menu-piclayout.png");
    ASSERT_GE(m.Items.size(), 8u);
    // The caption bar first, then the seven styles with their pictures.
    EXPECT_GT(Count(m, m.Items[0], Rgb(GetSysColor(COLOR_INACTIVECAPTION))), 20);
    for (size_t i = 1; i <= 7; ++i)
        EXPECT_GT(Count(m, m.Items[i], 0x60A0E0) + Count(m, m.Items[i], 0x205090), 4) << i;
    // The checked style is framed in red, the others in grey.
    EXPECT_GT(Count(m, m.Items[2], 0xFF0000), 20);
    EXPECT_EQ(Count(m, m.Items[3], 0xFF0000), 0);
    EXPECT_GT(Count(m, m.Items[3], 0xC0C0C0), 20);

    for (int i = 0; i < positions.Items()->Count(); ++i) {
        TMenuItem* item = positions.Items()->Items(i);
        EXPECT_EQ(item->Caption, u"");
        EXPECT_EQ(item->Break, item->Tag == 15100 || item->Tag == 15103);
    }
    const TMenuPicture grid = PaintMenu(&positions);
    grid.SavePng("menu-positions.png");
    ExpectThreeColumns(grid);
    // Each picture stands where its position says: further right from
    // column to column, further down from row to row.
    double cx[9], cy[9];
    for (size_t i = 0; i < 9; ++i) {
        const RECT& r = grid.Items[i];
        int sumX = 0, sumY = 0, n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (grid.At(x, y) == 0x60A0E0) {
                    sumX += x - r.left;
                    sumY += y - r.top;
                    ++n;
                }
        ASSERT_GT(n, 0) << i;
        cx[i] = double(sumX) / n;
        cy[i] = double(sumY) / n;
    }
    for (size_t i = 0; i < 9; ++i) {
        if (i >= 3) {
            EXPECT_GT(cx[i], cx[i - 3] + 2) << i;
        }
        if (i % 3) {
            EXPECT_GT(cy[i], cy[i - 1] + 2) << i;
        }
    }
}

}
