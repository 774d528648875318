#pragma once
// The character map: the characters a font covers, 16 to a row, moved
// through with mouse and keyboard, with the character under the mouse
// enlarged in a small window. The symbols window has two: the main map (one
// font, grouped into Unicode blocks) and the favourites map (one row, a font
// per cell).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ValEdit.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

class TCharMap;

// What a map asks of the window it stands in.
class ICharMapHost {
public:
    virtual ~ICharMapHost() = default;
    // The code typed in the window's code edit (0x80000000 when none).
    virtual int32_t TypedCode() const = 0;
    // The map's current character changed: show its code (without acting on it).
    virtual void CurrentChanged(TCharMap* map) = 0;
    virtual TCharMap* ActiveMap() const = 0;
    virtual void SetActiveMap(TCharMap* map) = 0;
    virtual bool HexCodes() const = 0;
    // A double-click: insert, or OK in a picker.
    virtual void MapDoubleClick(TCharMap* map) = 0;
    // The map's enlarged character window.
    virtual class TSymbolLargePreviewForm* LargePreview() const = 0;
};

// The enlarged character: borderless, 5/3 of a cell, over the current cell.
class TSymbolLargePreviewForm : public TForm {
public:
    explicit TSymbolLargePreviewForm(TComponent* AOwner);
    TCharMap* Map = nullptr;
    char16_t Char = 0;
    std::u16string FontName;

protected:
    void PaintWindow(HDC dc) override;
};

class TCharMap : public TCustomControl {
public:
    TCharMap(TComponent* AOwner, ICharMapHost* host, int visibleRows);
    ~TCharMap() override;

    ICharMapHost* Host;
    bool Favorites = false;
    int VisibleRows = 5;
    int CellWidth = 30, CellHeight = 32;
    std::u16string FontName;
    // The codes shown (ascending, or in insertion order for the favourites)
    // and, for the favourites, each cell's font.
    std::vector<uint16_t> Codes;
    std::vector<std::u16string> Fonts;
    // Given by a picker: offered instead of the font's characters.
    std::vector<uint16_t> OfferedCodes;
    bool HasCmap = false;
    int Rows = 5;
    int TopRow = 0;
    int32_t CurrentCode = 0;
    int CurrentIndex = 0;
    std::u16string CurrentFont;
    bool PreviewShowing = false;
    bool Dragging = false;
    TScrollBar* ScrollBar = nullptr;

    // Loads FontName's characters (main map) and selects the current code
    // again when the new list has it, else the first.
    void LoadFont();
    void UpdateRows();
    // scrollHint: a code whose row should show, or -1.
    void Select(int32_t code, const std::u16string& font, int32_t scrollHint, bool showPreview);
    void PlaceControls();
    // The index at a client point; nearest: the closest existing cell of the
    // visible rows when the point is past the last code (else -1).
    int IndexAt(int x, int y, bool nearest) const;
    int IndexOf(int32_t code, const std::u16string& font) const;
    bool HasCode(int32_t code) const;
    std::u16string CellFont(int index) const;
    std::u16string CellHint(int index) const;
    // The row of a code, and the view scrolled to show a row at the top.
    void ScrollTo(int row);
    // Keys as the user presses them.
    bool KeyPressed(WORD key);
    void MouseDownAt(int x, int y);
    void MouseMoveTo(int x, int y);
    void MouseUpAt();
    void DoubleClick();
    void ShowPreview(bool show);

protected:
    void Paint() override;
    bool DoKeyDown(WORD& key, TShiftState shift) override;

private:
    void PaintCell(HDC dc, int index, const RECT& r);
};

// The characters of a font (cached by name): from its Unicode character
// map, without 128-159 and the surrogate codes; covered tells whether it
// has such a table.
const std::vector<uint16_t>& FontCharacters(const std::u16string& font, bool* covered = nullptr);
void ForgetFontCharacters();
// The block name of a code ("Specials" outside every block).
std::u16string BlockNameOf(uint32_t code);
