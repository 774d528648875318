/*
 * Decides which highlight layers are shown, lends a layer's ranges to the painter through the
 * selection slot, and connects this to the hooks of other modules. SwapLayerFragments works in
 * pairs: the first call puts the layer's ranges in the selection, the second puts the real
 * selection back. The caret service starts the occurrence search, and StopOccurrenceSearch ends it
 * when the selection changes. InstallHighlightLayers fills the hooks through which the painter and
 * the commands reach these functions.
 */
#include "shell/HighlightLayers.h"

#include "commands/CommandHooks.h"
#include "commands/FormatBandHooks.h"
#include "commands/ObjectBandHooks.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/Selection.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/FormattingCensus.h"
#include "layout/PaintDocView.h"
#include "layout/PaintView.h"

namespace {

bool InPreview(TDoc& doc) { return doc.View && ViewOf(doc).PrintPreview; }

// The selection slot and a fragment of the layer exchange places.
void Exchange(TDoc& doc, TCompoundFragment& layer)
{
    // Its own inverse: a second call with the same layer restores both.
    TCompoundFragment tmp;
    tmp.Assign(&SelectionOf(doc));
    SelectionOf(doc).Assign(&layer);
    layer.Assign(&tmp);
}

} // namespace

// ---- layers -------------------------------------------------------------------------------------

bool ShowsLockedFragments(TDoc& doc)
{
    return !doc.Flag(dfPaintsToDevice) && !InPreview(doc) && !IsCollapsedFragment(&LockedRanges(doc));
}

bool ShowsOccurrences(TDoc& doc)
{
    // Shown only after a finished search with two or more hits, beside a single non-empty
    // selection; the find panel's matches take precedence.
    const THighlightState* s = FindHighlightState(doc);
    return s && s->OccurrenceState == -2 && !InPreview(doc) && s->Occurrences.Count() >= 2 &&
           SelectionOf(doc).Count() == 1 && !IsCollapsedFragment(&SelectionOf(doc)) &&
           !ShowsFindHighlights(doc);
}

// The find panel fills the fragments and turns the document's highlight on;
// until it exists no document holds any.
bool ShowsFindHighlights(TDoc& doc)
{
    const THighlightState* s = FindHighlightState(doc);
    return s && !InPreview(doc) && s->FindHighlight && !IsCollapsedFragment(&s->FindFragments);
}

void SwapLayerFragments(TDoc& doc, int layer)
{
    THighlightState& s = HighlightStateOf(doc);
    switch (layer) {
    case hlLocked:
        // After the first swap Locked holds the real selection, and refilling it then would lose
        // that.
        if (!doc.Flag(dfLayerSwapped))
            s.Locked.Assign(&NormalizedLockedRanges(doc));
        Exchange(doc, s.Locked);
        break;
    case hlOccurrences: {
        TCompoundFragment& sel = SelectionOf(doc);
        // SavedActiveSet tells the two calls apart. This layer shows only beside a single-range
        // selection, so saving the active range is enough; Occurrences is copied, not exchanged,
        // and stays intact.
        if (!s.SavedActiveSet) {
            s.SavedActive = sel.Count() > 0 ? sel.Active() : TDocRange{};
            s.SavedActiveSet = true;
            sel.Assign(&s.Occurrences);
            // The selected word keeps the plain selection look.
            const int own = sel.IndexOfContainingRange(s.SavedActive);
            // With hits in paragraphs 2, 5 and 9 and the one in 5 selected, the painter gets 2 and
            // 9.
            if (own >= 0)
                sel.DeleteRange(own);
        } else {
            // r refers to SavedActive, so the selection is set before the saved range is cleared.
            const TDocRange& r = s.SavedActive;
            sel.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            s.SavedActive = TDocRange{};
            s.SavedActiveSet = false;
        }
        break;
    }
    case hlFind: Exchange(doc, s.FindFragments); break;
    default: break;
    }
}

// ---- occurrence search's end ----------------------------------------------------------------------

namespace {

// Ends a running search or withdraws a finished one. Selection changes made by a step of the
// temporary show are ignored, so a preview does not cancel the search.
void StopOccurrenceSearch(TDoc& doc)
{
    THighlightState* s = FindHighlightState(doc);
    if (!s || doc.Flag(dfTemporaryShowStepping))
        return;
    // Tested before the state becomes -1, since only a finished search with several hits can have
    // highlights to paint away.
    if (s->OccurrenceState == -2 && s->Occurrences.Count() > 1)
        ScheduleUpdate(doc, 100);
    s->OccurrenceState = -1;
}

} // namespace

void InstallHighlightLayers()
{
    InstallWordFrequencyServices();
    TViewPaintServices& h = ViewPaintServices;
    h.HighlightLayerShows = [](TDoc& doc, int layer) {
        switch (layer) {
        case hlLocked: return ShowsLockedFragments(doc);
        case hlOccurrences: return ShowsOccurrences(doc);
        case hlFind: return ShowsFindHighlights(doc);
        default: return false;
        }
    };
    h.SwapHighlightFragments = SwapLayerFragments;
    h.TemporaryShowState = [](TDoc& doc) {
        const THighlightState* s = FindHighlightState(doc);
        return s ? int(s->ShowState) : 0;
    };
    CommandHooks().EndTemporaryShow = EndTemporaryShow;
    FormatBandHooks().ClearFindHighlights = ClearFindHighlightsInAllDocs;
    DocEvents.SelectionChanged.Subscribe(StopOccurrenceSearch);
    CollapsedHeadingServices.StopOccurrenceSearch = StopOccurrenceSearch;
    CaretServices.StartOccurrenceSearch = StartOccurrenceSearch;
    ObjectBandHooks().SelectSimilarFormatting = [](TDoc& doc, bool font, bool paragraph) {
        SelectSimilarFormatting(doc, font, paragraph);
    };
    CollapsedHeadingServices.ResetOccurrenceSearch = ResetOccurrenceSearch;
    CollapsedHeadingServices.ClearFindHighlight = ClearFindHighlightFlag;
}
