#include "commands/MouseTools.h"

#include <memory>
#include <vector>

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "document/Doc.h"
#include "document/FormatClipboard.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "editing/Format.h"
#include "foundation/CharFormat.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "resources/CommandIds.h"

namespace {

// The row copies the brush points at: each holds only the selected cells.
std::vector<std::unique_ptr<TableRowData>>& BrushRows()
{
    static std::vector<std::unique_ptr<TableRowData>> rows;
    return rows;
}

void ClearBrushRows()
{
    FormatBrush().Rows.clear();
    FormatBrush().TableKind = tskNone;
    BrushRows().clear();
}

// Some range of the selection covers more than one paragraph or reaches the
// last character of its paragraph.
bool SelectionHasParagraphEnd(TDoc& doc)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        TDocRange r = sel.GetRange(i);
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
        if (r.Start.Par != r.End.Par || r.End.Offset >= doc.GetParLength(r.End.Par) - 1)
            return true;
    }
    return false;
}

// For whole cells: per selected row a copy of its record whose cell list
// holds only the selected cells, in selection order.
void TakeBrushRows(TDoc& doc)
{
    const uint8_t kind = GetTableSelectionKind(doc);
    if (kind == tskNone)
        return;
    std::unique_ptr<TList> cells(GetSelectedCellStarts(doc));
    if (!cells)
        return;
    TTableRow* current = nullptr;
    for (int i = 0; i < cells->Count(); ++i) {
        const int32_t par = cells->Int(i);
        TTableRow* row = GetRowData(doc, par);
        const int32_t cell = GetCellIndex(doc, par);
        if (!row || cell < 0 || cell >= MaxTableCells)
            continue;
        if (row != current) {
            current = row;
            auto copy = std::make_unique<TableRowData>(row->Data());
            copy->CellCount = 0;
            BrushRows().push_back(std::move(copy));
        }
        TableRowData& copy = *BrushRows().back();
        if (copy.CellCount < MaxTableCells)
            copy.Cells[copy.CellCount++] = row->Cells[cell];
    }
    if (BrushRows().empty())
        return;
    FormatBrush().TableKind = kind;
    for (const auto& r : BrushRows())
        FormatBrush().Rows.push_back(r.get());
}

// The brush takes the selection's formats: the character format always, the
// paragraph format only when the selection reaches a paragraph's end.
void TakeBrush(TDoc& doc)
{
    TFormatBrush& brush = FormatBrush();
    brush.CharFormat = doc.CurCharFormat;
    brush.CharFormatCopied = true;
    brush.StyleName.clear();
    if (SelectionHasParagraphEnd(doc))
        brush.ParFormat = doc.CurParFormat;
    else
        SetParFormatUndefined(brush.ParFormat);
    SetParFormatClipboard(brush.ParFormat, u"");
    ClearBrushRows();
    TakeBrushRows(doc);
}

// Highlight or Font Color on a selection: colour it once (the command names the step).
void ColourSelection(uint8_t tool)
{
    ExecuteCommand(tool == mtHighlight ? cmApplyHighlight : cmApplyFontColor);
}

} // namespace

void ToggleMouseTool(int32_t id)
{
    TDoc* doc = GetCommandTargetDoc();
    const uint8_t tool = uint8_t(id - cmMouseToolOff);
    uint8_t& mode = GetCommandManager()->MouseToolMode;
    const bool brushBefore = mode == mtFormatBrush;
    if (brushBefore && (tool == mtHighlight || tool == mtFontColor)) {
        int32_t& entry = FormatBrush().CharFormat[tool == mtHighlight ? cpHighlight : cpColor];
        if (entry != PropUndefined)
            entry = PropUndefined;
        RefreshMainUI();
        BandHooks().RefreshDropDowns();
        return;
    }
    mode = mode == tool ? uint8_t(mtNone) : tool;
    if (mode == mtFormatBrush && doc)
        TakeBrush(*doc);
    if ((mode == mtHighlight || mode == mtFontColor) && doc && HasSelection(*doc)) {
        const uint8_t colouring = mode;
        mode = mtNone;
        ColourSelection(colouring);
        BandHooks().RefreshDropDowns();
    }
    if (doc)
        BandHooks().PointerFollowsTool(*doc);
    if (TOptionsHolder* holder = GetOptionsHolder())
        (TOptionsHolder::DocInPrintPreview(doc) ? holder->PreviewViewSet : holder->NormalViewSet)[4] = mode;
    RefreshMainUI();
    if (brushBefore || mode == mtFormatBrush)
        BandHooks().RefreshDropDowns();
}

void ApplyToolToSelection()
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc || !HasSelection(*doc))
        return;
    const uint8_t mode = GetCommandManager()->MouseToolMode;
    switch (mode) {
    case mtFormatBrush: ExecuteCommand(cmApplyFormatBrush); break;
    case mtHighlight:
    case mtFontColor: ColourSelection(mode); break;
    default: break;
    }
}
