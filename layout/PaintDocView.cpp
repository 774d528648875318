#include "layout/PaintDocView.h"

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "foundation/Colors.h"
#include "foundation/Lists.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Box.h"
#include "layout/Flow.h"
#include "layout/Line.h"
#include "layout/ParLines.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Region.h"

namespace {

COLORREF Palette(int index, COLORREF fallback) { return ColorManager ? ColorManager->Color(index) : fallback; }

// The row whose top is at most y and whose next row starts at or below y.
int32_t RowAt(TDocView& v, int32_t y)
{
    if (!v.RowTops || v.RowTops->Count() == 0)
        return -1;
    int32_t lo = 0, hi = v.RowTops->Count() - 1, found = 0;
    while (lo <= hi) {
        const int32_t m = (lo + hi) / 2;
        if (int32_t(v.RowTops->Int(m)) <= y) {
            found = m;
            lo = m + 1;
        } else {
            hi = m - 1;
        }
    }
    return found;
}

} // namespace

int32_t GetFirstVisiblePage(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    const int32_t r = RowAt(v, v.ScrollOrigin.Y);
    return r < 0 ? 0 : std::max(0, r * std::max(1, v.PagesPerRow));
}

int32_t GetLastVisiblePage(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    int32_t r = RowAt(v, v.ScrollOrigin.Y);
    if (r < 0)
        return 0;
    const int32_t bottom = v.ScrollOrigin.Y + v.ClientSize.Y;
    while (r + 1 < v.RowTops->Count() && int32_t(v.RowTops->Int(r + 1)) < bottom)
        ++r;
    return (r + 1) * std::max(1, v.PagesPerRow) - 1;
}

void PaintView(TDoc& doc)
{
    if (!ServiceBitmap || !ServiceBitmap->MemoryDC)
        return;
    TDocView& v = ViewOf(doc);
    HDC dc = ServiceBitmap->MemoryDC;
    const RECT area{0, 0, std::min(v.ClientSize.X, ServiceBitmap->Width), std::min(v.ClientSize.Y, ServiceBitmap->Height)};
    ServiceBitmap->ClipRect = area;
    HRGN saved = PaintSelectionRegion;
    PaintSelectionRegion = CreateRectRgn(0, 0, 0, 0);
    const bool draft = IsDraftView(doc);
    FillRectColor(dc, area, draft ? Palette(dcPageBackground, 0xFFFFFF) : Palette(dcInterpageSpace, 0x808080));
    const int32_t first = GetFirstVisiblePage(doc);
    const int32_t last = std::min(GetLastVisiblePage(doc), PageCount(doc) - 1);
    for (int32_t i = first; i <= last; ++i) {
        TPage* page = PageAt(doc, i);
        if (!page)
            break;
        const RECT r{page->PixelBounds.Left - v.ScrollOrigin.X, page->PixelBounds.Top - v.ScrollOrigin.Y,
                     page->PixelBounds.Right - v.ScrollOrigin.X, page->PixelBounds.Bottom - v.ScrollOrigin.Y};
        if (!draft)
            FillRectColor(dc, r, Palette(dcPageBackground, 0xFFFFFF));
        PaintBox(*page, dc, r.left, r.top, pmAll);
        if (doc.ViewKind == vkPrintLayout) {
            const int32_t u = std::max(1, int32_t(InterfaceLineWidth));
            const COLORREF frame = Palette(dcPageBorder, 0x404040);
            for (int32_t k = 1; k <= u; ++k) {
                const RECT f{r.left - k, r.top - k, r.right + k, r.bottom + k};
                ServiceBitmap->FrameRect(f, frame);
            }
        }
    }
    // The selection, blended over what was painted.
    GdiFlush();
    RECT box{};
    if (GetRgnBox(PaintSelectionRegion, &box) != NULLREGION) {
        const COLORREF color = HighlightPassColor(Palette(dcSelection, 0xD77800), 0);
        const int n = GetRegionRects(PaintSelectionRegion, nullptr, 0);
        std::vector<RECT> rects(size_t(std::max(n, 0)));
        GetRegionRects(PaintSelectionRegion, rects.data(), n);
        for (RECT r : rects) {
            IntersectRect(&r, &r, &area);
            BlendHighlight(reinterpret_cast<uint32_t*>(ServiceBitmap->Bits), ServiceBitmap->Width, r, color, hpSolid,
                           v.ScrollOrigin.X, v.ScrollOrigin.Y);
        }
    }
    DeleteObject(PaintSelectionRegion);
    PaintSelectionRegion = saved;
    ServiceBitmap->ResetClipRect();
}

// ---- re-breaking one paragraph in place ---------------------------------------------------------

namespace {

// Lines that may be swapped in place: one box, no section-break line
// flags, no breaks that end columns or pages, no note references, no wrap
// around shapes (re-breaking without the flow's obstacles would be wrong).
bool MayRelayoutInPlace(TPar& par)
{
    if (!(par.Flags & pfLaidOut) || (par.Flags & pfWrapsShapes) || !par.Lines || !par.Lines->Count())
        return false;
    TBox* box = par.Lines->Obj<TLine>(0)->Box;
    if (!box)
        return false;
    for (int i = 0; i < par.Lines->Count(); ++i) {
        const TLine* l = par.Lines->Obj<TLine>(i);
        if (l->Box != box || (l->Flags & (lfSectionBreak | lfBeforeLoneSectionBreak | lfLoneSectionBreak)) ||
            l->FootnoteRef || l->EndnoteRef)
            return false;
    }
    const uint8_t* d = par.Content.Data();
    const int32_t len = par.Content.Length();
    for (int32_t o = 0; o + 2 <= len;) {
        if (!TPar::IsCodeAt(d + o)) {
            o += 2;
            continue;
        }
        if (o + InlineCodeSize > len)
            break;
        if (TPar::CodeOf(d + o) == icSpecial) {
            const int32_t a = TPar::ArgOf(d + o);
            if (a == scColumnBreak || a == scPageBreak || a == scNoteRef)
                return false;
        }
        o += InlineCodeSize;
    }
    return true;
}

} // namespace

void RelayoutParagraph(TDoc& doc, int32_t index)
{
    if (index < 0 || index >= doc.ParCount())
        return;
    TPar& par = *doc.Par(index);
    TPostActions* pa = GetPostActions(&doc);
    if (!pa)
        return;
    if (pa->FirstPage != NoPage) {
        // Pagination runs anyway; the old lines no longer match the text.
        MarkChangedParagraph(&doc, index);
        ResetLines(par, false, 0);
        return;
    }
    bool done = false;
    if (IsPlaced(par)) {
        const TDocRange remembered = pa->Changed;
        MarkChangedParagraph(&doc, index);
        if (IsDocRangeEmpty(remembered) && MayRelayoutInPlace(par)) {
            std::vector<TPaginatedLineInfo> saved;
            std::vector<TLine*> old;
            for (int i = 0; i < par.Lines->Count(); ++i) {
                TLine* l = par.Lines->Obj<TLine>(i);
                saved.emplace_back(*l);
                old.push_back(l);
            }
            TBox* box = saved[0].Box;
            TBox* page = box->Page ? static_cast<TBox*>(box->Page) : box;
            const uint32_t pageDropped = page->Flags & bfLinesDropped;
            bool oldScaled = false;
            std::vector<int32_t> oldHeights;
            for (TLine* l : old) {
                oldHeights.push_back(l->Height);
                oldScaled = oldScaled || (l->Flags & lfObjectScaled);
            }
            // The old lines leave the box; the new ones are built unplaced.
            for (TLine* l : old) {
                if (box->Lines && l->BoxIndex < box->Lines->Count() && box->Lines->Get(l->BoxIndex) == l)
                    box->Lines->Put(l->BoxIndex, nullptr);
                l->Box = nullptr;
            }
            int32_t right = GetParAttr(par.Format, ppRightIndent);
            if (right == PropUndefined || (right < 0 && IsDraftView(doc)))
                right = 0;
            if (!(par.Flags & pfTidy))
                par.Normalize();
            BreakLines(par, 0, GetLayoutWidth(box, index) - right, nullptr);
            par.Flags |= pfLaidOut;
            bool same = !oldScaled && LineCount(par) == int32_t(saved.size());
            for (int i = 0; same && i < LineCount(par); ++i) {
                const TLine* l = par.Lines->Obj<TLine>(i);
                same = l->Height == oldHeights[size_t(i)] && !(l->Flags & lfObjectScaled);
            }
            if (same) {
                for (int i = 0; i < LineCount(par); ++i) {
                    TLine* l = par.Lines->Obj<TLine>(i);
                    saved[size_t(i)].RestoreInto(*l);
                    l->Height = saved[size_t(i)].Height;
                    if (box->Lines && l->BoxIndex < box->Lines->Count())
                        box->Lines->Put(l->BoxIndex, l);
                }
                page->Flags = (page->Flags & ~bfLinesDropped) | pageDropped;
                pa->FirstPage = NoPage;
                TDocRange whole{};
                SetDocPos(index, 0, whole.Start);
                SetDocPos(index, par.Length, whole.End);
                pa->Changed = whole;
                for (TBox* b = box; b; b = b->Parent)
                    if (b->Kind == bkCell) {
                        auto* cell = static_cast<TCellBox*>(b);
                        TDocRange r;
                        GetCellRange(doc, index, r);
                        if (cell->CellRange.Start.Par == r.Start.Par)
                            cell->CellRange = r;
                        break;
                    }
                done = true;
            } else {
                page->Flags |= bfLinesDropped;
            }
        }
    }
    if (!done)
        ResetLines(par, false, 0);
}
