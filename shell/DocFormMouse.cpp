// The left and right buttons and the moves of the mouse in a document
// window: where a press puts the caret, which selection drag it starts,
// how moves extend it, what the release does, and the cursor and hover
// state of every move.
#include <algorithm>
#include <cstdlib>

#include "commands/Command.h"
#include "commands/FormatPalette.h"
#include "document/Doc.h"
#include "document/EditPositions.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "formats/native/Encrypt.h"
#include "foundation/Shell.h"
#include "foundation/EntryPoints.h"
#include "foundation/Folders.h"
#include "foundation/Imaging.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/PaintBox.h"
#include "layout/PaintDocView.h"
#include "layout/PaintLine.h"
#include "layout/Pages.h"
#include "layout/ParLines.h"
#include "platform/Cursor.h"
#include "platform/Resources.h"
#include "platform/vcl/Forms.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "shell/DocForm.h"
#include "shell/DocFormDrag.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/DocFormSplit.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"

// Every mouse message enters at MouseMessage, which lets the inherited window procedure run and
// then calls one handler for the press, move, release or double click. A handler first hit tests
// the point and branches on the TDocHitInfo. A press records what it started in MouseFlags,
// SelectionDragKind, SelAnchor and DragCellBox; MouseMove reads these to extend or track, and
// LeftButtonUp ends the operation through WM_CANCELMODE and commits it from a copy of the flags.
// The tick left by LeftDoubleClick turns a third press into a triple click. Cursor images are made
// on first use at the end of each move.
POINT CursorNow()
{
    POINT p{};
    GetCursorPos(&p);
    return p;
}

// One axis is enough. With a system value of 4 for both, a shift of 4 pixels sideways counts as a
// drag, while 3 across and 3 down does not. Both points must be in the same coordinates; the
// callers pass screen positions from CursorNow.
bool MovedDragDistance(POINT from, POINT to)
{
    return std::abs(to.x - from.x) >= GetSystemMetrics(SM_CXDRAG) ||
           std::abs(to.y - from.y) >= GetSystemMetrics(SM_CYDRAG);
}

// Without edit options the answer is false, and LeftButtonUp then follows a link on a plain click.
bool CtrlClickFollowsLinks()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e && (e->Flags & eoFollowLinksOnCtrlClick);
}

namespace {

void RunCommand(int32_t id)
{
    ShellUnitHooks().ExecuteCommand(id);
}

void Sound(int32_t event)
{
    PlayEventSound(event);
}

// The high bit of GetKeyState tells whether the key was down when the message now handled was
// queued, so it fits the press even if the key has been let go since.
bool KeyDown(int vk)
{
    return GetKeyState(vk) & 0x8000;
}

uint32_t EditFlags()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e ? e->Flags : 0;
}

// Used by the press, the move and the release alike, so that the hand cursor, the pending link
// click and the following of the link agree on what a link is.
bool Followable(const TDocHitInfo& hit)
{
    return hit.HyperlinkField || (hit.Field && hit.Field->HasHyperlinkSwitch());
}

// A mouse press breaks a run of caret moves, so the remembered x goes back to NoHitPos, the value
// for none, and the hover rectangle is emptied.
void ResetCaretMemory(TDocForm& f)
{
    f.DesiredCaretX = NoHitPos;
    SetRectEmpty(&f.HoverRect);
}

// With the capture the moves and the release still arrive when the pointer leaves the window;
// without it a drag that ends outside would never be committed. The handle is asked for only once
// it exists.
void Capture(TDocForm& f)
{
    if (f.HandleAllocated())
        SetCapture(f.Handle());
}

// The caret to a position, the selection cancelled.
void PlaceCaret(TDoc& doc, TDocPos pos)
{
    LocatePosition(doc, pos, false);
    SetCaretPos(doc, pos, cpfCancelSelection);
}

// Mind the argument order of SetSelection: the end offset comes before the end paragraph, unlike
// the start.
void SelectRange(TDoc& doc, const TDocRange& r, uint32_t flags)
{
    SetSelection(doc, r.Start.Par, r.Start.Offset, flags, r.End.Offset, r.End.Par);
}

// The anchor at a selection's start with the caret there, keeping the selection.
void AnchorAtSelectionStart(TDocForm& f)
{
    // With several ranges the bounds span them all, so the anchor lands at the start of the first
    // one in the document, not of the one added last.
    TDoc& doc = *f.Doc;
    TDocRange bounds{};
    SelectionOf(doc).GetBounds(bounds);
    doc.SelAnchor = bounds.Start;
    f.SetCaretKeepAnchor(bounds.Start);
}

// Nothing is extended yet. MouseMove acts on mfSelecting only after the pointer has gone the drag
// distance from DownCursorPos, so a plain click leaves the selection as the press made it.
void StartSelectionDrag(TDocForm& f, uint8_t kind)
{
    f.SelectionDragKind = kind;
    f.MouseFlags |= mfSelecting;
    Capture(f);
}

// LeftDoubleClick sets the tick and MouseMove clears it once the pointer has moved away. With a
// double-click time of 500, a double click at tick 1000 and a press at 1400 give 400 and make a
// triple click; a press at 1600 does not.
bool IsTriple(const TDocForm& f)
{
    return f.DoubleClickTick != 0 && GetDoubleClickTime() >= GetTicks() - f.DoubleClickTick;
}

// The range of a line: its first character to its end.
TDocRange LineRange(TDoc& doc, const TDocPos& pos)
{
    // A paragraph without laid out lines gives an empty range at the position itself, so callers
    // can use the result without a test.
    TDocRange r{};
    r.Start = r.End = pos;
    TPar& p = *doc.Par(pos.Par);
    if ((p.Flags & pfLaidOut) && LineCount(p) > 0) {
        // The hint may stem from an earlier layout with more lines, so it is clamped to the lines
        // that exist now.
        TLine& l = *p.Lines->Obj<TLine>(std::clamp(pos.LineHint, 0, LineCount(p) - 1));
        r.Start.Offset = l.First;
        // The end may take in the paragraph's end but go no further: in a paragraph of length 10 a
        // line with First 8 and Count 5 would end at 13 and is cut to 11.
        r.End.Offset = std::min(l.First + l.Count, doc.GetParLength(pos.Par) + 1);
        r.Start.LineHint = r.End.LineHint = l.LineIndex;
    }
    return r;
}

TDocRange ParagraphRange(TDoc& doc, int32_t par)
{
    TDocRange r{};
    GetParRange(doc, par, r);
    return r;
}

void SelectShapeOnly(TDoc& doc, int32_t shape)
{
    // A reference to the document's own slot, so a list made here on first use stays with the
    // document.
    TList*& l = doc.SelectionLists[slSelectedShapes];
    if (!l)
        l = new TList;
    l->Clear();
    l->Add(shape);
}

// A shape added goes to the end of the list. LeftButtonDown treats the first entry specially, so
// the order of the list matters.
void ToggleShape(TDoc& doc, int32_t shape)
{
    TList*& l = doc.SelectionLists[slSelectedShapes];
    if (!l)
        l = new TList;
    const int i = l->IndexOf(shape);
    if (i >= 0)
        l->Delete(i);
    else
        l->Add(shape);
}

int SelectedShapeCount(TDoc& doc)
{
    TList* l = doc.SelectionLists[slSelectedShapes];
    return l ? l->Count() : 0;
}

// Press on a cell, column or row strip.
bool StripPress(TDocForm& f, const TDocHitInfo& hit, uint32_t keys, bool triple)
{
    TDoc& doc = *f.Doc;
    // The keys must be the left button alone, so a press with Ctrl or Shift returns false here and
    // falls to the branches that add or extend.
    if (!(hit.OnCellStrip || hit.OnColumnStrip || hit.OnRowStrip) || keys != MK_LBUTTON || KeyDown(VK_MENU) ||
        !hit.CellBox)
        return false;
    const auto* cell = static_cast<const TCellBox*>(hit.CellBox);
    const int32_t par = cell->CellRange.Start.Par;
    uint8_t kind = 0;
    // The third press on a column or row strip takes the whole document. It starts no drag, so
    // later moves leave that selection alone.
    if ((hit.OnColumnStrip || hit.OnRowStrip) && triple) {
        SelectAll(doc);
        AnchorAtSelectionStart(f);
        return true;
    }
    if (hit.OnColumnStrip) {
        TDocRange table{};
        GetTableRange(doc, par, table);
        int32_t left = 0, right = 0;
        GetCellBounds(doc, par, left, right);
        // A null result leaves the selection as it was. The ranges are copied straight into the
        // current selection, so the steps that SetSelection would otherwise be asked for,
        // normalizing, notifying and repainting, are done by hand, and the fragment has to be
        // released.
        if (TCompoundFragment* cells = GetColumnCells(doc, table, NoHitPos, left, right, 0)) {
            doc.Selections[selCurrent]->AssignRanges(*cells);
            ReleaseCompoundFragment(cells);
            NormalizeSelection(doc);
            SelectionChanged(doc);
            Repaint(doc);
        }
        kind = sdColumns;
    } else if (hit.OnRowStrip) {
        TDocRange row{};
        GetRowRange(doc, par, row);
        SelectRange(doc, row, 0);
        kind = sdRows;
    } else if (triple) {
        // On a cell strip the presses grow step by step: the first takes the cell, the double
        // click the row and this third one the table. The flag is on just for the one call that
        // selects the table.
        TDocRange table{};
        GetTableRange(doc, par, table);
        doc.PushFlagOn(dfNoColumnBlocks);
        SelectRange(doc, table, 0);
        doc.PopFlag();
        doc.SelAnchor = table.Start;
        f.SetCaretKeepAnchor(table.Start);
        return true;
    } else {
        TDocRange c{};
        GetCellRange(doc, par, c);
        SelectRange(doc, c, 0);
        kind = sdCells;
    }
    AnchorAtSelectionStart(f);
    // ExtendDrag measures cell, row and column drags from this box and not from the anchor, so it
    // has to be stored before the first move.
    f.DragCellBox = hit.CellBox;
    StartSelectionDrag(f, kind);
    return true;
}

void CtrlPress(TDocForm& f, const TDocHitInfo& hit, bool triple)
{
    // Additions here work in two steps: SaveSelection keeps the present ranges, and ssAddToSaved
    // then joins the new range to them. ExtendDrag passes the same flag while Ctrl is held, so the
    // saved ranges survive the drag.
    TDoc& doc = *f.Doc;
    if (hit.OnCellStrip || hit.OnColumnStrip || hit.OnRowStrip) {
        if (!hit.CellBox)
            return;
        const int32_t par = static_cast<const TCellBox*>(hit.CellBox)->CellRange.Start.Par;
        TDocRange r{};
        uint8_t kind = sdCells;
        if (hit.OnRowStrip) {
            GetRowRange(doc, par, r);
            kind = sdRows;
        } else if (hit.OnCellStrip && triple) {
            GetTableRange(doc, par, r);
            // Kind 0 means that no drag follows: a whole table has nothing to be extended by.
            kind = 0;
        } else {
            GetCellRange(doc, par, r);
        }
        SaveSelection(doc);
        TCompoundFragment& sel = SelectionOf(doc);
        // A second Ctrl press on something already selected takes it out again. No drag starts
        // then, since a move would select it anew.
        if (HasSelection(doc) && sel.IndexOfContainingRange(r) >= 0) {
            TCompoundFragment less;
            less.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            sel.Subtract(less);
            NormalizeSelection(doc);
            SelectionChanged(doc);
        } else {
            SelectRange(doc, r, ssAddToSaved);
            if (kind)
                StartSelectionDrag(f, kind);
        }
        f.DragCellBox = hit.CellBox;
        AnchorAtSelectionStart(f);
        Repaint(doc);
        return;
    }
    if (hit.InSelectionBar) {
        // With something selected, Ctrl in the selection bar adds the line. With neither text nor
        // shapes selected there is nothing to add to, and the press selects the whole document.
        if (HasSelection(doc) || SelectedShapeCount(doc) > 0) {
            const TDocRange line = LineRange(doc, hit.Pos);
            SaveSelection(doc);
            SelectRange(doc, line, ssAddToSaved);
            doc.SelAnchor = line.Start;
            StartSelectionDrag(f, sdLines);
        } else {
            SelectAll(doc);
            AnchorAtSelectionStart(f);
            SendMessageW(f.Handle(), WM_CANCELMODE, 0, 0);
        }
        return;
    }
    if (HasSelection(doc) || SelectedShapeCount(doc) > 0) {
        // The flag spans both branches and is popped below them, so the caret and selection calls
        // between do not drop the selected shapes.
        doc.PushFlagOn(dfKeepSelectedShapes);
        if (hit.OnInlineObject) {
            SaveSelection(doc);
            // An inline object takes up one character, so selecting it means the range from its
            // offset to the next.
            SetSelection(doc, hit.ObjectPos.Par, hit.ObjectPos.Offset, ssAddToSaved, hit.ObjectPos.Offset + 1,
                         hit.ObjectPos.Par);
            f.SetCaretKeepAnchor(doc.SelAnchor);
        } else {
            // The caret moves first and the anchor is then read back from doc.Caret, not from the
            // hit, so both start at the place the caret really took. ClickPos keeps the raw hit
            // for ExtendDrag to compare with.
            f.SetCaretKeepAnchor(hit.Pos);
            doc.SelAnchor = doc.Caret;
            f.ClickPos = hit.Pos;
            StartSelectionDrag(f, sdChars);
        }
        doc.PopFlag();
        return;
    }
    if (hit.OverWebAddress) {
        PlaceCaret(doc, hit.Pos);
        // The piece is cut out by the start and length that the hit test found. The target opens
        // on the press itself, and no drag is started.
        const TDocPiece web{hit.Pos.Par, hit.WebAddressStart, hit.WebAddressLength};
        Sound(10140);
        OpenLinkTarget(GetPieceText(&doc, web, 0));
        return;
    }
    // Ctrl on plain text with nothing selected takes the sentence, with the anchor at its start
    // and the caret at its end, ready to grow sentence by sentence.
    TDocRange sentence{};
    GetSentenceRange(doc, hit.Pos, sentence);
    SelectRange(doc, sentence, 0);
    doc.SelAnchor = sentence.Start;
    f.SetCaretKeepAnchor(sentence.End);
    StartSelectionDrag(f, sdSentences);
}

void SelectionBarPress(TDocForm& f, const TDocHitInfo& hit, uint32_t keys, bool triple, uint8_t mode)
{
    TDoc& doc = *f.Doc;
    // The marks in the bar come before the line behind them: first the collapse mark, then the
    // list label, and only then a triple click or a line.
    if (hit.OnCollapseMark) {
        ToggleCollapsed(doc, hit.Pos);
        return;
    }
    if (hit.OnListLabel && mode == mmNormal) {
        // The number is the click count: 1 or 3 here, while LeftDoubleClick passes 2. The last
        // argument is true only for a single press with exactly Ctrl and the left button while
        // dfParSelectionMode is on.
        SelectListItems(f, hit.Pos, triple ? 3 : 1, keys == (MK_LBUTTON | MK_CONTROL) && !triple && doc.Flag(dfParSelectionMode));
        return;
    }
    if (triple) {
        SelectAll(doc);
        AnchorAtSelectionStart(f);
        return;
    }
    const TDocRange line = LineRange(doc, hit.Pos);
    // The whole line is selected with the anchor at its start, since the line drag finds its fixed
    // line again from the anchor.
    SelectRange(doc, line, 0);
    doc.SelAnchor = line.Start;
    f.SetCaretKeepAnchor(line.End);
    StartSelectionDrag(f, sdLines);
}

void TextPress(TDocForm& f, const TDocHitInfo& hit, uint32_t keys, bool triple, int32_t x, int32_t y)
{
    TDoc& doc = *f.Doc;
    const bool ctrl = keys == (MK_LBUTTON | MK_CONTROL);
    // The link is not followed yet. LeftButtonUp does so if the release comes at this very pixel,
    // so a drag that begins on a link still selects text. With a selection present the press is
    // left to text dragging.
    if (!HasSelection(doc) && Followable(hit)) {
        f.MouseFlags |= mfLinkClickPending;
        f.LinkClickPoint = POINT{x, y};
    }
    // A press at a word's right edge lies just outside the word its double click selected: the
    // third press is still a triple click wherever it lands.
    if (triple) {
        const TDocRange p = ParagraphRange(doc, hit.Pos.Par);
        SelectRange(doc, p, 0);
        doc.SelAnchor = p.Start;
        f.SetCaretKeepAnchor(p.End);
        StartSelectionDrag(f, sdParagraphs);
        return;
    }
    if (hit.OverSelection) {
        if (hit.InlineHandle) {
            // When no resize starts, the capture is still taken so that the release is seen by
            // this window.
            if (!StartInlineResize(f, x, y, hit))
                Capture(f);
            return;
        }
        if (ctrl)
            doc.PushFlagOn(dfKeepSelectedShapes);
        // The press may begin a text drag if option bit 0x1 is set or several ranges are selected.
        // Otherwise it acts as a click and the caret replaces the selection.
        if ((EditFlags() & 0x1) || SelectionOf(doc).Count() > 1) {
            f.MouseFlags |= mfTextDragPending;
            f.DragStartCursorPos = CursorNow();
            f.MouseFlags &= ~mfDragStarted;
            // A plain press is a click until proven a drag: MouseMove clears mfClickInSelection
            // after the drag distance, and if it is still set at the release, LeftButtonUp cancels
            // the selection. With Ctrl the copy flag is set instead, so a mere click keeps the
            // selection.
            f.MouseFlags |= ctrl ? uint32_t(mfTextDragCopy) : mfClickInSelection;
            f.SetCaretKeepAnchor(hit.Pos);
        } else {
            PlaceCaret(doc, hit.Pos);
        }
        if (ctrl)
            doc.PopFlag();
        Capture(f);
        return;
    }
    if (hit.OnInlineObject) {
        // The object is selected as its one character and the press ends there, with no selection
        // drag to follow.
        SetSelection(doc, hit.ObjectPos.Par, hit.ObjectPos.Offset, 0, hit.ObjectPos.Offset + 1, hit.ObjectPos.Par);
        ScrollToCaret(doc, smPlain);
        f.SetCaretKeepAnchor(doc.SelAnchor);
        return;
    }
    // The order counts: the anchor is copied from the caret after it was placed, and the drag
    // starts last, when anchor and ClickPos are both valid.
    PlaceCaret(doc, hit.Pos);
    doc.SelAnchor = doc.Caret;
    f.ClickPos = hit.Pos;
    StartSelectionDrag(f, sdChars);
}

void LeftButtonDown(TDocForm& f, int32_t x, int32_t y, uint32_t keys)
{
    TDoc& doc = *f.Doc;
    EndMultiSelectionOvertype(doc);
    // dfNavigating stays on until the end of the function, where it is popped, so no branch
    // between may return early. dfKeepView lies on top of it and is popped right after the focus
    // change, which should not scroll the view.
    doc.PushFlagOn(dfNavigating);
    doc.PushFlagOn(dfKeepView);
    if (f.HandleAllocated() && GetFocus() != f.Handle())
        ::SetFocus(f.Handle());
    doc.PopFlag();
    // In screen coordinates, unlike x and y. It is the point from which MouseMove measures whether
    // the press has become a drag.
    f.DownCursorPos = CursorNow();
    const bool triple = IsTriple(f);
    f.SelectionMode = 0;
    // NoHitPos as paragraph marks both positions as empty, so the new drag does not compare itself
    // with places from the one before.
    f.LastExtendPos = TDocPos{NoHitPos, 0, 0, 0};
    f.ClickPos = TDocPos{NoHitPos, 0, 0, 0};
    const uint8_t mode = CurrentMouseMode();
    if (mode == mmMagnifier) {
        f.ZoomAt(x, y, true, keys);
    } else if (mode == mmFormatPicker) {
        TDocHitInfo hit;
        f.HitTest(x, y, hit, 0);
        // The character under the point is preferred; the caret position serves only if there is
        // none. With neither, nothing is picked, but the tool is switched off all the same.
        const TDocPos& at = hit.CharPos.Par != NoHitPos ? hit.CharPos : hit.Pos;
        if (at.Par != NoHitPos)
            AppendPickedFormat(doc, at);
        RunCommand(cmMouseToolOff);
    } else if (mode == mmEasyHand) {
        f.StartEasyHand(x, y);
    } else {
        TDocHitInfo hit;
        f.HitTest(x, y, hit, 0);
        const bool ctrl = keys == (MK_LBUTTON | MK_CONTROL);
        const bool shift = keys == (MK_LBUTTON | MK_SHIFT);
        // The branches run from the smallest target to the largest, so wrap points, anchors and
        // handles win over the shape, and the shape over tables and text. Vertices count from 0
        // but edges from 1.
        if (hit.WrapVertex >= 0 && (keys & MK_CONTROL)) {
            DeleteWrapVertex(f, hit.WrapVertex);
        } else if (hit.WrapVertex >= 0 || hit.WrapEdge >= 1) {
            StartWrapPointDrag(f, hit);
        } else if (hit.OnAnchor) {
            StartAnchorMove(f, hit);
        } else if (hit.ShapeHandle > 0) {
            StartShapeResize(f, x, y, hit);
        } else if (hit.Shape && !hit.OverSelection) {
            TList* l = doc.SelectionLists[slSelectedShapes];
            // Pressing the first shape of the list without Shift or Ctrl leaves the list alone, so
            // several selected shapes can be moved together. Any other shape pressed that way
            // becomes the only one.
            const bool first = l && l->Count() > 0 && int32_t(l->Int(0)) == hit.Shape;
            const bool modifier = KeyDown(VK_SHIFT) || KeyDown(VK_CONTROL);
            if (!first || modifier) {
                if (modifier)
                    ToggleShape(doc, hit.Shape);
                else
                    SelectShapeOnly(doc, hit.Shape);
            }
            // Three flags go on here and PopFlags(3) takes them off; the counts must stay equal.
            // They keep the shapes, the view and the painted state while the caret and the text
            // selection change.
            doc.PushFlagOn(dfKeepSelectedShapes);
            doc.PushFlagOn(dfKeepView);
            doc.PushFlagOn(dfNoSelectionRepaint);
            // The caret follows the shape to the paragraph of its anchor, but only if it stands in
            // another one, so a press does not move it about within the same paragraph.
            if (TShape* s = ShapeOfHandle(hit.Shape); s && s->AnchorPar && s->AnchorPar->GetIndex() != doc.Caret.Par)
                f.SetCaretKeepAnchor(TDocPos{s->AnchorPar->GetIndex(), s->AnchorOffset, 0, 0});
            if (!KeyDown(VK_CONTROL))
                CancelSelection(doc, 0);
            doc.PopFlags(3);
            ValidateActiveShape(doc);
            InvalidateMainUI();
            Repaint(doc);
            // The toggle above may have taken out the last shape, and then there is nothing to
            // move.
            if (SelectedShapeCount(doc) > 0)
                StartShapeMove(f, x, y, hit);
        } else if (hit.OnTableMoveHandle || hit.OnTableSizeHandle || (hit.CellBorder && !hit.TableMarker.Kind)) {
            StartTableBorderDrag(f, x, y, hit, keys);
        } else if (hit.TableMarker.Kind) {
            InsertAtTableMarker(f, hit);
        } else if (StripPress(f, hit, keys, triple)) {
        } else if (hit.HasPos()) {
            // Reached only if StripPress, called for its effect in the condition before, took
            // nothing. Alt with the left button alone starts a column block whose two corners are
            // both this point; MouseMove then moves the second one. During header or footer
            // editing the press counts as a normal one.
            if (KeyDown(VK_MENU) && keys == MK_LBUTTON && !ViewOf(doc).EditedHeaderFooter) {
                PlaceCaret(doc, hit.Pos);
                f.BlockSelection = TDocForm::TBlockSelection{hit.Pos, hit.Pos, hit.XInLine, hit.XInLine};
                doc.SelAnchor = hit.Pos;
                f.MouseFlags |= mfBlockSelecting;
                Capture(f);
            } else {
                if (mode != mmFormatBrush && mode != mmHighlight && mode != mmFontColor)
                    Sound(13000);
                // Over a strip CtrlPress is called even inside the selection, since it can also
                // remove cells. List labels and links are kept out: the label goes on to
                // SelectionBarPress and the link to TextPress, which notes the pending click.
                if (ctrl && (!hit.OverSelection || hit.OnCellStrip || hit.OnColumnStrip || hit.OnRowStrip) &&
                    !hit.OnListLabel && !Followable(hit)) {
                    CtrlPress(f, hit, triple);
                    ResetCaretMemory(f);
                } else if (ctrl && hit.OverSelection && triple) {
                    // The first clicks have already selected the word, so the third lands over the
                    // selection. The paragraph is added to the saved ranges instead of starting a
                    // text drag.
                    SaveSelection(doc);
                    const TDocRange p = ParagraphRange(doc, hit.Pos.Par);
                    SelectRange(doc, p, ssAddToSaved);
                    doc.SelAnchor = p.Start;
                    StartSelectionDrag(f, sdParagraphs);
                } else if (shift) {
                    // Extending is allowed only inside the story the caret is in, both ends
                    // included; a Shift press in another story does nothing.
                    TDocRange story{};
                    GetCurrentStoryRange(doc, story);
                    if (CompareDocPos(story.Start, hit.Pos) <= 0 && CompareDocPos(hit.Pos, story.End) <= 0) {
                        // With nothing selected the old caret becomes the fixed end: a caret at
                        // offset 5 and a Shift press at offset 12 select from 5 to 12. With a
                        // selection its anchor stays.
                        if (!HasSelection(doc))
                            doc.SelAnchor = doc.Caret;
                        f.ExtendSelectionTo(hit.Pos);
                    }
                } else if (ctrl && hit.OverSelection && IsWholeCellsFragment(doc, SelectionOf(doc)) && hit.CellBox) {
                    // Ctrl on a cell inside a selection of whole cells takes out just that cell.
                    TDocRange c{};
                    GetCellRange(doc, static_cast<const TCellBox*>(hit.CellBox)->CellRange.Start.Par, c);
                    TCompoundFragment less;
                    less.SetSingleRange(c.Start.Par, c.Start.Offset, c.End.Par, c.End.Offset);
                    SelectionOf(doc).Subtract(less);
                    NormalizeSelection(doc);
                    SelectionChanged(doc);
                    // Removing the only selected cell leaves nothing to anchor at, so the caret
                    // goes to the point instead.
                    if (HasSelection(doc))
                        AnchorAtSelectionStart(f);
                    else
                        PlaceCaret(doc, hit.Pos);
                    Repaint(doc);
                } else if (!hit.InSelectionBar || hit.Shape) {
                    TextPress(f, hit, keys, triple, x, y);
                } else {
                    SelectionBarPress(f, hit, keys, triple, mode);
                }
                ResetCaretMemory(f);
            }
        } else if (hit.Box && hit.Box->Area == arHeaders && ViewOf(doc).EditedHeaderFooter) {
            // The hit box may be nested, for instance in a table. The climb ends at the outermost
            // box of the header area, the one that can be compared with the page's header and
            // footer boxes.
            TBox* outer = hit.Box;
            while (outer->Parent && outer->Parent->Area == arHeaders)
                outer = outer->Parent;
            TPage* page = outer->Page;
            if (page) {
                TField* field = outer == page->HeaderBox ? page->HeaderField : outer == page->FooterBox ? page->FooterField : nullptr;
                if (field && field != ViewOf(doc).EditedHeaderFooter) {
                    ToggleHeaderFooterMode(doc, field, page->PageIndex);
                    // The first hit was taken before the other field was opened, so its position
                    // cannot be used; the point is tested again for the caret.
                    TDocHitInfo again;
                    f.HitTest(x, y, again, 0);
                    if (again.HasPos())
                        PlaceCaret(doc, again.Pos);
                }
            }
        }
    }
    doc.PopFlag();
    RememberEditPosition(doc, doc.Caret);
}

// Extends the running selection drag to the point's position.
void ExtendDrag(TDocForm& f, const TDocHitInfo& hit, uint32_t keys)
{
    TDoc& doc = *f.Doc;
    const TDocPos pos = hit.Pos;
    const TDocPos anchor = doc.SelAnchor;
    // Equal positions count as forward.
    const bool forward = CompareDocPos(pos, anchor) >= 0;
    // Only the exact pair of left button and Ctrl adds to the saved ranges; any other state of the
    // keys replaces the selection.
    const uint32_t add = keys == (MK_LBUTTON | MK_CONTROL) ? uint32_t(ssAddToSaved) : 0u;
    switch (f.SelectionDragKind) {
    case sdChars:
    case sdWords: {
        TDocPos to = pos;
        // The caret may have been placed a little before the point clicked. With the anchor at
        // offset 4 and ClickPos at 5, moving back to 5 extends to 4, so the selection empties
        // instead of keeping one character.
        if (f.SelectionDragKind == sdChars && f.ClickPos.Par != NoHitPos && SameDocPos(pos, f.ClickPos) &&
            CompareDocPos(anchor, f.ClickPos) < 0)
            to = anchor;
        f.ExtendSelectionTo(to);
        break;
    }
    case sdSentences: {
        // Both ends widen to whole sentences. With the anchor in sentence 10 to 20, a pointer in
        // 40 to 55 selects 10 to 55, and one in 0 to 9 selects 0 to 20, so the sentence first
        // pressed stays selected in both directions.
        TDocRange a{}, b{};
        GetSentenceRange(doc, anchor, a);
        GetSentenceRange(doc, pos, b);
        const TDocPos start = forward ? a.Start : b.Start;
        const TDocPos end = forward ? b.End : a.End;
        const TCompoundFragment& sel = SelectionOf(doc);
        // Moves within the same sentence change nothing, so the selection is set only when its
        // ends differ. After it is set the anchor is put back from the copy taken on entry, or the
        // next move would measure from another place.
        if (sel.Count() != 1 || !SameDocPos(sel.GetRange(0).Start, start) || !SameDocPos(sel.GetRange(0).End, end)) {
            SetSelection(doc, start.Par, start.Offset, add, end.Offset, end.Par);
            doc.SelAnchor = anchor;
        }
        f.SetCaretKeepAnchor(forward ? end : start);
        break;
    }
    case sdLines: {
        // LineRange picks the line by the LineHint of each position, so the anchor must carry the
        // hint of the line first pressed. The caret goes to the start of the pointer's line.
        const TDocRange a = LineRange(doc, anchor), b = LineRange(doc, pos);
        const bool down = CompareDocPos(b.Start, a.Start) >= 0;
        const TDocPos start = down ? a.Start : b.Start;
        const TDocPos end = down ? b.End : a.End;
        SetSelection(doc, start.Par, start.Offset, add, end.Offset, end.Par);
        doc.SelAnchor = anchor;
        f.SetCaretKeepAnchor(b.Start);
        break;
    }
    case sdParagraphs: {
        // From offset 0 of the upper paragraph to the end of the lower one, whichever way the drag
        // goes. The caret stands at the side facing away from the anchor.
        const int32_t first = std::min(anchor.Par, pos.Par), last = std::max(anchor.Par, pos.Par);
        const TDocRange lastRange = ParagraphRange(doc, last);
        SetSelection(doc, first, 0, add, lastRange.End.Offset, last);
        doc.SelAnchor = anchor;
        const TDocRange p = ParagraphRange(doc, pos.Par);
        f.SetCaretKeepAnchor(pos.Par > anchor.Par ? p.End : p.Start);
        break;
    }
    case sdCells: {
        const auto* cell = static_cast<const TCellBox*>(f.DragCellBox);
        // While the pointer is within the pressed cell, ends included, the selection reaches to
        // the cell's end, so small moves do not shrink it to part of the cell.
        if (cell && CompareDocPos(cell->CellRange.Start, pos) <= 0 && CompareDocPos(pos, cell->CellRange.End) <= 0)
            f.ExtendSelectionTo(cell->CellRange.End);
        else
            f.ExtendSelectionTo(pos);
        break;
    }
    case sdColumns:
    case sdRows: {
        const auto* cell = static_cast<const TCellBox*>(f.DragCellBox);
        if (!cell)
            break;
        TDocRange table{};
        GetTableRange(doc, cell->CellRange.Start.Par, table);
        const bool inside = CompareDocPos(table.Start, pos) <= 0 && CompareDocPos(pos, table.End) <= 0;
        // Once the pointer leaves the table the drag goes up to the table's edge on that side.
        if (!inside) {
            f.ExtendSelectionTo(forward ? table.End : table.Start);
            break;
        }
        if (f.SelectionDragKind == sdRows) {
            TDocRange a{}, b{};
            GetRowRange(doc, cell->CellRange.Start.Par, a);
            GetRowRange(doc, pos.Par, b);
            doc.PushFlagOn(dfNoColumnBlocks);
            // The upper row gives the start and the lower one the end, so the pressed row stays
            // selected when the drag turns upward.
            const bool down = CompareDocPos(b.Start, a.Start) >= 0;
            SetSelection(doc, (down ? a : b).Start.Par, (down ? a : b).Start.Offset, add, (down ? b : a).End.Offset,
                         (down ? b : a).End.Par);
            doc.PopFlag();
        } else {
            // The columns are found by their x bounds: a pressed cell from 100 to 200 and a
            // pointer cell from 300 to 400 ask for the cells between 100 and 400. If no cells come
            // back, the selection stays.
            int32_t l1 = 0, r1 = 0, l2 = 0, r2 = 0;
            GetCellBounds(doc, cell->CellRange.Start.Par, l1, r1);
            GetCellBounds(doc, pos.Par, l2, r2);
            if (TCompoundFragment* cells = GetColumnCells(doc, table, NoHitPos, std::min(l1, l2), std::max(r1, r2), 0)) {
                doc.Selections[selCurrent]->AssignRanges(*cells);
                ReleaseCompoundFragment(cells);
                NormalizeSelection(doc);
                SelectionChanged(doc);
                Repaint(doc);
            }
        }
        break;
    }
    default: break;
    }
}

void MouseMove(TDocForm& f, int32_t x, int32_t y, uint32_t keys)
{
    TDoc& doc = *f.Doc;
    const uint8_t mode = CurrentMouseMode();
    TCursorQuery q;
    q.Mode = mode;
    // A first value for ObjectZoneCursor. The tracking below can change MouseFlags, so the query
    // gets them again before the final cursor is chosen.
    q.Flags = f.MouseFlags;
    q.DragKind = f.SelectionDragKind;
    q.Ctrl = keys & MK_CONTROL;
    // The operations that need no hit test are settled first, and each of them ends the move here.
    if (f.MouseFlags & mfOleDragging)
        return;
    if (f.MouseFlags & mfMiddleScroll) {
        f.MiddleButtonMove(x, y);
        return;
    }
    if (mode == mmEasyHand || (f.MouseFlags & mfEasyHand)) {
        f.TrackEasyHand(x, y);
        return;
    }
    if (mode == mmMagnifier) {
        // An empty hit will do, since the tool's cursor is asked for without a test of the point.
        SetDocCursor(f, ChooseCursor(TDocHitInfo{}, q));
        return;
    }
    TDocHitInfo hit;
    f.HitTest(x, y, hit, 0);
    const bool running = f.MouseFlags & MouseOperationFlags;
    // A position in a dimmed paragraph is treated like none at all when text is selected, though
    // object drags go on over it.
    const bool posUsable = hit.HasPos() && !IsParagraphDimmed(doc, *doc.Par(hit.Pos.Par));
    const POINT now = CursorNow();
    // An idle pointer over an object's zone skips all tracking. Object drags enter the next branch
    // even without a usable position, so a shape can be dragged over an empty margin.
    if (!running && ObjectZoneCursor(hit, q) != ciNoChange) {
        // Only the cursor.
    } else if (posUsable || (f.MouseFlags & (mfTextDragPending | mfInlineResize | mfTableBorderDrag | mfShapeMove |
                                                mfShapeResize | mfAnchorMove | mfWrapPointDrag))) {
        // From here on the press counts as a drag, and the release will no longer cancel the
        // selection as a click would.
        if ((f.MouseFlags & mfClickInSelection) && MovedDragDistance(f.DragStartCursorPos, now))
            f.MouseFlags &= ~mfClickInSelection;
        if (f.MouseFlags & mfTextDragPending)
            TrackTextDrag(f, hit, posUsable);
        if (f.MouseFlags & mfTableBorderDrag) {
            f.StartAutoscroll();
            TrackBorderDrag(f, x, y);
        }
        if (f.MouseFlags & mfInlineResize)
            TrackPictureResize(f, x, y);
        if (f.MouseFlags & mfWrapPointDrag)
            TrackWrapPointDrag(f, x, y);
        if (f.MouseFlags & mfShapeMove)
            TrackShapeMove(f, x, y);
        if (f.MouseFlags & mfShapeResize)
            TrackShapeResize(f, x, y);
        if (f.MouseFlags & mfAnchorMove)
            TrackAnchorMove(f, x, y);
        // A third press somewhere else must not count as a triple click, so a real move ends the
        // chance for it.
        if (f.DoubleClickTick && MovedDragDistance(f.DoubleClickCursorPos, now))
            f.DoubleClickTick = 0;
        if ((f.MouseFlags & mfSelecting) && posUsable &&
            (f.DownCursorPos.x == NoHitPos || MovedDragDistance(f.DownCursorPos, now))) {
            // NoHitPos records that the drag distance has been passed. Later moves extend at once,
            // even when the pointer comes back close to where the press was.
            f.DownCursorPos.x = NoHitPos;
            f.StartAutoscroll();
            doc.PushFlagOn(dfKeepSelectedShapes);
            // A selection cannot run from one story into another, such as from body to footnote.
            // The selection then stays as it is and only the cursor tells of it.
            if (doc.StoryOfParagraph(hit.Pos.Par) == doc.StoryOfParagraph(doc.SelAnchor.Par))
                ExtendDrag(f, hit, keys);
            else
                q.DragInOtherStory = true;
            doc.PopFlag();
            ResetCaretMemory(f);
        } else if ((f.MouseFlags & mfBlockSelecting) && posUsable) {
            f.StartAutoscroll();
            const int32_t anchorPar = f.BlockSelection.Anchor.Par;
            const bool tableA = ParInTable(doc, anchorPar), tableB = ParInTable(doc, hit.Pos.Par);
            // Within one story a block needs both ends outside tables, or both in the same table;
            // in other cases the last block stays.
            if (doc.StoryOfParagraph(hit.Pos.Par) == doc.StoryOfParagraph(anchorPar) &&
                (!(tableA || tableB) || SameTable(doc, anchorPar, hit.Pos.Par))) {
                // A copy is filled with the new corner and handed to SelectColumnBlock; the anchor
                // corner comes from the press.
                TDocForm::TBlockSelection b = f.BlockSelection;
                b.Current = hit.Pos;
                b.CurrentX = hit.XInLine;
                f.SelectColumnBlock(b);
            }
        }
    } else if (f.MouseFlags & (mfSelecting | mfBlockSelecting)) {
        // Without a usable position there is nothing to extend to, but scrolling has to go on so
        // that a drag beyond the text brings more into reach.
        f.StartAutoscroll();
    }
    // Cursor and hover state.
    q.Flags = f.MouseFlags;
    q.HasSelection = HasSelection(doc);
    q.PosDimmed = hit.HasPos() && !posUsable;
    q.OnLink = Followable(hit);
    q.CtrlFollowsLinks = CtrlClickFollowsLinks();
    q.SelectedInlinePicture = hit.OnInlineObject && hit.OverSelection && IsPictureSelected(doc);
    q.HeaderFooterEditing = ViewOf(doc).EditedHeaderFooter != nullptr;
    q.OverHeaderFooterBox = hit.Box && hit.Box->Area == arHeaders;
    q.Spotlight = IsSpotlightActive(doc);
    q.WhiteSpaceShown = !HidesWhiteSpace(doc);
    q.TextDragCopy = f.MouseFlags & mfTextDragCopy;
    q.TextDragStarted = f.MouseFlags & mfDragStarted;
    // The hit may name a paragraph past the last one, for which no format can be read.
    if (hit.HasPos() && hit.Pos.Par < doc.ParCount()) {
        TCharFormat cf;
        GetCharFormatAtPos(doc, hit.Pos, cf);
        // An undefined italic property counts as upright, since PropUndefined is itself not zero.
        q.ItalicAtPos = cf.P[cpItalic] != PropUndefined && cf.P[cpItalic] != 0;
    }
    // At 3 points or fewer the polygon counts as small; at 4 it does not.
    if (TShape* s = ShapeOfHandle(doc.ActiveShape))
        q.WrapPolygonSmall = s->Props->HasWrapPolygon() && s->Props->WrapPointCount() <= 3;
    const int cursor = ChooseCursor(hit, q);
    UpdateHoverState(f, hit);
    const HWND capture = GetCapture();
    // If another window holds the mouse capture, the cursor is its business and is left alone.
    if (cursor != ciNoChange && (!capture || capture == f.Handle()))
        SetDocCursor(f, cursor);
    // A hint may appear only while no operation runs and neither the left nor the right button is
    // down.
    if (!(f.MouseFlags & MouseOperationFlags) && !(keys & (MK_LBUTTON | MK_RBUTTON)))
        UpdateMouseHint(f, x, y);
    else
        HideMouseHint(f);
}

void LeftButtonUp(TDocForm& f, int32_t x, int32_t y, uint32_t keys)
{
    TDoc& doc = *f.Doc;
    TDocHitInfo hit;
    f.HitTest(x, y, hit, 0);
    // This copy is taken before WM_CANCELMODE is sent. The commits further down have to know what
    // was running, and by then the live flags can no longer tell them.
    const uint32_t flags = f.MouseFlags;
    const bool ctrl = keys & MK_CONTROL;
    // The link is followed only if the release comes at exactly the pixel of the press, and with
    // Ctrl held if the option asks for it. The running operation is cancelled first, since
    // following may lead to another place.
    if (Followable(hit) && (flags & mfLinkClickPending) && (!CtrlClickFollowsLinks() || ctrl) &&
        f.LinkClickPoint.x == x && f.LinkClickPoint.y == y) {
        SendMessageW(f.Handle(), WM_CANCELMODE, 0, 0);
        FollowFieldLink(doc, hit.HyperlinkField ? hit.HyperlinkField : hit.Field);
        return;
    }
    // The press in the selection did not become a drag, so it was a click and the selection goes.
    if (flags & mfClickInSelection) {
        CancelSelection(doc, 0);
        f.MouseFlags &= ~mfClickInSelection;
    }
    // The live flags are tested here, so what was cleared just above no longer counts. A capture
    // without any operation is simply released.
    if (f.MouseFlags & (MouseOperationFlags | mfLinkClickPending | mfClickInSelection | mfEasyHand))
        SendMessageW(f.Handle(), WM_CANCELMODE, 0, 0);
    else if (GetCapture() == f.Handle())
        ReleaseCapture();
    if ((flags & mfTextDragPending) && HasSelection(doc) && !(flags & mfClickInSelection)) {
        const TCompoundFragment& sel = SelectionOf(doc);
        const bool copy = flags & mfTextDragCopy;
        if (sel.Count() == 1) {
            const TDocRange& r = sel.GetRange(0);
            const int a = CompareDocPos(r.Start, doc.Caret), b = CompareDocPos(doc.Caret, r.End);
            // Text cannot be moved into itself or to its own edges, but a copy may go to an edge.
            // With a range from 5 to 9 and the caret at 5, a move only cancels the selection,
            // while a copy is dropped if the drop caret is shown.
            if (copy ? (a < 0 && b < 0) : (a <= 0 && b <= 0))
                CancelSelection(doc, 0);
            else if (flags & mfDropCaretShown)
                DropDraggedText(f, flags);
        } else if (flags & mfDropCaretShown) {
            DropDraggedText(f, flags);
        } else {
            TCompoundFragment& s = SelectionOf(doc);
            // Several ranges and no drop caret: the first range that holds the position, ends
            // included, is dropped from the selection. The loop must stop there, because the
            // deletion shifts the indexes.
            for (int i = 0; i < s.Count(); ++i) {
                const TDocRange& r = s.GetRange(i);
                if (CompareDocPos(r.Start, hit.ObjectPos) <= 0 && CompareDocPos(hit.ObjectPos, r.End) <= 0) {
                    s.DeleteRange(i);
                    break;
                }
            }
            SelectionChanged(doc);
            Repaint(doc);
        }
    }
    if (flags & mfDragStarted)
        ClearStatusMessage();
    // At most one of these is committed, the first whose flag was set before the cancel.
    if (flags & mfInlineResize)
        CommitInlineResize(f);
    else if (flags & mfTableBorderDrag)
        CommitTableBorderDrag(f);
    else if (flags & mfShapeMove)
        CommitShapeMove(f);
    else if (flags & mfShapeResize)
        CommitShapeResize(f);
    else if (flags & mfAnchorMove)
        CommitAnchorMove(f);
    else if (flags & mfWrapPointDrag)
        CommitWrapPointDrag(f);
    if (flags & (mfSelecting | mfBlockSelecting)) {
        const uint8_t mode = CurrentMouseMode();
        // The format brush and the colour tools work on what the drag has just selected, so they
        // run only after a selection drag. For highlight and font colour the selection is
        // cancelled afterwards, which lets the result be seen.
        if (mode == mmFormatBrush) {
            RunCommand(15550);
        } else if (mode == mmHighlight || mode == mmFontColor) {
            RunCommand(mode == mmHighlight ? cmApplyHighlight : cmApplyFontColor);
            SetCaretPos(doc, doc.Caret, cpfCancelSelection);
        }
    }
    SnapAnchorToSelection(doc);
    if (flags & (mfSelecting | mfBlockSelecting))
        CaretServices.StartOccurrenceSearch(doc);
}

void LeftDoubleClick(TDocForm& f, int32_t x, int32_t y, uint32_t keys)
{
    TDoc& doc = *f.Doc;
    const uint8_t mode = CurrentMouseMode();
    // Windows sends this message in place of the second press, so the tools must be handled here
    // again. These returns leave DoubleClickTick alone, and a following press is not a triple
    // click.
    if (mode == mmEasyHand || mode == mmFormatPicker)
        return;
    if (mode == mmMagnifier) {
        f.ZoomAt(x, y, true, keys);
        return;
    }
    TDocHitInfo hit;
    f.HitTest(x, y, hit, 0);
    if (mode != mmFormatBrush && mode != mmHighlight && mode != mmFontColor)
        Sound(13100);
    const bool ctrl = keys & MK_CONTROL;
    const uint32_t add = ctrl ? uint32_t(ssAddToSaved) : 0u;
    TDocView& v = ViewOf(doc);
    if (hit.ShapeHandle || hit.Shape || hit.OnAnchor) {
        RunCommand(cmPictureFormat);
    } else if (hit.CellBorder) {
    } else if (hit.TableMarker.Kind) {
        // A cell border was caught by the empty branch before this one, so a double click there
        // does nothing and does not reach the text below.
        InsertAtTableMarker(f, hit);
    } else if (hit.Box && hit.Box->Area == arHeaders && !v.EditedHeaderFooter) {
        // As in LeftButtonDown, the climb finds the outermost header box to compare with the page;
        // a page without a field for it opens nothing.
        TBox* outer = hit.Box;
        while (outer->Parent && outer->Parent->Area == arHeaders)
            outer = outer->Parent;
        if (TPage* page = outer->Page) {
            TField* field = outer == page->HeaderBox ? page->HeaderField : outer == page->FooterBox ? page->FooterField : nullptr;
            if (field)
                ToggleHeaderFooterMode(doc, field, page->PageIndex);
        }
    } else if (hit.Box && hit.Box->Area != arHeaders && v.EditedHeaderFooter) {
        // While a header is edited, the body is tested separately, limited to body, footnotes and
        // endnotes. Editing ends only if that gives a position, which is passed along with no
        // field and page -1.
        TDocHitInfo body;
        f.HitTest(x, y, body, AreaBit(arBody) | AreaBit(arFootnotes) | AreaBit(arEndnotes));
        if (body.HasPos())
            ToggleHeaderFooterMode(doc, nullptr, -1, &body.Pos);
    } else if (!hit.Box && doc.ViewKind == vkPrintLayout) {
        RunCommand(hit.InPageGap ? cmShowWhiteSpace : cmPageSettings);
    } else if (hit.HasPos()) {
        if (hit.OnCellStrip && hit.CellBox) {
            // Saved before the row is chosen, so that with Ctrl the row joins what was selected.
            SaveSelection(doc);
            TDocRange row{};
            GetRowRange(doc, static_cast<const TCellBox*>(hit.CellBox)->CellRange.Start.Par, row);
            SelectRange(doc, row, add);
            f.DragCellBox = hit.CellBox;
            AnchorAtSelectionStart(f);
            StartSelectionDrag(f, sdRows);
        } else if ((hit.OnColumnStrip || hit.OnRowStrip) && hit.CellBox) {
            TDocRange table{};
            GetTableRange(doc, static_cast<const TCellBox*>(hit.CellBox)->CellRange.Start.Par, table);
            doc.PushFlagOn(dfNoColumnBlocks);
            SelectRange(doc, table, add);
            doc.PopFlag();
        } else if (hit.InSelectionBar) {
            if (hit.OnCollapseMark) {
                ToggleCollapsed(doc, hit.Pos);
            } else if (hit.OnListLabel && mode == mmNormal) {
                // Click count 2 for the list label, between the 1 and 3 that SelectionBarPress
                // passes.
                SelectListItems(f, hit.Pos, 2, false);
            } else {
                if (ctrl)
                    SaveSelection(doc);
                const TDocRange p = ParagraphRange(doc, hit.Pos.Par);
                SelectRange(doc, p, add);
                doc.SelAnchor = p.Start;
                f.SetCaretKeepAnchor(p.End);
                StartSelectionDrag(f, sdParagraphs);
            }
        } else if (hit.OnInlineObject) {
            // If just this picture is selected already, the selection is not set again before the
            // command runs on it.
            const bool alone = IsPictureSelected(doc) && SelectionOf(doc).Count() == 1 &&
                               SameDocPos(SelectionOf(doc).GetRange(0).Start, hit.ObjectPos);
            if (!alone)
                SetSelection(doc, hit.ObjectPos.Par, hit.ObjectPos.Offset, 0, hit.ObjectPos.Offset + 1,
                             hit.ObjectPos.Par);
            TShape* s = ShapeOfHandle(hit.InlineShape);
            RunCommand(s && s->IsHorizontalRule() ? 15110 : 15000);
        } else {
            if (!ctrl && hit.Field && hit.Field->FieldType == ftSymbol && !hit.NoteRefField && !hit.NoteMarkField) {
                // The symbol's field is selected; the Symbols & Characters
                // window that would show its character is not built.
                const TDocRange& r = hit.Field->Range;
                // The selection goes one position past Range.End to take in the whole field.
                // Returning here also leaves the triple-click tick unset.
                SetSelection(doc, r.Start.Par, r.Start.Offset, 0, r.End.Offset + 1, r.End.Par);
                return;
            }
            if (!ctrl && hit.NoteRefField) {
                // From the reference to the note's text: a reference without a partner leaves the
                // caret where it is. Either way the return keeps a third press from counting as
                // triple.
                if (TField* body = hit.NoteRefField->Partner) {
                    SwitchSplitPaneForNote(doc);
                    PlaceCaret(doc, body->Range.Start);
                    ScrollToCaret(doc, smPlain);
                }
                return;
            }
            if (!ctrl && hit.NoteMarkField) {
                // The opposite way, from the mark in the note back to its reference in the text.
                if (TField* ref = hit.NoteMarkField->FindNoteRefTarget(doc)) {
                    PlaceCaret(doc, ref->Range.Start);
                    ScrollToCaret(doc, smPlain);
                }
                return;
            }
            const TDocPiece word = GetWordAt(doc, hit.Pos);
            if (ctrl)
                SaveSelection(doc);
            TDocRange r{};
            const bool special = hit.CharPos.Offset == NoHitPos;
            // A word at offset 10 with length 5 holds the characters 10 to 14. If the point is on
            // character 15, say a space, that one character is selected instead of the word.
            const bool holds = word.Length > 0 && hit.CharPos.Offset >= word.Offset &&
                               hit.CharPos.Offset < word.Offset + word.Length && hit.CharPos.Par == word.Par;
            if (special || holds) {
                SetDocRange(word.Par, word.Offset, word.Par, word.Offset + word.Length, r);
                // Without a word the range is empty at the point, so the double click only places
                // the caret.
                if (word.Length == 0)
                    r.Start = r.End = hit.Pos;
                f.WordDragRange = r;
            } else {
                SetDocRange(hit.CharPos.Par, hit.CharPos.Offset, hit.CharPos.Par, hit.CharPos.Offset + 1, r);
                f.WordDragRange = r;
            }
            SelectRange(doc, r, add);
            doc.SelAnchor = r.Start;
            // The range was built from offsets alone, so the anchor gets the line of the point; at
            // a line break the same offset could belong to either line.
            doc.SelAnchor.LineHint = hit.Pos.LineHint;
            f.SetCaretKeepAnchor(r.End);
            StartSelectionDrag(f, sdWords);
            f.SelectionMode = 4;
        }
        ResetCaretMemory(f);
    }
    // IsTriple compares the next press with this tick, and MouseMove clears it when the pointer
    // leaves this position.
    f.DoubleClickTick = GetTicks();
    f.DoubleClickCursorPos = CursorNow();
}

} // namespace

namespace {

// The program's own cursors drawn from its images; the ids left out show
// as the arrow.
struct TCursorImage {
    int Id;
    const char* Name;
    // The hot spot, counted in the 32 by 32 units of the unscaled image: 30, 1 is near the top
    // right corner. It is scaled together with the image, so the two keep matching at a higher
    // DPI.
    int HotX, HotY;
};
// The order is free, since entries are found by Id. An Id must lie between 1 and 63 to fit the
// arrays of TCursorCache.
constexpr TCursorImage CursorImages[] = {
    {ciDragText, "DragText", 1, 1},          {ciSelLine, "SelLine", 30, 1},
    {ciDupText, "DupText", 1, 1},            {ciSelBul, "SelBul", 30, 1},
    {ciHideWhiteSpace, "HideWhiteSpace", 16, 16}, {ciShowWhiteSpace, "ShowWhiteSpace", 16, 16},
    {ciSelectTableCell, "SelectTableCell", 26, 2}, {ciSelectTableCol, "SelectTableCol", 16, 30},
    {ciHSplit, "HSplit", 16, 16},            {ciVSplit, "VSplit", 16, 16},
    {ciMoveTable, "MoveTable", 16, 16},      {ciSelectPic, "SelectPic", 1, 1},
    {ciMovePic, "MovePic", 16, 16},         {ciMoveAnchor, "MoveAnchor", 1, 1},
    {ciAddWrapPoint, "AddWrapPoint", 16, 16}, {ciDelWrapPoint, "DelWrapPoint", 16, 16},
    {ciMoveWrapPoint, "MoveWrapPoint", 16, 16},
    {10, "ItCar", 16, 16},                   {ciFBrNormCar, "FBrNormCar", 16, 16},
    {14, "FBrItCar", 16, 16},                {ciFBrNormArr, "FBrNormArr", 1, 1},
    {ciFBrSelLine, "FBrSelLine", 30, 1},     {17, "Hand", 16, 16},
    {18, "Fist", 16, 16},                    {19, "MagnGlass", 12, 12},
    {ciHltNormCar, "HltNormCar", 16, 16},    {22, "HltItCar", 16, 16},
    {ciHltNormArr, "HltNormArr", 1, 1},      {ciHltSelLine, "HltSelLine", 30, 1},
    {ciFntClrNormCar, "FntClrNormCar", 16, 16}, {26, "FntClrItCar", 16, 16},
    {ciFntClrNormArr, "FntClrNormArr", 1, 1}, {ciFntClrSelLine, "FntClrSelLine", 30, 1},
    {ciFmtPick, "FmtPick", 2, 30},           {30, "WhlScl00", 16, 16},
    {31, "WhlScl01", 16, 16},                {32, "WhlScl02", 16, 16},
    {33, "WhlScl10", 16, 16},                {34, "WhlScl11", 16, 16},
    {35, "WhlScl12", 16, 16},                {36, "WhlScl20", 16, 16},
    {37, "WhlScl21", 16, 16},                {38, "WhlScl22", 16, 16},
    {39, "WhlScl11Stat", 16, 16},            {40, "DragRmv", 1, 1},
    {41, "ShiftHor", 16, 16},                {ciFootnote, "Footnote", 1, 1},
    {47, "FBrSelCell", 26, 2},               {48, "HltSelCell", 26, 2},
    {49, "FntClrSelCell", 26, 2},            {51, "FBrSelCol", 16, 30},
    {52, "HltSelCol", 16, 30},               {53, "FntClrSelCol", 16, 30},
    {ciSpotlightCaret, "SpotlightCaret", 16, 16},
};

// Made on first use, freed with the program.
struct TCursorCache {
    // Both arrays are indexed by cursor id. The cache owns these handles; the screen object only
    // gets to use them.
    HCURSOR Made[64] = {};
    // Set even if no image was found, so a missing one is looked for once and not at every mouse
    // move.
    bool Tried[64] = {};
    ~TCursorCache()
    {
        for (HCURSOR& c : Made)
            if (c) {
                DestroyCursor(c);
                c = nullptr;
            }
    }
};

void EnsureProgramCursor(int id)
{
    static TCursorCache cache;
    // Ids outside the arrays are left to the cursors the screen already has, and without a screen
    // object there is nowhere to register one.
    if (id < 1 || id > 63 || !Screen)
        return;
    if (!cache.Tried[id]) {
        cache.Tried[id] = true;
        for (const TCursorImage& image : CursorImages)
            if (image.Id == id) {
                const std::span<const uint8_t> svg = zrv::platform::FindResourceData("CURSOR", image.Name);
                // Drawn at the DPI of the first use and kept at that size for the rest of the run.
                cache.Made[id] = CreateCursorFromSvg(svg.data(), svg.size(), ScaleByDpi(32), ScaleByDpi(image.HotX),
                                                     ScaleByDpi(image.HotY));
            }
    }
    // The screen object may be a new one (tests make one per program start).
    if (cache.Made[id] && Screen->Cursors(id) != cache.Made[id])
        Screen->SetCursors(id, cache.Made[id]);
}

} // namespace

// The image must be registered under the id before the id is set, or the first use would show the
// arrow.
void SetDocCursor(TDocForm& f, int id)
{
    EnsureProgramCursor(id);
    SetCursorNow(&f, id);
}

// A tool mode beyond the last known one counts as no tool, so the handlers can compare without a
// default case.
uint8_t CurrentMouseMode()
{
    const uint8_t mode = GetCommandManager()->MouseToolMode;
    return mode <= mmFormatPicker ? mode : uint8_t(mmNormal);
}

void UpdateHoverState(TDocForm& f, const TDocHitInfo& hit)
{
    // During a drag the hover marks stay frozen, which also saves repaints at every move.
    if (f.MouseFlags & MouseOperationFlags)
        return;
    TDoc& doc = *f.Doc;
    // -1 stands for no table, so leaving a table counts as a change and repaints too.
    const int32_t table = hit.TableBox ? static_cast<const TTableBox*>(hit.TableBox)->FirstParagraph : -1;
    const int32_t heading = hit.HeadingPar;
    if (table == BoxPaintState.ActiveTableParagraph && heading == f.HoverHeading &&
        hit.TableMarker.Kind == f.ShownMarker.Kind && EqualRect(&hit.TableMarker.Rect, &f.ShownMarker.Rect))
        return;
    // The new state is stored before the repaint that draws from it; the comparison above makes a
    // move without change cost nothing.
    BoxPaintState.ActiveTableParagraph = table;
    f.HoverHeading = heading;
    f.ShownMarker = hit.TableMarker;
    Repaint(doc);
}

bool TDocForm::MouseMessage(TMessage& m)
{
    // Read as signed values: with the capture held, points left of or above the window are
    // negative.
    const int32_t x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    const uint32_t keys = uint32_t(m.WParam) & 0xFFFF;
    switch (m.Msg) {
    case WM_TIMER:
        if (m.WParam == HintTimer) {
            if (CanUse())
                ShowPendingHint(*this);
            return true;
        }
        if (m.WParam == TypingAnimationTimer) {
            if (CanUse())
                StepTypingAnimation(*Doc);
            // CanUse is asked again after the step. The timer stops when the window can no longer
            // be used or the animation has run out, and the caret is only updated in the second
            // case.
            if (!CanUse() || TypingAnimationState(*Doc) == 0) {
                KillTimer(Handle(), TypingAnimationTimer);
                if (CanUse())
                    UpdateCaretPending();
            }
            return true;
        }
        // Timer 3 drives autoscrolling. Any other timer is reported as not handled, so the caller
        // can deal with it.
        if (m.WParam != 3)
            return false;
        if (CanUse())
            AutoscrollTick();
        return true;
    case WM_CONTEXTMENU:
        // The inherited handling runs first, and whether the window can still be used is asked
        // only after it.
        TCommandForm::WndProc(m);
        if (CanUse())
            ContextMenuKey(*this);
        return true;
    case WM_MOUSELEAVE:
        // No move follows once the mouse is elsewhere: the hint, shown or
        // waited for, would stay.
        TCommandForm::WndProc(m);
        HideMouseHint(*this);
        return true;
    default: break;
    }
    // Each mouse message that gets here, except the frequent moves, gives one byte to the
    // encryption manager's entropy: for x 300 and y 10 the sum 310 gives 54.
    if (m.Msg != WM_MOUSEMOVE)
        GetEncryptionManager().AddEntropy(uint8_t((x + y) & 0xFF));
    // The inherited procedure may run code that leaves the window unusable, hence the test of
    // CanUse before any handler touches the document.
    TCommandForm::WndProc(m);
    if (!CanUse())
        return true;
    switch (m.Msg) {
    case WM_MOUSEMOVE:
        MouseMove(*this, x, y, keys);
        break;
    case WM_LBUTTONDOWN:
        HideMouseHint(*this);
        LeftButtonDown(*this, x, y, keys);
        break;
    case WM_LBUTTONUP: LeftButtonUp(*this, x, y, keys); break;
    case WM_LBUTTONDBLCLK: LeftDoubleClick(*this, x, y, keys); break;
    case WM_RBUTTONDOWN:
        HideMouseHint(*this);
        RightButtonDown(*this, x, y, keys);
        break;
    case WM_RBUTTONUP:
        // A right release ends a running operation by cancelling it; none of the commits of
        // LeftButtonUp take place.
        if (MouseFlags & (MouseOperationFlags | mfEasyHand))
            SendMessageW(Handle(), WM_CANCELMODE, 0, 0);
        break;
    case WM_MBUTTONDOWN:
        HideMouseHint(*this);
        MiddleButtonDown(x, y);
        break;
    case WM_MBUTTONUP:
        // The middle release matters only while middle-button scrolling is on.
        if (MouseFlags & mfMiddleScroll)
            MiddleButtonUp();
        break;
    case WM_RBUTTONDBLCLK:
        // With the magnifier the right button passes false where the left one passes true, so it
        // zooms the other way.
        if (CurrentMouseMode() == mmMagnifier)
            ZoomAt(x, y, false, keys);
        break;
    default: break;
    }
    return true;
}
