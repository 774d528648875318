// The command bar: filling buttons from a list, their states and painting.
#include "commands/CommandBar.h"

#include "commands/CommandBarDrag.h"
#include "foundation/Colors.h"
#include "platform/vcl/Hints.h"
#include "platform/vcl/ResizeGrip.h"

#include <algorithm>
#include <cmath>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandState.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarHints.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "foundation/CharFormat.h"
#include "document/Selection.h"
#include "document/Doc.h"
#include "document/Styles.h"
#include "editing/Format.h"
#include "foundation/EntryPoints.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "platform/WindowFocus.h"
#include "platform/WinGdi.h"
#include "resources/CommandIds.h"

namespace {

// The controls of one kind on a bar, in their order.
template <class T> std::vector<T*> ControlsOfKind(const TWinControl& bar)
{
    // The pointers are borrowed: the controls stay with the bar, so the result is stale as soon as
    // the bar is refilled.
    std::vector<T*> out;
    for (int i = 0; i < bar.ControlCount(); ++i)
        if (auto* c = dynamic_cast<T*>(bar.Controls(i)))
            out.push_back(c);
    return out;
}

// Fills a rectangle in a row-major buffer of w by h pixels. The right and bottom edges are
// exclusive and the rectangle is clipped to the buffer first, so a frame or colour strip may reach
// past the button's edges.
void FillBuffer(std::vector<uint32_t>& px, int w, int h, RECT r, uint32_t color)
{
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w);
    r.bottom = std::min<LONG>(r.bottom, h);
    for (LONG y = r.top; y < r.bottom; ++y)
        std::fill(px.begin() + y * w + r.left, px.begin() + y * w + r.right, color);
}

// The frame lies inside the rectangle, made of four filled strips that overlap at the corners.
// With a 10 by 10 rectangle and thick 1 it covers rows 0 and 9 and columns 0 and 9.
void FrameBuffer(std::vector<uint32_t>& px, int w, int h, RECT r, uint32_t color, int thick)
{
    FillBuffer(px, w, h, RECT{r.left, r.top, r.right, r.top + thick}, color);
    FillBuffer(px, w, h, RECT{r.left, r.bottom - thick, r.right, r.bottom}, color);
    FillBuffer(px, w, h, RECT{r.left, r.top, r.left + thick, r.bottom}, color);
    FillBuffer(px, w, h, RECT{r.right - thick, r.top, r.right, r.bottom}, color);
}

// Swaps the byte order: a COLORREF holds red in its low byte, the pixel buffer holds it in bits 16
// to 23. 0x00FFFF (yellow) becomes 0xFFFF00. Plain hex colours written straight into the buffer
// are already in the buffer's order and must not go through here.
uint32_t Pixel(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

void FillSolid(HDC dc, RECT r, COLORREF c)
{
    // Leaves out empty and inverted rectangles, which arise when a bar has no height yet or its
    // edges meet.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    FillRectColor(dc, r, c);
}

bool StartupFinished() { return !ProgramState().StartupFlag; }

// As the answer to WM_MOUSEACTIVATE this keeps the window inactive but still delivers the click,
// so the buttons on the overflow pop-up go on working.
constexpr LRESULT MA_NOACTIVATE = 3;

// Zoom list: percentages in the low 16 bits, modes in the high 16 bits.
const int kZoomPercents[] = {500, 250, 200, 150, 100, 75, 50, 25, 10};
// By zoom mode (1 page width .. 4 two pages).
constexpr std::u16string_view kZoomModeNames[] = {u"", u"Page Width", u"Text Width", u"Whole Pages", u"Two Pages"};

} // namespace

// Recognises a mode by its displayed text, using the same table that fills the zoom box, so the
// two cannot drift apart. Anything else, a percentage such as "75%" included, gives 0.
int ZoomModeOfItem(std::u16string_view item)
{
    for (int mode = zmPageWidth; mode <= zmTwoPages; ++mode)
        if (item == kZoomModeNames[mode])
            return mode;
    return 0;
}

// Font sizes are kept in half points: 21 gives "10.5" and 24 gives "12".
std::u16string HalfPointsText(int32_t half)
{
    return half % 2 ? Format(u"%d.5", {half / 2}) : Format(u"%d", {half / 2});
}

// Finds the colour shown on the font colour and highlight buttons. The starting value is the one
// from the options, or 0xFFFF (yellow) and 255 (red) in COLORREF order when there are no options.
// In Format Brush mode the brush's own value replaces it, provided the brush defines one.
int32_t ToolButtonColor(int32_t id)
{
    const bool highlight = id == cmHighlight;
    const TGeneralOptions* g = LiveOptions().General;
    int32_t c = int32_t(highlight ? (g ? g->HiliteCol : 0xFFFF) : (g ? g->FontCol : 255));
    if (GetCommandManager()->MouseToolMode == mtFormatBrush) {
        const int32_t v = FormatBrush().CharFormat[highlight ? cpHighlight : cpColor];
        if (v != PropUndefined)
            c = v;
    }
    // Only the highlight is reduced to -1, meaning no colour, when it lies outside 0 to 0xFFFFFF.
    // The font colour is passed on unchanged.
    if (highlight && (c < 0 || uint32_t(c) >= 0x01000000u))
        return -1;
    return c;
}

bool ToolbarCustomizing() { return CommandHooks().CustomizingToolbars(); }

TCommandBarButton* OpenMenuButton()
{
    TToolbarManager* manager = GetToolbarManager();
    return manager ? manager->OpenMenuButton : nullptr;
}

namespace {

// A button that goes away, or whose menu closed, is no longer the open one.
void ForgetOpenMenuButton(const TControl* button)
{
    // The comparison matters: another button may have become the open one meanwhile, and its mark
    // must stay.
    if (TToolbarManager* manager = GetToolbarManager(); manager && manager->OpenMenuButton == button)
        manager->OpenMenuButton = nullptr;
}

}

// True while a button's menu, the band's context menu or a focused combo box's list is open. Mouse
// handling and the overflow timing ask this so that hover states stay frozen under an open menu.
bool ToolbarMenuActive()
{
    if (OpenMenuButton())
        return true;
    if (TCommandBarBand* band = GetCommandBarBand(); band && band->ContextMenuOpen)
        return true;
    if (TWinControl* f = FindFocusedControl())
        if (auto* combo = dynamic_cast<TCommandBarComboBox*>(f); combo && combo->DroppedDown())
            return true;
    return false;
}

// Climbs from the focused control through its parents, so the control itself counts as well as its
// descendants. A null control gives false without looking up the focus.
bool HasFocusInside(const TWinControl* control)
{
    for (TControl* c = control ? FindFocusedControl() : nullptr; c; c = c->Parent())
        if (c == control)
            return true;
    return false;
}

std::u16string ToolbarTooltip(int32_t command, uint8_t mode)
{
    TCommandManager* cm = GetCommandManager();
    if (!cm)
        return {};
    // The brief mode asks for the name together with its hot key; every other mode asks with no
    // flags.
    return cm->GetCommandName(command, mode == ttBrief ? uint32_t(cnWithHotKey) : 0u);
}

// ---------------------------------------------------------------------------

TCommandBarButton::TCommandBarButton(TComponent* AOwner) : TGraphicControl(AOwner) {}

TCommandBar* TCommandBarButton::Bar() const { return dynamic_cast<TCommandBar*>(Parent()); }

void TCommandBarButton::SetCheckState(bool checked)
{
    // Takes two states only; csMixed is set by UpdateButtonStates, which writes the field
    // directly. An unchanged state returns early to save a repaint.
    const uint8_t s = checked ? csChecked : csUnchecked;
    if (s == CheckState)
        return;
    CheckState = s;
    Invalidate();
}

void TCommandBarButton::EnabledChanged() { Invalidate(); }

// Builds the button's pixels in layers: white ground, image cell, state processing, colour strip,
// Format Brush frame, hot frame. Later layers overwrite earlier ones, so their order matters. The
// result is kept in FPicture and handed out by reference, valid until the next call that rebuilds
// it.
const std::vector<uint32_t>& TCommandBarButton::Picture()
{
    const TToolbarMetrics& m = ToolbarMetrics();
    const TToolbarColors& colors = ToolbarColors();
    const bool customizing = ToolbarCustomizing();
    const bool scroll = Command == cmBandScrollBack || Command == cmBandScrollForward || Command == cmBandScrollUp ||
                        Command == cmBandScrollDown;
    // Buttons look enabled until startup has finished, and also while customising, where they are
    // items to arrange rather than commands. The band's scroll buttons still work then, so they
    // keep their real state.
    const bool enabled = Enabled() || !StartupFinished() || (customizing && !scroll);
    const TCommandBarButton* open = OpenMenuButton();
    // Both halves of a split button look open, whichever half is recorded as the open one.
    const bool menuOpen = open && (open == this || open == Partner);
    const TToolbarSettings* settings = GetToolbarManager() ? &GetToolbarManager()->GetActiveSettings() : nullptr;
    const uint8_t brightness = settings ? settings->IconBrightness : 1;
    const int w = Width(), h = Height();
    // Everything the picture depends on, so that an unchanged button is not processed again.
    const uint64_t key = uint64_t(w) | uint64_t(h) << 12 | uint64_t(enabled) << 24 | uint64_t(CheckState) << 25 |
                         uint64_t(Hovered) << 27 | uint64_t(Pressed) << 28 | uint64_t(menuOpen) << 29 |
                         uint64_t(brightness) << 30 | uint64_t(colors.BarColor) << 33 | uint64_t(colors.Dark) << 57 |
                         uint64_t(m.ImageSize & 0x3F) << 58;
    // The strip belongs to the main half of an enabled button; the arrow half carries the same
    // command and must be excluded explicitly.
    const bool colorStrip = (Command == cmFontColor || Command == cmHighlight) && !IsArrowPart && enabled && !customizing;
    const bool brushFrame = GetCommandManager()->MouseToolMode == mtFormatBrush && !customizing && IsFormatBrushCommand(Command);
    // The strip colour fills the low 32 bits and the brush frame flag sits at bit 32. The cast
    // through uint32_t stops a negative colour from spreading its sign into that flag.
    const uint64_t key2 = uint64_t(uint32_t(colorStrip ? ToolButtonColor(Command) : 0)) | uint64_t(brushFrame) << 32;
    // A painted image may change without the state: it is drawn every time.
    if (!PaintHandler && key == FPictureKey && key2 == FPictureKey2 && FPicture.size() == size_t(w) * size_t(h))
        return FPicture;
    // From here on the picture is rebuilt, so both keys are stored before the early return for a
    // button without area.
    FPictureKey = key;
    FPictureKey2 = key2;
    FPicture.assign(size_t(std::max(0, w)) * size_t(std::max(0, h)), 0xFFFFFF);
    if (w <= 0 || h <= 0)
        return FPicture;
    // 1. The image cell, centred (shrunk to 5/6 while pressed).
    int32_t cellSize = 0;
    // A button with a PaintHandler draws its own image, so no cell is looked up for it. The
    // handler gets the white buffer and the later layers still go on top.
    const uint32_t* cell = PaintHandler ? nullptr : ToolbarImageCell(ImageIndex, cellSize);
    if (PaintHandler)
        PaintHandler(*this, FPicture.data(), w, h);
    if (cell) {
        // Zero for ImageWidth or ImageHeight means the full cell, and larger values are cut to the
        // cell so that the copy never reads beyond it.
        const int iw = std::min(ImageWidth ? ImageWidth : cellSize, cellSize);
        const int ih = std::min(ImageHeight ? ImageHeight : cellSize, cellSize);
        // The image shrinks only while the pointer is still over the pressed button, which shows
        // that releasing now would click. A 24 pixel image becomes 20 pixels wide and is centred
        // again. Arrow halves keep their size.
        const bool shrink = Pressed && Hovered && !IsArrowPart;
        const int dw = shrink ? iw * 5 / 6 : iw, dh = shrink ? ih * 5 / 6 : ih;
        const int ox = (w - dw) / 2, oy = (h - dh) / 2;
        // An arrow part shows the middle of its cell.
        const int sx0 = (cellSize - iw) / 2, sy0 = (cellSize - ih) / 2;
        for (int y = 0; y < dh; ++y) {
            const int ty = oy + y;
            if (ty < 0 || ty >= h)
                continue;
            // Nearest-pixel scaling back to the source: with 24 rows drawn as 20, target row 5
            // reads source row 6. Unshrunk, the factor is one and the rows map straight across.
            const int sy = sy0 + y * ih / std::max(1, dh);
            for (int x = 0; x < dw; ++x) {
                const int tx = ox + x;
                if (tx >= 0 && tx < w)
                    FPicture[size_t(ty * w + tx)] = cell[size_t(sy * cellSize + sx0 + x * iw / std::max(1, dw))];
            }
        }
    }
    // 2. The per-pixel pass.
    TButtonPixelState ps;
    ps.Enabled = enabled;
    // Check states are hidden while customising, even if the button still holds one from before.
    ps.Checked = !customizing && CheckState == csChecked;
    ps.Mixed = !customizing && CheckState == csMixed;
    ps.Hovered = Hovered;
    ps.Pressed = Pressed;
    ps.HotFrame = HotFrame;
    ps.Brightness = brightness;
    ps.ThinLine = m.ThinLine;
    // This pass runs over the image before the strip and frames are added, so those keep their
    // exact colours instead of being brightened or greyed with the image.
    ProcessButtonPixels(FPicture.data(), w, h, w, ps, colors);
    // 3. The colour strip of the font colour and highlight buttons.
    if (colorStrip) {
        const int size = m.ImageSize, ox = (w - size) / 2, oy = (h - size) / 2;
        // The strip is placed on a grid of 24 units scaled to the image size. At size 24 it spans
        // 2 to 22 across and 18 to 22 down; at size 48 it spans 4 to 44 and 36 to 44.
        const RECT strip{ox + size * 2 / 24, oy + size * 18 / 24, ox + size * 22 / 24, oy + size * 22 / 24};
        const int32_t color = ToolButtonColor(Command);
        // The rectangle is widened by one line on each side because FrameBuffer draws inwards; the
        // grey line thus surrounds the strip without covering it.
        FrameBuffer(FPicture, w, h,
                    RECT{strip.left - m.ThinLine, strip.top - m.ThinLine, strip.right + m.ThinLine,
                         strip.bottom + m.ThinLine},
                    0xE2E2E2, m.ThinLine);
        if (color < 0) {
            // No highlight: the hatch.
            for (LONG y = strip.top; y < strip.bottom; ++y)
                for (LONG x = strip.left; x < strip.right; ++x)
                    if (x >= 0 && y >= 0 && x < w && y < h)
                        FPicture[size_t(y * w + x)] = (x + y) % 3 == 0 ? 0x808080 : 0xFFFFFF;
        } else {
            FillBuffer(FPicture, w, h, strip, Pixel(color == int32_t(0xFF000000) ? 0 : COLORREF(color)));
        }
    }
    // 4. Format Brush commands carry a double red frame.
    if (brushFrame) {
        // The second frame starts two line widths in, which leaves a gap of one line between the
        // two.
        FrameBuffer(FPicture, w, h, RECT{0, 0, w, h}, 0xFF0000, m.ThinLine);
        FrameBuffer(FPicture, w, h, RECT{2 * m.ThinLine, 2 * m.ThinLine, w - 2 * m.ThinLine, h - 2 * m.ThinLine},
                    0xFF0000, m.ThinLine);
    }
    // 5. The hot frame.
    if (HotFrame) {
        // While some window of this thread holds the mouse capture, a hovered button gets the
        // resting frame colour instead of the hot one, so that a drag across the bar does not
        // light up buttons.
        const bool captured = GetCapture() != nullptr;
        uint32_t frame = 0;
        bool draw = true;
        // Cases are tried by priority: pressed or open, then hovered, then at rest. Pixel turns
        // 0x8B0000 into 0x00008B, a dark blue. At rest, a button with the brush frame draws
        // nothing here, because the resting frame would cover the outer red line.
        if ((Pressed && Hovered) || menuOpen)
            frame = Pixel(0x8B0000);
        else if (enabled && Hovered)
            frame = captured ? Pixel(GreyHotFrame ? 0xB0B0B0 : colors.BarColor) : Pixel(colors.HotColor);
        else if (!brushFrame)
            frame = Pixel(GreyHotFrame ? 0xB0B0B0 : colors.BarColor);
        else
            draw = false;
        if (draw)
            FrameBuffer(FPicture, w, h, RECT{0, 0, w, h}, frame, m.ThinLine);
        if (Pressed && Hovered)
            FrameBuffer(FPicture, w, h, RECT{m.ThinLine, m.ThinLine, w - m.ThinLine, h - m.ThinLine},
                        Pixel(colors.FrameColor), m.ThinLine);
    }
    return FPicture;
}

// Copies the cached picture to the screen through a bitmap shared by many painters, so nothing may
// rely on its contents after this call. If the bitmap has no pixels or is smaller than the button,
// the button is not painted.
void TCommandBarButton::Paint()
{
    const std::vector<uint32_t>& px = Picture();
    const int w = Width(), h = Height();
    if (px.empty())
        return;
    // Through the shared off-screen bitmap, whose pixels are written directly.
    if (!ServiceBitmap)
        CreateServiceBitmap();
    if (!ServiceBitmap->Bits)
        ServiceBitmap->AllocateBits();
    if (!ServiceBitmap->Bits || ServiceBitmap->Width < w || ServiceBitmap->Height < h)
        return;
    // GDI may still hold queued drawing for this bitmap. It has to be finished before the pixels
    // are written directly, or it could land on top of them.
    GdiFlush();
    auto* bits = reinterpret_cast<uint32_t*>(ServiceBitmap->Bits);
    // The rows are copied one by one because the two strides differ: the picture's rows are w
    // pixels long, the bitmap's rows are as long as the whole bitmap.
    for (int y = 0; y < h; ++y)
        std::copy_n(px.data() + size_t(y) * size_t(w), size_t(w), bits + size_t(y) * size_t(ServiceBitmap->Width));
    BitBlt(Canvas()->Handle(), 0, 0, w, h, ServiceBitmap->MemoryDC, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------

TCommandBarComboBox::TCommandBarComboBox(TComponent* AOwner) : TAdvComboBox(AOwner) { TabStop = false; }

// A box freed by a refill takes its width grip with it.
TCommandBarComboBox::~TCommandBarComboBox() { SetResizeGrip(this, nullptr); }

namespace {
// A bar control's brief tooltip gives way to the extended one.
bool BriefTooltipSuppressed(const TCommandBar* bar)
{
    if (!bar)
        return false;
    // Extended hints are recorded for the docked bar, so a control in an overflow is judged by the
    // bar that owns the overflow.
    const TCommandBar* owner = bar->IsOverflowBar && bar->OwnerBar ? bar->OwnerBar : bar;
    return ExtHintBar() == owner || bar->TooltipMode == ttAdvanced;
}
}

void TCommandBarComboBox::WndProc(TMessage& m)
{
    // A result of 1 for CM_HINTSHOW tells the VCL not to show its hint. The message must not reach
    // the base class, which could set the result again.
    if (m.Msg == CM_HINTSHOW && BriefTooltipSuppressed(dynamic_cast<TCommandBar*>(Parent()))) {
        m.Result = 1;
        return;
    }
    TAdvComboBox::WndProc(m);
}

// ---------------------------------------------------------------------------

TCommandBar::TCommandBar(TComponent* AOwner) : TCustomControl(AOwner) {}

TCommandBar::~TCommandBar()
{
    // The manager outlives the bar and keeps a plain pointer to the open button, so the pointer is
    // cleared before that button is destroyed.
    if (TCommandBarButton* open = OpenMenuButton(); open && open->Parent() == this)
        ForgetOpenMenuButton(open);
    ClearControls();
}

// Empties the bar from the last control to the first. Pointers to hovered and pressed buttons are
// dropped first, since the buttons behind them are about to go. Controls the bar owns are deleted;
// those with another owner are only taken off the bar, because their owner will free them. Either
// way the count falls, which ends the loop.
void TCommandBar::ClearControls()
{
    FHovered = FPressed = nullptr;
    HoverControl = nullptr;
    HoverStart = 0;
    while (ControlCount() > 0) {
        TControl* c = Controls(ControlCount() - 1);
        ForgetOpenMenuButton(c);
        if (c->Owner() == this)
            delete c;
        else
            c->SetParent(nullptr);
    }
}

TCommandBar* TCommandBar::OverflowBar() const { return OverflowForm ? OverflowForm->InnerBar : nullptr; }

// False in one case only: the classic bar while the toolbars are in classic mode.
bool TCommandBar::HasOwnOverflow() const { return !(BarIndex == barClassic && ToolbarsClassic()); }

std::vector<TCommandBarButton*> TCommandBar::Buttons() const { return ControlsOfKind<TCommandBarButton>(*this); }

std::vector<TCommandBarComboBox*> TCommandBar::Combos() const { return ControlsOfKind<TCommandBarComboBox>(*this); }

// Returns the first match in control order, or null. Arrow halves carry the same command as their
// main button and are skipped, so the caller gets the main half. The overflow is not searched.
TControl* TCommandBar::FindCommandControl(int32_t command) const
{
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (auto* b = dynamic_cast<TCommandBarButton*>(c); b && b->Command == command && !b->IsArrowPart)
            return b;
        if (auto* k = dynamic_cast<TCommandBarComboBox*>(c); k && k->Command == command)
            return k;
    }
    return nullptr;
}

// Rebuilds the bar from a list of command ids, from start up to a 0 or the end. Controls are
// placed left to right in at most maxRows rows, and what is left over is passed to the overflow
// bar by a recursive call on the same list. ListPosition is therefore an index into the whole list
// on both bars. Pointers to the old controls are invalid afterwards, except for those the bar did
// not own.
void TCommandBar::FillButtons(std::span<const int32_t> list, size_t start, uint32_t flags, int32_t barIndex,
                              int32_t maxRows, int32_t width)
{
    HideExtHint();
    ClearControls();
    BarIndex = barIndex;
    const TToolbarMetrics& m = ToolbarMetrics();
    TToolbarManager* manager = GetToolbarManager();
    const TToolbarSettings* settings = manager ? &manager->GetActiveSettings() : nullptr;
    const bool catalogue = flags & fbCatalogue;
    // The pop-up is created at the first fill that needs it and reused later, so these settings
    // are copied from the owner once and do not follow later changes.
    if (HasOverflow && !OverflowForm) {
        OverflowForm = new TExtCommandBarForm(this, this);
        TCommandBar* inner = OverflowForm->InnerBar;
        inner->BorderSides = Vertical ? 15 : 11;
        // With bar names on, ShowOverflow adds a name label to the pop-up, so the pop-up goes
        // without its own bottom border.
        if (settings && settings->ShowBarNames && HasOwnOverflow())
            inner->BorderSides &= uint8_t(~bdBottom);
        inner->TooltipMode = TooltipMode;
        inner->Customizable = Customizable;
        inner->Vertical = Vertical;
    }
    const int32_t indent = (flags & fbNoIndent) ? 0 : m.ThinLine;
    int32_t x = indent, row = 0;
    bool placed = false;
    TCommandBar* overflow = OverflowBar();
    bool sentToOverflow = false;
    size_t i = start;
    while (i < list.size() && list[i] != 0) {
        const int32_t id = list[i];
        if (id == EntryNewRow) {
            x = indent;
            ++row;
            ++i;
            continue;
        }
        const bool combo = IsToolbarComboCommand(id);
        // The catalogue shows one entry per command, so split buttons appear there without their
        // arrow half.
        const bool arrow = !catalogue && HasDropDownArrow(id);
        int32_t w = m.ButtonPixels;
        if (id == cmToolbarSeparator)
            w = m.ArrowWidth;
        else if (combo) {
            // A catalogue box displays the command's name and is made wide enough for it: the
            // measured text plus room for the drop-down button and margins. Elsewhere the width
            // comes from the settings for this bar and command, or 60 without a manager.
            if (catalogue) {
                TCommandManager* cm = GetCommandManager();
                HDC dc = GetDC(nullptr);
                SIZE s{0, 0};
                const std::u16string name = cm ? cm->GetCommandName(id) : std::u16string();
                GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &s);
                ReleaseDC(nullptr, dc);
                w = s.cx + 2 * m.VScrollWidth + 5 * m.ButtonGap;
            } else {
                w = settings ? settings->GetComboWidth(barIndex, id) : 60;
            }
        }
        // full is the width of the control with its arrow half; slot adds the gap on both sides
        // and is used only to test the fit.
        const int32_t full = w + (arrow ? m.ArrowWidth : 0);
        const int32_t slot = full + 2 * m.ButtonGap;
        // The first control of a row is accepted at any width, or one wider than the bar would be
        // retried on new rows without end. A single-row bar without an overflow takes everything
        // and lets it run past the edge. A row break on a customisable bar stays in the row it
        // ends. Example with indent 1, gap 2, buttons of 24 and width 100: controls start at x 1,
        // 27 and 53; at 79 the slot would end at 107, beyond 99, so the fourth does not fit.
        const bool fits = x == indent || x + slot <= width - indent || (!HasOverflow && !IsOverflowBar && maxRows == 1) ||
                          (Customizable && id == cmToolbarRowBreak);
        if (fits) {
            // A horizontal overflow bar starts without a top gap, because it continues directly
            // below its owner; the height calculation further down leaves out the same gap.
            int32_t y = (flags & fbNoIndent) ? m.ButtonGap
                                             : (Vertical ? m.ThinLine : 0) + (IsOverflowBar && !Vertical ? 0 : m.ButtonGap);
            y += row * (m.ButtonPixels + m.ButtonGap);
            // A gap entry uses up the room of a button but creates no control.
            if (id != EntryGap) {
                if (combo) {
                    auto* c = new TCommandBarComboBox(this);
                    c->Command = id;
                    c->ListPosition = int32_t(i);
                    // Outline levels are a fixed set and catalogue boxes only show a name, so
                    // neither accepts typed text.
                    c->Style = id == cmSetOutlineLevel || catalogue ? csDropDownList : csDropDown;
                    c->SetParent(this);
                    // The box decides its own height once it has a parent, so it is read after
                    // SetParent and then used to centre the box in the button row.
                    const int ch = c->Height();
                    c->SetBounds(x + m.ButtonGap, y + (m.ButtonPixels - ch) / 2, w, ch);
                    c->Hint = ToolbarTooltip(id, ttAdvanced);
                    c->ShowHint = true;
                    if (catalogue) {
                        c->SetItems({c->Hint});
                        c->SetItemIndex(0);
                    } else if (manager) {
                        // The handlers keep plain pointers to the manager and the box, so the
                        // manager must outlive the box. Catalogue boxes get no handlers and thus
                        // carry out nothing.
                        c->OnSelect = [manager, c](TObject*) { manager->ComboInput(c); };
                        AttachComboPreview(c);
                        c->OnKeyDown = [manager, c](TObject*, WORD& key, TShiftState) {
                            // Setting the key to 0 is the VCL's way of marking it as used, so the
                            // box does not process it a second time.
                            if (manager->ComboKey(c, key))
                                key = 0;
                        };
                    }
                } else {
                    auto* b = new TCommandBarButton(this);
                    b->Command = id;
                    b->ListPosition = int32_t(i);
                    const int cell = GetCommandImageIndex(id);
                    // Commands without an image give a value of 0 or less and all use cell 0.
                    b->ImageIndex = cell > 0 ? cell : 0;
                    if (id == cmToolbarSeparator)
                        b->ImageWidth = m.ArrowImageWidth;
                    b->HasArrow = arrow;
                    b->DesignLeft = x + m.ButtonGap;
                    b->SetBounds(x + m.ButtonGap, y, w, m.ButtonPixels);
                    // Separators have nothing to explain in normal use; they get a tooltip only
                    // while customising, where they can be picked up.
                    if (id != cmToolbarSeparator || ToolbarCustomizing())
                        b->Hint = ToolbarTooltip(id, TooltipMode);
                    b->ShowHint = TooltipMode != ttAdvanced;
                    // A row break always has its button, so that it can be moved while
                    // customising, but it is hidden the rest of the time. UpdateButtonStates
                    // switches it when the mode changes.
                    if (id == cmToolbarRowBreak)
                        b->SetVisible(ToolbarCustomizing());
                    b->SetParent(this);
                    if (arrow) {
                        // The arrow is a second button touching the first. Both carry the same
                        // command and list position and point to each other through Partner, which
                        // lets painting and clicks treat them as a pair.
                        auto* a = new TCommandBarButton(this);
                        a->Command = id;
                        a->ListPosition = int32_t(i);
                        const int arrowCell = GetCommandImageIndex(cmDropDownArrow);
                        a->ImageIndex = arrowCell > 0 ? arrowCell : 0;
                        a->ImageWidth = m.ArrowImageWidth;
                        a->IsArrowPart = true;
                        a->Partner = b;
                        b->Partner = a;
                        a->DesignLeft = x + m.ButtonGap + w;
                        a->SetBounds(x + m.ButtonGap + w, y, m.ArrowWidth, m.ButtonPixels);
                        a->Hint = b->Hint;
                        a->ShowHint = b->ShowHint;
                        a->SetParent(this);
                    }
                }
            }
            placed = true;
            // Only one gap is added, since each control is placed one gap to the right of x. The
            // spacing between neighbours is thus a single gap.
            x += full + m.ButtonGap;
            ++i;
            // A row break has been placed and counted, but it goes on to the code that ends the
            // row.
            if (id != cmToolbarRowBreak)
                continue;
        }
        // It did not fit (or a row break ended the row).
        if (row + 1 < maxRows) {
            // The index is left alone here, so an entry that did not fit is tried again as the
            // first of the new row. After a row break it already points to the entry behind it.
            x = indent;
            ++row;
            continue;
        }
        if (overflow) {
            // A vertical bar is narrow, so its overflow takes the vertical band width from the
            // settings instead of the bar's own width.
            const int32_t popupWidth = Vertical && settings ? settings->GetVerticalBandWidth() : width;
            overflow->FillButtons(list, i, 0, barIndex, UnlimitedRows, popupWidth);
            sentToOverflow = true;
        }
        break;
    }
    // When everything fits now, controls left in the overflow from an earlier fill are removed
    // with an empty list. The document bar is exempt and keeps its overflow as it is.
    if (!sentToOverflow && overflow && overflow->ControlCount() > 0 && barIndex != barDocument)
        overflow->FillButtons({}, 0, 0, barIndex, UnlimitedRows, width);
    // row counts from 0, so one is added once something has been placed; an empty list gives 0
    // rows.
    RowsUsed = placed ? row + 1 : row;
    if (!(flags & fbNoResize)) {
        // Overflow bars and bars without a row limit shrink to the rows they use. Other bars keep
        // the height of maxRows even when some rows stay empty, so their size does not jump with
        // the contents.
        const int32_t rows = IsOverflowBar || maxRows == UnlimitedRows ? RowsUsed : maxRows;
        // One gap above each row and one below the last. With buttons of 24 and a gap of 2, two
        // rows give 2 * 26 + 2 = 54.
        int32_t height = rows * (m.ButtonPixels + m.ButtonGap) + m.ButtonGap;
        if (!(flags & fbNoIndent)) {
            // A bar without rows gets height 0, and ShowOverflow relies on that to keep an empty
            // pop-up off the screen.
            if (rows < 1)
                height = 0;
            else if (Vertical)
                height += 2 * m.ThinLine;
            else if (IsOverflowBar)
                height = rows * (m.ButtonPixels + m.ButtonGap) + m.ThinLine;
            else if (IsToolbarAutoHide())
                height += m.ThinLine;
        }
        SetBounds(Left(), Top(), width, height);
    }
    Invalidate();
}

// Brings all controls in line with the current document and selection, then does the same for the
// overflow bar. It is written to be called repeatedly: lists, texts and states are replaced only
// where they differ, so a pass without changes causes little repainting.
void TCommandBar::UpdateButtonStates()
{
    const bool customizing = ToolbarCustomizing();
    TCommandManager* cm = GetCommandManager();
    TDoc* doc = GetCommandTargetDoc();
    bool changed = false;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (auto* b = dynamic_cast<TCommandBarButton*>(c)) {
            const int32_t id = b->Command;
            // Separators and scroll buttons are no document commands, so their state is left as it
            // is.
            if (id == cmToolbarSeparator || id == cmBandScrollBack || id == cmBandScrollForward ||
                id == cmBandScrollUp || id == cmBandScrollDown)
                continue;
            if (id == cmToolbarRowBreak) {
                b->SetVisible(customizing);
                continue;
            }
            bool enabled = customizing || IsCommandEnabled(id);
            uint8_t state = b->CheckState;
            if (customizing)
                state = csUnchecked;
            else if (b->IsArrowPart) {
                // The favourites arrow stays usable even when the command on its main half is
                // disabled, because its menu is opened independently. Arrow halves take no check
                // state.
                if (id == cmAddToFavorites)
                    enabled = true;
            } else {
                const uint8_t s = GetCommandState(id);
                // Any state other than checked or mixed counts as unchecked.
                state = s == csChecked || s == csMixed ? s : uint8_t(csUnchecked);
            }
            if (enabled != b->Enabled() || state != b->CheckState) {
                b->CheckState = state;
                b->SetEnabled(enabled);
                b->Invalidate();
                changed = true;
            }
            // The tooltip of undo and redo names the step that would be affected, which changes
            // with each edit, so it is rebuilt on every pass and not just on a state change.
            if ((id == cmUndo || id == cmRedo) && cm && !b->IsArrowPart) {
                std::u16string tip = ToolbarTooltip(id, TooltipMode);
                if (enabled && !customizing) {
                    const std::u16string step = GetUndoRedoStepName(id);
                    if (!step.empty())
                        tip += u" " + step;
                }
                b->Hint = tip;
            }
        } else if (auto* k = dynamic_cast<TCommandBarComboBox*>(c)) {
            // A box the user is typing in or choosing from must not have its text or list
            // replaced. The exception is an open style list whose contents have just changed,
            // which would otherwise show outdated styles.
            if (k->Focused() || (k->DroppedDown() && !(k->Command == cmSetStyle && StyleListJustChanged())))
                continue;
            k->SetEnabled(customizing || IsCommandEnabled(k->Command));
            if (customizing)
                continue;
            // Text that stays empty clears the box, which is how a missing document or a selection
            // with differing values is shown.
            std::u16string text;
            switch (k->Command) {
            case cmSetZoom: {
                // The named modes that fit the view: all in print layout,
                // text width in draft, none when draft wraps to the window.
                const int32_t kind = doc ? doc->ViewKind : vkPrintLayout;
                std::vector<std::u16string> items;
                for (int p : kZoomPercents)
                    items.push_back(Format(u"%d%%", {p}));
                for (int mode = 1; mode <= 4; ++mode)
                    if (kind == vkPrintLayout || (kind == vkDraft && mode == zmTextWidth))
                        items.emplace_back(kZoomModeNames[mode]);
                // Comparing the counts is enough because each view gives a different one: 13
                // entries in print layout, 10 in draft and 9 otherwise.
                if (k->Count() != int(items.size()))
                    k->SetItems(items);
                if (doc)
                    text = Format(u"%d%%", {doc->Zoom});
                break;
            }
            case cmSetStyle: {
                if (doc && doc->StyleList) {
                    std::vector<std::u16string> names;
                    for (int s = 0; s < doc->StyleList->Count(); ++s)
                        names.push_back(doc->StyleList->Style(s)->Name);
                    if (names != k->Items())
                        k->SetItems(names);
                    // The selection's one style (the brush's in its mode).
                    const TParFormat par = CommandFormats(cmSetStyle).Par;
                    // An undefined style means that the selection mixes several. The index is also
                    // checked against the list, so one outside it leaves the box empty.
                    const int32_t style = IsParAttrUndefined(par, ppStyle) ? -1 : GetParAttr(par, ppStyle);
                    if (style >= 0 && style < int32_t(names.size()))
                        text = names[size_t(style)];
                }
                break;
            }
            case cmSetOutlineLevel: {
                if (k->Count() != 10) {
                    std::vector<std::u16string> items{u"Body text"};
                    for (int l = 1; l <= 9; ++l)
                        items.push_back(Format(u"Level %d", {l}));
                    k->SetItems(items);
                }
                // Levels 0..8 are "Level 1".."Level 9", 9 is body text; none when mixed.
                const TParFormat par = CommandFormats(cmSetOutlineLevel).Par;
                const int32_t level = doc && !IsParAttrUndefined(par, ppOutlineLevel) ? GetParAttr(par, ppOutlineLevel) : -1;
                // The list starts with body text, so level 9 maps to entry 0, level 0 to entry 1
                // and level 8 to entry 9. Everything else gives -1, no selection.
                const int index = level == 9 ? 0 : level >= 0 && level < 9 ? level + 1 : -1;
                if (k->ItemIndex() != index)
                    k->SetItemIndex(index);
                // This box is set through its index and has no free text, so it skips the text
                // update below.
                continue;
            }
            case cmSetFont: {
                // Tag remembers the registry generation the list was built from. The long font
                // list is refilled only when it is empty or the registered fonts have changed.
                if (FontManager && (k->Count() == 0 || k->Tag != intptr_t(FontRegistry.Generation))) {
                    k->SetItems(FontManager->FontListNames());
                    k->Tag = intptr_t(FontRegistry.Generation);
                }
                const TCommandFormats f = CommandFormats(cmSetFont);
                if (f.Char[cpFont] != PropUndefined)
                    if (TRegFont* font = RegFontOfHandle(f.Char[cpFont]))
                        text = font->Name;
                break;
            }
            case cmSetFontSize: {
                std::vector<std::u16string> items;
                if (const TGeneralOptions* g = LiveOptions().General)
                    for (int32_t half : g->FontSizes)
                        items.push_back(HalfPointsText(half));
                if (items != k->Items())
                    k->SetItems(items);
                const TCommandFormats f = CommandFormats(cmSetFontSize);
                if (f.Char[cpSize] != PropUndefined)
                    text = HalfPointsText(f.Char[cpSize]);
                break;
            }
            default: continue;
            }
            // Writing the text only on a difference avoids flicker and leaves an unchanged box
            // alone.
            if (k->Text() != text)
                k->SetText(text);
        }
    }
    if (changed)
        Invalidate();
    if (TCommandBar* inner = OverflowBar())
        inner->UpdateButtonStates();
}

// Paints the ground, borders, context strip, customisation frame and drop marker in that order,
// each over the one before, so the marker stays visible on a selected bar. The buttons paint
// themselves.
void TCommandBar::PaintWindow(HDC dc)
{
    const TToolbarMetrics& m = ToolbarMetrics();
    const TToolbarColors& colors = ToolbarColors();
    const int w = ClientWidth(), h = ClientHeight();
    const int t = m.ThinLine;
    FillSolid(dc, RECT{0, 0, w, h}, colors.BarColor);
    bool bottom = BorderSides & bdBottom;
    // While the overflow is open below a horizontal bar, the bottom border is left out so that bar
    // and pop-up, or bar and name label, look like one piece. ShowOverflow and HideOverflow
    // repaint the bar for this reason.
    if (!Vertical && HasOverflow && HasOwnOverflow() && OverflowShown) {
        const TToolbarSettings* s = GetToolbarManager() ? &GetToolbarManager()->GetActiveSettings() : nullptr;
        TCommandBar* inner = OverflowBar();
        if ((inner && inner->ControlCount() > 0) || (s && s->ShowBarNames))
            bottom = false;
    }
    if (BorderSides & bdLeft)
        FillSolid(dc, RECT{0, 0, t, h}, colors.BorderColor);
    if ((BorderSides & bdRight) && !(IsLastInBand && ToolbarCustomizing()))
        FillSolid(dc, RECT{w - t, 0, w, h}, colors.BorderColor);
    if (BorderSides & bdTop)
        FillSolid(dc, RECT{0, 0, w, t}, colors.BorderColor);
    if (bottom)
        FillSolid(dc, RECT{0, h - t, w, h}, colors.BorderColor);
    // A context bar gets a coloured strip on one edge: left in layout 1, right in layout 2, top
    // otherwise. It is one button gap thick and so fits the space before the buttons.
    if (IsContextBar && !ToolbarCustomizing()) {
        const int layout = ToolbarLayout();
        if (layout == 1)
            FillSolid(dc, RECT{0, 0, m.ButtonGap, h}, 0x9080FF);
        else if (layout == 2)
            FillSolid(dc, RECT{w - m.ButtonGap, 0, w, h}, 0x9080FF);
        else
            FillSolid(dc, RECT{0, 0, w, m.ButtonGap}, 0x9080FF);
    }
    if (IsSelectedBar(*this))
        PaintCustomiseFrame(dc);
    PaintDropMarker(*this, dc);
}

// Red on the edges that resize the bar, blue on the others.
void TCommandBar::PaintCustomiseFrame(HDC dc)
{
    const TToolbarColors& colors = ToolbarColors();
    const int w = ClientWidth(), h = ClientHeight();
    const int f = ToolbarMetrics().CustomiseFrameWidth;
    // An overflow bar has no place in the band of its own, so the docked bar that owns it decides
    // which edges can be dragged.
    const TCommandBar* docked = IsOverflowBar && OwnerBar ? OwnerBar : this;
    const bool last = docked->IsLastInBand;
    const bool sizingLeft = docked->AnchoredRight;
    FillSolid(dc, RECT{0, 0, w, f}, colors.BlueColor);
    FillSolid(dc, RECT{0, 0, f, h}, sizingLeft ? colors.RedColor : colors.BlueColor);
    // The last bar of a band has no outer edge to drag: its right side is left out when
    // horizontal, its bottom when vertical.
    if (!(last && !Vertical))
        FillSolid(dc, RECT{w - f, 0, w, h}, sizingLeft ? colors.BlueColor : colors.RedColor);
    if (!(last && Vertical))
        FillSolid(dc, RECT{0, h - f, w, h}, Vertical ? colors.RedColor : colors.BlueColor);
}

// Searches from the last control to the first, so where buttons overlap the one on top wins.
// Hidden buttons are skipped, but disabled ones are found, which lets them show hints and be
// dragged while customising. Right and bottom edges are exclusive, so touching halves never both
// match.
TCommandBarButton* TCommandBar::ButtonAt(POINT p) const
{
    for (int i = ControlCount() - 1; i >= 0; --i)
        if (auto* b = dynamic_cast<TCommandBarButton*>(Controls(i)); b && b->Visible()) {
            const RECT r = b->BoundsRect();
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                return b;
        }
    return nullptr;
}

void TCommandBar::MouseMoveAt(POINT p)
{
    if (TCommandBarBand* band = GetCommandBarBand())
        band->WakeTimer();
    // With a menu open the hovered button is kept, so the button that opened the menu does not
    // lose its look as the pointer moves away.
    if (ToolbarMenuActive())
        return;
    TCommandBarButton* b = ButtonAt(p);
    if (b == FHovered)
        return;
    if (FHovered) {
        FHovered->Hovered = false;
        FHovered->Invalidate();
        HideExtHint();
    }
    FHovered = b;
    if (b) {
        b->Hovered = true;
        // Only the main half starts the extended hint; moving onto the arrow half has already
        // hidden the old one.
        if (!b->IsArrowPart)
            StartHover(b);
        b->Invalidate();
    }
}

void TCommandBar::MouseLeft()
{
    if (FHovered && !ToolbarMenuActive()) {
        FHovered->Hovered = false;
        FHovered->Invalidate();
        FHovered = nullptr;
        HideExtHint();
    }
}

// Begins a press that MouseUpAt completes. While customising, a click beside the buttons selects
// the bar and one on a button may start a drag instead. The drag is tried before the enabled test,
// so disabled buttons can be moved too. A double click starts no second press.
void TCommandBar::MouseDownAt(POINT p, bool doubleClick)
{
    TCommandBarButton* b = ButtonAt(p);
    if (!b && ToolbarCustomizing()) {
        // A click beside the buttons selects the bar in the customisation.
        if (OnClick)
            OnClick(this);
        return;
    }
    if (b && !doubleClick && ToolbarCustomizing() && StartCommandBarDrag(*this, b))
        return;
    if (!b || !b->Enabled() || doubleClick)
        return;
    b->MouseDownSeen = true;
    b->Pressed = true;
    FPressed = b;
    b->Invalidate();
    HideExtHint();
}

void TCommandBar::MouseUpAt(POINT p)
{
    TCommandBarButton* b = FPressed;
    // The pressed button is forgotten before anything else, since the click below may open a menu
    // that handles messages of its own before it returns.
    FPressed = nullptr;
    if (!b)
        return;
    b->Pressed = false;
    b->Invalidate();
    const bool seen = b->MouseDownSeen;
    b->MouseDownSeen = false;
    // Releasing the mouse away from the pressed button cancels the click. The two halves of a
    // split button count as different buttons here.
    if (!seen || ButtonAt(p) != b)
        return;
    ClickButton(b, b->IsArrowPart || IsWholeButtonDropDown(b->Command));
}

// Carries out a click. Without a menu, the bar's OnCommand handler comes first and stops the
// command by returning true; otherwise the command runs. With a menu, the button is marked as open
// while a menu, colour pop-up or grid pop-up is up, and the overflows are closed afterwards.
void TCommandBar::ClickButton(TCommandBarButton* b, bool openMenu)
{
    if (ToolbarCustomizing()) {
        // The customisation selects the bar instead.
        if (OnClick)
            OnClick(this);
        return;
    }
    HideExtHint();
    if (!openMenu) {
        if (OnCommand && OnCommand(b->Command))
            return;
        // The command runs from the toolbar through the command manager.
        if (IsCommandEnabled(b->Command))
            ExecuteCommand(b->Command);
        return;
    }
    TToolbarManager* manager = GetToolbarManager();
    const bool colors = manager && IsColorPopupCommand(b->Command);
    const bool grid = manager && IsGridPopupCommand(b->Command);
    // A menu set on the button itself takes precedence over the manager's. Colour and grid pop-ups
    // need no menu, but they do need a manager.
    TPopupMenu* menu = b->DropDownMenu ? b->DropDownMenu : manager ? manager->MenuFor(b->Command) : nullptr;
    if (!menu && !colors && !grid)
        return;
    // A capture still held from the mouse press would keep mouse events away from the pop-up.
    ReleaseCapture();
    // This mark makes ToolbarMenuActive true, which freezes hovering, and tells UpdateOverflow to
    // keep the bar holding the button open. It is taken back after the pop-up call returns.
    if (manager)
        manager->OpenMenuButton = b;
    b->Invalidate();
    if (b->Partner)
        b->Partner->Invalidate();
    if (colors) {
        manager->DropColorPopup(b);
    } else if (grid) {
        manager->DropGridPopup(b);
    } else {
        // The manager gets the menu before it is shown, and the item count is read only
        // afterwards. A menu that is empty at that point is not shown.
        manager->DropDown(menu, b);
        const POINT at = b->ClientToScreen(POINT{0, b->Height()});
        if (menu->Items()->Count() > 0)
            menu->Popup(at.x, at.y);
    }
    ForgetOpenMenuButton(b);
    b->Invalidate();
    if (b->Partner)
        b->Partner->Invalidate();
    if (TCommandBarBand* band = GetCommandBarBand())
        band->HideAllOverflows();
    if (colors) {
        // The pop-up took the pointer's events: a bar it rests on opens its overflow again.
        TCommandBar* owner = IsOverflowBar && OwnerBar ? OwnerBar : this;
        POINT p{};
        GetCursorPos(&p);
        const POINT o = owner->ClientToScreen(POINT{0, 0});
        if (GetActiveWindow() && owner->HasOverflow && p.x >= o.x && p.y >= o.y && p.x < o.x + owner->Width() &&
            p.y < o.y + owner->Height())
            owner->ShowOverflow();
    }
}

void TCommandBar::CreateWnd()
{
    TCustomControl::CreateWnd();
    // A click on a bar leaves the keyboard focus in the document.
    if (HandleAllocated())
        SetWindowTakesClickFocus(Handle(), false);
}

void TCommandBar::WndProc(TMessage& m)
{
    // The range covers mouse movement and the left button's down, up and double click. The width
    // and row grips see these first and may consume them, so that dragging a grip does not also
    // press a button. They get WM_CANCELMODE too, which ends a drag.
    if ((m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_LBUTTONDBLCLK) || m.Msg == WM_CANCELMODE) {
        const POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        if (ResizeGripMessage(this, m.Msg, p) || RowResizeMessage(*this, m.Msg, p))
            return;
    }
    switch (m.Msg) {
    case WM_ERASEBKGND:
        // PaintWindow fills the whole client area, so erasing first would only cause flicker; 1
        // reports it as done.
        m.Result = 1;
        return;
    case WM_MOUSEMOVE:
        MouseMoveAt(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        break;
    case WM_LBUTTONDOWN:
        MouseDownAt(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}, false);
        break;
    case WM_LBUTTONDBLCLK:
        MouseDownAt(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}, true);
        break;
    case WM_LBUTTONUP:
        MouseUpAt(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        return;
    case WM_RBUTTONUP:
        // Only a bar lying directly on the band offers its context menu. For others, such as an
        // overflow bar, the message goes on to the base class.
        if (auto* band = dynamic_cast<TCommandBarBand*>(Parent())) {
            band->ShowContextMenu(this, POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
            return;
        }
        break;
    case CM_HINTSHOW:
        if (BriefTooltipSuppressed(this)) {
            m.Result = 1;
            return;
        }
        break;
    case WM_CANCELMODE:
        // The system withdraws the mouse here, for example for a dialog. The press is dropped
        // without a click, since no button-up may follow.
        if (FPressed) {
            FPressed->Pressed = false;
            FPressed->MouseDownSeen = false;
            FPressed->Invalidate();
            FPressed = nullptr;
        }
        break;
    default: break;
    }
    TCustomControl::WndProc(m);
}

// Starts the waiting time for the extended hint. An overflow bar hands the control to its owner,
// so bar and overflow share one hover record. Nothing starts in brief mode, during a mouse capture
// or over a separator in normal use.
void TCommandBar::StartHover(TControl* control)
{
    if (IsOverflowBar && OwnerBar) {
        OwnerBar->StartHover(control);
        return;
    }
    auto* b = dynamic_cast<TCommandBarButton*>(control);
    if (TooltipMode == ttBrief || GetCapture() || (b && b->Command == cmToolbarSeparator && !ToolbarCustomizing()))
        return;
    HoverControl = control;
    HoverCommand = b ? b->Command : dynamic_cast<TCommandBarComboBox*>(control) ? static_cast<TCommandBarComboBox*>(control)->Command : 0;
    // HoverStart 0 means that nothing is waiting, so a tick count of 0 is raised to 1.
    HoverStart = std::max<uint32_t>(1, GetTicks());
}

void TCommandBar::HideExtHint()
{
    // Resets the same record StartHover uses: the owner's for an overflow bar.
    TCommandBar* bar = IsOverflowBar && OwnerBar ? OwnerBar : this;
    bar->HoverStart = 0;
    HideExtHintOf(bar);
}

// Decides from the pointer position whether the overflow opens, stays or closes. It does not wait
// itself but compares now with times stored by earlier calls, so it has to be called repeatedly. A
// stored time of 0 means that the waiting has not begun.
void TCommandBar::UpdateOverflow(uint32_t now)
{
    if (!HasOverflow) {
        HideOverflow();
        return;
    }
    TCommandBar* inner = OverflowBar();
    if (!Showing() || !HandleAllocated()) {
        HideOverflow();
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    const POINT local = ScreenToClient(cursor);
    const bool inside = local.x >= 0 && local.y >= 0 && local.x < Width() && local.y < Height();
    bool overPopup = false;
    if (OverflowShown && OverflowForm) {
        const POINT p = OverflowForm->ScreenToClient(cursor);
        overPopup = p.x >= 0 && p.y >= 0 && p.x < OverflowForm->Width() && p.y < OverflowForm->Height();
    }
    const TCommandBarButton* open = OpenMenuButton();
    // An open menu or a dropped list in the overflow keeps it open, although the pointer is then
    // usually outside both bar and pop-up.
    const bool menuOfThisBar = open && (open->Parent() == this || (inner && open->Parent() == inner));
    bool comboDropped = false;
    if (inner)
        for (TCommandBarComboBox* c : inner->Combos())
            comboDropped = comboDropped || c->DroppedDown();
    if (!inside && !overPopup && !menuOfThisBar && !comboDropped) {
        if (OverflowShown) {
            // During a mouse capture, or with the focus in one of the overflow's boxes, the pop-up
            // stays and the waiting time is not started.
            if (GetCapture() || HasFocusInside(inner))
                return;
            // If the pointer is first found outside at 5000, a call at 5200 still keeps the pop-up
            // and one at 5201 closes it. Coming back in between resets the time.
            if (!OverflowHideTime)
                OverflowHideTime = std::max<uint32_t>(1, now);
            else if (now - OverflowHideTime >= 201)
                HideOverflow();
        } else {
            OverflowShowTime = 0;
        }
        return;
    }
    OverflowHideTime = 0;
    const TToolbarMetrics& m = ToolbarMetrics();
    // Opening requires the pointer to be at least one gap inside the bar, while staying open needs
    // only the bar itself. Brushing the edge therefore does not open the overflow.
    const bool deflated = local.x >= m.ButtonGap && local.y >= m.ButtonGap && local.x < Width() - m.ButtonGap &&
                          local.y < Height() - m.ButtonGap;
    if (!OverflowShown && deflated) {
        // The first call only notes the time and a later one opens the pop-up, so a single passing
        // sample is not enough. A menu open on another bar or a mouse capture holds it back.
        if (!OverflowShowTime)
            OverflowShowTime = std::max<uint32_t>(1, now);
        else if (now - OverflowShowTime >= 1 && !(ToolbarMenuActive() && !menuOfThisBar) && !GetCapture())
            ShowOverflow();
    }
}

void TCommandBar::ShowOverflow()
{
    if (!HasOverflow || OverflowShown || !OverflowForm)
        return;
    if (TCommandBarBand* band = GetCommandBarBand())
        band->HideOverflowsBut(this);
    // Set before the repaint at the end, because PaintWindow reads it to leave out the bottom
    // border.
    OverflowShown = true;
    TCommandBar* inner = OverflowForm->InnerBar;
    inner->AnchoredRight = AnchoredRight;
    const TToolbarSettings* s = GetToolbarManager() ? &GetToolbarManager()->GetActiveSettings() : nullptr;
    const bool names = s && s->ShowBarNames;
    int width = Width();
    if (Vertical)
        width = inner->Height() > 0 ? inner->Width() : inner->Width();
    else if (BarIndex == barDocument)
        width = std::max(width, inner->Width()); // many documents drop down twice as wide
    const int height = inner->Height();
    POINT at = ClientToScreen(POINT{0, Height()});
    // A pop-up wider than its bar is moved left to stay on the screen, but not past its left edge.
    // With a screen of 1920, a width of 800 and a start at 1500, it moves to 1120.
    if (!Vertical && width > Width())
        at.x = std::max(0, std::min<int>(at.x, GetSystemMetrics(SM_CXSCREEN) - width));
    if (Vertical) {
        // For a vertical bar the pop-up opens sideways from the bar's top: to the right in layout
        // 1, otherwise to the left. It overlaps the bar by one pixel so that their borders share a
        // line.
        const POINT topLeft = ClientToScreen(POINT{0, 0});
        at.y = topLeft.y;
        at.x = ToolbarLayout() == 1 ? topLeft.x + Width() - 1 : topLeft.x + 1 - width;
    }
    inner->SetBounds(0, 0, width, height);
    // With nothing in the overflow the form stays hidden, but the bar still counts as open and its
    // name label can appear.
    if (height > 0) {
        OverflowForm->SetBounds(at.x, at.y, width, height);
        // Shown without taking the activation from the document.
        ShowWindow(OverflowForm->Handle(), SW_SHOWNOACTIVATE);
    }
    if (names && HasOwnOverflow())
        ShowBarNameLabel(this, RECT{at.x, at.y, at.x + width, at.y + height});
    Invalidate();
    OverflowShowTime = OverflowHideTime = 0;
}

// May be called at any time, and UpdateOverflow does so on each pass for a bar without an
// overflow. The window and the repaint are therefore touched only if the overflow was shown, while
// the hint and both waiting times are always reset.
void TCommandBar::HideOverflow()
{
    if (OverflowShown) {
        HideBarNameLabel(this);
        if (OverflowForm && OverflowForm->HandleAllocated())
            ShowWindow(OverflowForm->Handle(), SW_HIDE);
        OverflowShown = false;
        Invalidate();
    }
    HideExtHint();
    OverflowShowTime = OverflowHideTime = 0;
}

// ---------------------------------------------------------------------------

TExtCommandBarForm::TExtCommandBarForm(TComponent* AOwner, TCommandBar* owner) : TForm(AOwner), Owner(owner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    // The form owns the inner bar and frees it with itself. The flag and the owner are set before
    // the bar gets its parent, so it is already known as an overflow bar when it joins the form.
    InnerBar = new TCommandBar(this);
    InnerBar->IsOverflowBar = true;
    InnerBar->OwnerBar = owner;
    InnerBar->BarIndex = owner->BarIndex;
    InnerBar->SetParent(this);
}

void TExtCommandBarForm::WndProc(TMessage& m)
{
    // Clicking the pop-up must not activate it, or the document window would lose its activation.
    // The base class is left out because its answer would replace this one.
    if (m.Msg == WM_MOUSEACTIVATE) {
        m.Result = MA_NOACTIVATE;
        return;
    }
    TForm::WndProc(m);
}
