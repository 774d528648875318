#pragma once
// Forms: top-level windows with border styles and positions, shown
// modeless or modal, closed through their close query; the screen object.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
using TBorderIcons = uint8_t;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;
constexpr TBorderIcons biHelp = 8;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TButton;
class TMainMenu;

// A form's Left, Top, Width and Height are those of its client area: the
// window manager draws the frame and tells its size only once it shows.
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    // Border style, icons, form style and position take effect when the
    // window is made or next shown.
    TFormBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FormStyle = fsNormal;
    TPosition Position = poDesigned;
    bool KeyPreview = false;

    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientSize(int width, int height) override;
    void SetClientWidth(int w) { SetClientSize(w, ClientHeight()); }
    void SetClientHeight(int h) { SetClientSize(ClientWidth(), h); }

    void Show();
    void Hide() { SetVisible(false); }
    void SetVisible(bool v) override;
    // Runs a modal loop until ModalResult is set (and the close query
    // agrees) or the application ends; returns the result (mrCancel when the
    // application ended the loop).
    virtual int ShowModal();
    bool Modal() const { return FModal; }
    int ModalResult = mrNone;
    // Asks OnCloseQuery, then OnClose, then hides, minimises or frees.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the message queue reaches it again.
    void Release();
    void BringToFront();
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* c);
    // Focus to the next (or previous) control in tab order.
    void SelectNext(TWinControl* current, bool forward);
    // Enter, Escape and Tab as a dialog handles them; true when taken.
    virtual bool DialogKey(WORD key, TShiftState shift);
    // The access key of a modal form's button ("&Yes"): with Alt from any
    // control, alone from a control that takes no characters; true when a
    // button was pressed.
    bool DialogChar(char16_t key, TWinControl* from, bool alt);

    // Places the form as Position asks (done by Show and ShowModal).
    void ApplyPosition();
    bool Active() const;

    TControlCanvas* Canvas() { return &FCanvas; }

    // The multiple-document area of an fsMDIForm (made with its window), or
    // null. An fsMDIChild form lives in the main form's area.
    HWND ClientHandle() const { return FClientHandle; }

    // The menu shown as the window's menu bar above the client area; the
    // client size stays as it was.
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* menu, bool rebuild = false);
    // A key of the menu: a shortcut runs its item, Alt with an access key
    // opens that drop-down menu; true when taken.
    bool IsShortCut(WORD key, TShiftState shift);
    // The menu bar takes the keyboard (F10); a document window's goes to
    // the main window's bar.
    bool ActivateMenuBar();
    // Alt alone or F10 went down in one of the form's controls and nothing
    // took it: its release gives the menu bar the keyboard.
    bool MenuKeyArmed = false;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // Internal: the buttons of the form that answer Enter and Escape.
    void RegisterButton(TButton* b);
    void UnregisterButton(TButton* b);

protected:
    void CreateParams(WindowCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& m) override;
    void PaintWindow(HDC dc) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    // What a modal loop does when ModalResult is set: false keeps it open.
    virtual bool CloseModal();
    void ApplyWindowFlags();

    void AttachMenu();
    TWinControl* FActiveControl = nullptr;
    TMainMenu* FMenu = nullptr;
    std::vector<TButton*> FButtons;
    TControlCanvas FCanvas;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    bool FModal = false;
    bool FPositioned = false;
    bool FReleasing = false;
    HWND FClientHandle = nullptr;

private:
    void CollectTabControls(TWinControl* parent, std::vector<TWinControl*>& out);
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

class TScreen : public TComponent {
public:
    TScreen() : TComponent(nullptr) {}
    int Width() const;
    int Height() const;
    int PixelsPerInch() const;
    RECT WorkAreaRect() const;
    RECT DesktopRect() const;
    int MonitorCount() const;
    int FormCount() const { return int(FForms.size()); }
    TCustomForm* Forms(int i) const { return FForms[size_t(i)]; }
    TCustomForm* ActiveForm() const;
    TWinControl* ActiveControl() const;
    // The cursor shown over every window of the program while set (0 the
    // normal one); crHourGlass while busy.
    int Cursor() const { return FCursor; }
    void SetCursor(int cursor);
    // The cursor of an index: the standard shapes below 0, the program's
    // own from 1 (null until set), the arrow for 0.
    HCURSOR Cursors(int index) const;
    void SetCursors(int index, HCURSOR cursor);

    // Internal.
    void AddForm(TCustomForm* f);
    void RemoveForm(TCustomForm* f);
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* f) { FMainForm = f; }

private:
    std::vector<TCustomForm*> FForms;
    TCustomForm* FMainForm = nullptr;
    std::map<int, HCURSOR> FCursors;
    int FCursor = 0;
};

constexpr int crDefault = 0;
constexpr int crArrow = -2;
constexpr int crCross = -3;
constexpr int crIBeam = -4;
constexpr int crSizeNESW = -6;
constexpr int crSizeNS = -7;
constexpr int crSizeNWSE = -8;
constexpr int crSizeWE = -9;
constexpr int crUpArrow = -10;
constexpr int crHourGlass = -11;
constexpr int crNo = -18;
constexpr int crAppStart = -19;
constexpr int crHelp = -20;
constexpr int crHandPoint = -21;
constexpr int crSizeAll = -22;

extern TScreen* const Screen;

// The application's main form: closing it ends the application.
TCustomForm* GetMainForm();
void SetMainForm(TCustomForm* form);
