// The DOCX reader's tables (rows, cells, table styles and their conditional
// formats) and pictures (drawings, VML shapes, horizontal rules and linked
// pictures).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/markup/DOCX.h"
#include "formats/markup/DOCXReaderState.h"
#include "formats/markup/XML.h"
#include "formats/native/DocLoader.h"
#include "foundation/Lists.h"
#include "foundation/Utils.h"

namespace {

// Turns table markup into rows whose cell ends sit in the paragraph stream, and picture markup
// into shapes. A table builds a template row from its styles and its own properties; its rows copy
// the template, and cells add right edges while their text goes through the ordinary body reader.
// The block carries grid, styles and position from table to row to cell, and the Cnf bits gather
// from row to cell and are put back afterwards. Pictures resolve a relationship to bytes, become a
// shape, and are then placed inline or anchored.
constexpr int32_t MaxTwips = 31680;
// In twips, an eighth of an inch. It keeps a cell from collapsing to nothing when the grid gives
// no usable width.
constexpr int32_t GridDefault = 180;       // a grid column that is not a number, or beyond the grid
constexpr size_t MaxGridColumns = 1024;
// Ends the recursion through w:basedOn when styles name each other in a circle.
constexpr int MaxStyleChain = 32;
// 64 MiB, compared with the size of the entry after it has been read.
constexpr int64_t MaxDocxPictureBytes = 64 << 20;
constexpr int MaxWrapPoints = 4096;

// A table border freshly initialised for reading.
void InitDocxBorder(TBorder& b)
{
    std::memset(&b, 0, sizeof b);
    b.Width = 10;
    b.Color = ColorAuto;
}

// w:type "dxa" takes w:w, "nil" gives 0; other types leave the value.
void ReadDocxWidth(const TXML* node, int32_t& value)
{
    // The value is in and out: percentages, "auto" and a missing type keep what a style or an
    // earlier element already put there. A negative "dxa" width becomes 0, so callers that accept
    // negatives must read w:w themselves.
    const std::u16string_view type = AttrOrEmpty(node, "w:type");
    int32_t w = 0;
    if (type == u"dxa") {
        if (DocxIntAttr(node, "w:w", w)) value = std::clamp(w, 0, MaxTwips);
    } else if (type == u"nil") {
        value = 0;
    }
}

// Calls visit with a side number: 0 left, 1 top, 2 right, 3 bottom, 4 and 5 the inside lines.
// Callers index arrays with it, so those with four entries must turn away 4 and 5. Start and end
// count as left and right whatever the text direction.
template <class F>
void ForSides(const TXML* node, F&& visit)
{
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        const std::string& n = c->Name;
        int side = -1;
        if (n == "w:left" || n == "w:start") side = 0;
        else if (n == "w:top") side = 1;
        else if (n == "w:right" || n == "w:end") side = 2;
        else if (n == "w:bottom") side = 3;
        else if (n == "w:insideH") side = 4;
        else if (n == "w:insideV") side = 5;
        if (side >= 0) visit(side, c);
    }
}

// Reads leading digits after an optional sign and stops at the first other character, so "12.7"
// gives 12 and a missing attribute gives 0. Capping at 2^50 in each step keeps the next
// multiplication by ten inside 64 bits.
int64_t Emu(const TXML* node, std::string_view name)
{
    const std::u16string_view* v = DocxAttr(node, name);
    if (!v) return 0;
    int64_t r = 0;
    bool negative = false;
    size_t i = 0;
    if (i < v->size() && ((*v)[i] == u'-' || (*v)[i] == u'+')) negative = (*v)[i++] == u'-';
    for (; i < v->size() && (*v)[i] >= u'0' && (*v)[i] <= u'9'; ++i) r = std::min<int64_t>(r * 10 + ((*v)[i] - u'0'), int64_t(1) << 50);
    return negative ? -r : r;
}

// One twip is 635 EMU, so an inch of 914400 EMU gives 1440. The clamp at eight times MaxTwips
// comes before the narrowing, which would otherwise wrap on huge values.
int32_t EmuToTwips(int64_t emu) { return int32_t(std::clamp<int64_t>(emu / DocxEmuPerTwip, -MaxTwips * 8, MaxTwips * 8)); }

// One property of a VML style ("width:170pt;margin-left:56.7pt"); empty when absent.
std::u16string VmlStyleItem(std::u16string_view style, std::u16string_view name)
{
    size_t start = 0;
    // The test is "<=" so that an empty last item is still visited; the step past the end then
    // makes start larger than the size and ends the loop. The first item with the name wins, and
    // names compare case by case.
    while (start <= style.size()) {
        size_t end = style.find(u';', start);
        if (end == std::u16string_view::npos) end = style.size();
        const std::u16string_view item = style.substr(start, end - start);
        start = end + 1;
        const size_t colon = item.find(u':');
        if (colon != std::u16string_view::npos && Trim(item.substr(0, colon), TTrim::Spaces) == name)
            return Trim(item.substr(colon + 1), TTrim::Spaces);
    }
    return {};
}

// A VML length in EMU: points, inches, centimetres, millimetres, picas or
// pixels; a bare number counts in pixels.
bool VmlLengthEmu(std::u16string_view value, int64_t& emu)
{
    // strtod needs a terminated narrow string, hence the copy. A character outside ASCII becomes
    // '?', which matches no unit and so rejects the value.
    std::string text;
    for (char16_t c : value)
        if (c != u' ') text += c < 128 ? char(c) : '?';
    if (text.empty()) return false;
    char* stop = nullptr;
    const double n = std::strtod(text.c_str(), &stop);
    // The limit of ten million keeps the later conversion in range even for the largest unit,
    // inches. On failure emu is left as it was, which callers use to keep their defaults.
    if (stop == text.c_str() || !std::isfinite(n) || std::fabs(n) > 1e7) return false;
    const std::string unit(stop);
    double points;
    if (unit == "pt") points = n;
    else if (unit == "in") points = n * 72;
    else if (unit == "cm") points = n * 72 / 2.54;
    else if (unit == "mm") points = n * 72 / 25.4;
    else if (unit == "pc") points = n * 12;
    else if (unit == "px" || unit.empty()) points = n * 0.75;
    else return false;
    // For example "1in" is 72 points, or 914400 EMU, and a bare "100" is 75 points.
    emu = int64_t(points * DocxEmuPerPoint);
    return true;
}

// A VML colour ("#3465a4" or a colour name); PropUndefined when unknown.
int32_t VmlColor(std::u16string_view v)
{
    // A colour may be followed by more after a space, as in "#3465a4 [3204]"; just the first word
    // counts.
    const size_t space = v.find(u' ');
    if (space != std::u16string_view::npos) v = v.substr(0, space);
    int32_t color = VmlColorNameToColor(v);
    if (color == PropUndefined && v.size() == 7 && v[0] == u'#') {
        const int32_t c = ParseDocxColor(v.substr(1));
        // ParseDocxColor can answer the automatic colour, which is no definite colour here, so the
        // result stays PropUndefined and callers keep their own.
        if (c != ColorAuto) color = c;
    }
    return color;
}

// An empty string is not false, so an absent attribute leaves a stroke or a fill switched on, as
// VML has it by default.
bool VmlFalse(std::u16string_view v) { return v == u"f" || v == u"false" || v == u"0"; }

// Dashes of a line in either vocabulary (a:prstDash, v:stroke dashstyle).
int32_t DashBorderStyle(std::u16string_view dash)
{
    if (dash == u"dot" || dash == u"sysDot" || dash == u"shortdot") return bsDotted;
    if (dash == u"dash" || dash == u"sysDash" || dash == u"lgDash" || dash == u"shortdash" || dash == u"longdash")
        return bsDashed;
    if (dash == u"dashDot" || dash == u"lgDashDot" || dash == u"sysDashDot" || dash == u"dashdot" ||
        dash == u"longdashdot" || dash == u"shortdashdot")
        return bsDotDash;
    // Solid, missing and unrecognised dashes all draw as a plain line.
    return bsSingle;
}

}

// The leading :: reaches the free function; the bare name would find this member instead.
bool TDocxReader::TablesAsPlainContent() const { return ::TablesAsPlainContent(Doc); }

// ---- table styles and conditional formats -------------------------------------------------

void TDocxReader::CollectTableStyles(const std::u16string& id, TTableRow& row, TDocxBlock& b, int depth)
{
    // The depth is shared with ReadTableProps, which comes back here for a w:tblStyle, so both
    // ways of nesting count against the same limit.
    if (depth > MaxStyleChain) return;
    auto it = StyleNodes.find(id);
    if (it == StyleNodes.end()) return;
    const TXML* style = it->second;
    const TXML* base = style->FindChild("w:basedOn");
    // The base goes first: the derived style then overwrites its row properties, and b.Styles ends
    // up ordered from base to derived, which the readers of that list rely on.
    if (base != NullXmlNode) CollectTableStyles(ReadDocxValW(base), row, b, depth + 1);
    ReadTableProps(style->FindChild("w:tblPr"), row, b, depth + 1);
    // The grid offset is dropped here because the template row has no position in the grid.
    // ReadRow picks it up from the styles again through ApplyConditional.
    int32_t before = 0;
    ReadRowProps(style->FindChild("w:trPr"), row, before);
    b.Styles.push_back(it->second);
}

// Adds the marks the file itself gives to those in force. Cnf keeps them until the caller restores
// its saved copy.
void TDocxReader::AccumulateCnf(const TXML* parent)
{
    const TXML* cnf = parent->FindChild("w:cnfStyle");
    if (cnf == NullXmlNode) return;
    MergeCnf(ReadDocxVal(cnf));
}

// Files from newer programs and from converters mark no cells: the table's look and each cell's
// place say which conditional formats apply, as other programs work them out.
void TDocxReader::ReadTableLook(const TXML* table, TDocxBlock& b) const
{
    const TXML* tblPr = table->FindChild("w:tblPr");
    const TXML* look = tblPr->FindChild("w:tblLook");
    // Without a look nothing is chosen, bands neither, as before the look was read.
    b.Look = look == NullXmlNode ? 0x600 : 0;
    // Bits as in the hexadecimal w:val form. The last two switch banding off, so a set bit there
    // means fewer formats, not more.
    static const struct {
        const char* Name;
        uint16_t Bit;
    } Flags[6] = {{"w:firstRow", 0x20}, {"w:lastRow", 0x40}, {"w:firstColumn", 0x80},
                  {"w:lastColumn", 0x100}, {"w:noHBand", 0x200}, {"w:noVBand", 0x400}};
    bool named = false;
    for (const auto& f : Flags) {
        int32_t on = 0;
        if (!ReadOnOffAttr(look, f.Name, on)) continue;
        named = true;
        if (on) b.Look |= f.Bit;
    }
    // The named attributes take precedence; w:val is read when none of them is present. "04A0"
    // gives 0x4A0, which is 0x400, 0x80 and 0x20: first row and first column on, vertical bands
    // off.
    if (!named)
        if (const std::u16string_view* v = DocxAttr(look, "w:val")) {
            uint32_t bits = 0;
            for (char16_t ch : *v) {
                const int d = ch >= u'0' && ch <= u'9' ? ch - u'0'
                              : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                              : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : -1;
                if (d < 0) break;
                // Masking in each step keeps the last four digits of an overlong value.
                bits = (bits << 4 | uint32_t(d)) & 0xFFFF;
            }
            b.Look = uint16_t(bits);
        }
    b.RowBand = b.ColBand = 1;
    // Band sizes stay at 1 or more because RowCnf and CellCnf divide by them.
    auto bands = [&](const TXML* pr) {
        int32_t n = 0;
        if (DocxIntAttr(pr->FindChild("w:tblStyleRowBandSize"), "w:val", n)) b.RowBand = std::clamp(n, 1, 100);
        if (DocxIntAttr(pr->FindChild("w:tblStyleColBandSize"), "w:val", n)) b.ColBand = std::clamp(n, 1, 100);
    };
    // Styles run from base to derived and the table comes last, so the most specific size wins.
    // This is why the look is read after ReadTableProps has filled b.Styles.
    for (const TXML* style : b.Styles) bands(style->FindChild("w:tblPr"));
    bands(tblPr);
    // Counted ahead, since RowCnf must recognise the last row while the rows are still being read
    // one after another.
    b.RowCount = 0;
    for (int i = 0; i < table->Count(); ++i)
        if (table->Child(i)->Name == "w:tr") ++b.RowCount;
    b.RowIndex = 0;
}

// The cnfStyle order: firstRow, lastRow, firstCol, lastCol, band1Vert, band2Vert, band1Horz,
// band2Horz, nwCell, neCell, swCell, seCell.
std::string TDocxReader::RowCnf(const TDocxBlock& b) const
{
    std::string v(12, '0');
    const bool first = (b.Look & 0x20) && b.RowIndex == 0;
    // In a table of one row the first-row format wins and the last-row format is not applied.
    const bool last = (b.Look & 0x40) && b.RowIndex == b.RowCount - 1 && !first;
    v[0] = first ? '1' : '0';
    v[1] = last ? '1' : '0';
    if (!(b.Look & 0x200) && !first && !last) {
        // Bands count from the row after the heading. With a first-row format and a band size of
        // 2, rows 1 and 2 give 0 and 1 and take band 1, while rows 3 and 4 give 2 and 3 and take
        // band 2. Index 0 cannot go negative, as it was taken as the first row.
        const int32_t banded = b.RowIndex - ((b.Look & 0x20) ? 1 : 0);
        v[(banded / b.RowBand) % 2 == 0 ? 6 : 7] = '1';
    }
    return v;
}

// Works from b.GridCol, the column where the cell starts, so it must run before ReadCell moves
// that on. Only the column and corner positions are set; the row's own marks are already in Cnf
// and get merged with these.
std::string TDocxReader::CellCnf(const TDocxBlock& b, const TXML* tcPr) const
{
    std::string v(12, '0');
    int32_t span = 1;
    if (DocxIntAttr(tcPr->FindChild("w:gridSpan"), "w:val", span)) span = std::max(span, 1);
    const int32_t columns = int32_t(b.Grid.size());
    const bool first = (b.Look & 0x80) && b.GridCol == 0;
    // A spanning cell counts as last when it reaches the grid's end: in a grid of 4 columns, a
    // cell at column 2 with a span of 2 gives 4 >= 4. Without a grid there is no last column.
    const bool last = (b.Look & 0x100) && columns > 0 && b.GridCol + span >= columns && !first;
    v[2] = first ? '1' : '0';
    v[3] = last ? '1' : '0';
    if (!(b.Look & 0x400) && !first && !last) {
        // The first column stands outside the bands, as the heading row does, so column 1 starts
        // band 1 when column 0 has its own format.
        const int32_t banded = b.GridCol - ((b.Look & 0x80) ? 1 : 0);
        v[(banded / b.ColBand) % 2 == 0 ? 4 : 5] = '1';
    }
    const bool firstRow = (b.Look & 0x20) && b.RowIndex == 0;
    const bool lastRow = (b.Look & 0x40) && b.RowIndex == b.RowCount - 1 && !firstRow;
    // A corner needs both its row and its column format in force, so switching either off in the
    // look also drops the corner.
    v[8] = firstRow && first ? '1' : '0';
    v[9] = firstRow && last ? '1' : '0';
    v[10] = lastRow && first ? '1' : '0';
    v[11] = lastRow && last ? '1' : '0';
    return v;
}

void TDocxReader::MergeCnf(const std::string& v)
{
    // Marks are joined, never cleared: a row's "100000000000" and a cell's "001000000000" give
    // "101000000000". To leave a row or cell, the caller puts back the string it saved.
    if (Cnf.empty()) {
        Cnf = v;
        return;
    }
    for (size_t i = 0; i < v.size() && i < Cnf.size(); ++i)
        if (v[i] == '1') Cnf[i] = '1';
    if (v.size() > Cnf.size()) Cnf += v.substr(Cnf.size());
}

// Lists the nodes that apply at the current place, to be read from back to front: the conditional
// parts selected by Cnf come first and the whole styles last.
void TDocxReader::ConditionalFormats(const TDocxBlock& b, std::vector<const TXML*>& out) const
{
    out.clear();
    if (b.Styles.empty()) return;
    bool selected[DocxCondTypeCount] = {};
    // A position in the mark string and an index in the type table follow different orders, so
    // each of the twelve positions is translated. Anything beyond them is ignored.
    for (size_t i = 0; i < Cnf.size() && i < 12; ++i)
        if (Cnf[i] == '1') selected[size_t(DocxCnfPositionType[i])] = true;
    if (!Cnf.empty())
        for (const TXML* style : b.Styles)
            for (int i = 0; i < style->Count(); ++i) {
                const TXML* c = style->Child(i);
                if (c->Name != "w:tblStylePr") continue;
                const int type = DocxNameIndex(DocxCondTypes, DocxCondTypeCount, AttrOrEmpty(c, "w:type"));
                // DocxNameIndex answers 0 for band1Horz and for an unknown name alike.
                if (AttrOrEmpty(c, "w:type") == u"band1Horz" ? selected[0] : (type > 0 && selected[type]))
                    out.push_back(c);
            }
    // Added from derived to base, so that reading the list backwards meets the base style before
    // the styles built on it.
    for (auto it = b.Styles.rbegin(); it != b.Styles.rend(); ++it) out.push_back(*it);
}

void TDocxReader::ApplyConditional(const TDocxBlock& b, const char* childName, TParFormat* par, TCharFormat* run,
                                   TTableRow* row, TTableCell* cell, int32_t* gridBefore, int32_t* span)
{
    if (b.Styles.empty()) return;
    std::vector<const TXML*> nodes;
    ConditionalFormats(b, nodes);
    // Going backwards reads the whole styles first and the conditional parts after them, so a
    // heading row's shading, for instance, replaces the shading of the style as a whole.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const TXML* c = (*it)->FindChild(childName);
        if (c == NullXmlNode) continue;
        if (par) {
            // The properties go into a format with everything undefined first, so that what this
            // node does not mention is not taken for a setting during the merge.
            TParFormat f;
            SetParFormatUndefined(f);
            ReadParProps(f, c, false);
            MergeDocxParFormat(*par, f);
        }
        if (run) ReadRunProps(*run, c);
        // A row needs its grid offset and a cell its span as well; with either pointer missing,
        // that part is passed over.
        if (row && gridBefore) ReadRowProps(c, *row, *gridBefore);
        if (cell && span) ReadCellProps(c, *cell, *span);
    }
}

// ---- properties -----------------------------------------------------------------------------

void TDocxReader::ReadTableProps(const TXML* node, TTableRow& row, TDocxBlock& b, int depth)
{
    // Elements take effect in file order, each overwriting what came before. Callers therefore
    // read styles first and the table's own properties last; the same function serves styles,
    // tables and a row's exceptions.
    bool positioned = false;
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        const std::string& n = c->Name;
        if (n == "w:tblStyle") {
            CollectTableStyles(ReadDocxValW(c), row, b, depth + 1);
        } else if (n == "w:tblBorders") {
            ForSides(c, [&](int side, const TXML* s) {
                // ForSides and the row's border array number the sides differently.
                static const int Map[6] = {rbLeft, rbTop, rbRight, rbBottom, rbInsideH, rbInsideV};
                ReadBorder(s, row.RowBorders[Map[side]]);
            });
        } else if (n == "w:tblCellMar") {
            ForSides(c, [&](int side, const TXML* s) {
                int32_t* target[4] = {&row.PaddingLeft, &row.PaddingTop, &row.PaddingRight, &row.PaddingBottom};
                if (side < 4) ReadDocxWidth(s, *target[side]);
            });
        } else if (n == "w:tblpPr") {
            const std::u16string_view* x = DocxAttr(c, "w:tblpXSpec");
            if (x) {
                positioned = true;
                if (*x == u"center") row.Alignment = taCenter;
                else if (*x == u"right") row.Alignment = taRight;
                else if (*x == u"left") row.Alignment = taLeft;
            }
        } else if (n == "w:jc") {
            // A horizontal place given by w:tblpPr beats w:jc whichever comes first: the flag
            // covers one already read, the lookup one still ahead.
            if (positioned || node->FindChild("w:tblpPr")->AttrValue("w:tblpXSpec")) continue;
            const std::u16string v = ReadDocxValW(c);
            if (v == u"center") row.Alignment = taCenter;
            else if (v == u"right" || v == u"end") row.Alignment = taRight;
            else if (v == u"left" || v == u"start") row.Alignment = taLeft;
        } else if (n == "w:tblInd") {
            // The indent counts for a left-aligned table only, judged by the alignment known at
            // this point.
            if (row.Alignment == taLeft) {
                int32_t indent = row.Left;
                ReadDocxWidth(c, indent);
                // ReadDocxWidth turns negatives into 0, but an indent may reach into the margin. A
                // w:w of -108 is therefore read again here and gives -108.
                if (AttrOrEmpty(c, "w:type") == u"dxa") {
                    int32_t w = 0;
                    if (DocxIntAttr(c, "w:w", w)) indent = std::clamp(w, -MaxTwips, MaxTwips);
                }
                row.Left = indent;
            }
        } else if (n == "w:tblW") {
            if (DocxAttr(c, "w:type")) {
                int32_t w = 0;
                // A percentage counts in fiftieths, so 5000 is the full width. A type other than
                // "pct" sets 0, which also undoes a percentage inherited from a style.
                row.PreferredWidth =
                    AttrOrEmpty(c, "w:type") == u"pct" && DocxIntAttr(c, "w:w", w) ? std::clamp(w, 0, 5000) : 0;
            }
        } else if (n == "w:shd") {
            ReadDocxShading(c, row.Shading);
        }
    }
}

void TDocxReader::ReadRowProps(const TXML* node, TTableRow& row, int32_t& gridBefore)
{
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        const std::string& n = c->Name;
        if (n == "w:trHeight") {
            int32_t h = std::clamp(DocxIntAttrOr(c, "w:val", 0), 0, MaxTwips);
            // The sign carries the rule: an exact height of 400 is kept as -400, while a positive
            // value lets the row grow with its text.
            if (AttrOrEmpty(c, "w:hRule") == u"exact") h = -h;
            row.Height = h;
        } else if (n == "w:cantSplit") {
            row.KeepTogether = uint8_t(ReadDocxOnOff(c, false));
        } else if (n == "w:tblHeader") {
            row.HeaderRow = uint8_t(ReadDocxOnOff(c, false));
        } else if (n == "w:gridBefore") {
            // Bounded because ReadRow loops over this count.
            gridBefore = std::clamp(DocxIntAttrOr(c, "w:val", 0), 0, int32_t(MaxGridColumns));
        }
    }
}

void TDocxReader::ReadCellProps(const TXML* node, TTableCell& cell, int32_t& span)
{
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        const std::string& n = c->Name;
        if (n == "w:tcMar") {
            ForSides(c, [&](int side, const TXML* s) {
                int32_t* target[4] = {&cell.PaddingLeft, &cell.PaddingTop, &cell.PaddingRight, &cell.PaddingBottom};
                if (side < 4) ReadDocxWidth(s, *target[side]);
            });
        } else if (n == "zrv:tcRelativeWidth") {
            cell.RelativeWidth = 1;
        } else if (n == "w:vMerge") {
            // Both the first cell of a vertical merge and those continuing it are marked as
            // merged; "restart" alone marks where it begins.
            cell.Merged = 1;
            if (ReadDocxValW(c) == u"restart") cell.MergeStart = 1;
        } else if (n == "w:vAlign") {
            const std::u16string v = ReadDocxValW(c);
            if (v == u"center") cell.VerticalAlign = cvaCenter;
            else if (v == u"bottom") cell.VerticalAlign = cvaBottom;
        } else if (n == "w:tcBorders") {
            ForSides(c, [&](int side, const TXML* s) {
                if (side < 4) ReadBorder(s, cell.Borders[side]);
            });
        } else if (n == "w:shd") {
            ReadDocxShading(c, cell.Shading);
        } else if (n == "w:gridSpan") {
            int32_t v = 1;
            // A first bound for any source, style or cell. ReadCell narrows it to the columns that
            // are left.
            if (DocxIntAttr(c, "w:val", v)) span = std::clamp(v, 1, int32_t(MaxGridColumns));
        }
    }
}

// ---- tables, rows and cells ------------------------------------------------------------------

void TDocxReader::ReadTable(const TXML* node, TDocxBlock& b)
{
    if (TablesAsPlainContent()) {
        ReadChildren(node, b);
        return;
    }
    // A nested table raises the depth above 1, and ReadRow and ReadCell then pass their content
    // straight through, so its text joins the outer cell. The outer table's grid, styles, row and
    // column are set aside here and put back at the end.
    ++b.TableDepth;
    std::vector<int32_t> grid = std::move(b.Grid);
    TTableRow* savedTemplate = b.Template;
    TTableRow* savedRow = b.Row;
    const int32_t savedCol = b.GridCol;
    std::vector<TXML*> savedStyles = std::move(b.Styles);
    b.Grid.clear();
    b.Styles.clear();
    b.Row = nullptr;
    b.GridCol = 0;
    const int32_t firstPar = CurParIndex();

    const TXML* g = node->FindChild("w:tblGrid");
    // Each w:gridCol must yield an entry, even one with an unreadable width, or the columns after
    // it would shift against the cells.
    for (int i = 0; i < g->Count() && b.Grid.size() < MaxGridColumns; ++i) {
        const TXML* col = g->Child(i);
        if (col->Name != "w:gridCol") continue;
        int32_t w = GridDefault;
        if (!DocxIntAttr(col, "w:w", w)) w = GridDefault;
        b.Grid.push_back(std::clamp(w, 0, MaxTwips));
    }
    // Holds what the rows have in common. ReadRow copies its data, so it belongs to this function
    // and is freed on both the normal and the failing path.
    TTableRow* tmpl = NewReaderRow();
    b.Template = tmpl;
    try {
        TableRowData& d = tmpl->Data();
        for (TBorder& border : d.RowBorders) InitDocxBorder(border);
        // The search through the styles runs once for the document, and the flag remembers a
        // fruitless one too. Going from the end makes the last default table style win.
        if (!DefaultTableStyleSought) {
            DefaultTableStyleSought = true;
            const TXML* root = StylesPart ? StylesPart->Root : NullXmlNode;
            for (int i = root->Count() - 1; i >= 0 && !DefaultTableStyle; --i) {
                const TXML* s = root->Child(i);
                if (s->Name == "w:style" && AttrOrEmpty(s, "w:type") == u"table" &&
                    AttrOrEmpty(s, "w:default") == u"1")
                    DefaultTableStyle = const_cast<TXML*>(s);
            }
        }
        if (DefaultTableStyle) {
            // Put in before the table's own properties, so that a style named by the table comes
            // after it and overrides it.
            b.Styles.push_back(DefaultTableStyle);
            ReadTableProps(DefaultTableStyle->FindChild("w:tblPr"), *tmpl, b);
        }
        ReadTableProps(node->FindChild("w:tblPr"), *tmpl, b);
        // Before the 2013 mode the indent measures to the first cell's text, not to the table's edge.
        if (CompatibilityMode < 15 && tmpl->Alignment == taLeft)
            tmpl->Left = int32_t(std::clamp<int64_t>(int64_t(tmpl->Left) - tmpl->PaddingLeft, -MaxTwips, MaxTwips));
        // Must follow the property reading, which fills b.Styles, and come before the rows, which
        // use the look. Nested tables keep no rows of their own and need none.
        if (b.TableDepth == 1) ReadTableLook(node, b);
        ReadChildren(node, b);
    } catch (...) {
        if (b.Row && Doc.Rows->IndexOf(b.Row) < 0) delete b.Row;
        b.Template = savedTemplate;
        b.Row = savedRow;
        delete tmpl;
        throw;
    }
    // Runs once the outermost table is complete, over the paragraphs from its first to the current
    // one, nested content included.
    if (b.TableDepth == 1) MarkTableParagraphs(L, firstPar, CurParIndex());
    delete tmpl;
    b.Template = savedTemplate;
    b.Row = savedRow;
    b.GridCol = savedCol;
    b.Grid = std::move(grid);
    b.Styles = std::move(savedStyles);
    --b.TableDepth;
}

void TDocxReader::ReadRow(const TXML* node, TDocxBlock& b)
{
    // Besides nested tables this catches a row found inside an open row; its content is read as
    // part of the current cell.
    if (b.TableDepth != 1 || b.Row || !b.Template) {
        ReadChildren(node, b);
        return;
    }
    auto* row = new TTableRow;
    row->Data() = b.Template->Data();
    row->CellCount = 0;
    const size_t stylesBefore = b.Styles.size();
    const std::string savedCnf = Cnf;
    int32_t gridBefore = 0;
    const TXML* trPr = node->FindChild("w:trPr");
    // A row's table exceptions may name a style and so lengthen b.Styles; the size noted above
    // lets the list shrink back when the row ends.
    ReadTableProps(node->FindChild("w:tblPrEx"), *row, b);
    // Marks are worked out from the look only where the file gives none. They stay in Cnf while
    // the cells are read, so each cell starts from its row's marks.
    if (trPr->FindChild("w:cnfStyle") == NullXmlNode) MergeCnf(RowCnf(b));
    AccumulateCnf(trPr);
    // Styles come first and the row's own w:trPr second, so that direct settings win.
    ApplyConditional(b, "w:trPr", nullptr, nullptr, row, nullptr, &gridBefore);
    ReadRowProps(trPr, *row, gridBefore);
    int64_t left = b.Template->Left;
    // Moves the row's left edge past the skipped columns. With grid widths 1000 and 500, a table
    // at 0 and a w:gridBefore of 2, the row starts at 1500. The sum is kept in 64 bits and clamped
    // afterwards.
    for (int32_t k = 0; k < gridBefore; ++k) left += size_t(k) < b.Grid.size() ? b.Grid[size_t(k)] : GridDefault;
    row->Left = int32_t(std::clamp<int64_t>(left, -MaxTwips, MaxTwips));
    // The first cell takes its widths, and its column formats, from the column after the skipped
    // ones.
    b.GridCol = gridBefore;
    b.Row = row;
    try {
        ReadChildren(node, b);
    } catch (...) {
        b.Row = nullptr;
        delete row;
        throw;
    }
    b.Row = nullptr;
    // Advances even when the row turns out to have no cells and is dropped, because RowCount
    // counted it as well.
    ++b.RowIndex;
    b.Styles.resize(stylesBefore);
    Cnf = savedCnf;
    // A row without cells gets no row end in the text, so it must go here. One with cells is
    // handed to AppendRowEnd and is not deleted by this function.
    if (row->CellCount == 0) {
        delete row;
        return;
    }
    AppendRowEnd(L, row);
}

void TDocxReader::ReadCell(const TXML* node, TDocxBlock& b)
{
    // Cells beyond the limit lose their borders, but their text is still read.
    if (!b.Row || b.TableDepth != 1 || b.Row->CellCount >= MaxTableCells) {
        ReadChildren(node, b);
        return;
    }
    TTableRow& row = *b.Row;
    TTableCell cell;
    InitCellRecord(cell);
    const std::string savedCnf = Cnf;
    int32_t span = 1;
    const TXML* tcPr = node->FindChild("w:tcPr");
    if (tcPr->FindChild("w:cnfStyle") == NullXmlNode) MergeCnf(CellCnf(b, tcPr));
    else AccumulateCnf(tcPr);
    // Style settings go in first and the cell's own w:tcPr overwrites them. Both may set the span,
    // which is why the clamp waits until after the two.
    ApplyConditional(b, "w:tcPr", nullptr, nullptr, nullptr, &cell, nullptr, &span);
    ReadCellProps(tcPr, cell, span);
    // A span never reaches past the grid (nor past a row's cells when there is none).
    const int32_t gridLeft = int32_t(b.Grid.size()) - b.GridCol;
    // In a grid of 3 columns, a cell at column 2 with a span of 5 is cut to 1. A cell starting
    // beyond the grid still gets one column.
    span = std::clamp(span, 1, b.Grid.empty() ? int32_t(MaxTableCells) : std::max(1, gridLeft));
    // Cells store right edges, so each builds on the one before. With the row at 0 and columns of
    // 1000, 500 and 700, a first cell spanning two ends at 1500 and the next at 2200.
    int64_t edge = row.CellCount > 0 ? row.Cells[row.CellCount - 1].RightEdge : row.Left;
    // With no grid the edges come from default widths alone, so the row asks for the full width,
    // 5000 fiftieths of a percent.
    if (b.Grid.empty()) row.PreferredWidth = 5000;
    for (int32_t k = 0; k < span; ++k) {
        const size_t col = size_t(b.GridCol) + size_t(k);
        edge += col < b.Grid.size() ? b.Grid[col] : GridDefault;
    }
    cell.RightEdge = int32_t(std::clamp<int64_t>(edge, -MaxTwips, MaxTwips));
    // Must come after the widths and the cell's marks, which both need the starting column.
    b.GridCol = int32_t(std::min<int64_t>(int64_t(b.GridCol) + span, int64_t(MaxGridColumns)));

    // Comparing the paragraph index before and after the content shows whether the cell finished a
    // paragraph.
    const int32_t before = CurParIndex();
    ReadChildren(node, b);
    // Some writers leave out the paragraph every cell must hold; the cell stays, empty.
    if (CurParIndex() <= before) ReadParagraph(NullXmlNode, b);
    const int32_t after = CurParIndex();
    // Back to the row's marks, so that the next cell does not inherit this one's column format.
    Cnf = savedCnf;
    if (after <= before || after < 1) return;
    // The mark that ends the cell's last paragraph becomes the cell end.
    if (ParMarkToCellEnd(Doc.Paragraphs.At(after - 1))) row.Cells[row.CellCount++] = cell;
}

// ---- pictures ------------------------------------------------------------------------------

void TDocxReader::AppendInlineShape(TShape* shape)
{
    // Inline shapes stand in the text as an object code carrying the shape's handle, appended at
    // the current end of the paragraph.
    shape->Props->WrapMode = wmInline;
    L.CurPar->AppendCode(icObject, shape->Handle);
}

TShape* TDocxReader::ReadPicture(const TXML* node)
{
    // Null is the common answer for a missing id, a linked, oversized or unreadable picture, and a
    // node of another kind; callers then place no shape.
    const std::u16string_view* id = nullptr;
    if (node->Name == "a:blip") {
        id = DocxAttr(node, "r:embed");
        // An embedded copy is preferred to a link, and an SVG named in the extension list below
        // replaces either.
        if (!id) id = DocxAttr(node, "r:link");
        const TXML* exts = node->FindChild("a:extLst");
        for (int i = 0; i < exts->Count(); ++i) {
            const TXML* ext = exts->Child(i);
            if (ext->Name != "a:ext" || AttrOrEmpty(ext, "uri") != u"{96DAC541-7B7A-43D3-8B79-37D633B846F1}")
                continue;
            if (const std::u16string_view* svg = DocxAttr(ext->FindChild("asvg:svgBlip"), "r:embed")) id = svg;
        }
    } else if (node->Name == "v:imagedata") {
        id = DocxAttr(node, "r:id");
    }
    if (!id) return nullptr;
    const TXML* rel = Rel(*id);
    if (!rel) return nullptr;
    const std::u16string_view target = AttrOrEmpty(rel, "Target");
    if (AttrOrEmpty(rel, "TargetMode") == u"External") {
        // Linked pictures are never fetched while a document opens.
        std::u16string path(target);
        for (size_t at; (at = path.find(u"%20")) != std::u16string::npos;) path.replace(at, 3, u" ");
        // The link is kept as a field instead. "my%20pic.png" becomes "my pic.png" inside the
        // quotes, and a single space serves as the field's result. Since null is returned, the
        // caller adds nothing more.
        std::u16string instruction = u"INCLUDEPICTURE \"" + path + u"\"";
        if (TField* f = CreateFieldFromCode(L, ftIncludePicture, instruction, false)) {
            L.CurPar->AppendText(u" ");
            CloseMarker(f, false);
        }
        return nullptr;
    }
    std::u16string entry;
    if (!ResolveTarget(target, entry)) return nullptr;
    std::string bytes;
    if (!ReadEntryBytes(entry, bytes) || int64_t(bytes.size()) > MaxDocxPictureBytes) return nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The kind is told from the leading data, not from the entry's name, and unknown data is
    // dropped before a shape is made.
    const uint8_t kind = DetectPictureKind(data, int64_t(bytes.size()));
    if (kind == gkNone) return nullptr;
    try {
        // A picture that cannot be decoded is left out and reading of the document goes on.
        return CreatePictureShape(Doc, kind, data, int64_t(bytes.size()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TDocxReader::ReadDrawing(const TXML* node, TDocxBlock& b)
{
    (void)b;
    const TXML* pic = node->FindChild("wp:inline");
    const bool inlineNode = pic != NullXmlNode;
    if (!inlineNode) pic = node->FindChild("wp:anchor");
    if (pic == NullXmlNode) return;
    // A floating picture in a note, or in text pasted into a note, is placed inline.
    const bool asInline = inlineNode || InNote || (PasteTarget & ptNote);
    const TXML* extent = pic->FindChild("wp:extent");
    const int64_t cx = Emu(extent, "cx"), cy = Emu(extent, "cy");
    // A missing step in the path yields the empty node, which has no picture id, so drawings that
    // hold something else end quietly at the test below.
    const TXML* blip = pic->FindChild("a:graphic")
                           ->FindChild("a:graphicData")
                           ->FindChild("pic:pic")
                           ->FindChild("pic:blipFill")
                           ->FindChild("a:blip");
    TShape* shape = ReadPicture(blip);
    if (!shape) return;
    TShapeProps& props = *shape->Props;
    int32_t lock = 0;
    if (ReadOnOffAttr(pic->FindChild("wp:cNvGraphicFramePr")->FindChild("a:graphicFrameLocks"), "noChangeAspect",
                      lock))
        props.SetValue(spLockAspectRatio, lock);
    // The scale relates the wanted size to the picture's natural one. A missing or zero extent
    // leaves the natural size.
    if (cx > 0) props.ScaleX = DocxPictureScale(cx, props.NaturalWidth);
    if (cy > 0) props.ScaleY = DocxPictureScale(cy, props.NaturalHeight);
    if (asInline) {
        if (pic->FindChild("zrv:zoomToFitPage") != NullXmlNode) props.FitMark = 1;
        AppendInlineShape(shape);
        return;
    }
    AnchorFloatingShape(pic, shape, cx, cy);
}

void TDocxReader::AnchorFloatingShape(const TXML* pic, TShape* shape, int64_t cx, int64_t cy)
{
    TShapeProps& props = *shape->Props;
    int32_t on = 0;
    // behindDoc is stored only when it is on, whereas layoutInCell is stored either way, so that
    // an explicit "off" survives.
    if (ReadOnOffAttr(pic, "behindDoc", on) && on) props.SetValue(spBehindDocument, 1);
    if (ReadOnOffAttr(pic, "layoutInCell", on)) props.SetValue(spLayoutInCell, on);
    int32_t z = 0;
    if (DocxIntAttr(pic, "relativeHeight", z)) props.ZOrder = z;
    // Stays in force when the anchor names none of the wrapping elements looked for below.
    props.WrapMode = wmSquare;
    static const int Order[5] = {5, 4, 3, 2, 1};
    for (int mode : Order) {
        const TXML* wrap = pic->FindChild(DocxWrapElements[mode]);
        if (wrap == NullXmlNode) continue;
        // The wrap mode is also the index of its element name in DocxWrapElements, so the two must
        // keep the same order.
        props.WrapMode = mode;
        const std::u16string_view* side = DocxAttr(wrap, "wrapText");
        if (side) props.WrapSide = DocxNameIndex(DocxWrapTextNames, 4, *side);
        const TXML* poly = wrap->FindChild("wp:wrapPolygon");
        std::vector<int32_t> xy;
        for (int i = 0; i < poly->Count() && int(xy.size()) < 2 * MaxWrapPoints; ++i) {
            const TXML* p = poly->Child(i);
            int32_t x = 0, y = 0;
            // A point is added when both coordinates are readable, so the list stays in pairs and
            // half its size is the number of points.
            if (p->Name == "wp:lineTo" && DocxIntAttr(p, "x", x) && DocxIntAttr(p, "y", y)) {
                xy.push_back(x);
                xy.push_back(y);
            }
        }
        if (!xy.empty()) props.SetWrapPolygon(xy.data(), int(xy.size() / 2));
        break;
    }
    bool leftSet = false, topSet = false;
    for (int axis = 0; axis < 2; ++axis) {
        const TXML* pos = pic->FindChild(axis == 0 ? "wp:positionH" : "wp:positionV");
        if (pos == NullXmlNode) continue;
        const TXML* align = pos->FindChild("wp:align");
        // One loop serves both axes through these references; the flags record whether a place was
        // found.
        LONG& edge = axis == 0 ? props.Stored.left : props.Stored.top;
        bool& set = axis == 0 ? leftSet : topSet;
        if (align != NullXmlNode) {
            const int index = DocxNameIndex(axis == 0 ? DocxPosHNames : DocxPosVNames, 6, align->Text);
            props.SetValue(axis == 0 ? spPosH : spPosV, index);
            // An aligned shape has its place worked out from the alignment, so the stored edge is
            // just a zero base for the extent.
            edge = 0;
            set = true;
        } else {
            const TXML* offset = pos->FindChild("wp:posOffset");
            int32_t v = 0;
            if (ParseDocxInt(offset->Text, v)) {
                edge = EmuToTwips(v);
                set = true;
            }
        }
        if (const std::u16string_view* rel = DocxAttr(pos, "relativeFrom")) {
            const int index = DocxNameIndex(axis == 0 ? DocxRelHNames : DocxRelVNames, 8, *rel);
            // Index 0 stands for "margin" and for an unknown name alike. The comparison tells them
            // apart, and an unknown name leaves the property unset.
            const bool known = index > 0 || *rel == u"margin";
            if (known) props.SetValue(axis == 0 ? spPosRelH : spPosRelV, index);
        }
    }
    // An offset of 914400 EMU and a width of 1828800 give a left edge of 1440 and a right edge of
    // 4320. Without a known place the rectangle is left as it was.
    if (leftSet) props.Stored.right = LONG(props.Stored.left + EmuToTwips(cx));
    if (topSet) props.Stored.bottom = LONG(props.Stored.top + EmuToTwips(cy));
    static const struct {
        const char* Name;
        int32_t Prop;
    } Distances[4] = {{"distL", spWrapDistLeft}, {"distT", spWrapDistTop}, {"distR", spWrapDistRight},
                      {"distB", spWrapDistBottom}};
    for (const auto& d : Distances) {
        int32_t v = 0;
        // The distances stay in the file's units, unlike the edges above, and negative ones count
        // as 0.
        if (DocxIntAttr(pic, d.Name, v)) props.SetValue(d.Prop, std::max(0, v));
    }
    if (InHeader) shape->StoryKind = 3;
    // Comes last, when wrapping, place and story are set on the shape.
    AppendShapeAnchor(Doc, *L.CurPar, *shape);
}

bool TDocxReader::ReadTextShape(const TXML* frame, const TXML* txbx, const TTextBoxLook& look, const TDocxBlock& b)
{
    if (!frame || frame->Name != "wp:anchor" || InHeader || InNote || InShapeText || (PasteTarget & ptNote) ||
        b.TableDepth > 0 || GetParAttr(L.CurPar->Format, ppInTable) > 0)
        return false;
    std::vector<TPar*> pars;
    // Set just around the inner reading, so that a box inside this one's text is refused by the
    // test above and does not become a second shape.
    InShapeText = true;
    const bool any = ReadTextBoxParagraphs(txbx, pars);
    InShapeText = false;
    // An empty box counts as dealt with: true is returned, but no shape is made.
    if (!any) return true;
    const TXML* extent = frame->FindChild("wp:extent");
    const int64_t cx = Emu(extent, "cx"), cy = Emu(extent, "cy");
    TShape* shape = NewTextShape(Doc, look, EmuToTwips(cx), EmuToTwips(cy));
    AnchorFloatingShape(frame, shape, cx, cy);
    // The count must match the number of paragraphs appended to the waiting list, which holds
    // those of several shapes one after another.
    shape->TextParCount = int32_t(pars.size());
    PendingShapeText.insert(PendingShapeText.end(), pars.begin(), pars.end());
    return true;
}

void TDocxReader::ReadDrawingTextBoxLook(const TXML* frame, const TXML* shape, bool grouped, TTextBoxLook& look) const
{
    const TXML* spPr = shape->FindChild("wps:spPr");
    // Understands direct RGB values. For a theme colour or an automatic one it answers false and
    // leaves the colour as it was.
    auto colorOf = [](const TXML* fill, int32_t& color) {
        const TXML* rgb = fill->FindChild("a:srgbClr");
        if (rgb == NullXmlNode) return false;
        const int32_t c = ParseDocxColor(AttrOrEmpty(rgb, "val"));
        if (c == ColorAuto) return false;
        color = c;
        return true;
    };
    const TXML* ln = spPr->FindChild("a:ln");
    const TXML* lnRef = shape->FindChild("wps:style")->FindChild("a:lnRef");
    // An a:ln of the shape decides alone, even against the style; without one, a style reference
    // draws a line unless its index is 0.
    const bool lined = ln != NullXmlNode ? ln->FindChild("a:noFill") == NullXmlNode
                                         : lnRef != NullXmlNode && AttrOrEmpty(lnRef, "idx") != u"0";
    if (lined) {
        look.Outline.Style = DashBorderStyle(AttrOrEmpty(ln->FindChild("a:prstDash"), "val"));
        // Black, unless the next line finds a colour.
        look.Outline.Color = 0;
        colorOf(ln != NullXmlNode ? ln->FindChild("a:solidFill") : lnRef, look.Outline.Color);
        // Office's default line is three quarters of a point; 0 is the thinnest it draws.
        look.Outline.Width = DocxAttr(ln, "w") ? std::max(EmuToTwips(Emu(ln, "w")), 1) : 15;
    }
    int32_t fill = 0;
    if (colorOf(spPr->FindChild("a:solidFill"), fill)) look.Fill = fill;
    const TXML* body = shape->FindChild("wps:bodyPr");
    static const char* const Insets[4] = {"lIns", "tIns", "rIns", "bIns"};
    // Insets the file does not name keep the values the caller put in; negative ones become 0.
    for (int i = 0; i < 4; ++i)
        if (DocxAttr(body, Insets[i])) look.Insets[i] = std::max(EmuToTwips(Emu(body, Insets[i])), 0);
    // A shape of a group measures in the group's units.
    if (grouped) return;
    // The shape's own size comes before the frame's, which is the fallback when the first is
    // missing or zero.
    int64_t cx = Emu(spPr->FindChild("a:xfrm")->FindChild("a:ext"), "cx");
    if (cx <= 0) cx = Emu(frame->FindChild("wp:extent"), "cx");
    if (cx > 0) look.Width = EmuToTwips(cx);
    // An inline box has no horizontal position, so it stands at the left and the rest is not read.
    if (frame->Name != "wp:anchor") {
        look.Align = tbaLeft;
        return;
    }
    const TXML* pos = frame->FindChild("wp:positionH");
    const TXML* align = pos->FindChild("wp:align");
    if (align != NullXmlNode) {
        const std::u16string& a = align->Text;
        look.Align = a == u"center" ? tbaCentre : (a == u"right" || a == u"outside") ? tbaRight : tbaLeft;
        return;
    }
    int32_t offset = 0;
    if (ParseDocxInt(pos->FindChild("wp:posOffset")->Text, offset)) look.Left = EmuToTwips(offset);
    look.FromPageEdge = AttrOrEmpty(pos, "relativeFrom") == u"page";
}

void TDocxReader::ReadVmlTextBoxLook(const TXML* shape, TTextBoxLook& look) const
{
    const std::u16string_view style = AttrOrEmpty(shape, "style");
    int64_t emu = 0;
    if (VmlLengthEmu(VmlStyleItem(style, u"width"), emu) && emu > 0) look.Width = EmuToTwips(emu);
    const std::u16string h = VmlStyleItem(style, u"mso-position-horizontal");
    // A named position wins over measurements. A box that is not placed absolutely stands at the
    // left, and margin-left is looked at only for one that is.
    if (h == u"left") look.Align = tbaLeft;
    else if (h == u"center") look.Align = tbaCentre;
    else if (h == u"right" || h == u"outside") look.Align = tbaRight;
    else if (VmlStyleItem(style, u"position") != u"absolute") look.Align = tbaLeft;
    else if (VmlLengthEmu(VmlStyleItem(style, u"margin-left"), emu)) look.Left = EmuToTwips(emu);
    look.FromPageEdge = VmlStyleItem(style, u"mso-position-horizontal-relative") == u"page";
    const TXML* stroke = shape->FindChild("v:stroke");
    if (!VmlFalse(AttrOrEmpty(shape, "stroked")) && !VmlFalse(AttrOrEmpty(stroke, "on"))) {
        look.Outline.Style = DashBorderStyle(AttrOrEmpty(stroke, "dashstyle"));
        look.Outline.Color = 0;
        look.Outline.Width = 15;
        // Colour and weight in the v:stroke child take precedence over the attributes on the shape
        // itself.
        const std::u16string_view* c = DocxAttr(stroke, "color");
        if (!c) c = DocxAttr(shape, "strokecolor");
        if (c && VmlColor(*c) != PropUndefined) look.Outline.Color = VmlColor(*c);
        const std::u16string_view* w = DocxAttr(stroke, "weight");
        if (!w) w = DocxAttr(shape, "strokeweight");
        if (w && VmlLengthEmu(*w, emu)) look.Outline.Width = std::max(EmuToTwips(emu), 1);
    }
    const std::u16string_view* fill = DocxAttr(shape, "fillcolor");
    if (fill && !VmlFalse(AttrOrEmpty(shape, "filled")) && VmlColor(*fill) != PropUndefined) look.Fill = VmlColor(*fill);
    // "left,top,right,bottom", each a length; a missing one keeps its default.
    const std::u16string_view inset = AttrOrEmpty(shape->FindChild("v:textbox"), "inset");
    size_t start = 0;
    for (int i = 0; i < 4 && start <= inset.size(); ++i) {
        size_t end = inset.find(u',', start);
        if (end == std::u16string_view::npos) end = inset.size();
        // An empty item is no length, so "0,,5pt" sets left to 0 and right to 100 twips and leaves
        // top and bottom alone.
        if (VmlLengthEmu(inset.substr(start, end - start), emu)) look.Insets[i] = std::max(EmuToTwips(emu), 0);
        start = end + 1;
    }
}

TShape* TDocxReader::ReadVmlShape(const TXML* node)
{
    const TXML* shapeNode = node->FindChild("v:shape");
    if (shapeNode == NullXmlNode) shapeNode = node->FindChild("v:rect");
    if (shapeNode == NullXmlNode) return nullptr;
    // Below zero means no readable size. A picture needs a size above 0 to be scaled, while a
    // horizontal rule accepts 0 as well.
    int64_t width = -1, height = -1;
    const std::u16string_view style = AttrOrEmpty(shapeNode, "style");
    if (!VmlLengthEmu(VmlStyleItem(style, u"width"), width)) width = -1;
    if (!VmlLengthEmu(VmlStyleItem(style, u"height"), height)) height = -1;
    const TXML* data = shapeNode->FindChild("v:imagedata");
    if (data != NullXmlNode) {
        // When no picture results, the node may still be a horizontal rule, so control falls
        // through to that test.
        if (TShape* shape = ReadPicture(data)) {
            if (width > 0) shape->Props->ScaleX = DocxPictureScale(width, shape->Props->NaturalWidth);
            if (height > 0) shape->Props->ScaleY = DocxPictureScale(height, shape->Props->NaturalHeight);
            if (AttrOrEmpty(shapeNode->FindChild("o:lock"), "aspectratio") == u"t")
                shape->Props->SetValue(spLockAspectRatio, 1);
            return shape;
        }
    }
    if (AttrOrEmpty(shapeNode, "o:hr") != u"t") return nullptr;
    auto* shape = new TShape(&Doc);
    TShapeProps& props = *shape->Props;
    // Twenty twips to the point: 1.5 points are 19050 EMU and give 30.
    if (width >= 0) props.SetValue(spWidthHR, int32_t(std::min<int64_t>(width * 20 / DocxEmuPerPoint, MaxTwips)));
    if (height >= 0) props.SetValue(spHeightHR, int32_t(std::min<int64_t>(height * 20 / DocxEmuPerPoint, MaxTwips)));
    // In tenths of a percent, so a rule without o:hrpct takes the full width. An unreadable value
    // is bounded like any other.
    int32_t pct = 1000;
    if (const std::u16string_view* v = DocxAttr(shapeNode, "o:hrpct")) ParseDocxInt(*v, pct);
    props.SetValue(spPctHR, std::clamp(pct, 0, 1000));
    if (const std::u16string_view* a = DocxAttr(shapeNode, "o:hralign"))
        props.SetValue(spAlignHR, *a == u"center" ? 1 : *a == u"right" ? 2 : 0);
    if (const std::u16string_view* fill = DocxAttr(shapeNode, "fillcolor")) {
        const int32_t color = VmlColor(*fill);
        if (color != PropUndefined) props.SetValue(spFillColor, color);
    }
    try {
        // The sizes, percentage and colour above must be set before this, as the rule's remaining
        // properties and its picture are made from them.
        SetHorizontalLineShapeProps(props);
        shape->MakeFillColorPicture();
    } catch (const std::exception&) {
        // Until it is added to the document's shapes below, the shape belongs to this function and
        // has to be freed here.
        delete shape;
        return nullptr;
    }
    Doc.Shapes->Add(shape);
    return shape;
}
