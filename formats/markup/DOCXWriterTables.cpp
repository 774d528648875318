// The DOCX writer's tables, pictures, horizontal rules, bullet pictures and
// media parts.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/markup/DOCXWriterState.h"
#include "formats/native/DocSaver.h"
#include "foundation/Lists.h"

namespace {

// Attributes go on the element opened last, so the caller must still have it open and must end it
// itself.
void AddDxaWidth(TXmlStream& x, int32_t value) { x.Attr("w:w", value).Attr("w:type", "dxa"); }

void DxaElement(TXmlStream& x, std::string_view name, int32_t value)
{
    x.Start(name);
    AddDxaWidth(x, value);
    x.End();
}

// "%g" of points, as style values want them.
std::string Points(double pt)
{
    // "%g" keeps six significant digits and drops trailing zeros, so 72.0 becomes "72" and 0.25
    // stays "0.25". Even the longest result, with sign and exponent, fits the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", pt);
    return buf;
}

} // namespace

// ---- tables ----------------------------------------------------------------------------------

void TDocxWriter::WriteTableProps(const TTableRow* first, const TTableRow& row, int32_t indent, TXmlStream& x)
{
    // Serves two callers in WriteTable. With first null it writes the table-wide properties in
    // full; with first set it writes one row's exceptions, mostly only what differs from the first
    // row. The children keep the order the schema prescribes, so a new one has to go in at its
    // proper place.
    if (row.PreferredWidth != 0) x.Start("w:tblW").Attr("w:w", row.PreferredWidth).Attr("w:type", "pct").End();
    if (!first || row.Alignment != first->Alignment) {
        static const char* const names[] = {"left", "center", "right"};
        // An alignment outside 0 to 2 is written as "left", which also keeps the index inside the
        // names.
        WriteWVal(x, "w:jc", names[row.Alignment >= 0 && row.Alignment <= 2 ? row.Alignment : 0]);
    }
    // Readers take the indent to the first cell's text, as files naming no compatibility mode ask.
    if (indent != INT32_MIN) DxaElement(x, "w:tblInd", int32_t(std::clamp<int64_t>(int64_t(indent) + row.PaddingLeft, INT32_MIN + 1, INT32_MAX)));
    // Automatic shading is normally left out. A row with automatic shading under a shaded first
    // row must still write it, or the table-wide fill would show through.
    if (row.Shading != ColorAuto || (first && row.Shading != first->Shading))
        x.Start("w:shd").Attr("w:val", "clear").Attr("w:color", "auto").Attr("w:fill", FormatDocxColor(row.Shading)).End();
    // INT32_MIN as indent marks a row exception, where neither indent nor layout is written. The
    // fixed layout makes readers keep the grid widths instead of fitting the columns to their
    // contents.
    if (indent != INT32_MIN) x.Start("w:tblLayout").Attr("w:type", "fixed").End();
    x.Start("w:tblCellMar");
    if (!first || row.PaddingTop != first->PaddingTop) DxaElement(x, "w:top", row.PaddingTop);
    if (!first || row.PaddingLeft != first->PaddingLeft) DxaElement(x, "w:left", row.PaddingLeft);
    if (!first || row.PaddingBottom != first->PaddingBottom) DxaElement(x, "w:bottom", row.PaddingBottom);
    if (!first || row.PaddingRight != first->PaddingRight) DxaElement(x, "w:right", row.PaddingRight);
    x.End();
}

// Collects the rows first, because the grid needs the edges of every row before the first one can
// be written. The range is both input and output: on return its start has moved past what was
// written, so the caller goes on from there.
void TDocxWriter::WriteTable(TDocRange& range, TXmlStream& block)
{
    struct TRowAt {
        TTableRow* Row;
        TDocRange Range;
    };
    std::vector<TRowAt> rows;
    // Holds the same rows in the same order as the vector, in the form GetTableColumnBoundaries
    // takes.
    TList rowList;
    for (int32_t p = range.Start.Par;;) {
        TDocRange rr;
        GetRowRange(Doc, p, rr);
        TTableRow* row = GetRowData(Doc, p);
        // Tested before the row is stored, so the lists hold no null row. If it happens on the
        // first paragraph, the list stays empty and the branch below takes over.
        if (!row) break;
        rows.push_back({row, rr});
        rowList.Add(row);
        // The row's range ends in its last paragraph, so the next row can only begin one further.
        // A following paragraph that is outside the range or the document, or belongs to no table
        // or another one, ends the collection.
        const int32_t next = rr.End.Par + 1;
        if (next > range.End.Par || next >= Doc.ParCount() || !ParInTable(Doc, next) || !SameTable(Doc, p, next))
            break;
        p = next;
    }
    if (rows.empty()) {
        // Not a well-formed row: its paragraphs are written as they are.
        ++TableMode;
        // Takes a single paragraph, or less where the range ends inside it. A range from 7:0 to
        // 9:4 gives 7:0 to the end of paragraph 7.
        TDocRange one = range;
        one.End = {range.Start.Par, Doc.Par(range.Start.Par)->Length};
        if (CompareDocPos(range.End, one.End) < 0) one.End = range.End;
        WriteRange(one, block);
        --TableMode;
        // Moves on by a whole paragraph, so a caller looping over the range makes progress even
        // though no table was written.
        range.Start = {range.Start.Par + 1, 0};
        return;
    }
    // Held for as long as the cells go through WriteRange and lowered after the last row. The
    // branch above has its own pair, so both ways out leave the counter as it was.
    ++TableMode;
    // The list belongs to this method and is freed by the pointer.
    std::unique_ptr<TList> bounds(GetTableColumnBoundaries(Doc, range.Start.Par, &rowList, false));
    std::vector<int32_t> edges;
    for (int i = 0; i < bounds->Count(); ++i) edges.push_back(int32_t(bounds->Int(i)));
    // Gives the index of the first edge not below x, so the edges must be in ascending order. With
    // edges 0, 1440 and 4320, x = 1440 gives 1 and x = 4320 gives 2. A position between two edges
    // counts as the right-hand one.
    auto edgeIndex = [&](int32_t x) {
        return int32_t(std::lower_bound(edges.begin(), edges.end(), x) - edges.begin());
    };
    // The leftmost row start is the indent of the whole table. Rows that begin further right skip
    // grid columns instead.
    int32_t indent = INT32_MAX;
    for (const TRowAt& r : rows) indent = std::min(indent, r.Row->Left);

    const TTableRow& first = *rows.front().Row;
    block.Start("w:tbl").Start("w:tblPr");
    WriteTableProps(nullptr, first, indent, block);
    block.End().Start("w:tblGrid");
    // There is one column fewer than there are edges: 0, 1440 and 4320 give columns of 1440 and
    // 2880.
    for (size_t i = 1; i < edges.size(); ++i) block.Start("w:gridCol").Attr("w:w", edges[i] - edges[i - 1]).End();
    block.End();
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        const TTableRow& row = *rows[ri].Row;
        const TDocRange& rr = rows[ri].Range;
        // At least one, so that the last cell's index below is valid, and no more than the cell
        // array holds.
        const int32_t cellCount = std::clamp(row.CellCount, 1, MaxTableCells);
        block.Start("w:tr");
        // The first row supplied the table's own properties, so only later rows can have
        // exceptions.
        if (ri > 0) {
            block.Start("w:tblPrEx");
            WriteTableProps(&first, row, INT32_MIN, block);
            block.End();
        }
        block.Start("w:trPr");
        // Grid columns left empty on either side of the row. With edges 0, 1440 and 4320, a row
        // from 1440 to 4320 has one before and none after; a row from 0 to 1440 has none before
        // and 3 - 1 - 1 = 1 after.
        const int32_t before = edgeIndex(row.Left);
        const int32_t after = int32_t(edges.size()) - 1 - edgeIndex(row.Cells[cellCount - 1].RightEdge);
        if (before > 0) WriteWVal(block, "w:gridBefore", before);
        if (after > 0) WriteWVal(block, "w:gridAfter", after);
        if (row.Left != indent) DxaElement(block, "w:wBefore", row.Left);
        // The sign carries the rule: -300 is written as exactly 300, 300 as at least 300. Zero
        // writes nothing and leaves the height to the contents.
        if (row.Height != 0)
            block.Start("w:trHeight").Attr("w:val", row.Height < 0 ? -row.Height : row.Height)
                .Attr("w:hRule", row.Height < 0 ? "exact" : "atLeast").End();
        if (row.KeepTogether) block.Empty("w:cantSplit");
        if (row.HeaderRow) block.Empty("w:tblHeader");
        block.EndOrDrop();

        // Stops short of the row's last paragraph, which ends the row and belongs to no cell.
        for (int32_t q = rr.Start.Par; q < rr.End.Par;) {
            TDocRange cr;
            GetCellRange(Doc, q, cr);
            // Cuts the cell back when its range reaches into the row's last paragraph, and the
            // next line cuts it when it begins before q, so no paragraph is written twice.
            if (cr.End.Par >= rr.End.Par) cr.End = {rr.End.Par - 1, Doc.Par(rr.End.Par - 1)->Length};
            if (cr.Start.Par < q) cr.Start = {q, 0};
            // Clamped because a paragraph may report a cell that the row data does not have.
            const int32_t ci = std::clamp(GetCellIndex(Doc, q), 0, cellCount - 1);
            const TTableCell& cell = row.Cells[ci];
            // A cell stores only its right edge; its left one is the right edge of the cell
            // before, or the row's start for the first cell.
            const int32_t left = ci > 0 ? row.Cells[ci - 1].RightEdge : row.Left;
            // Counts the grid columns the cell covers. With edges 0, 1440 and 4320, a cell from 0
            // to 4320 spans 2 - 0 = 2. A span of one is the default and is left out.
            const int32_t span = edgeIndex(cell.RightEdge) - edgeIndex(left);
            block.Start("w:tc").Start("w:tcPr");
            if (span > 1) WriteWVal(block, "w:gridSpan", span);
            // The start of a vertical merge is tested first, so a cell with both marks restarts.
            // Continued cells are still written as cells, since the format wants one in each row
            // of the merge.
            if (cell.MergeStart) WriteWVal(block, "w:vMerge", "restart");
            else if (cell.Merged) WriteWVal(block, "w:vMerge", "continue");
            block.Start("w:tcBorders");
            WriteBorder(cell.Borders[cbTop], "w:top", block);
            WriteBorder(cell.Borders[cbLeft], "w:left", block);
            WriteBorder(cell.Borders[cbBottom], "w:bottom", block);
            WriteBorder(cell.Borders[cbRight], "w:right", block);
            block.End();
            if (cell.Shading != ColorAuto)
                block.Start("w:shd").Attr("w:val", "clear").Attr("w:color", "auto")
                    .Attr("w:fill", FormatDocxColor(cell.Shading)).End();
            // PropUndefined on a side means that the row's padding applies there. Only sides the
            // cell sets itself are written, and the element is left out when there are none.
            if (cell.PaddingLeft != PropUndefined || cell.PaddingTop != PropUndefined ||
                cell.PaddingRight != PropUndefined || cell.PaddingBottom != PropUndefined) {
                block.Start("w:tcMar");
                if (cell.PaddingTop != PropUndefined) DxaElement(block, "w:top", cell.PaddingTop);
                if (cell.PaddingLeft != PropUndefined) DxaElement(block, "w:left", cell.PaddingLeft);
                if (cell.PaddingBottom != PropUndefined) DxaElement(block, "w:bottom", cell.PaddingBottom);
                if (cell.PaddingRight != PropUndefined) DxaElement(block, "w:right", cell.PaddingRight);
                block.End();
            }
            static const char* const valign[] = {"top", "center", "bottom"};
            WriteWVal(block, "w:vAlign", valign[cell.VerticalAlign <= 2 ? cell.VerticalAlign : 0]);
            // The property travels in an XML comment, which other readers ignore.
            if (cell.RelativeWidth) block.Comment("zrv:tcRelativeWidth", "");
            block.End();
            WriteRange(cr, block);
            block.End();
            q = cr.End.Par + 1;
        }
        block.End();
    }
    block.End();
    --TableMode;
    const TDocRange& last = rows.back().Range;
    range.Start = last.End;
    // When the last row ends at the end of its paragraph, the start moves to the next one, so the
    // caller does not meet that paragraph again. The count is tested first, because the position
    // may already lie behind the document.
    if (range.Start.Par < Doc.ParCount() && range.Start.Offset >= Doc.Par(range.Start.Par)->Length)
        range.Start = {range.Start.Par + 1, 0};
}

// ---- media -----------------------------------------------------------------------------------

std::string TDocxWriter::AddMediaFile(std::string bytes, const std::string& name)
{
    // Equal bytes are stored once. The result is the name they are stored under, which may differ
    // from the one asked for, so callers must build their link from the result.
    for (const auto& [known, data] : Media)
        if (data.size() == bytes.size() && data == bytes) return known;
    Media.emplace_back(name, std::move(bytes));
    return name;
}

std::string TDocxWriter::WritePictureData(TDocGraphic& g)
{
    // Noted before PictureFileBytes, which may load the picture. Only an EMF or SVG picture loaded
    // just for this export is dropped again when memory runs high; the bytes needed here are
    // already held in data.
    const bool loaded = g.IsLoaded();
    const std::vector<uint8_t> data = PictureFileBytes(g);
    if ((g.Kind == gkEmf || g.Kind == gkSvg) && !loaded && IsPictureMemoryHigh()) g.SetUnloaded(true);
    // An empty id tells the caller to leave the picture out; no media file or relationship has
    // been made by then.
    if (data.empty()) return {};
    const bool jpeg = g.Kind == gkJpeg;
    // Every kind but JPEG is named and declared as PNG, so PictureFileBytes must deliver PNG for
    // those. The counter rises even if the bytes turn out to be known, so file numbers can have
    // gaps.
    const std::string name = "image" + std::to_string(++MediaCount) + (jpeg ? ".jpeg" : ".png");
    if (jpeg) AddDefault("jpeg", "image/jpeg");
    else AddDefault("png", "image/png");
    const std::string media = AddMediaFile(std::string(data.begin(), data.end()), name);
    // The relationship belongs to the part now being written. A picture used in two parts shares
    // its media file but needs an id in each.
    return AddRelationship(Current, DocxRelationshipUri("/image"), "media/" + media);
}

// Expects a:blip to be open and leaves it open. The raster picture stays in its r:embed for
// readers that do not know the SVG extension.
void TDocxWriter::WriteSvgBlip(TDocGraphic& g, TXmlStream& blip)
{
    const std::vector<uint8_t> svg = g.ReadSource();
    if (svg.empty()) return;
    const std::string name = "image" + std::to_string(++MediaCount) + ".svg";
    AddDefault("svg", "image/svg+xml");
    const std::string media = AddMediaFile(std::string(svg.begin(), svg.end()), name);
    const std::string id = AddRelationship(Current, DocxRelationshipUri("/image"), "media/" + media);
    blip.Start("a:extLst").Start("a:ext").Attr("uri", "{96DAC541-7B7A-43D3-8B79-37D633B846F1}");
    blip.Start("asvg:svgBlip").Attr("xmlns:asvg", "http://schemas.microsoft.com/office/drawing/2016/SVG/main");
    blip.Attr("r:embed", id).End().End().End();
}

// ---- shapes ----------------------------------------------------------------------------------

void TDocxWriter::WriteHorizontalRule(TShape& shape, TXmlStream& run)
{
    const TShapeProps& p = *shape.Props;
    std::string style;
    const int32_t width = p.GetValue(spWidthHR), height = p.GetValue(spHeightHR);
    // Twips to points: 1440 * 0.05 gives "72pt". Undefined, zero or negative sizes leave that part
    // of the style out.
    if (width != ShapeUndefined && width > 0) style = "width:" + Points(width * 0.05) + "pt";
    if (height != ShapeUndefined && height > 0) {
        if (!style.empty()) style += ";";
        style += "height:" + Points(height * 0.05) + "pt";
    }
    run.Start("w:pict").Start("v:rect");
    if (!style.empty()) run.Attr("style", style);
    const int32_t pct = p.GetValue(spPctHR);
    if (pct != ShapeUndefined && pct >= 0) run.Attr("o:hrpct", pct);
    const int32_t align = p.GetValue(spAlignHR);
    // Anything but 1 or 2, an undefined value included, comes out as left.
    run.Attr("o:hralign", align == 1 ? "center" : align == 2 ? "right" : "left");
    run.Attr("o:hrstd", "t").Attr("o:hrnoshade", "t").Attr("o:hr", "t");
    run.Attr("fillcolor", "#" + FormatDocxColor(p.GetValue(spFillColor))).Attr("stroked", "f");
    run.End().End();
}

// Writes a rule, a text box or a picture. Everything that can make it give up is tested before the
// first element is opened, so a skipped shape leaves no half-written drawing.
void TDocxWriter::WriteShape(TShape& shape, TXmlStream& run)
{
    if (!shape.Props) return;
    if (shape.IsHorizontalRule()) {
        WriteHorizontalRule(shape, run);
        return;
    }
    const TShapeProps& p = *shape.Props;
    const int32_t mode = p.WrapMode;
    const bool anchored = mode != wmInline;
    TDocRange text{};
    // Only an anchored shape can be a text box here. The call fills in paragraph numbers only; the
    // end offset is set just before the text is written.
    const bool textBox = anchored && GetShapeTextRange(shape, text.Start.Par, text.End.Par);
    std::string id;
    if (!textBox) {
        if (!shape.Picture) return;
        id = WritePictureData(*shape.Picture);
        if (id.empty()) return;
    }
    int64_t cx = 0, cy = 0;
    int32_t sx = p.ScaleX, sy = p.ScaleY;
    // The scale found by fitting the picture to the page replaces both of its own scales.
    if (p.FitMark && p.FittedScale > 0) sx = sy = p.FittedScale;
    // Rounded up, so that reading the extent back gives the same scale.
    auto extent = [](int32_t twips, int32_t scale) {
        // Worked in 64 bits, as the product can exceed 32. At 635 EMU to the twip, 101 twips at 33
        // percent give 21164.55, which becomes 21165.
        return (int64_t(twips) * scale * DocxEmuPerTwip + 99) / 100;
    };
    const int64_t naturalCx = extent(p.NaturalWidth, sx), naturalCy = extent(p.NaturalHeight, sy);
    if (anchored) {
        cx = int64_t(p.Stored.right - p.Stored.left) * DocxEmuPerTwip;
        cy = int64_t(p.Stored.bottom - p.Stored.top) * DocxEmuPerTwip;
        // A shape never laid out has no rectangle yet: its own size serves.
        if (cx <= 0 || cy <= 0) {
            cx = naturalCx;
            cy = naturalCy;
        }
    } else {
        cx = naturalCx;
        cy = naturalCy;
    }
    run.Start("w:drawing");
    if (anchored) {
        run.Start("wp:anchor");
        run.Attr("distL", p.GetValue(spWrapDistLeft)).Attr("distT", p.GetValue(spWrapDistTop));
        run.Attr("distR", p.GetValue(spWrapDistRight)).Attr("distB", p.GetValue(spWrapDistBottom));
        // With simplePos set to 0 readers ignore the wp:simplePos element, but the schema still
        // requires it.
        run.Attr("simplePos", "0").Attr("relativeHeight", p.ZOrder);
        run.Attr("behindDoc", p.GetValue(spBehindDocument) > 0 ? "1" : "0").Attr("locked", "0");
        run.Attr("layoutInCell", p.GetValue(spLayoutInCell) > 0 ? "1" : "0").Attr("allowOverlap", "1");
        run.Start("wp:simplePos").Attr("x", "0").Attr("y", "0").End();
        for (int axis = 0; axis < 2; ++axis) {
            const int32_t rel = p.GetValue(axis == 0 ? spPosRelH : spPosRelV);
            const int32_t align = p.GetValue(axis == 0 ? spPosH : spPosV);
            const char* const* relNames = axis == 0 ? DocxRelHNames : DocxRelVNames;
            run.Start(axis == 0 ? "wp:positionH" : "wp:positionV");
            run.Attr("relativeFrom", relNames[rel >= 0 && rel < 8 ? rel : 0]);
            // Values 1 to 5 are named alignments and index the name tables. For others the stored
            // position is written as an offset, converted from twips to EMU.
            if (align > 0 && align < 6) {
                run.Start("wp:align").Text(std::string_view((axis == 0 ? DocxPosHNames : DocxPosVNames)[align])).End();
            } else {
                const int64_t offset = int64_t(axis == 0 ? p.Stored.left : p.Stored.top) * DocxEmuPerTwip;
                run.Start("wp:posOffset").Text(std::to_string(offset)).End();
            }
            run.End();
        }
    } else {
        run.Start("wp:inline");
    }
    run.Start("wp:extent").Attr("cx", cx).Attr("cy", cy).End();
    if (anchored) {
        if (mode >= wmTopBottom && mode <= wmThrough) {
            run.Start(DocxWrapElements[mode]);
            // Wrapping above and below has no side to choose, so it gets no wrapText.
            if (mode == wmSquare || mode == wmTight || mode == wmThrough)
                run.Attr("wrapText", DocxWrapTextNames[p.WrapSide >= 0 && p.WrapSide <= 3 ? p.WrapSide : 0]);
            if (mode == wmTight || mode == wmThrough) {
                const bool own = p.HasWrapPolygon();
                std::vector<std::pair<int32_t, int32_t>> points;
                if (own) {
                    for (int i = 0; i < p.WrapPointCount(); ++i) {
                        int32_t x = 0, y = 0;
                        p.GetWrapPoint(i, x, y);
                        points.emplace_back(x, y);
                    }
                }
                // Without points of its own the shape gets its full rectangle as outline, in units
                // of the shape's size rather than a length.
                if (points.empty())
                    points = {{0, 0}, {WrapPolygonUnits, 0}, {WrapPolygonUnits, WrapPolygonUnits}, {0, WrapPolygonUnits}};
                run.Start("wp:wrapPolygon").Attr("edited", own ? "1" : "0");
                // Starting at the last point and then drawing to every point closes the outline.
                // The default rectangle starts bottom left and ends there again.
                run.Start("wp:start").Attr("x", points.back().first).Attr("y", points.back().second).End();
                for (const auto& [x, y] : points) run.Start("wp:lineTo").Attr("x", x).Attr("y", y).End();
                run.End();
            }
            run.End();
        }
    }
    run.Start("wp:docPr").Attr("id", "1").Attr("name", "").End();
    if (p.GetValue(spLockAspectRatio) > 0) {
        run.Start("wp:cNvGraphicFramePr").Start("a:graphicFrameLocks");
        run.Attr("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main").Attr("noChangeAspect", "1");
        run.End().End();
    }
    if (textBox) {
        // The box holds whole paragraphs, so the range runs to the end of the last one.
        text.End.Offset = Doc.Par(text.End.Par)->Length;
        WriteTextShapeGraphic(shape, text, cx, cy, run);
        run.End().End();
        return;
    }
    run.Start("a:graphic").Attr("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
    run.Start("a:graphicData").Attr("uri", DocxSchemaUri("/drawingml/2006/picture"));
    run.Start("pic:pic").Attr("xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    run.Start("pic:nvPicPr").Start("pic:cNvPr").Attr("id", "0").Attr("name", "").End().Empty("pic:cNvPicPr").End();
    run.Start("pic:blipFill").Start("a:blip").Attr("r:embed", id);
    // Must come before a:blip is ended, as the SVG extension is a child of it.
    if (shape.Picture->Kind == gkSvg) WriteSvgBlip(*shape.Picture, run);
    run.End().Empty("a:srcRect").Start("a:stretch").Empty("a:fillRect").End().End();
    run.Start("pic:spPr").Attr("bwMode", "auto").Start("a:xfrm");
    run.Start("a:off").Attr("x", "0").Attr("y", "0").End().Start("a:ext").Attr("cx", cx).Attr("cy", cy).End();
    run.End().Start("a:prstGeom").Attr("prst", "rect").Empty("a:avLst").End().Empty("a:noFill").End();
    run.End().End().End();
    // The format has no fit-to-page mark, so it travels as an XML comment.
    if (p.FitMark) run.Comment("zrv:zoomToFitPage", "1");
    run.End().End();
}

void TDocxWriter::WriteTextShapeGraphic(TShape& shape, const TDocRange& text, int64_t cx, int64_t cy, TXmlStream& run)
{
    const TShapeProps& p = *shape.Props;
    TXmlStream content;
    {
        // The box's text is a story inside a paragraph that is still being written. The state of
        // that paragraph is saved, and its open markers and postponed ends are emptied so that
        // none of them is closed inside the box. Afterwards the paragraph goes on as before.
        TParState saved = SaveParState();
        OpenMarkers.clear();
        PostponedEnds.clear();
        WriteStory(text, Current, content, false);
        RestoreParState(saved);
    }
    run.Start("a:graphic").Attr("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
    run.Start("a:graphicData").Attr("uri", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
    run.Start("wps:wsp").Attr("xmlns:wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
    run.Start("wps:cNvSpPr").Attr("txBox", "1").End();
    run.Start("wps:spPr").Start("a:xfrm");
    run.Start("a:off").Attr("x", "0").Attr("y", "0").End().Start("a:ext").Attr("cx", cx).Attr("cy", cy).End();
    run.End().Start("a:prstGeom").Attr("prst", "rect").Empty("a:avLst").End();
    auto solid = [&](int32_t color) {
        run.Start("a:solidFill").Start("a:srgbClr").Attr("val", FormatDocxColor(color)).End().End();
    };
    if (p.GetValue(spFilled) > 0 && p.HasValue(spFillColor)) solid(p.GetValue(spFillColor));
    else run.Empty("a:noFill");
    run.Start("a:ln");
    if (p.GetValue(spLine) > 0) {
        run.Attr("w", p.HasValue(459) ? int64_t(p.GetValue(459)) : int64_t(9525));
        solid(p.HasValue(448) ? p.GetValue(448) : 0);
    } else {
        run.Empty("a:noFill");
    }
    run.End().End();
    // The story is already finished markup, so it goes in unescaped.
    run.Start("wps:txbx").Start("w:txbxContent").Raw(content.Out).End().End();
    static const char* const Insets[4] = {"lIns", "tIns", "rIns", "bIns"};
    // Used for a side the shape does not set: a tenth of an inch left and right, a twentieth at
    // top and bottom, in EMU.
    static const int64_t DefaultInsets[4] = {91440, 45720, 91440, 45720};
    run.Start("wps:bodyPr").Attr("wrap", "square");
    for (int i = 0; i < 4; ++i)
        run.Attr(Insets[i], p.HasValue(129 + i) ? int64_t(p.GetValue(129 + i)) : DefaultInsets[i]);
    run.End();
    run.End().End().End();
}

// False means nothing was written to x, whether the picture, its properties or its bytes are
// missing.
bool TDocxWriter::WriteBulletPicture(TShape& shape, TXmlStream& x)
{
    if (!shape.Picture || !shape.Props) return false;
    const TShapeProps& p = *shape.Props;
    const std::string id = WritePictureData(*shape.Picture);
    if (id.empty()) return false;
    // Twips to scaled points: 240 at 150 percent give 240 * 1.5 * 0.05 = 18.
    const double w = double(p.NaturalWidth) * p.ScaleX / 100 * 0.05, h = double(p.NaturalHeight) * p.ScaleY / 100 * 0.05;
    x.Start("w:pict").Start("v:shape").Attr("style", "width:" + Points(w) + "pt;height:" + Points(h) + "pt");
    x.Start("v:imagedata").Attr("r:id", id).Attr("o:title", "").End();
    x.End().End();
    return true;
}
