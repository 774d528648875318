#pragma once
// Word binary (DOC) pieces shared by the DOC reader and writer: date-time
// values (DTTM), page-number formats, default section properties, the sprm
// lengths of both generations (Word 6/95 one-byte opcodes, Word 97 two-byte
// opcodes), the colour-index table and the border (BRC) decoders.
#include <cstdint>

#include "document/Borders.h"

using TDateTime = double;

// ---- date-time values -------------------------------------------------------

// 0 gives 0 (no date); an invalid date gives the current date and time.
TDateTime DttmToDateTime(uint32_t dttm);
// 0 for a zero date-time; no weekday, no seconds.
uint32_t DateTimeToDttm(TDateTime value);

// ---- page-number formats ------------------------------------------------------

// Model: 0 decimal, 1 lower letters, 2 upper letters, 3 lower roman, 4 upper roman.
// Word nfc: 0 decimal, 1 upper roman, 2 lower roman, 3 upper letter, 4 lower letter.
int32_t PageNumberFormatToNfc(int32_t format);
int32_t NfcToPageNumberFormat(int32_t nfc);

// ---- default section properties ------------------------------------------------

// Indexes of the section record (SEP) of the reader; DefaultSep holds the first 27.
enum : int {
    sepOrientation = 0, sepPageWidth, sepPageHeight, sepLeft, sepRight, sepTop, sepBottom, sepHeader, sepFooter,
    sepTitlePage, sepHeaderBits, sepColumns, sepBreak, sepEvenlySpaced, sepColumnSpacing, sepLineBetween,
    sepPageNumberFormat, sepPageNumberStart, sepPageNumberRestart, sepFootnotePos, sepFootnoteFormat,
    sepFootnoteStart, sepFootnoteRestart, sepEndnoteFormat, sepEndnoteStart, sepEndnoteRestart, sepEndnotesAtEnd,
    sepLineRestart, sepLineStep, sepLineDistance, sepLineStart, SepValueCount,
};
constexpr int DefaultSepCount = 27;
extern const int32_t DefaultSep[DefaultSepCount];

// ---- sprms ---------------------------------------------------------------------

// Whole length (opcode and operand) of the sprm at p, of which avail bytes
// exist; 0 when even its opcode or count does not fit.
int32_t SprmLength6(const uint8_t* p, int32_t avail);
int32_t SprmLength97(const uint8_t* p, int32_t avail);
// The Word 97 opcode of a one-byte piece sprm index (Prm0), 0 when it has none.
uint16_t PrmOpcode97(int isprm);

// ---- colours and borders ---------------------------------------------------------

// Colour index 0-16 to COLORREF; 0 and every index above 16 are automatic.
int32_t IcoColor(int32_t ico);
// Word 6 16-bit BRC, Word 97 32-bit BRC80, Word 2000 8-byte BRC.
TBorder DecodeBrc6(uint16_t brc);
TBorder DecodeBrc80(uint32_t brc);
TBorder DecodeBrc(const uint8_t* p);
