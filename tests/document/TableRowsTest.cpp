#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/Handles.h"
#include "document/Par.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"

namespace {

struct Rows {
    std::vector<std::unique_ptr<TTableRow>> owned;
    TList list;
    TTableRow* Add(int32_t left, std::initializer_list<int32_t> edges)
    {
        owned.push_back(std::make_unique<TTableRow>());
        TTableRow* r = owned.back().get();
        InitTableRowData(*r, int32_t(edges.size()));
        r->Left = left;
        int j = 0;
        for (int32_t e : edges)
            r->Cells[j++].RightEdge = e;
        list.Add(r);
        return r;
    }
};

TEST(TableRowsTest, NewRowIsZeroFilledAndHasAHandle)
{
    auto row = std::make_unique<TTableRow>();
    EXPECT_EQ(row->CellCount, 0);
    EXPECT_EQ(row->Cells[62].RightEdge, 0);
    EXPECT_EQ(row->Refit, 0);
    EXPECT_EQ(TableRowOfHandle(row->Handle), row.get());
    const int32_t h = row->Handle;
    row.reset();
    EXPECT_EQ(TableRowOfHandle(h), nullptr);
}

TEST(TableRowsTest, EdgeTolerances)
{
    struct Case { int32_t a, b, delta; bool near; };
    const Case cases[] = {{100, 100, 0, true}, {103, 100, 0, true}, {100, 103, 0, true},
                          {104, 100, 4, false}, {100, 104, -4, false}, {-3, 0, 0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(SnapDelta(c.a, c.b), c.delta) << c.a << " " << c.b;
        EXPECT_EQ(NearlyEqualTwips(c.a, c.b), c.near) << c.a << " " << c.b;
    }
    TList edges;
    for (int e : {1000, 1440, 1442, 3000})
        edges.Add(e);
    EXPECT_EQ(SnapToNearEdge(1441, edges), 1442); // the last match in the list
    EXPECT_EQ(SnapToNearEdge(1437, edges), 1440);
    EXPECT_EQ(SnapToNearEdge(2000, edges), 2000);
}

TEST(TableRowsTest, UnsetEdgesAreDividedEvenly)
{
    Rows r;
    TTableRow* a = r.Add(0, {EdgeUnset, EdgeUnset, EdgeUnset});
    TTableRow* b = r.Add(100, {EdgeUnset, EdgeUnset});
    TTableRow* c = r.Add(0, {500, 700});
    c->FittedWidth = 1;
    RespaceRows(r.list, 9000, false);
    EXPECT_EQ(a->Cells[0].RightEdge, 3000);
    EXPECT_EQ(a->Cells[1].RightEdge, 6000);
    EXPECT_EQ(a->Cells[2].RightEdge, 9000);
    EXPECT_EQ(b->Cells[0].RightEdge, 4600);
    EXPECT_EQ(b->Cells[1].RightEdge, 9100);
    EXPECT_EQ(a->AppliedWidth, 9000);
    EXPECT_EQ(c->Cells[1].RightEdge, 700);
    EXPECT_EQ(c->AppliedWidth, 0);
    EXPECT_EQ(c->FittedWidth, 9000);
}

TEST(TableRowsTest, KeepWidthsLeavesStoredGeometry)
{
    Rows r;
    TTableRow* a = r.Add(0, {1000, 2000});
    a->PreferredWidth = 5000;
    a->FittedWidth = 123;
    a->Refit = 1;
    TTableRow* b = r.Add(0, {EdgeUnset, EdgeUnset});
    RespaceRows(r.list, 8000, true);
    EXPECT_EQ(a->Cells[1].RightEdge, 2000);
    EXPECT_EQ(a->FittedWidth, 123);
    EXPECT_EQ(a->Refit, 1);
    EXPECT_EQ(b->Cells[1].RightEdge, 8000);
    EXPECT_EQ(b->FittedWidth, 8000);
}

TEST(TableRowsTest, PreferredWidthScalesAboutTheLeftmostEdge)
{
    Rows r;
    TTableRow* a = r.Add(0, {1000, 2000});
    TTableRow* b = r.Add(500, {1500, 2001});
    a->PreferredWidth = b->PreferredWidth = 2500; // 50 %
    a->Refit = b->Refit = 1;
    RespaceRows(r.list, 8000, false); // target 4000, extent 2001
    const double f = 4000.0 / 2001.0;
    EXPECT_EQ(a->Left, 0);
    EXPECT_EQ(a->Cells[0].RightEdge, int32_t(std::nearbyint(1000 * f)));
    EXPECT_EQ(a->Cells[1].RightEdge, int32_t(std::nearbyint(2000 * f)));
    EXPECT_EQ(b->Left, int32_t(std::nearbyint(500 * f)));
    EXPECT_EQ(b->Cells[1].RightEdge, 4000);
    for (TTableRow* row : {a, b}) {
        EXPECT_EQ(row->AppliedWidth, 4000);
        EXPECT_EQ(row->FittedWidth, 8000);
        EXPECT_EQ(row->Refit, 0);
    }
    // Applied already: nothing moves again.
    a->Cells[1].RightEdge = 100;
    RespaceRows(r.list, 8000, false);
    EXPECT_EQ(a->Cells[1].RightEdge, 100);
}

TEST(TableRowsTest, ScalingKeepsEdgesThatMoveThreeTwipsOrLess)
{
    Rows r;
    TTableRow* a = r.Add(0, {1000, 4003});
    a->PreferredWidth = 5000;
    RespaceRows(r.list, 4000, false); // factor 4000/4003
    EXPECT_EQ(a->Cells[1].RightEdge, 4003);
    EXPECT_EQ(a->Cells[0].RightEdge, 1000);
    EXPECT_EQ(a->AppliedWidth, 4000);

    // Halves go to the even neighbour: 10 * 0.25 ... 2.5 -> 2 would be near;
    // pick a product of 6.5 away from a moved edge.
    Rows h;
    TTableRow* c = h.Add(0, {13, 100});
    c->PreferredWidth = 2500;
    RespaceRows(h.list, 100, false); // target 50, factor 0.5: 13 -> 6.5 -> 6
    EXPECT_EQ(c->Cells[0].RightEdge, 6);
    EXPECT_EQ(c->Cells[1].RightEdge, 50);
}

TEST(TableRowsTest, NoScalingWithoutPreferredWidthOrExtent)
{
    Rows r;
    TTableRow* a = r.Add(0, {1000, 2000});
    TTableRow* b = r.Add(0, {3000});
    b->PreferredWidth = 5000; // the first row decides
    RespaceRows(r.list, 9000, false);
    EXPECT_EQ(a->Cells[1].RightEdge, 2000);
    EXPECT_EQ(b->Cells[0].RightEdge, 3000);

    Rows z;
    TTableRow* c = z.Add(500, {500});
    c->PreferredWidth = 5000;
    RespaceRows(z.list, 9000, false);
    EXPECT_EQ(c->Left, 500);
    EXPECT_EQ(c->Cells[0].RightEdge, 500);
    EXPECT_EQ(c->FittedWidth, 9000);
}

// ---- runs ----

class RunExtentTest : public ::testing::Test {
protected:
    TDoc doc{false};
    void Build(std::initializer_list<std::array<int32_t, 5>> pars)
    {
        for (int i = doc.Paragraphs->Count() - 1; i >= 0; --i)
            delete doc.Paragraphs.At(i);
        doc.Paragraphs->Clear();
        doc.StorySize[stMain] = 0;
        for (const auto& p : pars) {
            TPar* par = NewParagraph(&doc);
            par->Format = DefaultParFormat;
            SetParAttr(par->Format, ppBorders, p[0]);
            SetParAttr(par->Format, ppShading, p[1]);
            SetParAttr(par->Format, ppLeftIndent, p[2]);
            SetParAttr(par->Format, ppFirstIndent, p[3]);
            SetParAttr(par->Format, ppRightIndent, p[4]);
            par->AppendText(u"x");
            par->AppendCode(icSpecial, scParMark);
            doc.Paragraphs->Add(par);
            ++doc.StorySize[stMain];
        }
    }
};

TEST_F(RunExtentTest, IndentsWithinThreeTwipsJoinTheRun)
{
    Build({{0, -1, 0, 0, 0}, {5, -1, 100, 0, 0}, {5, -1, 103, 0, 0}, {5, -1, 107, 0, 0}, {5, -1, 107, 0, 0}});
    int32_t first, last;
    GetBorderRunExtent(doc, 1, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    GetBorderRunExtent(doc, 3, first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 4);
    GetBorderRunExtent(doc, 0, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(RunExtentTest, FirstLineIndentsAndShading)
{
    // Positive first-line indents of any size match; a hanging one must be near.
    Build({{5, 0xFF, 0, 200, 0}, {5, 0xFF, 0, 0, 0}, {5, 0xFF, 0, -200, 0}, {5, -1, 0, -202, 0},
           {5, 0xAA, 0, -202, 10}});
    int32_t first, last;
    GetBorderRunExtent(doc, 0, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    GetBorderRunExtent(doc, 2, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3); // the right indent of the last one differs
    GetShadingRunExtent(doc, 2, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2);
    GetShadingRunExtent(doc, 0, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
}

}
