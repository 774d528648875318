#include "tests/layout/PaginateSupport.h"

#include "document/Fragment.h"
#include "document/TableRows.h"

using namespace layouttest;

namespace {

class BoxTest : public PaginateFixture {
protected:
    TPage* NewPage()
    {
        TPage* p = AcquirePage(doc);
        p->Bounds = {0, 0, 12240, 15840};
        return p;
    }
    static TBox* Child(TBox* parent, uint32_t flags, TIntRect bounds, uint8_t area = arNone)
    {
        TBox* b = AddChildBox(parent, flags, area);
        b->Bounds = bounds;
        return b;
    }
    // An empty band at 1440 with one column and its body area.
    static TBox* BodyArea(TPage* page, TBox*& band, TBox*& column)
    {
        band = Child(page, bfBand, {0, 1440, 12240, 1440});
        column = Child(band, bfColumn, {0, 0, 12240, 0});
        return Child(column, bfStoryArea, {0, 0, 12240, 0}, arBody);
    }
};

TEST_F(BoxTest, PooledBoxComesBackReset)
{
    TPage* page = NewPage();
    TBox* b = Child(page, bfLineBox | bfStoryArea, {10, 20, 30, 40}, arBody);
    b->Margins = {1, 2, 3, 4};
    b->MaxHeight = 5;
    b->FillHeight = 77;
    b->ExtraBottom = 9;
    const int32_t freeBefore = BoxPoolFree(bkPlain);
    ReleaseBox(page);
    EXPECT_EQ(BoxPoolFree(bkPlain), freeBefore + 1);
    TPage* again = NewPage();
    TBox* c = AddChildBox(again, 0, arNone);
    EXPECT_EQ(c, b) << "the released box is taken from the pool";
    EXPECT_EQ(c->Flags, 0u);
    EXPECT_EQ(c->Area, arNone);
    EXPECT_EQ(c->Bounds.Bottom, 0);
    EXPECT_EQ(c->Margins.Left, 0);
    EXPECT_EQ(c->MaxHeight, 0x7FFFFFFF);
    EXPECT_EQ(c->FillHeight, 0);
    EXPECT_EQ(c->ExtraBottom, 0);
    EXPECT_EQ(c->Page, again);
    EXPECT_EQ(c->Parent, again);
    ReleaseBox(again);
}

TEST_F(BoxTest, SnapshotRestoreCutsLinesAndRemovesNewBoxes)
{
    TPar* p = Lines(3);
    ResetLines(*p, true, 9360);
    TPage* page = NewPage();
    TBox* band = Child(page, bfBand, {0, 0, 12240, 0});
    TBox* lb = Child(band, bfLineBox, {0, 0, 12240, 0}, arBody);
    // A pooled box keeps its line list; only a new one lacks it.
    if (!lb->Lines)
        lb->Lines = AcquireList();
    auto place = [&](int i) {
        TLine* l = p->Lines->Obj<TLine>(i);
        l->Box = lb;
        l->BoxIndex = uint16_t(lb->Lines->Count());
        lb->Lines->Add(l);
        lb->FillHeight += 240;
        lb->Bounds.Bottom += 240;
    };
    place(0);
    page->NextFootnoteNumber = 4;
    page->Shapes->Add(intptr_t(11));
    page->PushSnapshot();
    place(1);
    place(2);
    TBox* extra = Child(band, bfLineBox, {0, 480, 100, 600}, arBody);
    (void)extra;
    page->NextFootnoteNumber = 9;
    page->Shapes->Add(intptr_t(12));
    page->PendingFootnotes = NewCompoundFragment();

    page->Flags |= bfKeepShapes;
    page->RestoreSnapshot();
    page->Flags &= ~bfKeepShapes;
    EXPECT_EQ(lb->Lines->Count(), 1);
    EXPECT_EQ(lb->FillHeight, 240);
    EXPECT_EQ(lb->Bounds.Bottom, 240);
    EXPECT_EQ(band->Count(), 1) << "the box made after the snapshot is gone";
    EXPECT_EQ(p->Lines->Obj<TLine>(1)->Box, nullptr);
    EXPECT_EQ(p->Lines->Obj<TLine>(0)->Box, lb);
    EXPECT_EQ(page->NextFootnoteNumber, 4);
    EXPECT_EQ(page->PendingFootnotes, nullptr);
    EXPECT_EQ(page->Shapes->Count(), 2) << "flag 0x2000 keeps the shape list";
    // Restoring does not drop the snapshot; restoring again without the flag restores shapes too.
    EXPECT_EQ(page->SnapshotCount(), 1);
    page->RestoreSnapshot();
    EXPECT_EQ(page->Shapes->Count(), 1);
    page->PopSnapshot();
    EXPECT_EQ(page->SnapshotCount(), 0);
    ReleaseBox(page);
    // A line whose box is released keeps existing without a box.
    EXPECT_EQ(p->Lines->Obj<TLine>(0)->Box, nullptr);
    EXPECT_EQ(LineCount(*p), 3);
}

TEST_F(BoxTest, HitTestReturnsTheDeepestBox)
{
    SetZoom(*doc, 100);
    TPar* p = Lines(2);
    ResetLines(*p, true, 9360);
    TPage* page = NewPage();
    TBox* band = Child(page, bfBand, {0, 1440, 12240, 4320});
    TBox* column = Child(band, bfColumn, {0, 0, 12240, 2880});
    TBox* area = Child(column, bfStoryArea, {0, 0, 12240, 2880}, arBody);
    TBox* upper = Child(area, bfLineBox, {1440, 0, 10800, 1440}, arBody);
    TBox* lower = Child(area, bfLineBox, {1440, 1440, 10800, 2880}, arBody);
    for (TBox* b : {upper, lower}) {
        TLine* l = p->Lines->Obj<TLine>(b == upper ? 0 : 1);
        if (!b->Lines) // a pooled box may come with its list
            b->Lines = AcquireList();
        b->Lines->Add(l);
        l->Box = b;
    }
    page->UpdatePixelGeometry();
    // 96 pixels per inch: the band starts 96 pixels down, the lower box 96 below it.
    EXPECT_EQ(band->PixelBounds.Top, 96);
    EXPECT_EQ(lower->PixelBounds.Top, 96);
    EXPECT_EQ(HitTest(page, 200, 96 + 10, false, 0), upper);
    EXPECT_EQ(HitTest(page, 200, 96 + 100, false, 0), lower);
    // Left of the line boxes: the one nearest to the point.
    EXPECT_EQ(HitTest(page, 20, 96 + 10, false, 0), upper);
    EXPECT_EQ(HitTest(page, 20, 96 + 180, false, 0), lower);
    // Any box: the deepest box that contains the point.
    EXPECT_EQ(HitTest(page, 200, 96 + 10, true, 0), upper);
    EXPECT_EQ(HitTest(page, 20, 96 + 10, true, 0), area);
    // Story areas outside the set are skipped with their subtree.
    EXPECT_EQ(HitTest(page, 200, 96 + 10, false, AreaBit(arHeaders)), nullptr);
    EXPECT_EQ(HitTest(page, 200, 96 + 10, true, AreaBit(arHeaders)), column);
    ReleaseBox(page);
}


// Growth is asked of each ancestor in turn up to the page, whose children
// and margins may not pass its height; a forced request takes what is left.
TEST_F(BoxTest, GrowingABoxAsksEachAncestorUpToThePage)
{
    TPage* page = NewPage();
    page->Margins = {0, 1440, 0, 1440};
    TBox *band, *column;
    TBox* area = BodyArea(page, band, column);
    TBox* lb = Child(area, bfLineBox, {0, 0, 12240, 0}, arBody);
    auto heights = [&] {
        return std::vector<int32_t>{band->Height(), column->Height(), area->Height(), lb->Height()};
    };
    int32_t granted = -1;
    EXPECT_TRUE(GrowBox(area, lb, 240, false, &granted));
    EXPECT_EQ(granted, 240);
    EXPECT_EQ(heights(), (std::vector<int32_t>{240, 240, 240, 240}));
    // More than the page holds: refused and nothing moves.
    EXPECT_FALSE(GrowBox(area, lb, 15840, false, &granted));
    EXPECT_EQ(heights(), (std::vector<int32_t>{240, 240, 240, 240}));
    // Forced: up to the text height (15840 - 2 * 1440) and no further.
    EXPECT_TRUE(GrowBox(area, lb, 15840, true, &granted));
    EXPECT_EQ(granted, 12960 - 240);
    EXPECT_EQ(heights(), (std::vector<int32_t>{12960, 12960, 12960, 12960}));
    // A box's own limit: refused unforced, cut to it when forced; nothing left is a no.
    lb->MaxHeight = 13000;
    EXPECT_FALSE(GrowBox(area, lb, 100, false));
    EXPECT_EQ(lb->Height(), 12960);
    lb->MaxHeight = 12960;
    EXPECT_FALSE(GrowBox(area, lb, 100, true, &granted));
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(lb->Height(), 12960);
    ReleaseBox(page);
}

// A cell of a row with a height: at least that high as soon as it grows,
// or exactly that high whatever its content needs.
TEST_F(BoxTest, ACellGrowsToItsRowHeight)
{
    struct Case {
        const char* name;
        int32_t rowHeight;
        int32_t first, second; // cell height after a 100, then a 1000 request
    };
    const Case cases[] = {
        {"automatic", 0, 100, 1100},
        {"at least 500", 500, 500, 1100},
        {"exactly 500", -500, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPage* page = NewPage();
        TBox *band, *column;
        TBox* area = BodyArea(page, band, column);
        auto* table = static_cast<TTableBox*>(AcquireBox(area, bkTable));
        table->Flags = bfTable;
        area->Add(table);
        TTableRow row;
        row.Height = c.rowHeight;
        auto* cell = static_cast<TCellBox*>(AcquireBox(table, bkCell));
        cell->Flags = bfCell;
        cell->Row = &row;
        cell->Cell = nullptr;
        cell->Bounds = {0, 0, 2000, 0};
        table->Add(cell);
        TBox* lb = Child(cell, bfLineBox, {0, 0, 2000, 0}, arBody);
        EXPECT_TRUE(GrowBox(cell, lb, 100, false));
        EXPECT_EQ(cell->Height(), c.first);
        EXPECT_EQ(lb->Height(), 100);
        EXPECT_TRUE(GrowBox(cell, lb, 1000, false));
        EXPECT_EQ(cell->Height(), c.second);
        EXPECT_EQ(lb->Height(), 1100) << "the content takes what it asked";
        EXPECT_EQ(table->Height(), c.second);
        cell->Row = nullptr;
        ReleaseBox(page);
    }
}

// At the page top: no line in the box, and nothing before it on the page.
TEST_F(BoxTest, ABoxIsAtThePageTopWhenNothingPrecedesIt)
{
    TPar* p = Lines(1);
    ResetLines(*p, true, 9360);
    TPage* page = NewPage();
    TBox* band = Child(page, bfBand, {0, 1440, 12240, 1440});
    TBox* col0 = Child(band, bfColumn, {0, 0, 6000, 0});
    TBox* col1 = Child(band, bfColumn, {6000, 0, 12240, 0});
    TBox* area0 = Child(col0, bfStoryArea, {0, 0, 6000, 0}, arBody);
    TBox* area1 = Child(col1, bfStoryArea, {0, 0, 6240, 0}, arBody);
    TBox* first = Child(area0, bfLineBox, {0, 0, 6000, 0}, arBody);
    first->Lines = first->Lines ? (first->Lines->Clear(), first->Lines) : AcquireList();
    EXPECT_TRUE(IsAtPageTop(first));
    TBox* second = Child(area0, bfLineBox, {0, 0, 6000, 0}, arBody);
    EXPECT_FALSE(IsAtPageTop(second)) << "not its parent's first child";
    EXPECT_TRUE(IsAtPageTop(area1)) << "a later column starts at the top too";
    TLine* l = p->Lines->Obj<TLine>(0);
    first->Lines->Add(l);
    l->Box = first;
    EXPECT_FALSE(IsAtPageTop(first)) << "it holds a line";
    TBox *band2, *col;
    EXPECT_FALSE(IsAtPageTop(BodyArea(page, band2, col))) << "a band above";
    ReleaseBox(page);
}

// Stacking keeps each child's height; centred stacking starts half the free
// height lower, rounded towards zero; bottom stacking ends at the margin.
TEST_F(BoxTest, ChildrenStackFromTheTopTheMiddleOrTheBottom)
{
    TPage* page = NewPage();
    TBox* box = Child(page, 0, {0, 0, 1000, 1001});
    box->Margins = {0, 10, 0, 20};
    TBox* a = Child(box, 0, {0, 500, 1000, 600});
    TBox* b = Child(box, 0, {0, 0, 1000, 300});
    box->StackTop();
    EXPECT_EQ(a->Bounds.Top, 10);
    EXPECT_EQ(b->Bounds.Top, 110);
    EXPECT_EQ(b->Height(), 300);
    box->StackCentered(); // free: 1001 - 30 - 400 = 571, half 285
    EXPECT_EQ(a->Bounds.Top, 10 + 285);
    EXPECT_EQ(b->Bounds.Top, 10 + 285 + 100);
    box->StackBottom(false);
    EXPECT_EQ(b->Bounds.Bottom, 1001 - 20);
    EXPECT_EQ(a->Bounds.Bottom, b->Bounds.Top);
    ReleaseBox(page);
}

}
