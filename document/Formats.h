#pragma once
// Positions, ranges and the character and paragraph format records that the
// whole document model passes around by value.
#include <cstdint>
#include <cstring>

#include "foundation/CharFormat.h"

class TMemory;

// ---- positions and ranges -------------------------------------------------

// Page index and line hint are filled when the position is located on a page;
// the position operations below never read them.
struct TDocPos {
    int32_t Par = 0;
    int32_t Offset = 0;
    int32_t PageIndex = 0;
    int32_t LineHint = 0;
};

struct TDocRange {
    TDocPos Start;
    TDocPos End;
};
static_assert(sizeof(TDocPos) == 16 && sizeof(TDocRange) == 32);

// A word found in a paragraph: where it starts and how long it is.
struct TWordSpan {
    int32_t Par;
    int32_t Offset;
    int32_t Length;
};

void SetDocPos(int32_t par, int32_t offset, TDocPos& pos);
void SetDocPosAtParStart(int32_t par, TDocPos& pos);
inline TDocPos DocPosAt(int32_t par, int32_t offset)
{
    TDocPos pos;
    SetDocPos(par, offset, pos);
    return pos;
}
void ClearDocRange(TDocRange& r);
void SetDocRange(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset, TDocRange& r);
void SetDocRangeInPar(int32_t par, int32_t startOffset, int32_t endOffset, TDocRange& r);
void SetCollapsedDocRange(int32_t par, int32_t offset, TDocRange& r);
void SetCharDocRange(int32_t par, int32_t offset, TDocRange& r);
void SetDocRangeFromPos(const TDocPos& start, const TDocPos& end, TDocRange& r);
void DocRangeFromWordSpan(const TWordSpan& w, TDocRange& r);

int CompareDocPos(const TDocPos& a, const TDocPos& b);
inline bool SameDocPos(const TDocPos& a, const TDocPos& b) { return a.Par == b.Par && a.Offset == b.Offset; }
bool IsDocRangeEmpty(const TDocRange& r);
bool SameDocRange(const TDocRange& a, const TDocRange& b);
bool DocPosInRange(const TDocPos& p, const TDocRange& r);
bool DocPosInRangeInclusive(const TDocPos& p, const TDocRange& r);
// result may be null. True when the intersection is not empty.
bool IntersectDocRanges(TDocRange* result, const TDocRange& a, const TDocRange& b);
// The parts covered by exactly one of a and b; returns how many results are filled.
int DocRangeDifference(TDocRange& result1, TDocRange& result2, const TDocRange& a, const TDocRange& b);

// ---- character format ------------------------------------------------------

constexpr int32_t ColorAuto = int32_t(0xFF000000u);      // automatic colour, or none
constexpr int32_t HighlightAny = int32_t(0xFE000000u);   // any highlight (search formats)

// Underline styles (numbered as the Word 97 underline codes).
enum : int32_t {
    ulNone = 0, ulSingle = 1, ulWords = 2, ulDouble = 3, ulDotted = 4, ulThick = 6, ulDash = 7,
    ulDashDot = 9, ulDashDotDot = 10, ulWave = 11, ulThickDotted = 20, ulThickDash = 23,
    ulThickDashDot = 25, ulThickDashDotDot = 26, ulHeavyWave = 27, ulLongDash = 39,
    ulDoubleWave = 43, ulThickLongDash = 55,
};

bool SameCharFormat(const TCharFormat& a, const TCharFormat& b);
void FillUndefinedCharProps(TCharFormat& target, const TCharFormat& source);
void OverrideCharProps(TCharFormat& target, const TCharFormat& source);
void UndefineDifferingCharProps(TCharFormat& target, const TCharFormat& other);
void UndefineEqualCharProps(TCharFormat& target, const TCharFormat& reference);
void SetCharFormatUndefined(TCharFormat& target);
void SetCharFormatDefault(TCharFormat& target);
bool IsCharFormatUndefined(const TCharFormat& f);
bool HasUndefinedCharProp(const TCharFormat& f);
// Variants of the default format used by the painting code.
void SetCharFormatArial(TCharFormat& target);
void SetCharFormatArialBold(TCharFormat& target);

// ---- paragraph format ------------------------------------------------------

enum TParProp : int {
    ppFirstIndent = 0,
    ppLeftIndent = 1,
    ppLineSpacing = 2,
    ppLineMultiple = 3,
    ppRightIndent = 4,
    ppAlign = 5,
    ppKeepNext = 6,
    ppKeepTogether = 7,
    ppPageBreakBefore = 8,
    ppWidowControl = 9,
    ppNoHyphen = 10,
    ppSpaceBefore = 11,
    ppSpaceAfter = 12,
    ppContextualSpacing = 13,
    ppNoLineNumbers = 14,
    ppStyle = 15,
    ppOutlineLevel = 16,
    ppTabs = 17,
    ppList = 18,
    ppListLevel = 19,
    ppInTable = 20,
    ppCollapsed = 21,
    ppBorders = 22,
    ppShading = 23,
    ParPropCount = 24,
};

enum : int32_t { paLeft = 0, paCenter = 1, paRight = 2, paJustify = 3 };
constexpr int32_t SpaceAuto = -20;   // space before/after: automatic
constexpr int32_t OutlineBodyText = 9;

// Packed 40-byte record, stored whole in paragraphs, undo records and content
// buffers; read and written only through the index operations.
struct TParFormat {
    uint8_t B[40];
};
static_assert(sizeof(TParFormat) == 40);

extern const uint8_t ParAttrOffset[ParPropCount];
extern const uint8_t ParAttrWidth[ParPropCount];

int32_t GetParAttr(const TParFormat& f, int index);
bool IsParAttrUndefined(const TParFormat& f, int index);
void SetParAttr(TParFormat& f, int index, int32_t value);
void CopyParAttr(TParFormat& target, int index, const TParFormat& source);
void SetParAttrUndefined(TParFormat& f, int index);
void FillUndefinedParProps(TParFormat& target, const TParFormat& source);
void OverrideParProps(TParFormat& target, const TParFormat& source);
void UndefineDifferingParProps(TParFormat& target, const TParFormat& other);
void UndefineEqualParProps(TParFormat& target, const TParFormat& reference);
void SetParFormatUndefined(TParFormat& target);
void SetParFormatDefault(TParFormat& target);
bool IsParFormatUndefined(const TParFormat& f);
bool SameParFormat(const TParFormat& a, const TParFormat& b);

// ---- preset formats ----------------------------------------------------------

// The default character format depends on the user's language and fonts: it
// is filled by InitPresetFormats before any document exists and read-only
// afterwards (its font is filled in when the font manager starts). The
// others are fixed.
extern TCharFormat DefaultCharFormat;
extern const TCharFormat RefCharFormat;
extern const TParFormat DefaultParFormat;
extern const TParFormat UndefinedParFormat;
extern const TParFormat TableParFormat;
extern const TParFormat RtfRefParFormat;
extern const TParFormat DocRefParFormat;

void InitPresetFormats(uint16_t userLanguage);
// Font references of the registered fonts "Times New Roman" and "Arial".
void SetPresetFonts(int32_t timesNewRoman, int32_t arial);

// ---- inline codes and content buffers -----------------------------------------

constexpr int InlineCodeSize = 9;

enum : uint8_t {
    icSpecial = 23,     // special character, argument below
    icSectionEnd = 24,  // TSection handle
    icCellEnd = 25,
    icRowEnd = 26,      // TTableRow handle
    icObject = 27,      // TShape handle
    icMarkStart = 28,   // TField handle
    icMarkEnd = 29,     // the same TField handle
    InlineCodeCount = 30,
};

// Arguments of icSpecial.
enum : int32_t {
    scParMark = 2, scColumnBreak = 6, scLineBreak = 7, scPageBreak = 8, scTab = 9,
    scNoBreakSpace = 11, scNoBreakHyphen = 12, scOptHyphen = 15, scNoteRef = 16,
};

// Separators of paragraphs inside content buffers.
constexpr char16_t ParSeparatorChar = 0x001D;
constexpr char16_t ParFormatBlockChar = 0x001E;

void AppendFormatCode(TMemory& buffer, uint8_t code, int32_t argument);
void InsertFormatCode(TMemory& buffer, int32_t byteOffset, uint8_t code, int32_t argument);
// Codes for every set property of format that differs from previous (null: every set one).
void AppendFormatChanges(TMemory& buffer, const TCharFormat& format, const TCharFormat* previous);
void AppendParFormatBlock(TMemory& buffer, const TParFormat& format);
