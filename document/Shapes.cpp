/*
 * Handles the shapes of a document: their property lists, anchoring, text wrapping, resizing,
 * stacking and creation from pictures. A shape owns a property list, a graphic and a cached wrap
 * region, and is reached elsewhere through a numeric handle. The property list is a flat run of
 * number and value pairs beside a few plain fields, and layout decisions such as wrap mode, scale
 * and wrap distances are read from it. Changes to wrapping must clear the flag that marks the
 * cached region valid, and several operations that affect the document's shapes report it through
 * ShapeListChanged.
 */
#include "document/Shapes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fields.h"
#include "document/Handles.h"
#include "document/Par.h"
#include "document/PictureFiles.h"
#include "document/Pictures.h"
#include "document/Selection.h"
#include "document/UndoText.h"
#include "foundation/Memory.h"
#include "foundation/NameTables.h"
#include "foundation/PNG.h"
#include "foundation/Units.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Region.h"

TShapeServices ShapeServices;

// An unknown handle counts as not floating, so callers need not check it first.
bool ShapeFloats(int32_t handle)
{
    TShape* s = ShapeOfHandle(handle);
    return s && s->Props->WrapMode != wmInline;
}

// Records where the shape's marker sits. A marker of zero leaves the earlier AnchorMarker in
// place, which AnchorParOf needs to find the paragraph again once AnchorPar is out of date.
void PlaceShape(int32_t handle, TPar* par, int32_t charIndex, int32_t marker)
{
    TShape* s = ShapeOfHandle(handle);
    if (!s)
        return;
    s->AnchorPar = par;
    s->AnchorOffset = charIndex;
    if (marker)
        s->AnchorMarker = FieldOfHandle(marker);
}

// ---- property list ------------------------------------------------------------------------

TShapeProps::TShapeProps() : WrapPolygon(new TMemory) {}

TShapeProps::~TShapeProps() { delete WrapPolygon; }

// Pair k occupies entries 2k and 2k + 1 of the list, number first. Insertions and deletions must
// therefore cover two entries at an even index, or every later pair is read shifted.
int32_t TShapeProps::PairNumber(int k) const { return int32_t(Int(2 * k)); }
int32_t TShapeProps::PairValue(int k) const { return int32_t(Int(2 * k + 1)); }

// The pairs are compared entry by entry, so two lists with the same properties in a different
// order are unequal. Lengths are checked first to keep the memory comparison and the loop within
// both operands.
bool TShapeProps::Equals(const TShapeProps& o) const
{
    if (NaturalWidth != o.NaturalWidth || NaturalHeight != o.NaturalHeight || ScaleX != o.ScaleX ||
        ScaleY != o.ScaleY || FitMark != o.FitMark || FittedScale != o.FittedScale || WrapMode != o.WrapMode ||
        WrapSide != o.WrapSide || ZOrder != o.ZOrder || !(Stored == o.Stored))
        return false;
    if (WrapPolygon->Length() != o.WrapPolygon->Length() ||
        (WrapPolygon->Length() && std::memcmp(WrapPolygon->Data(), o.WrapPolygon->Data(), WrapPolygon->Length())))
        return false;
    if (Count() != o.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Int(i) != o.Int(i))
            return false;
    return true;
}

// The polygon is assigned through its own TMemory object rather than by copying the pointer,
// because each property list deletes its polygon on destruction.
void TShapeProps::Assign(const TShapeProps& o)
{
    if (&o == this)
        return;
    NaturalWidth = o.NaturalWidth;
    NaturalHeight = o.NaturalHeight;
    ScaleX = o.ScaleX;
    ScaleY = o.ScaleY;
    FitMark = o.FitMark;
    FittedScale = o.FittedScale;
    WrapMode = o.WrapMode;
    WrapSide = o.WrapSide;
    WrapPolygon->Assign(o.WrapPolygon);
    ZOrder = o.ZOrder;
    Stored = o.Stored;
    TList::Assign(&o);
}

bool TShapeProps::HasValue(int32_t number) const
{
    for (int k = PairCount() - 1; k >= 0; --k)
        if (PairNumber(k) == number)
            return true;
    return false;
}

// Searches from the end, so the last pair wins if a number occurs twice. A number without a pair
// yields its default, which is why HasValue is needed to tell a stored value from a default one.
int32_t TShapeProps::GetValue(int32_t number) const
{
    for (int k = PairCount() - 1; k >= 0; --k)
        if (PairNumber(k) == number)
            return PairValue(k);
    return ShapePropertyDefault(number);
}

// Storing ShapeUndefined, or for most properties the default, deletes the pair instead. Code that
// tests HasValue afterwards can thus find nothing even though a value was just set.
void TShapeProps::SetValue(int32_t number, int32_t value)
{
    // A value equal to its default is not stored, except for the two whose
    // pair records an explicit choice.
    if (value == ShapePropertyDefault(number) && number != spLockAspectRatio && number != spLayoutInCell)
        value = ShapeUndefined;
    for (int k = PairCount() - 1; k >= 0; --k)
        if (PairNumber(k) == number) {
            if (value == ShapeUndefined)
                DeleteRange(2 * k, 2);
            else
                Put(2 * k + 1, intptr_t(value));
            return;
        }
    if (value == ShapeUndefined)
        return;
    // Finds the first pair whose number is not smaller, stepping by whole pairs. With numbers 10
    // and 30 stored, 20 goes in at entry 2, between them.
    int i = 0;
    while (i < Count() && PairNumber(i / 2) < number)
        i += 2;
    Insert(i, intptr_t(number));
    Insert(i + 1, intptr_t(value));
}

// Goes on after a match, so duplicates go too. Running backwards keeps the indexes still to be
// visited valid after a deletion.
void TShapeProps::RemoveValue(int32_t number)
{
    for (int k = PairCount() - 1; k >= 0; --k)
        if (PairNumber(k) == number)
            DeleteRange(2 * k, 2);
}

// A usable polygon has at least three points, 24 bytes at 8 bytes a point. The four corners of the
// full frame, in exactly this order, count as no polygon because they add nothing to the plain
// rectangle.
bool TShapeProps::HasWrapPolygon() const
{
    static const int32_t square[8] = {21600, 0, 21600, 21600, 0, 21600, 0, 0};
    const int32_t n = WrapPolygon->Length();
    if (n < 24)
        return false;
    return !(n == 32 && std::memcmp(WrapPolygon->Data(), square, 32) == 0);
}

int TShapeProps::WrapPointCount() const { return WrapPolygon->Length() / 8; }

// Coordinates are in 21600ths of the shape's width and height. The index is not checked, so it
// must lie below WrapPointCount.
void TShapeProps::GetWrapPoint(int i, int32_t& x, int32_t& y) const
{
    std::memcpy(&x, WrapPolygon->Data() + 8 * i, 4);
    std::memcpy(&y, WrapPolygon->Data() + 8 * i + 4, 4);
}

void TShapeProps::SetWrapPolygon(const int32_t* xy, int pointCount)
{
    WrapPolygon->SetData(xy, pointCount * 8);
}

// Converts the size and position data when a shape passes between inline and floating. It compares
// the old WrapMode with the new one but does not store the new one, so the caller must assign
// WrapMode afterwards. A change from one floating mode to another converts nothing.
void TShapeProps::ChangeWrapMode(TShape& shape, int32_t newMode)
{
    if (shape.Doc)
        ShapeListChanged(*shape.Doc);
    if (WrapMode == wmInline && newMode != wmInline) {
        // Any old pair is removed first so that the shape type ends up exactly once, as the first
        // pair.
        RemoveValue(spShapeType);
        Insert(0, intptr_t(spShapeType));
        Insert(1, intptr_t(PictureFrameShapeType));
        int32_t x = 100, y = 100;
        shape.GetScale(x, y);
        int32_t left = 0, top = 0;
        if (!ShapeServices.InlinePosition(shape, left, top)) {
            left = 0;
            top = 0;
        }
        // A floating shape keeps its size as a rectangle instead of a natural size with a scale. A
        // natural width of 2880 at 50 percent gives a right edge 1440 beyond the left.
        Stored.left = left;
        Stored.top = top;
        Stored.right = left + MulDiv(NaturalWidth, x, 100);
        Stored.bottom = top + MulDiv(NaturalHeight, y, 100);
        // The paragraph's centre or right alignment is carried over as a horizontal position,
        // unless one was already stored.
        if (!HasValue(spPosH) && shape.AnchorPar) {
            const int32_t align = GetParAttr(shape.AnchorPar->Format, ppAlign);
            if (align == paCenter)
                SetValue(spPosH, 2);
            else if (align == paRight)
                SetValue(spPosH, 3);
        }
        if (!HasValue(spLayoutInCell))
            SetValue(spLayoutInCell, 1);
        // A fitted scale has by now gone into the rectangle through GetScale, so the mark is
        // dropped.
        FitMark = 0;
    } else if (WrapMode != wmInline && newMode == wmInline) {
        // Going inline drops the listed properties, except the aspect ratio lock, which still
        // matters for resizing an inline picture.
        for (const auto& rec : ShapePropertyTable)
            if (rec.Id != spLockAspectRatio)
                RemoveValue(rec.Id);
        int32_t w = 0, h = 0;
        TDocGraphic* pic = shape.Picture;
        if (!pic || !pic->GetPixelSize(w, h) || w <= 0 || h <= 0) {
            w = 1440;
            h = 1440;
        }
        if (pic && IsPictureMemoryHigh())
            pic->SetUnloaded(true);
        // A pixel counts as 15 twips, 1440 to the inch at 96 pixels. A picture 200 pixels wide
        // becomes 3000 twips, and a floating width of 1500 then gives a scale of 50, so the
        // visible size is kept. The natural size must be positive here, as it is the divisor.
        NaturalWidth = w * 15;
        NaturalHeight = h * 15;
        ScaleX = MulDiv(Stored.right - Stored.left, 100, NaturalWidth);
        ScaleY = MulDiv(Stored.bottom - Stored.top, 100, NaturalHeight);
        Stored = RECT{0, 0, 0, 0};
    }
}

// Writes the pairs in list order as RTF shape properties, leaving out numbers that have no name.
// The name is printed with an explicit length because a string view need not end in a zero byte.
std::string TShapeProps::GetRtfPropertyText() const
{
    std::string out;
    char buf[128];
    for (int k = 0; k < PairCount(); ++k) {
        const std::string_view name = ShapePropertyName(PairNumber(k));
        if (name.empty())
            continue;
        std::snprintf(buf, sizeof buf, "{\\sp{\\sn %.*s}{\\sv %d}}", int(name.size()), name.data(), PairValue(k));
        out += buf;
    }
    return out;
}

// ---- shape -------------------------------------------------------------------------------

TShape::TShape(TDoc* doc) : Doc(doc)
{
    // A new shape starts with the picture frame type as its first pair, full scale and a rectangle
    // marked undefined until a position is known.
    Props = new TShapeProps;
    Props->Add(intptr_t(spShapeType));
    Props->Add(intptr_t(PictureFrameShapeType));
    Props->ScaleX = 100;
    Props->ScaleY = 100;
    Props->Stored = RECT{ShapeUndefined, ShapeUndefined, ShapeUndefined, ShapeUndefined};
    Picture = new TDocGraphic(this);
    Handle = NewObjectHandle(this, hkShape);
}

// The shape owns its region, graphic and property list. The handle is given up before the objects
// reachable through it are deleted. The document's shape list is not touched here, so removing the
// entry is up to the caller.
TShape::~TShape()
{
    FreeObjectHandle(Handle);
    delete WrapRegion;
    delete Picture;
    delete Props;
}

TShape* ShapeOfHandle(int32_t handle) { return HandleTo<TShape>(handle, hkShape); }

namespace {

// The shapes anchored in a main-text paragraph, in marker order; nullptr when none.
const TList* MainAnchoredShapes(TDoc& doc, TPar& p, int32_t index)
{
    if (index < 0 || index > doc.StoryLastParagraph(stMain))
        return nullptr;
    // The anchor flag and list are brought up to date by tidying, so they must not be read before
    // it.
    if (!(p.Flags & pfTidy))
        p.Normalize();
    return (p.Flags & pfShapeAnchors) ? p.AnchoredShapes : nullptr;
}

// Box paragraphs count towards main-text positions for story kind 0 alone. A null shape or a
// negative count adds nothing, so callers can sum without checks.
int32_t TextParsOf(const TShape* s) { return s && s->StoryKind == 0 ? std::max(s->TextParCount, 0) : 0; }

// A shape learns its anchor paragraph when that paragraph is tidied; until
// then (before the first layout, or after an edit or undo moved its marker to
// another paragraph) it is the main-text paragraph holding its marker.
TPar* AnchorParOf(TShape& shape)
{
    if (TPar* p = shape.AnchorPar) {
        if (!(p->Flags & pfTidy))
            p->Normalize();
        // Tidying can change the shape's anchor, so the remembered paragraph is accepted only if
        // the shape still points to it, it still has an index and its list still holds the shape's
        // handle.
        if (shape.AnchorPar == p && p->GetIndex() >= 0 && (p->Flags & pfShapeAnchors) &&
            p->AnchoredShapes->IndexOf(shape.Handle) >= 0)
            return p;
    }
    if (!shape.AnchorMarker)
        return nullptr;
    TDoc& doc = *shape.Doc;
    const int32_t marker = shape.AnchorMarker->Handle;
    for (int32_t i = 0, last = doc.StoryLastParagraph(stMain); i <= last; ++i) {
        TPar* p = doc.Par(i);
        for (const TContentItem& it : p->Items())
            if (it.IsCode() && it.Code() == icMarkStart && it.Arg() == marker) {
                // Tidied before it is returned, so that the paragraph's list of anchored shapes
                // can be used by the caller.
                p->Normalize();
                shape.AnchorPar = p;
                return p;
            }
    }
    return nullptr;
}

}

// Computes the range by adding up the boxes that come before this one. With the anchor at 10 and
// boxes of 2, 0 and 3 paragraphs, the third box has 13 to 15. The outputs are meaningful only when
// the result is true.
bool GetShapeTextRange(TShape& shape, int32_t& first, int32_t& last)
{
    TPar* anchor = TextParsOf(&shape) ? AnchorParOf(shape) : nullptr;
    if (!anchor)
        return false;
    TDoc& doc = *shape.Doc;
    const int32_t at = anchor->GetIndex();
    const TList* anchored = MainAnchoredShapes(doc, *anchor, at);
    if (!anchored)
        return false;
    // The texts of the boxes anchored in one paragraph follow it in marker order.
    int32_t start = at + 1;
    for (int i = 0; i < anchored->Count(); ++i) {
        const TShape* s = ShapeOfHandle(int32_t(anchored->Int(i)));
        if (s == &shape) {
            first = start;
            // The end is cut off at the last main-text paragraph, and a box that would start
            // beyond it is reported as having no range.
            last = std::min(start + shape.TextParCount - 1, doc.StoryLastParagraph(stMain));
            return first <= last;
        }
        start += TextParsOf(s);
    }
    return false;
}

// Gives the index of the last box paragraph following this anchor, or -1 if there is none. Boxes
// of 2 and 3 paragraphs anchored at 10 give 15.
int32_t LastShapeTextAfter(TDoc& doc, int32_t par)
{
    if (par < 0 || par >= doc.ParCount())
        return -1;
    const TList* anchored = MainAnchoredShapes(doc, *doc.Par(par), par);
    if (!anchored)
        return -1;
    int32_t n = 0;
    for (int i = 0; i < anchored->Count(); ++i)
        n += TextParsOf(ShapeOfHandle(int32_t(anchored->Int(i))));
    return n ? std::min(par + n, doc.StoryLastParagraph(stMain)) : -1;
}

// The reverse of GetShapeTextRange, found by trying each shape that has text and is not marked
// removed. The cost grows with the number of shapes, and each try may tidy paragraphs.
TShape* ShapeOfTextPar(TDoc& doc, int32_t par)
{
    for (int i = 0; i < doc.Shapes->Count(); ++i) {
        TShape* s = doc.Shapes.At(i);
        int32_t first = 0, last = 0;
        if (TextParsOf(s) && !(s->Flags & shRemoved) && GetShapeTextRange(*s, first, last) && par >= first &&
            par <= last)
            return s;
    }
    return nullptr;
}

bool TShape::IsFloating() const { return Props->WrapMode != wmInline; }

// View kinds 1 and 2 treat floating shapes as square unless they are top and bottom. The stored
// mode is left alone, so code that edits it must read Props->WrapMode instead.
int32_t TShape::GetWrapMode() const
{
    const int32_t m = Props->WrapMode;
    if (Doc && (Doc->ViewKind == 1 || Doc->ViewKind == 2) && m != wmInline && m != wmTopBottom)
        return wmSquare;
    return m;
}

// Since the mode comes from GetWrapMode, tight and through shapes count as square in view kinds 1
// and 2, and there only the explicit property puts them behind the text.
bool TShape::IsBehindText() const
{
    if (Props->GetValue(spBehindDocument) != 0)
        return true;
    const int32_t m = GetWrapMode();
    return (m == wmTight || m == wmThrough) && Props->HasWrapPolygon();
}

// The first three properties count by their mere presence, whatever their value, while spHorizRule
// must also be positive.
bool TShape::IsHorizontalRule() const
{
    return Props->HasValue(spPctHR) || Props->HasValue(spHeightHR) || Props->HasValue(spWidthHR) ||
           (Props->HasValue(spHorizRule) && Props->GetValue(spHorizRule) > 0);
}

void TShape::GetScale(int32_t& x, int32_t& y) const
{
    if (Props->FitMark) {
        x = y = Props->FittedScale;
    } else {
        x = Props->ScaleX;
        y = Props->ScaleY;
    }
}

// Uses the natural size without the scale. Each side is capped at 4000 pixels on its own, so a
// very long picture loses its proportions.
void TShape::GetRenderSize(int32_t& width, int32_t& height) const
{
    width = std::min(4000, TwipsToPixels(Props->NaturalWidth));
    height = std::min(4000, TwipsToPixels(Props->NaturalHeight));
}

// Uses one percentage for both directions, so proportions are kept, and caps it at 100 so that
// nothing is enlarged. A 6000 by 3000 picture in a 3000 by 3000 space gets 50. Sizes of zero or
// less are refused because they would be divisors.
void TShape::ShrinkToFit(int32_t width, int32_t height, bool force)
{
    if (!force && !ShapeServices.AutoAdjustPictureSize)
        return;
    if (Props->NaturalWidth <= 0 || Props->NaturalHeight <= 0)
        return;
    const int32_t s = std::min({int32_t(100), MulDiv(width, 100, Props->NaturalWidth),
                                MulDiv(height, 100, Props->NaturalHeight)});
    Props->ScaleX = s;
    Props->ScaleY = s;
}

void SetHorizontalLineShapeProps(TShapeProps& props)
{
    // The value goes in before its number because both are inserted at the front, leaving the
    // number at entry 0 and the value 1 at entry 1.
    props.RemoveValue(spShapeType);
    props.Insert(0, intptr_t(1));
    props.Insert(0, intptr_t(spShapeType));
    // None of these has a default of its own, so each is stored, in order.
    if (!props.HasValue(spHeightHR) || props.GetValue(spHeightHR) <= 0)
        props.SetValue(spHeightHR, 30);
    props.SetValue(spFilled, 1);
    props.SetValue(spLine, 0);
    props.SetValue(spStandardHR, 1);
    props.SetValue(spNoshadeHR, 1);
    props.SetValue(spHorizRule, 1);
}

// Works on the given property list, which need not be the shape's own. A style outside the table
// changes nothing. Two styles share wmNone, so the behind-document property has to tell them
// apart.
void SetShapeWrapStyle(TShape& shape, TShapeProps& props, int32_t style)
{
    static const int32_t modes[] = {wmInline, wmSquare, wmTight, wmThrough, wmTopBottom, wmNone, wmNone};
    if (style < 0 || style >= int32_t(std::size(modes)))
        return;
    const int32_t mode = modes[style];
    // Must run before WrapMode is assigned, since the conversion depends on the old mode. It also
    // strips properties when going inline, so the behind-document setting follows it.
    props.ChangeWrapMode(shape, mode);
    props.WrapMode = mode;
    if (style == wstBehindText || style == wstTight || style == wstThrough)
        props.SetValue(spBehindDocument, 1);
    else
        props.RemoveValue(spBehindDocument);
    // A contour is computed from the picture only when no real polygon exists, so a polygon
    // already set is kept.
    if ((mode == wmTight || mode == wmThrough) && !props.HasWrapPolygon() && shape.Picture)
        shape.Picture->ComputeWrapContour(props.WrapPolygon);
}

// Edits the shape's own properties, so the region cached for the old mode or polygon has to be
// rebuilt at the next request.
void SetShapeWrapStyle(TShape& shape, int32_t style)
{
    SetShapeWrapStyle(shape, *shape.Props, style);
    shape.Flags &= uint8_t(~shWrapRegionValid);
}

// Replaces the picture with a single pixel in the fill colour, encoded as PNG. The mask keeps the
// three colour bytes and drops the top one.
void TShape::MakeFillColorPicture()
{
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(1, 1);
    png.SetPixel(0, 0, COLORREF(Props->GetValue(spFillColor)) & 0xFFFFFF);
    TMemoryStream out;
    png.SaveToStream(&out);
    Picture->Kind = gkPng;
    Picture->ColorCount = 0;
    // A fresh temporary file each time: the old backing file may have been
    // taken over in place and need not be ours to overwrite.
    Picture->SetSourceBytes(static_cast<const uint8_t*>(out.Memory()), out.Size());
}

// Shifts the laid-out rectangle for vertical reference values 2 and 3. Shapes with a CellBox and
// those with other references keep their place.
void TShape::MoveWithLineBox(int32_t distance)
{
    if (CellBox)
        return;
    const int32_t rel = Props->GetValue(spPosRelV);
    if (rel == 2 || rel == 3) {
        Rect.top += distance;
        Rect.bottom += distance;
    }
}

// Grows a rectangle to the area that text must keep out of. Distances are stored in EMU, 635 to
// the twip, so 114300 becomes 180. The extension to the page edges comes last and overrides the
// side distances.
void TShape::ExtendWrapRect(RECT& r, int32_t pageWidth) const
{
    const int32_t m = GetWrapMode();
    const bool sides = m == wmSquare || m == wmTight || m == wmThrough;
    if (sides) {
        r.left -= Props->GetValue(spWrapDistLeft) / EmuPerTwip;
        r.right += Props->GetValue(spWrapDistRight) / EmuPerTwip;
    }
    if (m == wmTopBottom || m == wmSquare) {
        r.top -= Props->GetValue(spWrapDistTop) / EmuPerTwip;
        r.bottom += Props->GetValue(spWrapDistBottom) / EmuPerTwip;
    }
    if (m == wmTopBottom) {
        r.left = 0;
        r.right = pageWidth;
    }
    if (sides) {
        switch (Props->WrapSide) {
        // The named side is the one where text may stand, so the opposite side is blocked up to
        // the page edge.
        case wsLeft: r.right = pageWidth; break;
        case wsRight: r.left = 0; break;
        case wsLargest: {
            // Measured from the shape itself, without the wrap distances. On a page 12000 wide, a
            // shape from 2000 to 5000 has 2000 free on the left and 7000 on the right, so the left
            // is blocked. Equal space leaves both sides open.
            const int32_t freeLeft = Rect.left, freeRight = pageWidth - Rect.right;
            if (freeLeft < freeRight)
                r.left = 0;
            else if (freeLeft > freeRight)
                r.right = pageWidth;
            break;
        }
        default: break;
        }
    }
}

// Polygon points may lie outside the frame, so the result is the frame enlarged to take them in,
// never smaller. At a width of 1000, an x of -2160 reaches 100 to the left of the frame.
RECT TShape::GetWrapBounds() const
{
    RECT r = Rect;
    if (!Props->HasWrapPolygon())
        return r;
    const int32_t w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    for (int i = 0; i < Props->WrapPointCount(); ++i) {
        int32_t x, y;
        Props->GetWrapPoint(i, x, y);
        const int32_t px = Rect.left + MulDiv(x, w, 21600), py = Rect.top + MulDiv(y, h, 21600);
        r.left = std::min(r.left, px);
        r.right = std::max(r.right, px);
        r.top = std::min(r.top, py);
        r.bottom = std::max(r.bottom, py);
    }
    return r;
}

// Builds the rectangles that cover the wrap contour, caches them and returns their number. They
// are relative to the shape's top left corner, so moving the shape keeps them valid, but a change
// of its size, polygon or wrap mode requires clearing shWrapRegionValid.
int TShape::GetWrapRegion()
{
    if (!(Flags & shWrapRegionValid)) {
        const int32_t w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
        static const int32_t square[8] = {21600, 0, 21600, 21600, 0, 21600, 0, 0};
        const int32_t* src = square;
        int n = 4;
        if (Props->HasWrapPolygon()) {
            src = reinterpret_cast<const int32_t*>(Props->WrapPolygon->Data());
            n = Props->WrapPointCount();
        }
        std::vector<POINT> polygon(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            int32_t x, y;
            std::memcpy(&x, src + 2 * i, 4);
            std::memcpy(&y, src + 2 * i + 1, 4);
            // The divisor 172800 is 8 times 21600, so region units are eight times coarser than
            // those of Rect. At a width of 8000, an x of 21600 becomes 1000.
            polygon[size_t(i)] = POINT{MulDiv(w, x, 172800), MulDiv(h, y, 172800)};
        }
        std::vector<RECT> rects;
        if (HRGN rgn = CreatePolygonRgn(polygon.data(), n, WINDING)) {
            // The first call asks for the count alone, the second fills the array. If no region
            // can be made, the list stays empty and the count returned is 0.
            const int count = GetRegionRects(rgn, nullptr, 0);
            if (count > 0) {
                rects.resize(size_t(count));
                GetRegionRects(rgn, rects.data(), count);
            }
            DeleteObject(rgn);
        }
        // Merge bands of the same (or nearly the same, when thin) extent.
        for (int a = int(rects.size()) - 2; a >= 0; --a) {
            for (size_t b = size_t(a) + 1; b < rects.size();) {
                RECT& ra = rects[size_t(a)];
                const RECT& rb = rects[b];
                // Rectangles come ordered by their top, so once one starts below this band, no
                // later one can touch it.
                if (rb.top > ra.bottom)
                    break;
                const bool same = rb.left == ra.left && rb.right == ra.right;
                // A band at most 4 high may differ by up to 4 at either edge. The upper band keeps
                // its own left and right, so slight steps in the contour disappear.
                const bool near = std::abs(rb.left - ra.left) <= 4 && std::abs(rb.right - ra.right) <= 4 &&
                                  rb.bottom - rb.top <= 4;
                if (same || near) {
                    ra.bottom = rb.bottom;
                    // The next rectangle moves into this position, so the index is not advanced.
                    rects.erase(rects.begin() + long(b));
                } else {
                    ++b;
                }
            }
        }
        if (GetWrapMode() == wmTight) {
            // Holes inside the contour stay free of text.
            const int n0 = int(rects.size());
            for (int a = n0 - 1; a >= 0; --a)
                for (int b = n0 - 1; b >= 0; --b) {
                    // Copies are taken because adding to the vector may move its contents. The
                    // bound n0 keeps the added rectangles out of the pairing. Spans 0 to 10 wide,
                    // 0 to 20 high, and 30 to 40 wide, 5 to 25 high, add a filler from 10 to 30
                    // wide and 5 to 20 high.
                    const RECT ra = rects[size_t(a)], rb = rects[size_t(b)];
                    if (rb.left > ra.right && rb.top < ra.bottom && ra.top < rb.bottom)
                        rects.push_back(RECT{ra.right, std::max(ra.top, rb.top), rb.left, std::min(ra.bottom, rb.bottom)});
                }
        }
        if (!WrapRegion)
            WrapRegion = new TMemory;
        WrapRegion->SetData(rects.data(), int32_t(rects.size() * sizeof(RECT)));
        Flags |= shWrapRegionValid;
    }
    return WrapRegion->Length() / int(sizeof(RECT));
}

// Does not build anything, so GetWrapRegion has to be called first, both for current data and for
// the number of rectangles. A later rebuild may make the pointer invalid.
const RECT* TShape::WrapRegionRects() const
{
    return WrapRegion ? reinterpret_cast<const RECT*>(WrapRegion->Data()) : nullptr;
}

void TShape::SetProps(const TShapeProps& props)
{
    Props->Assign(props);
    Flags &= uint8_t(~shWrapRegionValid);
    if (Doc)
        ShapeListChanged(*Doc);
}

void TShape::Draw(const TGraphicPaint& paint) { Picture->Draw(paint); }

// Handles are numbered 1 to 3 along the top, 4 and 5 at the left and right middle, and 6 to 8
// along the bottom. Bit k of Set marks handle k as present, and its rectangle is at index k - 1.
// An outline being edited gets none.
void GetHandleRects(const RECT& R, bool editingOutline, TShapeHandles& out)
{
    out = TShapeHandles{};
    if (editingOutline)
        return;
    const int H = ShapeHandleSize;
    const int cx = (R.left + R.right) / 2, cy = (R.top + R.bottom) / 2;
    out.Set = uint16_t(1 << 1 | 1 << 3 | 1 << 6 | 1 << 8);
    // The middle handles appear only where a side has room for three handles in a row. The corners
    // are there at any size.
    if (R.right - R.left >= 3 * H)
        out.Set |= uint16_t(1 << 2 | 1 << 7);
    if (R.bottom - R.top >= 3 * H)
        out.Set |= uint16_t(1 << 4 | 1 << 5);
    // Handles of small shapes are pushed outwards rather than overlapping.
    const int xLeft = std::min(R.left - H / 2 + 1, cx - 2 * H), xRight = std::max(R.right - H / 2 - 1, cx + H);
    // With a handle size of 6 and a shape from 0 to 10, the centre is 5, so the top handle starts
    // at -7 rather than -2 and the bottom one at 11 rather than 6.
    const int yTop = std::min(R.top - H / 2 + 1, cy - 2 * H), yBottom = std::max(R.bottom - H / 2 - 1, cy + H);
    for (int k = 1; k <= 8; ++k) {
        if (!(out.Set & (1 << k)))
            continue;
        const int x = (k == 1 || k == 4 || k == 6) ? xLeft : (k == 3 || k == 5 || k == 8) ? xRight : cx - H / 2;
        const int y = k <= 3 ? yTop : k >= 6 ? yBottom : cy - H / 2;
        out.Rects[k - 1] = RECT{x, y, x + H, y + H};
    }
}

// Applies the dragged shape's change as a ratio, so other shapes can follow in proportion. If a
// 200 wide shape is dragged to 300, one that is 100 wide becomes 150. The edge opposite the handle
// stays fixed.
RECT GetResizedRect(const TShape& shape, const TShapeResize& drag)
{
    RECT r = shape.Rect;
    if (!drag.Dragged || drag.Handle < 1 || drag.Handle > 8)
        return r;
    const RECT& d = drag.Dragged->Rect;
    const double dw = d.right - d.left, dh = d.bottom - d.top;
    double fx = dw > 0 ? drag.NewWidth / dw : 1.0;
    double fy = dh > 0 ? drag.NewHeight / dh : 1.0;
    const int k = drag.Handle;
    const bool corner = k == 1 || k == 3 || k == 6 || k == 8;
    // With the ratio locked, a corner drag uses the larger factor for both directions. Side
    // handles skip this and can distort the shape.
    if (corner && shape.Props->GetValue(spLockAspectRatio) != 0)
        fx = fy = std::max(fx, fy);
    // Rounded half to even, as the default floating-point rounding does.
    const int32_t w = std::max(MinShapeSide, int32_t(std::nearbyint((r.right - r.left) * fx)));
    const int32_t h = std::max(MinShapeSide, int32_t(std::nearbyint((r.bottom - r.top) * fy)));
    if (k == 1 || k == 4 || k == 6)
        r.left = r.right - w;
    if (k == 3 || k == 5 || k == 8)
        r.right = r.left + w;
    if (k == 1 || k == 2 || k == 3)
        r.top = r.bottom - h;
    if (k == 6 || k == 7 || k == 8)
        r.bottom = r.top + h;
    return r;
}

// Shapes of story kind 3 come before all others whatever their ZOrder, which decides only within
// the same group.
bool ShapeStacksBefore(const TShape& a, const TShape& b)
{
    const bool ha = a.StoryKind == 3, hb = b.StoryKind == 3;
    if (ha != hb)
        return ha;
    return a.Props->ZOrder < b.Props->ZOrder;
}

// Also writes the sorted order back to the document's list, so indexes into that list held from
// before no longer fit. Shapes with equal rank keep their relative order.
std::vector<TShape*> SortShapesByStacking(TDoc& doc)
{
    std::vector<TShape*> shapes;
    if (!doc.Shapes)
        return shapes;
    for (int i = 0; i < doc.Shapes->Count(); ++i)
        shapes.push_back(doc.Shapes.At(i));
    std::stable_sort(shapes.begin(), shapes.end(), [](TShape* a, TShape* b) {
        // Shapes without properties sort first and rank equal among themselves, which keeps the
        // comparison consistent as the sort requires.
        if (!a->Props || !b->Props)
            return !a->Props && b->Props;
        return ShapeStacksBefore(*a, *b);
    });
    for (size_t i = 0; i < shapes.size(); ++i)
        doc.Shapes->Put(int(i), shapes[i]);
    return shapes;
}

// ---- making shapes ---------------------------------------------------------------------------

uint8_t DetectPictureKind(const uint8_t* p, int64_t n)
{
    if (!p || n < 4)
        return gkNone;
    if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return gkPng;
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return gkJpeg;
    // Whatever metafile kind the reader recognises is reported as gkEmf.
    if (zrv::platform::ReadMetafileInfo(p, size_t(n)).kind != zrv::platform::TMetafileKind::None)
        return gkEmf;
    // SVG: markup whose first element (after a declaration, comments or a
    // document type) is <svg.
    const int64_t lim = std::min<int64_t>(n, 4096);
    const std::string_view head(reinterpret_cast<const char*>(p), size_t(lim));
    size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    // This is a plain text search. The data must begin with an angle bracket, after an optional
    // byte order mark and white space, and the svg tag must occur within the first 4096 bytes.
    if (i < head.size() && head[i] == '<' && head.find("<svg", i) != std::string_view::npos)
        return gkSvg;
    return gkNone;
}

// Sets or clears a mark and leaves the shape in the list with its handle, so a removal can be
// taken back.
void SetShapeRemoved(TDoc& doc, int32_t shape, bool removed)
{
    TShape* s = ShapeOfHandle(shape);
    if (!s)
        return;
    if (removed)
        s->Flags |= shRemoved;
    else
        s->Flags &= uint8_t(~shRemoved);
    ShapeListChanged(doc);
}

namespace {

TShape* MakePictureShape(TDoc& doc, uint8_t kind, std::u16string_view fileName, bool inPlace, const uint8_t* bytes,
                         int64_t count, const int32_t* pixelSize)
{
    auto* shape = new TShape(&doc);
    // The shape is not in the document's list yet, so a failure while setting the source must
    // delete it here before the error is passed on.
    try {
        shape->Picture->Kind = kind;
        shape->Picture->SetSourceFile(fileName, bytes, inPlace, count);
    } catch (...) {
        delete shape;
        throw;
    }
    int32_t w = 0, h = 0;
    if (pixelSize) {
        w = pixelSize[0];
        h = pixelSize[1];
    }
    // A size given by the caller takes precedence and spares measuring the picture. If neither
    // source yields a size, the natural size stays as it was.
    if (pixelSize || shape->Picture->GetPixelSize(w, h)) {
        shape->Props->NaturalWidth = w * 15;
        shape->Props->NaturalHeight = h * 15;
    }
    // Unloading waits until the size has been read from the picture.
    if (IsPictureMemoryHigh())
        shape->Picture->SetUnloaded(true);
    doc.Shapes->Add(shape);
    ShapeListChanged(doc);
    return shape;
}

} // namespace

TShape* CreatePictureShape(TDoc& doc, uint8_t kind, const uint8_t* bytes, int64_t count)
{
    return MakePictureShape(doc, kind, {}, false, bytes, count, nullptr);
}

// Passes no bytes, so the picture's source is the named file.
TShape* CreatePictureShapeFromFile(TDoc& doc, uint8_t kind, const std::u16string& fileName, bool inPlace,
                                   const int32_t* pixelSize)
{
    return MakePictureShape(doc, kind, fileName, inPlace, nullptr, 0, pixelSize);
}
