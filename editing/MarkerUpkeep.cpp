// Markers at the edges of an edit end up on the right side of it: detached
// before the change and put back at the new edge after it, every move an
// undo record.
#include "editing/Editing.h"

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/MarkerWalk.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"

namespace {

bool IsBookmarkLike(const TField* f)
{
    return f->Kind == mkBookmark || (f->Kind == mkField && f->FieldType == ftXE);
}

// Action for one code: 0 leave, 1 detach, 2 remove the marker.
int DecideAction(TDoc& doc, const TField* f, int which, bool insert, bool bothAtPoint, const TDocPos& start,
                 const TDocPos& end)
{
    if (f->Kind == mkShapeAnchor) {
        if (insert && !doc.Flag(dfInsertMovesAllMarkers) && !doc.Flag(dfInsertMovesBookmarks))
            return 0;
        if (doc.Flag(dfWholeStorySelected))
            return 0;
        // A deletion from the start of the anchor's paragraph to its end paragraph
        // that is no longer than that start leaves it; a paragraph with its
        // mark always is, so this holds only for a paragraph without one.
        if (!insert && start.Offset == 0 && start.Par == f->Range.Start.Par && end.Par == f->Range.End.Par &&
            doc.GetParLength(end.Par) <= start.Offset)
            return 0;
        return 1;
    }
    if (!insert) {
        if (doc.Flag(dfMarkersFollowMove))
            return f->Kind == mkNoteBody || f->Kind == mkHeaderFooter ? 1 : 0;
        return 1;
    }
    auto startRule = [&]() {
        if (IsBookmarkLike(f))
            return doc.Flag(dfInsertMovesBookmarks) ? 1 : 0;
        if (doc.Flag(dfInsertMovesAllMarkers))
            return 1;
        switch (f->Kind) {
        case mkField:
        case mkNoteRef:
        case mkNoteMark:
            return 1;
        case mkDropCap:
            return doc.Flag(dfInsertMovesBookmarks) ? 1 : 0;
        default:
            return 0;
        }
    };
    if (which == 0)
        return startRule();
    if (IsBookmarkLike(f) && bothAtPoint && doc.Flag(dfInsertMovesBookmarks))
        return startRule();
    return 0;
}

} // namespace

void SetFieldMarker(TDoc& doc, TField* field, int32_t par, int32_t offset, int32_t skip, uint8_t present,
                    int which)
{
    auto* r = new TInsDelFieldOperation(&doc, field, which == 0 ? 1 : 2, present);
    TDocPos p{};
    SetDocPos(par, offset, p);
    if (which == 0) {
        r->StartPos = p;
        r->StartOrder = skip;
    } else {
        r->EndPos = p;
        r->EndOrder = skip;
    }
    ExecuteRecord(&doc, r);
}

void InsertFieldMarkers(TDoc& doc, TField* field, int32_t startPar, int32_t startOffset, int32_t endPar,
                        int32_t endOffset)
{
    auto* r = new TInsDelFieldOperation(&doc, field, 3, 0);
    SetDocPos(startPar, startOffset, r->StartPos);
    r->StartOrder = 0;
    SetDocPos(endPar, endOffset, r->EndPos);
    r->EndOrder = AfterAllMarkers;
    ExecuteRecord(&doc, r);
}

void BeginMarkerUpkeep(TDoc& doc, const TDocPos& startIn, const TDocPos& endIn, bool insert)
{
    TEditState& st = EditStateOf(doc);
    ++st.UpkeepDepth;
    st.SavedMarkers.clear();
    const TList& index = FieldIndexOf(doc);
    if (index.Count() == 0)
        return;
    for (int i = 0; i < index.Count(); ++i)
        index.Obj<TField>(i)->Mark = 0;
    TDocPos start = startIn, end = endIn;
    if (end.Par + 1 < doc.ParCount() && end.Offset >= doc.GetParLength(end.Par))
        SetDocPos(end.Par + 1, 0, end);

    // The codes between start and end, in stream order.
    std::vector<std::pair<TField*, int>> met;
    for (const auto [p, from, to] : ParPartsOf(doc, TDocRange{start, end})) {
        ForEachMarkerIn(doc, p, [&, p = p, from = from, to = to](uint8_t c, int32_t k, TField* f) {
            if (k < from || k > to)
                return;
            if (c == icMarkStart) {
                SetDocPos(p, k, f->Range.Start);
                f->Mark |= 1;
                met.emplace_back(f, 0);
            } else {
                SetDocPos(p, k, f->Range.End);
                f->Mark |= 2;
                met.emplace_back(f, 1);
            }
        });
    }

    const bool spansPars = start.Par != end.Par;
    for (const auto& [f, which] : met) {
        if (f->Mark == 0)
            continue;
        const bool atStart = SameDocPos(f->Range.Start, start);
        const bool atEnd = SameDocPos(f->Range.End, end);
        if (f->Mark == 3 && !atStart && !atEnd)
            continue; // goes away with the deleted text
        const bool bothAtPoint = insert && f->Mark == 3 && atStart && SameDocPos(f->Range.End, start);
        int action = DecideAction(doc, f, which, insert, bothAtPoint, start, end);
        if (action == 1 && f->Mark == 3) {
            const bool empty = SameDocPos(f->Range.Start, f->Range.End);
            const bool counts = !empty || (atStart && start.Offset == 0 && spansPars);
            if (counts) {
                if (atStart && atEnd) {
                    if (!doc.Flag(dfFieldSurvivesEdit))
                        action = 2;
                } else if (atStart || atEnd) {
                    action = 2;
                }
            }
        }
        if (action == 1) {
            const TDocPos& at = which == 0 ? f->Range.Start : f->Range.End;
            st.SavedMarkers.push_back({f, which, at});
            SetFieldMarker(doc, f, at.Par, at.Offset, 0, 1, which);
        } else if (action == 2) {
            f->Mark = 0;
            auto* r = new TInsDelFieldOperation(&doc, f, 3, 1);
            r->StartPos = f->Range.Start;
            r->EndPos = f->Range.End;
            ExecuteRecord(&doc, r);
        }
    }
}

void EndMarkerUpkeep(TDoc& doc, const TDocPos& a, const TDocPos& b)
{
    TEditState& st = EditStateOf(doc);
    for (const auto& [f, which, saved] : st.SavedMarkers) {
        // The position the code had when it was detached: the edit may have moved the marker's other code.
        TDocPos target = SameDocPos(saved, a) ? a : b;
        if (which == 1 && target.Offset == 0 && target.Par > 0) {
            bool stays = false;
            if (target.Par < doc.ParCount()) {
                if ((f->Kind == mkField && f->FieldType == ftXE) || f->Kind == mkShapeAnchor)
                    stays = true;
                else if (f->Kind == mkBookmark) {
                    // Its start among the codes before the paragraph's first character.
                    for (const TContentItem& it : doc.Par(target.Par)->Items()) {
                        if (!it.IsCode())
                            break;
                        if (it.Code() == icMarkStart && it.Arg() == f->Handle)
                            stays = true;
                    }
                }
            }
            if (!stays)
                SetDocPos(target.Par - 1, doc.GetParLength(target.Par - 1), target);
        }
        SetFieldMarker(doc, f, target.Par, target.Offset, AfterAllMarkers, 0, which);
    }
    st.SavedMarkers.clear();
    SetPostActionCaret(doc, CaretOf(doc));
    if (st.UpkeepDepth > 0)
        --st.UpkeepDepth;
    ReorderNotes(doc);
}

// Markers follow their paragraphs when a paragraph move keeps them: their
// ends are held by paragraph object before the move and read back after it.
void KeepMarkersAcrossMove(TDoc& doc, bool save)
{
    TEditState& st = EditStateOf(doc);
    if (save) {
        st.MovedMarkers.clear();
        if (!doc.Markers)
            return;
        RebuildFieldIndex(doc);
        for (int i = 0; i < doc.Markers->Count(); ++i) {
            TField* f = doc.Markers.At(i);
            const TDocRange& r = f->Range;
            if (r.Start.Par < 0 || r.Start.Par >= doc.ParCount() || r.End.Par < 0 || r.End.Par >= doc.ParCount())
                continue;
            st.MovedMarkers.push_back({f, doc.Par(r.Start.Par), r.Start.Offset, doc.Par(r.End.Par), r.End.Offset});
        }
        return;
    }
    for (const TEditState::TMovedMarker& m : st.MovedMarkers) {
        const int32_t s = const_cast<TPar*>(m.StartPar)->GetIndex();
        const int32_t e = const_cast<TPar*>(m.EndPar)->GetIndex();
        if (s < 0 || e < 0)
            continue;
        SetDocPos(s, m.StartOffset, m.Field->Range.Start);
        SetDocPos(e, m.EndOffset, m.Field->Range.End);
    }
    st.MovedMarkers.clear();
}
