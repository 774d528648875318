// The OpenDocument reader's tables: a table:table becomes rows of the model
// with their cells, column widths, alignment, header rows, column and row
// spans, cell shading, borders, paddings and vertical alignment, and row
// heights. A table inside a cell, inside a paragraph or in a document that
// may not hold tables gives its cells' paragraphs in document order.
#include <algorithm>
#include <memory>
#include <vector>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "formats/markup/ODTReaderState.h"
#include "formats/markup/XML.h"
#include "formats/native/DocLoader.h"

namespace {

constexpr int32_t MaxOdfTwips = 31680;
constexpr int32_t MaxOdfColumns = 1024;
constexpr int32_t MinColumnWidth = 180;

// A vertical merge running down one grid column.
struct TOdfRowSpan {
    int32_t RowsLeft = 0;     // rows below still covered
    int32_t Columns = 1;      // grid columns the merged cell spans
    int32_t LastRow = -1;     // row that last took part in the merge
    TTableRow* Origin = nullptr;
    int32_t OriginCell = 0;
    bool Continued = false;
};

struct TOdfCellPlace {
    int32_t Column;
    int32_t Span;
};

struct TOdfRowRead {
    TTableRow* Row;
    std::vector<TOdfCellPlace> Cells;
};

}

struct TOdfTable {
    std::vector<int32_t> AbsWidths;   // twips; 0 unknown
    std::vector<int32_t> RelWidths;   // relative shares; 0 unknown
    std::unique_ptr<TTableRow> Template;
    int32_t Width = 0;                // twips; 0 unknown
    int32_t RelWidth = 0;             // percent of the text width; 0 none
    int32_t MarginLeft = 0, MarginRight = 0;
    bool FillsMargins = false;
    TTableRow* Row = nullptr;         // the row being read, not yet the document's
    int32_t RowBackground = ColorAuto;
    int32_t GridCol = 0;
    int32_t CoveredLeft = 0;          // covered cells a column span of this row accounts for
    bool HeaderRows = false;
    int32_t RowIndex = -1;
    std::vector<TOdfRowSpan> Spans;   // by grid column
    std::vector<TOdfRowRead> Rows;    // rows handed to the document, in order
    int32_t LastRowEnd = -1;          // paragraph holding the last row end
};

namespace {

// Lengths in millimetres too, which other producers than the usual one write.
int32_t TableLength(std::u16string_view text)
{
    if (text.size() > 2 && text.substr(text.size() - 2) == u"mm") {
        double value = 0;
        ParseOdfLength(text.substr(0, text.size() - 2), value);
        return int32_t(std::clamp(value * 1440.0 / 25.4, double(-MaxOdfTwips), double(MaxOdfTwips)) + (value < 0 ? -0.5 : 0.5));
    }
    return std::clamp(OdfLengthToTwips(text), -MaxOdfTwips, MaxOdfTwips);
}

// A whole number at the start of the text ("25570*", "80%"), 0 when none.
int32_t LeadingNumber(std::u16string_view text)
{
    int64_t n = 0;
    for (char16_t ch : text) {
        if (ch < u'0' || ch > u'9') break;
        n = std::min<int64_t>(n * 10 + (ch - u'0'), INT32_MAX);
    }
    return int32_t(n);
}

const TXML* StyleProperties(std::u16string_view styleName, const char* properties, const TOdtReadContext& c)
{
    return FindOdfAutomaticStyle(styleName, c)->FindChild(properties);
}

int32_t BorderStyleOf(std::u16string_view word)
{
    struct TName {
        const char16_t* Word;
        int32_t Style;
    };
    static const TName Names[] = {
        {u"none", bsNone},          {u"hidden", bsNone},         {u"solid", bsSingle},   {u"double", bsDouble},
        {u"dotted", bsDotted},      {u"dashed", bsDashed},       {u"dot-dash", bsDotDash}, {u"dot-dot-dash", bsDotDotDash},
        {u"groove", bsEngrave},     {u"ridge", bsEmboss},        {u"inset", bsInset},    {u"outset", bsOutset},
        {u"wave", bsWave},          {u"double-thin", bsDouble},  {u"fine-dashed", bsDashSmall},
    };
    for (const TName& n : Names)
        if (word == n.Word) return n.Style;
    return BorderStyleUnset;
}

}

// "0.75pt solid #808080" in any order; "none" alone removes the border.
void ReadOdfBorder(std::u16string_view value, TBorder& b)
{
    TBorder read{};
    read.Style = bsSingle;
    read.Width = 10;
    read.Color = ColorAuto;
    size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && value[at] == u' ') ++at;
        size_t end = at;
        while (end < value.size() && value[end] != u' ') ++end;
        const std::u16string_view token = value.substr(at, end - at);
        at = end;
        if (token.empty()) continue;
        if (token[0] == u'#') {
            read.Color = ParseOdfColor(token);
        } else if ((token[0] >= u'0' && token[0] <= u'9') || token[0] == u'.') {
            read.Width = std::clamp(TableLength(token), 0, 255);
        } else if (const int32_t style = BorderStyleOf(token); style != BorderStyleUnset) {
            read.Style = style;
        }
    }
    if (read.Style == bsNone) read.Width = 0;
    b.Style = read.Style;
    b.Width = read.Width;
    b.Color = read.Color;
    b.Spacing = 0;
}

namespace {

void ReadCellProperties(const TXML* props, TTableCell& cell, bool& ownBackground)
{
    if (props == NullXmlNode) return;
    if (const std::u16string_view* v = props->AttrValue("fo:background-color")) {
        cell.Shading = ParseOdfColor(*v);
        ownBackground = true;
    }
    // The shorthand first, the sides over it, whatever their order.
    if (const std::u16string_view* v = props->AttrValue("fo:border"))
        for (TBorder& b : cell.Borders) ReadOdfBorder(*v, b);
    static const std::pair<const char*, int> Sides[4] = {
        {"fo:border-left", cbLeft}, {"fo:border-top", cbTop}, {"fo:border-right", cbRight}, {"fo:border-bottom", cbBottom}};
    for (const auto& [name, side] : Sides)
        if (const std::u16string_view* v = props->AttrValue(name)) ReadOdfBorder(*v, cell.Borders[side]);
    auto padding = [](std::u16string_view v) { return std::clamp(TableLength(v), 0, MaxOdfTwips); };
    if (const std::u16string_view* v = props->AttrValue("fo:padding"))
        cell.PaddingLeft = cell.PaddingTop = cell.PaddingRight = cell.PaddingBottom = padding(*v);
    if (const std::u16string_view* v = props->AttrValue("fo:padding-left")) cell.PaddingLeft = padding(*v);
    if (const std::u16string_view* v = props->AttrValue("fo:padding-top")) cell.PaddingTop = padding(*v);
    if (const std::u16string_view* v = props->AttrValue("fo:padding-right")) cell.PaddingRight = padding(*v);
    if (const std::u16string_view* v = props->AttrValue("fo:padding-bottom")) cell.PaddingBottom = padding(*v);
    const std::u16string_view align = OdfAttrRef(props, "style:vertical-align");
    if (align == u"top") cell.VerticalAlign = cvaTop;
    else if (align == u"middle") cell.VerticalAlign = cvaCenter;
    else if (align == u"bottom") cell.VerticalAlign = cvaBottom;
}

void ReadTableProperties(const TXML* table, TOdfTable& t, const TOdtReadContext& c)
{
    TTableRow& tmpl = *t.Template;
    const TXML* props = StyleProperties(OdfAttrRef(table, "table:style-name"), "style:table-properties", c);
    if (props == NullXmlNode) {
        t.FillsMargins = true;
        return;
    }
    if (HasOdfAttr(props, "style:width")) t.Width = std::clamp(TableLength(OdfAttrRef(props, "style:width")), 0, MaxOdfTwips);
    if (HasOdfAttr(props, "style:rel-width")) t.RelWidth = std::clamp(LeadingNumber(OdfAttrRef(props, "style:rel-width")), 0, 100);
    if (t.RelWidth > 0) tmpl.PreferredWidth = t.RelWidth * 50;
    t.MarginLeft = TableLength(OdfAttrRef(props, "fo:margin-left"));
    t.MarginRight = TableLength(OdfAttrRef(props, "fo:margin-right"));
    const std::u16string_view align = OdfAttrRef(props, "table:align");
    if (align == u"center") tmpl.Alignment = taCenter;
    else if (align == u"right") tmpl.Alignment = taRight;
    else tmpl.Alignment = taLeft;
    // Tables that follow the margins or stand at the left keep their indent.
    if (tmpl.Alignment == taLeft) tmpl.Left = t.MarginLeft;
    t.FillsMargins = align.empty() || align == u"margins";
    if (const std::u16string_view* v = props->AttrValue("fo:background-color")) tmpl.Shading = ParseOdfColor(*v);
}

void ReadColumns(const TXML* e, TOdfTable& t, const TOdtReadContext& c)
{
    for (int i = 0; i < e->Count(); ++i) {
        const TXML* col = e->Child(i);
        if (col->Name == "table:table-columns" || col->Name == "table:table-header-columns" ||
            col->Name == "table:table-column-group") {
            ReadColumns(col, t, c);
            continue;
        }
        if (col->Name != "table:table-column") continue;
        const TXML* props = StyleProperties(OdfAttrRef(col, "table:style-name"), "style:table-column-properties", c);
        int32_t abs = 0, rel = 0;
        if (HasOdfAttr(props, "style:column-width")) abs = std::clamp(TableLength(OdfAttrRef(props, "style:column-width")), 0, MaxOdfTwips);
        if (HasOdfAttr(props, "style:rel-column-width")) rel = LeadingNumber(OdfAttrRef(props, "style:rel-column-width"));
        const int32_t repeat = std::clamp(OdfInt(OdfAttrRef(col, "table:number-columns-repeated"), 1), 1, MaxOdfColumns);
        for (int32_t k = 0; k < repeat && int32_t(t.AbsWidths.size()) < MaxOdfColumns; ++k) {
            t.AbsWidths.push_back(abs);
            t.RelWidths.push_back(rel);
        }
    }
}

// The paragraph under construction ends the cell; a new one follows.
void EndCellInCurrentParagraph(TOdtReadContext& c)
{
    c.L.CurPar->AppendCode(icCellEnd, 0);
    StartNewParagraph(c.L, c.L.DefaultParFormat);
}

// A merge that found no row below is no merge.
void CloseSpan(TOdfRowSpan& s)
{
    if (s.Origin && !s.Continued) {
        TTableCell& cell = s.Origin->Cells[s.OriginCell];
        cell.MergeStart = 0;
        cell.Merged = 0;
    }
    s = TOdfRowSpan{};
}

void StartRow(TOdfTable& t, const TXML* rowElement, const TOdtReadContext& c)
{
    TTableRow* row = NewReaderRow();
    const int32_t handle = row->Handle;
    row->Data() = t.Template->Data();
    row->Handle = handle;
    row->CellCount = 0;
    row->HeaderRow = t.HeaderRows ? 1 : 0;
    t.Row = row;
    t.GridCol = 0;
    t.CoveredLeft = 0;
    ++t.RowIndex;
    t.RowBackground = ColorAuto;
    const TXML* props = StyleProperties(OdfAttrRef(rowElement, "table:style-name"), "style:table-row-properties", c);
    if (HasOdfAttr(props, "style:row-height"))
        row->Height = -std::clamp(TableLength(OdfAttrRef(props, "style:row-height")), 0, MaxOdfTwips);
    else if (HasOdfAttr(props, "style:min-row-height"))
        row->Height = std::clamp(TableLength(OdfAttrRef(props, "style:min-row-height")), 0, MaxOdfTwips);
    if (const std::u16string_view* v = props->AttrValue("fo:background-color")) t.RowBackground = ParseOdfColor(*v);
    t.Rows.push_back({row, {}});
}

void FinishRow(TOdfTable& t, TOdtReadContext& c)
{
    TTableRow* row = t.Row;
    t.Row = nullptr;
    // Merges this row did not continue end above it.
    for (TOdfRowSpan& s : t.Spans)
        if (s.RowsLeft > 0 && s.LastRow != t.RowIndex) CloseSpan(s);
    if (row->CellCount == 0) {
        t.Rows.pop_back();
        delete row;
        return;
    }
    AppendRowEnd(c.L, row);
    t.LastRowEnd = CurParIndex(c.L) - 1;
}

// Where a row has no room for another cell, the rest goes to a row of its own.
void EnsureRoomForCell(TOdfTable& t, const TXML* rowElement, TOdtReadContext& c)
{
    if (t.Row->CellCount < MaxTableCells) return;
    const bool header = t.Row->HeaderRow != 0;
    FinishRow(t, c);
    StartRow(t, rowElement, c);
    t.Row->HeaderRow = header ? 1 : 0;
}

void AddCell(TOdfTable& t, const TTableCell& cell, int32_t span)
{
    TTableRow& row = *t.Row;
    row.Cells[row.CellCount++] = cell;
    t.Rows.back().Cells.push_back({t.GridCol, span});
    t.GridCol = std::min(t.GridCol + span, MaxOdfColumns);
}

// A cell record for a cell or covered-cell element, with room made for it in the row.
TTableCell StartOdfCell(const TXML* e, const TXML* rowElement, TOdtReadContext& c, bool& ownBackground)
{
    EnsureRoomForCell(*c.Table, rowElement, c);
    TTableCell cell;
    InitCellRecord(cell);
    ReadCellProperties(StyleProperties(OdfAttrRef(e, "table:style-name"), "style:table-cell-properties", c), cell,
                       ownBackground);
    return cell;
}

void ReadCell(TXML* e, const TXML* rowElement, TOdtReadContext& c)
{
    TOdfTable& t = *c.Table;
    bool ownBackground = false;
    TTableCell cell = StartOdfCell(e, rowElement, c, ownBackground);
    if (!ownBackground && t.RowBackground != ColorAuto) cell.Shading = t.RowBackground;
    // A span never reaches past the columns the table declares.
    const int32_t declared = int32_t(t.AbsWidths.size());
    const int32_t room = declared == 0 ? MaxOdfColumns : declared > t.GridCol ? declared - t.GridCol : 1;
    const int32_t span = std::clamp(OdfInt(OdfAttrRef(e, "table:number-columns-spanned"), 1), 1,
                                    std::max(1, std::min(room, MaxOdfColumns - t.GridCol)));
    const int32_t rows = std::clamp(OdfInt(OdfAttrRef(e, "table:number-rows-spanned"), 1), 1, 1 << 20);
    // A cell standing where a merge from above expected a covered cell ends that merge.
    if (size_t(t.GridCol) < t.Spans.size() && t.Spans[size_t(t.GridCol)].RowsLeft > 0 &&
        t.Spans[size_t(t.GridCol)].LastRow != t.RowIndex)
        CloseSpan(t.Spans[size_t(t.GridCol)]);
    if (rows > 1) {
        cell.MergeStart = 1;
        cell.Merged = 1;
    }

    const int32_t before = CurParIndex(c.L);
    ReadOdfElements(e, c);
    const int32_t after = CurParIndex(c.L);
    // The cell's last paragraph ends the cell; bare text or no paragraph at all end it where it stands.
    if (!(after > before && c.L.CurPar->Length == 0 && ParMarkToCellEnd(c.Doc.Paragraphs.At(after - 1))))
        EndCellInCurrentParagraph(c);

    const int32_t column = t.GridCol;
    AddCell(t, cell, span);
    t.CoveredLeft = span - 1;
    if (rows > 1) {
        if (t.Spans.size() <= size_t(column)) t.Spans.resize(size_t(column) + 1);
        TOdfRowSpan& s = t.Spans[size_t(column)];
        CloseSpan(s);
        s.RowsLeft = rows - 1;
        s.Columns = span;
        s.LastRow = t.RowIndex;
        s.Origin = t.Row;
        s.OriginCell = t.Row->CellCount - 1;
    }
}

void ReadCoveredCell(const TXML* e, const TXML* rowElement, TOdtReadContext& c)
{
    TOdfTable& t = *c.Table;
    if (t.CoveredLeft > 0) {
        --t.CoveredLeft;
        return;
    }
    // Its borders close the merged cell at the bottom.
    bool ownBackground = false;
    TTableCell cell = StartOdfCell(e, rowElement, c, ownBackground);
    int32_t span = 1;
    TOdfRowSpan* s = size_t(t.GridCol) < t.Spans.size() ? &t.Spans[size_t(t.GridCol)] : nullptr;
    if (s && s->RowsLeft > 0 && s->LastRow != t.RowIndex) {
        // The continuation of the merged cell above; what a covered cell holds stays hidden.
        cell.Merged = 1;
        span = s->Columns;
        s->Continued = true;
        s->LastRow = t.RowIndex;
        if (--s->RowsLeft == 0) *s = TOdfRowSpan{};
    }
    // A covered cell nothing accounts for stands as an empty cell, so the columns stay in place.
    EndCellInCurrentParagraph(c);
    AddCell(t, cell, span);
    t.CoveredLeft = span - 1;
}

// The elements of a subtree, counted up to limit.
int64_t CountElements(const TXML* e, int64_t limit)
{
    int64_t n = 0;
    std::vector<const TXML*> pending{e};
    while (!pending.empty() && n < limit) {
        const TXML* x = pending.back();
        pending.pop_back();
        ++n;
        for (int i = 0; i < x->Count(); ++i) pending.push_back(x->Child(i));
    }
    return n;
}

// Spreadsheet-like repeat counts would copy content without end: a repeat
// is read again only while the document's allowance lasts.
bool TakeRepeat(const TXML* e, TOdtReadContext& c)
{
    if (c.RepeatedElementsLeft <= 0) return false;
    c.RepeatedElementsLeft -= CountElements(e, c.RepeatedElementsLeft + 1);
    return true;
}

void ReadRow(TXML* rowElement, TOdtReadContext& c)
{
    TOdfTable& t = *c.Table;
    const int32_t repeat = std::max(1, OdfInt(OdfAttrRef(rowElement, "table:number-rows-repeated"), 1));
    for (int32_t k = 0; k < repeat; ++k) {
        if (k > 0 && (c.RowRepeatsLeft <= 0 || !TakeRepeat(rowElement, c))) break;
        if (k > 0) --c.RowRepeatsLeft;
        StartRow(t, rowElement, c);
        for (int i = 0; i < rowElement->Count(); ++i) {
            TXML* cellElement = rowElement->Child(i);
            const bool covered = cellElement->Name == "table:covered-table-cell";
            if (!covered && cellElement->Name != "table:table-cell") continue;
            // Repeated cells fill the row at most.
            const int32_t cells = std::clamp(OdfInt(OdfAttrRef(cellElement, "table:number-columns-repeated"), 1), 1,
                                             MaxTableCells);
            for (int32_t n = 0; n < cells; ++n) {
                if (n > 0 && (t.Row->CellCount >= MaxTableCells || !TakeRepeat(cellElement, c))) break;
                if (covered) ReadCoveredCell(cellElement, rowElement, c);
                else ReadCell(cellElement, rowElement, c);
            }
        }
        FinishRow(t, c);
    }
}

void ReadRows(TXML* e, TOdtReadContext& c)
{
    TOdfTable& t = *c.Table;
    for (int i = 0; i < e->Count(); ++i) {
        TXML* child = e->Child(i);
        const std::string& name = child->Name;
        if (name == "table:table-row") {
            ReadRow(child, c);
        } else if (name == "table:table-header-rows") {
            const bool saved = t.HeaderRows;
            t.HeaderRows = true;
            ReadRows(child, c);
            t.HeaderRows = saved;
        } else if (name == "table:table-rows" || name == "table:table-row-group") {
            ReadRows(child, c);
        } else if (name == "table:table-cell") {
            // A cell outside a row: its paragraphs only.
            ReadOdfElements(child, c);
        } else if (name != "table:table-column" && name != "table:table-columns" &&
                   name != "table:table-header-columns" && name != "table:table-column-group") {
            // Anything else keeps its text; it joins the cell that follows.
            ReadOdfElement(child, c);
        }
    }
}

int32_t TextWidth(TOdtReadContext& c)
{
    const TPageSetup& page = LastOdfSection(c.Doc)->PageSetup;
    const int32_t width = page.Width - page.LeftMargin - page.RightMargin;
    return width > 0 ? std::min(width, MaxOdfTwips) : 9360;
}

// Column widths from what the columns declare, their shares of the table and
// the table's width; every row's right edges from them.
void PlaceCells(TOdfTable& t, TOdtReadContext& c)
{
    int32_t columns = int32_t(t.AbsWidths.size());
    for (const TOdfRowRead& r : t.Rows)
        for (const TOdfCellPlace& p : r.Cells) columns = std::max(columns, std::min(p.Column + p.Span, MaxOdfColumns));
    if (columns == 0) return;
    t.AbsWidths.resize(size_t(columns), 0);
    t.RelWidths.resize(size_t(columns), 0);
    const int64_t text = TextWidth(c);
    int64_t width = t.Width;
    if (width <= 0) width = t.RelWidth > 0 ? text * t.RelWidth / 100 : text - (t.FillsMargins ? t.MarginLeft + t.MarginRight : 0);
    int64_t known = 0, relSum = 0;
    int unknown = 0, plain = 0;
    for (int32_t i = 0; i < columns; ++i) {
        if (t.AbsWidths[size_t(i)] > 0) {
            known += t.AbsWidths[size_t(i)];
            continue;
        }
        ++unknown;
        if (t.RelWidths[size_t(i)] > 0) relSum += t.RelWidths[size_t(i)];
        else ++plain;
    }
    std::vector<int64_t> widths(static_cast<size_t>(columns), 0);
    const int64_t rest = std::max<int64_t>(width - known, int64_t(MinColumnWidth) * unknown);
    const int64_t plainShare = plain > 0 ? rest / (relSum > 0 ? unknown : plain) : 0;
    const int64_t relRest = rest - plainShare * plain;
    for (int32_t i = 0; i < columns; ++i) {
        const size_t k = size_t(i);
        int64_t w = t.AbsWidths[k];
        if (w <= 0) w = t.RelWidths[k] > 0 && relSum > 0 ? relRest * t.RelWidths[k] / relSum : plainShare;
        widths[k] = std::clamp<int64_t>(w, MinColumnWidth, MaxOdfTwips);
    }
    for (const TOdfRowRead& r : t.Rows) {
        TTableRow& row = *r.Row;
        int64_t edge = row.Left;
        int32_t at = 0;
        for (size_t i = 0; i < r.Cells.size() && int32_t(i) < row.CellCount; ++i) {
            const TOdfCellPlace& p = r.Cells[i];
            for (; at < p.Column + p.Span && at < columns; ++at) edge += widths[size_t(at)];
            row.Cells[i].RightEdge = int32_t(std::clamp<int64_t>(edge, -MaxOdfTwips, MaxOdfTwips));
        }
    }
}

void FinishTable(TOdfTable& t, TPar* first, TOdtReadContext& c)
{
    if (t.Row) {
        t.Rows.pop_back();
        delete t.Row;
        t.Row = nullptr;
    }
    for (TOdfRowSpan& s : t.Spans) CloseSpan(s);
    PlaceCells(t, c);
    if (t.LastRowEnd < 0) return;
    // A section break before the table may have put a paragraph in front of its first one.
    int32_t firstPar = t.LastRowEnd;
    while (firstPar >= 0 && c.Doc.Paragraphs.At(firstPar) != first) --firstPar;
    if (firstPar >= 0) MarkTableParagraphs(c.L, firstPar, t.LastRowEnd + 1);
}

}

bool OdfMasterPageAllowed(const TOdtReadContext& c)
{
    return c.TableDepth == 0 || c.L.CurPar == c.TableFirstPar;
}

void ReadOdfTable(TXML* e, TOdtReadContext& c)
{
    if (c.TableDepth > 0) {
        // The model holds one level of tables: a nested one gives its paragraphs to the cell.
        ++c.TableDepth;
        ReadOdfElements(e, c);
        --c.TableDepth;
        return;
    }
    ReadOdfTableMasterPage(e, c);
    if (c.InsidePar || TablesAsPlainContent(c.Doc)) {
        ReadOdfElements(e, c);
        return;
    }
    TOdfTable t;
    t.Template.reset(NewReaderRow());
    t.Template->CellCount = 0;
    ReadTableProperties(e, t, c);
    ReadColumns(e, t, c);

    TOdfListScope lists(c);
    // The paragraph under construction becomes the table's first.
    TPar* first = c.L.CurPar;
    c.Table = &t;
    c.TableDepth = 1;
    c.TableFirstPar = first;
    auto restore = [&] {
        c.Table = nullptr;
        c.TableDepth = 0;
        c.TableFirstPar = nullptr;
    };
    try {
        ReadRows(e, c);
    } catch (...) {
        // What was read stays a sound table.
        FinishTable(t, first, c);
        restore();
        throw;
    }
    FinishTable(t, first, c);
    restore();
}
