#include "editing/ShapeOps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "editing/Paragraphs.h"
#include "editing/ShapeText.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"

namespace {

bool InZOrder(const TShape& s)
{
    return s.Props && !(s.Flags & shRemoved) && s.GetWrapMode() != wmInline;
}

bool ContinuousView(TDoc& doc)
{
    return doc.ViewKind == vkDraft || doc.ViewKind == vkDraftWrapped;
}

// A shape's anchor marker put in at a position, collapsed, behind the markers there.
void InsertAnchor(TDoc& doc, TField* anchor, const TDocPos& at)
{
    auto* r = new TInsDelFieldOperation(&doc, anchor, 3, 0);
    r->StartPos = at;
    r->EndPos = at;
    r->EndOrder = AfterAllMarkers;
    r->Options |= ifoShapeAnchor;
    ExecuteRecord(&doc, r);
}

// A shape's anchor marker taken out of the text (the field index current).
void RemoveAnchor(TDoc& doc, TField* anchor, uint8_t options)
{
    auto* r = new TInsDelFieldOperation(&doc, anchor, 3, 1);
    r->StartPos = GetFieldRange(doc, *anchor).Start;
    r->EndPos = GetFieldRange(doc, *anchor).End;
    r->Options |= ifoShapeAnchor | options;
    ExecuteRecord(&doc, r);
}

// Where an inline shape's object code stands; false when it is in no paragraph.
bool FindInlineCode(TDoc& doc, const TShape& shape, TDocPos& at)
{
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar* par = doc.Par(p);
        par->Normalize();
        if (!(par->Flags & pfInlineObject))
            continue;
        int32_t k = 0;
        for (const TContentItem& it : par->Items()) {
            if (!it.IsCode()) {
                ++k;
                continue;
            }
            if (it.Code() == icObject && it.Arg() == shape.Handle) {
                SetDocPos(p, k, at);
                return true;
            }
            if (TPar::IsCharCode(it.Code()))
                ++k;
        }
    }
    return false;
}

// The shape's anchor: its marker's start, or where its object code stands.
bool AnchorOf(TDoc& doc, const TShape& shape, TDocPos& at)
{
    if (shape.AnchorMarker && doc.Markers->Contains(shape.AnchorMarker)) {
        RebuildFieldIndex(doc);
        at = GetFieldRange(doc, *shape.AnchorMarker).Start;
        return true;
    }
    return FindInlineCode(doc, shape, at);
}

void AddSelectedShape(TDoc& doc, int32_t handle, bool add)
{
    TList*& selected = doc.SelectionLists[slSelectedShapes];
    if (!selected)
        selected = new TList;
    const int i = selected->IndexOf(handle);
    if (add && i < 0)
        selected->Add(handle);
    else if (!add && i >= 0)
        selected->Delete(i);
}

// Inline to floating: the object code leaves the text and an anchor marker takes its place.
void MakeFloating(TDoc& doc, TShape& shape, TShapeProps& props)
{
    TDocPos at;
    if (!FindInlineCode(doc, shape, at))
        return;
    DeleteFragments(doc, nullptr, at, dlEndAsGiven, TDocPos{at.Par, at.Offset + 1, 0, 0});
    shape.StoryKind = uint8_t(doc.StoryOfParagraph(at.Par));
    props.ZOrder = GetNextZOrder(doc, shape.StoryKind);
    TField* anchor = NewFieldOfKind(mkShapeAnchor);
    anchor->Shape = shape.Handle;
    shape.AnchorMarker = anchor;
    InsertAnchor(doc, anchor, at);
    SelectionRanges(doc).SetSingleRange(at.Par, at.Offset, at.Par, at.Offset);
    CaretOf(doc) = at;
    AddSelectedShape(doc, shape.Handle, true);
}

// Floating to inline: an object code at the anchor's place, the anchor marker gone.
void MakeInline(TDoc& doc, TShape& shape)
{
    TField* anchor = shape.AnchorMarker;
    if (!anchor || !doc.Markers->Contains(anchor))
        return;
    RebuildFieldIndex(doc);
    const TDocRange range = GetFieldRange(doc, *anchor);
    RemoveShapeFromZOrder(doc, &shape);
    TMemory code;
    AppendFormatCode(code, icObject, shape.Handle);
    const bool selected = HasSelection(doc);
    InsertText(doc, code, range.Start, 0, doc.StoryOfParagraph(range.Start.Par), 0);
    if (selected)
        SelectionRanges(doc).AdjustForEdit(TDocRange{range.Start, range.Start},
                                           TDocRange{range.Start, TDocPos{range.Start.Par, range.Start.Offset + 1, 0, 0}});
    SelectionRanges(doc).Active() = TDocRange{range.Start, TDocPos{range.Start.Par, range.Start.Offset + 1, 0, 0}};
    RebuildFieldIndex(doc);
    RemoveAnchor(doc, anchor, 0);
    // The record holds the marker now; undo puts it back and the paragraph links it again.
    shape.AnchorMarker = nullptr;
    AddSelectedShape(doc, shape.Handle, false);
}

// Moves the shape's anchor marker to a position, collapsed; a text box's
// text follows it, and it never anchors in that text.
void MoveAnchor(TDoc& doc, TShape& shape, const TDocPos& to)
{
    TField* anchor = shape.AnchorMarker;
    if (!anchor || !doc.Markers->Contains(anchor))
        return;
    int32_t first = 0, last = -1;
    if (GetShapeTextRange(shape, first, last) && to.Par >= first && to.Par <= last)
        return;
    RebuildFieldIndex(doc);
    RemoveAnchor(doc, anchor, ifoNeverFree);
    InsertAnchor(doc, anchor, to);
    doc.SetFlag(dfFieldIndexStale, true);
    if (last >= first)
        MoveShapeTextToAnchor(doc, shape, first, last);
}

} // namespace

void AddShape(TDoc& doc, TShape* shape)
{
    shape->Doc = &doc;
    if (TDocGraphic* g = shape->Picture; g && g->IsLoaded()) {
        g->UpdateLoadedSize();
        if (IsPictureMemoryHigh())
            g->SetUnloaded(true);
    }
    doc.Shapes->Add(shape);
}

void DeleteShape(TDoc& doc, TShape* shape)
{
    if (TDocGraphic* g = shape->Picture; g && g->IsLoaded())
        g->SetUnloaded(true);
    doc.Shapes->Remove(shape);
    AddSelectedShape(doc, shape->Handle, false);
    delete shape;
}

TShape* CopyShapeInto(TDoc& doc, const TShape& source)
{
    auto* shape = new TShape(&doc);
    shape->StoryKind = source.StoryKind;
    if (source.Props) {
        if (!shape->Props)
            shape->Props = new TShapeProps;
        shape->Props->Assign(*source.Props);
    }
    if (TDocGraphic* from = source.Picture) {
        from->SetUnloaded(true);
        auto* to = new TDocGraphic(shape);
        const std::vector<uint8_t> bytes = from->ReadSource();
        to->SetSourceBytes(bytes.data(), int64_t(bytes.size()));
        to->LoadedSize = from->LoadedSize;
        to->ExtentX = from->ExtentX;
        to->ExtentY = from->ExtentY;
        to->MappingMode = from->MappingMode;
        to->Kind = from->Kind;
        to->ColorCount = from->ColorCount;
        delete shape->Picture;
        shape->Picture = to;
    }
    doc.Shapes->Add(shape);
    return shape;
}

int32_t GetNextZOrder(TDoc& doc, uint8_t layer)
{
    SortShapesByStacking(doc);
    const int n = doc.Shapes->Count();
    if (layer != 3) {
        for (int i = n - 1; i >= 0; --i) {
            const TShape* s = doc.Shapes.At(i);
            if (InZOrder(*s))
                return s->StoryKind == 3 ? 0 : s->Props->ZOrder + 1;
        }
        return 0;
    }
    int32_t next = 0;
    for (int i = 0; i < n; ++i) {
        const TShape* s = doc.Shapes.At(i);
        if (!InZOrder(*s))
            continue;
        if (s->StoryKind != 3)
            break;
        next = s->Props->ZOrder + 1;
    }
    return next;
}

void PutShapeOnTop(TDoc& doc, TShape* shape)
{
    if (!shape->Props || shape->GetWrapMode() == wmInline)
        return;
    if (IsEditingHeaderFooter(doc))
        shape->StoryKind = 3;
    shape->Props->ZOrder = GetNextZOrder(doc, shape->StoryKind);
}

void RemoveShapeFromZOrder(TDoc& doc, TShape* shape)
{
    if (!InZOrder(*shape))
        return;
    ExecuteRecord(&doc, new TRemoveShapeFromZOrderOperation(&doc, shape));
}

TShape* FindLeastRecentlyUsedPicture(TDoc& doc, const TShape* skip)
{
    TShape* least = nullptr;
    for (int i = 0; i < doc.Shapes->Count(); ++i) {
        TShape* s = doc.Shapes.At(i);
        if (s == skip || !s->Picture || !s->Picture->IsLoaded())
            continue;
        if (!least || s->Picture->PaintCount < least->Picture->PaintCount)
            least = s;
    }
    return least;
}

void FormatShapes(TDoc& doc, const TList& shapes, uint8_t mode, const void* data)
{
    RecordShapeSelection(doc);
    if (mode == fsZOrder) {
        const uint8_t direction = data ? *static_cast<const uint8_t*>(data) : uint8_t(zoForward);
        SortShapesByStacking(doc);
        std::vector<TShape*> order;
        for (int i = 0; i < doc.Shapes->Count(); ++i)
            if (shapes.IndexOf(doc.Shapes.At(i)) >= 0)
                order.push_back(doc.Shapes.At(i));
        if (direction == zoForward || direction == zoToBack)
            std::reverse(order.begin(), order.end());
        for (TShape* s : order) {
            if (!InZOrder(*s))
                continue;
            const int32_t z = s->Props->ZOrder;
            const int32_t top = GetNextZOrder(doc, s->StoryKind) - 1;
            int32_t to = z;
            switch (direction) {
            case zoForward: to = z + 1; break;
            case zoBackward: to = z - 1; break;
            case zoToFront: to = top; break;
            default: to = 0; break;
            }
            // Within the layer's positions; a shape already there stays without a record.
            to = std::clamp(to, 0, std::max(top, 0));
            if (to != z)
                ExecuteRecord(&doc, new TChangeShapeZOrderOperation(&doc, s, to));
        }
    } else {
        const auto* newProps = mode == fsProperties ? static_cast<const TList*>(data) : nullptr;
        const auto* anchorData = (mode == fsPosition || mode == fsAnchor) ? static_cast<const TShapeAnchorData*>(data)
                                                                           : nullptr;
        for (int i = shapes.Count() - 1; i >= 0; --i) {
            TShape* shape = shapes.Obj<TShape>(i);
            if (!shape || !shape->Props)
                continue;
            TDocPos keep{};
            const bool hasKeep = anchorData ? (SetDocPos(anchorData->Par, anchorData->Offset, keep), true)
                                            : AnchorOf(doc, *shape, keep);
            auto* props = new TShapeProps;
            props->Assign(*shape->Props);
            switch (mode) {
            case fsProperties: {
                if (newProps && i < newProps->Count())
                    props->Assign(*newProps->Obj<TShapeProps>(i));
                if (props->WrapMode != wmTight && props->WrapMode != wmThrough)
                    props->WrapPolygon->Clear();
                const bool wasInline = shape->GetWrapMode() == wmInline;
                const bool nowInline = props->WrapMode == wmInline;
                if (wasInline && !nowInline) {
                    TDocPos at;
                    const bool inNotes = FindInlineCode(doc, *shape, at) && doc.IsNoteParagraph(at.Par);
                    if (inNotes)
                        props->Assign(*shape->Props);
                    else
                        MakeFloating(doc, *shape, *props);
                } else if (!wasInline && nowInline) {
                    MakeInline(doc, *shape);
                }
                break;
            }
            case fsPosition:
                if (ContinuousView(doc)) {
                    props->SetValue(spPosH, anchorData ? anchorData->PosH : 0);
                } else {
                    props->SetValue(spPosH, 0);
                    props->SetValue(spPosV, 0);
                }
                break;
            case fsFixLayout: {
                const int32_t w = shape->Rect.right - shape->Rect.left, h = shape->Rect.bottom - shape->Rect.top;
                if (ContinuousView(doc)) {
                    props->Stored = shape->Rect;
                    const int32_t posh = props->GetValue(spPosH);
                    if (posh != 2 && posh != 3)
                        props->SetValue(spPosH, 1);
                } else {
                    const int32_t posh = props->GetValue(spPosH), posv = props->GetValue(spPosV);
                    if (posh >= 1 && posh <= 3)
                        props->Stored.right = props->Stored.left + w;
                    if (posv >= 1 && posv <= 3)
                        props->Stored.bottom = props->Stored.top + h;
                }
                break;
            }
            default:
                break;
            }
            if ((mode == fsPosition || mode == fsFixLayout) && ContinuousView(doc)) {
                props->Stored.bottom -= props->Stored.top;
                props->Stored.top = 0;
                shape->Rect = RECT{};
            }
            ExecuteRecord(&doc, new TFormatShapeOperation(&doc, shape, hasKeep ? keep.Par : -1, props));
            TDocPos now;
            if (hasKeep && shape->GetWrapMode() != wmInline && AnchorOf(doc, *shape, now) && !SameDocPos(now, keep))
                MoveAnchor(doc, *shape, keep);
        }
    }
    SetPostActionCaret(doc, CaretOf(doc));
    const TCompoundFragment& sel = SelectionRanges(doc);
    if (sel.Count() == 1 && !IsDocRangeEmpty(sel.GetRange(0)))
        SetPostActionSelection(doc, sel.GetRange(0).Start, sel.GetRange(0).End);
    RecordShapeSelection(doc);
    doc.SetFlag(dfKeepSelectedShapes, true);
}

bool ShapeMovesWithText(const TShape& shape)
{
    const int32_t rel = shape.Props ? shape.Props->GetValue(spPosRelV) : 2;
    return rel == 2 || rel == 3;
}

void SetShapeVerticalReference(TShape& shape, TShapeProps& props, int32_t posrelv)
{
    props.SetValue(spPosRelV, posrelv);
    TShapePlacement p;
    if (!CurrentShapePlacement(shape, p) || p.InTable || p.ViewKind != vkPrintLayout)
        return;
    // Only the vertical frame changes; the horizontal key stays as it was.
    const bool hadRelH = props.HasValue(spPosRelH);
    const int32_t relH = props.GetValue(spPosRelH);
    const RECT laid = shape.Rect;
    const RECT r = StoreShapeRect(shape, laid, p, INT32_MIN, props);
    if (hadRelH)
        props.SetValue(spPosRelH, relH);
    else
        props.RemoveValue(spPosRelH);
    RECT& stored = props.Stored;
    if (stored.left == ShapeUndefined || stored.top == ShapeUndefined)
        stored = RECT{0, 0, laid.right - laid.left, 0};
    stored.top = r.top;
    stored.bottom = r.bottom;
    props.SetValue(spPosV, 0);
}

void RegisterShapeOperations()
{
    RegisterOperation(opFormatShapes, {[](TDoc* doc, TOperationCall& call) {
                               const auto& args = call.Args<TFormatShapesArgs>();
                               if (args.Shapes)
                                   FormatShapes(*doc, *args.Shapes, args.Mode, args.Data);
                           },
                           nullptr, nullptr});
    RegisterOperation(opProcessPictures, {[](TDoc* doc, TOperationCall& call) {
                                  ReducePictureColors(*doc, call.Args<TOpProcessPictures>().Mode);
                              },
                              nullptr, nullptr});
}
