// Availability, check states and menu check marks of the object band.
#include <algorithm>
#include <memory>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/FormatPalette.h"
#include "commands/ObjectBand.h"
#include "commands/ObjectBandHooks.h"
#include "commands/ObjectBandInternal.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/TableSelection.h"
#include "document/Undo.h"
#include "editing/ShapeOps.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/ParLines.h"
#include "resources/CommandIds.h"

namespace {

// Reasons of the band.
enum : uint8_t {
    urNotAdjacentRows = 47, urOneRow = 48, urSingleRowTable = 49, urColumnsNotDistributable = 50,
    urMergedRowsDiffer = 51, urMergedEdgesDiffer = 52, urSingleCellRows = 53, urOneSection = 61,
    urNoSectionChosen = 62, urFirstSection = 63, urLastSection = 64, urNoPicture = 83, urInlinePictures = 84,
    urNoSectionBreak = 86, urNotHeaderRows = 90, urSeveralPictures = 105, urNoWrapPoints = 106,
};

// Edges closer than this count as one when columns are distributed.
constexpr int32_t EdgeTolerance = 4;

bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

} // namespace

const std::vector<int32_t>& SelectedShapeHandles(TDoc& doc)
{
    TShapeFacts& f = Availability().ShapeFacts;
    const int32_t floating = doc.SelectionLists[slSelectedShapes]->Count() + doc.SelectionLists[slAnchoredShapes]->Count();
    // A document opened at a closed one's address is not the same document.
    if (f.Doc != &doc || f.Serial != doc.Serial || f.Generation != SelectionFactsGeneration() || f.LastOperation != GetLastOperationId(&doc) ||
        f.HistoryPos != doc.HistoryPos || f.ParCount != doc.ParCount() || f.Floating != floating ||
        CompareDocPos(f.Caret, doc.Caret) != 0) {
        f.Doc = &doc;
        f.Serial = doc.Serial;
        f.Generation = SelectionFactsGeneration();
        f.LastOperation = GetLastOperationId(&doc);
        f.HistoryPos = doc.HistoryPos;
        f.ParCount = doc.ParCount();
        f.Floating = floating;
        f.Caret = doc.Caret;
        TList handles;
        CollectSelectedShapes(doc, &handles, nullptr, 1);
        f.Handles.clear();
        for (int i = 0; i < handles.Count(); ++i)
            f.Handles.push_back(int32_t(handles.Int(i)));
    }
    return f.Handles;
}

namespace {

std::vector<TShape*> SelectedShapes(TDoc& doc)
{
    std::vector<TShape*> out;
    for (int32_t h : SelectedShapeHandles(doc))
        if (TShape* s = ShapeOfHandle(h); s && s->Props)
            out.push_back(s);
    return out;
}

bool PicturesRule(TDoc& doc, int32_t id)
{
    const std::vector<TShape*> shapes = SelectedShapes(doc);
    if (shapes.empty())
        return Refuse(urNoPicture);
    if ((id >= cmBringForward && id <= cmSendToBack) || id == cmMoveWithText || id == cmFixedOnPage)
        return std::any_of(shapes.begin(), shapes.end(), [](TShape* s) { return s->IsFloating(); })
                   ? true
                   : Refuse(urInlinePictures);
    if (id == cmEditWrapPoints)
        return shapes.size() == 1 ? true : Refuse(urSeveralPictures);
    if (id == cmResetWrapPoints)
        return std::any_of(shapes.begin(), shapes.end(), [](TShape* s) { return s->Props->HasWrapPolygon(); })
                   ? true
                   : Refuse(urNoWrapPoints);
    return true;
}

bool InOneTable(TDoc& doc)
{
    return SelectionInOneTable(doc) ? true : Refuse(urNoTable);
}

bool InTableRule(TDoc& doc) { return NoObjects(doc) && InOneTable(doc); }

// Some part of the selection (or the caret) lies in a table.
bool TouchesTable(TDoc& doc)
{
    if (!HasSelection(doc))
        return ParInTable(doc, doc.Caret.Par);
    return SelectionHasTableParts(doc);
}

bool CaretEndsSectionRule(TDoc& doc)
{
    if (!NoObjects(doc))
        return false;
    const int32_t par = doc.Caret.Par;
    return par >= 0 && par < doc.ParCount() && doc.Par(par)->GetEndingSection() ? true : Refuse(urNoSectionBreak);
}

TSection* Highlighted(TDoc& doc)
{
    return ObjectBandHooks().HighlightedSection(doc);
}

bool SectionPanelRule(TDoc& doc, int32_t id)
{
    if (id >= 15662 && (!doc.Sections || doc.Sections->Count() < 2))
        return Refuse(urOneSection);
    TSection* s = Highlighted(doc);
    if (!s)
        return Refuse(urNoSectionChosen);
    const int i = doc.Sections ? doc.Sections->IndexOf(s) : -1;
    if (id == cmMergeWithPreviousSection && i <= 0)
        return Refuse(urFirstSection);
    if (id == cmMergeWithNextSection && (i < 0 || i + 1 >= doc.Sections->Count()))
        return Refuse(urLastSection);
    return true;
}

// Split Cells, Delete Cells and Cell Shading.
bool CellsRule(TDoc& doc, int32_t id)
{
    if (!NoObjects(doc))
        return false;
    const uint8_t kind = GetTableSelectionKind(doc);
    if (id == cmDeleteCells && (kind == tskRows || kind == tskTable))
        return true;
    if (!InOneTable(doc))
        return false;
    if (!HasSelection(doc))
        return IsAtRowEnd(doc) ? Refuse(urRowEndsOnly) : true;
    TCompoundFragment* rows = SplitFragmentByRows(doc, SelectionOf(doc));
    bool inOne = rows && rows->Count() > 0;
    for (int i = 0; inOne && i < rows->Count(); ++i) {
        const TDocRange r = rows->GetRange(i);
        inOne = ParInTable(doc, r.Start.Par) && SameTable(doc, r.Start.Par, r.End.Par);
    }
    if (rows)
        ReleaseCompoundFragment(rows);
    return inOne ? true : Refuse(urRowEndsOnly);
}

bool DistributeRowsRule(TDoc& doc)
{
    if (!InTableRule(doc))
        return false;
    if (!HasSelection(doc)) {
        TList rows;
        TDocRange table{};
        GetTableRows(doc, doc.Caret.Par, rows, table);
        return rows.Count() > 1 ? true : Refuse(urSingleRowTable);
    }
    const std::vector<TSelectedRow> rows = SelectedRows(doc);
    if (rows.size() < 2)
        return Refuse(urOneRow);
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].Index != rows[i - 1].Index + 1)
            return Refuse(urNotAdjacentRows);
    return true;
}

bool DistributeColumnsRule(TDoc& doc)
{
    if (!InTableRule(doc))
        return false;
    const int32_t par = GetSelStartOrCaret(doc).Par;
    if (!IsPlaced(*doc.Par(par)))
        return false;
    TDocRange table{};
    if (HasSelection(doc)) {
        GetTableRange(doc, par, table);
        TCompoundFragment* block = GetMergeBlock(doc, table);
        const bool empty = !block || IsCollapsedFragment(block);
        if (block)
            ReleaseCompoundFragment(block);
        return empty ? Refuse(urColumnsNotDistributable) : true;
    }
    TList rows;
    GetTableRows(doc, par, rows, table);
    bool severalCells = false;
    for (int i = 0; i < rows.Count(); ++i) {
        const TTableRow* row = rows.Obj<TTableRow>(i);
        severalCells = severalCells || row->CellCount > 1;
        if (i == 0)
            continue;
        const TTableRow* above = rows.Obj<TTableRow>(i - 1);
        const int n = std::clamp(row->CellCount, 0, MaxTableCells);
        const bool joined = std::any_of(row->Cells, row->Cells + n, [](const TTableCell& c) { return c.Merged != 0; });
        if (!joined)
            continue;
        if (row->CellCount != above->CellCount)
            return Refuse(urMergedRowsDiffer);
        if (std::abs(row->Left - above->Left) > EdgeTolerance)
            return Refuse(urMergedEdgesDiffer);
        for (int c = 0; c < n; ++c)
            if (std::abs(row->Cells[c].RightEdge - above->Cells[c].RightEdge) > EdgeTolerance)
                return Refuse(urMergedEdgesDiffer);
    }
    return severalCells ? true : Refuse(urSingleCellRows);
}

bool CellAlignmentRule(TDoc& doc)
{
    if (!InTableRule(doc) || !NotRowEnds(doc))
        return false;
    const TCompoundFragment& sel = SelectionOf(doc);
    if (!HasSelection(doc))
        return true;
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange r = sel.GetRange(i);
        if (!InSameCell(doc, r.Start.Par, r.End.Par) || IsRowEndMark(doc, r.Start.Par))
            return false;
    }
    return true;
}

// 0 in line, 1 top and bottom, 2 square, 3 behind, 4 in front, 5 tight, 6 through.
int WrapKindOf(const TShape& s)
{
    switch (s.GetWrapMode()) {
    case wmInline: return 0;
    case wmTopBottom: return 1;
    case wmSquare: return 2;
    case wmNone: return s.IsBehindText() ? 3 : 4;
    case wmTight: return 5;
    default: return 6;
    }
}

int WrapCommandState(TDoc& doc, int32_t id)
{
    static constexpr int Kinds[] = {0, 2, 1, 3, 4, 5, 6};
    const std::vector<TShape*> shapes = SelectedShapes(doc);
    if (shapes.empty())
        return csUnchecked;
    const int first = WrapKindOf(*shapes.front());
    for (TShape* s : shapes)
        if (WrapKindOf(*s) != first)
            return csMixed;
    return first == Kinds[id - 15081] ? csChecked : csUnchecked;
}

int AnchoringState(TDoc& doc, int32_t id)
{
    int moving = 0, fixed = 0;
    for (TShape* s : SelectedShapes(doc))
        if (s->IsFloating())
            (ShapeMovesWithText(*s) ? moving : fixed)++;
    if (moving && fixed)
        return csMixed;
    if (id == cmMoveWithText)
        return moving ? csChecked : csUnchecked;
    return fixed ? csChecked : csUnchecked;
}

int PositionState(TDoc& doc, int32_t id)
{
    const int n = id - 15097;
    int matching = 0;
    for (TShape* s : SelectedShapes(doc)) {
        const int32_t mode = s->GetWrapMode();
        if (mode != wmSquare && mode != wmTight && mode != wmThrough)
            continue;
        const TShapeProps& p = *s->Props;
        if (p.GetValue(spPosRelH) != 0 || p.GetValue(spPosRelV) != 0)
            continue;
        if (p.GetValue(spPosH) != n / 3 + 1 || p.GetValue(spPosV) != n % 3 + 1)
            return csUnchecked;
        ++matching;
    }
    return matching ? csChecked : csUnchecked;
}

int HeaderRowState(TDoc& doc)
{
    if (!SelectionInOneTable(doc))
        return csUnchecked;
    int header = 0, plain = 0;
    for (const TSelectedRow& r : SelectedRows(doc))
        (r.Row->HeaderRow ? header : plain)++;
    if (header && plain)
        return csMixed;
    return header ? csChecked : csUnchecked;
}

// The rows of the table at par in table order.
void TableRowsAt(TDoc& doc, int32_t par, TList& rows)
{
    TDocRange table{};
    GetTableRows(doc, par, rows, table);
}

struct THeaderRowFacts {
    bool Contiguous = false;
    bool StartsRight = false; // at the table's first row or just below a header row
    bool AnyHeader = false;
    bool AllHeader = false;
};

THeaderRowFacts HeaderRowFacts(TDoc& doc)
{
    THeaderRowFacts f;
    const std::vector<TSelectedRow> rows = SelectedRows(doc);
    if (rows.empty())
        return f;
    f.Contiguous = true;
    f.AllHeader = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        f.AnyHeader = f.AnyHeader || rows[i].Row->HeaderRow;
        f.AllHeader = f.AllHeader && rows[i].Row->HeaderRow;
        if (i > 0 && rows[i].Index != rows[i - 1].Index + 1)
            f.Contiguous = false;
    }
    if (rows.front().Index == 0) {
        f.StartsRight = true;
    } else {
        TList table;
        TableRowsAt(doc, rows.front().FirstPar, table);
        const int above = rows.front().Index - 1;
        f.StartsRight = above < table.Count() && table.Obj<TTableRow>(above)->HeaderRow;
    }
    return f;
}

} // namespace

bool SelectionInOneTable(TDoc& doc)
{
    return HasSelection(doc) ? IsSelectionInOneTable(doc) : ParInTable(doc, doc.Caret.Par);
}

std::vector<TSelectedRow> SelectedRows(TDoc& doc)
{
    std::vector<TSelectedRow> out;
    std::unique_ptr<TList> cells(GetSelectedCellStarts(doc));
    if (!cells || cells->Count() == 0)
        return out;
    TList table;
    TableRowsAt(doc, int32_t(cells->Int(0)), table);
    for (int i = 0; i < cells->Count(); ++i) {
        const int32_t par = int32_t(cells->Int(i));
        TTableRow* row = GetRowData(doc, par);
        if (!row)
            continue;
        auto it = std::find_if(out.begin(), out.end(), [row](const TSelectedRow& r) { return r.Row == row; });
        if (it == out.end()) {
            out.push_back({row, par, table.IndexOf(row), {}});
            it = out.end() - 1;
        }
        it->Cells.push_back(GetCellIndex(doc, par));
    }
    std::sort(out.begin(), out.end(), [](const TSelectedRow& a, const TSelectedRow& b) { return a.Index < b.Index; });
    return out;
}

bool HeaderRowsWouldBeSet(TDoc& doc)
{
    const THeaderRowFacts f = HeaderRowFacts(doc);
    return f.Contiguous && f.StartsRight && !f.AllHeader;
}

bool HeaderRowsApplicable(TDoc& doc)
{
    const THeaderRowFacts f = HeaderRowFacts(doc);
    return f.AnyHeader || (f.StartsRight && f.Contiguous);
}

bool ObjectCommandEnabled(int32_t id)
{
    if (id == cmCellAlignmentMenu)
        return true;
    // The Format Palette's ids; its own unit decides about its items.
    if (id >= cmAddPaletteFormat && id <= cmApplyPaletteFormat) {
        const bool item = FormatPaletteExists() && GetFormatPalette().Item(GetFormatPalette().Selected);
        if (id == cmBrushFromPaletteFormat)
            return true;
        if ((id >= cmEditPaletteFormat && id <= cmDeletePaletteFormat) || id == cmApplyPaletteFormat)
            return item && NotBrush();
        return NotBrush();
    }
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    if (id == cmPictureFormat || (id >= cmSelectPicture && id <= cmReducePictureQuality) ||
        (id >= 15081 && id <= 15105 && id != 15094))
        return PicturesRule(*doc, id);
    if (id >= cmReduceTo2Colors && id <= cmReduceTo256Colors)
        return PicturesRule(*doc, id);
    if ((id >= cmChangeSectionBreakType && id <= cmSectionProperties) ||
        (id >= cmSectionBreakContinuous && id <= cmSectionBreakOddPage))
        return CaretEndsSectionRule(*doc);
    if (id == cmGoToSection || id == cmSelectSection || id == cmGoToSectionStart ||
        (id >= cmMergeWithPreviousSection && id <= cmDeleteSection))
        return SectionPanelRule(*doc, id);
    if (id >= cmSelectItem && id <= cmSelectTable)
        return InTableRule(*doc);
    if (id >= cmCellAlignTopLeft && id <= cmCellAlignBottomRight)
        return CellAlignmentRule(*doc);
    switch (id) {
    case cmApplyDocumentTemplate: return NotHeaderFooter(*doc);
    case cmColumns:
    case cmInsertSectionBreak: return NotHeaderFooter(*doc) && NoObjects(*doc);
    case cmInsertTable:
        if (!NoObjects(*doc))
            return false;
        return TouchesTable(*doc) ? Refuse(urHasTables) : true;
    case cmInsertRowsAbove: case cmInsertRowsBelow: case cmInsertColumnsToLeft: case cmInsertColumnsToRight:
    case cmInsertCells: case cmInsertItem: case cmTableProperties: case cmConvertTableToText: case cmCellAlignment:
    case cmSplitTable:
        return InTableRule(*doc);
    case cmGridlines: return NotPreview(*doc);
    case cmMergeCells: {
        if (!NoObjects(*doc))
            return false;
        TMergeCheck check;
        CanMergeCells(*doc, check);
        return check.Possible ? true : Refuse(check.Reason);
    }
    case cmSplitCells:
    case cmDeleteCells:
    case cmCellShading: return CellsRule(*doc, id);
    case cmDistributeRowsEvenly: return DistributeRowsRule(*doc);
    case cmDistributeColumnsEvenly: return DistributeColumnsRule(*doc);
    case cmRepeatAsHeaderRow:
        if (!InTableRule(*doc))
            return false;
        return HeaderRowsApplicable(*doc) ? true : Refuse(urNotHeaderRows);
    case cmFindSimilarFontFormatting:
    case cmFindSimilarParaFormatting:
    case cmFindSimilarFontParaFormatting: return NoObjects(*doc) && NotRowEnds(*doc);
    default: return true;
    }
}

int ObjectCommandState(int32_t id)
{
    if (id == cmGridlines)
        return LiveOptions().View && (LiveOptions().View->Flags & vfGridlines) ? csChecked : csUnchecked;
    const bool ours = (id >= 15081 && id <= 15088) || id == cmMoveWithText || id == cmFixedOnPage ||
                      (id >= 15097 && id <= 15105) || id == cmRepeatAsHeaderRow;
    if (!ours)
        return -1;
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return csUnchecked;
    if (id <= 15087)
        return WrapCommandState(*doc, id);
    if (id == cmEditWrapPoints) {
        ValidateActiveShape(*doc);
        return doc->ActiveShape ? csChecked : csUnchecked;
    }
    if (id == cmMoveWithText || id == cmFixedOnPage)
        return AnchoringState(*doc, id);
    if (id == cmRepeatAsHeaderRow)
        return HeaderRowState(*doc);
    return PositionState(*doc, id);
}

bool ObjectMenuItemChecked(int32_t id)
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return false;
    if (id >= cmSectionBreakContinuous && id <= cmSectionBreakOddPage) {
        const int32_t par = doc->Caret.Par;
        if (par < 0 || par >= doc->ParCount())
            return false;
        const TSection* s = SectionOfHandle(doc->Par(par)->GetEndingSection());
        return s && s->Format.BreakKind == id - cmSectionBreakContinuous;
    }
    if (id < cmCellAlignTopLeft || id > cmCellAlignBottomRight || !SelectionInOneTable(*doc))
        return false;
    // The alignment the item applies: vertical by div 3, horizontal by mod 3.
    const int n = id - cmCellAlignTopLeft;
    if (IsParAttrUndefined(doc->CurParFormat, ppAlign) || GetParAttr(doc->CurParFormat, ppAlign) != n % 3)
        return false;
    const std::vector<TSelectedRow> rows = SelectedRows(*doc);
    for (const TSelectedRow& r : rows)
        for (int c : r.Cells)
            if (c < 0 || c >= MaxTableCells || r.Row->Cells[c].VerticalAlign != n / 3)
                return false;
    return !rows.empty();
}
