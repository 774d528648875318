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
    if (TFullListPreviewButtonForm* button = PreviewButtonForm(); button && button->Owner.Control == control) {
        button->Owner = TPreviewOwner{};
        HideWindow(button);
    }
    if (TFullListPreviewForm* preview = FullListPreviewForm(); preview && preview->Owner.Control == control)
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
    if (TMainForm* main = GetMainForm2(); main && main->PreviewButton == this)
        main->PreviewButton = nullptr;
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
    if (TMainForm* main = GetMainForm2(); main && main->ListPreview == this)
        main->ListPreview = nullptr;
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

TFullListPreviewButtonForm* PreviewButtonForm()
{
    TMainForm* main = GetMainForm2();
    return main ? main->PreviewButton : nullptr;
}

TFullListPreviewForm* FullListPreviewForm()
{
    TMainForm* main = GetMainForm2();
    return main ? main->ListPreview : nullptr;
}

void UpdatePreviewButton()
{
    TMainForm* main = GetMainForm2();
    if (!main)
        return;
    TFullListPreviewButtonForm*& button = main->PreviewButton;
    TFullListPreviewForm* const preview = main->ListPreview;
    auto& owners = Owners();
    // Asking the window system costs a round trip: only while an owner shows.
    if (!preview && !Shown(button) &&
        std::none_of(owners.begin(), owners.end(), [](const TPreviewOwner& o) { return Shown(Windowed(o.Control)); }))
        return;
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return;
    // Shown without the activation, the preview hears no focus loss here: it
    // closes once the mouse is over neither it nor its owner.
    if (preview) {
        if (!CursorOver(preview, cursor) && !CursorOver(Windowed(preview->Owner.Control), cursor))
            CloseFullListPreview();
        return;
    }
    if (GetCapture())
        return;
    const HWND under = WindowFromPoint(cursor);
    for (auto it = owners.rbegin(); it != owners.rend(); ++it) {
        if (Shown(button) && (IsWindowOf(under, button) || CursorOver(button, cursor)))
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
        if (!button)
            button = new TFullListPreviewButtonForm(main);
        button->Owner = *it;
        button->PreviewSize = size;
        button->Item = item;
        if (!Shown(button) || button->Left() != at.x || button->Top() != at.y) {
            button->SetBounds(at.x, at.y, button->Width(), button->Height());
            ShowWindow(button->Handle(), SW_SHOWNOACTIVATE);
            // Over a modal dialog the button takes clicks only as its window's.
            SetWindowOwner(button->Handle(), w->Handle());
        }
        return;
    }
    HideWindow(button);
}

void ShowFullListPreview()
{
    TMainForm* main = GetMainForm2();
    if (!main || !main->PreviewButton)
        return;
    TFullListPreviewButtonForm* button = main->PreviewButton;
    HideWindow(button);
    CloseFullListPreview();
    TFullListPreviewForm* preview = main->ListPreview = new TFullListPreviewForm(main);
    preview->Owner = button->Owner;
    preview->Item = button->Item;
    const RECT r = FullPreviewBounds(button->Item, button->PreviewSize, GetMainMonitorWorkArea());
    preview->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    ShowWindow(preview->Handle(), SW_SHOWNOACTIVATE);
    if (auto* owner = Windowed(preview->Owner.Control); owner && owner->HandleAllocated())
        SetWindowOwner(preview->Handle(), owner->Handle());
    preview->Invalidate();
}

void CloseFullListPreview()
{
    TMainForm* main = GetMainForm2();
    if (!main || !main->ListPreview)
        return;
    TFullListPreviewForm* f = main->ListPreview;
    main->ListPreview = nullptr;
    HideWindow(f);
    // Freed once its message has been handled.
    f->Release();
}
