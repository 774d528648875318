#pragma once
// The caret of a document: locating positions on the laid-out pages, the
// caret's pixel place and shape, moving it alone or with the selection,
// scrolling the view to it, and the deferred view update.
#include <cstdint>

#include "document/Formats.h"
#include "layout/ViewState.h"
#include "platform/WinTypes.h"

class TDoc;

// SetCaretPos flags.
enum : uint32_t {
    cpfRefreshWhenNeeded = 1,
    cpfMayStayAfterBreak = 2,
    cpfCancelSelection = 4,
    cpfNoRefresh = 8,
};

// Modes of scrolling to the caret or a rectangle.
enum : int {
    smPlain = 0,
    smUpperHalf = 1,
    smNearTop = 2,
    smMargin = 3,
    smRoomAround = 4,
    smRoomAbove = 5,
    smRoomBelow = 6,
    smCaretAtBottom = 7,
};

// What the caret asks of the document window and of the units above layout.
// Each is optional; without it the document behaves as one without a
// focused window, and nothing is checked, searched or remembered.
// Every slot starts as a function that answers as for a document without a
// window, proofing or highlight layers.
struct TCaretServices {
    // The document window's handle while it holds the keyboard focus (default: nullptr).
    HWND (*FocusedWindow)(TDoc& doc) = [](TDoc&) -> HWND { return nullptr; };
    // The window ends its mouse modes (capture, drags; default: none).
    void (*CancelMouseModes)(TDoc& doc) = [](TDoc&) {};
    // The window prefers the end of the earlier line at a soft line break (default: no).
    bool (*PrefersLineEnd)(TDoc& doc) = [](TDoc&) { return false; };
    // The mouse is dragging a selection in the window (default: no).
    bool (*DraggingSelection)(TDoc& doc) = [](TDoc&) { return false; };
    // The program's keyboard-scrolling overshoot option (default: off).
    bool (*KeyboardOvershoot)() = [] { return false; };
    // The program types over text (Insert/Overtype switch; default: it inserts).
    bool (*Overtype)(TDoc& doc) = [](TDoc&) { return false; };
    // Proofing: the word typed last waits for its spell check (its start
    // and length); the check runs now (default: no word waits).
    bool (*TypedWordPending)(TDoc& doc, TDocPos& start, int32_t& length) = [](TDoc&, TDocPos&, int32_t&) {
        return false;
    };
    void (*CheckTypedWord)(TDoc& doc) = [](TDoc&) {};
    // Highlight layers: the background occurrence search for the selection (default: none).
    void (*StartOccurrenceSearch)(TDoc& doc) = [](TDoc&) {};
    // Editing: the caret is remembered as an edit position (default: not remembered).
    void (*RememberEditPosition)(TDoc& doc, const TDocPos& pos) = [](TDoc&, const TDocPos&) {};
    // Header and footer editing ends (the caret back in the main text; default: nothing to end).
    void (*LeaveHeaderFooterEditing)(TDoc& doc) = [](TDoc&) {};
    // The tick count the deferred update and the highlight searches are
    // timed by (GetTickCount; tests set their own).
    uint32_t (*UpdateClock)() = [] { return uint32_t(GetTickCount()); };
};
extern TCaretServices CaretServices;
// The text area's origin in the view, from the view painting's service.
TIntPoint TextAreaOrigin(TDoc& doc);


// ---- the deferred view update ----
// For ms > 0 the update is due ms from now, otherwise at once.
void ScheduleUpdate(TDoc& doc, int32_t ms);
// An update is pending and its deadline has come.
bool IsUpdateDue(TDoc& doc);
// Called from the idle processing: repaints once when an update is due,
// however many were scheduled. True when it repainted.
bool RunDueUpdate(TDoc& doc);

// ---- positions ----
// Lays pages out until the paragraph is placed (expanding a collapsed
// heading that hides it) and fills in the line hint and page index.
void LocatePosition(TDoc& doc, TDocPos& pos, bool preferPrevLine);
TDocPos GetParEndPos(TDoc& doc, int32_t par);
// One character back; false at the start of the document.
bool PrevCharPos(TDoc& doc, TDocPos& pos);

// ---- the caret's place and shape ----
void UpdateCaretPixelPos(TDoc& doc);
void UpdateCaretShape(TDoc& doc);
// The caret rectangle widened by 14 pixels left and right and 2 above and below.
TIntRect GetCaretRect(TDoc& doc);
bool IsCaretVisible(TDoc& doc);
void ScrollToCaret(TDoc& doc, int mode);
// The system caret at the caret's place in the window.
void PlaceSystemCaret(TDoc& doc);
// Draws (or, drawn twice, removes) the caret marker inverted on the window,
// or on a paint's device context, which keeps it inside what is repainted.
void InvertCaret(TDoc& doc, HDC paintDC = nullptr);
// Makes the system caret of a focused window from the caret bitmap and
// places it, hidden (the window shows it); RecreateSystemCaret (ViewState.h)
// also shows it when the caret may show.
void CreateSystemCaret(TDoc& doc);

// ---- moving ----
void SetCaretPos(TDoc& doc, const TDocPos& pos, uint32_t flags);
void MoveCaretTo(TDoc& doc, int32_t par, int32_t offset, uint32_t flags, int32_t lineHint = 0);
// Mode 0 extends the selection, 1 moves and cancels it, others move and keep it.
void MoveCaretWithSelection(TDoc& doc, const TDocPos& pos, int mode, uint16_t key);
// Drops every layout and lays the document out again around the caret.
void RebuildLayout(TDoc& doc);

// Installs the caret where the selection, the view state and painting ask for it.
void InstallCaretServices();
