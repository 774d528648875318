#pragma once
// What a ruler shows, as one record taken from the document on refresh.
#include <cstdint>
#include <cstring>

#include "document/Formats.h"
#include "document/Sections.h"
#include "platform/WinTypes.h"

class TDoc;
class TDocForm;

// Everything a ruler draws, copied and compared as a whole record.
struct TRulerState {
    TParFormat CommonFormat;   // common to the selected paragraphs; differing values undefined
    TParFormat FirstFormat;    // the paragraph where the selection starts
    TPageSetup PageSetup;      // margins as they lie on the caret's page
    int32_t CaretPar;
    int32_t CaretOffset;
    int32_t CaretPage;
    RECT PageRect;             // view pixels of the caret's page
    int32_t Zoom;
    int32_t ScrollX;
    int32_t ScrollY;
    RECT TextArea;             // the document window's text area
    int32_t DefaultTab;
    int32_t Unit;
    uint8_t Preview;
    uint8_t WhiteSpaceHidden;
    uint8_t ViewKind;          // not part of the record's comparison (the band follows from it)
    uint8_t Pad1;
    TSectionFormat Section;
    int32_t CaretColumn;       // -1 none
    int32_t EditedHeaderFooter; // 0 none, else 1 + the section's header/footer slot
    uint8_t RowEnd;
    uint8_t Pad2[3];
    int32_t Cells[64][2];      // left, right in twips; an undefined left ends the list
    int32_t CellLeftOffset;
    int32_t CellRightOffset;
};
static_assert(sizeof(TRulerState) == 2092);

constexpr int32_t RulerUndefined = int32_t(0x80000000);

// Zero-filled as a whole, padding included, so that records compare byte for byte.
inline void ClearRulerState(TRulerState& s) { std::memset(static_cast<void*>(&s), 0, sizeof s); }

// Fills a state from the document (what a refresh outside a drag reads);
// textArea is the window's text area (none: the view's client size).
void TakeRulerState(TDoc& doc, const RECT* textArea, TRulerState& out);
// The edited header/footer slot is a footer's.
bool IsFooterSlot(int32_t edited);
