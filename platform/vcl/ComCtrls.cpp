/*
 * Implements a slider, tabbed pages, push-down buttons, an image list and a pair of arrows over Qt
 * widgets and GDI drawing. The slider and the page control hold their state in their own fields
 * and push it into the hosted Qt widget, which may not exist yet; creating the widget pushes it
 * again. Qt signals bring user input back, and FUpdating marks the pushes so that the signals they
 * cause are not taken for input. Sheets and their page control point at each other, so either one
 * cuts the link when it goes.
 */
#include "platform/vcl/ComCtrls.h"

#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclInternal.h"

using zrv::platform::ControlWidget;
using zrv::platform::HostedWidget;

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner)
{
    TabStop = true;
    FWidth = 150;
    FHeight = 45;
}

void TTrackBar::CreateHosted()
{
    auto* s = new QSlider(Orientation == trVertical ? Qt::Vertical : Qt::Horizontal, ControlWidget(this));
    s->setTickPosition(QSlider::TicksBelow);
    SetHosted(new HostedWidget(s));
    Apply();
    // Moves by the user arrive here. The position is stored before OnChange runs, so a handler
    // reads the new value.
    QObject::connect(s, &QSlider::valueChanged, [this](int v) {
        if (FUpdating)
            return;
        FPosition = v;
        if (OnChange)
            OnChange(this);
    });
}

void TTrackBar::Apply()
{
    if (auto* s = Hosted() ? static_cast<QSlider*>(Hosted()->widget) : nullptr) {
        // Setting the range can make the slider clamp its old value and signal it; unguarded, that
        // value would overwrite FPosition before it is pushed below.
        FUpdating = true;
        s->setRange(FMin, FMax);
        s->setTickInterval(std::max(1, Frequency));
        s->setPageStep(std::max(1, PageSize));
        s->setValue(FPosition);
        FUpdating = false;
    }
}

void TTrackBar::SetRange(int min, int max)
{
    FMin = min;
    // std::clamp in SetPosition needs min <= max, so SetRange(5, 3) becomes 5 to 5. The position
    // is then pulled into the new range, which raises OnChange if it moves; the last Apply is for
    // when it does not.
    FMax = std::max(min, max);
    SetPosition(FPosition);
    Apply();
}

void TTrackBar::SetPosition(int v)
{
    v = std::clamp(v, FMin, FMax);
    if (v == FPosition)
        return;
    FPosition = v;
    Apply();
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) { FVisible = false; }

// Leaves the page list while the sheet can still be compared and the control stops laying it out.
TTabSheet::~TTabSheet()
{
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* p)
{
    if (p == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    // Link and parent are set before InsertPage, because inserting lays the sheets out at once and
    // places this one in its new parent's client area.
    FPageControl = p;
    SetParent(p);
    if (p)
        p->InsertPage(this);
}

int TTabSheet::PageIndex() const
{
    if (!FPageControl)
        return -1;
    for (int i = 0; i < FPageControl->PageCount(); ++i)
        if (FPageControl->Pages(i) == this)
            return i;
    return -1;
}

void TTabSheet::TextChanged()
{
    TWinControl::TextChanged();
    if (FPageControl)
        FPageControl->PageCaptionChanged(this);
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    TabStop = true;
    FWidth = 289;
    FHeight = 193;
}

TPageControl::~TPageControl()
{
    // Sheets can outlive this destructor body; with the link cut, their own destructors do not
    // call RemovePage on a control that is gone.
    for (TTabSheet* p : FPages)
        p->FPageControl = nullptr;
    FPages.clear();
}

void TPageControl::CreateHosted()
{
    auto* bar = new QTabBar(ControlWidget(this));
    bar->setDrawBase(true);
    SetHosted(new HostedWidget(bar));
    Reload();
    QObject::connect(bar, &QTabBar::currentChanged, [this](int i) {
        if (!FUpdating)
            ChangeActivePage(i);
    });
}

// Common path for a click on a tab and for the keyboard, with OnChanging able to refuse.
bool TPageControl::ChangeActivePage(int i)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow) {
        // After a click the bar already shows the new tab; rebuilding it from the unchanged
        // FActive puts the old one back.
        Reload();
        return false;
    }
    FActive = i;
    // The bar differs from i when the change came from the keyboard; it is moved under the guard
    // so that this method is not entered a second time.
    if (auto* bar = Hosted() ? static_cast<QTabBar*>(Hosted()->widget) : nullptr; bar && bar->currentIndex() != i) {
        FUpdating = true;
        bar->setCurrentIndex(i);
        FUpdating = false;
    }
    LayoutSheets();
    if (OnChange)
        OnChange(this);
    return true;
}

// Steps to the nearest page with a visible tab, wrapping at the ends. Returns true once there is
// such a page, even if OnChanging then refuses it.
bool TPageControl::SelectNextPage(bool forward)
{
    const int n = PageCount();
    int i = FActive;
    for (int tried = 0; tried < n; ++tried) {
        // Adding n - 1 steps back without going negative: of 3 pages, backward from 0 gives (0 +
        // 2) % 3 = 2. With no active page the search starts at the first or last page.
        i = i < 0 ? (forward ? 0 : n - 1) : (i + (forward ? 1 : n - 1)) % n;
        if (i == FActive || FPages[size_t(i)]->TabVisible)
            break;
    }
    if (i < 0 || i == FActive || !FPages[size_t(i)]->TabVisible)
        return false;
    // Worked out before the change, since ActivePage names another sheet afterwards. Focus inside
    // the old sheet would otherwise stay on a page that gets hidden.
    bool focusOnPage = false;
    if (TTabSheet* old = ActivePage())
        for (TControl* c = FindFocusedControl(); c && !focusOnPage; c = c->Parent())
            focusOnPage = c == old;
    if (ChangeActivePage(i) && focusOnPage)
        if (TCustomForm* form = GetParentForm())
            form->SelectNext(this, true);
    return true;
}

bool TurnPageByKey(TCustomForm& form, bool dialog, bool forward)
{
    const auto usable = [&](TPageControl* p) {
        return p && p->Showing() && p->Enabled() && p->GetParentForm() == &form;
    };
    // Going up from the focus, the innermost usable page control decides, even when it has no
    // other page to turn to.
    for (TControl* c = FindFocusedControl(); c; c = c->Parent())
        if (auto* p = dynamic_cast<TPageControl*>(c); usable(p))
            return p->SelectNextPage(forward);
    if (!dialog)
        return false;
    // Without the focus in one, a dialog's page control turns when it has
    // just one with tabs.
    TPageControl* only = nullptr;
    int found = 0;
    // Hidden controls are skipped with all they contain, so page controls on inactive sheets do
    // not count. The walk stops at the second match, as two are already ambiguous.
    std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount() && found < 2; ++i)
            if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i)); w && w->Visible()) {
                auto* p = dynamic_cast<TPageControl*>(w);
                if (usable(p) && p->AnyTabVisible()) {
                    only = p;
                    ++found;
                }
                walk(w);
            }
    };
    walk(&form);
    return found == 1 && only->SelectNextPage(forward);
}

void TPageControl::Reload()
{
    auto* bar = Hosted() ? static_cast<QTabBar*>(Hosted()->widget) : nullptr;
    if (bar) {
        // Removing and adding tabs moves the bar's current index; without the guard those signals
        // would reach ChangeActivePage and raise events.
        FUpdating = true;
        while (bar->count())
            bar->removeTab(0);
        // Pages without a visible tab still get one, hidden, so that a tab's index equals the
        // page's index in FPages.
        for (TTabSheet* p : FPages)
            bar->setTabVisible(bar->addTab(QString::fromStdU16String(p->Caption())), p->TabVisible);
        bar->setCurrentIndex(FActive);
        // Pages without tabs (a wizard's) fill the whole control.
        bar->setVisible(AnyTabVisible());
        FUpdating = false;
    }
    LayoutSheets();
}

bool TPageControl::AnyTabVisible() const
{
    return std::any_of(FPages.begin(), FPages.end(), [](TTabSheet* p) { return p->TabVisible; });
}

RECT TPageControl::DisplayRect() const
{
    if (!AnyTabVisible() && !FPages.empty())
        return RECT{0, 0, ClientWidth(), ClientHeight()};
    // Before the bar exists its height is taken as 24: a client area of 289 by 193 then gives (2,
    // 26, 287, 191). The std::max calls keep the rectangle from turning inside out in a tiny
    // control.
    int tabs = Hosted() ? Hosted()->widget->sizeHint().height() : 24;
    return RECT{2, tabs + 2, std::max(2, ClientWidth() - 2), std::max(tabs + 2, ClientHeight() - 2)};
}

void TPageControl::LayoutSheets()
{
    if (auto* bar = Hosted() ? Hosted()->widget : nullptr)
        bar->setGeometry(0, 0, ClientWidth(), bar->sizeHint().height());
    RECT r = DisplayRect();
    for (int i = 0; i < PageCount(); ++i) {
        TTabSheet* p = FPages[size_t(i)];
        p->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // Sheets start out hidden; this is where the active one is shown and the others are
        // hidden.
        p->SetVisible(i == FActive);
    }
}

void TPageControl::Resize()
{
    TWinControl::Resize();
    LayoutSheets();
}

void TPageControl::InsertPage(TTabSheet* p)
{
    FPages.push_back(p);
    // The first page becomes active by itself, without OnChange.
    if (FActive < 0)
        FActive = 0;
    Reload();
}

void TPageControl::RemovePage(TTabSheet* p)
{
    auto it = std::find(FPages.begin(), FPages.end(), p);
    if (it == FPages.end())
        return;
    int i = int(it - FPages.begin());
    FPages.erase(it);
    // Keeps the same sheet active where possible. With four pages and page 2 active, removing page
    // 0 makes the index 1; removing page 2 leaves it, so the next sheet moves up. Removing the
    // last remaining page gives -1.
    if (FActive >= PageCount())
        FActive = PageCount() - 1;
    else if (i < FActive)
        --FActive;
    Reload();
}

void TPageControl::PageCaptionChanged(TTabSheet*) { Reload(); }

TTabSheet* TPageControl::ActivePage() const { return FActive >= 0 ? FPages[size_t(FActive)] : nullptr; }

void TPageControl::SetActivePage(TTabSheet* page)
{
    auto it = std::find(FPages.begin(), FPages.end(), page);
    if (it != FPages.end())
        SetActivePageIndex(int(it - FPages.begin()));
}

// Selection by code raises neither OnChanging nor OnChange, unlike ChangeActivePage. An index out
// of range is ignored.
void TPageControl::SetActivePageIndex(int i)
{
    if (i < 0 || i >= PageCount() || i == FActive)
        return;
    FActive = i;
    Reload();
}

// ---------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 23;
    FHeight = 22;
}

void TSpeedButton::SetDown(bool v)
{
    // A button outside a group cannot stay down.
    if (GroupIndex == 0)
        v = false;
    if (v == FDown)
        return;
    if (!v && !AllowAllUp) {
        // One of the group stays down.
        return;
    }
    FDown = v;
    // The siblings' field is written directly, since SetDown(false) would refuse to release a
    // button whose AllowAllUp is off.
    if (v && FParent)
        for (int i = 0; i < FParent->ControlCount(); ++i)
            if (auto* s = dynamic_cast<TSpeedButton*>(FParent->Controls(i)); s && s != this && s->GroupIndex == GroupIndex)
                s->FDown = false, s->Invalidate();
    Invalidate();
}

void TSpeedButton::Click()
{
    if (!FEnabled)
        return;
    // An up button goes down; a down button comes up if AllowAllUp is set and otherwise stays
    // down. The click event follows in each case.
    if (GroupIndex != 0)
        SetDown(!FDown || !AllowAllUp ? true : false);
    TGraphicControl::Click();
}

void TSpeedButton::Paint()
{
    RECT r{0, 0, FWidth, FHeight};
    FCanvas.Brush.SetColor(FDown ? clBtnHighlight : FColor);
    FCanvas.FillRect(r);
    if (FDown || !Flat)
        DrawEdge(FCanvas.Handle(), &r, FDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (!FText.empty()) {
        FCanvas.Brush.SetStyle(bsClear);
        if (!FEnabled)
            FCanvas.Font.SetColor(clGrayText);
        FCanvas.DrawText(FText, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// ---------------------------------------------------------------------------

TImageList::TImageList(TComponent* AOwner, int width, int height)
    : TComponent(AOwner), FWidth(std::max(1, width)), FHeight(std::max(1, height))
{
}

TImageList::~TImageList() { Clear(); }

// Stores a copy, so the caller keeps its bitmap. The size must match the list's exactly, or the
// result is -1.
int TImageList::Add(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth != FWidth || bm.bmHeight != FHeight)
        return -1;
    HBITMAP copy = CreateCompatibleBitmap(nullptr, FWidth, FHeight);
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    HGDIOBJ os = SelectObject(src, bitmap), od = SelectObject(dst, copy);
    BitBlt(dst, 0, 0, FWidth, FHeight, src, 0, 0, SRCCOPY);
    // The bitmaps are selected out before the contexts go, leaving the copy free to be selected
    // again by Draw.
    SelectObject(src, os);
    SelectObject(dst, od);
    DeleteDC(src);
    DeleteDC(dst);
    FImages.push_back(copy);
    return Count() - 1;
}

// Later images move down by one, so indexes held elsewhere beyond this one change meaning.
void TImageList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    DeleteObject(FImages[size_t(index)]);
    FImages.erase(FImages.begin() + index);
}

void TImageList::Clear()
{
    for (HBITMAP b : FImages)
        DeleteObject(b);
    FImages.clear();
}

void TImageList::Draw(HDC dc, int x, int y, int index) const
{
    if (!dc || index < 0 || index >= Count())
        return;
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, FImages[size_t(index)]);
    // Pixels equal to TransparentColor are left out, so the target shows through there.
    TransparentBlt(dc, x, y, FWidth, FHeight, src, 0, 0, FWidth, FHeight, TransparentColor);
    SelectObject(src, old);
    DeleteDC(src);
}

// ---------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner)
{
    FWidth = 17;
    FHeight = 21;
}

void TUpDown::ClickArrow(TUDBtnType button)
{
    if (OnArrowClick)
        OnArrowClick(this, button);
}

void TUpDown::CreateHosted()
{
    auto* box = new QWidget(ControlWidget(this));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (TUDBtnType b : {btNext, btPrev}) {
        auto* arrow = new QToolButton(box);
        arrow->setArrowType(b == btNext ? Qt::UpArrow : Qt::DownArrow);
        // Holding an arrow down repeats its clicked signal, and so OnArrowClick.
        arrow->setAutoRepeat(true);
        // The arrows do not take the focus, so a field being edited keeps it while they are
        // clicked.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
        QObject::connect(arrow, &QToolButton::clicked, [this, b] { ClickArrow(b); });
    }
    SetHosted(new HostedWidget(box));
}
