#pragma once
// What the table dialogs read from the document, apart from their forms:
// the separators of Convert Text to Table and the cells Split Cells adds to.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TDoc;

// The most cells a table row holds.
extern const int32_t TableCellLimit;
// Separator codes of the table conversions besides a character's own.
enum : int32_t { tsParMarks = 2, tsTab = 9, tsComma = 44 };

// The values of Insert Table / Convert Text to Table.
struct TInsTableValues {
    bool Converting = false;     // "Convert Text to Table": rows are computed
    int32_t Columns = 5;         // 1-63
    int32_t Rows = 5;            // 1-16384
    int32_t Separator = 9;       // 9 tab, 44 comma, 2 paragraph marks, or a character
    bool DefaultPropertiesEnabled = true;
    bool RestoreEnabled = false; // the default table template file exists
    bool EditTemplate = false;   // out: "Edit" of "Default Properties" closed the dialog
};

// How often a separator (9 tab, 44 comma, or a character; "-" also counts
// non-breaking hyphens and the en and em dashes) occurs in a text.
int CountTableSeparator(std::u16string_view text, int32_t separator);
// The separator that occurs the same non-zero number of times in every
// paragraph, trying tab, comma and "-" in this order; 2 (paragraph marks)
// when none does.
int32_t DetectTableSeparator(const std::vector<std::u16string>& paragraphs);
// Columns and rows of the paragraphs cut at a separator: 1 column for
// paragraph marks, else the smallest count + 1 (at most 63); a row each.
void TableSizeForSeparator(const std::vector<std::u16string>& paragraphs, int32_t separator, int32_t& columns,
                           int32_t& rows);
// The selected part of every selected paragraph, as the conversion takes
// them (a selection ending at a paragraph's start ends before it).
std::vector<std::u16string> SelectedParagraphParts(TDoc& doc);

// (cell count, selected cells) of every row holding a selected cell (or the caret's).
std::vector<std::pair<int, int>> SelectedCellsPerRow(TDoc& doc);
