#include "editing/HeaderFooter.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "editing/PageFields.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"

THeaderFooterServices HeaderFooterServices;

namespace {

enum : int { dfHoldViewUpdates = 99 };
constexpr uint8_t onHeaderAndFooter = 50;
// Built-in style ids of the header and footer paragraphs.
constexpr int BuiltInHeader = 31, BuiltInFooter = 32;
// Main-window commands.
constexpr int32_t cmdPrintPreview = 290, cmdShowWhiteSpace = 8110;

bool IsHeaderSlot(int slot)
{
    return slot == hfEvenHeader || slot == hfHeader || slot == hfFirstHeader;
}

void Tell(void (*f)(TDoc&), TDoc& doc)
{
    if (f)
        f(doc);
}

// The header and footer stories made at the start of story 3, with their
// markers; undone they leave the text and the markers are held detached.
class TCreateHeaderStoriesOperation : public TSubOperation {
public:
    explicit TCreateHeaderStoriesOperation(TDoc* doc) : Doc(doc) {}
    ~TCreateHeaderStoriesOperation() override
    {
        if (!Inside)
            for (TPar* p : Pars)
                delete p;
    }
    TDoc* Doc;
    std::vector<TPar*> Pars;
    std::vector<TField*> Fields;
    bool Inside = false;

    void Redo() override
    {
        TDoc& doc = *Doc;
        const int32_t at = doc.StoryFirstParagraph(stHeaders);
        for (size_t i = 0; i < Pars.size(); ++i)
            doc.Paragraphs->Insert(at + int32_t(i), Pars[i]);
        doc.StorySize[stHeaders] += int32_t(Pars.size());
        for (TField* f : Fields) {
            doc.DetachedMarkers->Remove(f);
            if (!doc.Markers->Contains(f))
                doc.Markers->Add(f);
        }
        Inside = true;
        Changed();
    }
    void Undo() override
    {
        TDoc& doc = *Doc;
        const int32_t at = doc.StoryFirstParagraph(stHeaders);
        doc.Paragraphs->DeleteRange(at, int32_t(Pars.size()));
        doc.StorySize[stHeaders] -= int32_t(Pars.size());
        for (TField* f : Fields) {
            doc.Markers->Remove(f);
            doc.DetachedMarkers->Add(f);
        }
        Inside = false;
        Changed();
    }

private:
    void Changed()
    {
        TDoc& doc = *Doc;
        for (int32_t i = 0; i < doc.Paragraphs->Count(); ++i)
            doc.Par(i)->IndexHint = i;
        doc.SetFlag(dfFieldIndexStale, true);
        doc.SetFlag(dfSectionRangesStale, true);
        doc.SetFlag(dfStructureChanged, true);
        TPostActions* pa = GetPostActions(Doc);
        pa->FirstPage = 0;
        pa->Changed = TDocRange{};
    }
};

// The index of a built-in style in the document's list; taken over from the
// program's default styles when missing (with the centred and right tab
// stops of a header line), 0 when neither has it.
int32_t HeaderFooterStyle(TDoc& doc, int builtIn)
{
    auto* list = static_cast<TStyleList*>(doc.StyleList);
    if (!list)
        return 0;
    const int found = list->FindBuiltIn(builtIn);
    if (found >= 0)
        return found;
    const TStyleList* defaults = StyleManager ? StyleManager->DefaultStyles : nullptr;
    const int source = defaults ? defaults->FindBuiltIn(builtIn) : -1;
    if (source < 0)
        return 0;
    auto* style = new TStyle(list, *defaults->Style(source));
    const TSection* first = doc.Sections && doc.Sections->Count() ? doc.Sections->Obj<TSection>(0) : nullptr;
    const int32_t width = first ? first->PageSetup.Width - first->PageSetup.LeftMargin - first->PageSetup.RightMargin
                                : 9360;
    TTabTable tabs;
    AddTabStop(tabs, width / 2, tkCenter, tlNone);
    AddTabStop(tabs, width, tkRight, tlNone);
    SetParAttr(style->ParFormat, ppTabs, TabManager().FindOrAdd(tabs));
    list->AddStyle(style);
    return list->Count() - 1;
}

TBox* AreaOf(TPage* page, TField* marker)
{
    if (!page || !marker)
        return nullptr;
    return marker == page->HeaderField ? page->HeaderBox : marker == page->FooterField ? page->FooterBox : nullptr;
}

void ReleaseEditedArea(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    if (TBox* area = AreaOf(PageAt(doc, v.EditedPage), v.EditedHeaderFooter))
        ReleaseChildBoxes(area);
}

void EnsurePageLaidOut(TDoc& doc, int32_t page)
{
    while (PageCount(doc) <= page && !ViewOf(doc).PaginatedToEnd) {
        const int32_t n = PageCount(doc);
        Paginate(doc, n, page);
        if (PageCount(doc) == n)
            break;
    }
}

void Leave(TDoc& doc, const TDocPos* restore)
{
    TDocView& v = ViewOf(doc);
    EndMultiSelectionOvertype(doc);
    doc.PushFlagOn(dfNoSelectionRepaint);
    CancelSelection(doc, 0);
    doc.PopFlag();
    ReleaseEditedArea(doc);
    v.EditedHeaderFooter = nullptr;
    Tell(CollapsedHeadingServices.RestartSpellCheck, doc);
    if (restore && restore->Par != INT32_MIN)
        v.SavedCaret = *restore;
    const TDocPos back = v.SavedCaret;
    MoveCaretTo(doc, std::min(back.Par, doc.ParCount() - 1), back.Offset, 0, back.LineHint);
    Repaint(doc);
}

void Enter(TDoc& doc, TField* marker, int32_t page)
{
    TDocView& v = ViewOf(doc);
    EndMultiSelectionOvertype(doc);
    v.SavedCaret = doc.Caret;
    if (marker && page != doc.Caret.PageIndex) {
        EnsurePageLaidOut(doc, page);
        if (TPage* p = PageAt(doc, page))
            if (TLine* l = p->GetFirstLine(AreaBit(arBody))) {
                doc.PushFlagOn(dfKeepView);
                MoveCaretTo(doc, l->Paragraph->GetIndex(), l->First, 0, l->LineIndex);
                doc.PopFlag();
            }
    }
    if (v.PrintPreview && HeaderFooterServices.RunCommand)
        HeaderFooterServices.RunCommand(doc, cmdPrintPreview);
    SetViewMode(doc, vkPrintLayout);
    if (HidesWhiteSpace(doc) && HeaderFooterServices.RunCommand)
        HeaderFooterServices.RunCommand(doc, cmdShowWhiteSpace);

    TOperation* op = BeginOperation(&doc, onHeaderAndFooter);
    editops::TLease selection = editops::Lease(CloneCompoundFragment(SelectionOf(doc)));
    EnsureDefaultSection(doc);
    TSection* first = doc.Sections->Obj<TSection>(0);
    int32_t slots[HeaderFooterCount];
    std::copy(std::begin(first->HeadersFooters), std::end(first->HeadersFooters), slots);
    auto* stories = new TCreateHeaderStoriesOperation(&doc);
    for (int slot = HeaderFooterCount - 1; slot >= 0; --slot) {
        if (slots[slot] && FieldOfHandle(slots[slot]))
            continue;
        TField* f = NewFieldOfKind(mkHeaderFooter);
        TPar* p = NewParagraph(&doc);
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppStyle, HeaderFooterStyle(doc, IsHeaderSlot(slot) ? BuiltInHeader : BuiltInFooter));
        p->AppendCode(icMarkStart, f->Handle);
        p->AppendCode(icSpecial, scParMark);
        p->AppendCode(icMarkEnd, f->Handle);
        p->Normalize();
        // Each new story goes in front of those made before it.
        stories->Pars.insert(stories->Pars.begin(), p);
        stories->Fields.push_back(f);
        doc.DetachedMarkers->Add(f);
        slots[slot] = f->Handle;
    }
    if (!stories->Pars.empty()) {
        ExecuteRecord(&doc, stories);
        ExecuteRecord(&doc, new TChangeSectHeadersOperation(&doc, first, slots));
        PopOperation(&doc);
        op->CaretAfter = v.SavedCaret;
        op->SelectionAfter->AssignRanges(*selection);
        TPostActions* pa = GetPostActions(&doc);
        pa->Caret = v.SavedCaret;
        if (pa->Selection)
            pa->Selection->AssignRanges(*selection);
        doc.PushFlagOn(dfKeepView);
        ApplyPostActions(&doc);
        doc.PopFlag();
        EndOperation(&doc, op);
        RebuildFieldIndex(doc);
    } else {
        PopOperation(&doc);
        delete stories;
        delete op;
    }
    EditHeaderFooter(doc, marker, page);
}

} // namespace

bool IsEditingHeaderFooter(TDoc& doc)
{
    return doc.View && ViewOf(doc).EditedHeaderFooter;
}

void ToggleHeaderFooterMode(TDoc& doc, TField* marker, int32_t page, const TDocPos* restore)
{
    if (IsEditingHeaderFooter(doc))
        Leave(doc, restore);
    else
        Enter(doc, marker, page);
}

void EditHeaderFooter(TDoc& doc, TField* marker, int32_t page)
{
    TDocView& v = ViewOf(doc);
    Tell(HeaderFooterServices.HideToolWindows, doc);
    EndMultiSelectionOvertype(doc);
    doc.PushFlagOn(dfNoSelectionRepaint);
    doc.PushFlagOn(dfScrollOriginOnly);
    CancelSelection(doc, 0);
    Tell(HeaderFooterServices.ForgetCachedDocument, doc);
    if (v.EditedHeaderFooter)
        ReleaseEditedArea(doc);
    if (!marker) {
        page = std::max(doc.Caret.PageIndex, 0);
        EnsurePageLaidOut(doc, page);
        TPage* p = PageAt(doc, page);
        marker = p ? (p->HeaderField ? p->HeaderField : p->FooterField) : nullptr;
    }
    EnsurePageLaidOut(doc, page);
    TPage* p = PageAt(doc, page);
    if (!marker || !p) {
        v.EditedHeaderFooter = nullptr;
        doc.PopFlags(2);
        return;
    }
    v.EditedHeaderFooter = marker;
    v.EditedPage = page;
    FieldIndexOf(doc);
    TDocRange range = GetFieldRange(doc, *marker);
    UpdateHeaderFooterFieldsForPage(doc, marker, page, range);
    Tell(CollapsedHeadingServices.RestartSpellCheck, doc);
    RelayoutHeaderFooter(p, marker);
    RequestSpotlightUpdate(doc);
    range = GetFieldRange(doc, *marker);
    TDocPos start = range.Start;
    start.PageIndex = page;
    start.LineHint = 0;
    SetCaretPos(doc, start, cpfCancelSelection);
    doc.PopFlag();
    ScrollToHeaderFooter(doc);
    doc.PopFlag();
    Repaint(doc);
}

void ScrollToHeaderFooter(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    TBox* area = AreaOf(page, v.EditedHeaderFooter);
    if (!area)
        return;
    const TIntPoint o = area->LocalToView(TIntPoint{0, 0});
    TIntRect r{o.X, o.Y, o.X + area->PixelBounds.Right - area->PixelBounds.Left,
               o.Y + area->PixelBounds.Bottom - area->PixelBounds.Top};
    const int32_t m = std::min(50, v.ClientSize.Y / 8);
    r.Top -= m;
    r.Bottom += m;
    r.Left = r.Right = v.ScrollOrigin.X + 15;
    ScrollTo(doc, CalcScrollToRect(doc, r, smPlain, false));
}

void RefreshEditedHeaderFooter(TDoc& doc)
{
    if (!IsEditingHeaderFooter(doc))
        return;
    TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    if (!page || (page->HeaderField != v.EditedHeaderFooter && page->FooterField != v.EditedHeaderFooter)) {
        v.EditedHeaderFooter = nullptr;
        return;
    }
    doc.PushFlagOn(dfHoldViewUpdates);
    FieldIndexOf(doc);
    TDocRange range = GetFieldRange(doc, *v.EditedHeaderFooter);
    UpdateHeaderFooterFieldsForPage(doc, v.EditedHeaderFooter, v.EditedPage, range);
    if (!DocPosInRangeInclusive(doc.Caret, range)) {
        doc.Caret = range.Start;
        CancelSelection(doc, 0);
    }
    RelayoutHeaderFooter(page, v.EditedHeaderFooter);
    doc.PopFlag();
}

int32_t GetFooterLineOffset(TDoc& doc)
{
    if (!IsEditingHeaderFooter(doc))
        return 0;
    TDocView& v = ViewOf(doc);
    TPage* page = PageAt(doc, v.EditedPage);
    if (!page || page->FooterField != v.EditedHeaderFooter || !page->FooterBox || !page->Section)
        return 0;
    TLine* first = page->FooterBox->GetFirstLine(AreaBit(arHeaders));
    if (!first)
        return 0;
    const TPageSetup& ps = page->Section->PageSetup;
    return page->FooterBox->Bounds.Top + first->Top + ps.BottomMargin - ps.Height;
}

void InstallHeaderFooterEditing()
{
    LeaveHeaderFooterEditingHook = [](TDoc& doc) {
        if (IsEditingHeaderFooter(doc))
            Leave(doc, nullptr);
    };
    CaretServices.LeaveHeaderFooterEditing = LeaveHeaderFooterEditingHook;
    CaretServices.Overtype = [](TDoc&) { return EditingServices.Overtype && EditingServices.Overtype(); };
}
