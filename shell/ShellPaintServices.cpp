// What line painting and layout ask of the document: fields, notes, the selected
// picture, list numbering, collapsed headings and table cells.
#include "shell/ShellServices.h"

#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/UndoText.h"
#include "editing/Format.h"
#include "foundation/Lists.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"

namespace {

// The cell paragraphs of the selection (without the row ends of the table
// it starts in), or of the caret's cell, take the alignment.
void AlignCellParagraphs(TDoc& doc, int32_t, int32_t alignment)
{
    TParFormat format;
    SetParFormatUndefined(format);
    SetParAttr(format, ppAlign, alignment);
    if (!HasSelection(doc)) {
        if (!ParInTable(doc, doc.Caret.Par))
            return;
        TDocRange cell{};
        GetCellRange(doc, doc.Caret.Par, cell);
        FormatParagraphs(doc, nullptr, &cell, format);
        return;
    }
    std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> ranges(CloneCompoundFragment(SelectionOf(doc)),
                                                                              ReleaseCompoundFragment);
    TDocRange bounds{};
    ranges->GetBounds(bounds);
    if (ParInTable(doc, bounds.Start.Par)) {
        TDocRange table{};
        GetTableRange(doc, bounds.Start.Par, table);
        std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> ends(nullptr, ReleaseCompoundFragment);
        for (int32_t p = std::max(table.Start.Par, 1); p <= table.End.Par; ++p) {
            if (!IsRowEndMark(doc, p))
                continue;
            TDocRange end{};
            SetDocRange(p - 1, doc.GetParLength(p - 1), p, doc.GetParLength(p), end);
            if (!ends)
                ends.reset(NewCompoundFragmentFromRange(end));
            else
                ends->InsertRange(ends->Count(), end);
        }
        if (ends)
            ranges->Subtract(*ends);
    }
    FormatParagraphs(doc, ranges.get(), nullptr, format);
}

}

void InstallShellPaintServices()
{
    LinePaintServices.AddToSelectionRegion = AddToSelectionRegion;
    LinePaintServices.CollectFields = [](TDoc& doc, int32_t par, int32_t first, int32_t last, std::vector<TField*>& out) {
        if (par < 0 || par >= doc.ParCount() || last <= first)
            return;
        TDocRange range{};
        SetDocRange(par, first, par, last, range);
        TList found;
        CollectFieldsInRange(doc, nullptr, range, found, 255, mkField);
        for (int i = 0; i < found.Count(); ++i)
            out.push_back(found.Obj<TField>(i));
    };
    // The selected picture is the one character the single selection holds.
    LinePaintServices.IsPictureSelected = [](TDoc& doc, int32_t par, int32_t charIndex) {
        if (!IsPictureSelected(doc))
            return false;
        const TDocPos& start = SelectionOf(doc).GetRange(0).Start;
        return start.Par == par && start.Offset == charIndex;
    };
    LineServices.NoteReference = [](int32_t marker, bool& endnote) -> TField* {
        TField* f = FieldOfHandle(marker);
        if (!f || f->Kind != mkNoteRef)
            return nullptr;
        endnote = (f->Partner ? f->Partner->NoteKind : f->NoteKind) == ntEndnote;
        return f;
    };
    LineServices.NoteRefText = DocumentNoteRefText;
    NumberingServices.KeepSelection = KeepSelectionAfter;
    NavigationServices.VisibleHeadingOf = GetVisibleParIndex;
    FormatRowsServices.AlignCellParagraphs = AlignCellParagraphs;
}
