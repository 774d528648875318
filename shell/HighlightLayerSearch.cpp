// The background search for the other occurrences of the selected word: it
// starts after a caret move, waits for 100 ms of rest and then searches the
// text paragraph by paragraph in 100 ms slices of the idle processing.
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/HiddenText.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/WordFrequencies.h"
#include "document/WordList.h"
#include "foundation/CharClasses.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/FormattingCensus.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/CharType.h"
#include "platform/EscapeWatch.h"
#include "platform/Unicode.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindMatch.h"
#include "shell/DocDisp.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/StatusBar.h"

namespace {

constexpr uint32_t RestMs = 100;
constexpr uint32_t SliceMs = 100;
constexpr uint32_t ProgressStepMs = 300;
// Limit on the difference of the selection's offsets: 10 to 1034 still qualifies, 10 to 1035 does
// not.
constexpr int32_t LongestText = 1024;

bool OptionOn(uint32_t bit) { return (LiveOptions().Edit->Flags & bit) != 0; }

// The find-pattern text holds a letter or digit; the character after each
// '^' is a code letter and does not count.
bool HoldsWordChar(const std::u16string& text)
{
    // "^p^t" holds none, because p and t are skipped as codes, while "^pa" counts for its a. A
    // lone ^ at the end steps past the end and stops the loop.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'^') {
            ++i;
            continue;
        }
        if (IsCharAlphaNumericW(text[i]))
            return true;
    }
    return false;
}

// The apostrophes separate words only while the selection is tested.
class TApostrophesSeparate {
public:
    // Tied to scope, so that the early returns of SearchStart also set the mode back to 2.
    TApostrophesSeparate() { SetApostrophesSeparate(1); }
    ~TApostrophesSeparate() { SetApostrophesSeparate(2); }
};

// The first paragraph of the text to search, or -1 when the selection does
// not qualify.
int32_t SearchStart(TDoc& doc, std::u16string& text)
{
    if (OptionOn(eoNoInstanceHighlight) || IsSpotlightActive(doc))
        return -1;
    const TCompoundFragment& sel = SelectionOf(doc);
    if (sel.Count() != 1)
        return -1;
    TDocRange r = sel.GetRange(0);
    if (IsDocRangeEmpty(r) || r.Start.Par != r.End.Par || r.End.Offset - r.Start.Offset > LongestText)
        return -1;
    const TApostrophesSeparate apostrophes;
    if (!IsWholeWordRange(doc, r))
        return -1;
    // A cell or row end mark at the end of the selection is not searched for. Dropping it can
    // leave nothing, hence the second emptiness test.
    const char16_t last = doc.Par(r.End.Par)->CharAt(r.End.Offset - 1);
    if (last == chCellEnd || last == chRowEnd)
        --r.End.Offset;
    if (IsDocRangeEmpty(r))
        return -1;
    text = GetRangeText(&doc, r, ptFindCodes);
    if (!HoldsWordChar(text))
        return -1;
    // The selection only supplies the text; the search itself begins at the first paragraph of the
    // range GetSearchTextRange gives.
    TDocRange scope{};
    GetSearchTextRange(doc, scope);
    return scope.Start.Par;
}

} // namespace

// Resets the search before testing the selection, so one that does not qualify leaves state -1 and
// no old occurrences. Nothing is searched here: RunOccurrenceSearch takes it up once LastActivity
// is old enough.
void StartOccurrenceSearch(TDoc& doc)
{
    THighlightState& s = HighlightStateOf(doc);
    s.OccurrenceState = -1;
    s.ProgressCount = 0;
    s.LastActivity = CaretServices.UpdateClock();
    s.ProgressTime = 0x80000000u;
    s.Occurrences.Reset();
    std::u16string text;
    const int32_t first = SearchStart(doc, text);
    if (first >= 0) {
        s.OccurrenceText = text;
        s.OccurrenceState = first;
    }
    InvalidateMainUI();
}

void ResetOccurrenceSearch(TDoc& doc)
{
    if (THighlightState* s = FindHighlightState(doc)) {
        s->OccurrenceState = -1;
        s->Occurrences.Reset();
    }
}

// Does one slice of the search. OccurrenceState holds the next paragraph, so the work resumes
// where the last slice stopped; both -1 and -2 end the call at once. Matches of a paragraph are
// gathered in the document's search.Marked fragment and then copied into Occurrences.
void RunOccurrenceSearch(TDoc& doc)
{
    THighlightState* s = FindHighlightState(doc);
    if (!s || s->OccurrenceState < 0)
        return;
    const uint32_t begun = CaretServices.UpdateClock();
    // Unsigned subtraction, so the difference stays right when the clock wraps round.
    if (begun - s->LastActivity < RestMs)
        return;
    TDocRange scope{};
    GetSearchTextRange(doc, scope);
    TSearchState& search = SearchStateOf(doc);
    search.MarkedWord = s->OccurrenceText;
    if (!search.Marked)
        search.Marked = NewCompoundFragment();
    while (s->OccurrenceState <= scope.End.Par && CaretServices.UpdateClock() - begun < SliceMs) {
        const int32_t par = s->OccurrenceState;
        if (!ParagraphInCollapsedHeading(doc, par)) {
            search.Marked->Reset();
            MarkWordOccurrences(doc, par);
            for (int i = 0; i < search.Marked->Count(); ++i) {
                const TDocRange& r = search.Marked->GetRange(i);
                if (IsDocRangeEmpty(r))
                    continue;
                // The first match replaces an empty or collapsed fragment; later ones go to the
                // end, which keeps them in the order found.
                if (s->Occurrences.Count() == 0 || IsCollapsedFragment(&s->Occurrences))
                    s->Occurrences.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
                else
                    s->Occurrences.InsertRange(s->Occurrences.Count(), r);
            }
        }
        ++s->OccurrenceState;
        // Searching counts as activity as well: a slice whose last paragraph ends at 5100 lets the
        // next slice begin no earlier than 5200, which leaves time for other work in between.
        s->LastActivity = CaretServices.UpdateClock();
    }
    search.Marked->Reset();
    if (s->OccurrenceState > scope.End.Par) {
        s->OccurrenceState = -2;
        // A single occurrence shows no highlight, as ShowsOccurrences needs two, so there is
        // nothing to repaint.
        if (s->Occurrences.Count() > 1)
            Repaint(doc);
        InvalidateMainUI();
        return;
    }
    const uint32_t now = CaretServices.UpdateClock();
    // The first unfinished slice only sets the time; after that ProgressCount rises at most once
    // per 300 ms.
    if (s->ProgressTime == 0x80000000u) {
        s->ProgressTime = now;
    } else if (now - s->ProgressTime >= ProgressStepMs) {
        ++s->ProgressCount;
        s->ProgressTime = now;
        InvalidateMainUI();
    }
}

void RunActiveOccurrenceSearch()
{
    if (TDoc* doc = GetActiveDoc())
        RunOccurrenceSearch(*doc);
}

void SelectOccurrences(TDoc& doc)
{
    THighlightState* s = FindHighlightState(doc);
    if (!s || IsCollapsedFragment(&s->Occurrences))
        return;
    // Ends a running temporary show first, keeping its selection, so that a later EndTemporaryShow
    // has nothing to put back over the occurrences.
    AcceptTemporaryShow(doc, false);
    TCompoundFragment found;
    found.AssignRanges(s->Occurrences);
    SelectionOf(doc).AssignRanges(found);
    SelectionChanged(doc);
    s->OccurrenceState = -1;
    Repaint(doc);
    InvalidateMainUI();
}

void InstallWordFrequencyServices()
{
    CensusServices.Inform = [](const std::u16string& text) { ShowInfoBox(zrv::platform::Utf16ToUtf8(text)); };
    TWordListServices& w = WordListServices;
    w.PumpAndTestEsc = [] {
        if (Application)
            Application->ProcessMessages();
        return zrv::platform::EscapePressedDuringWatch();
    };
    // Shared with the overused-words window: an earlier filler keeps its call.
    static decltype(CollapsedHeadingServices.WordFrequenciesStale) previous = nullptr;
    static const decltype(previous) markStale = [](TDoc& doc) {
        if (previous)
            previous(doc);
        MarkWordFrequenciesStale(doc);
    };
    // The test keeps a second call harmless: without it previous would become markStale itself,
    // and the call would recurse without end.
    if (CollapsedHeadingServices.WordFrequenciesStale != markStale) {
        previous = CollapsedHeadingServices.WordFrequenciesStale;
        CollapsedHeadingServices.WordFrequenciesStale = markStale;
    }
}
