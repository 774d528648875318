// The undo records of shapes: picture, properties, selection and stacking order.
#include <algorithm>
#include <climits>
#include <vector>

#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"


namespace {

int32_t AnchorIndex(const TShape& s)
{
    return s.AnchorPar ? s.AnchorPar->GetIndex() : -1;
}

bool InZOrder(const TShape& s)
{
    return !(s.Flags & shRemoved) && s.GetWrapMode() != wmInline;
}

int32_t& ZOf(TShape& s)
{
    return s.Props->ZOrder;
}

} // namespace

TChangeShapeGraphicOperation::~TChangeShapeGraphicOperation()
{
    delete Picture;
}

void TChangeShapeGraphicOperation::Exchange()
{
    TDoc& doc = *Doc;
    std::swap(Shape->Picture, Picture);
    // The picture that goes into the history gives back its memory; the shown one loads when drawn.
    if (Picture)
        Picture->SetUnloaded(true);
    if (Shape->Picture)
        Shape->Picture->Shape = Shape;
    // Re-registered, so that its picture memory is counted again.
    if (doc.Shapes && doc.Shapes->IndexOf(Shape) >= 0) {
        doc.Shapes->Remove(Shape);
        doc.Shapes->Add(Shape);
        if (Shape->Picture)
            Shape->Picture->UpdateLoadedSize();
    }
    if (AnchorPar >= 0 && AnchorPar < doc.ParCount()) {
        TextRecordServices.RelayoutParagraph(doc, AnchorPar);
    }
}

TSelShapesOperation::~TSelShapesOperation()
{
    delete Shapes;
}

void TSelShapesOperation::Exchange()
{
    TList*& selected = Doc->SelectionLists[slSelectedShapes];
    if (!selected)
        selected = new TList;
    selected->Clear();
    for (int i = 0; i < Shapes->Count(); ++i)
        selected->Add(Shapes->Int(i));
    Doc->SetFlag(dfKeepSelectedShapes, true);
}

TFormatShapeOperation::~TFormatShapeOperation()
{
    delete Props;
}

void TFormatShapeOperation::Exchange()
{
    std::swap(Shape->Props, Props);
    if (Shape->Picture)
        ShapeServices.RebuildPicture(*Doc, *Shape);
    Shape->Flags &= uint8_t(~shWrapRegionValid);
    MarkParagraphForLayout(*Doc, AnchorPar >= 0 ? AnchorPar : AnchorIndex(*Shape));
}

void TRemoveShapeFromZOrderOperation::Exchange()
{
    TDoc& doc = *Doc;
    if (!doc.Shapes || !Shape->Props)
        return;
    const bool undoing = doc.Flag(dfUndoing);
    const int32_t removed = ZOf(*Shape);
    for (int i = 0; i < doc.Shapes->Count(); ++i) {
        TShape* s = doc.Shapes.At(i);
        if (s == Shape || !s->Props || !InZOrder(*s))
            continue;
        if (!undoing && removed < ZOf(*s))
            --ZOf(*s);
        else if (undoing && removed <= ZOf(*s))
            ++ZOf(*s);
    }
}

void TChangeShapeZOrderOperation::Exchange()
{
    TDoc& doc = *Doc;
    if (!doc.Shapes || !Shape->Props)
        return;
    const std::vector<TShape*> shapes = SortShapesByStacking(doc);
    const int32_t old = ZOf(*Shape);
    ZOf(*Shape) = ZOrder;
    ZOrder = old;
    const int32_t now = ZOf(*Shape);
    const int32_t lo = std::min(old, now), hi = std::max(old, now);
    const bool headers = Shape->StoryKind == 3;
    int32_t n = lo;
    for (TShape* s : shapes) {
        if (s == Shape || !s->Props || !InZOrder(*s) || (s->StoryKind == 3) != headers || ZOf(*s) < lo || ZOf(*s) > hi)
            continue;
        if (n == now)
            ++n;
        ZOf(*s) = n++;
    }
    MarkParagraphForLayout(doc, AnchorIndex(*Shape));
}
