#include "editing/EbookPrepare.h"

#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "editing/BookmarksInternal.h"
#include "editing/Format.h"
#include "editing/ShapeOps.h"
#include "editing/TableShared.h"
#include "formats/markup/Ebook.h"
#include "foundation/Folders.h"
#include "layout/Caret.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"

namespace {

// The step opens at the first change, leaving header and footer editing first.
class TPreparationStep {
public:
    explicit TPreparationStep(TDoc& doc) : Doc(doc) {}
    void Open()
    {
        if (Op)
            return;
        CaretServices.LeaveHeaderFooterEditing(Doc);
        Op = BeginOperation(&Doc, 0);
    }
    // True when the step holds a change.
    bool Close()
    {
        if (!Op)
            return false;
        const bool recorded = Op->Count() > 0;
        // The view stays where the user left it, now and when the step is undone.
        Doc.PushFlagOn(dfKeepView);
        PopOperation(&Doc);
        ApplyPostActions(&Doc);
        EndOperation(&Doc, Op);
        Doc.PopFlag();
        Op = nullptr;
        return recorded;
    }

private:
    TDoc& Doc;
    TOperation* Op = nullptr;
};

void CutParagraphs(TDoc& doc, TPreparationStep& step)
{
    const std::vector<TDocPos> cuts = EbookParagraphCuts(doc);
    // From the end, so that the positions before stay valid.
    for (size_t i = cuts.size(); i > 0;) {
        const int32_t par = cuts[i - 1].Par;
        int32_t made = 0;
        for (; i > 0 && cuts[i - 1].Par == par; --i, ++made) {
            step.Open();
            tableops::SplitParagraphAt(doc, cuts[i - 1]);
        }
        // The new paragraphs keep the paragraph's properties but its page break before.
        for (int32_t p = par + 1; p <= par + made; ++p) {
            const TParFormat& f = doc.Par(p)->Format;
            if (IsParAttrUndefined(f, ppPageBreakBefore) || GetParAttr(f, ppPageBreakBefore) == 0)
                continue;
            TParFormat clear;
            SetParFormatUndefined(clear);
            SetParAttr(clear, ppPageBreakBefore, 0);
            const TDocRange one{{p, 0, 0, 0}, {p, 0, 0, 0}};
            FormatParagraphs(doc, nullptr, &one, clear);
        }
    }
}

void FitCover(TDoc& doc, TPreparationStep& step)
{
    TShape* cover = EbookCoverPicture(doc);
    if (!cover || !cover->Props || cover->Props->FitMark)
        return;
    step.Open();
    auto props = std::make_unique<TShapeProps>();
    props->Assign(*cover->Props);
    props->FitMark = 1;
    TList shapes, list;
    shapes.Add(cover);
    list.Add(props.get());
    FormatShapes(doc, shapes, fsProperties, &list);
}

// The table of contents needs a bookmark for the guide to link to.
void MarkContents(TDoc& doc, TPreparationStep& step)
{
    TDocRange range{};
    if (!FirstContentsField(doc, range) || InnermostBookmarkAt(doc, range.Start))
        return;
    step.Open();
    bookmarks::NewMarkerOver(doc, NewBookmarkField(NewGuidText()), range.Start, 0, range.End, AfterAllMarkers);
}

} // namespace

bool PrepareEbookDocument(TDoc& doc)
{
    TPreparationStep step(doc);
    try {
        CutParagraphs(doc, step);
        FitCover(doc, step);
        MarkContents(doc, step);
    } catch (...) {
        if (step.Close())
            UndoStep(&doc, true);
        throw;
    }
    return step.Close();
}

bool BeginEbookExportView(TDoc& doc, std::unordered_map<int32_t, std::u16string>* labels)
{
    // A view held already (print preview) is read as it stands.
    const bool held = doc.Flag(dfTemporaryViewMode);
    if (labels && (!held || doc.ViewKind == vkPrintLayout)) {
        const bool switched = !held && doc.ViewKind != vkPrintLayout;
        if (switched)
            BeginTemporaryViewMode(doc, vkPrintLayout);
        PaginateAll(doc);
        for (int i = 0; doc.Markers && i < doc.Markers->Count(); ++i) {
            const TField* m = doc.Markers.At(i);
            if (m && m->Kind == mkNoteRef && (m->Flags & mfAutoNumber))
                (*labels)[m->Handle] = m->MarkText;
        }
        if (switched)
            EndTemporaryViewMode(doc, true);
    }
    // Only a window's view is worth sparing the pagination of the steps.
    if (held || !doc.Form || doc.ViewKind != vkPrintLayout)
        return false;
    BeginTemporaryViewMode(doc, vkDraft);
    return true;
}

void EndEbookExportView(TDoc& doc)
{
    EndTemporaryViewMode(doc, true);
}

void InstallEbookPreparation()
{
    EbookHooks.PrepareDocument = PrepareEbookDocument;
    EbookHooks.BeginExportView = BeginEbookExportView;
    EbookHooks.EndExportView = EndEbookExportView;
}
