#pragma once
// Timers, panels, paint boxes and bevels.
#include "platform/Timer.h"
#include "platform/vcl/Controls.h"

// Raises OnTimer every Interval milliseconds while enabled and bound.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    UINT Interval() const { return FInterval; }
    void SetInterval(UINT ms);
    TNotifyEvent OnTimer;
    void SetOnTimer(TNotifyEvent e);
    // Internal: the timer fired.
    void Fire();

private:
    void Update();
    bool FEnabled = true;
    UINT FInterval = 1000;
    UINT_PTR FId = 0;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    int BevelWidth = 1;
    TAlignment Alignment = taCenter;
    bool ShowCaption = true;

protected:
    void Paint() override;
};

class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape = bsBox;
    TBevelStyle Style = bsLowered;

protected:
    void Paint() override;
};

// The system's message icons.
constexpr int IDI_HAND = 32513;
constexpr int IDI_QUESTION = 32514;
constexpr int IDI_EXCLAMATION = 32515;
constexpr int IDI_ASTERISK = 32516;

// A picture drawn by its parent: a bitmap, or one of the system icons.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    // The icon drawn at the control's size over the parent's colour.
    void SetSystemIcon(int id);
    int SystemIcon() const { return FIcon; }
    // The picture drawn; the image takes the bitmap over and frees it.
    void SetBitmap(HBITMAP bitmap);
    HBITMAP Bitmap() const { return FBitmap; }
    bool Center = false;

protected:
    void Paint() override;
    int FIcon = 0;
    HBITMAP FBitmap = nullptr;
};

namespace zrv::platform {
// Frees the hidden window of the timers (before the application object).
void FreeControlGlobals();
}
