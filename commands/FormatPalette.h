#pragma once
// The Format Palette: named formats kept as the styles (from index 1 on) of
// a hidden document, stored in the settings as RTF text with the built-in
// default in the resource FMTPALETTE. An item formats the selection or goes
// into the Format Brush; commands 15800-15835 edit the palette.
#include <cstdint>
#include <functional>
#include <string>

#include "document/Formats.h"

class TDoc;
class TIniFile;
class TStyle;
struct TDocPos;

class TFormatPalette {
public:
    // Reads the stored palette, or the default when there is none or it
    // cannot be read.
    TFormatPalette();
    ~TFormatPalette();
    TFormatPalette(const TFormatPalette&) = delete;
    TFormatPalette& operator=(const TFormatPalette&) = delete;

    TDoc* Doc = nullptr;
    // Loaded from the settings or changed since: written at exit.
    bool Stored = false;
    // The item highlighted in the panel, -1 when none.
    int Selected = -1;
    // Told after every change of the items (the panel repaints).
    std::function<void()> Changed;

    // A new document read from the RTF text; an empty one when that fails.
    bool LoadFromText(const std::string& rtf);
    void LoadDefault();
    // The document as RTF on one line, as the settings keep it.
    std::string Text() const;
    // Writes the key when Stored.
    void Save(TIniFile* ini);

    int Count() const;
    TStyle* Item(int i) const;
    // The item's formats as the brush carries them: undefined properties
    // stay undefined, the style and list attributes are left out.
    void ItemFormats(int i, TCharFormat& chars, TParFormat& pars) const;
    // The brush holds exactly the item's formats.
    bool IsInBrush(int i) const;
    // "Format %d" with the smallest number no item has.
    std::u16string NewItemName() const;
    // Appends an item with the format (nullptr: empty) and selects it.
    int AddItem(const TCharFormat* chars);
    // Selection stays at the place, or moves to the new last item.
    void DeleteItem(int i);
    bool MoveItem(int i, int delta);
    int FindByHotKey(uint32_t key) const;
    // The item's name or hot key was accepted or changed.
    void NoteChange();
};

TFormatPalette& GetFormatPalette();
bool FormatPaletteExists();
void FreeFormatPalette();

// The "Format Name" check: blank, too long or another item's name (any
// case) is refused with its message.
bool CheckPaletteItemName(const TFormatPalette& palette, int item, const std::u16string& name);
// Commands 15800-15835 on the highlighted item; false for an id that is none of them.
bool ExecutePaletteCommand(int32_t id);
// An item's hot key or a pick from the items' menu: applied to a selection
// while the brush is off, else loaded into the brush.
void UsePaletteItem(int i);
// The Format Picker's click: a new item with the character format at pos.
void AppendPickedFormat(TDoc& doc, const TDocPos& pos);
// The item's key goes (another owner took it).
void DropPaletteHotKey(uint32_t key);

// Fills the palette's slots of the commands, hot keys and settings.
void InstallFormatPalette();
