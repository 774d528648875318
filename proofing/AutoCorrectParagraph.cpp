// AutoCorrect rules that turn a paragraph ended with Enter into something
// else: a line of "+" or "|" and tabs into a table row, a line of hyphens
// into a horizontal line.
#include <cstring>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "editing/Format.h"
#include "editing/TableOps.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "foundation/Memory.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/AutoCorrectRules.h"

namespace {

bool IsDash(char16_t ch)
{
    return ch == 12 || ch == 15 || ch == u'-' || ch == u'\u2010' || ch == u'\u2011' || ch == u'\u2013' ||
           ch == u'\u2014' || ch == u'\u2015';
}

TDocPos At(int32_t par, int32_t offset)
{
    TDocPos p{};
    SetDocPos(par, offset, p);
    return p;
}

} // namespace

void RuleHorizontalLine(TRuleContext& c)
{
    const std::u16string t = c.ParText();
    const size_t chars = t.empty() ? 0 : t.size() - 1; // without the mark
    if (chars < 2 || !IsDash(t[0]) || !IsDash(t[1]))
        return;
    if (!((chars >= 3 && IsDash(t[2])) || (chars == 2 && t[0] != u'-')))
        return;
    TDoc& doc = c.Doc;
    const int32_t par = c.Pos.Par;
    c.BeginChange(0, int32_t(chars));
    DeleteFragments(doc, nullptr, At(par, 0), 0, At(par, int32_t(chars)));
    c.Pos = At(par, 0);
    TShapeProps props;
    const TGeneralOptions* general = LiveOptions().General;
    props.SetFromRtfPropertyText((general ? general->HRProps : std::string()) + "{\\sp{\\sn fHorizRule}{\\sv 1}}");
    SetHorizontalLineShapeProps(props);
    TMemory data;
    data.AddAnsiText("{\\rtf1\\ansi{\\pict{\\*\\picprop" + props.GetRtfPropertyText() + "}}}");
    TPasteData paste;
    paste.Source = psStream;
    paste.PasteCommand = pcPaste;
    paste.Data = &data;
    CaretOf(doc) = c.Pos;
    doc.SelAnchor = c.Pos;
    SelectionRanges(doc).SetSingleRange(par, 0, par, 0);
    Paste(doc, paste);
    c.EndChange(0, 0);
}

void RuleTables(TRuleContext& c)
{
    TDoc& doc = c.Doc;
    const int32_t par = c.Pos.Par;
    const std::u16string t = c.ParText();
    if (ParInTable(doc, par) || t.size() <= 3 || (t[0] != u'+' && t[0] != u'|'))
        return;
    // Tabs per cell: runs of tabs each closed by "+" or "|".
    std::vector<int> tabs;
    const size_t end = t.size() - 1;
    size_t i = 1;
    while (i < end && tabs.size() < size_t(MaxTableCells)) {
        int n = 0;
        while (i < end && t[i] == 9)
            ++n, ++i;
        if (n == 0 || i >= end || (t[i] != u'+' && t[i] != u'|'))
            return;
        tabs.push_back(n);
        ++i;
    }
    if (tabs.empty())
        return;
    TPar& p = *doc.Par(par);
    TTabManager& tm = TabManager();
    tm.ComputeEffectiveStops(p);
    const TTabTable& stops = *tm.WorkingTable();
    TableRowData row;
    std::memset(&row, 0, sizeof row);
    row.PaddingLeft = 108;
    row.PaddingRight = 108;
    row.Shading = ColorAuto;
    row.CellCount = int32_t(tabs.size());
    int32_t x = GetParAttr(p.Format, ppFirstIndent) + GetParAttr(p.Format, ppLeftIndent);
    row.Left = x;
    for (size_t k = 0; k < tabs.size(); ++k) {
        int32_t right = x + 180;
        int left = tabs[k];
        for (int s = 0; s < stops.Count() && left > 0; ++s) {
            const uint32_t w = stops.Stop(s);
            if (TabPosition(w) <= x || TabKind(w) == tkBar)
                continue;
            if (--left == 0)
                right = TabPosition(w);
        }
        TTableCell& cell = row.Cells[k];
        cell.RightEdge = right;
        cell.PaddingLeft = 108;
        cell.PaddingRight = 108;
        cell.PaddingTop = PropUndefined;
        cell.PaddingBottom = PropUndefined;
        for (TBorder& b : cell.Borders) {
            b.Width = 10;
            b.Style = 1;
            b.Color = ColorAuto;
        }
        cell.Shading = ColorAuto;
        cell.PatternColor = ColorAuto;
        x = right;
    }
    c.BeginChange(0, int32_t(end));
    DeleteFragments(doc, nullptr, At(par, 0), 0, At(par, int32_t(end)));
    CaretOf(doc) = At(par, 0);
    doc.SelAnchor = CaretOf(doc);
    SelectionRanges(doc).SetSingleRange(par, 0, par, 0);
    TList rows;
    rows.Add(static_cast<void*>(&row));
    InsertTable(doc, 1, int32_t(tabs.size()), true, &rows);
    if (ParInTable(doc, par)) {
        TDocRange range{};
        GetTableRange(doc, par, range);
        TParFormat f;
        SetParFormatUndefined(f);
        for (int prop : {int(ppFirstIndent), int(ppLeftIndent), int(ppRightIndent), int(ppAlign)})
            SetParAttr(f, prop, 0);
        FormatParagraphs(doc, nullptr, &range, f);
    }
    c.Pos = At(par, 0);
    AutocorrectReport.TableMade = 1;
    c.EndChange(0, 0);
}
