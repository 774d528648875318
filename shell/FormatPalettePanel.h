#pragma once
// The Format Palette tool of the side panel: the palette's items drawn as
// formatted samples, "Popup descriptions", and two buttons that move the
// highlighted item. A click loads an item into a switched-on Format Brush;
// a double click applies it or switches the brush on with it.
#include <cstdint>
#include <string>

#include "document/Formats.h"
#include "platform/vcl/Controls.h"
#include "shell/PanelListBox.h"

class TBoardHeaderButton;
class TCheckBox;
class TFormatPalManager;
class TFormatPalette;
class TLabel;

class TFormatPalListBox : public TPanelListBox {
public:
    explicit TFormatPalListBox(TFormatPalManager* owner);
    TFormatPalManager* Manager;
    int ItemCount() const override;
    int SelectedItem() const override;
    void ChooseItem(int index) override;
    void DrawItem(int index, HDC dc, const RECT& rect) override;
    void ActivateItem() override;
};

class TFormatPalManager : public TCustomControl {
public:
    explicit TFormatPalManager(TComponent* owner);

    TLabel* Title = nullptr;
    TFormatPalListBox* ListBox = nullptr;
    TCheckBox* PopupChk = nullptr;
    TBoardHeaderButton* UpBtn = nullptr;
    TBoardHeaderButton* DownBtn = nullptr;

    TFormatPalette& Palette() const;
    void LayoutControls();
    void ApplyColors();
    // The list follows the palette's items, keeping its top row.
    void Rebuild();
    // The description of the item under the mouse while "Popup
    // descriptions" is on, else empty.
    std::u16string HintOf(int item) const;
    void MoveSelected(int delta);

protected:
    void Resize() override;
};

// Draws an item: inset by 2 the background, the sample 10 pixels in, a
// frame inset by 1; three red frames when in the brush, a blue one at
// inset when selected. Without dc it draws nothing and returns the width
// the sample needs.
int DrawPaletteItem(TFormatPalette& palette, int item, HDC dc, const RECT& rect, int inset, bool withHotKey,
                    bool inBrush, bool selected);
// The item's sample formats: Arial 11 pt with the item's properties, a
// symbol font drawn in Arial, the size kept within 4..14 pt.
void PaletteSampleFormats(const TFormatPalette& palette, int item, TCharFormat& chars, TParFormat& pars);

void InstallFormatPalettePanel();
