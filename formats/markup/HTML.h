#pragma once
// The HTML vocabulary that the HTML reader, the HTML writer and the e-book
// writer share (escapes, colour keywords, CSS keywords), and the HTML reader
// of clipboard HTML (format code 0xF000, always from memory). Colours are
// 0x00BBGGRR values of the document model.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDoc;
class TDocLoader;
class TDocSaver;
class TPar;
struct TBorder;
struct TCharFormat;

struct THtmlEscape {
    char16_t Char;
    const char* Entity;
};
// Ordered by character code.
extern const THtmlEscape HtmlEscapes[4];

struct THtmlColorName {
    int32_t Color;
    const char* Name;
};
extern const THtmlColorName HtmlColorNames[16];
// Sorted by keyword, lower case.
constexpr int CssColorNameCount = 139;
extern const THtmlColorName CssColorNames[CssColorNameCount];

// Indexed by paragraph alignment, cell vertical alignment and a keep flag.
extern const char* const CssAlignNames[4];
extern const char* const CssVerticalAlignNames[3];
extern const char* const CssPageBreakNames[2];

// A keyword of HtmlColorNames when the colour is one of them, else FormatHtmlHexColor.
std::string ColorToHTML(int32_t color);
// "#rrggbb", lower case; bits above the low 24 are ignored.
std::string FormatHtmlHexColor(int32_t color);
// The colour of a lower-case keyword of CssColorNames; false when it is none.
bool FindCssColorName(std::string_view name, int32_t& color);

// The reader of clipboard HTML, installed as the frame's HTML reader.
bool ReadHtml(TDocLoader& loader);
void RegisterHtmlReader();

// ---- the HTML writer ----

// What "Save as Web" hands the writer for one page (process-wide, set just
// around the save). Picture names are relative to the page's folder, with
// '/' separators; a picture's number is its index (the background picture
// is number 0 when there is one).
struct TWebPageInputs {
    bool ClipboardMode = false;
    int32_t BackgroundColor = INT32_MIN;  // none
    std::u16string BackgroundPicture;     // a file, empty for none
    std::u16string PicturesFolder;        // relative, ending with '/', or empty
    std::vector<std::u16string> PictureNames;
    std::unordered_map<int32_t, int32_t> PictureNumbers; // shape handle -> number
    // The folder the page is written to (ending with '/'); empty: the folder
    // of the file being written.
    std::u16string PageFolder;
    // The folder of the document's own file, against which relative link
    // targets resolve (ending with '/'); empty: the page's folder.
    std::u16string DocumentFolder;
    std::u16string Title, Keywords, Author;
    // Written by the writer: pictures whose files could not be written.
    int32_t PictureFailures = 0;
    std::string MakerAddress = "https://zrv.example.org/";
};
extern TWebPageInputs WebPageInputs;

// The list numbers made current, where no layout unit lays the document out.
void HtmlRenumberListsOnly(TDoc& doc, bool start);

// What the writer asks of layout; until installed, paragraphs count as not
// laid out (space as formatted, one non-breaking space per tab).
struct THtmlWriterHooks {
    // start: the document laid out completely in the continuous view (list
    // numbers current); !start: the previous view back.
    // (default: only the list numbers made current).
    void (*LayOut)(TDoc& doc, bool start) = HtmlRenumberListsOnly;
    // Width in twips of the tab at charIndex of a laid-out paragraph (0 when
    // unknown, the default) and the leader it was given (1 dots, 2 hyphens, 3 underscores).
    int32_t (*TabWidth)(TDoc& doc, TPar& par, int32_t charIndex, int& leader) =
        [](TDoc&, TPar&, int32_t, int&) { return int32_t(0); };
    // Advance in twips of a character in a format (default: 0, unknown).
    int32_t (*CharWidth)(const TCharFormat& format, char16_t ch) = [](const TCharFormat&, char16_t) { return int32_t(0); };
};
extern THtmlWriterHooks HtmlWriterHooks;

// 0 on success, 2 on failure.
uint8_t WriteHtml(TDocSaver& saver);
void RegisterHtmlWriter();

// Text as UTF-8 markup: runs of spaces keep their width, "&", "<" and ">" escaped.
std::string EscapeHtmlText(std::u16string_view text);
// Quotation marks and ampersands escaped, UTF-8.
std::string EscapeHtmlAttribute(std::u16string_view text);
// Points with a point as decimal separator ("10.5pt"); 0 is "0".
std::string TwipsToPt(int32_t twips);
class TShape;
// A new picture name (pictures folder, "Img", six digits of the counter, in
// clipboard mode after the tick count, and the extension); a name whose file
// exists in pageFolder is skipped. counter advances.
std::u16string MakeWebPictureName(int32_t& counter, std::u16string_view extension, const std::u16string& pageFolder);
// ".jpg", ".svg" or ".png" by the picture's data.
std::u16string WebPictureExtension(const TShape& shape);
std::string BorderCss(const char* name, const TBorder& border);
std::string BorderSetCss(const TBorder& left, const TBorder& right, const TBorder& top, const TBorder& bottom);
// Four sides' declarations, written by side; one "border" declaration when
// same holds between the left side and each other.
std::string BorderSidesCss(const TBorder& left, const TBorder& right, const TBorder& top, const TBorder& bottom,
                           std::string (*side)(const char* name, const TBorder& border),
                           bool (*same)(const TBorder& a, const TBorder& b));
std::string PaddingCss(int32_t top, int32_t right, int32_t bottom, int32_t left);

// The web writers' census of a paragraph's text: run(cur, chars) for each
// stretch of text that a character format code ends, cur taking each code's
// value as value gives it; automatic note references numbered into numbers
// by their handles, counts holding the last footnote and endnote numbers.
// Returns the chars after the last format code.
int64_t CountFormatRuns(TPar& par, TCharFormat& cur, const std::function<int32_t(uint8_t, int32_t)>& value,
                        const std::function<void(const TCharFormat&, int64_t)>& run,
                        std::unordered_map<int32_t, int32_t>& numbers, int32_t (&counts)[2]);

class TList;
class TTableRow;
// A cell the web writers reach: its row, its paragraphs and the grid columns
// it spans; MergedAway for the continuation of a vertical merge.
struct TWebCell {
    const TTableRow& Row;
    int RowIndex, Index;
    int32_t First, Last;
    int Left, Right;
    bool MergedAway;
};
// A table's rows (TTableRow items) on the grid of their column edges, the
// way the web writers lay a table out.
struct TWebTableGrid {
    TWebTableGrid(TDoc& doc, int32_t firstPar, TList& rows);
    // The column edges, left to right; fewer than two when there is no grid.
    std::vector<int32_t> Bounds;
    // The index of the edge nearest x.
    int ColumnOf(int32_t x) const;
    // Walks the rows from paragraph par while it stays within last: per row,
    // row(r), then cell() for each of its cells up to the row end, then
    // rowEnd(r, the rightmost column the cells reached). Returns the
    // paragraph past the last row walked.
    int32_t WalkCells(TDoc& doc, const TList& rows, int32_t par, int32_t last, const std::function<void(int)>& row,
                      const std::function<void(const TWebCell&)>& cell,
                      const std::function<void(int, int)>& rowEnd) const;
    // Rows the vertical merge starting at the cell of rows[row] spans, itself included.
    static int MergedRows(const TList& rows, int row, int cell);
    // A cell's padding on one side: its own, else the row's, else none.
    static int32_t Padding(int32_t own, int32_t row);
};
// One character of a symbol font drawn on white at the top left of a bitmap
// of its extent and saved as a PNG; false when the file was not written.
bool SaveSymbolGlyphPng(const std::u16string& face, int32_t halfPoints, bool bold, bool italic, int32_t color,
                        char16_t ch, const std::string& path);
