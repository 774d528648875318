#pragma once
// The program's painted scroll bar: it follows the interface colours of the
// colour mode, repeats while an arrow or the track is held, and can carry
// three extra buttons (the document window's previous, browse and next).
#include <cstdint>
#include <functional>

#include "platform/Timer.h"
#include "platform/vcl/Controls.h"

// Parts, in the order of the part rectangles; bits of PartsWanted.
enum : uint8_t {
    sbpLineUp = 0, sbpTrack = 1, sbpThumb = 2, sbpLineDown = 3, sbpPrevious = 4, sbpBrowse = 5, sbpNext = 6,
    sbpEndCell = 7, sbpNone = 255
};
constexpr uint8_t sbpBasicParts = 0x0F;
constexpr uint8_t sbpExtraButtons = 0x70;
constexpr UINT_PTR ScrollRepeatTimer = 1;
constexpr UINT ScrollRepeatInterval = 50;
// Ticks of the repeat timer before holding repeats (about half a second).
constexpr int ScrollRepeatDelayTicks = 10;

class TScrollBarEx : public TCustomControl {
public:
    explicit TScrollBarEx(TComponent* AOwner);
    ~TScrollBarEx() override;

    bool Vertical = true;
    uint8_t PartsWanted() const { return FPartsWanted; }
    // Any of the four basic parts brings all four.
    void SetPartsWanted(uint8_t parts);
    // Set by Layout.
    uint8_t PartsVisible = 0;
    RECT Parts[8]{};

    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Position = 0;
    int32_t SmallChange = 1;
    int32_t LargeChange = 1;
    int32_t PageSize = 0;

    // The position changed (by the user or SetPosition).
    std::function<void(TScrollBarEx*)> OnChange;
    // The thumb was pressed or dragged.
    std::function<void(TScrollBarEx*)> OnThumb;
    // Extra button 4, 5 or 6 was clicked.
    std::function<void(TScrollBarEx*, int part)> OnButton;
    // The mouse was released, the capture lost or the mode cancelled.
    std::function<void(TScrollBarEx*)> OnEnd;

    // Limits p to Min..Max - PageSize + 1 (and at least Min); a new value is
    // laid out, repainted and reported.
    void SetPosition(int32_t p);
    // Lays out and repaints only when Min, Max or PageSize changed since
    // RememberParams.
    void RememberParams();
    void UpdateIfChanged();
    // Length 0: the control's height (vertical) or width.
    void Layout(int length = 0);
    void PaintTo(HDC dc, int dx, int dy);
    // The visible part at a client point, sbpNone when none.
    uint8_t PartAt(int x, int y) const;
    uint8_t HotPart() const { return FHot; }
    uint8_t PressedPart() const { return FPressed; }
    int RepeatCount() const { return FRepeat; }
    int FreeLength() const { return FFree; }
    // The cell size across the bar (the system scroll-bar size).
    int CellSize() const;

protected:
    void Paint() override;
    void CreateWnd() override;
    void WndProc(TMessage& m) override;
    void BoundsChanged() override;

private:
    int Along(int x, int y) const { return Vertical ? y : x; }
    int Start(uint8_t part) const { return Vertical ? Parts[part].top : Parts[part].left; }
    void Step();
    void StopTimer();
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    void EndMode(bool fire);

    uint8_t FPartsWanted = sbpBasicParts;
    // The mouse as last seen, for the steps that repeat while it is held.
    POINT FMouse{};
    int FDragOrigin = 0;
    int FGrabOffset = 0;
    int FFree = 0;
    int FRepeat = 0;
    uint8_t FHot = sbpNone;
    uint8_t FPressed = sbpNone;
    int32_t FLastMin = 0, FLastMax = 0, FLastPage = 0;
};
