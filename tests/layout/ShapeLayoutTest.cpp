#include <climits>
#include <cmath>
#include <vector>
#include <cstring>
#include <memory>

#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/Memory.h"
#include "foundation/Units.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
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

TEST_F(ShapeLayoutTest, ColumnRowsIndentsAndAlignmentsWithoutARule)
{
    const RECT S{100, 200, 1100, 700}; // w 1000, h 500
    TShapePlacement p = Page();
    p.LeftIndent = 360;
    p.RightIndent = 240;
    p.BoxMarginLeft = 30;
    p.BoxMarginRight = 50;
    p.BoxMarginTop = 20;
    p.BoxTop = 2000;
    const int32_t C = 8640 - 30 - 50;
    struct Row {
        int32_t posh, posrelh, left;
    };
    // Column and character: the paragraph's indents and the box's margins;
    // inside and outside alignment keep the stored left in every frame.
    const Row rows[] = {
        {1, 2, 360 + 1800 + 30},           {1, 3, 360 + 1800 + 30},
        {2, 3, (C - 1000) / 2 + 1800 + 30}, {3, 3, C - 1000 - 240 + 1800 + 30},
        {3, 2, C - 1000 - 240 + 1800 + 30}, {0, 3, 100 + 1800 + 30},
        {4, 0, 100},                       {4, 4, 100},
        {4, 5, 100},                       {5, 2, 100 + 1800 + 30},
        {5, 1, 100},                       {5, 5, 100},
    };
    for (const Row& r : rows) {
        shape->Props->SetValue(spPosH, r.posh);
        shape->Props->SetValue(spPosRelH, r.posrelh);
        EXPECT_EQ(Place(S, p).left, r.left) << "posh " << r.posh << " posrelh " << r.posrelh;
    }
    struct VRow {
        int32_t posv, posrelv, top;
    };
    const VRow vrows[] = {
        {1, 3, 200 + 1440 + 40 + 20}, {2, 3, 2000 - 250 + 1440 + 40 + 20},
        {3, 2, -500 + 1440 + 40 + 20}, {0, 3, 200 + 1440 + 40 + 20},
        {4, 0, 200},                  {4, 4, 200},
        {4, 5, 200},                  {5, 1, 200},
        {5, 2, 200 + 1440 + 40 + 20}, {5, 3, 200 + 1440 + 40 + 20},
    };
    for (const VRow& r : vrows) {
        shape->Props->SetValue(spPosV, r.posv);
        shape->Props->SetValue(spPosRelV, r.posrelv);
        EXPECT_EQ(Place(S, p, 40).top, r.top) << "posv " << r.posv << " posrelv " << r.posrelv;
    }
    // An anchor in a table: column and paragraph of the cell whatever the
    // list says, relative to the cell's box, not the page.
    p.InTable = true;
    shape->Props->SetValue(spPosRelH, 1);
    shape->Props->SetValue(spPosRelV, 1);
    shape->Props->SetValue(spPosH, 0);
    shape->Props->SetValue(spPosV, 0);
    RECT got = Place(S, p, 40);
    EXPECT_EQ(got.left, 100 + 30);
    EXPECT_EQ(got.top, 200 + 40 + 20);
    shape->Props->SetValue(spPosH, 1);
    EXPECT_EQ(Place(S, p, 40).left, 360 + 30);
    // Draft views: column width C of the view, no right indent, left
    // alignment at 0.
    p.InTable = false;
    p.ViewKind = 2;
    p.DraftWidth = 6000;
    shape->Props->SetValue(spPosH, 3);
    got = Place(S, p, 40);
    EXPECT_EQ(got.left, 6000 - 1000 + 1800 + 30);
    EXPECT_EQ(got.top, 40 + 1440 + 20); // the top moves to the anchor
    EXPECT_EQ(shape->NearestAlignment, 3);
    shape->Props->SetValue(spPosH, 1);
    EXPECT_EQ(Place(S, p, 40).left, 0 + 1800 + 30);
    shape->Props->SetValue(spPosH, 2);
    EXPECT_EQ(Place(S, p, 40).left, (6000 - 1000) / 2 + 1800 + 30);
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
    const TShapeLayoutServices saved = ShapeLayoutServices;
    static int calls = 0;
    calls = 0;
    ShapeLayoutServices.Paginate = [](TDoc&, int32_t, int32_t to, bool& complete) {
        ++calls;
        complete = calls >= 3;
        return to;
    };
    EXPECT_EQ(GetAnchorLine(*shape), nullptr);
    EXPECT_EQ(calls, 3);
    // Pagination that makes no more pages also ends the search.
    calls = 0;
    ShapeLayoutServices.Paginate = [](TDoc&, int32_t from, int32_t, bool& complete) {
        ++calls;
        complete = false;
        return from;
    };
    EXPECT_EQ(GetAnchorLine(*shape), nullptr);
    EXPECT_EQ(calls, 1);
    ShapeLayoutServices = saved;
}

TEST_F(ShapeLayoutTest, PaginationMakesAShapeForgetThePlaceItAskedFor)
{
    shape->Requested = RECT{10, 20, 30, 40};
    ForgetShapeSavedRect(shape->Handle);
    EXPECT_TRUE(shape->Requested == (RECT{0, 0, 0, 0}));
    ForgetShapeSavedRect(shape->Handle + 1000); // no such shape: nothing happens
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

// ---- shapes in pagination ----------------------------------------------------------------------

#include "tests/layout/PaginateSupport.h"
#include "layout/LineInternal.h"
#include "layout/PaintBox.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

namespace {

class ShapeFlowTest : public PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        InstallShapeLayoutServices();
    }
    // A floating 2880 x 1440 shape stored at (x, y) of the column and
    // paragraph, and the marker that anchors it.
    TShape* NewFloating(int32_t x, int32_t y, int32_t mode, int32_t side, TField*& anchor)
    {
        TShape* s = new TShape(doc);
        doc->Shapes->Add(s);
        s->Props->WrapMode = mode;
        s->Props->WrapSide = side;
        s->Props->Stored = RECT{x, y, x + 2880, y + 1440};
        s->Props->NaturalWidth = 2880;
        s->Props->NaturalHeight = 1440;
        anchor = NewFieldOfKind(mkShapeAnchor);
        anchor->Shape = s->Handle;
        doc->Markers->Add(anchor);
        return s;
    }
    static void AppendAnchor(TPar* p, TShape* s, TField* anchor)
    {
        p->AppendCode(icMarkStart, anchor->Handle);
        p->AppendCode(icObject, s->Handle);
        p->AppendCode(icMarkEnd, anchor->Handle);
    }
    // A square-wrapped shape anchored at the start of a new paragraph of n
    // lines, stored at (0, 0) of the column and paragraph.
    TShape* Floating(int lines)
    {
        TField* anchor;
        TShape* s = NewFloating(0, 0, wmSquare, wsBoth, anchor);
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        AppendAnchor(p, s, anchor);
        for (int i = 0; i < lines; ++i) {
            p->AppendText(u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
            p->AppendCode(icSpecial, i + 1 < lines ? scLineBreak : scParMark);
        }
        anchorPar = AddToMainStory(p);
        return s;
    }
    TPar* anchorPar = nullptr;

    // A paragraph of n words "abcd " with a floating shape anchored after
    // word `at`, stored at (x, y) of the column and paragraph.
    TShape* FloatingInWords(int n, int at, int32_t x, int32_t y, int32_t mode, int32_t side)
    {
        TField* anchor;
        TShape* s = NewFloating(x, y, mode, side, anchor);
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        for (int i = 0; i < n; ++i) {
            if (i == at)
                AppendAnchor(p, s, anchor);
            p->AppendText(u"abcd ");
        }
        p->AppendCode(icSpecial, scParMark);
        anchorPar = AddToMainStory(p);
        return s;
    }
    // The rectangle a line's characters cover on its page (trailing blanks
    // and the paragraph mark left out); empty when it shows none.
    static TIntRect TextRectOnPage(TLine& l)
    {
        TPar& p = *l.Paragraph;
        int32_t k = l.Count;
        while (k > 0 && (p.CharAt(l.First + k - 1) == u' ' || p.CharAt(l.First + k - 1) == chParMark ||
                         p.CharAt(l.First + k - 1) == chObject))
            --k;
        if (k == 0 || !l.Box)
            return {};
        const TIntPoint o = l.Box->LocalToAncestorTwips({l.Box->Margins.Left, l.Box->Margins.Top}, l.Box->Page);
        auto tw = [](int32_t lp) { return int32_t(int64_t(lp) * 1440 / (16 * 96)); };
        return {o.X + tw(l.Pos(0)), o.Y + l.Top, o.X + tw(l.Pos(k)), o.Y + l.Top + l.Height};
    }
};

TEST_F(ShapeFlowTest, AFloatingShapeIsPlacedAtItsAnchorAndOffersItsWrapRectangleToTheFlow)
{
    TShape* s = Floating(10);
    Run();
    ASSERT_NE(s->Page, nullptr);
    EXPECT_EQ(s->Page->PageIndex, 0);
    EXPECT_TRUE(s->Page->Shapes->Contains(intptr_t(s->Handle)));
    // At the column's top-left corner (column and paragraph relative), in page twips.
    EXPECT_TRUE(s->Rect == (RECT{1440, 1440, 1440 + 2880, 1440 + 1440}));
    EXPECT_EQ(s->StoryKind, arBody);
    // The flow's view: the wrap rectangle grown by the wrap distances, the anchor.
    TIntRect w;
    ASSERT_TRUE(ShapeWrapRect(s->Handle, w));
    EXPECT_EQ(w.Left, 1440 - 180);
    EXPECT_EQ(w.Right, 1440 + 2880 + 180);
    EXPECT_EQ(w.Top, 1440);
    TDocPos a;
    ASSERT_TRUE(ShapeAnchor(s->Handle, a));
    EXPECT_EQ(a.Par, anchorPar->GetIndex());
    EXPECT_EQ(ShapeWrapMode(s->Handle), wmSquare);
    // Its code takes no room in the anchor line.
    EXPECT_EQ(L(anchorPar, 0).Height, L(anchorPar, 1).Height);
    // Contour wrapping offers the region's rectangles in page twips.
    s->Props->WrapMode = wmTight;
    s->Flags &= uint8_t(~shWrapRegionValid);
    TIntRect rects[4];
    ASSERT_EQ(ShapeWrapPolygonRects(s->Handle, rects, 4), 1);
    EXPECT_EQ(rects[0].Left, 1440 - 180);
    EXPECT_EQ(rects[0].Bottom, 1440 + 1440);
}

// A text box's paragraphs follow its anchor paragraph in the story; they
// are laid out in its rectangle inside its inner margins, and the body goes
// on after the anchor paragraph as if they were not there.
TEST_F(ShapeFlowTest, ATextBoxsTextStandsInItsRectangleWhileTheBodySkipsIt)
{
    for (bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "text at the story's end" : "text before more body");
        ClearPages(*doc);
        for (int i = doc->Paragraphs->Count() - 1; i >= 0; --i)
            delete doc->Paragraphs.At(i);
        doc->Paragraphs->Clear();
        for (int i = doc->Shapes->Count() - 1; i >= 0; --i)
            delete doc->Shapes.At(i);
        doc->Shapes->Clear();
        TShape* s = Floating(3);
        s->Props->SetValue(spShapeType, TextBoxShapeType);
        s->TextParCount = 2;
        TPar* box[2];
        for (TPar*& p : box) {
            p = NewParagraph(doc);
            p->Format = DefaultParFormat;
            p->AppendText(u"boxed");
            p->AppendCode(icSpecial, scParMark);
            AddToMainStory(p);
        }
        TPar* after = atTheEnd ? nullptr : Lines(1);
        Run();
        ASSERT_EQ(Pages(), 1);
        ASSERT_NE(s->Page, nullptr);
        const RECT r = s->Rect;
        EXPECT_EQ(LastShapeTextAfter(*doc, anchorPar->GetIndex()), anchorPar->GetIndex() + 2);
        TIntRect prev{};
        for (TPar* p : box) {
            ASSERT_TRUE(p->Lines && p->Lines->Count() == 1);
            TLine& l = *p->Lines->Obj<TLine>(0);
            ASSERT_NE(l.Box, nullptr);
            EXPECT_EQ(l.Box->Area, arShapeText);
            EXPECT_EQ(l.Box->Page, s->Page);
            const TIntRect t = TextRectOnPage(l);
            EXPECT_GE(t.Left, r.left + 144);
            EXPECT_LE(t.Right, r.right - 144);
            EXPECT_GE(t.Top, prev.Bottom ? prev.Bottom : r.top + 72);
            prev = t;
        }
        // Not body text: the page's last body line is the anchor's or the one after.
        TLine* last = doc->Pages.At(0)->GetLastLine(AreaBit(arBody));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->Paragraph, after ? after : anchorPar);
        EXPECT_EQ(BodyLinesOn(0), anchorPar->Lines->Count() + (after ? after->Lines->Count() : 0));
        if (after) {
            // Below the anchor paragraph and at the latest below the box: its text takes no room.
            const TIntRect a = TextRectOnPage(*anchorPar->Lines->Obj<TLine>(anchorPar->Lines->Count() - 1));
            const TIntRect n = TextRectOnPage(*after->Lines->Obj<TLine>(0));
            EXPECT_GE(n.Top, a.Bottom);
            EXPECT_LE(n.Top, std::max<int32_t>(a.Bottom, r.bottom));
        }
    }
}

// Text taller than its box is cut off at the box's edge.
TEST_F(ShapeFlowTest, ATextBoxCutsOffTextTallerThanItself)
{
    StartRealFonts(u"Liberation Serif");
    TShape* s = FloatingInWords(1, 0, 0, 0, wmSquare, wsBoth);
    s->Props->SetValue(spShapeType, TextBoxShapeType);
    s->Props->Stored.bottom = 720;
    s->Props->NaturalHeight = 720;
    s->TextParCount = 8;
    for (int i = 0; i < 8; ++i) {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendText(u"Boxed words");
        p->AppendCode(icSpecial, scParMark);
        AddToMainStory(p);
    }
    Run();
    TPage* page = PageAt(*doc, 0);
    ASSERT_NE(page, nullptr);
    page->UpdatePixelGeometry();
    const RECT r = GetShapePixelRect(*s);
    ASSERT_GT(r.bottom, r.top);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 1000, 1400);
    HGDIOBJ old = SelectObject(dc, bmp);
    const RECT all{0, 0, 1000, 1400};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    PaintBox(*page, dc, 0, 0, pmAll, nullptr);
    auto dark = [&](int32_t top, int32_t bottom) {
        int n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = r.left + 1; x < r.right - 1; ++x)
                if (const COLORREF c = GetPixel(dc, page->PixelBounds.Left + x, page->PixelBounds.Top + y);
                    GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128)
                    ++n;
        return n;
    };
    EXPECT_GT(dark(r.top + 2, r.bottom - 2), 0) << "the text that fits shows";
    EXPECT_EQ(dark(r.bottom + 2, r.bottom + 150), 0) << "nothing below the box";
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    StopRealFonts();
}

TEST_F(ShapeFlowTest, PlacingRestacksStaleStoryAreasFirst)
{
    TShape* s = Floating(3);
    Run();
    TLine* line = GetAnchorLine(*s);
    ASSERT_NE(line, nullptr);
    TBox* area = line->Box;
    ASSERT_NE(area, nullptr);
    // Placed again as the flow would after the anchor line, first with every
    // box where it belongs.
    PositionShapeForLine(s->Handle, area, line);
    const RECT placed = s->Rect;
    const int32_t top = area->Bounds.Top;
    // A line box left where an earlier, taller sibling once pushed it.
    area->Bounds.Top += 500;
    area->Bounds.Bottom += 500;
    PositionShapeForLine(s->Handle, area, line);
    EXPECT_EQ(area->Bounds.Top, top);
    EXPECT_TRUE(s->Rect == placed) << s->Rect.top << " against " << placed.top;
}

TEST_F(ShapeFlowTest, AShapePushedToTheNextPageMovesWithItsAnchor)
{
    Pars(LinesPerPage - 3);
    TShape* s = Floating(3);
    Run();
    ASSERT_NE(s->Page, nullptr);
    ASSERT_EQ(PageOf(anchorPar), 0);
    EXPECT_EQ(s->Page->PageIndex, 0);
    const int32_t firstTop = s->Rect.top;
    EXPECT_GT(firstTop, 1440 + 10000) << "low on the first page, beside its anchor";
    // Lines added before it push the anchor paragraph to the next page; the
    // shape goes with it, to the top of that page's column, and leaves the
    // first page's shape list.
    for (int i = 0; i < 3; ++i) {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendText(u"pushed");
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        doc->Paragraphs->Insert(0, p);
    }
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    doc->SetFlag(dfSectionRangesStale, true);
    Run();
    ASSERT_EQ(PageOf(anchorPar), 1);
    ASSERT_NE(s->Page, nullptr);
    EXPECT_EQ(s->Page->PageIndex, 1);
    EXPECT_TRUE(s->Page->Shapes->Contains(intptr_t(s->Handle)));
    EXPECT_FALSE(doc->Pages.At(0)->Shapes->Contains(intptr_t(s->Handle)));
    EXPECT_TRUE(s->Rect == (RECT{1440, 1440, 1440 + 2880, 1440 + 1440}));
    TLine* line = GetAnchorLine(*s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Paragraph, anchorPar);
    EXPECT_EQ(line->Box->Page, s->Page);
    // Taken away again, both return to the first page.
    for (int i = 0; i < 3; ++i) {
        delete doc->Paragraphs.At(0);
        doc->Paragraphs->Delete(0);
    }
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    doc->SetFlag(dfSectionRangesStale, true);
    Run();
    EXPECT_EQ(PageOf(anchorPar), 0);
    EXPECT_EQ(s->Page->PageIndex, 0);
    EXPECT_EQ(s->Rect.top, firstTop);
}

TEST_F(ShapeFlowTest, TextFlowsAroundAFloatingShapeInTheMiddleOfAParagraph)
{
    struct Case {
        const char* name;
        int32_t mode, side;
        int segmentsBeside; // per row beside the shape: 2 both sides, 1 one side
        bool leftOfShape, rightOfShape;
        bool leftHalfContour = false; // tight around a polygon of the shape's left half
    };
    const Case cases[] = {
        {"square, both sides", wmSquare, wsBoth, 2, true, true},
        {"square, left side only", wmSquare, wsLeft, 1, true, false},
        {"square, right side only", wmSquare, wsRight, 1, false, true},
        {"tight, both sides", wmTight, wsBoth, 2, true, true},
        {"tight around its left half", wmTight, wsBoth, 2, true, true, true},
        {"top and bottom", wmTopBottom, wsBoth, 0, false, false},
    };
    // Without wrapping: 15 words a line.
    FloatingInWords(120, 20, 3000, 720, wmNone, wsBoth);
    Run();
    const int plainLines = LineCount(*anchorPar);
    ASSERT_EQ(plainLines, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = doc->Paragraphs->Count() - 1; i >= 0; --i)
            delete doc->Paragraphs.At(i);
        doc->Paragraphs->Clear();
        TShape* s = FloatingInWords(120, 20, 3000, 720, c.mode, c.side);
        if (c.leftHalfContour) {
            const int32_t xy[] = {0, 0, 10800, 0, 10800, 21600, 0, 21600, 0, 0};
            s->Props->SetWrapPolygon(xy, 5);
        }
        Run();
        ASSERT_NE(s->Page, nullptr);
        ASSERT_TRUE(s->Page->Shapes->Contains(intptr_t(s->Handle)));
        TIntRect wrap;
        ASSERT_TRUE(ShapeWrapRect(s->Handle, wrap));
        if (c.leftHalfContour) {
            TIntRect rects[32];
            const int n = ShapeWrapPolygonRects(s->Handle, rects, 32);
            ASSERT_GE(n, 1);
            wrap = rects[0];
            for (int k = 1; k < n; ++k) {
                wrap.Left = std::min(wrap.Left, rects[k].Left);
                wrap.Right = std::max(wrap.Right, rects[k].Right);
                wrap.Top = std::min(wrap.Top, rects[k].Top);
                wrap.Bottom = std::max(wrap.Bottom, rects[k].Bottom);
            }
            EXPECT_LT(wrap.Right, s->Rect.right) << "the text comes into the shape's right half";
        }
        // Every character stays clear of the shape's wrap area, in text order.
        int rowsBeside = 0, segmentsBeside = 0, next = 0;
        bool left = false, right = false;
        for (int i = 0; i < LineCount(*anchorPar); ++i) {
            TLine& l = L(anchorPar, i);
            EXPECT_EQ(l.First, next);
            next = l.First + l.Count;
            EXPECT_EQ(PageOf(anchorPar, i), 0);
            const TIntRect t = TextRectOnPage(l);
            if (t.Right <= t.Left)
                continue;
            EXPECT_FALSE(Intersects(t, wrap)) << "line " << i << " at " << t.Left << ", " << t.Top;
            if (t.Top < wrap.Bottom && wrap.Top < t.Bottom) {
                ++segmentsBeside;
                rowsBeside += (l.Flags & lfFirstSegment) ? 1 : 0;
                left |= t.Right <= wrap.Left;
                right |= t.Left >= wrap.Right;
            }
        }
        EXPECT_EQ(next, anchorPar->Length);
        // Six rows of 240 twips stand beside the 1440-twip shape.
        EXPECT_EQ(rowsBeside, c.segmentsBeside ? 6 : 0);
        EXPECT_EQ(segmentsBeside, 6 * c.segmentsBeside);
        EXPECT_EQ(left, c.leftOfShape);
        EXPECT_EQ(right, c.rightOfShape);
        // The first three rows stand above it, whole; the narrower rows need more lines.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(L(anchorPar, i).Top, 240 * i);
            EXPECT_EQ(L(anchorPar, i).Count, i == 1 ? 76 : 75) << "15 words (and the anchored object)";
        }
        EXPECT_TRUE(anchorPar->Flags & pfWrapsShapes);
        if (c.mode == wmTopBottom) {
            EXPECT_EQ(L(anchorPar, 3).Top, 720 + 1440) << "the row after the shape";
            EXPECT_EQ(LineCount(*anchorPar), plainLines);
        } else {
            EXPECT_GT(LineCount(*anchorPar), plainLines);
        }
    }
}


// A contour of many bands wraps the text all the way down: near the bottom
// of a disc the text comes in as the disc narrows.
TEST_F(ShapeFlowTest, TextFollowsEveryBandOfATallContour)
{
    TShape* s = FloatingInWords(400, 20, 3000, 720, wmTight, wsBoth);
    std::vector<int32_t> xy;
    for (int i = 0; i < 48; ++i) {
        const double a = 2 * 3.14159265358979 * i / 48;
        xy.push_back(int32_t(10800 + 10800 * std::cos(a)));
        xy.push_back(int32_t(10800 + 10800 * std::sin(a)));
    }
    s->Props->SetWrapPolygon(xy.data(), 48);
    s->Props->Stored = RECT{3000, 720, 3000 + 2880, 720 + 2880};
    s->Props->NaturalWidth = s->Props->NaturalHeight = 2880;
    Run();
    ASSERT_TRUE(s->Page && s->Page->Shapes->Contains(intptr_t(s->Handle)));
    ASSERT_GT(s->GetWrapRegion(), 32);
    TIntRect bounds;
    ASSERT_TRUE(ShapeWrapRect(s->Handle, bounds));
    std::vector<TIntRect> bands(2048);
    const int n = ShapeWrapPolygonRects(s->Handle, bands.data(), int(bands.size()));
    const int32_t middle = (bounds.Left + bounds.Right) / 2;
    bool inBottomRow = false;
    for (int i = 0; i < LineCount(*anchorPar); ++i) {
        const TIntRect t = TextRectOnPage(L(anchorPar, i));
        if (t.Right <= t.Left)
            continue;
        // One twip of rounding from the layout units.
        for (int k = 0; k < n; ++k) {
            const TIntRect b{bands[k].Left + 1, bands[k].Top, bands[k].Right - 1, bands[k].Bottom};
            EXPECT_FALSE(Intersects(t, b)) << "line " << i << " at " << t.Left << ", " << t.Top;
        }
        // A row in the disc's lowest part, right of it, starts well inside its bounds.
        if (t.Top >= bounds.Bottom - 2 * 240 && t.Bottom <= bounds.Bottom && t.Left >= middle &&
            t.Left < bounds.Right - 300)
            inBottomRow = true;
    }
    EXPECT_TRUE(inBottomRow);
}

TEST_F(ShapeFlowTest, AHeaderShapeJoinsEachPageOnceAndKeepsItsRectanglePerPage)
{
    Pars(2 * LinesPerPage);
    // A header story of one paragraph anchoring a floating shape.
    TField* anchor;
    TShape* s = NewFloating(720, 0, wmNone, wsBoth, anchor);
    const int32_t at = doc->Paragraphs->Count();
    TPar* h = NewParagraph(doc);
    h->Format = DefaultParFormat;
    AppendAnchor(h, s, anchor);
    h->AppendText(u"h");
    h->AppendCode(icSpecial, scParMark);
    h->Normalize();
    doc->Paragraphs->Add(h);
    doc->StorySize[stHeaders] = 1;
    std::unique_ptr<TField> marker(NewFieldOfKind(mkHeaderFooter));
    SetDocRange(at, 0, at, h->Length, marker->Range);
    UpdateSectionRanges(*doc);
    doc->Sections.At(0)->HeadersFooters[hfHeader] = marker->Handle;
    Run();
    ASSERT_GE(Pages(), 2);
    for (int i = 0; i < 2; ++i) {
        TPage* page = doc->Pages.At(i);
        SCOPED_TRACE(i);
        ASSERT_EQ(page->Shapes->Count(), 1);
        EXPECT_EQ(page->Shapes->Int(0), intptr_t(s->Handle));
        // Page-relative, no longer tied to the released header boxes.
        EXPECT_EQ(ShapePlacementBox(s->Handle), nullptr);
        ASSERT_NE(page->ShapeRects, nullptr);
        ASSERT_EQ(page->ShapeRects->Length(), int32_t(sizeof(TIntRect)));
        TIntRect r;
        std::memcpy(&r, page->ShapeRects->Data(), sizeof r);
        EXPECT_EQ(r.Right - r.Left, 2880);
        EXPECT_GE(r.Top, page->HeaderBox->Bounds.Top) << "in the header's band of the page";
    }
    // Laid out again for painting, any number of times: still one entry.
    TPage* second = doc->Pages.At(1);
    for (int k = 0; k < 3; ++k)
        RelayoutHeaderFooter(second, marker.get());
    EXPECT_EQ(second->Shapes->Count(), 1);
    EXPECT_EQ(ShapePlacementBox(s->Handle), nullptr);
    ReleaseChildBoxes(second->HeaderBox);
}


TEST_F(ShapeFlowTest, ColumnsBalanceAroundAShapeThatMovesWithItsParagraph)
{
    TSection* first = TwoColumnSection();
    // The anchor ends up in the second column once the columns are balanced.
    Pars(7);
    TShape* s = Floating(1);
    s->Props->WrapMode = wmNone;
    s->Props->SetValue(spPosRelV, 2); // follows its paragraph
    Pars(1);
    SectionBreak(first);
    TPar* after = Lines(1);
    Run();
    ASSERT_EQ(Pages(), 1);
    TPage* page = doc->Pages.At(0);
    TBox* band = FirstBand(0);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->Count(), 2);
    const int left = band->Child(0)->CountLines(0), right = band->Child(1)->CountLines(0);
    EXPECT_EQ(left + right, 9 + LineCount(*anchorPar));
    EXPECT_LE(left - right, 1) << "balanced";
    EXPECT_GE(left, right);
    EXPECT_EQ(PageOf(after), 0);
    // The shape is on the page once, beside the line that anchors it.
    ASSERT_EQ(page->Shapes->Count(), 1);
    EXPECT_EQ(page->Shapes->Int(0), intptr_t(s->Handle));
    const TLine& anchorLine = L(anchorPar, 0);
    EXPECT_EQ(anchorLine.Box->GetColumn(), band->Child(1));
    const TIntPoint top = anchorLine.Box->LocalToAncestorTwips({0, anchorLine.Top}, page);
    EXPECT_EQ(s->Rect.top, top.Y);
}


// The anchor line leaves the first column for the second of the same page:
// the shape goes along instead of staying at the first column's foot, and
// the first column ends before the anchor as a page would.
TEST_F(ShapeFlowTest, AShapePushedToTheNextColumnMovesWithItsAnchor)
{
    struct Case {
        const char* name;
        int before; // one-line paragraphs ahead of the anchor
        int32_t width;
    };
    const Case cases[] = {
        {"the first column is full", LinesPerPage, 2880},
        // As wide as the column: no text beside it, the line goes below.
        {"the shape's own wrapping pushes the line out", LinesPerPage - 2, 4320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EnsureDefaultSection(*doc);
        TSection* sec = doc->Sections.At(0);
        sec->Format.ColumnCount = 2;
        sec->Format.EqualWidth = 1;
        sec->Format.Spacing = 720;
        Pars(c.before);
        TShape* s = Floating(3);
        s->Props->Stored.right = c.width;
        s->Props->NaturalWidth = c.width;
        s->Props->SetValue(spPosRelV, 2); // follows its paragraph
        Run();
        TPage* page = doc->Pages.At(0);
        TBox* band = FirstBand(0);
        ASSERT_NE(band, nullptr);
        ASSERT_EQ(band->Count(), 2);
        const TLine& anchorLine = L(anchorPar, 0);
        ASSERT_NE(anchorLine.Box, nullptr);
        ASSERT_EQ(anchorLine.Box->Page, page);
        ASSERT_EQ(anchorLine.Box->GetColumn(), band->Child(1));
        ASSERT_EQ(s->Page, page);
        EXPECT_EQ(page->Shapes->Count(), 1);
        // At the top of the second column, where its paragraph now starts.
        const TIntPoint col = band->Child(1)->LocalToAncestorTwips({band->Child(1)->Margins.Left, 0}, page);
        EXPECT_TRUE(s->Rect == (RECT{col.X, 1440, col.X + c.width, 1440 + 1440}))
            << s->Rect.left << "," << s->Rect.top;
        EXPECT_EQ(anchorLine.BoxIndex, 0);
        EXPECT_EQ(band->Child(0)->CountLines(0), c.before);
        EXPECT_EQ(band->Child(1)->CountLines(0), LineCount(*anchorPar));
    }
    // Balancing tries put the anchor in either column; the columns still
    // come out even. Placed by the page, the shape stays where it is whichever
    // column its anchor takes; placed by its paragraph, it ends beside it.
    for (const bool byPage : {true, false})
        for (int before = 0; before < 9; ++before) {
            SCOPED_TRACE(testing::Message() << (byPage ? "by the page, " : "by the paragraph, ") << before);
            TearDown();
            SetUp();
            TSection* first = TwoColumnSection();
            Pars(before);
            TShape* s = Floating(1);
            s->Props->WrapMode = wmNone;
            if (byPage) {
                s->Props->SetValue(spPosRelH, 1);
                s->Props->SetValue(spPosRelV, 1);
                s->Props->Stored = RECT{0, 15840 - 1440, 2880, 15840};
            } else {
                s->Props->SetValue(spPosRelV, 2);
            }
            Pars(9 - before);
            SectionBreak(first);
            Lines(1);
            Run();
            TPage* page = doc->Pages.At(0);
            TBox* band = FirstBand(0);
            ASSERT_NE(band, nullptr);
            ASSERT_EQ(band->Count(), 2);
            const int left = band->Child(0)->CountLines(0), right = band->Child(1)->CountLines(0);
            EXPECT_EQ(left + right, 10 + LineCount(*anchorPar));
            EXPECT_GE(left, right);
            EXPECT_LE(left - right, 1) << "balanced";
            const TLine& l = L(anchorPar, 0);
            ASSERT_NE(l.Box, nullptr);
            if (byPage)
                EXPECT_TRUE(s->Rect == (RECT{0, 15840 - 1440, 2880, 15840}));
            else
                EXPECT_EQ(s->Rect.top, l.Box->LocalToAncestorTwips({0, l.Top}, page).Y);
        }
}

// A shape placed partly off the page is pushed back in, but not so far that
// it leaves the page on the other side.
TEST_F(ShapeFlowTest, AShapeIsPushedBackInsideThePageButNotPastItsOtherEdge)
{
    struct Case {
        const char* name;
        int32_t x, y, w, h; // stored, column and paragraph relative
        RECT placed;        // in page twips
    };
    const Case cases[] = {
        {"above the page", 0, -3000, 2880, 1440, {1440, 0, 1440 + 2880, 1440}},
        {"above, as tall as fits", 0, -2000, 2880, 15600, {1440, 0, 1440 + 2880, 15600}},
        // Only as far down as its bottom may go: 400 of the 560 above.
        {"taller than the page", 0, -2000, 2880, 16000, {1440, -160, 1440 + 2880, 15840}},
        {"left of the page", -3000, 0, 2880, 1440, {0, 1440, 2880, 2880}},
        {"wider than the page", -3000, 0, 14000, 1440, {-1560, 1440, 12440, 2880}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TShape* s = Floating(1);
        s->Props->WrapMode = wmNone;
        s->Props->Stored = RECT{c.x, c.y, c.x + c.w, c.y + c.h};
        s->Props->NaturalWidth = c.w;
        s->Props->NaturalHeight = c.h;
        s->Props->SetValue(spPosRelV, 2);
        Run();
        ASSERT_NE(s->Page, nullptr);
        EXPECT_TRUE(s->Rect == c.placed) << s->Rect.left << "," << s->Rect.top << "," << s->Rect.right << ","
                                         << s->Rect.bottom;
    }
}

TEST_F(ShapeFlowTest, DraftViewsStackAShapeBelowTheShapesItWouldOverlap)
{
    doc->ViewKind = vkDraft;
    TShape* a = Floating(1);
    TShape* b = Floating(1);
    for (TShape* s : {a, b})
        s->Props->WrapMode = wmNone;
    Run();
    ASSERT_NE(a->Page, nullptr);
    ASSERT_EQ(b->Page, a->Page);
    EXPECT_EQ(b->Rect.top, a->Rect.bottom);
    EXPECT_EQ(b->Rect.bottom - b->Rect.top, 1440);
}

// Every anchored shape costs the page one more pass; a page holding more of
// them than the fixed number of passes still takes all its text and shapes.
TEST_F(ShapeFlowTest, APageWithManyAnchoredShapesKeepsItsTextAndShapes)
{
    struct Case {
        const char* name;
        int shapes;
        bool columns; // in a two-column section that is balanced
    };
    const Case cases[] = {
        {"a few", 3, false},
        {"as many as the fixed passes", MaxShapeRounds, false},
        {"more than the fixed passes", 2 * MaxShapeRounds, false},
        {"balanced columns, a few", 3, true},
        {"balanced columns, more than the fixed passes", 2 * MaxShapeRounds, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TSection* first = c.columns ? TwoColumnSection() : nullptr;
        std::vector<TShape*> shapes;
        std::vector<TPar*> anchors;
        for (int i = 0; i < c.shapes; ++i) {
            TShape* s = Floating(1);
            s->Props->WrapMode = wmNone;
            s->Props->SetValue(spPosRelV, 2);
            shapes.push_back(s);
            anchors.push_back(anchorPar);
        }
        if (first)
            SectionBreak(first);
        TPar* after = Lines(1);
        Run();
        EXPECT_EQ(Pages(), 1);
        EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd);
        EXPECT_EQ(PageOf(after), 0);
        TPage* page = doc->Pages.At(0);
        EXPECT_EQ(page->Shapes->Count(), c.shapes);
        for (int i = 0; i < c.shapes; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(PageOf(anchors[size_t(i)]), 0);
            ASSERT_EQ(shapes[size_t(i)]->Page, page);
            if (first)
                continue;
            // Beside the line that anchors it.
            const TLine& l = L(anchors[size_t(i)], 0);
            EXPECT_EQ(shapes[size_t(i)]->Rect.top, l.Box->LocalToAncestorTwips({0, l.Top}, page).Y);
        }
        if (first) {
            TBox* band = FirstBand(0);
            ASSERT_NE(band, nullptr);
            ASSERT_EQ(band->Count(), 2);
            const int left = band->Child(0)->CountLines(0), right = band->Child(1)->CountLines(0);
            EXPECT_GT(right, 0);
            EXPECT_LE(left - right, 2) << "balanced";
        }
    }
}

}

namespace {

TEST_F(ShapeFlowTest, ARequestedRectangleBecomesTheStoredPositionDirectionByDirection)
{
    Pars(3);
    TShape* s = Floating(10);
    s->Props->SetValue(spPosH, 2); // centred in the column
    Run();
    const RECT centred = s->Rect;
    EXPECT_EQ(centred.left, 1440 + (12240 - 2 * 1440 - 2880) / 2);
    // Asked for horizontally only (no vertical extent): the next flow takes
    // it over as an absolute offset in the column, and keeps the vertical place.
    s->Requested = RECT{5000, 0, 5000 + 2880, 0};
    Run();
    EXPECT_TRUE(s->Requested == (RECT{0, 0, 0, 0}));
    EXPECT_EQ(s->Rect.left, 5000);
    EXPECT_EQ(s->Rect.right, 5000 + 2880);
    EXPECT_EQ(s->Rect.top, centred.top);
    EXPECT_FALSE(s->Props->HasValue(spPosH));
    EXPECT_EQ(s->Props->Stored.left, 5000 - 1440);
    // Both directions, and the flows after it keep the place.
    s->Requested = RECT{2000, 9000, 2000 + 1440, 9000 + 720};
    Run();
    EXPECT_TRUE(s->Rect == (RECT{2000, 9000, 2000 + 1440, 9000 + 720}));
    Run();
    EXPECT_TRUE(s->Rect == (RECT{2000, 9000, 2000 + 1440, 9000 + 720}));
    EXPECT_EQ(s->Props->GetValue(spPosRelV), 2) << "still relative to the paragraph";
}

}

// ---- shapes anchored in table cells -----------------------------------------------------------

namespace {

class CellShapeTest : public ShapeFlowTest {
protected:
    // A paragraph of n words "abcd " anchoring s after word `at` (no anchor
    // when s is nullptr), ended by `end` (a cell end or a paragraph mark).
    TPar* Words(int n, TShape* s, TField* anchor, int at, uint8_t end, const TParFormat& fmt)
    {
        TPar* p = NewParagraph(doc);
        p->Format = fmt;
        for (int i = 0; i < n; ++i) {
            if (s && i == at)
                AppendAnchor(p, s, anchor);
            p->AppendText(u"abcd ");
        }
        p->AppendCode(end, end == icSpecial ? scParMark : 0);
        return AddToMainStory(p);
    }
    // A row of two 4800-twip cells with 108-twip side and 60-twip top
    // padding, each a paragraph of words; the first anchors s after word `at`.
    void ShapeRow(int words0, int words1, TShape* s, TField* anchor, int at)
    {
        auto* row = new TTableRow;
        doc->Rows->Add(row);
        InitTableRowData(*row, 2);
        row->PaddingLeft = row->PaddingRight = 108;
        row->PaddingTop = 60;
        row->Cells[0].RightEdge = 4800;
        row->Cells[1].RightEdge = 9600;
        cell[0] = Words(words0, s, anchor, at, icCellEnd, TableParFormat);
        cell[1] = Words(words1, nullptr, nullptr, 0, icCellEnd, TableParFormat);
        TPar* end = NewParagraph(doc);
        end->Format = TableParFormat;
        end->AppendCode(icRowEnd, row->Handle);
        AddToMainStory(end);
        ClearTableCaches(*doc);
    }
    // Body text, the row, body text; the shape (stored at (x, y) of the
    // cell's content, w x h twips) is anchored in the first cell when given.
    TShape* Document(int words0, int32_t mode, int32_t w, int32_t h, bool withShape)
    {
        ClearPages(*doc);
        for (int i = doc->Paragraphs->Count() - 1; i >= 0; --i)
            delete doc->Paragraphs.At(i);
        doc->Paragraphs->Clear();
        // Shapes of an earlier document lose their anchors with it.
        for (int i = 0; i < doc->Shapes->Count(); ++i)
            doc->Shapes.At(i)->AnchorPar = nullptr;
        TShape* s = nullptr;
        TField* anchor = nullptr;
        if (withShape) {
            s = NewFloating(0, 0, mode, wsBoth, anchor);
            s->Props->Stored = RECT{0, 0, w, h};
            s->Props->NaturalWidth = w;
            s->Props->NaturalHeight = h;
        }
        before = Words(30, nullptr, nullptr, 0, icSpecial, DefaultParFormat);
        ShapeRow(words0, 40, s, anchor, 0);
        after = Words(30, nullptr, nullptr, 0, icSpecial, DefaultParFormat);
        return s;
    }
    struct TLineShot {
        int32_t First, Count, Top, X, Width;
        bool operator==(const TLineShot&) const = default;
    };
    std::vector<TLineShot> Shot(TPar* p)
    {
        std::vector<TLineShot> out;
        for (int i = 0; i < LineCount(*p); ++i) {
            TLine& l = L(p, i);
            const TIntPoint o = l.Box->LocalToAncestorTwips({0, 0}, l.Box->Page);
            out.push_back({l.First, l.Count, o.Y + l.Top, o.X + l.Pos(0), l.Pos(l.Count) - l.Pos(0)});
        }
        return out;
    }
    // A header or footer story after the main story: one row whose first
    // cell anchors a 1440 x h square-wrapped shape; the first section's hf.
    std::unique_ptr<TField> ShapeRowStory(int hf, int words0, int32_t h, TShape*& s)
    {
        const int32_t mainCount = doc->Paragraphs->Count();
        TField* anchor;
        s = NewFloating(0, 0, wmSquare, wsBoth, anchor);
        s->Props->Stored = RECT{0, 0, 1440, h};
        ShapeRow(words0, 2, s, anchor, 0);
        doc->StorySize[stMain] = mainCount;
        doc->StorySize[stHeaders] = doc->Paragraphs->Count() - mainCount;
        std::unique_ptr<TField> marker(NewFieldOfKind(mkHeaderFooter));
        const int32_t last = doc->Paragraphs->Count() - 1;
        SetDocRange(mainCount, 0, last, doc->Par(last)->Length, marker->Range);
        UpdateSectionRanges(*doc);
        doc->Sections.At(0)->HeadersFooters[hf] = marker->Handle;
        return marker;
    }
    TCellBox* CellBoxOf(TPar* p) { return static_cast<TCellBox*>(L(p, 0).Box->FindCellBox()); }
    static TIntRect OnPage(TBox* b)
    {
        const TIntPoint o = b->LocalToAncestorTwips({0, 0}, b->Page);
        return {o.X, o.Y, o.X + b->Width(), o.Y + b->Height()};
    }
    TPar* cell[2] = {};
    TPar* before = nullptr;
    TPar* after = nullptr;
};

TEST_F(CellShapeTest, ASquareShapeInACellWrapsThatCellsLinesOnly)
{
    // Without the shape: the lines of both cells and of the body text.
    Document(40, wmSquare, 2880, 2880, false);
    Run();
    ASSERT_EQ(Pages(), 1);
    const auto plain0 = Shot(cell[0]), plain1 = Shot(cell[1]), plainBefore = Shot(before), plainAfter = Shot(after);
    const int32_t plainAfterTop = plainAfter[0].Top;

    TShape* s = Document(40, wmSquare, 2880, 2880, true);
    Run();
    ASSERT_EQ(Pages(), 1);
    TPage* page = doc->Pages.At(0);
    ASSERT_EQ(s->Page, page);
    ASSERT_TRUE(page->Shapes->Contains(intptr_t(s->Handle)));
    // Placed at the top-left corner of the cell's content, now in page twips
    // and no longer tied to the cell's line box.
    EXPECT_EQ(ShapePlacementBox(s->Handle), nullptr);
    TCellBox* c0 = CellBoxOf(cell[0]);
    const TIntRect box0 = OnPage(c0);
    EXPECT_EQ(s->Rect.left, box0.Left + 108);
    EXPECT_EQ(s->Rect.top, box0.Top + 60);
    EXPECT_EQ(s->Rect.right - s->Rect.left, 2880);
    TIntRect wrap;
    ASSERT_TRUE(ShapeWrapRect(s->Handle, wrap));

    // The first cell's text keeps clear of the wrap rectangle: twelve rows
    // beside the 2880-twip shape, each only on its right, then full lines.
    int rowsBeside = 0, next = 0;
    for (int i = 0; i < LineCount(*cell[0]); ++i) {
        TLine& l = L(cell[0], i);
        EXPECT_EQ(l.First, next);
        next = l.First + l.Count;
        const TIntRect t = TextRectOnPage(l);
        if (t.Right <= t.Left)
            continue;
        EXPECT_FALSE(Intersects(t, wrap)) << "line " << i << " at " << t.Left << ", " << t.Top;
        if (t.Top < wrap.Bottom && wrap.Top < t.Bottom) {
            ++rowsBeside;
            EXPECT_GE(t.Left, wrap.Right);
        }
        EXPECT_LE(t.Right, box0.Right - 108) << "inside the cell";
    }
    EXPECT_EQ(next, cell[0]->Length);
    EXPECT_EQ(rowsBeside, 12);
    EXPECT_GT(LineCount(*cell[0]), int(plain0.size()));
    // The other cell and the body text before and after the table are laid out as without it.
    EXPECT_TRUE(Shot(cell[1]) == plain1);
    EXPECT_TRUE(Shot(before) == plainBefore) << "the shape's cell-relative rectangle is no page obstacle";
    const auto wrappedAfter = Shot(after);
    ASSERT_EQ(wrappedAfter.size(), plainAfter.size());
    for (size_t i = 0; i < plainAfter.size(); ++i) {
        EXPECT_EQ(wrappedAfter[i].Count, plainAfter[i].Count);
        EXPECT_EQ(wrappedAfter[i].X, plainAfter[i].X);
        EXPECT_EQ(wrappedAfter[i].Width, plainAfter[i].Width);
    }
    // The table is not pushed below the shape: it starts right after the body text.
    EXPECT_EQ(box0.Top, plainBefore.back().Top + 240);
    EXPECT_GT(wrappedAfter[0].Top, plainAfterTop) << "the first cell's wrapped lines make the row taller";
}

TEST_F(CellShapeTest, ACellGrowsToHoldTheBottomOfItsShape)
{
    struct Case {
        const char* name;
        int32_t mode;
        int32_t height;
    };
    const Case cases[] = {
        {"square", wmSquare, 2880},
        {"top and bottom", wmTopBottom, 2880},
        {"tight", wmTight, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShape* s = Document(2, c.mode, 1440, c.height, true);
        Run();
        ASSERT_EQ(Pages(), 1);
        ASSERT_NE(s->Page, nullptr);
        TCellBox* c0 = CellBoxOf(cell[0]);
        TCellBox* c1 = CellBoxOf(cell[1]);
        const TIntRect box0 = OnPage(c0), box1 = OnPage(c1);
        EXPECT_EQ(s->Rect.top, box0.Top + 60);
        EXPECT_EQ(s->Rect.bottom, s->Rect.top + c.height);
        // One line of text, yet the cell holds the whole shape, and its row with it.
        EXPECT_EQ(LineCount(*cell[0]), 1);
        EXPECT_GE(box0.Bottom, s->Rect.bottom);
        EXPECT_EQ(box1.Bottom, box0.Bottom);
        const TIntPoint a = L(after, 0).Box->LocalToAncestorTwips({0, L(after, 0).Top}, s->Page);
        EXPECT_GE(a.Y, s->Rect.bottom) << "the text after the table starts below the shape";
        EXPECT_EQ(a.Y, box0.Bottom);
    }
}

TEST_F(CellShapeTest, AShapeInFrontOfTheTextStaysWithItsCell)
{
    // No wrapping: the cell's lines and height are as without it, but the
    // shape still lands in the cell where it stands on the final layout.
    Document(40, wmNone, 2880, 720, false);
    Run();
    const auto plain0 = Shot(cell[0]);
    TShape* s = Document(40, wmNone, 2880, 720, true);
    Run();
    ASSERT_NE(s->Page, nullptr);
    const auto lines0 = Shot(cell[0]);
    ASSERT_EQ(lines0.size(), plain0.size());
    for (size_t i = 0; i < plain0.size(); ++i) {
        EXPECT_EQ(lines0[i].Top, plain0[i].Top);
        EXPECT_EQ(lines0[i].X, plain0[i].X);
    }
    const TIntRect box0 = OnPage(CellBoxOf(cell[0]));
    EXPECT_EQ(ShapePlacementBox(s->Handle), nullptr);
    EXPECT_TRUE(s->Rect == (RECT{box0.Left + 108, box0.Top + 60, box0.Left + 108 + 2880, box0.Top + 60 + 720}))
        << s->Rect.left << ", " << s->Rect.top;
}

TEST_F(CellShapeTest, ACellShapeFollowsItsCellWhenALaterShapeMovesTheTable)
{
    struct Case {
        int32_t mode;
        bool pressure; // released boxes are freed rather than pooled
    };
    for (const Case c : {Case{wmNone, false}, Case{wmSquare, false}, Case{wmNone, true}, Case{wmSquare, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.pressure ? ", memory pressure" : ""));
        const int32_t mode = c.mode;
        uint64_t (*const overLimit)() = []() -> uint64_t { return PoolMemoryLimit + 1; };
        SetMemoryInUseProbe(c.pressure ? overLimit : nullptr);
        TShape* s = Document(40, mode, 1440, 720, true);
        // A page-relative square shape anchored after the table stands over
        // the text before it: once it is placed, that text wraps and the
        // table starts lower than in the round that placed the cell's shape.
        TField* anchor;
        TShape* top = NewFloating(1440, 1440, wmSquare, wsBoth, anchor);
        top->Props->SetValue(spPosRelH, 1);
        top->Props->SetValue(spPosRelV, 1);
        TPar* last = Words(3, top, anchor, 0, icSpecial, DefaultParFormat);
        Run();
        ASSERT_EQ(Pages(), 1);
        ASSERT_EQ(top->Page, s->Page);
        EXPECT_GT(LineCount(*before), 2) << "the text before the table wraps around the later shape";
        EXPECT_EQ(PageOf(last), 0);
        const TIntRect box0 = OnPage(CellBoxOf(cell[0]));
        EXPECT_GE(box0.Top, top->Rect.bottom) << "the table stands below it";
        EXPECT_TRUE(s->Rect == (RECT{box0.Left + 108, box0.Top + 60, box0.Left + 108 + 1440, box0.Top + 60 + 720}))
            << s->Rect.left << ", " << s->Rect.top << " in a cell at " << box0.Left << ", " << box0.Top;
        SetMemoryInUseProbe(nullptr);
    }
}

}

namespace {

TEST_F(CellShapeTest, AShapeInAHeaderCellWrapsItsLinesAndTheHeaderHoldsIt)
{
    Pars(LinesPerPage + 10);
    // The header's shape is taller than its text.
    TShape* s;
    const auto marker = ShapeRowStory(hfHeader, 40, 2400, s);
    Run();
    ASSERT_GE(Pages(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TPage* page = doc->Pages.At(i);
        ASSERT_EQ(page->Shapes->Count(), 1);
        ASSERT_NE(page->ShapeRects, nullptr);
        TIntRect r;
        std::memcpy(&r, page->ShapeRects->Data(), sizeof r);
        // In the first cell's content, page-relative once the header is done.
        EXPECT_EQ(ShapePlacementBox(s->Handle), nullptr);
        EXPECT_EQ(r.Left, 1440 + 108);
        EXPECT_EQ(r.Top, 720 + 60);
        EXPECT_EQ(r.Bottom, r.Top + 2400);
        // The header grows to hold it, and the body starts below.
        ASSERT_NE(page->HeaderBox, nullptr);
        EXPECT_GE(page->HeaderBox->Bounds.Bottom, r.Bottom);
        TBox* band = FirstBand(i);
        ASSERT_NE(band, nullptr);
        EXPECT_GE(band->Bounds.Top, r.Bottom);
    }
    // The cell's lines, five words each, all stand beside the shape and
    // start right of its wrap rectangle (1440 + 180 twips into the cell's
    // content); the other cell's do not move.
    ASSERT_EQ(LineCount(*cell[0]), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(L(cell[0], i).Pos(0), Lp(1440 + 180)) << i;
    EXPECT_EQ(L(cell[1], 0).Pos(0), 0);
    doc->Sections.At(0)->HeadersFooters[hfHeader] = 0;
}

}

namespace {

TEST_F(CellShapeTest, AShapeStoredOutsideItsCellIsPushedBackInsideIt)
{
    // A 2880 x 720 shape stored at (x, y) of the first 4800-twip cell's
    // content (108 twips in from the cell's left, 60 down from its top, where
    // its line box starts; that box spans the cell's width).
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t left, top; // expected, relative to the cell box
    };
    const Case cases[] = {
        {"inside", 500, 100, 608, 160},
        {"past the right edge", 4000, 0, 4800 - 2880, 60},
        {"left of the cell", -3000, 0, 0, 60},
        {"above the line box", 0, -500, 108, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShape* s = Document(40, wmNone, 2880, 720, true);
        s->Props->Stored = RECT{c.x, c.y, c.x + 2880, c.y + 720};
        Run();
        ASSERT_NE(s->Page, nullptr);
        const TIntRect box0 = OnPage(CellBoxOf(cell[0]));
        EXPECT_EQ(s->Rect.left - box0.Left, c.left);
        EXPECT_EQ(s->Rect.top - box0.Top, c.top);
        EXPECT_EQ(s->Rect.right - s->Rect.left, 2880);
        EXPECT_EQ(s->Rect.bottom - s->Rect.top, 720);
    }
}

}

namespace {

TEST_F(CellShapeTest, AShapeTallerThanThePageInACellAtThePageTopStillLetsTheTextGoOn)
{
    TField* anchor;
    TShape* s = NewFloating(0, 0, wmSquare, wsBoth, anchor);
    s->Props->Stored = RECT{0, 0, 1440, 20000};
    ShapeRow(4, 4, s, anchor, 0);
    after = Words(30, nullptr, nullptr, 0, icSpecial, DefaultParFormat);
    Run();
    ASSERT_NE(s->Page, nullptr);
    EXPECT_EQ(s->Page->PageIndex, 0);
    ASSERT_EQ(PageOf(cell[0]), 0);
    EXPECT_EQ(PageOf(cell[1]), 0);
    // The cell takes the whole page; the text after the table goes on on the next.
    const TIntRect box0 = OnPage(CellBoxOf(cell[0]));
    EXPECT_EQ(box0.Bottom, 15840 - 1440);
    EXPECT_EQ(PageOf(after), 1);
    EXPECT_EQ(Pages(), 2);
}

}

namespace {

TEST_F(CellShapeTest, AShapeInAFooterCellStaysInItsCellWhenTheFooterIsStackedFromTheBottom)
{
    // The footer's room is the 720 twips above its distance from the page
    // bottom; a row of 60 + h twips is moved down into it, or the whole
    // footer up when the row is taller.
    for (const int32_t h : {480, 1440}) {
        SCOPED_TRACE(h);
        TearDown();
        SetUp();
        Pars(3);
        TShape* s;
        const auto marker = ShapeRowStory(hfFooter, 2, h, s);
        Run();
        ASSERT_EQ(Pages(), 1);
        TPage* page = doc->Pages.At(0);
        ASSERT_EQ(page->Shapes->Count(), 1);
        ASSERT_NE(page->FooterBox, nullptr);
        TIntRect r;
        std::memcpy(&r, page->ShapeRects->Data(), sizeof r);
        // The row ends at the footer's bottom, and the shape with it.
        EXPECT_EQ(page->FooterBox->Bounds.Bottom, 15840 - 720);
        EXPECT_EQ(r.Left, 1440 + 108);
        EXPECT_EQ(r.Bottom, 15840 - 720);
        EXPECT_EQ(r.Top, r.Bottom - h);
        // Laid out again for painting, the shape stays in place.
        for (int k = 0; k < 2; ++k)
            RelayoutHeaderFooter(page, marker.get());
        EXPECT_TRUE(s->Rect == (RECT{r.Left, r.Top, r.Right, r.Bottom}))
            << s->Rect.left << ", " << s->Rect.top;
        ReleaseChildBoxes(page->FooterBox);
        doc->Sections.At(0)->HeadersFooters[hfFooter] = 0;
    }
}

}

namespace {

TEST_F(CellShapeTest, AFooterShapeOutsideTablesFollowsItsParagraphDownIntoTheFooter)
{
    Pars(3);
    const int32_t mainCount = doc->Paragraphs->Count();
    TField* anchor;
    TShape* s = NewFloating(0, 0, wmNone, wsBoth, anchor);
    s->Props->Stored = RECT{0, 0, 1440, 240};
    Words(2, s, anchor, 0, icSpecial, DefaultParFormat);
    doc->StorySize[stMain] = mainCount;
    doc->StorySize[stHeaders] = 1;
    std::unique_ptr<TField> marker(NewFieldOfKind(mkHeaderFooter));
    SetDocRange(mainCount, 0, mainCount, doc->Par(mainCount)->Length, marker->Range);
    UpdateSectionRanges(*doc);
    doc->Sections.At(0)->HeadersFooters[hfFooter] = marker->Handle;
    Run();
    ASSERT_EQ(Pages(), 1);
    TPage* page = doc->Pages.At(0);
    ASSERT_EQ(page->Shapes->Count(), 1);
    TIntRect r;
    std::memcpy(&r, page->ShapeRects->Data(), sizeof r);
    // The footer's one line stands at the bottom of its 720-twip room; the
    // shape, relative to the paragraph, stands beside it.
    EXPECT_EQ(r.Top, 15840 - 720 - 240);
    EXPECT_EQ(r.Left, 1440);
    RelayoutHeaderFooter(page, marker.get());
    EXPECT_EQ(s->Rect.top, r.Top);
    ReleaseChildBoxes(page->FooterBox);
    doc->Sections.At(0)->HeadersFooters[hfFooter] = 0;
}

}

namespace {

TEST_F(ShapeFlowTest, AnInlinePictureMadeFloatingInTheNextColumnStaysWhereItStood)
{
    // A paragraph that starts low in the first column and goes on in the
    // second, with an inline picture in a line of the second column.
    TSection* first = TwoColumnSection();
    Pars(20);
    TShape* s = new TShape(doc);
    doc->Shapes->Add(s);
    s->Props->NaturalWidth = 150;
    s->Props->NaturalHeight = 150;
    TPar* p = NewParagraph(doc);
    p->Format = DefaultParFormat;
    for (int i = 0; i < 60; ++i) {
        p->AppendText(u"x");
        if (i == 30) {
            p->AppendText(u"ab");
            p->AppendCode(icObject, s->Handle);
            p->AppendText(u"c");
        }
        p->AppendCode(icSpecial, i + 1 < 60 ? scLineBreak : scParMark);
    }
    AddToMainStory(p);
    SectionBreak(first);
    Lines(1);
    Run();
    ASSERT_EQ(s->AnchorPar, p);
    TPage* page = doc->Pages.At(0);
    TBox* band = FirstBand(0);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->Count(), 2);
    const int32_t li = LineIndexOfChar(*p, s->AnchorOffset, 0x7FFFFFFF, false);
    TLine& anchor = L(p, li);
    ASSERT_EQ(L(p, 0).Box->GetColumn(), band->Child(0));
    ASSERT_EQ(anchor.Box->GetColumn(), band->Child(1));
    ASSERT_EQ(L(p, li - 1).Box, anchor.Box); // not its column's first line
    const TIntPoint origin = anchor.Box->LocalToAncestorTwips({anchor.Box->Margins.Left, anchor.Top}, page);
    const int32_t baseline =
        origin.Y + SpaceAbove(anchor) + LayoutUnitsToTwips(*doc, PixelsToTwips(anchor.Ascent));
    const int32_t x = origin.X + PixelsToTwips(GetCharX(anchor, s->AnchorOffset - anchor.First));

    SetShapeWrapStyle(*s, wstSquare);
    ASSERT_EQ(s->Props->WrapMode, wmSquare);
    // Placed for its line as the flow places it: where the picture stood,
    // its bottom on the baseline.
    PositionShapeForLine(s->Handle, anchor.Box, &anchor);
    EXPECT_EQ(s->Rect.left, x);
    EXPECT_EQ(s->Rect.bottom, baseline);
    EXPECT_EQ(s->Rect.bottom - s->Rect.top, 150);
}

}

namespace {

TEST_F(ShapeFlowTest, TheAnchorLineIsFoundByPaginatingOnAndTheSearchEndsWithTheDocument)
{
    Pars(54 * 20); // twenty pages
    TPar* far = doc->Paragraphs.At(54 * 5 + 3);
    TShape s(doc);
    s.AnchorPar = far;
    s.AnchorOffset = 0;
    ClearPages(*doc);
    Paginate(*doc, 0, 1);
    ASSERT_LT(Pages(), 4);
    EXPECT_FALSE(ShapeIsPlaced(s));
    TLine* l = GetAnchorLine(s);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l, &L(far, 0));
    ASSERT_NE(l->Box, nullptr);
    EXPECT_EQ(l->Box->Page->PageIndex, 5);
    EXPECT_LT(Pages(), 20); // no further than needed, in steps of eight pages

    // An anchor that no page shows: pagination runs to the end and stops.
    TPar* loose = NewParagraph(doc);
    loose->Format = DefaultParFormat;
    loose->AppendText(u"x");
    loose->AppendCode(icSpecial, scParMark);
    TShape t(doc);
    t.AnchorPar = loose;
    EXPECT_EQ(GetAnchorLine(t), nullptr);
    EXPECT_EQ(Pages(), 20);
    delete loose;
}

}

namespace {

TEST_F(ShapeLayoutTest, AContourOfMoreRectanglesThanTheFlowTakesLeavesNoPartOfTheShapeOpen)
{
    InstallShapeLayoutServices();
    // A disc's contour in tight wrapping: many region bands.
    std::vector<int32_t> xy;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * 3.14159265358979 * i / 24;
        xy.push_back(int32_t(10800 + 10000 * std::cos(a)));
        xy.push_back(int32_t(10800 + 10000 * std::sin(a)));
    }
    shape->Props->SetWrapPolygon(xy.data(), 24);
    shape->Props->WrapMode = wmTight;
    shape->Props->SetValue(spWrapDistLeft, 0);
    shape->Props->SetValue(spWrapDistRight, 0);
    shape->Rect = RECT{1000, 2000, 1000 + 2880, 2000 + 2880};
    const int all = shape->GetWrapRegion();
    ASSERT_GT(all, 8);
    std::vector<RECT> region(shape->WrapRegionRects(), shape->WrapRegionRects() + all);
    TIntRect rects[8];
    const int n = ShapeWrapPolygonRects(shape->Handle, rects, 8);
    EXPECT_EQ(n, 8);
    // Every band of the region lies inside a rectangle handed out.
    for (const RECT& b : region) {
        const TIntRect r{1000 + b.left * 8, 2000 + b.top * 8, 1000 + b.right * 8, 2000 + b.bottom * 8};
        bool covered = false;
        for (int k = 0; k < n && !covered; ++k)
            covered = rects[k].Left <= r.Left && rects[k].Top <= r.Top && rects[k].Right >= r.Right &&
                      rects[k].Bottom >= r.Bottom;
        EXPECT_TRUE(covered) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
    // With room for all, each band comes out as it is.
    std::vector<TIntRect> roomy(size_t(all) + 4);
    EXPECT_EQ(ShapeWrapPolygonRects(shape->Handle, roomy.data(), all + 4), all);
}

}
