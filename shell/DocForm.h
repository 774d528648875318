#pragma once
// The window of one open document: a document window of the main window's
// multiple-document area that shows the document's view (painted by the
// layout into the shared service bitmap), its two scroll bars, the split
// view's inactive pane and splitter, and answers the window messages of
// closing, sizing, activation and focus. The window holds no document
// content; the document owns the window and frees it.
#include <cstdint>
#include <memory>
#include <string>

#include "document/Formats.h"
#include "foundation/BaseForms.h"
#include "foundation/ScrollBarEx.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/DocFormMouse.h"

class TDoc;
class TDocForm;
class TSVInactivePane;
class TSVResizer;
class THintWindow;
class TRuler;
struct TMouseDrags;

// State members of TDocForm::MouseFlags that this window and the input
// parts share (the mouse members are named by the mouse parts).
enum : uint32_t {
    mfTextDragPending = 0x1,
    mfTextDragCopy = 0x2,
    mfDragOver = 0x4,
    mfOleDragging = 0x8,
    mfDragStarted = 0x10,
    mfShiftExtends = 0x40,
    mfCaretShowPending = 0x800,
    mfCaretShown = 0x1000,
    mfDropCaretShown = 0x2000,
    mfScrollBarLock = 0x4000,
    mfScrollHintShown = 0x8000,
    mfCapsLockPressed = 0x100000,
    mfNumLockPressed = 0x200000,
    mfEscHandled = 0x800000,
    mfScrollIconShown = 0x10000000,
    mfInactiveCaretShown = 0x20000000,
};

// A document window's scroll bar: the program's painted bar with 32-bit
// positions, a line step and a page step, and callbacks for scrolling,
// thumb tracking, the end of tracking and the vertical bar's navigation
// buttons.
class TDocScrollBar : public TScrollBarEx {
public:
    explicit TDocScrollBar(TComponent* AOwner, TScrollBarKind kind);
    int32_t LineStep = 16;
    int32_t PageStep = 0;
    int32_t TrackPos = 0;
    // Range maximum (the extent) and page; written only when they change.
    void SetRange(int32_t maximum, int32_t page);
    // Clamps to the range less the page plus one; reports no scroll.
    void SetPositionEx(int32_t position);
    std::function<void(TDocScrollBar*)> OnScroll;
    std::function<void(TDocScrollBar*)> OnTrack;
    std::function<void(TDocScrollBar*)> OnEndTrack;
    // A navigation button (4 previous, 5 select browse object, 6 next).
    std::function<void(TDocScrollBar*, int part)> OnBrowse;
    // The hint of the part under the mouse; empty for none.
    std::function<std::u16string(TDocScrollBar*, int part)> OnBrowseHint;
    // A scroll request as the keyboard and tests make it (SB_LINEUP ...).
    void Scroll(int code, int trackPos);
    // The browse button shows pressed while the palette it opened is up.
    bool BrowseHeld() const { return FBrowseHeld; }
    void SetBrowseHeld(bool held);

protected:
    void Paint() override;
    void WndProc(TMessage& m) override;

private:
    bool FQuiet = false;
    bool FBrowseHeld = false;
};

class TDocForm : public TCommandForm {
public:
    explicit TDocForm(TDoc* doc);
    ~TDocForm() override;

    TDoc* Doc = nullptr;
    TRuler* Ruler = nullptr;
    TRuler* VerRuler = nullptr;
    // The view-set bytes the last layout followed (rulers, scroll bars, status bar).
    uint8_t ShownDisplayBytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    TDocScrollBar* VertScrollBar = nullptr;
    TDocScrollBar* HorzScrollBar = nullptr;
    TSVInactivePane* InactivePane = nullptr;
    TSVResizer* Splitter = nullptr;
    // Where the document is drawn, in client pixels, with its size.
    RECT TextArea{};
    int32_t TextAreaWidth = 0;
    int32_t TextAreaHeight = 0;
    RECT PaneRect{}, SplitterRect{}, InactivePaneRect{};
    uint32_t MouseFlags = 0;
    int32_t DesiredCaretX = int32_t(0x80000000);
    int32_t DesiredCaretOrigin = 0;
    int32_t DesiredCaretCell = -1;
    int32_t KeystrokeCount = 0;
    // Thumb-tracking hint of the vertical bar.
    int32_t ScrollHintPage = int32_t(0x80000000);
    std::u16string ScrollHintText;
    THintWindow* ScrollHintWindow = nullptr;
    // The inactive split pane's picture, client pixels (made on first use).
    TBitmap* PanePicture = nullptr;
    RECT PanePictureRect{}; // where the picture's pane stood when painted
    int32_t ScrollHintWidth = 0;
    // Deferred work of the main window's idle pass.
    bool RelayoutPending = false;
    bool RepaintPending = false;
    // Keyboard state (DocFormKeys.cpp).
    int32_t LastKey = 0;
    // When the last key fed the encryption pool its timing.
    uint32_t LastEntropyTick = 0;
    // A paint scrolled to re-centre the Spotlight's band: the painter paints again.
    bool SpotlightRepaintWanted = false;
    int32_t PendingDeadKey = 0;
    bool DeferredEnter = false;
    uint8_t DeferredEnterShift = 0;
    uint32_t NudgeStartTick = 0;
    // Minimize all's mark and the state it found the window in.
    bool MinimizedByMinimizeAll = false;
    uint8_t StateBeforeMinimizeAll = 0;
    RECT PageKeyColumn{};
    char16_t PendingHighSurrogate = 0;
    // The key-down being handled was taken by the chain: its character is dropped.
    bool KeyTaken = false;
    // The caret move under way wants the end of a soft-wrapped line.
    bool PreferLineEnd = false;
    std::u16string PendingImeText;

    // The keyboard: the key decision chain (true when the key was taken),
    // the typed-character road and entry by code. shift: 1 Shift, 2 Alt, 4 Ctrl.
    bool CNKeyDown(uint16_t key, uint8_t shift);
    void TypeChar(char16_t code, int32_t* result);
    void InsertCharCode(std::string codeText);
    // Caret movement keys (DocFormCaretKeys.cpp); true when the key was one.
    bool MoveCaretByKey(uint16_t key, uint8_t shift);
    // Alt+X: the hexadecimal code before the caret becomes its character, or
    // the character its code.
    void ConvertCodeAtCaret();
    void ComputeDesiredCaretX();
    // Shift+Tab in a table.
    void GoToPreviousCell(TDoc& doc, int32_t par);
    // Ctrl released: the third release in quick succession opens fast navigation.
    void FastNavigationTrigger(uint8_t shift);
    // The caret stands within the margin-bell area of a left-aligned line.
    bool NearRightMargin();
    void RepaintView();

    // Mouse state (DocFormMouse*.cpp).
    uint8_t SelectionDragKind = 0;
    POINT DownCursorPos{};
    POINT DragStartCursorPos{};
    uint32_t DoubleClickTick = 0;
    POINT DoubleClickCursorPos{};
    TDocPos ClickPos{};
    TBox* DragCellBox = nullptr;
    TDocRange WordDragRange{};
    POINT LinkClickPoint{};
    RECT HoverRect{};
    // Alt+drag block selection: anchor and current end with their x in line.
    struct TBlockSelection {
        TDocPos Anchor{};
        TDocPos Current{};
        int32_t AnchorX = 0;
        int32_t CurrentX = 0;
    } BlockSelection;
    // Selection extension: word mode (after a double click), the word
    // double-clicked and the last extension end.
    uint8_t SelectionMode = 0;
    TDocPos LastExtendPos{NoHitPos, 0, 0, 0};
    // Autoscroll (timer 3): the key state and point of the synthetic move
    // and the start tick.
    WPARAM AutoscrollKeys = 0;
    POINT AutoscrollPoint{};
    uint32_t AutoscrollStart = 0;
    // Set while the tick's own mouse move runs: the move keeps the stored
    // point and start tick, so that scrolling gathers speed while the mouse
    // rests.
    bool InAutoscrollMove = false;
    bool DragAnnounced = false;
    // Hover state: the heading and the table insert marker under the mouse
    // (the hovered table is the box painter's active table).
    int32_t HoverHeading = -1;
    TTableMarker ShownMarker;
    // The context position the commands of a context menu use.
    TDocPos ContextPos{};
    // The records of the drags that change the document (DocFormDrag*.cpp).
    std::shared_ptr<TMouseDrags> Drags;
    // The hint under the mouse (links, notes, the page gap).
    THintWindow* MouseHintWindow = nullptr;
    std::u16string MouseHintText;

    bool HitTest(int32_t x, int32_t y, TDocHitInfo& info, uint32_t areaSet);
    bool PointToShapeUnits(int32_t x, int32_t y, POINT& p);
    // Selection extension by mouse and keyboard.
    void SetCaretKeepAnchor(TDocPos pos);
    void ExtendSelectionTo(TDocPos pos);
    void SelectColumnBlock(const TBlockSelection& block);
    bool InSameBlockColumn(int32_t par);
    // Drag feedback and autoscroll.
    void StartAutoscroll();
    void AutoscrollTick();
    void EraseDragFeedback();
    // Mouse messages; true when handled.
    bool MouseMessage(TMessage& m);
    // Easy Hand and middle-button panning (DocFormPan.cpp): the scroll
    // origin and point of the grab, the point where the middle button went down.
    POINT HandScrollOrigin{};
    POINT HandGrabPoint{};
    POINT MiddleScrollOrigin{};
    void StartEasyHand(int32_t x, int32_t y);
    void TrackEasyHand(int32_t x, int32_t y);
    void MiddleButtonDown(int32_t x, int32_t y);
    void MiddleButtonMove(int32_t x, int32_t y);
    void MiddleButtonUp();
    // One step of the main window's panning timer.
    void PanStep();
    void DrawPanIcon();
    void ErasePanIcon();

    // The window may do document work: the program runs on, the window is
    // not going, no emergency save runs and its document is shown in it.
    bool CanUse() const;
    void ArrangeControls(const RECT& clientRect);
    void RefreshLayout();
    RECT GetTextAreaRect(const RECT& clientRect) const;
    void SetViewSize(int32_t width, int32_t height);
    POINT ClientToDoc(POINT p) const;
    POINT DocToClient(POINT p) const;
    bool IsRectInTextArea(const RECT& r) const;
    void UpdateScrollBarPages();
    // Each ruler that the view set shows and that is visible takes a new snapshot.
    void RefreshRulers();
    // A ruler drag runs.
    bool RulerDragging() const;
    // Range, page and position of both bars from the view state.
    void UpdateScrollBars();
    // Split layout of a client rectangle: the live pane, the splitter and
    // the inactive pane (either pointer may be null).
    void SplitRects(const RECT& clientRect, RECT* active, RECT* splitter, RECT* inactive) const;
    void UpdateWindowIcon();

    // Caret.
    bool CanShowCaret() const;
    bool UpdateCaretPending();
    void ShowCaretNow();
    void HideCaretIfShown();
    void RecreateCaret();

    // Scroll bars and the wheel.
    void ScrollBarScroll(TDocScrollBar* bar);
    // The vertical bar's navigation buttons: previous, select browse object, next.
    void BrowseButtonClick(int button);
    std::u16string BrowseButtonHint(int part) const;
    void ShowScrollHint(TDocScrollBar* bar);
    void HideScrollHint();
    // keys: Shift 1, Ctrl 4, left button 8, right button 16; direction +1
    // for a wheel turned towards the user.
    void MouseWheel(uint32_t keys, int32_t amount, int32_t linesPerNotch, int32_t direction);
    void ZoomAt(int32_t x, int32_t y, bool zoomIn, uint32_t keyFlags);

    // Closing.
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormClose(TObject* sender, TCloseAction& action);
    // The window is being freed with its document.
    bool Destroying() const { return FDestroying; }
    // Detaches the window from its document; it frees itself once the
    // message being handled is done.
    void DetachAndRelease();

protected:
    void WndProc(TMessage& m) override;
    void PaintWindow(HDC dc) override;
    void CreateWnd() override;

private:
    void WindowPosChanging(int width, int height);
    void MdiActivated(bool active);
    // next: the window taking the focus, if any.
    void KillFocus(HWND next = nullptr);
    void KeyMessage(TMessage& m);
    void WMKeyDown(TMessage& m, uint8_t shift);
    void WMKeyUp(TMessage& m, uint8_t shift);
    void CNChar(TMessage& m);
    void WMImeChar(TMessage& m);
    bool FInArrange = false;
};

TDocForm* FormOf(const TDoc* doc);
TDocForm* GetActiveDocForm();
// The active document's caret marker while a tool window has the focus;
// the window's bit pairs the two, and a repaint keeps the marker.
void ShowInactiveCaret();
void HideInactiveCaret();

// The split view's picture of the other pane and the bar between the panes.
class TSVInactivePane : public TCustomControl {
public:
    explicit TSVInactivePane(TDocForm* form);
    TDocForm* Form;

protected:
    void Paint() override;
    void WndProc(TMessage& m) override;
};

class TSVResizer : public TCustomControl {
public:
    explicit TSVResizer(TDocForm* form);
    ~TSVResizer() override;
    TDocForm* Form;
    // Shows the ratio while the bar is dragged; made on first use.
    THintWindow* RatioHint = nullptr;
    bool Dragging = false;
    bool BarDrawn = false;
    int32_t Offset = 0;
    int32_t MouseStart = 0;
    // The ratio (1/10000 of both panes) of a bar moved by offset pixels:
    // rounded half up to a multiple of 50, limited to 2000..8000.
    int32_t PosToRatio(int32_t offset) const;
    void InvertBar(int32_t offset);

protected:
    void Paint() override;
    void WndProc(TMessage& m) override;
};

// The split ratio of a bar edge at `edge` pixels from the split area's start
// when both panes together are `panes` pixels long.
int32_t SplitRatioOf(int32_t edge, int32_t panes);

// Pixel metrics of the window, at 96 DPI until scaled at start-up.
struct TDocFormMetrics {
    int32_t SplitterWidth = 4;
    int32_t MinWindowSize = 100;
    int32_t ScrollHintMargin = 4;
};
extern TDocFormMetrics DocFormMetrics;
void ScaleDocFormMetrics(int dpi);
