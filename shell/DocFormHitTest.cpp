// What lies under a point of the document window, in one pass over the
// visible pages: the nearest caret position and the character, line, box,
// page, table zone, field and object there, and the zones the view draws
// around them. Nothing in the document or the window changes.
#include <algorithm>
#include <cmath>
#include <memory>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Tables.h"
#include "foundation/Imaging.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/PaintBox.h"
#include "layout/PaintDocView.h"
#include "layout/PaintLine.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ShapeLayout.h"
#include "platform/Input.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"

// The row unit's twips tolerance (its header clashes with the controls' names).
bool NearlyEqualTwips(int32_t a, int32_t b);

RECT BoxViewRect(const TBox& b)
{
    const TIntPoint o = b.LocalToView(TIntPoint{0, 0});
    return RECT{o.X, o.Y, o.X + (b.PixelBounds.Right - b.PixelBounds.Left),
                o.Y + (b.PixelBounds.Bottom - b.PixelBounds.Top)};
}

namespace {

bool In(const RECT& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool Dimmed(TDoc& doc, int32_t par)
{
    return par >= 0 && par < doc.ParCount() && IsParagraphDimmed(doc, *doc.Par(par));
}

int32_t FirstParOf(const TBox& b)
{
    if (b.Kind == bkCell)
        return static_cast<const TCellBox&>(b).CellRange.Start.Par;
    if (b.Kind == bkTable)
        return static_cast<const TTableBox&>(b).FirstParagraph;
    return -1;
}

// Distance from a point to a segment, the projection clamped to the segment.
double SegmentDistance(POINT p, POINT a, POINT b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}

void CollectCells(TBox& b, std::vector<TCellBox*>& out)
{
    for (int i = 0; i < b.Count(); ++i) {
        TBox* c = b.Child(i);
        if (c->Kind == bkCell && !(c->Flags & bfMergedAway) && static_cast<TCellBox*>(c)->CellIndex >= 0)
            out.push_back(static_cast<TCellBox*>(c));
        CollectCells(*c, out);
    }
}

// Cell borders, walking the tree from the last child down; first hit wins.
bool FindCellBorder(TDoc& doc, TBox& b, int32_t x, int32_t y, TDocHitInfo& info)
{
    for (int i = b.Count() - 1; i >= 0; --i) {
        TBox* c = b.Child(i);
        if (FindCellBorder(doc, *c, x, y, info))
            return true;
        if (c->Kind != bkCell || (c->Flags & bfMergedAway))
            continue;
        auto* cell = static_cast<TCellBox*>(c);
        if (cell->CellIndex < 0 || MergeGoesOn(*cell) || IsMergedCellContinuation(doc, cell->CellRange.Start.Par))
            continue;
        const RECT r = BoxViewRect(*cell);
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        const RECT bottom{r.left, r.bottom - 2, r.left + w, r.bottom + 2};
        uint8_t kind = 0;
        if (!In(bottom, x, y)) {
            const RECT left{r.left - 2, r.top + 2, r.left + 2, r.top + 2 + std::max(h - 4, 1)};
            RECT right = left;
            OffsetRect(&right, w, 0);
            if (In(right, x, y)) {
                kind = 5;
                info.GrabX = r.right - x;
            } else if (In(left, x, y)) {
                kind = 4;
                info.GrabX = r.left - x;
            }
        } else if (cell->Flags & bfCellEnds) {
            kind = 7;
            info.GrabY = r.bottom - y;
        }
        if (kind) {
            if (Dimmed(doc, cell->CellRange.Start.Par)) {
                info.GrabX = info.GrabY = 0;
                return true;
            }
            info.CellBorder = kind;
            info.BorderCell = cell;
            return true;
        }
    }
    return false;
}

TTableBox* FindTableOfParagraph(TBox& b, int32_t firstPar)
{
    if (b.Kind == bkTable && static_cast<TTableBox&>(b).FirstParagraph == firstPar)
        return static_cast<TTableBox*>(&b);
    for (int i = 0; i < b.Count(); ++i)
        if (TTableBox* t = FindTableOfParagraph(*b.Child(i), firstPar))
            return t;
    return nullptr;
}

int32_t LabelWidth(TDoc& doc, TLine& line)
{
    TPar& p = *line.Paragraph;
    if (line.LineIndex != 0 || !LineShowsListLabel(line) || !p.LabelPar || !p.LabelPar->Lines ||
        LineCount(*p.LabelPar) == 0)
        return -1;
    TLine& label = *p.LabelPar->Lines->Obj<TLine>(0);
    return ScaleByZoom(doc, GetCharX(label, label.Count) - GetCharX(label, 0));
}

bool ShapeSelected(TDoc& doc, const TShape& s)
{
    TList* l = doc.SelectionLists[slSelectedShapes];
    return (s.Flags & shSelected) || (l && l->IndexOf(s.Handle) >= 0);
}

bool SpecialChar(char16_t c)
{
    return c >= chParMark && c <= 8;
}

} // namespace

bool TDocForm::PointToShapeUnits(int32_t x, int32_t y, POINT& p)
{
    p = POINT{0, 0};
    TShape* s = Doc ? ShapeOfHandle(Doc->ActiveShape) : nullptr;
    if (!s || !s->Page)
        return false;
    const POINT d = ClientToDoc(POINT{x, y});
    const int32_t tx = PixelsToTwipsY(*Doc, d.x - s->Page->PixelBounds.Left);
    const int32_t ty = PixelsToTwipsY(*Doc, d.y - s->Page->PixelBounds.Top);
    const int32_t w = s->Rect.right - s->Rect.left, h = s->Rect.bottom - s->Rect.top;
    // A shape without width or height has no inner coordinates.
    if (w == 0 || h == 0)
        return false;
    p.x = MulDiv(tx - s->Rect.left, WrapPolygonUnits, w);
    p.y = MulDiv(ty - s->Rect.top, WrapPolygonUnits, h);
    return true;
}

bool TDocForm::HitTest(int32_t X, int32_t Y, TDocHitInfo& info, uint32_t areaSet)
{
    info = TDocHitInfo{};
    if (!Doc)
        return false;
    TDoc& doc = *Doc;
    TDocView& view = ViewOf(doc);
    ValidateActiveShape(doc);
    const bool alt = GetKeyState(VK_MENU) & 0x8000;
    const bool contextKey = MouseFlags & mfContextMenuKey;
    TList* selectedShapes = doc.SelectionLists[slSelectedShapes];

    // Wrap polygon of the active shape.
    if (selectedShapes && selectedShapes->Count() == 1 && doc.ActiveShape &&
        int32_t(selectedShapes->Int(0)) == doc.ActiveShape && !view.PrintPreview) {
        if (TShape* s = ShapeOfHandle(doc.ActiveShape)) {
            std::unique_ptr<TMemory> pts(GetOutlinePoints(*s));
            const int n = pts ? int(pts->Length() / int32_t(sizeof(POINT))) : 0;
            const POINT* v = n ? reinterpret_cast<const POINT*>(pts->Data()) : nullptr;
            const int stored = s->Props->HasWrapPolygon() ? s->Props->WrapPointCount() : 4;
            for (int k = n - 2; k >= 0; --k) {
                if (info.WrapVertex < 0 && std::abs(X - v[k].x) <= 3 && std::abs(Y - v[k].y) <= 3) {
                    info.WrapVertex = k;
                    if (s->Props->HasWrapPolygon() && k < stored) {
                        int32_t wx = 0, wy = 0;
                        s->Props->GetWrapPoint(k, wx, wy);
                        info.WrapPoint = POINT{wx, wy};
                    } else {
                        static const POINT square[4] = {{0, 0}, {21600, 0}, {21600, 21600}, {0, 21600}};
                        info.WrapPoint = square[k % 4];
                    }
                }
                if (info.WrapEdge == 0 && SegmentDistance(POINT{X, Y}, v[k], v[k + 1]) <= ScaleByDpi(3)) {
                    info.WrapEdge = k + 1;
                    if (info.WrapVertex != k)
                        PointToShapeUnits(X, Y, info.WrapPoint);
                }
            }
        }
    }

    // The page.
    TPage* page = nullptr;
    POINT d = ClientToDoc(POINT{X, Y});
    const bool pageView = doc.ViewKind == vkPrintLayout && !view.PrintPreview;
    if (contextKey) {
        info.Pos = doc.Caret;
        page = PageAt(doc, doc.Caret.PageIndex);
    } else {
        const int32_t count = PageCount(doc);
        const int32_t first = std::max(GetFirstVisiblePage(doc) - 1, 0);
        const int32_t last = std::min(GetLastVisiblePage(doc) + 1, count - 1);
        for (int32_t i = first; i <= last; ++i) {
            TPage* pg = PageAt(doc, i);
            if (!pg)
                continue;
            const TIntRect r = pg->PixelBounds;
            if (pageView) {
                const int32_t top = !HidesWhiteSpace(doc) && r.Top <= 10 ? r.Top - 10 : r.Top - 5;
                if (d.x >= r.Left && d.x < r.Right && d.y >= top && d.y < r.Top + 1) {
                    info.InPageGap = true;
                    break;
                }
            }
            const int32_t tx = pageView ? d.x : r.Left;
            if (tx >= r.Left && tx < r.Right && d.y >= r.Top && d.y < r.Bottom) {
                page = pg;
                break;
            }
        }
        if (!page && !info.InPageGap && !pageView && count > 0) {
            TPage* firstPage = PageAt(doc, 0);
            page = firstPage && d.y >= firstPage->PixelBounds.Top ? PageAt(doc, count - 1) : firstPage;
        }
        info.Pos.PageIndex = page ? page->PageIndex : -1;
    }
    if (!page) {
        info.OutsideSpotlight = IsSpotlightActive(doc);
        return info.OutsideSpotlight;
    }
    const int32_t px = d.x - page->PixelBounds.Left, py = d.y - page->PixelBounds.Top;

    // Objects of the page. A click inside a text box goes to its text, on its edge to the shape.
    TBox* shapeText = nullptr;
    const bool otherHeaderFooter = view.EditedHeaderFooter && view.EditedPage >= 0 && view.EditedPage != page->PageIndex;
    if (!otherHeaderFooter && !contextKey) {
        RECT anchor{};
        if (GetAnchorMarkerRect(doc, *page, anchor) && In(anchor, px, py))
            info.OnAnchor = true;
        const int story = GetCurrentStory(doc);
        TList* shapes = page->Shapes;
        const int n = shapes ? shapes->Count() : 0;
        for (int i = n - 1; i >= 0 && !info.Shape && !shapeText; --i) {
            const int32_t h = int32_t(shapes->Int(i));
            TShape* s = ShapeOfHandle(h);
            if (!s || !s->IsFloating() || !s->AnchorPar || doc.StoryOfParagraph(s->AnchorPar->GetIndex()) != story)
                continue;
            const RECT r = GetShapePixelRect(*s);
            if (!In(r, px, py))
                continue;
            info.Shape = h;
            RECT inner = r;
            const int32_t b = ScaleByDpi(3);
            InflateRect(&inner, -b, -b);
            info.OnShapeBorder = ShapeSelected(doc, *s) && !In(inner, px, py);
            if (In(inner, px, py) && (shapeText = ShapeTextBoxOn(*page, *s)) != nullptr)
                info.Shape = 0;
        }
        const bool editingOutline = doc.ActiveShape != 0;
        for (int i = n - 1; i >= 0 && !info.ShapeHandle; --i) {
            const int32_t h = int32_t(shapes->Int(i));
            TShape* s = ShapeOfHandle(h);
            if (!s || !ShapeSelected(doc, *s) || !s->IsFloating())
                continue;
            TShapeHandles handles;
            GetHandleRects(GetShapePixelRect(*s), editingOutline && h == doc.ActiveShape, handles);
            for (int k = 1; k <= 8; ++k)
                if ((handles.Set & (1 << k)) && In(handles.Rects[k - 1], px, py)) {
                    info.ShapeHandle = uint8_t(k);
                    info.HandleShape = h;
                }
        }
    }

    // Boxes.
    if (shapeText && !info.ShapeHandle) {
        const int32_t sx = px - shapeText->PixelBounds.Left, sy = py - shapeText->PixelBounds.Top;
        info.Box = ::HitTest(shapeText, sx, sy, true, 0);
        info.AreaBox = ::HitTest(shapeText, sx, sy, false, 0);
        if (!info.Box)
            info.Box = shapeText;
        if (!info.AreaBox)
            info.AreaBox = shapeText;
    } else if (!contextKey) {
        uint32_t areas = areaSet;
        if (MouseFlags & mfSelecting)
            areas = AreaBit(uint8_t(doc.StoryOfParagraph(doc.SelAnchor.Par)));
        if (areas) {
            info.Box = ::HitTest(page, px, py, true, areas);
            info.AreaBox = ::HitTest(page, px, py, false, areas);
        } else if (view.EditedHeaderFooter) {
            info.Box = ::HitTest(page, px, py, true, 0);
            if (info.Box && info.Box->Area == arHeaders) {
                TBox* outer = info.Box;
                while (outer->Parent && outer->Parent->Area == arHeaders)
                    outer = outer->Parent;
                if (outer == page->HeaderBox || outer == page->FooterBox)
                    info.AreaBox = ::HitTest(page, px, py, false, AreaBit(arHeaders));
            }
        } else {
            info.Box = ::HitTest(page, px, py, true, 0);
            if (info.Box && info.Box->Area != arHeaders)
                info.AreaBox = ::HitTest(page, px, py, false, 0);
        }
        if (info.Box && info.AreaBox && info.AreaBox != info.Box && !info.AreaBox->HasAncestor(info.Box) &&
            (areas || !view.EditedHeaderFooter)) {
            const TIntPoint o = info.Box->LocalToPage(TIntPoint{0, 0});
            if (TBox* inner = ::HitTest(info.Box, px - o.X, py - o.Y, false, areas))
                info.AreaBox = inner;
        }
    }

    // Table zones.
    if (info.Box) {
        TBox* cell = info.Box->FindCellBox();
        info.CellBox = cell;
        if (cell) {
            const RECT r = BoxViewRect(*cell);
            const bool inside = In(r, d.x, d.y);
            const TCompoundFragment& sel = SelectionOf(doc);
            if (inside && HasSelection(doc) && IsWholeCellsFragment(doc, sel) &&
                IsCellBoxSelected(static_cast<TCellBox&>(*cell), sel))
                info.OverSelection = true;
            if (!Dimmed(doc, FirstParOf(*cell))) {
                const RECT strip{r.left + 2, r.top + 1, r.left + 6, r.bottom - 1};
                info.OnCellStrip = In(strip, d.x, d.y);
                auto* cb = static_cast<TCellBox*>(cell);
                TDocRange table{};
                GetTableRange(doc, cb->CellRange.Start.Par, table);
                const bool firstRow = cb->RowRange.Start.Par == table.Start.Par && (cb->Flags & bfCellBegins);
                const RECT top{r.left + 1, r.top + 1, r.right - 1, r.top + 5};
                info.OnColumnStrip = firstRow && In(top, d.x, d.y);
            }
        }
        if (info.Box->Kind == bkTable && !Dimmed(doc, FirstParOf(*info.Box))) {
            std::vector<TCellBox*> cells;
            CollectCells(*info.Box, cells);
            for (TCellBox* c : cells) {
                const RECT r = BoxViewRect(*c);
                if (d.x + 5 < r.left && d.y >= r.top && d.y < r.bottom) {
                    info.OnRowStrip = true;
                    info.CellBox = c;
                    break;
                }
            }
        }
        FindCellBorder(doc, *page, d.x, d.y, info);
        // The table whose handles and markers show.
        TTableBox* table = nullptr;
        if (BoxPaintState.ActiveTableParagraph >= 0)
            if (TTableBox* t = FindTableOfParagraph(*page, BoxPaintState.ActiveTableParagraph);
                t && !Dimmed(doc, t->FirstParagraph)) {
                RECT r = BoxViewRect(*t);
                InflateRect(&r, 30, 15);
                if (In(r, d.x, d.y))
                    table = t;
            }
        if (!table)
            if (TBox* t = info.Box->Kind == bkTable ? info.Box : info.Box->FindTableBox();
                t && !Dimmed(doc, FirstParOf(*t))) {
                RECT r = BoxViewRect(*t);
                InflateRect(&r, 30, 0);
                if (In(r, d.x, d.y))
                    table = static_cast<TTableBox*>(t);
            }
        info.TableBox = table;
        if (table) {
            const TIntPoint o = table->LocalToView(TIntPoint{0, 0});
            const RECT tr = BoxViewRect(*table);
            if (table->Flags & bfTableStart) {
                const RECT m{o.X + table->MoveHandleRect.Left, o.Y + table->MoveHandleRect.Top,
                             o.X + table->MoveHandleRect.Right, o.Y + table->MoveHandleRect.Bottom};
                if (In(m, d.x, d.y) && !IsDraftView(doc)) {
                    info.OnTableMoveHandle = true;
                    info.GrabX = tr.left - d.x;
                    info.GrabY = tr.top - d.y;
                }
            }
            if (table->Flags & bfTableEnd) {
                const RECT s{o.X + table->ResizeHandleRect.Left, o.Y + table->ResizeHandleRect.Top,
                             o.X + table->ResizeHandleRect.Right, o.Y + table->ResizeHandleRect.Bottom};
                if (In(s, d.x, d.y)) {
                    info.OnTableSizeHandle = true;
                    info.GrabX = d.x - tr.right;
                    info.GrabY = d.y - tr.bottom;
                }
            }
            if (!info.OnTableMoveHandle) {
                // Row marker: at the left edge of a row's first cell.
                std::vector<TCellBox*> cells;
                CollectCells(*table, cells);
                TCellBox* bottomLeft = nullptr;
                for (TCellBox* c : cells) {
                    const RECT r = BoxViewRect(*c);
                    if (!bottomLeft || r.bottom > BoxViewRect(*bottomLeft).bottom ||
                        (r.bottom == BoxViewRect(*bottomLeft).bottom && r.left < BoxViewRect(*bottomLeft).left))
                        bottomLeft = c;
                    if (c->CellIndex == 0 && std::abs(d.y - r.top) <= 1 && d.x <= r.left && d.x >= r.left - 2) {
                        info.TableMarker.Kind = 1;
                        info.TableMarker.Row = c->Row;
                        info.TableMarker.Rect = RECT{r.left - 20, d.y - 10, r.left, d.y + 10};
                        break;
                    }
                }
                if (!info.TableMarker.Kind && bottomLeft) {
                    const RECT r = BoxViewRect(*bottomLeft);
                    if (std::abs(d.y - r.bottom) <= 1 && d.x <= r.left && d.x >= r.left - 2) {
                        info.TableMarker.Kind = 1;
                        info.TableMarker.Row = nullptr;
                        info.TableMarker.Rect = RECT{r.left - 20, d.y - 10, r.left, d.y + 10};
                        int32_t right = r.right;
                        for (TCellBox* c : cells)
                            if (BoxViewRect(*c).bottom == r.bottom)
                                right = std::max<int32_t>(right, BoxViewRect(*c).right);
                        info.TableMarker.LineLength = right - r.left + 2;
                    }
                }
                // Column marker: at a column boundary near the table's top.
                TCellBox* firstCell = nullptr;
                for (TCellBox* c : cells)
                    if (c->CellIndex == 0 && (!firstCell || BoxViewRect(*c).top < BoxViewRect(*firstCell).top))
                        firstCell = c;
                if (!info.TableMarker.Kind && firstCell && std::abs(d.y - tr.top) <= 4 &&
                    table->CountLines(AllStoryAreas) > 0) {
                    const RECT fr = BoxViewRect(*firstCell);
                    int32_t cellLeft = 0, cellRight = 0;
                    GetCellBounds(doc, firstCell->CellRange.Start.Par, cellLeft, cellRight);
                    const int32_t tx = cellLeft + PixelsToTwipsY(doc, d.x - fr.left);
                    std::unique_ptr<TList> edges(GetTableColumnBoundaries(doc, firstCell->CellRange.Start.Par, nullptr, true));
                    for (int i = edges ? edges->Count() - 1 : -1; i >= 0; --i) {
                        const int32_t edge = int32_t(edges->Int(i));
                        if (!NearlyEqualTwips(edge, tx))
                            continue;
                        const int32_t bx = fr.left + TwipsToPixelsX(doc, edge - cellLeft);
                        info.TableMarker.Kind = 2;
                        info.TableMarker.Boundary = edge;
                        info.TableMarker.Rect = RECT{bx - 10, fr.top - 20, bx + 10, fr.top};
                        break;
                    }
                }
            }
        }
    }

    // Line and character.
    TLine* line = nullptr;
    int32_t lineLeft = 0, lineTop = 0;
    if (contextKey) {
        TPar* p = info.Pos.Par >= 0 && info.Pos.Par < doc.ParCount() ? doc.Par(info.Pos.Par) : nullptr;
        if (p && (p->Flags & pfLaidOut) && LineCount(*p) > 0)
            line = p->Lines->Obj<TLine>(std::clamp(info.Pos.LineHint, 0, LineCount(*p) - 1));
    } else if (info.AreaBox && info.AreaBox->Lines) {
        TBox& box = *info.AreaBox;
        const TIntPoint o = box.LocalToView(TIntPoint{0, 0});
        const int n = box.Lines->Count();
        int pick = -1;
        for (int i = 0; i < n; ++i) {
            TLine* l = box.Lines->Obj<TLine>(i);
            if (!l)
                continue;
            const int32_t top = o.Y + box.PixelMargins.Top + TwipsToPixelsY(doc, l->Top);
            if (top <= d.y || pick < 0)
                pick = i;
            if (top > d.y && pick >= 0 && pick != i)
                break;
        }
        if (pick >= 0) {
            line = box.Lines->Obj<TLine>(pick);
            // Segments of one wrap row: the one whose extent holds x.
            if (line->Flags & lfWrapRow)
                for (TLine* seg = FirstOfRow(*line); seg; ) {
                    const int32_t left = o.X + box.PixelMargins.Left + ScaleByZoom(doc, GetCharX(*seg, 0));
                    const int32_t right = o.X + box.PixelMargins.Left + ScaleByZoom(doc, GetCharX(*seg, seg->Count));
                    if (d.x >= left && d.x <= right && seg->Box == &box) {
                        line = seg;
                        break;
                    }
                    if (seg == LastOfRow(*line))
                        break;
                    TList* pl = seg->Paragraph->Lines;
                    seg = seg->LineIndex + 1 < pl->Count() ? pl->Obj<TLine>(seg->LineIndex + 1) : nullptr;
                }
        }
    }
    if (line && line->Box) {
        TBox& box = *line->Box;
        TPar& par = *line->Paragraph;
        const int32_t parIndex = par.GetIndex();
        const TIntPoint o = box.LocalToView(TIntPoint{0, 0});
        lineLeft = o.X + box.PixelMargins.Left;
        lineTop = o.Y + box.PixelMargins.Top + TwipsToPixelsY(doc, line->Top);
        auto bx = [&](int32_t k) { return lineLeft + ScaleByZoom(doc, GetCharX(*line, k)); };
        int32_t x = d.x, y = d.y;
        if (contextKey) {
            x = bx(std::clamp(info.Pos.Offset - line->First, 0, line->Count));
            y = lineTop;
        }
        info.XInLine = x - o.X;
        info.InLineWidth = true;
        const int32_t b0 = bx(0), bn = bx(line->Count);
        const int32_t label = LabelWidth(doc, *line);
        if (x > bn) {
            x = bn;
            info.InLineWidth = false;
        } else if (x < b0) {
            info.InLineWidth = false;
            info.InSelectionBar = b0 - x > ScaleByDpi(label >= 0 ? 4 : 8);
            info.OnListLabel = label >= 0 && x > b0 - label;
            if (HeadingCollapseOption != 2 && !info.OnListLabel && line->LineIndex == 0 &&
                CanCollapseHeading(doc, parIndex) && x >= b0 - std::max(label, 0) - 2 * ScaleByDpi(9))
                info.OnCollapseMark = true;
            x = b0;
        }
        const int32_t rel = y - lineTop;
        info.InLineHeight = rel >= 0 && rel < GetPixelHeight(*line);
        int32_t j = 0;
        while (j < line->Count && bx(j) < x)
            ++j;
        const int32_t bj = bx(j);
        info.ObjectPos = TDocPos{parIndex, line->First + j - (j > 0 && bj > x ? 1 : 0), page->PageIndex,
                                 line->LineIndex};
        const bool nearerLeft = j > 0 && (x - bx(j - 1)) < (bj - x);
        int32_t offset = line->First + j - (nearerLeft ? 1 : 0);
        // The caret never stands after a paragraph's mark.
        offset = std::min(offset, doc.GetParLength(parIndex));
        if (contextKey)
            offset = info.Pos.Offset;
        info.Pos = TDocPos{parIndex, offset, page->PageIndex, line->LineIndex};
        const int32_t ci = j > 0 ? line->First + j - 1 : line->First;
        info.CharPos = TDocPos{parIndex, ci, page->PageIndex, line->LineIndex};
        if (ci < par.Length && SpecialChar(par.CharAt(ci)))
            info.CharPos.Offset = NoHitPos;
        const bool inLine = info.InLineHeight && info.InLineWidth;
        const TDocPiece web = GetWebAddressAt(doc, info.Pos);
        info.WebAddressStart = web.Offset;
        info.WebAddressLength = web.Length;
        info.OverWebAddress = inLine && web.Length > 0 && info.Pos.Offset < web.Offset + web.Length;
        const int32_t oj = info.ObjectPos.Offset - line->First;
        if (inLine && (bx(oj) < x || contextKey) && info.ObjectPos.Offset < par.Length &&
            par.CharAt(info.ObjectPos.Offset) == chObject) {
            info.OnInlineObject = true;
            info.InlineShape = GetShapeAtPos(doc, info.ObjectPos);
            const int32_t left = bx(oj), right = bx(oj + 1);
            const int32_t base = lineTop + BaselineOffset(*line);
            // As tall as the painter draws it: scaled and zoomed.
            int32_t h = 0;
            if (TShape* s = ShapeOfHandle(info.InlineShape)) {
                int32_t sx = 100, sy = 100;
                s->GetScale(sx, sy);
                h = TwipsToZoomedPixelsY(doc, s->Props->NaturalHeight, sy);
            }
            info.InlineRect = RECT{left, base - h, std::max(right, left + 1), base};
            TShape* s = ShapeOfHandle(info.InlineShape);
            const bool one = IsPosInSelection(doc, info.ObjectPos) && IsPictureSelected(doc);
            if (one && s && !s->IsHorizontalRule()) {
                const RECT& R = info.InlineRect;
                const int32_t cx = (R.left + R.right) / 2, cy = (R.top + R.bottom) / 2;
                int32_t best = INT32_MAX;
                for (int k = 1; k <= 8; ++k) {
                    const int32_t hx = (k == 1 || k == 4 || k == 6) ? R.left : (k == 3 || k == 5 || k == 8) ? R.right - 8 : cx - 4;
                    const int32_t hy = k <= 3 ? R.top : k >= 6 ? R.bottom - 8 : cy - 4;
                    const RECT sq{hx - 4, hy - 4, hx + 12, hy + 12};
                    if (!In(sq, d.x, d.y))
                        continue;
                    const int32_t dist = std::abs(d.x - (hx + 4)) + std::abs(d.y - (hy + 4));
                    if (dist <= best) {
                        best = dist;
                        info.InlineHandle = uint8_t(k);
                    }
                }
            }
        }
        if (contextKey) {
            info.OverSelection = HasSelection(doc);
        } else if (inLine && IsPosInSelection(doc, info.Pos) && !doc.Flag(dfParSelectionMode)) {
            const TCompoundFragment& sel = SelectionOf(doc);
            for (int i = 0; i < sel.Count(); ++i) {
                const TDocRange& r = sel.GetRange(i);
                if (CompareDocPos(r.Start, info.Pos) > 0 || CompareDocPos(info.Pos, r.End) > 0)
                    continue;
                if (r.Start.Par != parIndex || r.Start.Offset < line->First + line->Count)
                    info.OverSelection = true;
            }
        }
        // The right half of a selected picture lies over it too (its handles are there).
        if (!contextKey && info.InlineHandle)
            info.OverSelection = true;
        if (!ParInTable(doc, parIndex)) {
            const TParFormat& f = par.Format;
            const int32_t level = IsParAttrUndefined(f, ppOutlineLevel) ? 9 : GetParAttr(f, ppOutlineLevel);
            if (level < 9)
                info.HeadingPar = parIndex;
        }
        if (info.InLineHeight) {
            const TFieldTypeSet none{};
            auto startsHere = [&](TField* f, const TDocPos& at) {
                return f && f->Range.Start.Par == at.Par && f->Range.Start.Offset == at.Offset && d.x <= bx(at.Offset - line->First);
            };
            auto around = [&](const TDocPos& at, int type, int kind) {
                TField* f = FindEnclosingField(doc, at, nullptr, none, type, kind);
                return startsHere(f, at) ? nullptr : f;
            };
            info.Field = around(info.Pos, 255, 0);
            info.HyperlinkField = around(info.Pos, ftHyperlink, 0);
            info.NoteBodyField = around(info.Pos, 255, 2);
            info.NoteRefField = around(info.CharPos.Offset != NoHitPos ? info.CharPos : info.Pos, 255, 3);
            if (doc.StoryOfParagraph(parIndex) == arFootnotes || doc.StoryOfParagraph(parIndex) == arEndnotes)
                info.NoteMarkField = around(info.Pos, 255, 4);
        }
    }

    // Shapes that let clicks through to the text.
    if (TShape* s = ShapeOfHandle(info.Shape)) {
        const int32_t mode = s->GetWrapMode();
        const bool through = s->IsBehindText() || ((mode == wmTight || mode == wmThrough) && s->Props->HasWrapPolygon());
        if (through && !info.OnShapeBorder && !alt)
            info.Shape = 0;
    }
    // A marked shape taken along with selected text acts as part of that
    // selection; a shape selected alone is grabbed for a move.
    if (TShape* s = ShapeOfHandle(info.Shape); s && ShapeSelected(doc, *s) && HasSelection(doc)) {
        info.ObjectPos = info.Pos;
        info.OverSelection = true;
    }
    info.OutsideSpotlight = IsSpotlightActive(doc) && !(info.HasPos() && info.InLineHeight);
    return info.OutsideSpotlight;
}
