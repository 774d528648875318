// Shaping a selection from its anchor to a new position, for the mouse and
// the caret-movement keys: placing the caret keeping the selection,
// extending by characters or whole words (Ctrl adds a range), and the
// column block an Alt+drag makes, one range per line.
#include <algorithm>

#include "document/Doc.h"
#include "document/EditPositions.h"
#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/PaintDocView.h"
#include "layout/ParLines.h"
#include "platform/Input.h"
#include "shell/DocForm.h"
#include "shell/Main.h"

namespace {

// Builds the current selection from a fixed anchor and a moving end. ExtendSelectionTo orders the
// two, widens them to words if the option or SelectionMode 4 asks for it, sets the range and then
// places the caret through SetCaretKeepAnchor. SelectColumnBlock instead fills the selection
// fragment itself, one range for each laid-out line the block crosses. LastExtendPos and
// BlockSelection carry the previous step over to the next one. The methods use Doc without a
// check, so a document must be attached.
bool WholeWordOption()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e && (e->Flags & eoSelectWholeWords);
}

bool CtrlDown()
{
    return GetKeyState(VK_CONTROL) & 0x8000;
}

bool Hidden(TDoc& doc, int32_t par)
{
    return ParagraphInCollapsedHeading(doc, par);
}

// The word at a position as a range of its paragraph; empty at no word.
TDocRange WordRange(TDoc& doc, const TDocPos& pos)
{
    const TDocPiece w = GetWordAt(doc, pos);
    TDocRange r{};
    if (w.Length > 0)
        SetDocRange(w.Par, w.Offset, w.Par, w.Offset + w.Length, r);
    else
        r.Start = r.End = pos;
    return r;
}

} // namespace

void TDocForm::SetCaretKeepAnchor(TDocPos pos)
{
    TDoc& doc = *Doc;
    // A caret inside a collapsed heading would not be visible, so it climbs to the end of the
    // nearest shown paragraph above; the search stops at paragraph 0.
    while (pos.Par > 0 && Hidden(doc, pos.Par)) {
        --pos.Par;
        pos.Offset = doc.GetParLength(pos.Par);
    }
    doc.PushFlagOn(dfKeepView);
    LocatePosition(doc, pos, false);
    // LineHint is compared as well because one position can belong to the end of a line or the
    // start of the next.
    if (!SameDocPos(pos, doc.Caret) || pos.LineHint != doc.Caret.LineHint)
        ::SetCaretPos(doc, pos, 0);
    doc.PopFlag();
}

void TDocForm::ExtendSelectionTo(TDocPos pos)
{
    TDoc& doc = *Doc;
    if (HasSelection(doc))
        ForgetEditPositionsIn(doc, SelectionOf(doc));
    const bool ctrl = CtrlDown();
    uint32_t flags = 0;
    if (ctrl) {
        // Taken only while the saved selection is empty; once it holds a range, later steps of the
        // same Ctrl drag leave it alone and add to it.
        if (IsCollapsedFragment(doc.Selections[selSaved]))
            SaveSelection(doc);
        flags = ssAddToSaved;
    }
    // A copy, since setting the selection may move SelAnchor; it is written back afterwards so
    // that the next step starts from the same point.
    const TDocPos anchor = doc.SelAnchor;
    if (!WholeWordOption() && SelectionMode != 4) {
        const bool before = CompareDocPos(pos, anchor) < 0;
        const TDocPos& a = before ? pos : anchor;
        const TDocPos& b = before ? anchor : pos;
        // Mind the argument order: the end is passed offset first, then paragraph, unlike the
        // start.
        SetSelection(doc, a.Par, a.Offset, flags, b.Offset, b.Par);
        doc.SelAnchor = anchor;
        SetCaretKeepAnchor(HasSelection(doc) ? pos : anchor);
        RememberEditPosition(doc, doc.Caret);
        return;
    }
    const bool forward = CompareDocPos(pos, anchor) >= 0;
    TDocPos a = anchor, p = pos;
    // A paragraph's end counts as the next one's start, offset 0 as the
    // previous one's end, outside tables.
    TDocPos& early = forward ? a : p;
    // Both names are references into a and p, so the shifts below change the points used for the
    // word lookup while anchor keeps its original value.
    TDocPos& late = forward ? p : a;
    if (early.Par + 1 < doc.ParCount() && early.Offset >= doc.GetParLength(early.Par) &&
        !ParInTable(doc, early.Par)) {
        ++early.Par;
        early.Offset = 0;
    }
    if (late.Par > 0 && late.Offset == 0 && !ParInTable(doc, late.Par)) {
        --late.Par;
        late.Offset = doc.GetParLength(late.Par);
    }
    TDocRange aw = SelectionMode == 4 ? WordDragRange : WordRange(doc, a);
    // Going forward from offset 10 with a word at 6 to 10, the selection starts at 10 and does not
    // pull in the word behind it.
    if (SelectionMode != 4) {
        // At the word's edge on the selection's side the anchor word is the anchor alone.
        if (forward ? SameDocPos(a, aw.End) : SameDocPos(a, aw.Start))
            aw.Start = aw.End = a;
    }
    TDocRange pw = WordRange(doc, p);
    // The moving end takes in a word only once it is past its near edge: with a word at 12 to 17,
    // going forward, 12 ends the range at 12 and 13 ends it at 17.
    if (forward ? SameDocPos(p, pw.Start) : SameDocPos(p, pw.End))
        pw.Start = pw.End = p;
    TDocRange r{};
    if (forward) {
        // The outer of point and word edge wins at either end, so widening cannot cut off what
        // lies between a and p.
        r.Start = CompareDocPos(aw.Start, a) <= 0 ? aw.Start : a;
        r.End = CompareDocPos(pw.End, p) >= 0 ? pw.End : p;
    } else {
        r.Start = CompareDocPos(pw.Start, p) <= 0 ? pw.Start : p;
        r.End = CompareDocPos(aw.End, a) >= 0 ? aw.End : a;
    }
    if (SelectionMode != 4) {
        // With a at 7 and p at 9 in a word from 6 to 10, both lookups give the same word and the
        // range becomes 7 to 9.
        if (SameDocPos(aw.Start, pw.Start) && SameDocPos(aw.End, pw.End) && aw.Start.Par == aw.End.Par) {
            // Inside one word: character precision.
            r.Start = forward ? a : p;
            r.End = forward ? p : a;
        } else if (SelectionOf(doc).Count() == 1 && LastExtendPos.Par != NoHitPos) {
            // Moving back into the word where the last extension ended: that end follows the mouse.
            const TDocRange lw = WordRange(doc, LastExtendPos);
            const bool insideLast = CompareDocPos(lw.Start, p) <= 0 && CompareDocPos(p, lw.End) <= 0 &&
                                    lw.Start.Par == p.Par && CompareDocPos(lw.Start, lw.End) < 0;
            // If the last step ended at 16 in a word from 12 to 17, moving back to 14 ends the
            // range at 14. Moving on to 15 takes the whole word again.
            if (insideLast && (forward ? CompareDocPos(p, LastExtendPos) < 0 : CompareDocPos(p, LastExtendPos) > 0)) {
                if (forward)
                    r.End = p;
                else
                    r.Start = p;
            }
        }
        LastExtendPos = p;
    }
    TCompoundFragment& sel = SelectionOf(doc);
    const bool differs = sel.Count() != 1 || !SameDocPos(sel.GetRange(0).Start, r.Start) ||
                         !SameDocPos(sel.GetRange(0).End, r.End);
    // An unchanged single range is not set again; with Ctrl it is, because the saved ranges have
    // to be joined in.
    if (sel.Count() > 1 || ctrl || differs) {
        SetSelection(doc, r.Start.Par, r.Start.Offset, flags, r.End.Offset, r.End.Par);
        doc.SelAnchor = anchor;
    }
    SetCaretKeepAnchor(!HasSelection(doc) ? anchor : forward ? r.End : r.Start);
    RememberEditPosition(doc, doc.Caret);
}

// A block begun in a table cell stays in that cell, and one begun in plain text passes over tables
// between its ends.
bool TDocForm::InSameBlockColumn(int32_t par)
{
    TDoc& doc = *Doc;
    const int32_t anchor = BlockSelection.Anchor.Par;
    const bool a = ParInTable(doc, anchor), b = ParInTable(doc, par);
    if (!a && !b)
        return true;
    return a && b && InSameCell(doc, anchor, par);
}

void TDocForm::SelectColumnBlock(const TBlockSelection& block)
{
    TDoc& doc = *Doc;
    if (SameDocPos(block.Current, BlockSelection.Current) && block.Current.LineHint == BlockSelection.Current.LineHint &&
        block.CurrentX == BlockSelection.CurrentX && HasSelection(doc))
        return;
    // Has to be stored before the loop, where InSameBlockColumn reads the anchor from it.
    BlockSelection = block;
    TDocPos first = block.Anchor, last = block.Current;
    const bool down = CompareDocPos(first, last) < 0 ||
                      (first.Par == last.Par && first.LineHint <= last.LineHint);
    if (!down)
        std::swap(first, last);
    TCompoundFragment* f = doc.Selections[selCurrent];
    f->Reset();
    int made = 0;
    for (int32_t par = first.Par; par <= last.Par && par < doc.ParCount(); ++par) {
        if (!InSameBlockColumn(par))
            continue;
        TPar& p = *doc.Par(par);
        const int32_t n = LineCount(p);
        // Lines are read only from laid-out paragraphs, and the zero test also keeps the clamps
        // below from getting an upper bound of -1.
        if (!(p.Flags & pfLaidOut) || n == 0)
            continue;
        // Only the first and last paragraphs are cut to their hinted lines; those between give all
        // of theirs. A hint beyond the line count falls back to the last line.
        const int32_t from = par == first.Par ? std::clamp(first.LineHint, 0, n - 1) : 0;
        const int32_t to = par == last.Par ? std::clamp(last.LineHint, 0, n - 1) : n - 1;
        for (int32_t li = from; li <= to; ++li) {
            TLine& line = *p.Lines->Obj<TLine>(li);
            int32_t a = 0, b = 0;
            CharRangeInX(line, block.AnchorX, block.CurrentX, a, b);
            if (a >= b)
                continue;
            TDocRange r{};
            // The offsets found count from the line's start: a line starting at 40 with a = 5 and
            // b = 9 gives 45 to 49.
            SetDocRange(par, line.First + a, par, line.First + b, r);
            f->InsertRange(f->Count(), r);
            ++made;
        }
    }
    if (made > 1) {
        // The fragment starts with one empty range; it goes once there are ranges.
        if (f->Count() > made)
            f->DeleteRange(0);
        f->Block = 1;
    } else if (made == 0) {
        // No line had text in the block, so the selection collapses to the caret.
        f->SetSingleRange(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    }
    // The fragment was changed directly, so the notice and the refresh have to be given here.
    SelectionChanged(doc);
    InvalidateMainUI();
    ::Repaint(doc);
}
