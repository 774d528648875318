// The layout side of the post-action pass: which page a changed paragraph
// makes pagination start from, and the pagination after a step.
#include "layout/PostActions.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"

namespace {

constexpr int dfPostActionPaginating = 32;

int32_t PageOfFirstLine(TDoc& doc, int32_t par)
{
    TPar& p = *doc.Par(par);
    if (!(p.Flags & pfLaidOut) || !p.Lines || !p.Lines->Count())
        return -1;
    TLine* l = p.Lines->Obj<TLine>(0);
    if (!IsLineOnLivePage(l))
        return -1;
    return l->Box->Page->PageIndex;
}

bool CarriesNotes(const TPage* p)
{
    return (p->PendingFootnotes && p->PendingFootnotes->Count() && !IsDocRangeEmpty(p->PendingFootnotes->GetRange(0))) ||
           (p->PendingEndnotes && p->PendingEndnotes->Count() && !IsDocRangeEmpty(p->PendingEndnotes->GetRange(0)));
}

class TLayoutPostActionPass : public TPostActionPass {
public:
    void MarkChangedParagraph(TDoc& doc, int32_t par) override
    {
        if (doc.Flag(dfSuspendChangeMarks) || par < 0 || par >= doc.ParCount())
            return;
        TPostActions* pa = GetPostActions(&doc);
        int32_t page = -1;
        if (doc.StoryOfParagraph(par) == stHeaders) {
            TDocPos pos{};
            SetDocPos(par, 0, pos);
            TField* marker = FindMarkerOfKindAt(doc, pos, mkHeaderFooter);
            for (int i = 0; marker && i < doc.Pages->Count() && page < 0; ++i) {
                const TPage* p = doc.Pages->Obj<TPage>(i);
                if (p->HeaderField == marker || p->FooterField == marker)
                    page = i;
            }
            if (page < 0)
                return;
        } else {
            const int story = doc.StoryOfParagraph(par);
            const int32_t first = doc.StoryFirstParagraph(story);
            while (par > 0 && par != first && GetParAttr(doc.Par(par - 1)->Format, ppKeepNext) > 0)
                --par;
            if (ParInTable(doc, par)) {
                TDocRange row;
                GetRowRange(doc, par, row);
                if (row.Start.Par > first && ParInTable(doc, row.Start.Par - 1)) {
                    par = row.Start.Par - 1;
                } else {
                    par = row.End.Par;
                    if (!IsParagraphPlaced(doc, par))
                        par = row.Start.Par;
                }
            }
            page = PageOfFirstLine(doc, par);
            if (page < 0)
                return;
        }
        if (page > 0)
            --page;
        if (pa->FirstPage == NoPage || pa->FirstPage > page) {
            while (page > 0 && CarriesNotes(doc.Pages->Obj<TPage>(page - 1)))
                --page;
            pa->FirstPage = page;
        }
        pa->Changed = TDocRange{};
        if (OpenOperation(&doc)) {
            doc.SetFlag(dfParChangedInStep, true);
            if (doc.StoryOfParagraph(par) == stHeaders)
                doc.SetFlag(dfHeaderFooterChanged, true);
        }
    }

    void Apply(TDoc& doc, TPostActions& actions) override
    {
        if (actions.FirstPage != NoPage) {
            TDocView& v = ViewOf(doc);
            int32_t end = actions.FirstPage;
            if (v.EditedHeaderFooter)
                end = std::max(end, v.EditedPage);
            const bool anchored = doc.Shapes && doc.Shapes->Count();
            if (doc.ViewKind == vkPrintLayout || !anchored)
                end += 5;
            doc.PushFlagOn(dfPostActionPaginating);
            Paginate(doc, actions.FirstPage, end);
            doc.PopFlag();
        }
        // Caret, scrolling and repainting belong to the view; the caret and
        // selection are handed over as the document model does without a view.
        if (SetSelectionFromPostActions)
            SetSelectionFromPostActions(&doc, actions);
        actions.Reset();
    }
};

TLayoutPostActionPass LayoutPass;

}

void InstallLayoutPostActionPass()
{
    InstallPostActionPass(&LayoutPass);
    TextRecordServices.RelayoutParagraph = RelayoutParagraph;
    TextRecordServices.SectionCountChanged = [](TDoc& doc) {
        if (!HasDocWindow(doc))
            return;
        // Quietly: the post actions repaint once the step is over.
        doc.PushFlagOff(dfCaretMayShow);
        doc.PushFlagOn(dfNoZoomRepaint);
        doc.PushFlagOn(dfNoWindow);
        UpdateMaxPageExtents(doc);
        SetZoomMode(doc, ViewOf(doc).ZoomMode);
        doc.PopFlags(3);
    };
    ResetLayoutHook = ResetLayout;
    InstallScrollSelectedServices();
    // A step opened while a header or footer is edited keeps that story.
    UndoServices.EditedHeaderFooter = [](TDoc* doc) -> TObject* {
        return doc->View ? ViewOf(*doc).EditedHeaderFooter : nullptr;
    };
}
