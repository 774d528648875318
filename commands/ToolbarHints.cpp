// The extended tooltip and the bar-name label of the toolbars.
#include "commands/ToolbarHints.h"

#include <algorithm>
#include <memory>

#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "editing/Bookmarks.h"
#include "document/Formats.h"
#include "document/Lists.h"
#include "document/Selection.h"
#include "foundation/Colors.h"
#include "foundation/MarkupViewer.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/WinGdi.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"

namespace {

// Shows and places two small pop-ups owned by the command bar band: rich text for a hovered
// command, and a bar's name below its pop-up. Repeated ticks drive the tooltip: ExtHintTick waits
// out the hover delay, fills and sizes the viewer, and on later ticks hides the window once the
// cursor has left the hovered control. The label is shown and hidden by direct calls. Each window
// remembers the bar it serves, and a hide request for another bar does nothing. Without a band
// neither window is made or shown.
constexpr LRESULT MA_NOACTIVATE = 3;

class THintForm : public TForm {
public:
    explicit THintForm(TComponent* AOwner) : TForm(AOwner)
    {
        BorderStyle = bsNone;
        FormStyle = fsStayOnTop;
    }
    // The bar it shows for.
    TCommandBar* Bar = nullptr;
    // Hidden when it shows for the bar.
    void HideFor(const TCommandBar* bar)
    {
        if (Bar != bar)
            return;
        // A form that has no window yet has nothing to hide.
        if (HandleAllocated())
            ShowWindow(Handle(), SW_HIDE);
        // ExtHintTick compares this with its bar, so clearing it lets the tooltip come up again
        // for the same bar.
        Bar = nullptr;
    }

protected:
    void WndProc(TMessage& m) override
    {
        // A click must not take the activation away from the window being edited. The mouse
        // message itself still arrives, which the label needs for its click.
        if (m.Msg == WM_MOUSEACTIVATE) {
            m.Result = MA_NOACTIVATE;
            return;
        }
        TForm::WndProc(m);
    }
};

class TCommandBarExtHintWindow : public THintForm {
public:
    explicit TCommandBarExtHintWindow(TComponent* AOwner) : THintForm(AOwner)
    {
        Viewer = new TRichViewer(this);
        Viewer->Margin = ScaleInner();
        Viewer->SetParent(this);
    }
    // 4 pixels at 96 DPI, 5 at 120, 6 at 144. ExtHintWidth computes the same value for its steps.
    static int ScaleInner() { return 4 * ToolbarMetrics().Dpi / 96; }
    TRichViewer* Viewer = nullptr;
};

// The label: a panel that paints the bar's name.
class TLabelPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::u16string Text;
    bool TopLine = false;

protected:
    void PaintWindow(HDC dc) override
    {
        RECT r{0, 0, ClientWidth(), ClientHeight()};
        FillRectColor(dc, r, 0xF0F0F0);
        // Left, right and bottom edges are drawn in any case; the top stays open because the label
        // joins the pop-up right above it, unless TopLine asks for it.
        HBRUSH grey = CreateSolidBrush(0x808080);
        RECT line{0, 0, 1, r.bottom};
        FillRect(dc, &line, grey);
        line = RECT{r.right - 1, 0, r.right, r.bottom};
        FillRect(dc, &line, grey);
        line = RECT{0, r.bottom - 1, r.right, r.bottom};
        FillRect(dc, &line, grey);
        if (TopLine) {
            line = RECT{0, 0, r.right, 1};
            FillRect(dc, &line, grey);
        }
        DeleteObject(grey);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        RECT text{0, TCommandBarExtHintWindow::ScaleInner(), r.right, r.bottom};
        // The flags must match those ShowBarNameLabel measures with, or the text will not fit its
        // box. DT_NOPREFIX keeps the "&" of the footnote and endnote label visible.
        DrawTextW(dc, Text.c_str(), int(Text.size()), &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_LBUTTONUP && Bar && Bar->OnClick) {
            // A click on the label is a click of its bar.
            Bar->OnClick(Bar);
            return;
        }
        TCustomControl::WndProc(m);
    }

public:
    TCommandBar* Bar = nullptr;
};

class TCommandBarCatHintWindow : public THintForm {
public:
    explicit TCommandBarCatHintWindow(TComponent* AOwner) : THintForm(AOwner)
    {
        Panel = new TLabelPanel(this);
        Panel->SetParent(this);
    }
    TLabelPanel* Panel = nullptr;
    RECT LabelRect{};
};

// One of the band's hint windows (made when make is set); the bars of no
// band show none.
template <class TWindow>
TWindow* BandHintWindow(std::unique_ptr<TForm> TCommandBarBand::*slot, bool make)
{
    // The slot is a member pointer, so one function serves both windows. The cast holds because
    // each wrapper below pairs its slot with one window type.
    TCommandBarBand* band = GetCommandBarBand();
    if (!band)
        return nullptr;
    // A reference, so that a new window is stored in the band itself. It gets no owner component,
    // which leaves the band's pointer as its owner.
    std::unique_ptr<TForm>& window = band->*slot;
    if (!window && make)
        window = std::make_unique<TWindow>(nullptr);
    return static_cast<TWindow*>(window.get());
}

// Without make the result is null until the first show, so ticks and hide calls do not create a
// window.
TCommandBarExtHintWindow* ExtHintWindow(bool make = false)
{
    return BandHintWindow<TCommandBarExtHintWindow>(&TCommandBarBand::ExtHint, make);
}

TCommandBarCatHintWindow* BarLabelWindow(bool make = false)
{
    return BandHintWindow<TCommandBarCatHintWindow>(&TCommandBarBand::BarLabel, make);
}

// The primary screen, with its origin at 0,0; both pop-ups are fitted to this rectangle.
RECT MonitorRect()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Line counter for ExtHintWidth. It really resizes the viewer, so the viewer is left at the last
// width tried.
int32_t ViewerLines(int32_t width, void* data)
{
    auto* viewer = static_cast<TRichViewer*>(data);
    viewer->SetBounds(0, 0, width, viewer->Height() > 0 ? viewer->Height() : 100);
    return viewer->LineCount();
}

} // namespace

// Zero does not mean at once: ExtHintTick gives up when it gets it.
uint32_t ExtHintDelay(uint8_t mode) { return mode == ttAdvanced ? 500 : mode == ttDelayedAdvanced ? 3000 : 0; }

int32_t ExtHintWidth(int32_t (*lineCount)(int32_t width, void* data), void* data)
{
    const int dpi = ToolbarMetrics().Dpi;
    // At 96 DPI the step is 4 and the lower limit 104; at 120 DPI they are 5 and 130.
    const int32_t inner = 4 * dpi / 96, least = inner + 100 * dpi / 96;
    int32_t width = 300 * dpi / 96;
    // The line count at full width is the yardstick. If a text keeps it at 200 but needs another
    // line at 196, the result is 200.
    const int32_t lines = lineCount(width, data);
    while (width - inner >= least) {
        if (lineCount(width - inner, data) > lines)
            break;
        width -= inner;
    }
    return width;
}

TCommandBar* ExtHintBar()
{
    const TCommandBarExtHintWindow* hint = ExtHintWindow();
    return hint && hint->Visible() ? hint->Bar : nullptr;
}

void HideExtHintOf(TCommandBar* bar)
{
    if (TCommandBarExtHintWindow* hint = ExtHintWindow())
        hint->HideFor(bar);
}

void ExtHintTick(TCommandBar* bar, uint32_t now)
{
    TCommandBarExtHintWindow* hint = ExtHintWindow();
    // First state: the pointer rests on this bar and the tooltip does not serve it yet. Once it
    // does, this branch is skipped, so the text is not rebuilt on each tick.
    if (bar->HoverStart > 0 && (!hint || hint->Bar != bar)) {
        const uint32_t delay = ExtHintDelay(bar->TooltipMode);
        // A held mouse capture means a press or drag is under way, and the tooltip stays away.
        if (delay == 0 || now - bar->HoverStart < delay || GetCapture())
            return;
        // HoverStart is not touched here, so a later tick tries again once the menu is closed.
        if (ToolbarMenuActive()) {
            HideExtHintOf(bar);
            return;
        }
        hint = ExtHintWindow(true);
        if (!hint)
            return;
        // The one window may still serve another bar; it is released before this bar takes it
        // over.
        HideExtHintOf(hint->Bar);
        hint->Bar = bar;
        int32_t help = 0;
        hint->Viewer->SetText(GetCommandRichHint(bar->HoverCommand, help));
        const int32_t width = ExtHintWidth(ViewerLines, hint->Viewer);
        // The width search may have ended on a rejected, narrower width. The viewer is laid out
        // again so that the line count below belongs to the chosen width.
        ViewerLines(width, hint->Viewer);
        const int32_t height =
            2 * hint->Viewer->Margin + hint->Viewer->LineCount() * hint->Viewer->LineHeight();
        hint->Viewer->SetBounds(0, 0, width, height);
        const RECT mon = MonitorRect();
        const int gap = ToolbarMetrics().DoubleGap;
        const POINT topLeft = bar->ClientToScreen(POINT{0, 0});
        // Right of the bar, else left of it. On a screen 1920 wide, a bar at 1800 with width 100,
        // gap 8 and a tooltip of 300 would reach 2208, so x becomes 1492.
        int x = topLeft.x + gap + bar->Width();
        if (x + width > mon.right)
            x = topLeft.x - gap - width;
        int y = topLeft.y + (bar->HintBesideBar ? 0 : gap + bar->Height());
        // An open overflow pop-up would be covered, so the tooltip goes below it instead.
        if (bar->OverflowShown && bar->OverflowForm)
            y = bar->OverflowForm->Top() + bar->OverflowForm->Height() + gap;
        if (y + height > mon.bottom)
            y = topLeft.y - gap - height;
        x = std::max<int>(x, mon.left);
        hint->SetBounds(x, y, width, height);
        ShowWindow(hint->Handle(), SW_SHOWNOACTIVATE);
        return;
    }
    // Second state: the cursor position is polled, so leaving is noticed even if the control gets
    // no mouse message. A point at exactly the width or height is already outside.
    if (hint && hint->Bar == bar && bar->HoverControl) {
        POINT cursor{};
        GetCursorPos(&cursor);
        const POINT p = bar->HoverControl->ScreenToClient(cursor);
        if (p.x < 0 || p.y < 0 || p.x >= bar->HoverControl->Width() || p.y >= bar->HoverControl->Height())
            HideExtHintOf(bar);
    }
}

std::u16string BarLabelText(int bar, const TBarLabelCounts& c, bool withDocument)
{
    std::u16string name = BarCatalogue[bar].Name;
    if (!withDocument)
        return name;
    // The cases are indexes into BarCatalogue. A count shows from two upwards: three pictures give
    // "Pictures (3)", one gives the plain name. Bar 24 shows both its counts whatever they are.
    switch (bar) {
    case 11: return c.Hyperlinks > 1 ? Format(u"Hyperlinks (%d)", {c.Hyperlinks}) : name;
    case 16: return c.OutlineList ? u"Bulleted\rOutline List" : name;
    case 17: return c.OutlineList ? u"Numbered\rOutline List" : name;
    case 20: return c.Pictures > 1 ? Format(u"Pictures (%d)", {c.Pictures}) : name;
    case 21: return c.HorizontalLines > 1 ? Format(u"Horizontal\rLines (%d)", {c.HorizontalLines}) : name;
    case 22: return c.Footnotes > 1 ? Format(u"Footnotes (%d)", {c.Footnotes}) : name;
    case 23: return c.Endnotes > 1 ? Format(u"Endnotes (%d)", {c.Endnotes}) : name;
    case 24: return Format(u"Footnotes (%d) &\rEndnotes (%d)", {c.Footnotes, c.Endnotes});
    case 28: return c.DropCaps > 1 ? Format(u"Drop Caps (%d)", {c.DropCaps}) : name;
    default: return name;
    }
}

TBarLabelCounts CollectBarLabelCounts(TDoc* doc)
{
    TBarLabelCounts c;
    if (!doc)
        return c;
    c.Pictures = CollectSelectedShapes(*doc, nullptr, nullptr, 1);
    c.HorizontalLines = CollectSelectedShapes(*doc, nullptr, nullptr, 2);
    auto count = [doc](TSelectionObjectList which) { return int32_t(SelectedObjectsOf(*doc, which).size()); };
    c.Hyperlinks = count(soHyperlinks);
    c.Footnotes = count(soFootnotes);
    c.Endnotes = count(soEndnotes);
    c.DropCaps = count(soDropCaps);
    const TParFormat& f = doc->CurParFormat;
    // An undefined attribute is ruled out before its value is used; then a zero handle means no
    // list, and the handle lookup may still find none. In all these cases OutlineList stays false.
    if (!IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList))
        if (const TAutoList* list = ListOfHandle(GetParAttr(f, ppList)))
            c.OutlineList = list->Kind() == 2;
    return c;
}

std::u16string GetBarLabelText(int bar)
{
    TDoc* doc = GetCommandTargetDoc();
    // While toolbars are being customized the plain catalogue name is used and nothing is counted.
    const bool withDocument = doc && !ToolbarCustomizing();
    return BarLabelText(bar, withDocument ? CollectBarLabelCounts(doc) : TBarLabelCounts(), withDocument);
}

void ShowBarNameLabel(TCommandBar* bar, const RECT& popup)
{
    TCommandBarCatHintWindow* label = BarLabelWindow(true);
    if (!label)
        return;
    // The form's Bar decides which hide request applies; the panel's Bar receives the click.
    label->Bar = bar;
    label->Panel->Bar = bar;
    label->Panel->Text = GetBarLabelText(bar->BarIndex);
    // With an empty pop-up rectangle there is nothing above a vertical bar's label to close its
    // frame.
    label->Panel->TopLine = bar->Vertical && popup.bottom <= popup.top;
    const int inner = TCommandBarExtHintWindow::ScaleInner();
    const RECT mon = MonitorRect();
    HDC dc = GetDC(nullptr);
    // Text may wrap between the pop-up's left edge and the screen's right edge; the minimum of 1
    // keeps the rectangle from being empty or reversed.
    RECT r{0, 0, std::max<LONG>(1, mon.right - popup.left), 0};
    DrawTextW(dc, label->Panel->Text.c_str(), int(label->Panel->Text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ReleaseDC(nullptr, dc);
    // At least as wide as the pop-up: text 90 wide with margins of 4 needs 98, but a pop-up of 150
    // makes it 150.
    int width = std::max<int>(r.right - r.left + 2 * inner, popup.right - popup.left);
    const int height = r.bottom - r.top + 2 * inner;
    // Moved left to end on the screen: width 150 at 1850 on a 1920 screen starts at 1770. The next
    // step gives the left edge priority when both cannot fit.
    int left = std::min<int>(popup.left, mon.right - width);
    left = std::max<int>(left, mon.left);
    label->LabelRect = RECT{left, popup.bottom, left + width, popup.bottom + height};
    label->SetBounds(left, popup.bottom, width, height);
    label->Panel->SetBounds(0, 0, width, height);
    // Text and TopLine can change while the size stays the same, so a repaint is requested
    // explicitly.
    label->Panel->Invalidate();
    ShowWindow(label->Handle(), SW_SHOWNOACTIVATE);
}

void HideBarNameLabel(TCommandBar* bar)
{
    if (TCommandBarCatHintWindow* label = BarLabelWindow())
        label->HideFor(bar);
}

void FreeToolbarHintWindows()
{
    // Resetting leaves the slots empty, so the next show simply makes new windows.
    if (TCommandBarBand* band = GetCommandBarBand()) {
        band->ExtHint.reset();
        band->BarLabel.reset();
    }
}
