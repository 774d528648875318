#include "shell/FullListPreview.h"

#include <algorithm>
#include <vector>

#include "commands/ToolbarImages.h"
#include "foundation/BaseForms.h"
#include "foundation/Imaging.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "platform/WindowOwner.h"
#include "shell/ControlBoard.h"
#include "shell/Main.h"

namespace {

constexpr int32_t FullPreviewImage = 1000000024;
constexpr LRESULT MaNoActivate = 3;

std::vector<TPreviewOwner>& Owners()
{
    static std::vector<TPreviewOwner> owners;
    return owners;
}

TFullListPreviewButtonForm* g_button = nullptr;
TFullListPreviewForm* g_preview = nullptr;

bool IsWindowOf(HWND hwnd, TWinControl* control)
{
    return control && control->HandleAllocated() && hwnd == control->Handle();
}

// The windowed control an owner's control paints in.
TWinControl* Windowed(TControl* c)
{
    if (auto* w = dynamic_cast<TWinControl*>(c))
        return w;
    return c ? c->Parent() : nullptr;
}

// Shown without the activation, a form's own flag stays off.
bool Shown(TWinControl* w) { return w && w->HandleAllocated() && IsWindowVisible(w->Handle()); }

void HideWindow(TWinControl* w)
{
    if (Shown(w))
        ShowWindow(w->Handle(), SW_HIDE);
}

bool CursorOver(TWinControl* w, POINT screen)
{
    if (!Shown(w))
        return false;
    const POINT c = w->ScreenToClient(screen);
    return c.x >= 0 && c.y >= 0 && c.x < w->Width() && c.y < w->Height();
}

} // namespace

// The button of the button form: the picture on the bar colour.
class TPreviewButton : public TGraphicControl {
public:
    explicit TPreviewButton(TComponent* AOwner) : TGraphicControl(AOwner) {}

protected:
    void Paint() override
    {
        TControlCanvas* c = Canvas();
        const COLORREF back = ToolbarColors().BarColor;
        c->Brush.SetColor(TColor(back));
        c->FillRect(RECT{0, 0, Width(), Height()});
        const int w = ScaleByDpi(20), h = ScaleByDpi(19);
        const int x = (Width() - w) / 2, y = (Height() - h) / 2;
        DrawToolbarPicture(c, FullPreviewImage, RECT{x, y, x + w, y + h}, back);
    }
};

void RegisterPreviewOwner(const TPreviewOwner& owner)
{
    UnregisterPreviewOwner(owner.Control);
    Owners().push_back(owner);
}

void UnregisterPreviewOwner(TControl* control)
{
    auto& owners = Owners();
    owners.erase(std::remove_if(owners.begin(), owners.end(),
                                [control](const TPreviewOwner& o) { return o.Control == control; }),
                 owners.end());
    if (g_button && g_button->Owner.Control == control) {
        g_button->Owner = TPreviewOwner{};
        HideWindow(g_button);
    }
    if (g_preview && g_preview->Owner.Control == control)
        CloseFullListPreview();
}

void InstallFullListPreview()
{
    FullPreviewHooks().Register = RegisterPreviewOwner;
    FullPreviewHooks().Unregister = UnregisterPreviewOwner;
}

// ---- the button ------------------------------------------------------------------------------------

TFullListPreviewButtonForm::TFullListPreviewButtonForm(TComponent* AOwner) : TForm(AOwner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    // Even or odd like the picture, so that it stands in the middle.
    int size = ScaleByDpi(26);
    if ((size - ScaleByDpi(20)) % 2)
        ++size;
    Button = new TPreviewButton(this);
    Button->SetParent(this);
    Button->SetBounds(0, 0, size, size);
    Button->Hint = u"Full preview";
    Button->ShowHint = true;
    Button->OnClick = [](TObject*) { ShowFullListPreview(); };
    SetClientSize(size, size);
}

TFullListPreviewButtonForm::~TFullListPreviewButtonForm()
{
    if (g_button == this)
        g_button = nullptr;
}

void TFullListPreviewButtonForm::WndProc(TMessage& m)
{
    if (m.Msg == WM_MOUSEACTIVATE) {
        m.Result = MaNoActivate;
        return;
    }
    TForm::WndProc(m);
}

// ---- the preview -----------------------------------------------------------------------------------

TFullListPreviewForm::TFullListPreviewForm(TComponent* AOwner) : TForm(AOwner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
}

TFullListPreviewForm::~TFullListPreviewForm()
{
    if (g_preview == this)
        g_preview = nullptr;
}

void TFullListPreviewForm::PaintWindow(HDC dc)
{
    const RECT inner{1, 1, ClientWidth() - 1, ClientHeight() - 1};
    if (Owner.Paint)
        Owner.Paint(dc, inner, Item);
    RECT frame{0, 0, ClientWidth(), ClientHeight()};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &frame, brush);
    DeleteObject(brush);
}

void TFullListPreviewForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_MOUSEACTIVATE:
        m.Result = MaNoActivate;
        return;
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        CloseFullListPreview();
        return;
    case WM_ACTIVATE:
        if (LOWORD(m.WParam) == WA_INACTIVE) {
            CloseFullListPreview();
            return;
        }
        break;
    default: break;
    }
    TForm::WndProc(m);
}

RECT FullPreviewBounds(const TPreviewItem& item, SIZE size, const RECT& work)
{
    const int32_t w = size.cx + 2, h = size.cy + 2;
    int32_t left = item.Left - 1, top = item.Top - size.cy - 1;
    if (left + w > work.right)
        left -= w;
    else
        left = std::max<int32_t>(left, work.left);
    if (top + h > work.bottom)
        top -= h;
    else
        top = std::max<int32_t>(top, work.top);
    return RECT{left, top, left + w, top + h};
}

TFullListPreviewButtonForm* PreviewButtonForm() { return g_button; }
TFullListPreviewForm* FullListPreviewForm() { return g_preview; }

void UpdatePreviewButton()
{
    auto& owners = Owners();
    // Asking the window system costs a round trip: only while an owner shows.
    if (!g_preview && !Shown(g_button) &&
        std::none_of(owners.begin(), owners.end(), [](const TPreviewOwner& o) { return Shown(Windowed(o.Control)); }))
        return;
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return;
    // Shown without the activation, the preview hears no focus loss here: it
    // closes once the mouse is over neither it nor its owner.
    if (g_preview) {
        if (!CursorOver(g_preview, cursor) && !CursorOver(Windowed(g_preview->Owner.Control), cursor))
            CloseFullListPreview();
        return;
    }
    if (GetCapture())
        return;
    const HWND under = WindowFromPoint(cursor);
    for (auto it = owners.rbegin(); it != owners.rend(); ++it) {
        if (Shown(g_button) && (IsWindowOf(under, g_button) || CursorOver(g_button, cursor)))
            return;
        TWinControl* w = Windowed(it->Control);
        if (!w || !IsWindowOf(under, w) || !it->Control->Visible() || !it->Query)
            continue;
        const POINT client = it->Control->ScreenToClient(cursor);
        POINT at{};
        SIZE size{};
        TPreviewItem item;
        if (!it->Query(client, at, size, item))
            continue;
        if (!g_button)
            g_button = new TFullListPreviewButtonForm(GetMainForm2());
        g_button->Owner = *it;
        g_button->PreviewSize = size;
        g_button->Item = item;
        if (!Shown(g_button) || g_button->Left() != at.x || g_button->Top() != at.y) {
            g_button->SetBounds(at.x, at.y, g_button->Width(), g_button->Height());
            ShowWindow(g_button->Handle(), SW_SHOWNOACTIVATE);
            // Over a modal dialog the button takes clicks only as its window's.
            SetWindowOwner(g_button->Handle(), w->Handle());
        }
        return;
    }
    HideWindow(g_button);
}

void ShowFullListPreview()
{
    if (!g_button)
        return;
    HideWindow(g_button);
    CloseFullListPreview();
    g_preview = new TFullListPreviewForm(GetMainForm2());
    g_preview->Owner = g_button->Owner;
    g_preview->Item = g_button->Item;
    const RECT r = FullPreviewBounds(g_button->Item, g_button->PreviewSize, GetMainMonitorWorkArea());
    g_preview->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    ShowWindow(g_preview->Handle(), SW_SHOWNOACTIVATE);
    if (auto* owner = Windowed(g_preview->Owner.Control); owner && owner->HandleAllocated())
        SetWindowOwner(g_preview->Handle(), owner->Handle());
    g_preview->Invalidate();
}

void CloseFullListPreview()
{
    if (!g_preview)
        return;
    TFullListPreviewForm* f = g_preview;
    g_preview = nullptr;
    HideWindow(f);
    // Freed once its message has been handled.
    f->Release();
}
