#pragma once
// The "Paragraph Borders & Shading" dialog, the "Border Spacing" dialog,
// and the border-width text and list item shared with the table dialogs.
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/DlgBase.h"
#include "dialogs/BorderEdit.h"
#include "foundation/ColorPal.h"

// Runs the dialog on a border set index (0x8000 undefined) and a shading
// colour; true after OK when something is defined.
bool ShowBordersDialog(int32_t& borderSet, int32_t& shading, bool undefinedAllowed);
// The four distances in twips: left, top, right, bottom; true after OK.
bool ShowBorderSpacingDialog(int32_t distances[4]);
// Draws a border width list item: its text right-aligned at the widest
// text's width, then a bar as thick as the width in pixels.
void DrawBorderWidthItem(TComboBox* box, int index, HDC dc, const RECT& r, UINT state);
// The widths offered (twips) and their list texts.
constexpr int BorderWidthCount = 9;
extern const int32_t BorderWidths[BorderWidthCount];
extern const char16_t* const BorderWidthTexts[BorderWidthCount];
// The list index of a width, -1 when it is not offered.
int BorderWidthIndex(int32_t twips);
// The owner-drawn list of the widths, on parent.
TComboBox* NewBorderWidthList(TComponent* owner, TWinControl* parent);
// Tints a preview's hovered strip with the highlight colour (within width x height).
void TintHighlight(HDC dc, const RECT& r, int width, int height);

// The controls that edit borders around a preview, shared with the table
// dialogs.
struct TBorderControls {
    TComboBox* WidthList = nullptr;
    TColorPalComboBox* ColorList = nullptr;
    TPaintBox* Preview = nullptr;
    // "Remove all borders", "Set inside borders", "Set outside borders", "Set all borders".
    TSpeedButton* Presets[4] = {};
    TPopupMenu* Menu = nullptr;
    // "Copy Border", "Copy All Borders", the line, "Paste Border", "Paste All Borders".
    TMenuItem* MenuItems[5] = {};
};
// What they call: the preview's painting and mouse handlers (the button,
// not for a move, and the point), and a preset's or menu item's index.
struct TBorderControlEvents {
    std::function<void()> Paint;
    std::function<void(TMouseButton, int, int)> MouseDown;
    std::function<void(int, int)> MouseMove;
    std::function<void(TMouseButton, int, int)> MouseUp;
    std::function<void(int)> PresetClick;
    std::function<void(int)> MenuClick;
};
// Makes them on parent (the preview showing hints, the colour list with its
// "Auto" entry); inside is the glyph of "Set inside borders".
void MakeBorderControls(TBorderControls& c, TComponent* owner, TWinControl* parent, char16_t inside,
                        TBorderControlEvents events);
// The shading colour list with its "(None)" entry, on parent.
TColorPalComboBox* NewShadingColorList(TComponent* owner, TWinControl* parent);
// A preset button's side: odd, as the 15-pixel images are.
int BorderPresetSide();
// The presets one button apart, centred gap pixels below the preview.
void PlaceBorderPresets(const TBorderControls& c, int gap);
// The strip under (x, y) among count: the current one while the mouse stays
// within a pixel of it, else the first that holds the point; NoSide when
// none does. An empty strip is never hit.
int BorderStripAt(const RECT* strips, int count, int current, int x, int y);

class TBorderForm : public TFormatDlgForm {
public:
    TBorderForm(int32_t borderSet, int32_t shading, bool undefinedAllowed);
    TBorderEdit Edit;
    // The side under the mouse (0 left .. 4 between, 255 none).
    uint8_t HotSide = 255;
    DWORD PressTime = 0;
    RECT HotRects[5] = {};

    TBorderControls BorderControls;
    TButton* SpaceBtn = nullptr;
    TColorPalComboBox* ShadingCmbBox = nullptr;

    int32_t CurrentWidth() const;
    int32_t CurrentColor() const;
    // Applies the current line to sides (bits), or clears them.
    void ApplyToSides(uint8_t clearSides, uint8_t setSides);
    void PresetClick(int preset);
    // A left click on a side released after heldMs.
    void ClickSide(int side, DWORD heldMs);
    void MenuClick(int item);
    void UpdateMenu();
    int SideAt(int x, int y) const;
    void PaintBoxMouseDown(TMouseButton button, int x, int y);
    void PaintBoxMouseMove(int x, int y);
    void PaintBoxMouseUp(TMouseButton button, int x, int y);
    void PaintBoxPaint();
    void SpaceBtnClick();
    void Redraw();
    // What OK returns: false when neither borders nor shading are defined.
    bool Result(int32_t& borderSet, int32_t& shading) const;
    // Validates nothing: the dialog has no error path.
};
