/*
 * Runs the commands with ids from 200000 to 217999 that carry a parameter record.
 * RegisterParamCommandBands ties a function to each band of ids, and that function casts the
 * untyped pointer by id alone, so a caller must pass exactly the type the id expects. EditBand and
 * ParagraphBand send ids they do not handle to RunRegistered, which looks them up in a map that
 * other units fill. While the format brush is on, font and style commands change the brush instead
 * of the document.
 */
#include "commands/CommandParams.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/FileBandInternal.h"
#include "commands/ObjectBandInternal.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/UndoStyleRecords.h"
#include "editing/CaseChange.h"
#include "editing/Editing.h"
#include "editing/KeyboardLayouts.h"
#include "editing/Format.h"
#include "editing/StylesLists.h"
#include "editing/TableOps.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "formats/native/FontRefs.h"
#include "layout/Pages.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"

namespace {

// Document operations the commands run.

std::map<int32_t, TParamCommandRoutine>& Routines()
{
    // Built on the first call, so another unit can register a routine from its own static
    // initializer, whatever order the units start in.
    static std::map<int32_t, TParamCommandRoutine> routines;
    return routines;
}

bool RunRegistered(int32_t id, const void* param)
{
    auto it = Routines().find(id);
    if (it == Routines().end()) {
        // These three ids report that nothing is registered for them; other ids just return false.
        if (id == 203600 || id == 204500 || id == 209100)
            ReportNotAvailable(id);
        return false;
    }
    it->second(id, param);
    return true;
}

// Band routines 203000, 209000, 212000 and 215000 start alike.
void EditingPreamble(TDoc& doc)
{
    AddEditingTime(doc);
    EndMultiSelectionOvertype(doc);
}

void LinksBand(int32_t id, const void* param)
{
    if (!param)
        return;
    if (id == 200600)
        AddFavoriteLink(*static_cast<const TAddToFavoritesOptions*>(param));
    else if (id == 202500)
        OpenLinkTarget(*static_cast<const std::u16string*>(param));
}

// The cells of the selection's rows that a selected range meets (or the
// caret's cell) take the colour, all rows as one step.
void ShadeSelectedCells(TDoc& doc, int32_t color)
{
    std::vector<TSelectedRow> rows = SelectedRows(doc);
    if (rows.empty())
        return;
    TFormatRowsRequest request;
    request.RowData = new TableRowData[rows.size()];
    request.Rows = new TList;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Starting from the row's present data keeps the cells outside the selection as they are.
        // Entry i must describe row i of Rows, so both are filled in the same pass.
        request.RowData[i] = rows[i].Row->Data();
        for (int cell : rows[i].Cells)
            request.RowData[i].Cells[cell].Shading = color;
        request.Rows->Add(rows[i].Row);
    }
    request.TablePar = rows.front().FirstPar;
    // The cleanup below relies on the operation setting RowData and Rows to null when it takes
    // them. Deleting null does nothing, but a pointer left in place would be freed twice.
    PerformOperation(&doc, TSetTablePropertiesArgs{.Request = &request});
    // The operation takes both; left over only when it did not run.
    delete[] request.RowData;
    delete request.Rows;
}

} // namespace

int32_t CommonCellShading(TDoc& doc)
{
    int32_t common = int32_t(0x80000000u);
    bool first = true;
    for (const TSelectedRow& row : SelectedRows(doc))
        for (int cell : row.Cells) {
            const int32_t c = row.Row->Cells[cell].Shading;
            // With cells of 5, 5 and 7, the first sets common, the second matches and the third
            // ends the search. Without the flag, the first colour would be compared with the start
            // value and count as different.
            if (!first && c != common)
                return int32_t(0x80000000u);
            common = c;
            first = false;
        }
    return common;
}

namespace {

void EditBand(int32_t id, const void* param)
{
    TDoc* doc = GetCommandTargetDoc();
    // Runs before the id is looked at, so a registered routine finds it done. Without a document
    // that routine is still called.
    if (doc)
        EditingPreamble(*doc);
    if (id == 204000 && doc && param) {
        const auto& p = *static_cast<const TLayoutChoice*>(param);
        // The two indexes come from the parameter; the first member is set to lcExplicit, whatever
        // the record holds.
        RunChangeCase(*doc, ccLayout, ccReselect, TLayoutChoice{lcExplicit, p.SourceIndex, p.DestIndex});
        return;
    }
    if (id == 215100 && doc && param) {
        ShadeSelectedCells(*doc, *static_cast<const TCellShadingParam*>(param));
        return;
    }
    RunRegistered(id, param);
}

void ZoomStep(TDoc& doc, const TZoomStepParam& step)
{
    const int32_t current = doc.Zoom;
    // With limits of 10 and 500, a step of 10 up from 495 gives 500, not 505. A further step up
    // finds no change and returns, which also leaves the zoom mode as it was.
    const int32_t wanted = std::clamp(step.ZoomIn ? current + step.Step : current - step.Step, MinZoom, MaxZoom);
    if (wanted == current)
        return;
    TDocView& v = ViewOf(doc);
    const bool modeChanged = v.ZoomMode != zmFixed;
    v.ZoomMode = zmFixed;
    SetZoomAt(doc, wanted, &step.Anchor);
    if (modeChanged)
        ViewWindowHooks.ArrangeControls(doc);
}

void ViewBand(int32_t id, const void* param)
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc || !param)
        return;
    if (id == cmSetZoom)
        ZoomTargetDocument(*static_cast<const TZoomParam*>(param));
    else if (id == 206200)
        ZoomStep(*doc, *static_cast<const TZoomStepParam*>(param));
    RefreshMainUI();
}

void StyleByName(TDoc& doc, const std::u16string& name)
{
    if (!doc.StyleList)
        return;
    // The request is a changed copy of the style list and the style to apply.
    auto* info = new TFormatStyleListInfo(&doc);
    // The lookups and the new style work on the copy in info, so deleting info on the early exits
    // leaves the document's styles unchanged.
    TStyleList& styles = *info->Styles;
    int index = styles.FindByName(name);
    if (index < 0)
        index = styles.FindByDisplayName(name);
    if (index < 0 && name.empty()) {
        delete info;
        AskMessageBox("This value cannot be blank.", mkError, mbOK);
        return;
    }
    if (index < 0) {
        const std::u16string question =
            Format(u"Style with name \"%s\" is absent from the document style list.\rAdd as new style to the "
                   u"document style list using the formatting of the selected text?",
                   {name});
        if (AskOptionalMessage(zrv::platform::Utf16ToUtf8(question), mkConfirmation, 6) != mrYes) {
            delete info;
            return;
        }
        auto* style = new TStyle(&styles);
        style->Name = style->DisplayName = name;
        style->CharFormat = doc.CurCharFormat;
        style->ParFormat = doc.CurParFormat;
        // When the selected paragraphs differ in style there is no single base, and BasedOn stays
        // as the constructor left it.
        if (!IsParAttrUndefined(doc.CurParFormat, ppStyle))
            style->BasedOn = GetParAttr(doc.CurParFormat, ppStyle);
        styles.AddStyle(style);
        // Relies on AddStyle putting the new style at the end of the list.
        index = styles.Count() - 1;
        info->MarkStyleChanged(index);
    }
    info->DefaultStyle = index;
    PerformOperation(&doc, TOpApplyStyleListChanges{.Info = info});
}

void ParagraphBand(int32_t id, const void* param)
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return;
    EditingPreamble(*doc);
    if (id == cmSetStyle && param) {
        const std::u16string& name = *static_cast<const std::u16string*>(param);
        if (GetCommandManager()->MouseToolMode == mtFormatBrush) {
            FormatBrush().StyleName = name;
            return;
        }
        StyleByName(*doc, name);
    } else if (id == cmSetOutlineLevel && param) {
        TParFormat f;
        SetParFormatUndefined(f);
        SetParAttr(f, ppOutlineLevel, *static_cast<const int32_t*>(param));
        // The caret's paragraph without a selection: a collapsed selection may lie anywhere.
        TCompoundFragment* pars = GetSelectionOrCaretPar(*doc);
        PerformOperation(doc, TOpFormatParagraphs{.Fragment = pars, .Format = &f});
        ReleaseCompoundFragment(pars);
        RefreshMainUI();
    } else {
        RunRegistered(id, param);
    }
}

void FontBand(int32_t id, const void* param)
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc || !param)
        return;
    EditingPreamble(*doc);
    const bool brush = GetCommandManager()->MouseToolMode == mtFormatBrush && IsFormatBrushCommand(id);
    TCharFormat f;
    // The brush adds to what it already holds; a document change starts undefined, so it carries
    // just the property set below.
    if (brush)
        f = FormatBrush().CharFormat;
    else
        SetCharFormatUndefined(f);
    const int32_t value = id == cmSetFont ? 0 : *static_cast<const int32_t*>(param);
    switch (id) {
    case cmSetFont: {
        const std::u16string& name = *static_cast<const std::u16string*>(param);
        const int32_t handle = FindRegFontHandle(name, 0);
        // A face the font manager does not know changes nothing.
        if (!handle || !IsRegFontInstalled(handle))
            return;
        f[cpFont] = handle;
        break;
    }
    case cmSetFontSize: f[cpSize] = value; break;
    // A value of -1 becomes undefined, which takes the property out of the format instead of
    // setting a colour.
    case cmSetFontColor: f[cpColor] = value == -1 ? PropUndefined : value; break;
    case cmSetUnderline: f[cpUnderline] = value == -1 ? PropUndefined : value; break;
    case cmSetUnderlineColor: f[cpUnderlineColor] = value == -1 ? PropUndefined : value; break;
    default: return;
    }
    if (brush) {
        FormatBrush().CharFormat = f;
        // A brush left with no property, for instance after its last one was set to -1, also drops
        // its style name.
        if (IsCharFormatUndefined(FormatBrush().CharFormat) && IsParFormatUndefined(FormatBrush().ParFormat))
            FormatBrush().StyleName.clear();
        RefreshMainUI();
        return;
    }
    // Properties the selection already has are dropped, so choosing the current size again ends at
    // the test below without an operation.
    UndefineEqualCharProps(f, doc->CurCharFormat);
    f[cpLanguage] = PropUndefined;
    if (IsCharFormatUndefined(f))
        return;
    uint8_t flags = 0;
    PerformOperation(doc, TOpFormatCharacters{.Fragment = &SelectionRanges(*doc), .Format = &f, .Flags = flags});
}

} // namespace

void RegisterParamCommandRoutine(int32_t id, TParamCommandRoutine routine)
{
    // A null routine removes the entry; registering an id twice keeps the later routine.
    if (routine)
        Routines()[id] = routine;
    else
        Routines().erase(id);
}

void ZoomTargetDocument(const TZoomParam& zoom)
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return;
    TDocView& v = ViewOf(*doc);
    // Kept from before either branch, so that the controls are rearranged only when the mode
    // really changed.
    const uint8_t oldMode = v.ZoomMode;
    if (zoom.Mode)
        SetZoomMode(*doc, zoom.Mode);
    else {
        v.ZoomMode = zmFixed;
        SetZoom(*doc, std::clamp<int32_t>(zoom.Percent, MinZoom, MaxZoom));
    }
    if (oldMode != v.ZoomMode)
        ViewWindowHooks.ArrangeControls(*doc);
}

void RegisterParamCommandBands()
{
    // Bands are keyed by their first id and lie 3000 apart. EditBand serves two of them, so it
    // tests full ids.
    RegisterParamBandExecutor(200000, LinksBand);
    RegisterParamBandExecutor(203000, EditBand);
    RegisterParamBandExecutor(206000, ViewBand);
    RegisterParamBandExecutor(209000, ParagraphBand);
    RegisterParamBandExecutor(212000, FontBand);
    RegisterParamBandExecutor(215000, EditBand);
}
