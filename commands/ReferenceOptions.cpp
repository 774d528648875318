#include "commands/ReferenceOptions.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/FileBandInternal.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "editing/Bookmarks.h"
#include "editing/Fields.h"
#include "editing/OpsCommon.h"
#include "foundation/Lists.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "platform/Format.h"
#include "platform/Unicode.h"

TBandHooks& BandHooks()
{
    static TBandHooks hooks;
    return hooks;
}

namespace {

TEditOptions* Edit() { return LiveOptions().Edit; }

bool EditFlag(uint32_t bit) { return Edit() && (Edit()->Flags & bit); }

void SetEditFlag(uint32_t bit, bool on)
{
    if (Edit())
        Edit()->Flags = on ? Edit()->Flags | bit : Edit()->Flags & ~bit;
}

std::vector<TDoc*> OpenDocs()
{
    return CommandHooks().OpenDocuments();
}

void SortBookmarks(bool byName)
{
    SetEditFlag(eoSortBookmarksByName, byName);
    // Each document keeps its names in both orders; only the panel shows anew.
    RefreshMainUI();
}

void SortIndex(bool alphabetically)
{
    SetEditFlag(eoSortIndexEntries, alphabetically);
    for (TDoc* doc : OpenDocs())
        doc->SetFlag(dfIndexEntriesValid, false);
    RefreshMainUI();
}

// The instances of the selected text are searched again in every document,
// or cleared there when the highlighting is off.
void RefreshInstances()
{
    const bool off = EditFlag(eoNoInstanceHighlight);
    for (TDoc* doc : OpenDocs()) {
        if (off) {
            if (CollapsedHeadingServices.ResetOccurrenceSearch)
                CollapsedHeadingServices.ResetOccurrenceSearch(*doc);
            Repaint(*doc);
        } else if (CaretServices.StartOccurrenceSearch) {
            CaretServices.StartOccurrenceSearch(*doc);
        }
    }
}

void InstanceOption(int32_t id)
{
    switch (id) {
    case cmHighlightInstances: {
        const bool off = !EditFlag(eoNoInstanceHighlight);
        SetEditFlag(eoNoInstanceHighlight, off);
        RefreshInstances();
        if (off)
            ShowInformation("\"Highlight instances of selected text\" is now off.\r\rYou can reactivate it on the "
                            "\"Edit\" tab of the \"Tools | Options...\" dialog.");
        break;
    }
    case cmInstancesExactMatch:
        SetEditFlag(eoInstancesExactMatch, !EditFlag(eoInstancesExactMatch));
        RefreshInstances();
        break;
    case cmEnterSelectsInstances: SetEditFlag(eoEnterSelectsInstances, !EditFlag(eoEnterSelectsInstances)); break;
    default: SetEditFlag(eoNoInstanceHoverPreviews, !EditFlag(eoNoInstanceHoverPreviews)); break;
    }
    RefreshMainUI();
}

// ---- the current fields ----

bool IsPageDependent(uint8_t type)
{
    return type == ftPage || type == ftNumPages || type == ftPageRef || type == ftSectionPages;
}

// The fields of the first selected field's code: within the selection, else
// that field's own range.
void UpdateCurrentField(TDoc& doc, const std::vector<TField*>& fields)
{
    if (fields.empty())
        return;
    TField& first = *fields.front();
    if (IsPageDependent(first.FieldType))
        PaginateAll(doc);
    TFieldTypeSet types;
    types.Add(first.FieldType);
    if (HasSelection(doc)) {
        UpdateFields(doc, &SelectionOf(doc), nullptr, types);
    } else {
        const TDocRange range = GetFieldRange(doc, first);
        UpdateFields(doc, nullptr, &range, types);
    }
}

// ---- Index AutoMark ----

// The text of a cell: its paragraphs without their marks, joined by spaces.
std::u16string CellText(TDoc& doc, int32_t firstPar, int32_t lastPar)
{
    std::u16string text;
    for (int32_t p = firstPar; p <= lastPar; ++p) {
        if (!text.empty())
            text += u' ';
        text += editops::ParText(doc, p);
    }
    return text;
}

struct TConcordanceRow {
    std::u16string Find, Entry;
};

// The rows of the first table whose rows all have exactly two cells; false
// when the document has none.
bool FirstTwoColumnTable(TDoc& doc, std::vector<TConcordanceRow>& rows)
{
    const int32_t end = doc.StorySize[0];
    int32_t par = 0;
    while (par < end) {
        if (!ParInTable(doc, par)) {
            ++par;
            continue;
        }
        TDocRange table{};
        GetTableRange(doc, par, table);
        const int32_t last = std::max(table.End.Par, par);
        rows.clear();
        bool twoColumns = true;
        std::vector<std::u16string> cells;
        int32_t cellStart = par;
        for (int32_t p = par; p <= last && twoColumns; ++p) {
            if (IsRowEndMark(doc, p)) {
                const TTableRow* row = GetRowData(doc, p);
                twoColumns = row && row->CellCount == 2 && cells.size() == 2;
                if (twoColumns)
                    rows.push_back({cells[0], cells[1]});
                cells.clear();
                cellStart = p + 1;
            } else if (p + 1 > last || IsRowEndMark(doc, p + 1) || GetCellIndex(doc, p + 1) != GetCellIndex(doc, p)) {
                cells.push_back(CellText(doc, cellStart, p));
                cellStart = p + 1;
            }
        }
        if (twoColumns && !rows.empty())
            return true;
        par = last + 1;
    }
    rows.clear();
    return false;
}

// A document read without a window; nullptr when it does not open.
TDoc* OpenHidden(const std::u16string& fileName)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    options.FileName = fileName;
    options.Format = dfmtDetect;
    const bool opened = OpenDocCatching(*doc, options);
    if (opened)
        return doc;
    delete doc;
    return nullptr;
}

void IndexAutoMark(TDoc& doc)
{
    std::vector<std::u16string> files;
    int32_t filterIndex = 1;
    bool readOnly = false;
    if (!FileBandHooks().RunOpenDialog(files, filterIndex, readOnly) || files.empty())
        return;
    const std::u16string& fileName = files.front();
    TDoc* concordance = DocServices.FindOpenDocument(fileName);
    TDoc* opened = concordance ? nullptr : OpenHidden(fileName);
    if (!concordance)
        concordance = opened;
    if (!concordance)
        return;
    std::vector<TConcordanceRow> rows;
    const bool found = FirstTwoColumnTable(*concordance, rows);
    if (opened) {
        delete opened;
    }
    if (!found) {
        AskMessageBox(zrv::platform::Utf16ToUtf8(Format(u"The \"%s\" document doesn't contain a two-column table.",
                                                        {FileNameOnly(fileName)})),
                      mkWarning, mbOK);
        return;
    }
    std::vector<std::u16string> texts, instructions;
    std::set<std::u16string> seen;
    for (const TConcordanceRow& row : rows) {
        if (row.Find.empty() || row.Entry.empty() || !seen.insert(row.Find).second)
            continue;
        texts.push_back(row.Find);
        instructions.push_back(u"XE \"" + EscapeFieldArgument(row.Entry) + u"\"");
    }
    const int before = IndexEntriesOf(doc).Count();
    if (!texts.empty())
        PerformOperation(&doc, TOpMarkIndexEntries{&texts, &instructions});
    const int added = IndexEntriesOf(doc).Count() - before;
    ShowInformation(zrv::platform::Utf16ToUtf8(Format(u"New entries added: %d", {added})));
}

// ---- collapsing headings ----

// The headings the user chose: those the selection touches, else the
// caret's paragraph.
std::vector<int32_t> ChosenHeadings(TDoc& doc)
{
    std::vector<int32_t> pars;
    if (!HasSelection(doc)) {
        pars.push_back(doc.Caret.Par);
        return pars;
    }
    const TCompoundFragment& sel = SelectionOf(doc);
    std::set<int32_t> all;
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange r = sel.GetRange(i);
        for (int32_t p = std::min(r.Start.Par, r.End.Par); p <= std::max(r.Start.Par, r.End.Par); ++p)
            all.insert(p);
    }
    pars.assign(all.begin(), all.end());
    return pars;
}

// The headings a collapse command acts on: the chosen ones, or every one (null).
const std::vector<int32_t>* CommandHeadings(TDoc& doc, int32_t id, std::vector<int32_t>& chosen)
{
    if (id != cmCollapseHeading && id != cmExpandHeading)
        return nullptr;
    chosen = ChosenHeadings(doc);
    return &chosen;
}

bool Collapses(int32_t id) { return id == cmCollapseHeading || id == cmCollapseAllHeadings; }

void CollapseHeadings(TDoc& doc, int32_t id)
{
    std::vector<int32_t> chosen;
    SetHeadingsCollapsed(doc, CommandHeadings(doc, id, chosen), Collapses(id));
    RefreshMainUI();
}

} // namespace

bool HeadingCollapseEnabled(TDoc& doc, int32_t id)
{
    std::vector<int32_t> chosen;
    return HeadingsWouldChange(doc, CommandHeadings(doc, id, chosen), Collapses(id));
}

std::vector<TField*> CurrentFields(TDoc& doc)
{
    std::vector<TField*> out;
    if (HasSelection(doc)) {
        TDocRange bounds{};
        SelectionOf(doc).GetBounds(bounds);
        TList list;
        CollectFieldsInRange(doc, &SelectionOf(doc), bounds, list, 255, mkField);
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list.Obj<TField>(i));
    } else if (TField* f = FindFieldAtSelection(doc, nullptr, doc.Caret, nullptr, 255)) {
        out.push_back(f);
    }
    return out;
}

bool ExecuteReferenceOptionCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmSortBookmarksByName:
    case cmSortBookmarksByLocation: SortBookmarks(id == cmSortBookmarksByName); return true;
    case cmSortIndexEntriesAlphabetically:
    case cmSortIndexEntriesByLocation: SortIndex(id == cmSortIndexEntriesAlphabetically); return true;
    case cmHighlightInstances:
    case cmInstancesExactMatch:
    case cmEnterSelectsInstances:
    case cmInstancesHoverPreviews: InstanceOption(id); return true;
    case cmUpdateCurrentField: UpdateCurrentField(doc, CurrentFields(doc)); return true;
    case cmSelectCurrentFields: SelectFieldList(doc, CurrentFields(doc)); return true;
    case cmDeactivateCurrentFields: RemoveFields(doc, CurrentFields(doc)); return true;
    case cmIndexAutoMark: IndexAutoMark(doc); return true;
    case cmCollapseHeading:
    case cmExpandHeading:
    case cmCollapseAllHeadings:
    case cmExpandAllHeadings: CollapseHeadings(doc, id); return true;
    case cmInsertAddresses: BandHooks().InsertAddresses(doc); return true;
    case cmAddressBooks: BandHooks().ShowAddressBooks(); return true;
    default: return false;
    }
}
