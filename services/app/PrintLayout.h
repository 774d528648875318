#pragma once
// The arithmetic of a print run, apart from any printer: page ranges and
// the page list, the grid of several pages per sheet side, the margin
// scale, the two-sided codes of the printers and the order in which the
// entries of the page list reach the sheets (one-sided, duplex units,
// manual two-sided passes, booklets). DocPrint runs the plans on a printer.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- page ranges ----

// The value of a text of decimal digits only; false for an empty text, any
// other character, or a value beyond 32 bits.
bool DecimalDigitsValue(std::u16string_view s, int32_t& value);

enum TPrintSubset : uint8_t { psAllInRange = 0, psOddPages = 1, psEvenPages = 2 };

// Reads the "Pages:" box (at most its first 1024 characters) into pairs of
// 0-based page indexes (first, last), appended in input order. False when
// any item is invalid (then pairs is left empty); an empty box is valid
// and gives no pair.
bool ParsePageRanges(std::u16string_view text, int32_t pageCount, std::vector<int32_t>& pairs);
// Every page index of the pairs that the subset keeps, reversed on demand.
std::vector<int32_t> ExpandPageList(const std::vector<int32_t>& pairs, uint8_t subset, bool reverse);

// ---- two-sided codes ----

struct TDuplexCode {
    uint8_t IsDuplex = 0;
    uint8_t Binding = 0;   // 0 book, 1 tablet
    uint8_t FeedFlags = 0; // bit 0 front side, bit 1 face up
};
// Three decimal digits, byte 1 first; shorter text reads as "000".
TDuplexCode ParseDuplexCode(std::string_view text);
std::string DuplexCodeText(const TDuplexCode& code);

constexpr int DMDUP_SIMPLEX = 1;
constexpr int DMDUP_VERTICAL = 2;   // long side
constexpr int DMDUP_HORIZONTAL = 3; // short side
int DuplexField(const TDuplexCode& code, bool landscapeSheet);

// The per-printer list: lines alternating a printer name and its code,
// most recently edited printer first; stored with "||" for line breaks.
std::vector<std::string> SplitDuplexInfo(std::string_view stored);
std::string JoinDuplexInfo(const std::vector<std::string>& lines);
// The code line of a printer (names compared ignoring case); false when
// the printer is not listed.
bool FindPrinterDuplexCode(const std::vector<std::string>& lines, std::string_view printer, TDuplexCode& code);
// Replaces the printer's lines by the name and code as the first two.
void StorePrinterDuplexCode(std::vector<std::string>& lines, std::string_view printer, const TDuplexCode& code);

// ---- sheets ----

// The printer's paper for a sheet (tenths of a millimetre, shorter side
// first): the listed size at least as large (10 of slack) with the
// smallest width + height, the first of equals; exact when within 10 of
// both. None fits: the sheet itself, not exact.
struct TPaperFit {
    int32_t Width = 0, Height = 0;
    bool Exact = false;
};
TPaperFit FindPrinterPaper(const std::vector<std::pair<int32_t, int32_t>>& papers, int32_t width, int32_t height);
// The paper a sheet goes on: the queue's own when one matches; else the
// sheet's size itself where the queue takes custom sizes (a file takes
// any), else the nearest listed paper that holds it.
TPaperFit SheetPaper(const std::vector<std::pair<int32_t, int32_t>>& papers, bool customSizes, int32_t width,
                     int32_t height);

int32_t PagesPerSheetOf(int index); // 1, 2, 4, 6, 8, 16 for 0..5
constexpr int32_t BookletMax = 0x7FFFFFFF;

struct TSheetGrid {
    int32_t Columns = 1, Rows = 1;
    uint8_t Orientation = 0; // 0 portrait, 1 landscape
    int32_t Width = 0, Height = 0; // twips
    double Scale = 1.0;
};
// The grid and sheet orientation that print the largest page (twips) at
// the largest scale on the reference sheet (either way round).
TSheetGrid ChooseSheetGrid(int32_t pagesPerSheet, int32_t maxWidth, int32_t maxHeight, int32_t sheetWidth,
                           int32_t sheetHeight);

// Left, top, right, bottom.
struct TMarginBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The scale (at most 1) that keeps a page's margins D, placed at scale e
// in its cell of a sheet, inside the printer's minimum margins M. Sheet
// and margins in twips; D in the page's own twips, already turned for a
// turned page, whose width and height are given turned too.
double PageMarginScale(double sheetWidth, double sheetHeight, double e, int32_t columns, int32_t rows, double pageWidth,
                       double pageHeight, const TMarginBox& pageMargins, const TMarginBox& minMargins);

// ---- order of the entries on the sheets ----

enum TPrintOpKind : uint8_t {
    poPrompt,     // Value: step (0 blank sheets, 1 the printed stack); Count: sheets
    poStartJob,
    poEndJob,
    poCell,       // Value: a position of the page list (beyond it: an empty place)
    poCutCell,    // as poCell, on a side that gets cut lines
    poBlankSheet, // a sheet started and ended at once
    poSkipCell,   // the cell counter moves on by one
    poEndSide,    // a side that is partly filled ends, so a new copy starts on a new side
};
struct TPrintOp {
    TPrintOpKind Kind;
    int32_t Value = 0;
    int32_t Count = 0;
    bool operator==(const TPrintOp&) const = default;
};

struct TPrintPlanInput {
    int32_t Entries = 0;       // N, the length of the page list
    int32_t Copies = 1;        // the copy count the dialog returned
    int32_t TypedCopies = 1;   // shown in the prompts
    bool Collate = true;
    bool TwoSided = false;
    bool Booklets = false;
    TDuplexCode Code;          // of the chosen printer
    int32_t PagesPerSheet = 1;
    int32_t SheetColumns = 1;
    int32_t BookletSize = BookletMax;
};

// The booklet order of N positions: spreads (left, right), blanks as
// positions >= N.
std::vector<int32_t> BookletOrder(int32_t entries, int32_t bookletSize);
int32_t BookletBandLength(int32_t entries, int32_t pagesPerSheet);
// Booklet order entries placed side by side: P cells a side, row by row;
// BookletMax marks a blank place.
std::vector<int32_t> BookletSheetSides(int32_t entries, int32_t bookletSize, int32_t pagesPerSheet,
                                       int32_t sheetColumns);

// The whole run. Booklets need an even column count (else an empty plan).
std::vector<TPrintOp> PlanPrintRun(const TPrintPlanInput& in);
// The number of cells a plan prints (the progress range).
int32_t PlanCellCount(const std::vector<TPrintOp>& plan);
