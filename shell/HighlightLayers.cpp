/*
 * Keeps the highlight state of the documents and runs the temporary show. ShowFragmentTemporarily
 * saves the caret, selection, scroll origin and symbol setting and only arms the show;
 * StepDueTemporaryShows later calls StepTemporaryShow, which selects the fragment, scrolls to it
 * and then advances the blink steps. The show finishes in one of two ways: EndTemporaryShow
 * restores what was saved, while AcceptTemporaryShow stays at the fragment. Document flags pushed
 * around these steps keep the resulting selection and command events from ending the show or the
 * occurrence search.
 */
#include "shell/HighlightLayers.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Selection.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"

namespace {

constexpr uint32_t ShowStepMs = 500;

// Keyed by the document's address, so ForgetHighlightState must run when a document closes, or a
// new one at the same address would inherit its state. References to a state stay valid while
// other documents are added.
std::unordered_map<const TDoc*, std::unique_ptr<THighlightState>>& States()
{
    static std::unordered_map<const TDoc*, std::unique_ptr<THighlightState>> states;
    return states;
}

uint32_t Now() { return CaretServices.UpdateClock(); }


bool SymbolsShown() { return (LiveOptions().View->Flags & vfSpecialSymbols) != 0; }

// Command 6000 switches the special symbols; the flag keeps the command's
// own preparation from ending the show that asked for it.
void ToggleSymbols(TDoc& doc)
{
    doc.PushFlagOn(dfTogglingShowSymbols);
    ExecuteCommand(cmSpecialSymbols);
    doc.PopFlag();
}

void RefreshCommandState()
{
    InvalidateMainUI();
}


// A range edge inside a collapsed block moves to the heading that hides it:
// a start before its mark, an end after it.
void MoveOutOfCollapsed(TDoc& doc, TDocPos& pos, bool end)
{
    // With a collapsed block starting at paragraph 8 and heading 7 of length 20, a start moves to
    // offset 19 of paragraph 7 and an end to offset 20. A first of 0 or less means no block, or
    // none with a paragraph before it, and the position stays.
    int32_t first = -1, last = -1;
    FindCollapsedRange(doc, pos.Par, first, last);
    if (first <= 0)
        return;
    const int32_t heading = first - 1;
    const int32_t length = doc.GetParLength(heading);
    SetDocPos(heading, end ? length : std::max(0, length - 1), pos);
}

// Only the origin is recorded here; the repaint that follows shows it.
void ScrollShownIntoView(TDoc& doc)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    if (!HasDocWindow(doc) || sel.Count() == 0)
        return;
    const TDocRange& lastRange = sel.GetRange(sel.Count() - 1);
    // Pagination may not have reached it yet.
    EnsureParagraphLaidOut(doc, lastRange.End.Par);
    // The end lies behind the last character, so the range tested runs from one before it: an end
    // at offset 12 tests 11 to 12.
    TDocRange lastChar{lastRange.End, lastRange.End};
    if (lastChar.Start.Offset > 0)
        --lastChar.Start.Offset;
    if (IsRangeOnScreen(doc, lastChar))
        return;
    TDocView& v = ViewOf(doc);
    const uint8_t spotlight = v.Spotlight;
    v.Spotlight = 0;
    doc.PushFlagOn(dfScrollOriginOnly);
    // Scrolls once for the end and once for the start, then settles halfway between: origins of
    // 400 and 700 give 550. The caret is left at the start of the range.
    if (sel.Count() == 1) {
        const TDocRange range = sel.GetRange(0);
        SetCaretPos(doc, range.End, cpfNoRefresh);
        ScrollToCaret(doc, smCaretAtBottom);
        const TIntPoint bottom = v.ScrollOrigin;
        SetCaretPos(doc, range.Start, cpfNoRefresh);
        ScrollToCaret(doc, smNearTop);
        const TIntPoint top = v.ScrollOrigin;
        ScrollTo(doc, TIntPoint{(bottom.X + top.X) / 2, (bottom.Y + top.Y) / 2});
    } else {
        // StepTemporaryShow has already put the caret at the start of the first range.
        ScrollToCaret(doc, smUpperHalf);
    }
    doc.PopFlag();
    v.Spotlight = spotlight;
}

// The symbols go back to how they were before the series of shows.
void RestoreSymbols(TDoc& doc, THighlightState& s)
{
    if (SymbolsShown() != s.SavedSymbols) {
        // dfTemporaryShowStepping makes StopOccurrenceSearch ignore a selection change that the
        // command may cause.
        doc.PushFlagsOn(dfKeepSelectedShapes, dfTemporaryShowStepping);
        ToggleSymbols(doc);
        doc.PopFlags(2);
    }
}

} // namespace

THighlightState* FindHighlightState(TDoc& doc)
{
    auto it = States().find(&doc);
    return it == States().end() ? nullptr : it->second.get();
}

bool InTemporaryShow(TDoc& doc)
{
    const THighlightState* s = FindHighlightState(doc);
    return (s && s->ShowState != 0) || doc.Flag(dfTemporaryShowStarted);
}

THighlightState& HighlightStateOf(TDoc& doc)
{
    auto& slot = States()[&doc];
    if (!slot)
        slot = std::make_unique<THighlightState>();
    return *slot;
}

void ForgetHighlightState(TDoc* doc) { States().erase(doc); }

void ClearFindHighlightFlag(TDoc& doc)
{
    THighlightState* s = FindHighlightState(doc);
    if (doc.Flag(dfFindLayerShown))
        ScheduleUpdate(doc, 100);
    if (s)
        s->FindHighlight = false;
}

void ClearFindHighlightsInAllDocs()
{
    if (TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs)
            ClearFindHighlightFlag(*doc);
    InvalidateMainUI();
}

// ---- temporary show -----------------------------------------------------------------------------

void ShowFragmentTemporarily(TDoc& doc, const TCompoundFragment* fragment, const TDocRange& range, bool withSymbols)
{
    THighlightState& s = HighlightStateOf(doc);
    TCompoundFragment work;
    if (fragment)
        work.Assign(fragment);
    else
        work.SetSingleRange(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
    // Ranges moved out to the same heading can coincide or overlap, so they are merged afterwards.
    if (GetCollapsedRangeCount(doc) > 0) {
        for (int i = 0; i < work.Count(); ++i) {
            TDocRange& r = work.GetRange(i);
            MoveOutOfCollapsed(doc, r.Start, false);
            MoveOutOfCollapsed(doc, r.End, true);
        }
        MergeFragmentRanges(doc, work);
    }
    // Asking again for the fragment already shown neither restarts the blinking nor delays the
    // next step.
    if (s.ShowState != 0 && work.SameRanges(s.Shown))
        return;
    s.Shown.Assign(&work);
    // Saved only when no show is running; a retargeted show must still return to the user's own
    // view, not to the previous preview.
    if (s.ShowState == 0) {
        s.SavedCaret = doc.Caret;
        s.SavedSelection.Assign(&SelectionOf(doc));
        s.SavedOrigin = ViewOf(doc).ScrollOrigin;
        s.SavedSymbols = SymbolsShown();
    }
    s.ShowWithSymbols = withSymbols;
    // Nothing is visible yet: with StepTime at 1000, StepDueTemporaryShows makes the first step at
    // 1501 or later. Requests that follow quickly only replace the fragment.
    s.ShowState = 1;
    s.StepTime = Now();
}

void StepTemporaryShow(TDoc& doc)
{
    THighlightState* s = FindHighlightState(doc);
    if (!s || s->ShowState == 0)
        return;
    doc.PushFlagOn(dfKeepSelectedShapes);
    if (s->ShowState == 1) {
        doc.PushFlagOn(dfTemporaryShowStepping);
        s->ShowState = 2;
        SelectionOf(doc).Assign(&s->Shown);
        SelectionChanged(doc);
        if (s->Shown.Count() > 0) {
            doc.PushFlagsOn(dfKeepView, dfKeepPanelItems);
            SetCaretPos(doc, s->Shown.GetRange(0).Start, cpfNoRefresh);
            doc.PopFlags(2);
        }
        ScrollShownIntoView(doc);
        if (IsSelectionFullyVisible(doc))
            RequestSpotlightUpdate(doc);
        Repaint(doc);
        RefreshCommandState();
        const bool symbols = SymbolsShown();
        // Symbols are switched on when the show needs them, and off when it does not but an
        // earlier show of the series had switched them on. Symbols the user had on stay on.
        if ((s->ShowWithSymbols && !symbols) || (!s->ShowWithSymbols && symbols && !s->SavedSymbols))
            ToggleSymbols(doc);
        // Retargeting sets ShowState back to 1 while the previous fragment is still selected; this
        // flag then tells EndTemporaryShow that there is something to restore.
        doc.SetFlag(dfTemporaryShowStarted, true);
        doc.PopFlag();
    } else if (s->ShowState == 6) {
        // The steps run 2, 3, 4, 5, 6 and back to 2; each wrap also moves on to the next selected
        // range.
        s->ShowState = 2;
        ScrollToNextSelected(doc);
    } else {
        ++s->ShowState;
        Repaint(doc);
    }
    doc.PopFlag();
    s->StepTime = Now();
}

void EndTemporaryShow(TDoc& doc)
{
    THighlightState* s = FindHighlightState(doc);
    if (!s || doc.Flag(dfTogglingShowSymbols))
        return;
    if (s->ShowState > 1 || doc.Flag(dfTemporaryShowStarted)) {
        RestoreSymbols(doc, *s);
        doc.PushFlagOn(dfScrollOriginOnly);
        doc.PushFlagsOn(dfKeepView, dfKeepPanelItems);
        if (HasDocWindow(doc))
            ScrollTo(doc, s->SavedOrigin);
        // The text may have become shorter since the caret was saved. The paragraph is clamped
        // first, because the offset's limit depends on it.
        TDocPos caret = s->SavedCaret;
        caret.Par = std::clamp(caret.Par, 0, doc.ParCount() - 1);
        caret.Offset = std::clamp(caret.Offset, 0, doc.GetParLength(caret.Par));
        MoveCaretTo(doc, caret.Par, caret.Offset, cpfNoRefresh, 0);
        doc.PopFlags(3);
        SelectionOf(doc).Assign(&s->SavedSelection);
        SelectionChanged(doc);
        UpdateMainUINow();
        Repaint(doc);
    }
    // A show that was armed but never stepped is just dropped, without touching the view.
    s->ShowState = 0;
    doc.SetFlag(dfTemporaryShowStarted, false);
}

// Ends the show without going back: the scroll position stays, and so does the selection unless
// moveCaret is set, which replaces it with a caret at the start of its first range. Only the
// symbols return to their saved setting.
void AcceptTemporaryShow(TDoc& doc, bool moveCaret)
{
    THighlightState* s = FindHighlightState(doc);
    if (!s || doc.Flag(dfTogglingShowSymbols))
        return;
    if (s->ShowState > 1 || doc.Flag(dfTemporaryShowStarted)) {
        RestoreSymbols(doc, *s);
        if (moveCaret && HasSelection(doc)) {
            const TDocPos start = SelectionOf(doc).GetRange(0).Start;
            doc.PushFlagsOn(dfKeepView, dfKeepPanelItems);
            MoveCaretTo(doc, start.Par, start.Offset, cpfNoRefresh, 0x7FFFFFFF);
            doc.PopFlags(2);
            CancelSelection(doc, 0);
            SelectionChanged(doc);
            RefreshCommandState();
        }
        Repaint(doc);
    }
    s->ShowState = 0;
    doc.SetFlag(dfTemporaryShowStarted, false);
}

void StepDueTemporaryShows()
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    // A copy of the list, so that a step that changes OpenDocs does not upset the loop.
    const std::vector<TDoc*> docs = d->OpenDocs;
    for (TDoc* doc : docs)
        if (THighlightState* s = FindHighlightState(*doc); s && s->ShowState != 0 && Now() - s->StepTime > ShowStepMs)
            StepTemporaryShow(*doc);
}

