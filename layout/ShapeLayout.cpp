#include "layout/ShapeLayout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/LineDeps.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"

namespace {

// The anchor paragraph's first line on the anchor line's page.
TLine* FirstLineOnPage(TLine& anchor)
{
    TPar& p = *anchor.Paragraph;
    if (!anchor.Box || !p.Lines)
        return nullptr;
    const TPage* page = anchor.Box->Page;
    for (int i = 0; i <= anchor.LineIndex && i < p.Lines->Count(); ++i) {
        TLine* l = p.Lines->Obj<TLine>(i);
        if (l->Box && l->Box->Page == page)
            return l;
    }
    return &anchor;
}

} // namespace

TShapeLayoutServices ShapeLayoutServices;

int32_t PaginateForShapes(TDoc& doc, int32_t from, int32_t to, bool& complete)
{
    Paginate(doc, from, to);
    complete = ViewOf(doc).PaginatedToEnd != 0;
    return doc.Pages->Count();
}

void ResolveShapeReferences(int32_t& posrelh, int32_t posv, int32_t& posrelv, const TShapePlacement& p)
{
    const bool even = p.PageIndex % 2 == 0;
    if (posrelh == 6)
        posrelh = even ? 4 : 5;
    else if (posrelh == 7)
        posrelh = even ? 5 : 4;
    if (posrelv == 6)
        posrelv = even ? 4 : 5;
    else if (posrelv == 7)
        posrelv = even ? 5 : 4;
    if (posrelv == 0 && p.HeaderFooterArea) {
        if (posv >= 2)
            posrelv = 1;
        else if (!p.InBeginningCell)
            posrelv = 4;
    }
}

namespace {

bool IsDraft(int32_t viewKind) { return viewKind == 1 || viewKind == 2; }

int32_t AnchorTopOf(int32_t anchorTop, const TShapePlacement& p)
{
    return anchorTop == INT32_MIN ? p.FirstLineTop : anchorTop;
}

} // namespace

RECT PlaceShapeRect(TShape& shape, const RECT& S, const TShapePlacement& p, int32_t anchorTop,
                    const TShapeProps& props)
{
    RECT r = S;
    const int32_t w = S.right - S.left, h = S.bottom - S.top;
    int32_t L = S.left, T = S.top;
    int32_t posh = props.GetValue(spPosH);
    const int32_t posv = props.GetValue(spPosV);
    int32_t posrelh = 2, posrelv = 2;
    const bool draft = IsDraft(p.ViewKind);
    if (p.ViewKind == 0 && !p.InTable) {
        posrelh = props.GetValue(spPosRelH);
        posrelv = props.GetValue(spPosRelV);
        ResolveShapeReferences(posrelh, posv, posrelv, p);
    } else if (draft) {
        if (posh == 0 || posh == 4 || posh == 5) {
            const int32_t BL = p.BoxLeft, mL = p.BoxMarginLeft, mR = p.BoxMarginRight;
            int32_t BR = p.BoxRight;
            if (p.ViewKind == 2 && !p.InTable)
                BR = p.TextWidth + BL + mL + mR;
            const int32_t R = S.right;
            const int64_t dl = std::llabs(int64_t(L));
            const int64_t dc = shape.GetWrapMode() == wmTopBottom
                                   ? std::llabs(int64_t(L + R) / 2 - int64_t(BR - BL - mL - mR) / 2)
                                   : INT64_MAX;
            const int64_t dr = std::llabs(int64_t(R) - (BR - BL - mR));
            if (dr < dc && dr < dl)
                posh = 3;
            else if (dc <= dr && dc < dl)
                posh = 2;
            else
                posh = 1;
        }
        if (posh >= 1 && posh <= 3)
            shape.NearestAlignment = uint8_t(posh);
        T = 0;
    }
    const int32_t Lm = p.Lm, Rm = p.Rm, Tm = p.Tm, Bm = p.Bm, PW = p.PW, PH = p.PH, BT = p.BT, BB = p.BB;
    // Horizontal.
    int32_t left = L;
    if (posh >= 0 && posh <= 3) {
        int32_t C = 0, I = 0;
        if (draft && !p.InTable) {
            C = p.DraftWidth;
        } else {
            C = p.BoxRight - p.BoxLeft - p.BoxMarginLeft - p.BoxMarginRight;
            I = p.RightIndent;
        }
        switch (posrelh) {
        case 0: left = posh == 0 ? L + Lm : posh == 1 ? Lm : posh == 2 ? (PW + Lm - Rm - w) / 2 : PW - Rm - w; break;
        case 1: left = posh == 0 ? L : posh == 1 ? Lm - w : posh == 2 ? (PW - w) / 2 : PW - Rm; break;
        case 4: left = posh == 0 ? L : posh == 1 ? 0 : posh == 2 ? (Lm - w) / 2 : Lm - w; break;
        case 5:
            left = posh == 0 ? L + PW - Rm : posh == 1 ? PW - Rm : posh == 2 ? PW - (Rm - w) / 2 - w : PW - w;
            break;
        default:
            left = posh == 0 ? L : posh == 1 ? (draft ? 0 : p.LeftIndent) : posh == 2 ? (C - w) / 2 : C - w - I;
            break;
        }
    }
    r.left = left;
    r.right = left + w;
    // Vertical.
    int32_t top = T;
    if (posv >= 0 && posv <= 3) {
        switch (posrelv) {
        case 0: top = posv == 0 ? T + BT : posv == 1 ? BT : posv == 2 ? (BT + PH - BB - h) / 2 : PH - BB - h; break;
        case 1: top = posv == 0 ? T : posv == 1 ? 0 : posv == 2 ? (PH - h) / 2 : PH - h; break;
        case 4: top = posv == 0 ? T : posv == 1 ? 0 : posv == 2 ? (Tm - h) / 2 : Tm - h; break;
        case 5:
            top = posv == 0 ? T + PH - Bm : posv == 1 ? PH - Bm : posv == 2 ? PH - (Bm - h) / 2 - h : PH - h;
            break;
        default: top = posv == 0 ? T : posv == 1 ? T : posv == 2 ? p.BoxTop - h / 2 : -h; break;
        }
    }
    r.top = top;
    r.bottom = top + h;
    const bool relH = posrelh == 2 || posrelh == 3, relV = posrelv == 2 || posrelv == 3;
    if (!p.InTable) {
        if (relH) {
            r.left += p.ChainLeft;
            r.right += p.ChainLeft;
        }
        if (relV) {
            r.top += p.ChainTop;
            r.bottom += p.ChainTop;
        }
    }
    if (relH) {
        r.left += p.BoxMarginLeft;
        r.right += p.BoxMarginLeft;
    }
    if (relV) {
        const int32_t a = AnchorTopOf(anchorTop, p) + p.BoxMarginTop;
        r.top += a;
        r.bottom += a;
    }
    return r;
}

RECT StoreShapeRect(TShape&, const RECT& laid, const TShapePlacement& p, int32_t anchorTop, TShapeProps& props)
{
    int32_t posrelh = props.GetValue(spPosRelH), posrelv = props.GetValue(spPosRelV);
    if (posrelh == 3) {
        posrelh = 2;
        props.SetValue(spPosRelH, 2);
    }
    if (posrelv == 3) {
        posrelv = 2;
        props.SetValue(spPosRelV, 2);
    }
    if (p.InTable) {
        posrelh = posrelv = 2;
        props.SetValue(spPosRelH, 2);
        props.SetValue(spPosRelV, 2);
    }
    ResolveShapeReferences(posrelh, props.GetValue(spPosV), posrelv, p);
    const int32_t w = laid.right - laid.left, h = laid.bottom - laid.top;
    RECT r = laid;
    if (posrelh == 0)
        r.left -= p.Lm;
    else if (posrelh == 5)
        r.left -= p.PW - p.Rm;
    if (posrelv == 0)
        r.top -= p.BT;
    else if (posrelv == 5)
        r.top -= p.PH - p.Bm;
    const bool relH = posrelh == 2 || posrelh == 3, relV = posrelv == 2 || posrelv == 3;
    if (!p.InTable) {
        if (relH)
            r.left -= p.ChainLeft;
        if (relV)
            r.top -= p.ChainTop;
    }
    if (relH)
        r.left -= p.BoxMarginLeft;
    if (relV)
        r.top -= AnchorTopOf(anchorTop, p) + p.BoxMarginTop;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// ---- anchor line ----------------------------------------------------------------------------

namespace {

TLine* AnchorLineOf(TShape& shape)
{
    TPar* par = shape.AnchorPar;
    if (!par || !par->Lines || LineCount(*par) == 0)
        return nullptr;
    const int32_t i = LineIndexOfChar(*par, shape.AnchorOffset, 0x7FFFFFFF, false);
    return par->Lines->Obj<TLine>(i);
}

} // namespace

bool ShapeIsPlaced(TShape& shape)
{
    if (!shape.AnchorPar || !IsPlaced(*shape.AnchorPar))
        return false;
    TLine* l = AnchorLineOf(shape);
    return l && l->Box;
}

TLine* GetAnchorLine(TShape& shape)
{
    // Pagination goes on in steps of eight pages only while it still has
    // pages to make: an anchor that no page shows must not keep it going.
    while (!ShapeIsPlaced(shape)) {
        if (!shape.Doc)
            return nullptr;
        TDoc& doc = *shape.Doc;
        const int32_t count = doc.Pages ? doc.Pages->Count() : 0;
        bool complete = false;
        const int32_t after = ShapeLayoutServices.Paginate(doc, count, count + 8, complete);
        if (ShapeIsPlaced(shape))
            break;
        if (complete || after <= count)
            return nullptr;
    }
    return AnchorLineOf(shape);
}

RECT GetShapePixelRect(TShape& shape)
{
    const TIntRect r = TwipsRectToPixels(*shape.Doc, TIntRect{shape.Rect.left, shape.Rect.top, shape.Rect.right,
                                                               shape.Rect.bottom});
    return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

TBox* ShapeTextBoxOn(TPage& page, TShape& shape)
{
    int32_t first = 0, last = 0;
    if (!shape.TextParCount || !GetShapeTextRange(shape, first, last))
        return nullptr;
    for (int i = 0; i < page.Count(); ++i) {
        TBox* b = page.Child(i);
        if (b->Area != arShapeText)
            continue;
        const TLine* l = b->GetFirstLine(0);
        if (l && l->Paragraph->GetIndex() == first)
            return b;
    }
    return nullptr;
}

// ---- services ----------------------------------------------------------------------------------

bool ShapeInlineObjectInfo(int32_t handle, TInlineObjectInfo& info)
{
    // A floating shape's code takes no room in its line.
    TShape* s = ShapeOfHandle(handle);
    if (!s || s->IsFloating())
        return false;
    const TShapeProps& p = *s->Props;
    info.HorizontalRule = s->IsHorizontalRule();
    info.FitToColumn = p.FitMark != 0;
    info.NaturalWidth = p.NaturalWidth;
    info.NaturalHeight = p.NaturalHeight;
    info.ScaleX = p.ScaleX;
    info.ScaleY = p.ScaleY;
    auto value = [&](int32_t n) {
        const int32_t v = p.GetValue(n);
        return v == ShapeUndefined ? 0 : v;
    };
    info.PctHR = value(spPctHR);
    info.WidthHR = value(spWidthHR);
    info.HeightHR = value(spHeightHR);
    info.AlignHR = value(spAlignHR);
    return true;
}

void SetShapeFittedScale(int32_t handle, int32_t scale)
{
    if (TShape* s = ShapeOfHandle(handle))
        s->Props->FittedScale = scale;
}

namespace {

bool InlinePosition(TShape& shape, int32_t& left, int32_t& top)
{
    TLine* L = GetAnchorLine(shape);
    if (!L)
        return false;
    TLine* F = FirstLineOnPage(*L);
    if (!F)
        F = shape.AnchorPar->Lines->Obj<TLine>(0);
    TDoc& doc = *shape.Doc;
    int32_t x = 100, y = 100;
    shape.GetScale(x, y);
    left = PixelsToTwips(GetCharX(*L, shape.AnchorOffset - L->First));
    top = (L->Top - F->Top) + SpaceAbove(*L) + LayoutUnitsToTwips(doc, PixelsToTwips(L->Ascent)) -
          shape.Props->NaturalHeight * y / 100;
    return true;
}

} // namespace

// ---- the flow's view of shapes ------------------------------------------------------------------

namespace {

TIntRect ToIntRect(const RECT& r) { return TIntRect{r.left, r.top, r.right, r.bottom}; }

} // namespace

bool ShapeRect(int32_t h, TIntRect& r)
{
    TShape* s = ShapeOfHandle(h);
    if (!s)
        return false;
    r = ToIntRect(s->Rect);
    return true;
}

void SetShapeRect(int32_t h, const TIntRect& r)
{
    if (TShape* s = ShapeOfHandle(h))
        s->Rect = RECT{r.Left, r.Top, r.Right, r.Bottom};
}

TBox* ShapePlacementBox(int32_t h)
{
    TShape* s = ShapeOfHandle(h);
    if (!s || !s->Doc)
        return nullptr;
    const auto& boxes = ViewOf(*s->Doc).ShapePlacementBoxes;
    const auto it = boxes.find(h);
    return it == boxes.end() ? nullptr : it->second;
}

void SetShapePlacementBox(int32_t h, TBox* box)
{
    TShape* s = ShapeOfHandle(h);
    if (!s || !s->Doc)
        return;
    auto& boxes = ViewOf(*s->Doc).ShapePlacementBoxes;
    if (box)
        boxes[h] = box;
    else
        boxes.erase(h);
}

int ShapeWrapMode(int32_t h)
{
    TShape* s = ShapeOfHandle(h);
    return s ? s->GetWrapMode() : 3;
}

namespace {

int32_t PageWidthOf(TShape& s) { return s.Page ? s.Page->Width() : 12240; }

} // namespace

bool ShapeWrapRect(int32_t h, TIntRect& out)
{
    TShape* s = ShapeOfHandle(h);
    if (!s || s->GetWrapMode() == wmNone || s->GetWrapMode() == wmInline)
        return false;
    RECT r = s->GetWrapBounds();
    s->ExtendWrapRect(r, PageWidthOf(*s));
    out = ToIntRect(r);
    return true;
}

int ShapeWrapPolygonRects(int32_t h, TIntRect* rects, int max)
{
    TShape* s = ShapeOfHandle(h);
    if (!s)
        return 0;
    const int n = s->GetWrapRegion();
    const RECT* region = s->WrapRegionRects();
    int k = 0;
    for (int i = 0; i < n && max > 0; ++i) {
        RECT r{s->Rect.left + region[i].left * 8, s->Rect.top + region[i].top * 8, s->Rect.left + region[i].right * 8,
               s->Rect.top + region[i].bottom * 8};
        s->ExtendWrapRect(r, PageWidthOf(*s));
        const TIntRect t = ToIntRect(r);
        if (k < max) {
            rects[k++] = t;
        } else {
            // More rectangles than room: the last one takes in the rest, so
            // that no part of the shape is left open to text.
            TIntRect& u = rects[max - 1];
            u = TIntRect{std::min(u.Left, t.Left), std::min(u.Top, t.Top), std::max(u.Right, t.Right),
                         std::max(u.Bottom, t.Bottom)};
        }
    }
    return k;
}

bool ShapeAnchor(int32_t h, TDocPos& pos)
{
    TShape* s = ShapeOfHandle(h);
    if (!s || !s->AnchorPar || (s->Flags & shRemoved))
        return false;
    pos = TDocPos{s->AnchorPar->GetIndex(), s->AnchorOffset, 0, 0};
    return true;
}

namespace {

// A position asked for by a reader or a drag (page coordinates) becomes the
// stored one, direction by direction: a pair without extent asks nothing.
// The stored offsets are those of absolute alignment, so the asked
// direction's alignment becomes absolute.
bool TakeRequestedRect(TShape& s, TBox& lineBox, TPage& page, const TShapePlacement& p)
{
    const RECT q = s.Requested;
    if (q.left == 0 && q.top == 0 && q.right == 0 && q.bottom == 0)
        return false;
    s.Requested = RECT{0, 0, 0, 0};
    const bool horizontal = q.left != q.right, vertical = q.top != q.bottom;
    if (!horizontal && !vertical)
        return false;
    // The laid-out rectangle of a shape anchored in a table is relative to
    // its cell's line box.
    TIntPoint origin{0, 0};
    if (p.InTable)
        origin = lineBox.LocalToAncestorTwips({0, 0}, &page);
    RECT want = s.Rect;
    if (horizontal) {
        want.left = q.left - origin.X;
        want.right = q.right - origin.X;
    }
    if (vertical) {
        want.top = q.top - origin.Y;
        want.bottom = q.bottom - origin.Y;
    }
    TShapeProps& props = *s.Props;
    const RECT stored = StoreShapeRect(s, want, p, INT32_MIN, props);
    RECT& to = props.Stored;
    if (to.left == ShapeUndefined || to.top == ShapeUndefined)
        to = RECT{0, 0, s.Rect.right - s.Rect.left, s.Rect.bottom - s.Rect.top};
    if (horizontal) {
        to.left = stored.left;
        to.right = stored.right;
        props.SetValue(spPosH, 0);
    }
    if (vertical) {
        to.top = stored.top;
        to.bottom = stored.bottom;
        props.SetValue(spPosV, 0);
    }
    return true;
}

// The placement of a shape for its line in lineBox on the page; fillHeight
// is where the anchor paragraph's first line on the page stands when the
// line is that first line.
TShapePlacement MakePlacement(TShape& shape, TBox& lineBox, TLine* line, int32_t fillHeight, bool restack)
{
    TDoc& doc = *lineBox.Doc;
    TPage& page = *lineBox.Page;
    TShapePlacement p;
    p.PageIndex = page.PageIndex;
    p.ViewKind = doc.ViewKind;
    const int32_t inTable = GetParAttr(shape.AnchorPar->Format, ppInTable);
    p.InTable = inTable != 0 && inTable != PropUndefined;
    p.HeaderFooterArea = lineBox.Area == arHeaders;
    p.InBeginningCell = lineBox.InBeginningCell();
    if (page.Section) {
        const TPageSetup& ps = page.Section->PageSetup;
        const bool swap = ps.MirrorMargins && page.PageIndex % 2 == 1;
        p.Lm = swap ? ps.RightMargin : ps.LeftMargin;
        p.Rm = swap ? ps.LeftMargin : ps.RightMargin;
        p.Tm = ps.TopMargin;
        p.Bm = ps.BottomMargin;
        p.TextWidth = ps.TextWidth;
    }
    p.PW = page.Width();
    p.PH = page.Height();
    p.BT = page.GetBodyTop();
    p.BB = page.GetBodyBottom();
    p.BoxLeft = lineBox.Bounds.Left;
    p.BoxRight = lineBox.Bounds.Right;
    p.BoxTop = lineBox.Bounds.Top;
    p.BoxMarginLeft = lineBox.Margins.Left;
    p.BoxMarginRight = lineBox.Margins.Right;
    p.BoxMarginTop = lineBox.Margins.Top;
    if (!p.InTable) {
        // Boxes above P may have grown since they were last stacked; restack
        // so the chain of bounds below is current.
        TBox* stack = nullptr;
        if (lineBox.Area == arBody && lineBox.GetColumn())
            stack = lineBox.GetStoryArea(arBody);
        else if (p.HeaderFooterArea)
            stack = lineBox.GetFlowContainer();
        if (stack && restack)
            stack->StackStoryAreas();
        // The bounds of every box from P up to the page.
        const TIntPoint o = lineBox.LocalToAncestorTwips({0, 0}, &page);
        p.ChainLeft = o.X;
        p.ChainTop = o.Y;
    }
    auto indent = [&](int prop) {
        const int32_t v = GetParAttr(shape.AnchorPar->Format, prop);
        return v == PropUndefined ? 0 : v;
    };
    p.LeftIndent = indent(ppLeftIndent);
    p.RightIndent = indent(ppRightIndent);
    if (doc.ViewKind == 1 || doc.ViewKind == 2) {
        int32_t margin = 0, textWidth = 0, wrapWidth = 0;
        GetDraftWidths(doc, margin, textWidth, wrapWidth);
        p.DraftWidth = doc.ViewKind == 1 ? p.TextWidth : wrapWidth;
    }
    // The anchor paragraph's first line on this page, in whichever box of
    // the page it stands (the inline position of a picture made floating is
    // measured from it): its top, or the fill height when that is the line
    // being placed.
    p.FirstLineTop = fillHeight;
    if (line && line->Paragraph && line->Paragraph->Lines)
        for (int i = 0; i < line->Paragraph->Lines->Count(); ++i) {
            TLine* l = line->Paragraph->Lines->Obj<TLine>(i);
            if (l == line)
                break;
            if (l->Box && l->Box->Page == &page) {
                p.FirstLineTop = l->Top;
                break;
            }
        }
    return p;
}

} // namespace

void PositionShapeForLine(int32_t h, TBox* lineBox, TLine* line)
{
    TShape* s = ShapeOfHandle(h);
    if (!s || !lineBox || !lineBox->Page || !s->AnchorPar)
        return;
    TPage& page = *lineBox->Page;
    const TShapePlacement p = MakePlacement(*s, *lineBox, line, lineBox->FillHeight, true);
    RECT stored = s->Props->Stored;
    if (stored.left == ShapeUndefined || stored.top == ShapeUndefined) {
        int32_t sx = 100, sy = 100;
        s->GetScale(sx, sy);
        stored = RECT{0, 0, MulDiv(s->Props->NaturalWidth, sx, 100), MulDiv(s->Props->NaturalHeight, sy, 100)};
    }
    s->Rect = PlaceShapeRect(*s, stored, p, INT32_MIN, *s->Props);
    if (TakeRequestedRect(*s, *lineBox, page, p)) {
        stored = s->Props->Stored;
        s->Rect = PlaceShapeRect(*s, stored, p, INT32_MIN, *s->Props);
    }
    s->Page = &page;
    s->StoryKind = lineBox->Area;
    s->AnchorLineStart = line ? line->First : 0;
    s->CellBox = p.InTable ? lineBox : nullptr;
    SetShapePlacementBox(h, p.InTable ? lineBox : nullptr);
}

int ShapeRelH(int32_t h)
{
    TShape* s = ShapeOfHandle(h);
    return s ? s->Props->GetValue(spPosRelH) : 2;
}

int ShapeRelV(int32_t h)
{
    TShape* s = ShapeOfHandle(h);
    return s ? s->Props->GetValue(spPosRelV) : 2;
}

int32_t ShapeZOrder(int32_t h)
{
    TShape* s = ShapeOfHandle(h);
    return s ? s->Props->ZOrder : 0;
}

bool ShapeInHeaderFooter(int32_t h)
{
    TShape* s = ShapeOfHandle(h);
    return s && s->StoryKind == 3;
}

void ForgetShapeSavedRect(int32_t h)
{
    if (TShape* s = ShapeOfHandle(h))
        s->Requested = RECT{0, 0, 0, 0};
}

bool CurrentShapePlacement(TShape& shape, TShapePlacement& placement)
{
    if (!shape.IsFloating() || !shape.Page)
        return false;
    TLine* line = shape.AnchorPar ? GetAnchorLine(shape) : nullptr;
    return line && line->Box && line->Box->Page == shape.Page && AnchorLinePlacement(shape, placement);
}

bool AnchorLinePlacement(TShape& shape, TShapePlacement& placement)
{
    TLine* line = shape.AnchorPar ? GetAnchorLine(shape) : nullptr;
    if (!line || !line->Box || !line->Box->Page || !line->Box->Doc)
        return false;
    placement = MakePlacement(shape, *line->Box, line, line->Top, false);
    return true;
}

void InstallShapeLayoutServices()
{
    ShapeServices.InlinePosition = InlinePosition;
}
