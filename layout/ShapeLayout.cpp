#include "layout/ShapeLayout.h"

#include <climits>
#include <cstdlib>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"

int32_t (*ShapePaginateHook)(TDoc& doc, int32_t from, int32_t to, bool& complete) = nullptr;
TLine* (*FirstLineOfParagraphOnPageHook)(TLine& anchorLine) = nullptr;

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
        if (!ShapePaginateHook || !shape.Doc)
            return nullptr;
        TDoc& doc = *shape.Doc;
        const int32_t count = doc.Pages ? doc.Pages->Count() : 0;
        bool complete = false;
        const int32_t after = ShapePaginateHook(doc, count, count + 8, complete);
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

// ---- services ----------------------------------------------------------------------------------

namespace {

bool InlineObjectInfo(int32_t handle, TInlineObjectInfo& info)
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

void SetFittedScale(int32_t handle, int32_t scale)
{
    if (TShape* s = ShapeOfHandle(handle))
        s->Props->FittedScale = scale;
}

bool InlinePosition(TShape& shape, int32_t& left, int32_t& top)
{
    TLine* L = GetAnchorLine(shape);
    if (!L)
        return false;
    TLine* F = FirstLineOfParagraphOnPageHook ? FirstLineOfParagraphOnPageHook(*L) : nullptr;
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

void InstallShapeLayoutServices()
{
    InstallShapeServices();
    LineServices.InlineObject = InlineObjectInfo;
    LineServices.SetFittedScale = SetFittedScale;
    ShapeServices.InlinePosition = InlinePosition;
}
