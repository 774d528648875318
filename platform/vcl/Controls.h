#pragma once
// Controls: every control has bounds, a parent, a caption and the mouse
// events; a windowed control owns a window of the windowing layer whose
// messages go through WndProc; the standard controls host a toolkit
// widget inside that window.
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ModalResult.h"
#include "platform/vcl/VclGraphics.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Messages among the controls themselves.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
// A form has just been shown.
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

namespace zrv::platform {
class HostedWidget; // the toolkit widget inside a standard control
}

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    virtual int ClientWidth() const { return FWidth; }
    virtual int ClientHeight() const { return FHeight; }
    virtual void SetClientSize(int width, int height) { SetBounds(FLeft, FTop, width, height); }
    RECT ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }
    POINT ClientToScreen(POINT p) const;
    POINT ScreenToClient(POINT p) const;

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent visible.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);

    std::u16string Caption() const { return FText; }
    void SetCaption(const std::u16string& s);
    std::u16string Text() const { return GetText(); }
    void SetText(const std::u16string& s) { SetCaption(s); }

    TAlign Align = alNone;
    TColor Color() const { return FColor; }
    virtual void SetColor(TColor c);
    TFont* Font() { return &FFont; }
    bool ParentFont = true;
    std::u16string Hint;
    bool ShowHint = false;
    int HelpContext = 0;
    // Shown at the mouse when the control is right-clicked (a standard
    // control's own menu otherwise).
    TPopupMenu* PopupMenu = nullptr;
    // The mouse cursor over the control: an index of Screen's cursors
    // (0 the window's own).
    int Cursor = 0;

    virtual void Invalidate();
    virtual void Repaint();
    virtual void Click();
    // The form the control stands on, or null.
    TCustomForm* GetParentForm() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

protected:
    virtual std::u16string GetText() const { return FText; }
    virtual void TextChanged() {}
    virtual void FontChanged() {}
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void ParentChanged() {}

    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::u16string FText;
    TColor FColor = clBtnFace;
    TFont FFont;
    friend class TWinControl;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window, made when first asked for (a child needs its parent's).
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int i) const { return FControls[size_t(i)]; }

    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void Invalidate() override;
    void Repaint() override;

    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    bool TabStop = false;
    int TabOrder = 0;
    // Arranges the aligned children in the client area.
    void Realign();

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Sends through the window procedure path of this control.
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);

    // Internal: the toolkit widget inside this control, or null.
    zrv::platform::HostedWidget* Hosted() const { return FHosted; }

protected:
    // The window's parameters; a top-level control leaves parent null.
    virtual void CreateParams(WindowCreateParams& params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Makes the toolkit widget of a standard control (after the window).
    virtual void CreateHosted() {}
    virtual void WndProc(TMessage& m);
    void DefaultHandler(TMessage& m);
    // Key handling: true when the key was taken.
    virtual bool DoKeyDown(WORD& key, TShiftState shift);
    virtual bool DoKeyPress(char16_t& key);
    virtual void DoKeyUp(WORD& key, TShiftState shift);
    // Painting of windows that draw themselves; the default erases.
    virtual void PaintWindow(HDC dc);
    void PaintControls(HDC dc);
    virtual void Resize();

    void TextChanged() override;
    void FontChanged() override;
    void ParentChanged() override;
    void SetHosted(zrv::platform::HostedWidget* w);
    // Frees the child controls (last first).
    void DestroyControls();
    void ApplyColor();

    HWND FHandle = nullptr;
    std::vector<TControl*> FControls;
    zrv::platform::HostedWidget* FHosted = nullptr;
    bool FInResize = false;

private:
    friend class TControl;
    static LRESULT StaticWndProc(TWinControl* self, HWND h, UINT msg, WPARAM w, LPARAM l);
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void UpdateHostedGeometry();
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TControlCanvas* Canvas() { return &FCanvas; }
    TNotifyEvent OnPaint;

protected:
    virtual void Paint();
    void PaintWindow(HDC dc) override;
    TControlCanvas FCanvas;
};

// A control without a window, painted by its parent in the parent's
// paint pass, on the parent's context moved to the control's bounds.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TControlCanvas* Canvas() { return &FCanvas; }
    // Internal: paints on the parent's context.
    void PaintOn(HDC dc);

protected:
    virtual void Paint() {}
    TControlCanvas FCanvas;
};

// The control a window handle belongs to, or null.
TWinControl* FindControl(HWND hwnd);
// The control that has the keyboard focus, or null.
TWinControl* FindFocusedControl();
