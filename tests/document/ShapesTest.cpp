/*
 * Checks picture shapes of a document from their stored properties down to pixels on a canvas.
 * Most tests follow one path: picture bytes become a TShape, directly or through
 * CreatePictureShape, its Props and Picture are changed or drawn, and the resulting numbers, files
 * or pixels are compared. Sizes and places are in twips, 15 to a pixel; wrap polygons count 21600
 * units across the shape. The document, the picture memory total and ShapeServices outlive single
 * steps, so tests that change the shared settings put them back. The later tests need the memory
 * total to return to 0 once earlier shapes are gone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/Handles.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/UndoRecords.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/PNG.h"
#include "platform/Jpeg.h"
#include "platform/Metafile.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Region.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "tests/support/PixelCanvas.h"
#include "tests/support/TestSupport.h"

namespace {

// A PNG file image of w x h pixels; ink(x, y) chooses black over white.
template <class Ink>
std::vector<uint8_t> MakePng(int w, int h, Ink ink, COLORREF color = 0)
{
    // The picture is encoded as 24-bit colour. The ink colour is a COLORREF with red in the low
    // byte, so 0x0000FF gives red ink, not blue.
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            png.SetPixel(x, y, ink(x, y) ? color : COLORREF(0xFFFFFF));
    TMemoryStream out;
    png.SaveToStream(&out);
    auto* p = static_cast<const uint8_t*>(out.Memory());
    // The braces copy the range p to p + Size into a new vector. The copy is needed because p
    // points into the stream's own memory, which goes when out is destroyed at the return.
    return {p, p + out.Size()};
}

std::vector<uint8_t> WhitePng(int w, int h)
{
    // The ink function never answers true, so the ink colour plays no part. Tests use this picture
    // where just the size or the bytes matter.
    return MakePng(w, h, [](int, int) { return false; });
}

bool FileExists(const std::u16string& name)
{
    // lstat looks at the name itself and does not follow a link, so a link whose target is gone
    // still counts as an existing file.
    struct stat st;
    return ::lstat(zrv::platform::Utf16ToUtf8(name).c_str(), &st) == 0;
}

// Gives each test a fresh document. Shapes declared in a test body are destroyed when the body
// ends, before TearDown resets the picture tracking; shapes held through doc are still there at
// that point, because doc goes with the fixture afterwards.
class ShapesTest : public ::testing::Test {
protected:
    void SetUp() override { doc = std::make_unique<TDoc>(false); }
    void TearDown() override { ResetPictureTracking(); }
    std::unique_ptr<TDoc> doc;
};

TEST_F(ShapesTest, NewShapeHoldsOnlyThePictureFrameTypeAndDefaultsAnswerWithoutPairs)
{
    // A TShape starts with one stored pair, type 75, whereas a bare TShapeProps starts with none.
    // The position and distance read below therefore come from the defaults.
    TShape s(doc.get());
    ASSERT_EQ(s.Props->PairCount(), 1);
    EXPECT_EQ(s.Props->PairNumber(0), spShapeType);
    EXPECT_EQ(s.Props->PairValue(0), 75);
    EXPECT_EQ(s.Props->GetValue(spPosRelH), 2);
    EXPECT_EQ(s.Props->GetValue(spWrapDistLeft), 114305);
    // This property has no default value to answer with, so GetValue reports ShapeUndefined.
    // Callers have to test for that before using the number.
    EXPECT_EQ(s.Props->GetValue(spPib), ShapeUndefined);
    EXPECT_EQ(s.Props->ScaleX, 100);
    EXPECT_EQ(s.Props->ScaleY, 100);
    EXPECT_EQ(s.Props->Stored.left, ShapeUndefined);
    EXPECT_EQ(s.Props->Stored.bottom, ShapeUndefined);
    EXPECT_EQ(s.Picture->Kind, gkNone);
    EXPECT_EQ(s.Picture->Unloaded, 1);
    EXPECT_EQ(s.Picture->MappingMode, 8);
    // Code 27 and the anchor marker name the shape by handle.
    EXPECT_EQ(ShapeOfHandle(s.Handle), &s);
    EXPECT_EQ(HandleKind(s.Handle), hkShape);
}

TEST_F(ShapesTest, SetValueStoresOnlyNonDefaultsExceptTheTwoExplicitChoices)
{
    // The list under test is flat: number, value, number, value, in ascending order of the
    // numbers. Binary searches or merges by other code may lean on that order, so each step
    // compares the whole list and not just one value.
    TShapeProps p;
    struct Step {
        int32_t number, value;
        std::vector<intptr_t> pairs; // the list after the step
    };
    // The steps build on each other, so their order matters. Position 911 goes in before 912
    // although it is set later, and setting 912 back to its default of 2 takes its pair out again.
    const Step steps[] = {
        {spPosRelH, 1, {912, 1}},
        {spPosH, 3, {911, 3, 912, 1}},
        {spPosRelH, 2, {911, 3}},                   // the default removes the pair
        {spLayoutInCell, 1, {911, 3, 944, 1}},      // kept although it is the default
        {spLockAspectRatio, 0, {120, 0, 911, 3, 944, 1}},
        {spShapeType, 75, {1, 75, 120, 0, 911, 3, 944, 1}},
        {spPosH, ShapeUndefined, {1, 75, 120, 0, 944, 1}},
        {5000, 7, {1, 75, 120, 0, 944, 1, 5000, 7}}, // unknown numbers are kept in order
        {spLayoutInCell, ShapeUndefined, {1, 75, 120, 0, 5000, 7}},
        {spFillColor, 0xFFFFFF, {1, 75, 120, 0, 5000, 7}},
        {spPib, ShapeUndefined, {1, 75, 120, 0, 5000, 7}},
    };
    for (const Step& st : steps) {
        p.SetValue(st.number, st.value);
        std::vector<intptr_t> got;
        // Count() counts single integers, not pairs: after the second step it is 4 for two pairs.
        // PairCount() is the call that counts pairs.
        for (int i = 0; i < p.Count(); ++i)
            got.push_back(p.Int(i));
        EXPECT_EQ(got, st.pairs) << st.number << " = " << st.value;
    }
    EXPECT_TRUE(p.HasValue(5000));
    EXPECT_EQ(p.GetValue(5000), 7);
    // After the removal GetValue still answers 0, now from the default. HasValue is what tells an
    // explicit 0 from an absent pair.
    p.RemoveValue(spLockAspectRatio);
    EXPECT_FALSE(p.HasValue(spLockAspectRatio));
    EXPECT_EQ(p.GetValue(spLockAspectRatio), 0);
}

TEST_F(ShapesTest, TextFormNamesKnownPairsInListOrder)
{
    TShapeProps p;
    // Add appends raw integers and goes round the ordering and default rules of SetValue. That
    // allows number 900 to stand after 4000 below, which shows that the text follows the list and
    // does not sort it.
    p.Add(intptr_t(1));
    p.Add(intptr_t(75));
    p.Add(intptr_t(911));
    p.Add(intptr_t(2));
    p.Add(intptr_t(4000));
    p.Add(intptr_t(-5));
    // Number 4000 has no name, so its pair is left out of the text and the pairs around it are
    // still written.
    EXPECT_EQ(p.GetRtfPropertyText(), "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posh}{\\sv 2}}");
    p.Add(intptr_t(900));
    p.Add(intptr_t(-12));
    EXPECT_EQ(p.GetRtfPropertyText(),
              "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posh}{\\sv 2}}{\\sp{\\sn dxWrapDistLeft}{\\sv -12}}");
}

TEST_F(ShapesTest, EqualsAndAssignCoverEveryFieldButTheWriterId)
{
    TShapeProps a, b;
    a.SetValue(spPosH, 2);
    a.NaturalWidth = 1440;
    a.WrapMode = wmTight;
    // Three points as x, y pairs: top left, top right and bottom middle of the 21600-unit square.
    const int32_t poly[6] = {0, 0, 21600, 0, 10800, 21600};
    a.SetWrapPolygon(poly, 3);
    a.Stored = RECT{1, 2, 3, 4};
    // This id is neither copied nor compared: after Assign a holds 9 and b holds 0, yet the two
    // are equal.
    a.WriterShapeId = 9;
    EXPECT_FALSE(a.Equals(b));
    b.Assign(a);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(b.WriterShapeId, 0);
    b.ZOrder = 3;
    EXPECT_FALSE(a.Equals(b));
    // Puts the stacking order back to a's value so that the polygon is the single difference left
    // for the next comparison.
    b.ZOrder = 0;
    // Flips one bit in b's polygon. The two then differ, which also proves that Assign gave b a
    // buffer of its own; with a shared one the change would show in a as well and they would stay
    // equal.
    b.WrapPolygon->Data()[0] ^= 1;
    EXPECT_FALSE(a.Equals(b));
}

TEST_F(ShapesTest, OwnWrapPolygonNeedsThreePointsAndIsNotTheDefaultSquare)
{
    TShapeProps p;
    EXPECT_FALSE(p.HasWrapPolygon());
    // Writes the default square straight into the polygon memory. The memory is no longer empty,
    // but its content is recognised as the default, so it does not count as the shape's own
    // polygon.
    WriteDefaultWrapPolygon(p.WrapPolygon);
    EXPECT_FALSE(p.HasWrapPolygon());
    const int32_t two[4] = {0, 0, 5, 5};
    p.SetWrapPolygon(two, 2);
    EXPECT_FALSE(p.HasWrapPolygon());
    // Three points are the fewest that enclose an area, and they are enough to count as a polygon
    // of the shape's own.
    const int32_t tri[6] = {0, 0, 21600, 0, 0, 21600};
    p.SetWrapPolygon(tri, 3);
    EXPECT_TRUE(p.HasWrapPolygon());
}

TEST_F(ShapesTest, FloatingPictureBecomesInlineKeepingItsDisplayedSize)
{
    const auto png = WhitePng(96, 96);
    // CreatePictureShape measures the picture and also enters the shape in doc->Shapes. A test
    // that takes it out again with Remove has to delete it itself.
    TShape* s = CreatePictureShape(*doc, gkPng, png.data(), int64_t(png.size()));
    EXPECT_EQ(doc->Shapes->Count(), 1);
    EXPECT_EQ(s->Props->NaturalWidth, 1440);
    s->Props->WrapMode = wmSquare;
    // The frame is 2880 by 1440 twips and the 96-pixel picture is 1440 by 1440, so the inline
    // scales must come out as 2880 / 1440 = 200 percent and 1440 / 1440 = 100 percent.
    s->Props->Stored = RECT{100, 200, 100 + 2880, 200 + 1440};
    s->Props->SetValue(spLockAspectRatio, 1);
    s->Props->SetValue(spPosH, 2);
    s->Props->SetValue(5000, 1);
    s->Props->NaturalWidth = 0; // recomputed from the picture
    // Going inline turns the stored rectangle into scales, empties the rectangle and drops pairs
    // that have a meaning for floating shapes alone, here the position and the shape type. The
    // aspect lock is kept because it applies to inline pictures too.
    s->Props->ChangeWrapMode(*s, wmInline);
    EXPECT_EQ(s->Props->NaturalWidth, 1440);
    EXPECT_EQ(s->Props->NaturalHeight, 1440);
    EXPECT_EQ(s->Props->ScaleX, 200);
    EXPECT_EQ(s->Props->ScaleY, 100);
    EXPECT_TRUE(s->Props->Stored == (RECT{0, 0, 0, 0}));
    EXPECT_EQ(s->Props->GetValue(spLockAspectRatio), 1);
    EXPECT_FALSE(s->Props->HasValue(spPosH));
    EXPECT_FALSE(s->Props->HasValue(spShapeType));
    EXPECT_TRUE(s->Props->HasValue(5000)); // unknown numbers stay
}

TEST_F(ShapesTest, InlinePictureFloatsWhereItStoodAsAPictureFrame)
{
    const auto png = WhitePng(96, 48);
    TShape* s = CreatePictureShape(*doc, gkPng, png.data(), int64_t(png.size()));
    auto* par = new TPar(doc.get());
    doc->Paragraphs->Add(par);
    SetParAttr(par->Format, ppAlign, paCenter);
    // The anchor paragraph supplies the horizontal position: its centred alignment becomes the
    // value 2 of spPosH.
    s->AnchorPar = par;
    s->Props->RemoveValue(spShapeType);
    // A type other than 75, to show that floating replaces it and does not just fill in an absent
    // one.
    s->Props->SetValue(spShapeType, 202);
    s->Props->ScaleX = 50;
    s->Props->ScaleY = 200;
    // While FitMark is set, FittedScale counts for both directions and the 50 and 200 above are
    // ignored.
    s->Props->FitMark = 1;
    s->Props->FittedScale = 80;
    // ShapeServices is shared by the whole program. The old function is put back before the first
    // ASSERT, because a failing ASSERT returns from the test and would leave the replacement in
    // place for the tests that follow.
    const auto saved = ShapeServices.InlinePosition;
    ShapeServices.InlinePosition = [](TShape&, int32_t& left, int32_t& top) {
        left = 300;
        top = -20;
        return true;
    };
    // The 96 x 48 pixels are 1440 x 720 twips, at 80 percent 1152 x 576. Placed at 300, -20 by the
    // replaced function, the frame becomes {300, -20, 1452, 556}.
    s->Props->ChangeWrapMode(*s, wmSquare);
    ShapeServices.InlinePosition = saved;
    ASSERT_GE(s->Props->PairCount(), 3);
    EXPECT_EQ(s->Props->PairNumber(0), spShapeType);
    EXPECT_EQ(s->Props->PairValue(0), 75);
    EXPECT_EQ(s->Props->GetValue(spPosH), 2);           // from the centred paragraph
    EXPECT_EQ(s->Props->PairValue(s->Props->PairCount() - 1), 1); // fLayoutInCell 1
    EXPECT_TRUE(s->Props->HasValue(spLayoutInCell));
    // The fitted scale replaced both scales.
    EXPECT_TRUE(s->Props->Stored == (RECT{300, -20, 300 + 1440 * 80 / 100, -20 + 720 * 80 / 100}));
    EXPECT_EQ(s->Props->FitMark, 0);
    // Other combinations change nothing.
    TShapeProps before;
    before.Assign(*s->Props);
    s->Props->WrapMode = wmSquare;
    before.WrapMode = wmSquare;
    // From one floating mode to another this call does nothing, and even WrapMode keeps its old
    // value. Code that wants the new mode has to store it itself.
    s->Props->ChangeWrapMode(*s, wmTight);
    EXPECT_TRUE(s->Props->Equals(before));
}

TEST_F(ShapesTest, WrapRectanglesByModeAndSide)
{
    TShape s(doc.get());
    s.Rect = RECT{3000, 1000, 5000, 2000};
    s.Props->SetValue(spWrapDistLeft, 635 * 10);
    // The distances are divided by 635 to get twips, dropping the remainder: 635 * 20 + 634 still
    // gives 20 twips, not 21.
    s.Props->SetValue(spWrapDistRight, 635 * 20 + 634); // truncated
    s.Props->SetValue(spWrapDistTop, 635 * 30);
    s.Props->SetValue(spWrapDistBottom, 635 * 40);
    struct Case {
        int32_t mode, side;
        RECT rect;
    };
    const int32_t pw = 12240;
    // With distances of 10, 20, 30 and 40 twips the square case grows {3000, 1000, 5000, 2000} to
    // {2990, 970, 5020, 2040}. The side names where text may stand, so the opposite side is
    // blocked out to the page edge: 0 on the left or pw on the right. Top-and-bottom takes the
    // full width whatever the side. Tight and through use just the horizontal distances, and mode
    // none leaves the rectangle alone.
    const Case cases[] = {
        {wmTopBottom, wsBoth, {0, 970, pw, 2040}},
        {wmTopBottom, wsRight, {0, 970, pw, 2040}},
        {wmSquare, wsBoth, {2990, 970, 5020, 2040}},
        {wmSquare, wsLeft, {2990, 970, pw, 2040}},
        {wmSquare, wsRight, {0, 970, 5020, 2040}},
        {wmSquare, wsLargest, {0, 970, 5020, 2040}}, // more room on the right
        {wmTight, wsBoth, {2990, 1000, 5020, 2000}},
        {wmThrough, wsRight, {0, 1000, 5020, 2000}},
        {wmNone, wsBoth, {3000, 1000, 5000, 2000}},
    };
    for (const Case& c : cases) {
        s.Props->WrapMode = c.mode;
        s.Props->WrapSide = c.side;
        // ExtendWrapRect widens its argument in place, so it gets a copy and s.Rect stays the same
        // for the next case.
        RECT r = s.Rect;
        s.ExtendWrapRect(r, pw);
        EXPECT_TRUE(r == c.rect) << c.mode << "/" << c.side << ": " << r.left << "," << r.top << "," << r.right
                                 << "," << r.bottom;
    }
    // Largest side with more room on the left blocks the right.
    s.Rect = RECT{8000, 1000, 10000, 2000};
    s.Props->WrapMode = wmSquare;
    s.Props->WrapSide = wsLargest;
    RECT r = s.Rect;
    s.ExtendWrapRect(r, pw);
    // There are 8000 twips free on the left and 12240 - 10000 = 2240 on the right. Text goes to
    // the left, 10 twips away from the shape, and the right is blocked up to the page edge.
    EXPECT_EQ(r.left, 7990);
    EXPECT_EQ(r.right, pw);
    // The Draft views wrap tight, through and none as square.
    doc->ViewKind = 1;
    s.Props->WrapMode = wmNone;
    // The stored mode is still none; GetWrapMode translates it for the current view. Layout code
    // has to ask GetWrapMode and not read the field.
    EXPECT_EQ(s.GetWrapMode(), wmSquare);
    s.Props->WrapMode = wmTopBottom;
    EXPECT_EQ(s.GetWrapMode(), wmTopBottom);
    // An inline picture stays inline: counting it as square would make it an
    // obstacle in Draft views and let the writers save it as floating.
    s.Props->WrapMode = wmInline;
    EXPECT_EQ(s.GetWrapMode(), wmInline);
}

TEST_F(ShapesTest, WrapRegionOfTheDefaultSquareIsOneRectangleInEightTwipUnits)
{
    TShape s(doc.get());
    s.Props->WrapMode = wmTight;
    s.Rect = RECT{500, 700, 500 + 1440, 700 + 1440};
    ASSERT_EQ(s.GetWrapRegion(), 1);
    // The region is relative to the shape's own corner, so 500 and 700 do not appear in it, and
    // 1440 twips / 8 = 180 units.
    EXPECT_TRUE(s.WrapRegionRects()[0] == (RECT{0, 0, 180, 180}));
    EXPECT_TRUE(s.Flags & shWrapRegionValid);
    // Cached until the property list is replaced.
    s.Rect = RECT{0, 0, 2880, 2880};
    // Changing Rect alone does not rebuild the region: it keeps 180 although 2880 / 8 would be
    // 360. Code that resizes a shape must see to it that the cached region is dropped.
    EXPECT_EQ(s.GetWrapRegion(), 1);
    EXPECT_EQ(s.WrapRegionRects()[0].right, 180);
    TShapeProps p;
    p.Assign(*s.Props);
    // The list handed over is an equal copy, and the cache is dropped all the same: the
    // replacement counts, not a difference in the values.
    s.SetProps(p);
    EXPECT_EQ(s.GetWrapRegion(), 1);
    EXPECT_EQ(s.WrapRegionRects()[0].right, 360);
}

TEST_F(ShapesTest, TightWrappingFillsTheNotchThroughLeavesItOpen)
{
    // A U shape: the notch is open at the top between x 1/3 and 2/3.
    const int32_t u[] = {0, 0, 7200, 0, 7200, 14400, 14400, 14400, 14400, 0, 21600, 0, 21600, 21600, 0, 21600};
    // Each mode gets a shape of its own, since a shape keeps the region it has once computed. The
    // rectangles are copied into a vector because they belong to s, which is destroyed at the end
    // of the lambda.
    auto regionOf = [&](int32_t mode) {
        TShape s(doc.get());
        s.Props->SetWrapPolygon(u, 8);
        s.Props->WrapMode = mode;
        s.Rect = RECT{0, 0, 2880, 2880};
        const int n = s.GetWrapRegion();
        return std::vector<RECT>(s.WrapRegionRects(), s.WrapRegionRects() + n);
    };
    const auto through = regionOf(wmThrough);
    const auto tight = regionOf(wmTight);
    // The shape is 2880 / 8 = 360 units wide, so the thirds fall at 120 and 240: posts at 0 to 120
    // and 240 to 360, and the base under 240.
    ASSERT_EQ(through.size(), 3u); // two posts and the base
    EXPECT_GT(tight.size(), through.size());
    bool filled = false;
    // Tight wrapping adds a rectangle that covers exactly the notch, x 120 to 240 and y 0 to 240,
    // so no line of text can start inside it.
    for (const RECT& r : tight)
        if (r.left == 120 && r.right == 240 && r.top == 0 && r.bottom == 240)
            filled = true;
    EXPECT_TRUE(filled);
    // The condition is an overlap test against the notch. No rectangle of the through region may
    // reach into it, or text would be kept out of the opening.
    for (const RECT& r : through)
        EXPECT_FALSE(r.left < 240 && r.right > 120 && r.top < 240) << r.left << "," << r.right;
}

TEST_F(ShapesTest, WrapBoundsTakeInTheOwnPolygon)
{
    TShape s(doc.get());
    s.Rect = RECT{1000, 1000, 3160, 3160};
    EXPECT_TRUE(s.GetWrapBounds() == s.Rect);
    // Polygon points may lie outside the 21600-unit square. The shape is 2160 twips wide and high,
    // so ten units make one twip: -10800 lies 1080 twips left of the shape and 43200 lies 4320
    // twips below its top.
    const int32_t poly[] = {-10800, 0, 21600, 0, 21600, 43200};
    s.Props->SetWrapPolygon(poly, 3);
    // The bounds become {-80, 1000, 3160, 5320}. The left edge goes negative and is not cut off at
    // 0.
    EXPECT_TRUE(s.GetWrapBounds() == (RECT{1000 - 1080, 1000, 3160, 1000 + 4320}));
}

TEST_F(ShapesTest, ContourOfAWhitePictureIsTheDefaultSquareAndOfADiscHugsIt)
{
    TMemory out;
    TBitmap white;
    white.SetPixelFormat(pf24bit);
    // Nothing is drawn on this bitmap. With no ink to follow, the contour falls back to the
    // default square.
    white.SetSize(120, 80);
    ComputeBitmapWrapContour(&white, &out);
    // Four points of two 32-bit integers each make 32 bytes. They start at the top right corner
    // and run clockwise.
    ASSERT_EQ(out.Length(), 32);
    const int32_t* sq = reinterpret_cast<const int32_t*>(out.Data());
    EXPECT_EQ(std::vector<int32_t>(sq, sq + 8), (std::vector<int32_t>{21600, 0, 21600, 21600, 0, 21600, 0, 0}));

    const auto png = MakePng(200, 200, [](int x, int y) { return (x - 100) * (x - 100) + (y - 100) * (y - 100) < 70 * 70; });
    TShape s(doc.get());
    s.Picture->Kind = gkPng;
    s.Picture->SetSourceBytes(png.data(), int64_t(png.size()));
    // The same buffer is used again and has to be replaced, not appended to: a corner left over
    // from the square lies about 15270 units from the centre and would fail the distance check
    // below.
    s.Picture->ComputeWrapContour(&out);
    const int n = out.Length() / 8;
    // A disc needs a fair number of points to look round, while simplifying has to keep the count
    // under 100.
    EXPECT_GE(n, 12);
    EXPECT_LE(n, 99);
    const int32_t* p = reinterpret_cast<const int32_t*>(out.Data());
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(p[2 * i], 0);
        EXPECT_LE(p[2 * i], 21600);
        EXPECT_GE(p[2 * i + 1], 0);
        EXPECT_LE(p[2 * i + 1], 21600);
        // Near the disc's rim (radius 70 of 200 = 7560 units around 10800).
        const double dx = p[2 * i] - 10800.0, dy = p[2 * i + 1] - 10800.0;
        const double d = std::sqrt(dx * dx + dy * dy);
        // One pixel is 21600 / 200 = 108 units. The limits therefore allow a contour from about 14
        // pixels inside the rim to 19 pixels outside it.
        EXPECT_GT(d, 6000) << i;
        EXPECT_LT(d, 9600) << i;
    }
}

TEST_F(ShapesTest, WrapStylesOfTheFormatDialogSetModeBehindTextAndContour)
{
    const auto disc = MakePng(100, 100, [](int x, int y) { return (x - 50) * (x - 50) + (y - 50) * (y - 50) < 30 * 30; });
    TShape* s = CreatePictureShape(*doc, gkPng, disc.data(), int64_t(disc.size()));
    // 100 pixels are 1500 twips; at 50 percent the picture shows at 750 twips, the size each later
    // step has to keep.
    s->Props->ScaleX = s->Props->ScaleY = 50;
    // Pretends that a region has been computed, so that the test can see the style change drop it.
    s->Flags |= shWrapRegionValid;
    // Inline to tight: floating as a picture frame, behind the text, with the
    // picture's contour as its polygon.
    SetShapeWrapStyle(*s, wstTight);
    EXPECT_EQ(s->Props->WrapMode, wmTight);
    EXPECT_EQ(s->Props->PairNumber(0), spShapeType);
    EXPECT_EQ(s->Props->GetValue(spBehindDocument), 1);
    EXPECT_TRUE(s->Props->HasWrapPolygon());
    // Eight points or more show that the polygon follows the disc; the default square has four.
    EXPECT_GE(s->Props->WrapPointCount(), 8);
    EXPECT_TRUE(s->Props->Stored == (RECT{0, 0, 750, 750}));
    EXPECT_FALSE(s->Flags & shWrapRegionValid);
    EXPECT_TRUE(s->IsBehindText());
    // A polygon of its own is kept when through is chosen.
    const int32_t tri[6] = {0, 0, 21600, 0, 0, 21600};
    // The replacement has three points, so the count below tells whether the style change kept it
    // or computed the contour again.
    s->Props->SetWrapPolygon(tri, 3);
    SetShapeWrapStyle(*s, wstThrough);
    EXPECT_EQ(s->Props->WrapMode, wmThrough);
    EXPECT_EQ(s->Props->WrapPointCount(), 3);
    // Square and top-and-bottom remove the pair; behind and in front of the
    // text are both mode 3, with and without it.
    struct Case {
        int32_t style, mode, behind;
    } cases[] = {{wstSquare, wmSquare, 0},         {wstBehindText, wmNone, 1},  {wstTopBottom, wmTopBottom, 0},
                 {wstBehindText, wmNone, 1},       {wstInFrontOfText, wmNone, 0}};
    // The behind-text style comes before top-and-bottom and before in-front-of-text, and the shape
    // enters the loop with the pair set by the tight style. Each style that has to remove the pair
    // thus starts with the pair present.
    for (const Case& c : cases) {
        SetShapeWrapStyle(*s, c.style);
        EXPECT_EQ(s->Props->WrapMode, c.mode) << c.style;
        EXPECT_EQ(s->Props->HasValue(spBehindDocument), c.behind != 0) << c.style;
        EXPECT_TRUE(s->Props->Stored == (RECT{0, 0, 750, 750})) << "floating to floating keeps the place";
    }
    // Back inline: the displayed size stays, the floating pairs go.
    SetShapeWrapStyle(*s, wstInline);
    EXPECT_EQ(s->Props->WrapMode, wmInline);
    // Worked back from the frame: 750 / 1500 = 50 percent.
    EXPECT_EQ(s->Props->ScaleX, 50);
    EXPECT_FALSE(s->Props->HasValue(spShapeType));
    EXPECT_FALSE(s->Props->HasValue(spBehindDocument));
    EXPECT_TRUE(s->Props->Stored == (RECT{0, 0, 0, 0}));
}

TEST_F(ShapesTest, HandlesOfSmallShapesShowOnlyTheCorners)
{
    TShapeHandles h;
    GetHandleRects(RECT{100, 100, 120, 120}, false, h);
    // Bit n of Set stands for Rects[n - 1]. Numbers run from the top left to the bottom right: 1
    // to 3 along the top, 4 and 5 at the sides, 6 to 8 along the bottom. A 20 x 20 rectangle has
    // just 1, 3, 6 and 8.
    EXPECT_EQ(h.Set, uint16_t(1 << 1 | 1 << 3 | 1 << 6 | 1 << 8));
    // Pushed outwards: min(left - 3, cx - 16).
    EXPECT_TRUE(h.Rects[0] == (RECT{94, 94, 102, 102}));
    // The bottom right handle is pushed out in the same way: it starts 8 pixels past the centre of
    // 110, at 118, where the normal place of right - 5 would be 115.
    EXPECT_TRUE(h.Rects[7] == (RECT{118, 118, 126, 126}));
    // Width and height are judged separately. At 24 wide the middle handles of the top and bottom
    // edges appear, while at 20 high those of the left and right edges stay hidden.
    GetHandleRects(RECT{100, 100, 124, 120}, false, h);
    EXPECT_EQ(h.Set, uint16_t(1 << 1 | 1 << 2 | 1 << 3 | 1 << 6 | 1 << 7 | 1 << 8));
    EXPECT_TRUE(h.Rects[1] == (RECT{108, 94, 116, 102}));
    GetHandleRects(RECT{0, 0, 200, 100}, false, h);
    EXPECT_EQ(h.Set, uint16_t(0x1FE));
    // On a large rectangle nothing is pushed: the 8-pixel handle starts 3 pixels outside the edge
    // and is centred on the height, 50 - 4 to 50 + 4.
    EXPECT_TRUE(h.Rects[3] == (RECT{-3, 46, 5, 54}));
    EXPECT_TRUE(h.Rects[4] == (RECT{195, 46, 203, 54}));
    // With the second argument true no handle is shown, however large the rectangle is.
    GetHandleRects(RECT{0, 0, 200, 100}, true, h);
    EXPECT_EQ(h.Set, 0);
}

TEST_F(ShapesTest, ResizingScalesEverySelectedShapeWithTheDraggedFactorsAndKeepsTheFloor)
{
    TShape dragged(doc.get()), other(doc.get()), locked(doc.get());
    dragged.Rect = RECT{1000, 1000, 3000, 2000};  // 2000 x 1000
    other.Rect = RECT{0, 0, 100, 400};
    locked.Rect = RECT{500, 500, 1500, 1500};
    locked.Props->SetValue(spLockAspectRatio, 1);
    // The drag holds the dragged shape, the handle number and the new size of that shape. The
    // factors come from it, 3000 / 2000 and 1100 / 1000, and are applied to each selected shape's
    // own size.
    TShapeResize drag{&dragged, 8, 3000, 1100}; // fx 1.5, fy 1.1
    EXPECT_TRUE(GetResizedRect(dragged, drag) == (RECT{1000, 1000, 4000, 2100}));
    EXPECT_TRUE(GetResizedRect(other, drag) == (RECT{0, 0, 150, 440}));
    // The locked shape uses one factor for both directions: 1000 * 1.5 = 1500 each way, instead of
    // 1100 for the height.
    EXPECT_TRUE(GetResizedRect(locked, drag) == (RECT{500, 500, 2000, 2000})); // both 1.5
    // Top-left corner anchors the bottom-right; nothing under 72 twips.
    drag = TShapeResize{&dragged, 1, 20, 10};
    // The factors are 20 / 2000 and 10 / 1000, which would leave 1 x 4 twips. Both sides stop at
    // 72, measured from the fixed corner at 100, 400.
    EXPECT_TRUE(GetResizedRect(other, drag) == (RECT{100 - 72, 400 - 72, 100, 400}));
    // Edge handles keep the other direction; halves round to even.
    drag = TShapeResize{&dragged, 5, 2010, 1000}; // fx 1.005
    other.Rect = RECT{0, 0, 100, 400};
    EXPECT_TRUE(GetResizedRect(other, drag) == (RECT{0, 0, 100, 400})); // 100.5 -> 100
    drag = TShapeResize{&dragged, 7, 2000, 1500};
    // Handle 7 moves the bottom edge: the height grows by 1500 / 1000 to 1500 while the width
    // stays 1000. An edge handle stretches one direction even when the aspect ratio is locked.
    EXPECT_TRUE(GetResizedRect(locked, drag) == (RECT{500, 500, 1500, 2000}));
}

TEST_F(ShapesTest, ShrinkToFitNeverEnlargesAndKeepsProportions)
{
    TShape s(doc.get());
    s.Props->NaturalWidth = 2000;
    s.Props->NaturalHeight = 1000;
    // The box is larger than the picture, so the scales stay at 100; the picture is never blown up
    // to fill it.
    s.ShrinkToFit(4000, 4000, true);
    EXPECT_EQ(s.Props->ScaleX, 100);
    EXPECT_EQ(s.Props->ScaleY, 100);
    // The width needs 1000 / 2000 = 50 percent and the height 900 / 1000 = 90 percent. The smaller
    // one is used for both, which keeps the proportions.
    s.ShrinkToFit(1000, 900, true);
    EXPECT_EQ(s.Props->ScaleX, 50);
    EXPECT_EQ(s.Props->ScaleY, 50);
    ShapeServices.AutoAdjustPictureSize = false;
    // With automatic adjusting off and false as the third argument the call does nothing;
    // otherwise a 100-twip box would bring the scale down to 5 percent.
    s.ShrinkToFit(100, 100, false);
    EXPECT_EQ(s.Props->ScaleX, 50);
    // The setting is shared by later tests, so it has to go back to true here.
    ShapeServices.AutoAdjustPictureSize = true;
}

TEST_F(ShapesTest, HorizontalLinePropertiesPutTheTypeFirstAndKeepAHeightOfTheirOwn)
{
    TShapeProps p;
    p.SetValue(spFillColor, 0x808080);
    // Starts as a picture frame, to show that the type is overwritten with 1 and not added a
    // second time, while the fill colour already chosen is kept.
    p.SetValue(spShapeType, 75);
    SetHorizontalLineShapeProps(p);
    ASSERT_GE(p.PairCount(), 7);
    EXPECT_EQ(p.PairNumber(0), spShapeType);
    EXPECT_EQ(p.PairValue(0), 1);
    EXPECT_EQ(p.GetValue(spFillColor), 0x808080);
    // No height was given, so the line gets 30.
    EXPECT_EQ(p.GetValue(spHeightHR), 30);
    // Stored: the pairs are what a writer puts out.
    const int32_t ones[] = {spFilled, spStandardHR, spNoshadeHR, spHorizRule};
    for (int32_t n : ones) {
        ASSERT_TRUE(p.HasValue(n)) << n;
        EXPECT_EQ(p.GetValue(n), 1) << n;
    }
    ASSERT_TRUE(p.HasValue(spLine));
    EXPECT_EQ(p.GetValue(spLine), 0);
    int types = 0;
    for (int k = 0; k < p.PairCount(); ++k) types += p.PairNumber(k) == spShapeType;
    EXPECT_EQ(types, 1);
    // The pairs stay in ascending order, as every list keeps them: two lines
    // of the same properties compare equal however they were made.
    for (int k = 1; k < p.PairCount(); ++k)
        EXPECT_LT(p.PairNumber(k - 1), p.PairNumber(k)) << k;
    // Builds the same line pair by pair and in a different order from the helper. Equals compares
    // the lists as they stand, so it succeeds because SetValue sorts each pair into its place.
    TShapeProps r;
    r.SetValue(spShapeType, 1);
    r.SetValue(spFillColor, 0x808080);
    for (int32_t n : ones)
        r.SetValue(n, 1);
    r.SetValue(spLine, 0);
    r.SetValue(spHeightHR, 30);
    EXPECT_TRUE(p.Equals(r));

    TShapeProps q;
    q.SetValue(spHeightHR, 90);
    SetHorizontalLineShapeProps(q);
    EXPECT_EQ(q.GetValue(spHeightHR), 90);
    // A height has to be positive to be kept: 90 stays as it is, -5 is replaced by 30.
    q.SetValue(spHeightHR, -5);
    SetHorizontalLineShapeProps(q);
    EXPECT_EQ(q.GetValue(spHeightHR), 30);
}

TEST_F(ShapesTest, QueriesOfBehindTextRulesScaleAndStacking)
{
    TShape s(doc.get());
    EXPECT_FALSE(s.IsHorizontalRule());
    s.Props->SetValue(spHorizRule, 0);
    EXPECT_FALSE(s.IsHorizontalRule());
    // Add stores the pair directly, whatever SetValue did with the 0, so an explicitly stored 0 is
    // covered as well. The rule depends on the value and not on the pair being there.
    s.Props->Add(intptr_t(spHorizRule));
    s.Props->Add(intptr_t(0));
    EXPECT_FALSE(s.IsHorizontalRule());
    s.Props->SetValue(spHeightHR, 30);
    // A line height of its own is enough to make the shape a horizontal rule, although spHorizRule
    // is still 0.
    EXPECT_TRUE(s.IsHorizontalRule());

    s.Props->WrapMode = wmTight;
    EXPECT_FALSE(s.IsBehindText());
    const int32_t tri[6] = {0, 0, 21600, 0, 0, 21600};
    s.Props->SetWrapPolygon(tri, 3);
    // Tight wrapping with an own polygon counts as behind the text without a stored pair. Under
    // square wrapping the same polygon has no such effect, and there the explicit pair decides.
    EXPECT_TRUE(s.IsBehindText());
    s.Props->WrapMode = wmSquare;
    EXPECT_FALSE(s.IsBehindText());
    s.Props->SetValue(spBehindDocument, 1);
    EXPECT_TRUE(s.IsBehindText());

    TShape a(doc.get()), b(doc.get()), h(doc.get());
    a.Props->ZOrder = 5;
    b.Props->ZOrder = 2;
    h.Props->ZOrder = 9;
    // Header shapes stack before body shapes whatever their numbers are: h has 9 and still comes
    // before b with 2. Among body shapes the lower ZOrder comes first.
    h.StoryKind = 3;
    EXPECT_TRUE(ShapeStacksBefore(b, a));
    EXPECT_TRUE(ShapeStacksBefore(h, b));
    EXPECT_FALSE(ShapeStacksBefore(a, h));

    s.Props->ScaleX = 40;
    s.Props->ScaleY = 60;
    int32_t x, y;
    s.GetScale(x, y);
    EXPECT_EQ(x, 40);
    // From here on the fitted scale answers for both directions, and the 40 and 60 stay stored
    // without effect.
    s.Props->FitMark = 1;
    s.Props->FittedScale = 33;
    s.GetScale(x, y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 33);

    s.Props->NaturalWidth = 15 * 5000;
    s.Props->NaturalHeight = 15 * 30;
    // The size comes out in pixels with a limit of 4000 for the width: 5000 becomes 4000 while the
    // height stays 30. The proportions are not kept, since the same reduction would make the
    // height 24, and the scales do not enter.
    s.GetRenderSize(x, y);
    EXPECT_EQ(x, 4000);
    EXPECT_EQ(y, 30);
}

TEST_F(ShapesTest, MovingWithTheLineBoxOnlyForParagraphRelativeShapesOutsideCells)
{
    TShape s(doc.get());
    s.Rect = RECT{0, 100, 10, 200};
    // Without a pair for the vertical reference the shape counts as relative to its paragraph and
    // follows the line, 100 + 50 = 150. With the reference set to 1 the second call leaves it in
    // place.
    s.MoveWithLineBox(50);
    EXPECT_EQ(s.Rect.top, 150);
    s.Props->SetValue(spPosRelV, 1);
    s.MoveWithLineBox(50);
    EXPECT_EQ(s.Rect.top, 150);
}

TEST_F(ShapesTest, ParagraphStreamFindsShapesByHandle)
{
    // No bytes are given, yet the shape is created and has a handle, which is all the paragraph
    // needs in order to refer to it.
    TShape* s = CreatePictureShape(*doc, gkPng, nullptr, 0);
    auto* par = new TPar(doc.get());
    doc->Paragraphs->Add(par);
    par->AppendText(u"ab");
    // The paragraph stores the handle and not a pointer. Normalize looks the shape up by it and
    // fills in AnchorPar and AnchorOffset, here 2 because the code follows the two letters.
    par->AppendCode(icObject, s->Handle);
    par->AppendCode(icSpecial, scParMark);
    par->Normalize();
    EXPECT_EQ(s->AnchorPar, par);
    EXPECT_EQ(s->AnchorOffset, 2);
    EXPECT_TRUE(par->Flags & pfInlineObject);
    s->Props->WrapMode = wmSquare;
    // The wrap mode was changed on the shape, so the paragraph has to be told before Normalize
    // works out its object flags again.
    par->ContentChanged();
    par->Normalize();
    EXPECT_TRUE(par->Flags & pfFloatingObject);
}

// ---- backing files ---------------------------------------------------------------------------

TEST_F(ShapesTest, BackingFileIsAPrivateCopyDeletedWithTheShapeTheUsersFileStays)
{
    const std::string dir = zrv::test::ScratchDir();
    const std::string user = dir + "/mine.png";
    const auto png = WhitePng(4, 4);
    // The stream is a temporary that closes at the end of the statement. The bytes are on disk
    // before the shape opens the file.
    std::ofstream(user, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    // Kept outside the block because the name is needed after the shape, and its FileName, are
    // gone.
    std::u16string backing;
    {
        TShape s(doc.get());
        s.Picture->Kind = gkPng;
        // The third argument decides between a copy (false) and taking the file in place (true).
        s.Picture->SetSourceFile(zrv::platform::Utf8ToUtf16(user), nullptr, false, 0);
        backing = s.Picture->FileName;
        EXPECT_NE(backing, zrv::platform::Utf8ToUtf16(user));
        // rfind with a start position of 0 can match at the beginning alone, so the result 0 means
        // that the path starts with the private folder.
        EXPECT_EQ(zrv::platform::Utf16ToUtf8(backing).rfind(zrv::platform::PrivateTempFolder(), 0), 0u);
        EXPECT_GE(s.Picture->FileHandle, 0);
        EXPECT_EQ(s.Picture->ReadSource(), png);
        EXPECT_TRUE(FileExists(backing));
    }
    EXPECT_FALSE(FileExists(backing));
    EXPECT_TRUE(FileExists(zrv::platform::Utf8ToUtf16(user)));
}

TEST_F(ShapesTest, InPlaceFileIsDeletedOnlyWhenWeMadeItInThePrivateFolder)
{
    const std::string dir = zrv::test::ScratchDir();
    const std::string user = dir + "/inplace.png";
    const auto png = WhitePng(4, 4);
    std::ofstream(user, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    {
        TShape s(doc.get());
        s.Picture->Kind = gkPng;
        s.Picture->SetSourceFile(zrv::platform::Utf8ToUtf16(user), nullptr, true, 0);
        EXPECT_EQ(s.Picture->FileName, zrv::platform::Utf8ToUtf16(user));
        // Taken in place from the user's folder, the file is read where it lies but does not
        // belong to the picture, so destroying the shape leaves it on disk.
        EXPECT_FALSE(s.Picture->OwnsFile);
    }
    EXPECT_TRUE(FileExists(zrv::platform::Utf8ToUtf16(user)));

    zrv::platform::TempFile tmp = zrv::platform::CreateUniqueTempFile("~Scrtest", ".png");
    ASSERT_GE(tmp.fd, 0);
    // The whole picture is written, and the descriptor closed, before the shape takes the file
    // over by name.
    ASSERT_EQ(::write(tmp.fd, png.data(), png.size()), ssize_t(png.size()));
    ::close(tmp.fd);
    {
        TShape s(doc.get());
        s.Picture->Kind = gkPng;
        s.Picture->SetSourceFile(zrv::platform::Utf8ToUtf16(tmp.path), nullptr, true, 0);
        // The call is the same as for the user's file. The difference is that CreateUniqueTempFile
        // made this one, which gives the picture ownership and the duty to delete it.
        EXPECT_TRUE(s.Picture->OwnsFile);
    }
    EXPECT_FALSE(FileExists(zrv::platform::Utf8ToUtf16(tmp.path)));
}

TEST_F(ShapesTest, NoFileTheProgramDidNotMakeInItsPrivateFolderIsEverDeleted)
{
    const auto png = WhitePng(4, 4);
    auto write = [&](const std::string& path) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
        return zrv::platform::Utf8ToUtf16(path);
    };
    const std::string dir = zrv::test::ScratchDir();
    // File names are appended without a slash, so the folder name has to end with one.
    const std::string folder = zrv::platform::PrivateTempFolder();
    // A user's file taken in place; a file in the private folder that the program did not make; a name
    // that leaves the folder again.
    const std::u16string user = write(dir + "/mode.png");
    const std::u16string stranger = write(folder + "stranger.png");
    ::mkdir((folder + "sub").c_str(), 0700);
    const std::u16string below = write(folder + "sub/below.png");
    // Names the same file as stranger by a detour through sub, which must exist for the path to
    // resolve. It comes last in the loop and so also relies on stranger having survived its own
    // turn.
    const std::u16string dotted = zrv::platform::Utf8ToUtf16(folder + "sub/../stranger.png");
    for (const std::u16string& name : {user, stranger, below, dotted}) {
        {
            TShape s(doc.get());
            s.Picture->Kind = gkPng;
            s.Picture->SetSourceFile(name, nullptr, true, 0);
            EXPECT_EQ(s.Picture->FileName, name);
            EXPECT_FALSE(s.Picture->OwnsFile);
            // Not owning a file does not limit reading it: the picture's source is complete either
            // way.
            EXPECT_EQ(s.Picture->ReadSource(), png);
        }
        EXPECT_TRUE(FileExists(name)) << zrv::platform::Utf16ToUtf8(name);
    }
    // A new source lets go of the old one: a copy the program made goes, a
    // file taken in place stays.
    TShape s(doc.get());
    s.Picture->Kind = gkPng;
    s.Picture->SetSourceBytes(png.data(), int64_t(png.size()));
    // Copied as a string, because FileName changes with the next source and the old name is needed
    // to look for the file.
    const std::u16string copy = s.Picture->FileName;
    ASSERT_TRUE(s.Picture->OwnsFile);
    s.Picture->SetSourceFile(user, nullptr, true, 0);
    EXPECT_FALSE(FileExists(copy));
    s.Picture->SetSourceBytes(png.data(), int64_t(png.size()));
    // The in-place source was replaced by a private copy just before, and dropping it must not
    // have removed the user's file.
    EXPECT_TRUE(FileExists(user));
    ::unlink((folder + "stranger.png").c_str());
    ::unlink((folder + "sub/below.png").c_str());
    ::rmdir((folder + "sub").c_str());
}

TEST_F(ShapesTest, FillColorPictureIsAOnePixelPngOfTheRuleColour)
{
    TShape s(doc.get());
    // As a COLORREF this is pure red. The same value read back from the pixel shows that red and
    // blue were not swapped on the way through the PNG.
    s.Props->SetValue(spFillColor, 0x0000FF);
    s.MakeFillColorPicture();
    EXPECT_EQ(s.Picture->Kind, gkPng);
    TBitmap* b = s.Picture->GetRasterGraphic();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), 1);
    EXPECT_EQ(b->Pixel(0, 0), COLORREF(0x0000FF));
    EXPECT_EQ(s.Picture->GetColorCount(), 1);
    const std::u16string first = s.Picture->FileName;
    s.MakeFillColorPicture();
    EXPECT_FALSE(FileExists(first)); // the earlier private file went
}

TEST_F(ShapesTest, DamagedOrMissingPicturesStayUnloadedAndDrawNothing)
{
    // Begins with a real PNG signature followed by text. It passes a check of the first bytes and
    // fails later, in decoding.
    const uint8_t junk[] = "\x89PNG\r\n\x1a\nnot really";
    TShape s(doc.get());
    s.Picture->Kind = gkPng;
    s.Picture->SetSourceBytes(junk, sizeof junk);
    EXPECT_EQ(s.Picture->GetRasterGraphic(), nullptr);
    EXPECT_EQ(s.Picture->Unloaded, 1);
    int32_t w, h;
    EXPECT_FALSE(s.Picture->GetPixelSize(w, h));
    TShape none(doc.get());
    EXPECT_EQ(none.Picture->CreateBitmap(), nullptr);
    // Floating to inline counts an unreadable picture as 1440 pixels.
    s.Props->WrapMode = wmSquare;
    // The 1440 assumed pixels make 1440 * 15 = 21600 twips. The frame has that same width, so the
    // scale comes out at 100 percent and there is no division by a natural size of 0.
    s.Props->Stored = RECT{0, 0, 21600, 21600};
    s.Props->ChangeWrapMode(s, wmInline);
    EXPECT_EQ(s.Props->NaturalWidth, 21600);
    EXPECT_EQ(s.Props->ScaleX, 100);
}

TEST_F(ShapesTest, OversizedPicturesAreRefusedFromTheirHeaderWithoutDecoding)
{
    // A PNG announcing 100000 x 100000 pixels (40 GB decoded) with a tiny body.
    static const uint8_t huge[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0, 0x08, 0x02, 0x00, 0x00, 0x00, 0x27, 0x30, 0x9C, 0x9F, 0x00,
        0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x40, 0x05, 0x00, 0x00, 0x10, 0x00,
        0x01, 0x39, 0xBD, 0x8F, 0x65, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The shape is returned even though its picture is refused. Callers tell the difference by
    // Unloaded and by a natural size of 0, not by a null pointer.
    TShape* s = CreatePictureShape(*doc, gkPng, huge, sizeof huge);
    EXPECT_EQ(s->Picture->Unloaded, 1);
    EXPECT_EQ(s->Picture->LoadedSize, 0);
    EXPECT_EQ(s->Props->NaturalWidth, 0);
    EXPECT_EQ(s->Picture->CreateBitmap(), nullptr);
    // A refused picture must not be counted, or the total would never come back to 0.
    EXPECT_EQ(TotalPictureMemory(), 0);

    // An SVG declaring the same size is refused before it is rendered at it;
    // a small one counts its pixels without being rendered.
    const std::string bigSvg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"><rect width=\"10\" height=\"10\"/></svg>";
    TShape* svg = CreatePictureShape(*doc, gkSvg, reinterpret_cast<const uint8_t*>(bigSvg.data()), int64_t(bigSvg.size()));
    EXPECT_EQ(svg->Picture->Unloaded, 1);
    EXPECT_EQ(svg->Props->NaturalWidth, 0);
    EXPECT_EQ(svg->Picture->GetRasterGraphic(), nullptr);
    EXPECT_EQ(svg->Picture->CreateBitmap(), nullptr);
    TMemory contour;
    svg->Picture->ComputeWrapContour(&contour);
    EXPECT_EQ(contour.Length(), 32); // the default square
    EXPECT_EQ(TotalPictureMemory(), 0);
    const std::string smallSvg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect width=\"10\" height=\"10\"/></svg>";
    TShape* small = CreatePictureShape(*doc, gkSvg, reinterpret_cast<const uint8_t*>(smallSvg.data()), int64_t(smallSvg.size()));
    ASSERT_TRUE(small->Picture->IsLoaded());
    EXPECT_EQ(small->Props->NaturalWidth, 40 * 15);
    // The 40 x 30 picture counts three bytes a pixel, 3600 in all, and is the whole total because
    // the two refused pictures added nothing.
    EXPECT_EQ(small->Picture->LoadedSize, 40 * 3 * 30);
    EXPECT_EQ(TotalPictureMemory(), 40 * 3 * 30);
}

// ---- loading, memory and drawing --------------------------------------------------------------

TEST_F(ShapesTest, LoadedSizeIsAccountedAndUnderPressureTheLeastPaintedGoes)
{
    const auto png = WhitePng(10, 20);
    const int64_t base = TotalPictureMemory();
    EXPECT_EQ(base, 0); // every earlier picture went with its shape
    TShape a(doc.get()), b(doc.get());
    for (TShape* s : {&a, &b}) {
        s->Picture->Kind = gkPng;
        s->Picture->SetSourceBytes(png.data(), int64_t(png.size()));
    }
    // Giving a picture its bytes does not load it; this call does.
    a.Picture->SetUnloaded(false);
    // Three bytes a pixel without padding at the row ends: 30 bytes in each of 20 rows are 600,
    // where rows rounded up to 32 bytes would give 640.
    EXPECT_EQ(a.Picture->LoadedSize, 10 * 3 * 20);
    EXPECT_EQ(TotalPictureMemory(), base + 600);
    b.Picture->SetUnloaded(false);
    EXPECT_EQ(TotalPictureMemory(), base + 1200);
    // Paint counts are set by hand, since nothing is drawn here. They decide which picture has to
    // give way.
    a.Picture->PaintCount = 5;
    b.Picture->PaintCount = 1;
    EXPECT_TRUE(KeepPictureLoaded(a.Picture)); // memory is not high
    // Raises the counted total by the full limit without allocating anything, so that the 1200
    // bytes really loaded put it over the limit.
    AdjustPictureMemoryForTesting(PictureMemoryLimit);
    // a is the last drawn: b, with fewer paints, goes instead.
    EXPECT_TRUE(KeepPictureLoaded(a.Picture));
    EXPECT_EQ(b.Picture->Unloaded, 1);
    EXPECT_EQ(a.Picture->Unloaded, 0);
    b.Picture->SetUnloaded(false);
    // b is not the last drawn and has no more paints than a: b goes itself.
    EXPECT_FALSE(KeepPictureLoaded(b.Picture));
    // Takes back exactly what was added. Otherwise the final comparison, and the tests that expect
    // a total of 0, would fail.
    AdjustPictureMemoryForTesting(-PictureMemoryLimit);
    b.Picture->SetUnloaded(true);
    a.Picture->SetUnloaded(true);
    EXPECT_EQ(TotalPictureMemory(), base);
}

TEST_F(ShapesTest, DrawingStretchesThePictureIntoItsRectangleAndSelectionAddsHandles)
{
    const auto png = MakePng(8, 8, [](int, int) { return true; }, 0x0000FF);
    TShape s(doc.get());
    s.Picture->Kind = gkPng;
    s.Picture->SetSourceBytes(png.data(), int64_t(png.size()));
    zrv::test::TPixelCanvas c(100, 100);
    TGraphicPaint p;
    p.DC = c.dc;
    // The right and bottom edges are exclusive, so the picture covers x 20 to 59. The pixels at 19
    // and 60 must therefore keep the background.
    p.Rect = RECT{20, 30, 60, 50};
    p.Flags = gdSelected;
    // The caller provides the region and deletes it afterwards. It starts empty, and Draw adds the
    // frame and the handles to it.
    p.SelectionRegion = CreateRectRgn(0, 0, 0, 0);
    s.Draw(p);
    EXPECT_EQ(GetPixel(c.dc, 40, 40) & 0xFFFFFF, COLORREF(0x0000FF));
    EXPECT_EQ(GetPixel(c.dc, 19, 40) & 0xFFFFFF, COLORREF(0xFFFFFF));
    EXPECT_EQ(GetPixel(c.dc, 60, 40) & 0xFFFFFF, COLORREF(0xFFFFFF));
    EXPECT_EQ(s.Picture->PaintCount, 1);
    EXPECT_TRUE(PtInRegion(p.SelectionRegion, 19, 40));   // the frame
    EXPECT_TRUE(PtInRegion(p.SelectionRegion, 23, 33));   // a corner handle
    EXPECT_FALSE(PtInRegion(p.SelectionRegion, 40, 40));  // not the picture
    DeleteObject(p.SelectionRegion);
}

TEST_F(ShapesTest, PlaceholdersDrawAFrameWithoutLoadingThePicture)
{
    const auto png = MakePng(8, 8, [](int, int) { return true; }, 0x0000FF);
    TShape s(doc.get());
    s.Picture->Kind = gkPng;
    s.Picture->SetSourceBytes(png.data(), int64_t(png.size()));
    zrv::test::TPixelCanvas c(200, 100);
    TGraphicPaint p;
    p.DC = c.dc;
    p.Rect = RECT{10, 10, 190, 90};
    p.ShowPlaceholders = true;
    s.Draw(p);
    // Drawing the frame does not read the picture, so a view with placeholders uses no picture
    // memory.
    EXPECT_EQ(s.Picture->Unloaded, 1);
    EXPECT_NE(GetPixel(c.dc, 10, 50) & 0xFFFFFF, COLORREF(0xFFFFFF)); // frame
    int ink = 0;
    // Counts coloured pixels in a box round the middle, because the exact shape of the letters
    // depends on the font.
    for (int y = 40; y < 60; ++y)
        for (int x = 60; x < 140; ++x)
            ink += (GetPixel(c.dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(ink, 20); // the word "Picture"
    // Inside the frame but above the word, so this pixel is white as long as the picture itself is
    // not drawn. The same point turns red when printing.
    EXPECT_EQ(GetPixel(c.dc, 100, 20) & 0xFFFFFF, COLORREF(0xFFFFFF));
    // Printing draws the picture itself.
    p.Printing = true;
    s.Draw(p);
    EXPECT_EQ(GetPixel(c.dc, 100, 20) & 0xFFFFFF, COLORREF(0x0000FF));
}

TEST_F(ShapesTest, DetectsPictureKindsFromTheirBytes)
{
    const auto png = WhitePng(2, 2);
    EXPECT_EQ(DetectPictureKind(png.data(), int64_t(png.size())), gkPng);
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
    EXPECT_EQ(DetectPictureKind(jpeg, sizeof jpeg), gkJpeg);
    // A byte order mark and an XML declaration stand before the svg element, so detection has to
    // look past them and cannot rely on the first bytes.
    const std::string svg = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    EXPECT_EQ(DetectPictureKind(reinterpret_cast<const uint8_t*>(svg.data()), int64_t(svg.size())), gkSvg);
    const uint8_t junk[] = "hello world";
    EXPECT_EQ(DetectPictureKind(junk, sizeof junk), gkNone);
    EXPECT_EQ(DetectPictureKind(nullptr, 0), gkNone);
}

TEST_F(ShapesTest, ContourOfARectangleKeepsItsCornersAndNoPointsAlongItsSides)
{
    // Ink at x 40..159, y 60..139 of 200 x 200: 4320..17280 by 6480..15120.
    const auto png = MakePng(200, 200, [](int x, int y) { return x >= 40 && x < 160 && y >= 60 && y < 140; });
    TShape s(doc.get());
    s.Picture->Kind = gkPng;
    s.Picture->SetSourceBytes(png.data(), int64_t(png.size()));
    TMemory out;
    s.Picture->ComputeWrapContour(&out);
    const int n = out.Length() / 8;
    const int32_t* p = reinterpret_cast<const int32_t*>(out.Data());
    // The four corners, plus at most the point the contour starts from;
    // points on a straight side lie within the tolerance and go.
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 5);
    // The ink's edges in contour units, 108 to a pixel: 40 * 108 = 4320, 160 * 108 = 17280, 60 *
    // 108 = 6480 and 140 * 108 = 15120.
    const int32_t cx[2] = {4320, 17280}, cy[2] = {6480, 15120};
    int corners = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t x = p[2 * i], y = p[2 * i + 1];
        // The tolerance of 432 units is four pixels. A point has to lie near a vertical or a
        // horizontal edge, and a corner lies near one of each.
        const bool onV = std::abs(x - cx[0]) <= 432 || std::abs(x - cx[1]) <= 432;
        const bool onH = std::abs(y - cy[0]) <= 432 || std::abs(y - cy[1]) <= 432;
        EXPECT_TRUE(onV || onH) << i << ": " << x << ", " << y;
        corners += onV && onH;
    }
    // A start point in the middle of a side is near one edge line alone, so it adds to n but not
    // to this count.
    EXPECT_EQ(corners, 4);
}

TEST_F(ShapesTest, RenumberingTheStackingOrderSortsHeaderShapesFirst)
{
    // Body shapes a (0) and b (1) with a header shape h (0) between them.
    std::vector<TShape*> shapes;
    for (int i = 0; i < 3; ++i) {
        auto* s = new TShape(doc.get());
        s->Props->WrapMode = wmSquare;
        s->Props->ZOrder = i == 2 ? 1 : 0;
        doc->Shapes->Add(s);
        shapes.push_back(s);
    }
    TShape *a = shapes[0], *h = shapes[1], *b = shapes[2];
    h->StoryKind = 3;
    // Asks for body shape b to move to position 0. The record is run directly through Redo,
    // without an undo list.
    TChangeShapeZOrderOperation rec(doc.get(), b, 0);
    rec.Redo();
    ASSERT_EQ(doc->Shapes->Count(), 3);
    EXPECT_EQ(doc->Shapes.At(0), h);
    // The body shapes keep their list order, a before b, although their numbers have swapped. An
    // index in Shapes is therefore not a stacking position.
    EXPECT_EQ(doc->Shapes.At(1), a);
    EXPECT_EQ(doc->Shapes.At(2), b);
    EXPECT_EQ(b->Props->ZOrder, 0);
    EXPECT_EQ(a->Props->ZOrder, 1);
    // Header shapes are numbered on their own, so h keeps 0 although b now has 0 as well.
    EXPECT_EQ(h->Props->ZOrder, 0);
}

// ---- every kind of picture ---------------------------------------------------------------------

// A placeable metafile of 40 x 30 pixels (96 units per inch) whose left half is black.
std::vector<uint8_t> HalfBlackWmf()
{
    std::vector<uint16_t> w = {0xCDD7, 0x9AC6, 0, 0, 0, 40, 30, 96, 0, 0, 0};
    // The eleventh word of the placeable header is a checksum, the exclusive or of the ten words
    // before it.
    for (int i = 0; i < 10; ++i)
        w[10] ^= w[size_t(i)];
    std::vector<uint16_t> body;
    auto rec = [&](uint16_t fn, std::vector<uint16_t> params) {
        // A record's size counts 16-bit words and includes its own three header words: the window
        // origin with two parameters gives 5. The low word is stored first.
        const uint32_t words = uint32_t(3 + params.size());
        body.insert(body.end(), {uint16_t(words), uint16_t(words >> 16), fn});
        body.insert(body.end(), params.begin(), params.end());
    };
    rec(0x020B, {0, 0});                   // window origin
    // Metafile parameters are stored last argument first, so the height of 30 precedes the width
    // of 40, and the rectangle below reads bottom, right, top, left.
    rec(0x020C, {30, 40});                 // window extent
    rec(0x02FC, {BS_SOLID, 0, 0, 0});      // black brush
    rec(0x02FA, {PS_NULL, 0, 0, 0, 0});    // no pen
    // Objects are numbered in the order they are created: 0 is the brush and 1 the pen. Both are
    // selected before the rectangle so that it is filled and has no outline.
    rec(0x012D, {0});
    rec(0x012D, {1});
    rec(0x041B, {30, 20, 0, 0});           // rectangle 0, 0, 20, 30
    body.insert(body.end(), {3, 0, 0});
    uint32_t maxRec = 0;
    // Steps from record to record by their sizes to find the largest, which the header has to
    // state. Here it is the pen with 3 + 5 = 8 words.
    for (size_t i = 0; i < body.size();) {
        const uint32_t n = body[i] | uint32_t(body[i + 1]) << 16;
        maxRec = std::max(maxRec, n);
        i += n;
    }
    // The header's own nine words count towards the size: the records take 43 words, which makes
    // 52.
    const uint32_t size = uint32_t(9 + body.size());
    w.insert(w.end(), {1, 9, 0x0300, uint16_t(size), uint16_t(size >> 16), 2, uint16_t(maxRec), uint16_t(maxRec >> 16), 0});
    w.insert(w.end(), body.begin(), body.end());
    std::vector<uint8_t> out;
    // Writes each word low byte first, as the format requires, whatever the byte order of the
    // machine.
    for (uint16_t v : w) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

TEST_F(ShapesTest, EveryKindOfPictureMeasuresDrawsAndUnloads)
{
    // 40 x 30 pixels, left half black.
    auto half = [](int x, int) { return x < 20; };
    const auto png = MakePng(40, 30, half);
    TBitmap bmp;
    {
        TPNGImage img;
        TMemoryStream in;
        in.Write(png.data(), int32_t(png.size()));
        // Writing leaves the position at the end, so it has to go back to the start before the
        // image is read.
        in.SetPosition(0);
        img.LoadFromStream(&in);
        bmp.Assign(&img);
        bmp.SetPixelFormat(pf24bit);
    }
    std::vector<uint8_t> jpeg;
    {
        TJPEGImage j;
        j.Assign(&bmp);
        TMemoryStream out;
        j.SaveToStream(&out);
        auto* p = static_cast<const uint8_t*>(out.Memory());
        jpeg.assign(p, p + out.Size());
    }
    const std::string svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                                "<rect width=\"40\" height=\"30\" fill=\"white\"/><rect width=\"20\" height=\"30\"/></svg>";
    const std::vector<uint8_t> svg(svgText.begin(), svgText.end());
    const std::vector<uint8_t> emf = zrv::platform::MakeBitmapMetafile(bmp);
    const std::vector<uint8_t> wmf = HalfBlackWmf();
    // EMF and WMF are two formats of one kind, gkEmf, and run through the same expectations.
    struct Case {
        const char* what;
        uint8_t kind;
        const std::vector<uint8_t>* bytes;
    } cases[] = {
        {"PNG", gkPng, &png}, {"JPEG", gkJpeg, &jpeg}, {"SVG", gkSvg, &svg},
        {"EMF", gkEmf, &emf}, {"WMF", gkEmf, &wmf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes->empty());
        EXPECT_EQ(DetectPictureKind(c.bytes->data(), int64_t(c.bytes->size())), c.kind);
        TShape* s = CreatePictureShape(*doc, c.kind, c.bytes->data(), int64_t(c.bytes->size()));
        TDocGraphic& g = *s->Picture;
        EXPECT_EQ(s->Props->NaturalWidth, 40 * 15);
        EXPECT_EQ(s->Props->NaturalHeight, 30 * 15);
        ASSERT_TRUE(g.IsLoaded());
        // Metafiles count their bytes, the others their pixels.
        const int32_t loaded = c.kind == gkEmf ? int32_t(c.bytes->size()) : 40 * 3 * 30;
        EXPECT_EQ(g.LoadedSize, loaded);
        EXPECT_EQ(TotalPictureMemory(), loaded);
        // Both sides are truth values: there is no graphic object exactly when the picture is a
        // metafile. CreateBitmap below still has to deliver a bitmap for those.
        EXPECT_EQ(g.GetGraphic() == nullptr, c.kind == gkEmf);
        EXPECT_EQ(g.GetRasterGraphic() == nullptr, c.kind == gkEmf);

        std::unique_ptr<TBitmap> b(g.CreateBitmap());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Width(), 40);
        EXPECT_EQ(b->Height(), 30);

        zrv::test::TPixelCanvas canvas(100, 80);
        TGraphicPaint p;
        p.DC = canvas.dc;
        p.Rect = RECT{10, 10, 90, 70}; // twice the size
        g.Draw(p);
        // The picture is drawn at twice its size from x 10, so 30 on the canvas is source column
        // 10 and 70 is column 30. One colour byte is compared with a margin because JPEG does not
        // keep colours exactly.
        EXPECT_LT(GetPixel(canvas.dc, 30, 40) & 0xFF, 0x40u);  // the black half, stretched
        EXPECT_GT(GetPixel(canvas.dc, 70, 40) & 0xFF, 0xC0u);  // the white half
        EXPECT_EQ(GetPixel(canvas.dc, 5, 40) & 0xFFFFFF, COLORREF(0xFFFFFF));
        EXPECT_EQ(g.PaintCount, 1);
        // Dimmed: a lightened copy at the rectangle's size, kept for the next paint.
        p.Flags = gdDimmed;
        g.Draw(p);
        const COLORREF dim = GetPixel(canvas.dc, 30, 40) & 0xFF;
        EXPECT_GT(dim, 0x40u);
        EXPECT_LT(dim, 0xF0u);
        ASSERT_TRUE(g.Dimmed);
        EXPECT_EQ(g.Dimmed->Width(), 80);
        EXPECT_EQ(g.Dimmed->Height(), 60);
        const TBitmap* cached = g.Dimmed;
        g.Draw(p);
        // The same pointer shows that the lightened copy was used again and not built anew for an
        // unchanged rectangle.
        EXPECT_EQ(g.Dimmed, cached);
        // Dimmed paints count like normal ones, including the one served from the kept copy.
        EXPECT_EQ(g.PaintCount, 3);

        // Only a metafile is rendered for the writers, at its natural size.
        g.MakePngData();
        EXPECT_EQ(g.PngData.empty(), c.kind != gkEmf);
        if (!g.PngData.empty()) {
            TPNGImage rendered;
            TMemoryStream in;
            in.Write(g.PngData.data(), int32_t(g.PngData.size()));
            in.SetPosition(0);
            rendered.LoadFromStream(&in);
            EXPECT_EQ(rendered.Width(), 40);
            EXPECT_EQ(rendered.Height(), 30);
        }
        TMemory contour;
        g.ComputeWrapContour(&contour);
        // More than 16 bytes means at least three points, the fewest that form a polygon.
        EXPECT_GT(contour.Length(), 16);

        // Unloading frees the rendered PNG data together with the picture, and the memory total
        // drops to 0.
        g.SetUnloaded(true);
        EXPECT_TRUE(g.PngData.empty());
        EXPECT_EQ(TotalPictureMemory(), 0);
        // Loaded again on demand from the backing file.
        b.reset(g.CreateBitmap());
        EXPECT_TRUE(b && b->Width() == 40);
        EXPECT_TRUE(g.IsLoaded());
        // Taken off the document's list before it is deleted, so that the document is not left
        // with a dangling pointer. The total has to be 0 again because the next case expects to
        // find its own size alone.
        doc->Shapes->Remove(s);
        delete s;
        EXPECT_EQ(TotalPictureMemory(), 0);
    }
}

TEST_F(ShapesTest, GifAndDibBytesAreNoKindOfTheirOwnAndStayUnloaded)
{
    // The file readers turn GIF and BMP pictures into PNG ones; handed over
    // as they are, they neither load nor draw.
    static const uint8_t gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    std::vector<uint8_t> dib = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DetectPictureKind(gif, sizeof gif), gkNone);
    EXPECT_EQ(DetectPictureKind(dib.data(), int64_t(dib.size())), gkNone);
    // (An SVG picture whose bytes do not parse shows the SVG error text.)
    for (uint8_t kind : {gkPng, gkJpeg, gkEmf})
        for (const auto& bytes : {std::vector<uint8_t>(gif, gif + sizeof gif), dib}) {
            SCOPED_TRACE(int(kind));
            // The kind is claimed by the caller and does not match the bytes. Creation still gives
            // a shape, but with no natural size and an unloaded picture.
            TShape* s = CreatePictureShape(*doc, kind, bytes.data(), int64_t(bytes.size()));
            EXPECT_EQ(s->Props->NaturalWidth, 0);
            EXPECT_EQ(s->Picture->Unloaded, 1);
            zrv::test::TPixelCanvas canvas(20, 20);
            TGraphicPaint p;
            p.DC = canvas.dc;
            p.Rect = RECT{0, 0, 20, 20};
            s->Draw(p);
            // A draw that finds nothing to show is not counted as a paint, and the canvas keeps
            // its background.
            EXPECT_EQ(s->Picture->PaintCount, 0);
            EXPECT_EQ(GetPixel(canvas.dc, 0, 0) & 0xFFFFFF, COLORREF(0xFFFFFF));
            EXPECT_EQ(TotalPictureMemory(), 0);
            doc->Shapes->Remove(s);
            delete s;
        }
}

} // namespace
