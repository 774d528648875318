#include <climits>
#include <memory>

#include "document/Pictures.h"
#include "document/Shapes.h"
#include "layout/ShapeLayout.h"
#include "tests/layout/LayoutTestSupport.h"

using namespace layouttest;

namespace {

// A Letter page with 1800-twip side margins and 1440-twip top and bottom
// margins; the placement box is the body column at (1800, 1440).
TShapePlacement Page(int32_t index = 0)
{
    TShapePlacement p;
    p.PageIndex = index;
    p.BoxLeft = 0;
    p.BoxRight = 8640;
    p.BoxTop = 0;
    p.ChainLeft = 1800;
    p.ChainTop = 1440;
    p.FirstLineTop = 0;
    return p;
}

class ShapeLayoutTest : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        shape = std::make_unique<TShape>(doc);
        shape->Props->WrapMode = wmSquare;
    }
    void TearDown() override
    {
        shape.reset();
        LayoutFixture::TearDown();
    }
    RECT Place(const RECT& stored, const TShapePlacement& p, int32_t anchorTop = 0)
    {
        return PlaceShapeRect(*shape, stored, p, anchorTop, *shape->Props);
    }
    std::unique_ptr<TShape> shape;
};

TEST_F(ShapeLayoutTest, HorizontalPlacementByAlignmentAndReference)
{
    // w = 1000; stored left 100.
    const RECT S{100, 200, 1100, 700};
    struct Row {
        int32_t posh, posrelh, left;
    };
    const Row rows[] = {
        {0, 0, 100 + 1800},           {0, 1, 100},
        {0, 4, 100},                  {0, 5, 100 + 12240 - 1800},
        {0, 2, 100 + 1800},           {1, 0, 1800},
        {1, 1, 1800 - 1000},          {1, 4, 0},
        {1, 5, 12240 - 1800},         {2, 0, (12240 + 1800 - 1800 - 1000) / 2},
        {2, 1, (12240 - 1000) / 2},   {2, 4, (1800 - 1000) / 2},
        {2, 5, 12240 - (1800 - 1000) / 2 - 1000},
        {2, 2, (8640 - 1000) / 2 + 1800}, {3, 0, 12240 - 1800 - 1000},
        {3, 1, 12240 - 1800},         {3, 4, 1800 - 1000},
        {3, 5, 12240 - 1000},         {3, 2, 8640 - 1000 - 0 + 1800},
        {4, 1, 100},                  {5, 0, 100},
    };
    for (const Row& r : rows) {
        shape->Props->SetValue(spPosH, r.posh);
        shape->Props->SetValue(spPosRelH, r.posrelh);
        const RECT got = Place(S, Page());
        EXPECT_EQ(got.left, r.left) << "posh " << r.posh << " posrelh " << r.posrelh;
        EXPECT_EQ(got.right - got.left, 1000);
    }
}

TEST_F(ShapeLayoutTest, VerticalPlacementByAlignmentAndReference)
{
    const RECT S{0, 300, 1000, 800}; // h = 500
    TShapePlacement p = Page();
    p.BT = 1500;
    p.BB = 1600;
    p.BoxTop = 2000;
    struct Row {
        int32_t posv, posrelv, top;
    };
    const Row rows[] = {
        {0, 0, 300 + 1500},      {0, 1, 300},       {0, 4, 300},
        {0, 5, 300 + 15840 - 1440}, {0, 2, 300 + 1440 + 40},
        {1, 0, 1500},            {1, 1, 0},         {1, 4, 0},
        {1, 5, 15840 - 1440},    {1, 2, 300 + 1440 + 40},
        {2, 0, (1500 + 15840 - 1600 - 500) / 2}, {2, 1, (15840 - 500) / 2},
        {2, 4, (1440 - 500) / 2}, {2, 5, 15840 - (1440 - 500) / 2 - 500},
        {2, 2, 2000 - 250 + 1440 + 40},
        {3, 0, 15840 - 1600 - 500}, {3, 1, 15840 - 500}, {3, 4, 1440 - 500},
        {3, 5, 15840 - 500},     {3, 3, -500 + 1440 + 40},
        {4, 1, 300},
    };
    for (const Row& r : rows) {
        shape->Props->SetValue(spPosV, r.posv);
        shape->Props->SetValue(spPosRelV, r.posrelv);
        const RECT got = Place(S, p, 40);
        EXPECT_EQ(got.top, r.top) << "posv " << r.posv << " posrelv " << r.posrelv;
        EXPECT_EQ(got.bottom - got.top, 500);
    }
}

TEST_F(ShapeLayoutTest, InsideAndOutsideMarginsFollowPageParity)
{
    const RECT S{100, 200, 1100, 700};
    shape->Props->SetValue(spPosRelH, 6);
    EXPECT_EQ(Place(S, Page(0)).left, 100);                 // left margin area
    EXPECT_EQ(Place(S, Page(1)).left, 100 + 12240 - 1800);  // right margin area
    shape->Props->SetValue(spPosRelH, 7);
    EXPECT_EQ(Place(S, Page(0)).left, 100 + 12240 - 1800);
    EXPECT_EQ(Place(S, Page(1)).left, 100);
    shape->Props->SetValue(spPosRelV, 6);
    EXPECT_EQ(Place(S, Page(0)).top, 200);                  // top margin area
    EXPECT_EQ(Place(S, Page(1)).top, 200 + 15840 - 1440);   // bottom margin area
    shape->Props->SetValue(spPosRelV, 7);
    EXPECT_EQ(Place(S, Page(0)).top, 200 + 15840 - 1440);

    int32_t h = 0, v = 0;
    TShapePlacement hf = Page();
    hf.HeaderFooterArea = true;
    ResolveShapeReferences(h, 2, v, hf);
    EXPECT_EQ(v, 1); // centred or lower: the page
    v = 0;
    ResolveShapeReferences(h, 1, v, hf);
    EXPECT_EQ(v, 4); // else the top margin
    v = 0;
    hf.InBeginningCell = true;
    ResolveShapeReferences(h, 0, v, hf);
    EXPECT_EQ(v, 0);
}

TEST_F(ShapeLayoutTest, DraftViewsAlignToTheNearestSideAndStandAtTheAnchor)
{
    TShapePlacement p = Page();
    p.ViewKind = 1;
    p.BoxLeft = 0;
    p.BoxRight = 8640;
    p.DraftWidth = 8640;
    // Right edge 8500 is nearest to the content's right edge 8640.
    shape->Props->SetValue(spPosRelH, 1); // ignored in Draft
    RECT got = Place(RECT{7000, 900, 8500, 1400}, p, 600);
    EXPECT_EQ(shape->NearestAlignment, 3);
    EXPECT_EQ(got.left, 8640 - 1500 + 1800);
    EXPECT_EQ(got.top, 600 + 1440); // the anchor top (plus the chain)
    got = Place(RECT{200, 900, 1700, 1400}, p, 600);
    EXPECT_EQ(shape->NearestAlignment, 1);
    EXPECT_EQ(got.left, 0 + 1800);
    // Centre counts only for top-and-bottom wrapping.
    shape->Props->WrapMode = wmTopBottom;
    got = Place(RECT{3500, 0, 5000, 500}, p, 0);
    EXPECT_EQ(shape->NearestAlignment, 2);
    EXPECT_EQ(got.left, (8640 - 1500) / 2 + 1800);
}

TEST_F(ShapeLayoutTest, StoringIsTheInverseOfPlacingForAbsolutePositions)
{
    const int32_t rels[][2] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 7}, {3, 3}};
    for (const auto& rel : rels)
        for (int32_t page : {0, 1}) {
            shape->Props->SetValue(spPosRelH, rel[0]);
            shape->Props->SetValue(spPosRelV, rel[1]);
            const RECT laid{2500, 3300, 3700, 4100};
            TShapePlacement p = Page(page);
            p.BoxMarginLeft = 30;
            p.BoxMarginTop = 20;
            const RECT stored = StoreShapeRect(*shape, laid, p, 700, *shape->Props);
            EXPECT_EQ(stored.right - stored.left, 1200);
            const RECT again = Place(stored, p, 700);
            EXPECT_TRUE(again == laid) << rel[0] << "/" << rel[1] << " page " << page << ": " << again.left << ","
                                       << again.top;
        }
    // Character and line references are stored as column and paragraph.
    EXPECT_EQ(shape->Props->GetValue(spPosRelH), 2);
    EXPECT_FALSE(shape->Props->HasValue(spPosRelV));
    // An anchor in a table stores both relative to the cell.
    shape->Props->SetValue(spPosRelH, 1);
    TShapePlacement t = Page();
    t.InTable = true;
    StoreShapeRect(*shape, RECT{0, 0, 10, 10}, t, 0, *shape->Props);
    EXPECT_FALSE(shape->Props->HasValue(spPosRelH));
}

TEST_F(ShapeLayoutTest, AnchorLineSearchEndsWithTheDocument)
{
    TPar* par = AddPar({u"ab", Mark});
    shape->AnchorPar = par;
    shape->AnchorOffset = 1;
    ShapePaginateHook = nullptr;
    EXPECT_EQ(GetAnchorLine(*shape), nullptr);
    static int calls = 0;
    calls = 0;
    ShapePaginateHook = [](TDoc&, int32_t, int32_t to, bool& complete) {
        ++calls;
        complete = calls >= 3;
        return to;
    };
    EXPECT_EQ(GetAnchorLine(*shape), nullptr);
    EXPECT_EQ(calls, 3);
    // Pagination that makes no more pages also ends the search.
    calls = 0;
    ShapePaginateHook = [](TDoc&, int32_t from, int32_t, bool& complete) {
        ++calls;
        complete = false;
        return from;
    };
    EXPECT_EQ(GetAnchorLine(*shape), nullptr);
    EXPECT_EQ(calls, 1);
    ShapePaginateHook = nullptr;
}

TEST_F(ShapeLayoutTest, InlineObjectsReportTheirSizeToTheLineBuilder)
{
    InstallShapeLayoutServices();
    shape->Props->WrapMode = wmInline;
    shape->Props->NaturalWidth = 1440;
    shape->Props->NaturalHeight = 720;
    shape->Props->ScaleX = 50;
    TPar* p = AddPar({u"a", C{icObject, shape->Handle}, u"b", Mark});
    ResetLines(*p, true, 8640);
    // "a", the object at 50 % (720 twips), "b".
    EXPECT_EQ(L(p, 0).Pos(2) - L(p, 0).Pos(1), Lp(720));
    EXPECT_EQ(shape->AnchorPar, p);
    EXPECT_EQ(shape->AnchorOffset, 1);
    TInlineObjectInfo info;
    EXPECT_FALSE(LineServices.InlineObject(shape->Handle + 1000, info));
    // Floating, its code takes no room.
    shape->Props->WrapMode = wmSquare;
    EXPECT_FALSE(LineServices.InlineObject(shape->Handle, info));
    ResetLines(*p, true, 8640);
    EXPECT_EQ(L(p, 0).Pos(2), L(p, 0).Pos(1));
}

}
