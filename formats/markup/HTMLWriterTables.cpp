// The HTML writer's objects inside the text: tables, pictures, horizontal
// rules, symbol glyphs drawn as pictures, links, bookmarks and notes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/markup/HTML.h"
#include "formats/markup/HTMLWriterState.h"
#include "formats/native/DocSaver.h"
#include "formats/native/FontRefs.h"
#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// Gives a share of the table width with two decimals: a 1440-twip column in a 4320-twip table
// becomes "33.33".
std::string Percent2(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    // snprintf follows the C locale, which the program never changes from "C";
    // a comma would still not reach the page.
    for (char* p = buf; *p; ++p)
        if (*p == ',') *p = '.';
    return buf;
}

// Compares exactly the three values BorderCss reads, so two borders that match here produce the
// same text and one side can stand for the others.
bool SameBorder(const TBorder& a, const TBorder& b)
{
    return a.Width == b.Width && a.Style == b.Style && a.Color == b.Color;
}

// Spaces as "%20" and backslashes as "/".
std::string AddressText(std::u16string_view s)
{
    // The replacements come before the HTML escaping, and a percent sign already in the address is
    // left as it is, so an address that already holds "%20" is not encoded twice.
    std::u16string t;
    for (char16_t c : s) {
        if (c == u' ') t += u"%20";
        else if (c == u'\\') t += u'/';
        else t.push_back(c);
    }
    return EscapeHtmlAttribute(t);
}

// An undefined distance counts as zero, so a margin can be built from it without a further test.
// The division drops any fraction of a twip.
int32_t EmuToTwips(int32_t emu) { return emu == ShapeUndefined ? 0 : emu / EmuPerTwip; }

} // namespace

// Builds one declaration, ending in a semicolon, for whichever property the caller names: "border"
// for all sides or "border-left" and the like for one. Styles without a case of their own come out
// as "dashed".
std::string BorderCss(const char* name, const TBorder& b)
{
    std::string out = name;
    if (b.Style == bsNone || b.Style == BorderStyleUnset) return out + ":none;";
    const char* word = "dashed";
    bool color = true;
    switch (b.Style) {
    case 1: case 2: case 5: case 20: word = "solid"; break;
    case 3: case 10: case 21: word = "double"; break;
    case 6: case 9: word = "dotted"; break;
    case 24: word = "ridge"; break;
    case 25: word = "groove"; break;
    // The four relief styles map to their CSS namesakes. Outset and inset are written without a
    // colour, which leaves the shading of the edges to the browser.
    case 26: word = "outset"; color = false; break;
    case 27: word = "inset"; color = false; break;
    case 0: case 4: word = nullptr; break;
    default: break;
    }
    out += ':' + TwipsToPt(b.Width);
    if (word) out += std::string(" ") + word;
    // The automatic colour is a marker and not a real colour value, so it is replaced by 0, black,
    // before the conversion.
    if (color) out += ' ' + ColorToHTML(b.Color == ColorAuto ? 0 : b.Color);
    return out + ';';
}

// The side text and the equality test are passed in together and must agree: when all sides
// compare equal only the left one is written, so a test that overlooks something the side text
// shows would lose the other three sides.
std::string BorderSidesCss(const TBorder& left, const TBorder& right, const TBorder& top, const TBorder& bottom,
                           std::string (*side)(const char* name, const TBorder& border),
                           bool (*same)(const TBorder& a, const TBorder& b))
{
    if (same(left, right) && same(left, top) && same(left, bottom)) return side("border", left);
    return side("border-left", left) + side("border-right", right) + side("border-top", top) +
           side("border-bottom", bottom);
}

std::string BorderSetCss(const TBorder& left, const TBorder& right, const TBorder& top, const TBorder& bottom)
{
    return BorderSidesCss(left, right, top, bottom, BorderCss, SameBorder);
}

// Takes the sides in the CSS order of top, right, bottom, left. Four equal values shorten to one;
// otherwise all four are written.
std::string PaddingCss(int32_t top, int32_t right, int32_t bottom, int32_t left)
{
    std::string out = "padding:" + TwipsToPt(top);
    if (!(top == right && top == bottom && top == left))
        out += ' ' + TwipsToPt(right) + ' ' + TwipsToPt(bottom) + ' ' + TwipsToPt(left);
    return out + ';';
}

// Tries numbers upward until no file of that name exists in the page's folder. The counter is
// advanced on each try, so on return it already stands past the number used. Counter 7 with ".png"
// gives "Img000007.png" after the pictures folder.
std::u16string MakeWebPictureName(int32_t& counter, std::u16string_view extension, const std::u16string& pageFolder)
{
    for (;;) {
        char digits[48];
        // For the clipboard the tick count goes before the six-digit counter, which keeps the
        // pictures of separate copies apart even where the counter starts again from the same
        // value.
        if (WebPageInputs.ClipboardMode)
            std::snprintf(digits, sizeof digits, "%llu%.6d", static_cast<unsigned long long>(GetTickCount64()), counter);
        else
            std::snprintf(digits, sizeof digits, "%.6d", counter);
        ++counter;
        std::u16string name = WebPageInputs.PicturesFolder + u"Img" + Utf8ToUtf16(digits) + std::u16string(extension);
        std::error_code ec;
        // Without a page folder there is nothing to check against, so the first name is taken. An
        // error during the check also counts as "does not exist", which keeps the loop from
        // running on.
        if (pageFolder.empty() || !fs::exists(fs::path(Utf16ToUtf8(pageFolder + name)), ec)) return name;
    }
}

// Must stay in step with WriteShape, which writes JPEG, SVG and PNG sources unchanged and converts
// every other kind to PNG.
std::u16string WebPictureExtension(const TShape& shape)
{
    if (!shape.Picture) return u".png";
    switch (shape.Picture->Kind) {
    case gkJpeg: return u".jpg";
    case gkSvg: return u".svg";
    default: return u".png";
    }
}

// ---- files ----------------------------------------------------------------------

std::string THtmlWriter::PageFolder() const
{
    // An explicitly set folder wins over the folder of the document's own file. Callers append
    // picture names directly to the result, so the text has to end with its separator.
    if (!WebPageInputs.PageFolder.empty()) return Utf16ToUtf8(WebPageInputs.PageFolder);
    return Utf16ToUtf8(FolderOfPath(Doc.FileName));
}

std::string THtmlWriter::PictureAddress(const std::u16string& name) const
{
    // Clipboard markup has no page location that a relative address could start from, so the
    // picture is named by its full path there.
    if (WebPageInputs.ClipboardMode) return "file://" + AddressText(Utf8ToUtf16(PageFolder()) + name);
    return AddressText(name);
}

bool THtmlWriter::WritePictureFile(const std::u16string& name, const std::vector<uint8_t>& bytes)
{
    // No bytes means that reading or converting the picture gave nothing. It is reported as a
    // failure here, so no empty file is left behind, and WriteShape does the counting.
    if (bytes.empty()) return false;
    const fs::path target(PageFolder() + Utf16ToUtf8(name));
    std::error_code ec;
    // The name can carry a subfolder, so the target's parent is created and not just the page's
    // folder. An error here is not examined, because the write that follows fails and reports it.
    fs::create_directories(target.parent_path(), ec);
    return zrv::platform::ReplaceFileContents(target.string(),
                                              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool THtmlWriter::CopyPictureFile(const std::u16string& source, const std::u16string& name)
{
    std::error_code ec;
    const fs::path from(Utf16ToUtf8(source));
    // A source that is missing or is not a regular file returns false without being counted as a
    // picture failure.
    if (!fs::is_regular_file(from, ec)) return false;
    const fs::path target(PageFolder() + Utf16ToUtf8(name));
    fs::create_directories(target.parent_path(), ec);
    fs::copy_file(from, target, fs::copy_options::overwrite_existing, ec);
    // A failed copy is counted here, unlike in WritePictureFile, where the caller counts. A caller
    // that also counted would report the same picture twice.
    if (ec) ++WebPageInputs.PictureFailures;
    return !ec;
}

// Supplies the number in the "_N" ids and in the "#_N" addresses that point to them. Both ends of
// a link must take it from here to match. A null or unlisted marker gives 0.
int32_t THtmlWriter::MarkerNumber(const TField* f) const
{
    if (!f) return 0;
    const auto it = FieldNumbers.find(f->Handle);
    return it == FieldNumbers.end() ? 0 : it->second;
}

std::string THtmlWriter::LinkTarget(const std::u16string& address) const
{
    // An empty result tells WriteFieldMarker to write no link at all, so the field's text stays as
    // plain text.
    if (address.empty()) return {};
    if (address[0] == u'#') return AddressText(address);
    // Script addresses would run in the reader's browser.
    size_t colon = 0;
    // Measures the run of letters at the start of the address, at most 16. Setting bit 0x20 folds
    // ASCII capitals to small letters, so "JavaScript:" is measured like "javascript:" and stops
    // at 10, on the colon.
    while (colon < address.size() && colon < 16 &&
           ((address[colon] | 0x20) >= u'a' && (address[colon] | 0x20) <= u'z'))
        ++colon;
    // A single letter before the colon is a drive, as in "C:\a.htm", and is not examined as a
    // scheme.
    if (colon > 1 && colon < address.size() && address[colon] == u':') {
        std::u16string scheme = address.substr(0, colon);
        for (char16_t& c : scheme) c = char16_t(c | 0x20);
        if (scheme == u"javascript" || scheme == u"vbscript" || scheme == u"data") return {};
    }
    if (HasUrlScheme(address) || IsUrlLike(address)) return AddressText(EnsureUrlScheme(address));
    // A file: relative to the document's folder, then to the page's.
    std::u16string docFolder = WebPageInputs.DocumentFolder;
    // The base folder is looked for in order: the folder set for the document, then that of the
    // file being saved, then the page's own.
    if (docFolder.empty()) docFolder = FolderOfPath(S.Options.FileName);
    if (docFolder.empty()) docFolder = Utf8ToUtf16(PageFolder());
    std::u16string path = address;
    // On systems where the path library does not treat the backslash as a separator, a
    // Windows-style address would otherwise count as one long file name.
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    fs::path absolute(Utf16ToUtf8(path));
    if (absolute.is_relative()) absolute = fs::path(Utf16ToUtf8(docFolder)) / absolute;
    // Works on the text of the path alone, so "." and ".." are resolved without the target having
    // to exist.
    absolute = absolute.lexically_normal();
    const std::string page = PageFolder();
    std::u16string result;
    if (!page.empty()) {
        // With the page in /docs/site/ and the target /docs/pics/a.htm this gives "../pics/a.htm".
        // The result is empty when no relative path exists, for instance between two drives, and
        // then the full path is used.
        const fs::path relative = absolute.lexically_relative(fs::path(page));
        result = Utf8ToUtf16(relative.empty() ? absolute.generic_string() : relative.generic_string());
    } else {
        result = Utf8ToUtf16(absolute.generic_string());
    }
    return AddressText(result);
}

// ---- tables ---------------------------------------------------------------------

TWebTableGrid::TWebTableGrid(TDoc& doc, int32_t firstPar, TList& rows)
{
    // Without rows Bounds stays empty, and ColumnOf then answers 0 for every position.
    if (rows.Count() == 0)
        return;
    // The returned list belongs to the caller, so the smart pointer frees it once the boundaries
    // are copied into Bounds.
    std::unique_ptr<TList> edges(GetTableColumnBoundaries(doc, firstPar, &rows, true));
    for (int i = 0; edges && i < edges->Count(); ++i) Bounds.push_back(int32_t(edges->Int(i)));
}

// Finds the boundary nearest to a position, so edges that differ by a few twips between rows fall
// into the same column. With bounds 0, 1440 and 2880, position 1450 gives 1. On a tie the lower
// index wins.
int TWebTableGrid::ColumnOf(int32_t x) const
{
    int best = 0;
    for (int i = 1; i < int(Bounds.size()); ++i)
        if (std::abs(Bounds[size_t(i)] - x) < std::abs(Bounds[size_t(best)] - x)) best = i;
    return best;
}

// Walks the rows and the paragraphs of the text side by side and reports through the callbacks:
// the row, then its cells, then the row's end with the rightmost column reached. The start must be
// the first paragraph of the first row. The walk keeps its own paragraph position, so a callback
// may move the writer's Index.
int32_t TWebTableGrid::WalkCells(TDoc& doc, const TList& rows, int32_t par, int32_t last,
                                 const std::function<void(int)>& row, const std::function<void(const TWebCell&)>& cell,
                                 const std::function<void(int, int)>& rowEnd) const
{
    for (int r = 0; r < rows.Count() && par <= last; ++r) {
        const TTableRow& data = *rows.Obj<TTableRow>(r);
        row(r);
        // Starts at the row's left edge, so a row that yields no cells still reports where the
        // uncovered columns begin.
        int column = ColumnOf(data.Left);
        for (int c = 0; c < CellCountOf(data); ++c) {
            // The cell's paragraphs end with the one that holds its cell end.
            int32_t cellLast = par;
            // A cell may hold several paragraphs: if 5 and 6 end in ordinary marks and 7 holds the
            // cell end, the cell is 5 to 7. The row end also stops the search, so it cannot run on
            // into the next row.
            while (cellLast < last && doc.Par(cellLast)->LastChar() != chCellEnd &&
                   doc.Par(cellLast)->LastChar() != chRowEnd)
                ++cellLast;
            // The row describes more cells than the text holds. The position stays on the row-end
            // paragraph, which the loop after rowEnd then steps over.
            if (doc.Par(cellLast)->LastChar() == chRowEnd) break;
            const TTableCell& own = data.Cells[c];
            const int left = ColumnOf(CellLeft(data, c)), right = ColumnOf(own.RightEdge);
            column = std::max(column, right);
            // A cell that continues a vertical merge is reported too, only flagged, because its
            // paragraphs have to be stepped over like those of the others.
            cell(TWebCell{data, r, c, par, cellLast, left, right, own.Merged && !own.MergeStart});
            par = cellLast + 1;
        }
        rowEnd(r, column);
        // Past the row-end paragraph.
        while (par <= last && doc.Par(par)->LastChar() != chRowEnd) ++par;
        ++par;
    }
    return par;
}

// Counts the rows a merged cell covers, its own included: a start in row 0 continued in rows 1 and
// 2 gives 3. The first row without a continuation ends the count.
int TWebTableGrid::MergedRows(const TList& rows, int row, int cell)
{
    const int32_t edge = rows.Obj<TTableRow>(row)->Cells[cell].RightEdge;
    int span = 1;
    for (int below = row + 1; below < rows.Count(); ++below) {
        const TTableRow& next = *rows.Obj<TTableRow>(below);
        bool found = false;
        // Cells are matched by their right edge and not by index, since rows above and below can
        // be divided into different numbers of cells.
        for (int k = 0; k < CellCountOf(next); ++k)
            if (NearlyEqualTwips(next.Cells[k].RightEdge, edge) && next.Cells[k].Merged && !next.Cells[k].MergeStart)
                found = true;
        if (!found) break;
        ++span;
    }
    return span;
}

// The cell's own value wins, then the row's, then 0. An explicit 0 on the cell is a value and
// hides the row's padding.
int32_t TWebTableGrid::Padding(int32_t own, int32_t row)
{
    return own == PropUndefined ? (row == PropUndefined ? 0 : row) : own;
}

void THtmlWriter::WriteTable()
{
    // HTML needs one column grid for the whole table while each row here has its own cell edges.
    // The edges of all rows are therefore merged into a grid, and each cell spans the grid columns
    // between its two edges. On every path Index ends up past what was written.
    TList rows;
    TDocRange range;
    GetTableRows(Doc, Index, rows, range);
    // A range that starts inside the table still gets the whole table.
    if (rows.Count() > 0) Index = std::max(0, range.Start.Par);
    if (rows.Count() == 0) {
        WriteParagraph();
        ++Index;
        return;
    }
    const TWebTableGrid grid(Doc, Index, rows);
    const std::vector<int32_t>& bounds = grid.Bounds;
    // A grid needs two boundaries to form a column. Without one the paragraph is written as
    // ordinary text, and Index still moves on, so the same paragraph is not met again.
    if (bounds.size() < 2) {
        WriteParagraph();
        ++Index;
        return;
    }
    const int columns = int(bounds.size()) - 1;
    const int32_t tableWidth = bounds.back() - bounds.front();
    auto columnOf = [&](int32_t x) { return grid.ColumnOf(x); };

    const int rowCount = rows.Count();
    // Row spans of merge starts, by row and cell.
    std::vector<std::vector<int>> spans(static_cast<size_t>(rowCount));
    // Set when a cell spans several rows from a row with a height of its own. Each row then gets
    // an extra zero-width cell at its end that carries the row's height.
    bool heightCells = false;
    // The row whose cells state the column widths, or -1 if no row can do it.
    int widthsRow = -1;
    for (int r = 0; r < rowCount; ++r) {
        const TTableRow& row = *rows.Obj<TTableRow>(r);
        spans[size_t(r)].assign(size_t(CellCountOf(row)), 1);
        for (int c = 0; c < CellCountOf(row); ++c) {
            if (!(row.Cells[c].MergeStart && row.Cells[c].Merged)) continue;
            const int span = TWebTableGrid::MergedRows(rows, r, c);
            spans[size_t(r)][size_t(c)] = span;
            if (span > 1 && row.Height != 0) heightCells = true;
        }
        // Only a row that starts at the first boundary and has one cell for each grid column
        // qualifies. With bounds 0, 1440 and 2880, a row split at 1440 does, while a single cell
        // across both columns says nothing about where they divide. The first such row is taken.
        if (widthsRow < 0 && CellCountOf(row) == columns && columnOf(row.Left) == 0) {
            bool each = true;
            for (int c = 0; c < CellCountOf(row) && each; ++c)
                each = columnOf(row.Cells[c].RightEdge) - columnOf(CellLeft(row, c)) == 1;
            if (each) widthsRow = r;
        }
    }

    const TTableRow& first = *rows.Obj<TTableRow>(0);
    // A positive preferred width is in fiftieths of a percent, so 5000 is written as 100%. Column
    // widths then become shares of the table's width too and scale along with it.
    const bool percent = first.PreferredWidth > 0;
    auto widthCss = [&](int32_t width) {
        return "width:" + (percent && tableWidth > 0 ? Percent2(width * 100.0 / tableWidth) + "%" : TwipsToPt(width)) + ";";
    };
    // Fills grid columns that a row does not cover, before its first cell or after its last, with
    // one borderless cell. Without it the row's cells would slide into the wrong columns. An empty
    // stretch writes nothing.
    auto filler = [&](int fromColumn, int toColumn) {
        const int n = toColumn - fromColumn;
        if (n <= 0) return;
        Emit("<td colspan=\"" + std::to_string(n) + "\" style=\"" +
             widthCss(bounds[size_t(toColumn)] - bounds[size_t(fromColumn)]) + "border:none\"></td>\r\n");
    };

    std::string style = "<table style=\"border-spacing:0;border-collapse:collapse;";
    // The left offset applies to left-aligned tables only; centred and right-aligned ones are
    // placed by the automatic margins added below.
    if (first.Alignment == taLeft && bounds.front() != 0) style += "margin-left:" + TwipsToPt(bounds.front()) + ";";
    style += "width:" + (percent ? std::to_string(first.PreferredWidth / 50) + "%" : TwipsToPt(tableWidth));
    if (first.Alignment == taCenter) style += ";margin-left:auto;margin-right:auto";
    else if (first.Alignment == taRight) style += ";margin-left:auto;margin-right:0";
    Emit(style + "\">\r\n");

    const int32_t lastPar = std::min(range.End.Par, Doc.ParCount() - 1);
    auto rowStart = [&](int r) {
        const TTableRow& row = *rows.Obj<TTableRow>(r);
        // A row height can be negative, which CSS does not allow, so only its size is written.
        // Zero means the row has no height of its own.
        Emit(row.Height != 0 ? "<tr style=\"height:" + TwipsToPt(std::abs(row.Height)) + "\">\r\n" : std::string("<tr>\r\n"));
        filler(0, columnOf(row.Left));
    };
    auto writeCell = [&](const TWebCell& at) {
        // The rowspan of the cell above already occupies this place; another cell here would push
        // the rest of the row to the right.
        if (at.MergedAway) return;
        const TTableRow& row = at.Row;
        const TTableCell& cell = row.Cells[at.Index];
        static const char* const valign[] = {" valign=\"top\"", " valign=\"middle\"", " valign=\"bottom\""};
        std::string td = "<td";
        // Values above 2 have no entry in the table and fall back to top.
        td += valign[cell.VerticalAlign <= 2 ? cell.VerticalAlign : 0];
        if (cell.MergeStart && cell.Merged)
            td += " rowspan=\"" + std::to_string(spans[size_t(at.RowIndex)][size_t(at.Index)]) + "\"";
        if (at.Right - at.Left > 1) td += " colspan=\"" + std::to_string(at.Right - at.Left) + "\"";
        td += " style=\"";
        // Widths are stated in a single row, since the browser applies them to the whole column.
        if (at.RowIndex == widthsRow) td += widthCss(cell.RightEdge - CellLeft(row, at.Index));
        const auto pad = TWebTableGrid::Padding;
        td += PaddingCss(pad(cell.PaddingTop, row.PaddingTop), pad(cell.PaddingRight, row.PaddingRight),
                         pad(cell.PaddingBottom, row.PaddingBottom), pad(cell.PaddingLeft, row.PaddingLeft));
        if (cell.Shading != ColorAuto) td += "background:" + ColorToHTML(cell.Shading) + ";";
        td += BorderSetCss(cell.Borders[cbLeft], cell.Borders[cbRight], cell.Borders[cbTop], cell.Borders[cbBottom]);
        Emit(td + "\">\r\n");
        // WriteParagraphsUpTo starts from the shared Index, so it is set to the cell's first
        // paragraph beforehand. CellPar lets the automatic text colour follow this cell's shading.
        Index = at.First;
        CellPar = Index;
        WriteParagraphsUpTo(at.Last);
        Emit("</td>\r\n");
    };
    auto rowEnd = [&](int r, int column) {
        filler(column, columns);
        if (heightCells)
            Emit("<td style=\"width:0;height:" + TwipsToPt(std::abs(rows.Obj<TTableRow>(r)->Height)) +
                 ";border:none\"></td>\r\n");
        Emit("</tr>\r\n");
        // Between rows the collected text may be handed on, so a long table does not have to
        // gather in Out as a whole.
        FlushOut(false);
    };
    Index = grid.WalkCells(Doc, rows, Index, lastPar, rowStart, writeCell, rowEnd);
    // No row could state the widths, so a last row of zero height does it with one empty cell for
    // each column. It gets the extra height cell as well, to have as many cells as the other rows.
    if (widthsRow < 0) {
        Emit("<tr style=\"height:0;border:none\">\r\n");
        for (int c = 0; c < columns; ++c)
            Emit("<td style=\"" + widthCss(bounds[size_t(c) + 1] - bounds[size_t(c)]) + "border:none\"></td>\r\n");
        if (heightCells) Emit("<td style=\"width:0;border:none\"></td>\r\n");
        Emit("</tr>\r\n");
    }
    Emit("</table>\r\n");
    // If the walk stopped early, Index is still moved past the table's last paragraph, so none of
    // the table is written a second time as plain text.
    Index = std::max(Index, range.End.Par + 1);
    // Outside the table no cell shading may influence the automatic colour.
    CellPar = -1;
}

// ---- shapes ---------------------------------------------------------------------

void THtmlWriter::WriteShape(TShape& shape, bool bullet)
{
    const TShapeProps* p = shape.Props;
    // A shape without properties reads as undefined everywhere, so the defaults below cover it as
    // well.
    auto value = [&](int32_t n) { return p ? p->GetValue(n) : ShapeUndefined; };
    if (shape.IsHorizontalRule()) {
        const int32_t pct = value(spPctHR), widthHR = value(spWidthHR), align = value(spAlignHR);
        std::string width;
        // The width is in tenths of a percent: 500 gives 50% with margins of 25% on both sides,
        // which centres the rule. Outside 10 to 1000 the absolute width is used, or the full width
        // if there is none.
        if (pct >= 10 && pct <= 1000) {
            const int pc = pct / 10, margin = std::max(0, (100 - pc) / 2);
            width = std::to_string(pc) + "%;margin-left:" + std::to_string(margin) + "%;margin-right:" +
                    std::to_string(margin) + "%;";
        } else {
            width = widthHR != ShapeUndefined && widthHR >= 1 ? TwipsToPt(widthHR) : "100%";
        }
        std::string alignment;
        // The zero margin written here stands later in the style than the centring margins and
        // overrides the one on its side. A left-aligned rule of 50% thus keeps only its right
        // margin of 25%. Other alignments leave the rule centred.
        if (align == 0 || align == 2 || align == ShapeUndefined) {
            const int a = align == 2 ? 2 : 0;
            alignment = std::string(";text-align:") + CssAlignNames[a] + (a == 0 ? ";margin-left:0" : ";margin-right:0");
        }
        int32_t height = value(spHeightHR);
        // Missing or out-of-range heights become 30 twips, one and a half points.
        if (height == ShapeUndefined || height < 2 || height > 31680) height = 30;
        const int32_t fill = value(spFillColor);
        // A rule may not stand inside a paragraph: the paragraph closes
        // before it and opens again after it.
        FlushPendingText();
        // A link cannot stay open across the end of the paragraph. Clearing OpenLink also keeps
        // the field's end marker from writing a second closing tag.
        if (OpenLink) {
            Out += "</a>";
            OpenLink = nullptr;
        }
        // Text is escaped, so a tail equal to the start tag is the tag itself.
        if (Out.ends_with(ParOpenTag)) Out.resize(Out.size() - ParOpenTag.size());
        else Out += "</p>\r\n";
        Out += "<hr style=\"width:" + width + ";height:" + TwipsToPt(height) + ";background:" +
               ColorToHTML(fill == ShapeUndefined || fill == ColorAuto ? 0 : fill) + ";border:0" + alignment + "\">\r\n";
        Out += ParOpenTag;
        // Kept as an offset in the page and not in Out, so it remains valid after Out is handed
        // on: 4000 bytes flushed and 250 in Out give 4250.
        RuleReopenAt = Flushed + Out.size();
        return;
    }
    // A text box's text stands in the page after its anchor paragraph; the
    // box itself has no picture to write.
    if (!shape.Picture || shape.TextParCount > 0) return;
    TDocGraphic& g = *shape.Picture;

    // The picture's file beside the page.
    std::u16string name;
    // A shape that already has a name keeps it. The stored number is an index into PictureNames
    // and is checked against its size before use.
    if (auto it = WebPageInputs.PictureNumbers.find(shape.Handle);
        it != WebPageInputs.PictureNumbers.end() && it->second >= 0 &&
        it->second < int32_t(WebPageInputs.PictureNames.size())) {
        name = WebPageInputs.PictureNames[size_t(it->second)];
    } else {
        // Numbering continues from the names already given: with three of them the first one tried
        // is Img000004.
        int32_t counter = int32_t(WebPageInputs.PictureNames.size()) + 1;
        name = MakeWebPictureName(counter, WebPictureExtension(shape), Utf8ToUtf16(PageFolder()));
        WebPageInputs.PictureNumbers[shape.Handle] = int32_t(WebPageInputs.PictureNames.size());
        WebPageInputs.PictureNames.push_back(name);
    }
    if (!WrittenPictures.count(shape.Handle)) {
        // Recorded before the attempt, so a picture that fails is neither tried again nor counted
        // twice when the shape is met again.
        WrittenPictures.insert(shape.Handle);
        std::vector<uint8_t> bytes;
        if (g.Kind == gkPng || g.Kind == gkJpeg || g.Kind == gkSvg) {
            bytes = g.ReadSource();
        } else {
            // Converting may bring the picture into memory. One that was not loaded before is
            // released again when memory is short, after its PNG bytes have been copied.
            const bool loaded = g.IsLoaded();
            g.MakePngData();
            bytes = g.PngData;
            if (!loaded && IsPictureMemoryHigh()) g.SetUnloaded(true);
        }
        // A picture that cannot be written is still referred to; the save reports it.
        if (!WritePictureFile(name, bytes)) ++WebPageInputs.PictureFailures;
    }

    FlushPendingText();
    std::string img = "<img alt=\"\" src=\"" + PictureAddress(name) + "\"";
    int32_t sx = p ? p->ScaleX : 100, sy = p ? p->ScaleY : 100;
    // A scale of zero or less would make the picture vanish, so it counts as 100. A bullet uses
    // the horizontal scale both ways and so keeps its proportions.
    if (sx <= 0) sx = 100;
    if (sy <= 0) sy = 100;
    if (bullet) sy = sx;
    int32_t width = p ? p->NaturalWidth * sx / 100 : 0, height = p ? p->NaturalHeight * sy / 100 : 0;
    const int32_t mode = p ? p->WrapMode : wmInline;
    auto pt = [](int32_t twips) { return twips == 0 ? std::string("0") : TwipsToPt(twips); };
    // A picture marked to fit its table cell takes its size from the cell, so no pixel size is
    // written.
    if (p && p->FitMark && ParInTable(Doc, Index)) {
        Out += img + " style=\"width:100%;max-height:100%\">";
        return;
    }
    if (mode != wmInline) {
        // The frame's size where layout placed it.
        if (p->Stored.right > p->Stored.left && p->Stored.bottom > p->Stored.top) {
            width = p->Stored.right - p->Stored.left;
            height = p->Stored.bottom - p->Stored.top;
        }
        const int32_t posH = value(spPosH);
        // For a picture with text above and below only, a position that is neither left nor right
        // leaves both side margins automatic and centres it. With text beside it, everything that
        // is not right floats left.
        const bool right = posH == 3, left = posH == 1 || posH == ShapeUndefined || posH == 0;
        const std::string top = pt(EmuToTwips(value(spWrapDistTop))), bottom = pt(EmuToTwips(value(spWrapDistBottom)));
        if (mode == wmTopBottom) {
            img += " style=\"display:block;margin:" + top + " " + (right ? "0" : "auto") + " " + bottom + " " +
                   (left ? "0" : "auto") + "\"";
        } else {
            // Only the side that faces the text gets a distance; the side at the page edge stays
            // 0.
            const std::string leftMargin = right ? pt(EmuToTwips(value(spWrapDistLeft))) : "0";
            const std::string rightMargin = right ? "0" : pt(EmuToTwips(value(spWrapDistRight)));
            img += std::string(" style=\"float:") + (right ? "right" : "left") + ";margin:" + top + " " + rightMargin +
                   " " + bottom + " " + leftMargin + "\"";
        }
    }
    // Twips become pixels at 96 to the inch: 1440 twips give 96 and 720 give 48.
    img += " width=\"" + std::to_string(MulDiv(96, width, 1440)) + "\" height=\"" +
           std::to_string(MulDiv(96, height, 1440)) + "\">";
    Out += img;
}

bool SaveSymbolGlyphPng(const std::u16string& face, int32_t halfPoints, bool bold, bool italic, int32_t color,
                        char16_t ch, const std::string& path)
{
    // The size arrives in half points: 24 is 12 points, and the font is created 16 pixels high. An
    // odd half point is dropped, and the result is never below 1.
    const int points = std::max(1, halfPoints / 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-MulDiv(points, 96, 72), 0, 0, 0, bold ? 700 : 400, italic ? 1 : 0, 0, 0,
                             2 /* symbol charset */, 0, 0, 0, 0, face.c_str());
    HGDIOBJ oldFont = SelectObject(dc, font);
    // The character is measured first, because the bitmap is made exactly as large as its extent,
    // and at least one pixel each way.
    SIZE size{};
    GetTextExtentPoint32W(dc, &ch, 1, &size);
    const int w = std::max<int>(1, size.cx), h = std::max<int>(1, size.cy);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT r{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc, &r, white);
    DeleteObject(white);
    SetBkMode(dc, 1 /* transparent */);
    SetTextColor(dc, COLORREF(color) & 0xFFFFFF);
    TextOutW(dc, 0, 0, &ch, 1);
    // The bitmap and the font must be out of the device context before they are saved or deleted,
    // since GDI does not delete an object that is still selected.
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
    const bool ok = zrv::platform::SaveBitmapPng(bitmap, path);
    DeleteObject(bitmap);
    return ok;
}

void THtmlWriter::WriteGlyph(char16_t ch)
{
    TCharFormat f;
    SetCharFormatUndefined(f);
    // Only the five properties that affect the drawing are kept; the rest stay undefined. The same
    // character underlined and not underlined therefore shares one picture.
    for (int p : {int(cpFont), int(cpSize), int(cpBold), int(cpItalic), int(cpColor)}) f[p] = Cur[p];
    const TSymbolGlyph* glyph = nullptr;
    for (const TSymbolGlyph& g : Glyphs)
        if (g.Char == ch && SameCharFormat(g.Format, f)) glyph = &g;
    if (!glyph) {
        // A name of an earlier page's glyph is skipped: that file stays until this page is complete.
        std::u16string name;
        const uint64_t tick = GetTickCount64();
        do {
            // The counter grows with each name tried, so glyphs made within the same clock tick
            // still get different names.
            ++GlyphCounter;
            char digits[48];
            std::snprintf(digits, sizeof digits, "symbol%llu.png", static_cast<unsigned long long>(tick + uint64_t(GlyphCounter)));
            name = WebPageInputs.PicturesFolder + Utf8ToUtf16(digits);
        } while (std::filesystem::exists(fs::path(PageFolder() + Utf16ToUtf8(name))));
        std::u16string face;
        bool symbol = false;
        GetRegFontInfo(f[cpFont], face, symbol);
        const int32_t automatic = ResolveAutoColor(ColorAuto, Index);
        const std::string path = PageFolder() + Utf16ToUtf8(name);
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        // An undefined size falls back to 24 half points, which is 12 points.
        if (!SaveSymbolGlyphPng(face, f[cpSize] == PropUndefined ? 24 : f[cpSize], f[cpBold] > 0, f[cpItalic] > 0,
                                f[cpColor] != PropUndefined && f[cpColor] != automatic ? f[cpColor] : automatic, ch, path))
            ++WebPageInputs.PictureFailures;
        TSymbolGlyph made;
        made.Format = f;
        made.Char = ch;
        made.FileName = Utf16ToUtf8(name);
        // The glyph is remembered even when its file failed, so the failure is counted once. The
        // pointer taken next is valid only until the list grows again, which is why it is not kept
        // beyond this call.
        Glyphs.push_back(made);
        glyph = &Glyphs.back();
    }
    FlushPendingText();
    const std::string src = WebPageInputs.ClipboardMode ? "file://" + PageFolder() + glyph->FileName : glyph->FileName;
    Out += "<img alt=\"\" src=\"" + EscapeHtmlAttribute(Utf8ToUtf16(src)) + "\">";
}

// ---- markers --------------------------------------------------------------------

namespace {

bool StartsWithWww(const std::u16string& s)
{
    if (s.size() < 4) return false;
    for (int i = 0; i < 3; ++i)
        if (s[size_t(i)] != u'w' && s[size_t(i)] != u'W') return false;
    return s[3] == u'.';
}

// The numbering format is taken from the first section and applies to the notes of the whole
// document. Without sections it is 0.
int32_t NoteFormat(TDoc& doc, bool endnote)
{
    if (!doc.Sections || doc.Sections->Count() == 0) return 0;
    const TSection* s = doc.Sections.At(0);
    return endnote ? s->Endnotes.NumberFormat : s->Footnotes.NumberFormat;
}

} // namespace

void THtmlWriter::WriteFieldMarker(TField* f, bool start)
{
    auto idText = [&](int32_t n) { return std::to_string(n); };
    // End markers undo only what their own start marker opened. A link found inside another link
    // never became OpenLink, so its end leaves the outer one open.
    if (!start) {
        switch (f->Kind) {
        case mkNoteRef:
        case mkNoteMark:
            SuppressText = false;
            if (OpenLink == f) {
                FlushPendingText();
                Out += "</a>";
                OpenLink = nullptr;
            }
            break;
        case mkField:
            if (f->FieldType == ftHyperlink || f->FieldType == ftPageRef || f->FieldType == ftNoteRef) {
                FlushPendingText();
                if (OpenLink == f) {
                    Out += "</a>";
                    OpenLink = nullptr;
                }
                if (NoteRefNumber == f) {
                    NoteRefNumber = nullptr;
                    SuppressText = false;
                }
            } else if (f->FieldType == ftSymbol && OpenSymbol == f) {
                OpenSymbol = nullptr;
                SymbolFace.clear();
            }
            break;
        case mkDropCap:
            if (InDropCap) {
                FlushPendingText();
                Out += "</span>";
                InDropCap = false;
            }
            break;
        default: break;
        }
        return;
    }
    switch (f->Kind) {
    case mkField: {
        const int type = f->FieldType;
        if (type == ftToc) {
            InTableOfContents = true;
            break;
        }
        if (type == ftSymbol) {
            FlushPendingText();
            OpenSymbol = f;
            SymbolFace.clear();
            const std::vector<std::u16string> args = SplitFieldInstruction(f->Text);
            // The font name is the argument after the \f switch. The loop stops one short of the
            // end, so a switch without an argument is ignored.
            for (size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == u"\\f" || args[i] == u"\\F") SymbolFace = EscapeHtmlAttribute(args[i + 1]);
            break;
        }
        const bool link = type == ftHyperlink || ((type == ftPageRef || type == ftNoteRef) && f->HasHyperlinkSwitch());
        // HTML does not allow a link within a link, so the outer one stays and the inner field
        // contributes only its text.
        if (!link || OpenLink) break;
        FlushPendingText();
        // In a table of contents the link is compared as if the text already had the link colour
        // and underline, so no overriding style is written for those. The real format is put back
        // at the end, since the text that follows still needs it.
        const TCharFormat saved = Cur;
        if (InTableOfContents) {
            Cur[cpColor] = LinkColor;
            Cur[cpUnderline] = LinkFormat[cpUnderline];
        }
        std::u16string target, tip;
        TField* noteRef = nullptr;
        if (type == ftHyperlink) {
            std::u16string address, bookmark;
            ParseHyperlinkInstruction(f->Text, address, bookmark, &tip);
            if (StartsWithWww(address)) address = u"http://" + address;
            target = address;
            // A link to a bookmark within the document has no address, so the target is the bare
            // "#name".
            if (!bookmark.empty()) target += u"#" + bookmark;
        } else if (type == ftPageRef) {
            const std::vector<std::u16string> args = SplitFieldInstruction(f->Text);
            for (const std::u16string& a : args)
                if (!a.empty() && a[0] != u'\\') {
                    target = u"#" + a;
                    break;
                }
        } else {
            noteRef = f->FindNoteRefTarget(Doc);
            if (noteRef && noteRef->Partner) target = u"#_" + Utf8ToUtf16(idText(MarkerNumber(noteRef->Partner)));
        }
        // Without a usable address no tag is written and OpenLink stays null, so the end marker
        // has nothing to close.
        const std::string href = target.empty() ? std::string() : LinkTarget(target);
        if (!href.empty()) {
            OpenLink = f;
            std::string a = "<a href=\"" + href + "\"";
            if (!tip.empty()) a += " title=\"" + EscapeHtmlAttribute(tip) + "\"";
            const bool colorDiffers = Cur[cpColor] != LinkColor;
            const bool underline = Cur[cpUnderline] != PropUndefined && Cur[cpUnderline] != 0;
            const bool strike = Cur[cpStrike] > 0 || Cur[cpDoubleStrike] > 0;
            const bool decorationDiffers = Cur[cpUnderline] != LinkFormat[cpUnderline] || strike;
            // The style sheet already gives links their colour and underline; only a difference
            // from it is written on the tag. Text without underline or strike gets "none", which
            // removes the style sheet's underline.
            if (colorDiffers || decorationDiffers) {
                a += " style=\"";
                if (colorDiffers) a += "color:" + ColorToHTML(Cur[cpColor]) + ";";
                if (decorationDiffers)
                    a += std::string("text-decoration:") +
                         (!underline && !strike  ? "none"
                          : !underline           ? "line-through"
                          : !strike && Cur[cpUnderline] == LinkFormat[cpUnderline] ? "underline"
                          : strike               ? "underline line-through"
                                                 : "underline");
                a += "\"";
            }
            Out += a + ">";
            if (noteRef && (noteRef->Flags & mfAutoNumber)) {
                const bool endnote = noteRef->Partner && noteRef->Partner->NoteKind == ntEndnote;
                // The number assigned for this page is preferred; the one stored with the note
                // serves when none was assigned.
                const auto it = NoteNumbers.find(noteRef->Handle);
                const std::u16string number =
                    FormatNumberByWordCode(it == NoteNumbers.end() ? noteRef->Number : it->second, NoteFormat(Doc, endnote));
                Pending += EscapeHtmlText(number);
                NoteRefNumber = f;
                // The field's stored text may hold an older number, so it is skipped until the
                // field's end marker clears this again.
                SuppressText = true;
            }
        }
        Cur = saved;
        break;
    }
    case mkBookmark:
        if (f->Flags & mfHiddenBookmark) break;
        FlushPendingText();
        // Within an open link the target is a span, because a nested anchor is not allowed.
        if (OpenLink) Out += "<span id=\"" + EscapeHtmlAttribute(f->Text) + "\"></span>";
        else Out += "<a id=\"" + EscapeHtmlAttribute(f->Text) + "\"></a>";
        break;
    case mkNoteBody:
        // Remembered for the note mark that comes later in the note's text, which needs the body
        // to find its reference.
        NoteBody = f;
        FlushPendingText();
        if (OpenLink) Out += "<span id=\"_" + idText(MarkerNumber(f)) + "\"></span>";
        else Out += "<a id=\"_" + idText(MarkerNumber(f)) + "\"></a>";
        break;
    case mkNoteRef: {
        FlushPendingText();
        // Inside another link the reference keeps its id, so the note can still link back to it,
        // but its characters are written as ordinary text.
        if (OpenLink) {
            Out += "<span id=\"_" + idText(MarkerNumber(f)) + "\"></span>";
            break;
        }
        // The empty anchor is where the note's own mark leads back to; the link after it leads to
        // the id written at the start of the note's body.
        Out += "<a id=\"_" + idText(MarkerNumber(f)) + "\"></a><a href=\"#_" + idText(MarkerNumber(f->Partner)) + "\">";
        if (f->Flags & mfAutoNumber) {
            const bool endnote = f->Partner && f->Partner->NoteKind == ntEndnote;
            const auto it = NoteNumbers.find(f->Handle);
            Pending += EscapeHtmlText(
                FormatNumberByWordCode(it == NoteNumbers.end() ? f->Number : it->second, NoteFormat(Doc, endnote)));
            // The number waits in Pending, so it has to be moved to Out before the closing tag or
            // it would land behind the link.
            FlushPendingText();
            Out += "</a>";
            SuppressText = true;
        } else {
            // A custom mark is ordinary text that follows, so the link stays open until this
            // marker's end.
            OpenLink = f;
        }
        break;
    }
    case mkNoteMark:
        if ((Story == stFootnotes || Story == stEndnotes) && NoteBody) WriteNoteMark(NoteBody, f);
        break;
    case mkDropCap: {
        FlushPendingText();
        int32_t distance = 0;
        // Without drop cap settings the distance to the text is 0.
        if (auto* s = dynamic_cast<TDropCapSettings*>(f->Object)) distance = s->Distance;
        Out += "<span style=\"float:left;margin-right:" + TwipsToPt(distance) + "\">";
        InDropCap = true;
        break;
    }
    default: break;
    }
}

void THtmlWriter::WriteNoteMark(TField* body, TField* mark)
{
    TField* ref = body->Partner;
    FlushPendingText();
    // Inside an open link, or when the note has no reference, nothing is added and the mark's own
    // text is left to appear.
    if (OpenLink || !ref) return;
    Out += "<a href=\"#_" + std::to_string(MarkerNumber(ref)) + "\">";
    if (ref->Flags & mfAutoNumber) {
        const auto it = NoteNumbers.find(ref->Handle);
        Pending += EscapeHtmlText(FormatNumberByWordCode(it == NoteNumbers.end() ? ref->Number : it->second,
                                                         NoteFormat(Doc, body->NoteKind == ntEndnote)));
        FlushPendingText();
        Out += "</a>";
        // The mark's own text is the number just written.
        if (mark) SuppressText = true;
    } else if (mark) {
        OpenLink = mark; // the custom mark's characters follow
    } else {
        // With no marker in the note's text no characters of the mark will follow, so the
        // reference's custom mark is written here and the link is closed at once.
        Pending += EscapeHtmlText(ref->MarkText);
        FlushPendingText();
        Out += "</a>";
    }
}
