#include "dialogs/TableDialogData.h"

#include <algorithm>
#include <map>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/TableSelection.h"
#include "foundation/Lists.h"

const int32_t TableCellLimit = MaxTableCells;

// ---- separators ---------------------------------------------------------------------------------

int CountTableSeparator(std::u16string_view text, int32_t separator)
{
    int n = 0;
    for (char16_t c : text) {
        if (separator == u'-')
            n += c == u'-' || c == char16_t(scNoBreakHyphen) || c == 0x2011 || c == 0x2013 || c == 0x2014;
        else
            n += int32_t(c) == separator;
    }
    return n;
}

int32_t DetectTableSeparator(const std::vector<std::u16string>& paragraphs)
{
    if (paragraphs.empty())
        return tsParMarks;
    for (int32_t candidate : {int32_t(tsTab), int32_t(tsComma), int32_t(u'-')}) {
        const int n = CountTableSeparator(paragraphs.front(), candidate);
        if (n > 0 && std::all_of(paragraphs.begin(), paragraphs.end(), [&](const std::u16string& p) {
                return CountTableSeparator(p, candidate) == n;
            }))
            return candidate;
    }
    return tsParMarks;
}

void TableSizeForSeparator(const std::vector<std::u16string>& paragraphs, int32_t separator, int32_t& columns,
                           int32_t& rows)
{
    rows = int32_t(paragraphs.size());
    if (separator == tsParMarks || paragraphs.empty()) {
        columns = 1;
        return;
    }
    int smallest = MaxTableCells;
    for (const std::u16string& p : paragraphs)
        smallest = std::min(smallest, CountTableSeparator(p, separator) + 1);
    columns = std::clamp(smallest, 1, MaxTableCells);
}

std::vector<std::u16string> SelectedParagraphParts(TDoc& doc)
{
    std::vector<std::u16string> out;
    if (!HasSelection(doc))
        return out;
    TDocRange r{};
    SelectionOf(doc).GetBounds(r);
    TDocPos s = r.Start, e = r.End;
    if (e.Offset == 0 && e.Par > s.Par) {
        e.Par -= 1;
        e.Offset = doc.GetParLength(e.Par);
    }
    for (int32_t p = s.Par; p <= e.Par; ++p) {
        TPar* par = doc.Par(p);
        const char16_t* t = par->GetText();
        std::u16string text(t, size_t(std::max(par->Length - 1, 0)));
        par->ReleaseText();
        const size_t to = p == e.Par ? std::min(text.size(), size_t(std::max(e.Offset, 0))) : text.size();
        const size_t from = p == s.Par ? std::min(size_t(std::max(s.Offset, 0)), to) : 0;
        out.push_back(text.substr(from, to - from));
    }
    return out;
}

std::vector<std::pair<int, int>> SelectedCellsPerRow(TDoc& doc)
{
    std::vector<std::pair<int, int>> out;
    std::unique_ptr<TList> starts(GetSelectedCellStarts(doc));
    if (!starts)
        return out;
    std::map<const TTableRow*, size_t> index;
    for (int i = 0; i < starts->Count(); ++i) {
        const TTableRow* row = GetRowData(doc, int32_t(starts->Int(i)));
        if (!row)
            continue;
        auto [it, added] = index.emplace(row, out.size());
        if (added)
            out.emplace_back(row->CellCount, 0);
        ++out[it->second].second;
    }
    return out;
}

