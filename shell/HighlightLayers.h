#pragma once
// The highlight layers a document shows besides its selection (its locked
// ranges, the other occurrences of the selected word, the find panel's
// matches), the swap that lets the painter draw each through the selection
// slot, and the temporary show: a fragment selected, scrolled into view and
// blinking until the user accepts it or the view returns to where it was.
// The state lives beside each open document and goes when it closes.
#include <cstdint>

#include <string>

#include "document/Formats.h"
#include "document/Fragment.h"
#include "layout/ViewState.h"

class TDoc;

struct THighlightState {
    // Painting copy of the locked ranges while they stand in the selection slot.
    TCompoundFragment Locked;
    // -1 no search, -2 finished, 0 or more the next paragraph to search.
    int32_t OccurrenceState = -1;
    std::u16string OccurrenceText;
    TCompoundFragment Occurrences;
    uint32_t LastActivity = 0;
    uint32_t ProgressTime = 0x80000000u;
    int32_t ProgressCount = 0;
    TDocRange SavedActive{};
    bool SavedActiveSet = false;
    // What the find panel reported, and whether this document shows it.
    TCompoundFragment FindFragments;
    bool FindHighlight = false;
    // The temporary show: 0 none, 1 just started, 2..6 blink steps.
    TCompoundFragment Shown;
    uint8_t ShowState = 0;
    bool ShowWithSymbols = false;
    TDocPos SavedCaret{};
    TCompoundFragment SavedSelection;
    TIntPoint SavedOrigin{};
    bool SavedSymbols = false;
    uint32_t StepTime = 0;
    // The fragment the selection slot lent out while a layer is swapped in.
    TCompoundFragment* Lent = nullptr;
};

THighlightState& HighlightStateOf(TDoc& doc);
// nullptr while the document has none.
THighlightState* FindHighlightState(TDoc& doc);
// Drops the document's state (it is closing).
void ForgetHighlightState(TDoc* doc);

bool ShowsLockedFragments(TDoc& doc);
bool ShowsOccurrences(TDoc& doc);
bool ShowsFindHighlights(TDoc& doc);
// Exchanges a layer's fragment with the selection; called twice around a pass.
void SwapLayerFragments(TDoc& doc, int layer);

// The find layer goes; a shown one is repainted away shortly.
void ClearFindHighlightFlag(TDoc& doc);
void ClearFindHighlightsInAllDocs();

// Starts a temporary show of the fragment (or of the range when fragment is
// null), or retargets a running one without touching the saved state.
void ShowFragmentTemporarily(TDoc& doc, const TCompoundFragment* fragment, const TDocRange& range, bool withSymbols);
void StepTemporaryShow(TDoc& doc);
// A fragment is shown for a moment: the panels' builders leave their lists
// as they are, so that they do not follow the preview.
bool InTemporaryShow(TDoc& doc);
void EndTemporaryShow(TDoc& doc);
void AcceptTemporaryShow(TDoc& doc, bool moveCaret);
// Steps the shows of the open documents whose last step is 500 ms old (idle pass).
void StepDueTemporaryShows();

// The occurrence search: started by a caret move (state 0 or more when the
// selection is one whole word or phrase), run in the idle processing after
// 100 ms of rest in 100 ms slices, finished at state -2.
void StartOccurrenceSearch(TDoc& doc);
void ResetOccurrenceSearch(TDoc& doc);
void RunOccurrenceSearch(TDoc& doc);
void RunActiveOccurrenceSearch();
// The occurrences found become the selection (Enter with the editing option).
void SelectOccurrences(TDoc& doc);

// Fills the word-frequency build's progress, Esc and stale slots (HighlightLayerSearch.cpp).
void InstallWordFrequencyServices();

// The search anchor lives with the document's search state (services/find_clip/FindMatch.h).

// Fills the painter's and the commands' slots (HighlightLayerSlots.cpp).
void InstallHighlightLayers();
