#include "tests/layout/PaginateSupport.h"

#include "document/Fragment.h"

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

}
