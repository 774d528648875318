#pragma once
// Character, paragraph, tab and page formatting (operation codes 0-7), and
// the formatting routines almost every other operation uses on what it
// inserted.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"

class TCompoundFragment;
class TDoc;
class TAutoList;
struct TPageSetup;
struct TableRowData;

// The page-setup request of ChangePageSettings: a page setup whose unset
// fields (0x80000000, bytes 0x80) are left as the sections have them.
void ChangePageSettings(TDoc& doc, const TPageSetup& request, const TDocRange& range);
void FormatParagraphs(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                      const TParFormat& format);
// flags bit 0: the post-action selection is reset instead of kept.
void FormatCharacters(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, uint32_t flags,
                      const TCharFormat& format);
// attribute: cpSize, cpSpacing or cpVertOffset.
void ChangeCharAttrRelative(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, int32_t delta,
                            int attribute);
// characters: true resets character formatting, false paragraph formatting.
void ResetToStyleFormat(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, bool characters);

struct TTabRequest {
    int32_t DefaultTab = 720;
    int32_t TabTable = 0x8000; // 16-bit index; 0x8000 leaves the paragraphs' tabs
};
void FormatTabs(TDoc& doc, const TTabRequest& request);

// The row of a format brush: the copied row's data (its cells included).
struct TFormatBrush {
    TCharFormat CharFormat{};
    TParFormat ParFormat{};
    std::u16string StyleName;               // display name; empty when none
    std::vector<TableRowData*> Rows;        // not owned
    uint8_t TableKind = 0;                  // 1 block of cells, 2 whole rows, 3 whole table
    // The character format is the Font Format Clipboard and holds a copied
    // format ("Copy font format", the font dialog's Copy).
    bool CharFormatCopied = false;
};
// The program's format brush, filled by the Format Brush command.
TFormatBrush& FormatBrush();
void ApplyFormatBrush(TDoc& doc);
// False when the page count did not drop (nothing is left changed).
bool ShrinkPageCount(TDoc& doc);

// The standard font sizes in half-points, ascending (option FontSizes).
const std::vector<int32_t>& StandardFontSizes();
// The next standard size above (up) or below a size; the size itself when none.
int32_t NextStandardFontSize(int32_t size, bool up);

// The word at a position by the document's own word breaks; false when the
// position is in no word.
bool WordAtByBreaks(TDoc& doc, const TDocPos& pos, int32_t language, TWordSpan& word);
// Layout's pagination of the whole document; the page count.
int32_t PaginateAndCount(TDoc& doc);

// What formatting asks of the units above it. Every slot starts as a
// function that answers as its comment says.
struct TFormatServices {
    // The word at a position by the spell checker's rules of a language
    // (default: the document's own word breaks).
    bool (*WordAt)(TDoc& doc, const TDocPos& pos, int32_t language, TWordSpan& word) = WordAtByBreaks;
    // Paginates the whole document; the page count (default: layout's).
    int32_t (*PaginateAll)(TDoc& doc) = PaginateAndCount;
    // Resets the reveal-formatting panel's range (default: no panel).
    void (*ResetRevealRange)(TDoc& doc) = [](TDoc&) {};
    // Re-creates the caret and requests a main window update (default: no window).
    void (*CaretAndBars)(TDoc& doc) = [](TDoc&) {};
    // Repaints the view when the page count could not shrink (the message
    // follows; default: no view).
    void (*ShrinkFailed)(TDoc& doc) = [](TDoc&) {};
    // Takes a hot key from its owner that is not a style: a command, a font
    // parameter, a Format Palette item or a symbol (default: nobody loses it).
    void (*TakeHotKey)(uint32_t key) = [](uint32_t) {};
    // The list dialog of a style's list (dialogs unit): the style's index in
    // the document's style list, the title, copies of the document's lists,
    // and in/out the chosen list (nullptr for none) and level. True on OK
    // (default: no dialog, cancelled).
    bool (*ShowStyleListDialog)(TDoc& doc, int32_t styleIndex, const std::u16string& title,
                                std::vector<TAutoList*>& lists, TAutoList*& chosen, int32_t& level) =
        [](TDoc&, int32_t, const std::u16string&, std::vector<TAutoList*>&, TAutoList*&, int32_t&) { return false; };
};
extern TFormatServices FormatServices;
// Paginates the whole document through FormatServices.PaginateAll; the page count.
int32_t PaginateWhole(TDoc& doc);

// Registers operation codes 0-7.
void RegisterFormatOperations();
