#pragma once
// Table row records: the persistent row block with its 63 cell records, the
// run-time fields layout keeps with it, and the geometry helpers shared by
// the table code.
#include <cstdint>
#include <string>

#include "document/Borders.h"
#include "document/Formats.h"
#include "platform/Object.h"

class TDoc;
class TList;
class TMemory;

constexpr int MaxTableCells = 63;
constexpr int32_t EdgeUnset = INT32_MIN;          // a right edge not yet resolved
constexpr int32_t NoCellBound = 0x3FFFFFFF;       // bounds of the row-end position

enum : int32_t { taLeft = 0, taCenter = 1, taRight = 2 };
enum : uint8_t { cvaTop = 0, cvaCenter = 1, cvaBottom = 2 };
enum : int { rbLeft = 0, rbTop = 1, rbRight = 2, rbBottom = 3, rbInsideH = 4, rbInsideV = 5, RowBorderCount = 6 };
enum : int { cbLeft = 0, cbTop = 1, cbRight = 2, cbBottom = 3, CellBorderCount = 4 };

// 39 32-bit words.
struct TTableCell {
    int32_t RightEdge;       // 0x80000000: not set
    int32_t PaddingLeft;     // paddings 0x80000000: the row's apply
    int32_t PaddingTop;
    int32_t PaddingRight;
    int32_t PaddingBottom;
    uint8_t RelativeWidth;
    uint8_t VerticalAlign;
    uint8_t MergeStart;      // first cell of a vertical merge (with Merged)
    uint8_t Merged;          // alone: continuation of the cell above
    TBorder Borders[CellBorderCount];
    int32_t Shading;         // 0xFF000000 none
    int32_t PatternColor;
    int32_t ShadingPercent;  // 0..10000 in the low half
    int32_t WorkMark;        // insert-cells work word; template copies: paragraph-format link
    int32_t TemplateCharFormat; // template copies: character-format link
};
static_assert(sizeof(TTableCell) == 39 * 4);

// The row block that is copied, compared and diffed as a unit.
struct TableRowData {
    int32_t Alignment;
    int32_t Left;
    int32_t Reserved1;
    int32_t Height;          // 0 automatic, > 0 at least, < 0 exactly
    int32_t PreferredWidth;  // 1/50 %; 0 none
    int32_t PaddingLeft;
    int32_t PaddingTop;
    int32_t PaddingRight;
    int32_t PaddingBottom;
    TBorder RowBorders[RowBorderCount];
    int32_t Shading;
    int32_t PatternColor;
    int32_t ShadingPercent;
    int32_t CellCount;       // 1..63
    TTableCell Cells[MaxTableCells];
    int32_t FittedWidth;     // width the geometry was last resolved for
    int32_t AppliedWidth;    // table width the preferred width was last applied to
    int32_t PrevRow;         // handles of the neighbours at the last resolution
    int32_t NextRow;
    uint8_t KeepTogether;
    uint8_t HeaderRow;
    uint8_t Refit;           // geometry must be resolved again
    uint8_t Reserved2;
    int32_t WidthUnit;
};
static_assert(sizeof(TableRowData) == 2518 * 4);

class TTableRow : public TObject, public TableRowData {
public:
    // Zero-filled, with a live handle for the row-end code.
    TTableRow();
    ~TTableRow() override;
    TTableRow(const TTableRow&) = delete;
    TTableRow& operator=(const TTableRow&) = delete;

    TableRowData& Data() { return *this; }
    const TableRowData& Data() const { return *this; }

    int32_t Handle = 0;
    // Kept by layout.
    int32_t RowNumber = 0;
    TDocRange RowRange{};
    int32_t FirstPar = 0;
    int32_t RowEndPar = 0;
};

TTableRow* TableRowOfHandle(int32_t handle);

// Row block of a new row: borders reset, colours automatic, nothing shaded.
void InitTableRowData(TableRowData& data, int32_t cellCount);
void InitTableCell(TTableCell& cell);
void ResetBorder(TBorder& border);

// Copies the four borders only.
void CopyTableCellFormat(const TTableCell& source, TTableCell& dest);
// The cell count of a record, kept within 0..63 whatever a file gave it.
int CellCountOf(const TableRowData& data);
// Left edge of cell i.
int32_t CellLeft(const TableRowData& data, int i);
// a - b when they differ by more than 3 twips, else 0.
int32_t SnapDelta(int32_t a, int32_t b);
bool NearlyEqualTwips(int32_t a, int32_t b);
// The last edge of the list (integer items) within NearlyEqualTwips of x, else x.
int32_t SnapToNearEdge(int32_t x, const TList& edges);

// ---- the table template ----
// Frees a document with a plain delete.
void DeleteDocument(TDoc* doc);

// What the template loading asks of the shell and of the file formats.
struct TTableTemplateServices {
    // A windowless document (dfTableTemplate set) read from the file with
    // format detection; nullptr when the file does not open (default: no
    // reader, nullptr).
    TDoc* (*OpenTemplateDocument)(const std::u16string& fileName) = [](const std::u16string&) -> TDoc* {
        return nullptr;
    };
};
extern TTableTemplateServices TableTemplateServices;

// Bytes of template formats per paragraph: a TParFormat, then a TCharFormat.
constexpr int32_t TemplateFormatSize = int32_t(sizeof(TParFormat) + sizeof(TCharFormat));
// Copies (malloc'ed TableRowData blocks, freed with FreeMemItems) of the rows
// of the first table of "Default Table.rtf", appended to rows; nothing when
// there is no template. With memory given, each template cell's WorkMark and
// TemplateCharFormat hold the byte offsets, in memory, of the paragraph and
// character format of the cell's first paragraph.
void LoadTableTemplate(TMemory* memory, TList& rows);
// The same from a document already at hand.
void LoadTableTemplateFrom(TDoc& templateDoc, TMemory* memory, TList& rows);
// The formats a template cell refers to in memory; nullptr when out of it.
const TParFormat* TemplateParFormat(const TMemory& memory, const TTableCell& cell);
const TCharFormat* TemplateCharFormat(const TMemory& memory, const TTableCell& cell);

// Resolves the cell geometry of a table's rows (TTableRow items) for width.
void RespaceRows(TList& rows, int32_t width, bool keepWidths);

// Neighbouring paragraphs sharing the border box (property 22) or the
// shading (23) of par.
void GetFormatRunExtent(TDoc& doc, int32_t par, int property, int32_t& first, int32_t& last);
inline void GetBorderRunExtent(TDoc& doc, int32_t par, int32_t& first, int32_t& last)
{
    GetFormatRunExtent(doc, par, ppBorders, first, last);
}
inline void GetShadingRunExtent(TDoc& doc, int32_t par, int32_t& first, int32_t& last)
{
    GetFormatRunExtent(doc, par, ppShading, first, last);
}
