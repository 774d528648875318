#pragma once
// The interface colour picker: the main colour of the current colour mode,
// light (white and pastels) or dark (greys and dark tints), picked from
// presets or mixed with three sliders. Changes reach the whole interface at
// once, but slider moves only 200 ms after the last one, since applying
// rebuilds every toolbar picture and re-lays out the windows.
#include <cstdint>
#include <functional>

#include "foundation/BaseForms.h"
#include "foundation/DropDown.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

class TGUIColorPalComboBox;

// A colour with every channel at most 80 is dark.
bool IsDarkGuiColor(COLORREF c);
// The colour a swatch shows: a dark colour as the panels derive it.
COLORREF ShownGuiColor(COLORREF c);
// The current colour mode's main colour.
COLORREF MainGuiColor();

class TColPaintBox : public TPaintBox {
public:
    explicit TColPaintBox(TComponent* AOwner) : TPaintBox(AOwner) {}
    bool Hovered = false;
};

class TGUIColorPal : public TCustomControl {
public:
    explicit TGUIColorPal(TComponent* AOwner);
    ~TGUIColorPal() override;

    TRadioButton* LightBtn = nullptr;
    TRadioButton* DarkBtn = nullptr;
    TBevel* SliderFrame = nullptr;
    TLabel* ChannelLabels[3] = {};
    TTrackBar* Sliders[3] = {};
    TColPaintBox* LightSwatches[7] = {};
    TColPaintBox* DarkSwatches[7] = {};
    TPaintBox* Preview = nullptr;
    COLORREF LastLight = 0xFFFFFF;
    COLORREF LastDark = 0;
    bool Synchronised = false;
    bool Pending = false;
    uint32_t LastSliderChange = 0;
    TNotifyEvent OnChange;
    TGUIColorPalComboBox* Combo = nullptr;
    // The tick count (tests inject their own clock).
    std::function<uint32_t()> Clock;

    void SyncControls();
    void ControlChange(TObject* sender);
    // One 10 ms tick: applies a pending change once the sliders rest.
    void Tick();

protected:
    void Paint() override;

private:
    void PaintSwatch(TPaintBox* box, COLORREF color, bool swatch);
    uint32_t Now() const;
    TTimer* FTimer = nullptr;
};

class TGUIColorPalForm : public TDropDownForm {
public:
    TGUIColorPalForm(TComponent* AOwner, TGUIColorPalComboBox* combo);
    TGUIColorPal* Pal = nullptr;
    TGUIColorPalComboBox* Combo = nullptr;
    // Shown under the screen rectangle (above it when there is no room).
    void DropDownAt(const RECT& screenRect);

protected:
    // The focus goes back to the box.
    void Escaped() override;
};

class TGUIColorPalComboBox : public TDropDownComboBox<TGUIColorPalForm> {
public:
    explicit TGUIColorPalComboBox(TComponent* AOwner);
    TGUIColorPal* Pal() const { return FForm->Pal; }

private:
    void DrawEdit(HDC dc, const RECT& r, UINT state) override;
};
