// The Lists tool of the side panel.
#include "shell/ListsPanel.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FormatBandHooks.h"
#include "commands/StylePanelCommands.h"
#include "commands/ToolbarImages.h"
#include "dialogs/ListGallery.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/ParQueries.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "editing/Editing.h"
#include "editing/StylesLists.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Imaging.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/FullListPreview.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/PanelState.h"

namespace {

// The row height aimed at, before scaling; LayoutControls stretches the rows so that a whole
// number of them fills the panel.
constexpr int kItemPixels = 150;
// The last row of the filter box. The rows before it, 0 to 2, are compared directly with a list's
// Kind().
constexpr int kFilterAll = 3;

// ---- what each list of a document has, kept until the document changes ----

struct TListFacts {
    // Kept apart from Ranges because a list without paragraphs is a valid answer that need not be
    // searched for again.
    bool HaveRanges = false;
    std::vector<TDocRange> Ranges;
    bool HaveLevels = false;
    TParFormat Levels[ListLevelCount];
};

// Two lifetimes meet here. An edit drops Lists and the uses, while Chosen and Top stay until the
// document closes, so the panel finds its place again after an edit or a change of document.
struct TDocListCache {
    const void* Scope = nullptr; // the header or footer being edited when the ranges were taken
    std::unordered_map<int32_t, TListFacts> Lists;
    // The lists in the panel's order with their use, until the text or formats change.
    bool HaveUses = false;
    std::vector<TListUse> Uses;
    // May point to a list that is gone, so it is only compared with the lists on show and not
    // followed.
    TAutoList* Chosen = nullptr;
    int32_t Top = 0;
};

std::unordered_map<const TDoc*, TDocListCache>& Caches()
{
    static std::unordered_map<const TDoc*, TDocListCache> caches;
    return caches;
}

// Makes an empty entry on first use. References to an entry stay valid when other documents are
// added, but not after Closing has erased it.
TDocListCache& CacheOf(TDoc& doc) { return Caches()[&doc]; }

// Looks the document up instead of calling CacheOf, so an edit makes no entry for a document the
// panel has not met.
void Forget(TDoc& doc)
{
    if (auto it = Caches().find(&doc); it != Caches().end()) {
        it->second.Lists.clear();
        it->second.HaveUses = false;
    }
}

// An undefined attribute and 0 both mean no list, so callers need to test only for 0.
int32_t ListHandleOf(const TParFormat& f)
{
    const int32_t h = GetParAttr(f, ppList);
    return h == PropUndefined ? 0 : h;
}

// Gives the cached uses, rebuilding them after an edit or when a cached list is no longer in the
// document's table. The reference points into the cache, so the next rebuild changes what the
// caller sees.
const std::vector<TListUse>& UsesOf(TDoc& doc)
{
    TDocListCache& cache = CacheOf(doc);
    // A list may leave the document without an edit event (its table is changed directly).
    if (cache.HaveUses)
        for (const TListUse& u : cache.Uses)
            if (!doc.Lists || doc.Lists->IndexOf(u.List) < 0) {
                cache.HaveUses = false;
                break;
            }
    if (!cache.HaveUses) {
        cache.HaveUses = true;
        cache.Uses.clear();
        // Merges one use into the list's entry. Flags add up, so a list used both directly and
        // through a style carries both, and the first style found is the one kept.
        auto add = [&](TAutoList* list, uint8_t flag, const TStyle* style) {
            auto it = std::find_if(cache.Uses.begin(), cache.Uses.end(), [&](const TListUse& u) { return u.List == list; });
            if (it == cache.Uses.end())
                it = cache.Uses.insert(cache.Uses.end(), TListUse{list, 0, nullptr});
            it->Flags |= flag;
            if (style && !it->Style)
                it->Style = style;
        };
        // Finding lists by handle through this map spares a search of the list table for each
        // paragraph.
        std::unordered_map<int32_t, TAutoList*> byHandle;
        for (int i = 0; doc.Lists && i < doc.Lists->Count(); ++i)
            byHandle[doc.Lists.At(i)->Handle] = doc.Lists.At(i);
        auto listOf = [&](int32_t handle) -> TAutoList* {
            const auto it = byHandle.find(handle);
            return handle && it != byHandle.end() ? it->second : nullptr;
        };
        // First the lists the paragraphs use, in document order: through the
        // list their style carries, or directly.
        for (int32_t p = 0; p < doc.ParCount(); ++p) {
            const TPar& par = *doc.Par(p);
            TAutoList* list = listOf(ListHandleOf(par.Format));
            if (!list)
                continue;
            const TStyle* style = GetParStyle(doc, par);
            // The style counts only if it names the same list. With handle 7 on the paragraph and
            // on its style the use is through the style; with 7 on the paragraph and 4 on the
            // style it is direct.
            const bool viaStyle = style && ListHandleOf(style->ParFormat) == list->Handle;
            add(list, viaStyle ? luThroughStyle : luDirect, viaStyle ? style : nullptr);
        }
        // Then those only styles name.
        for (int i = 0; doc.StyleList && i < doc.StyleList->Count(); ++i) {
            // A list that no paragraph uses gets Flags 0 and the first style that names it. Lists
            // named by neither paragraphs nor styles do not appear.
            const TStyle* style = doc.StyleList->Style(i);
            if (TAutoList* list = listOf(ListHandleOf(style->ParFormat)))
                if (std::none_of(cache.Uses.begin(), cache.Uses.end(), [&](const TListUse& u) { return u.List == list; }))
                    cache.Uses.push_back(TListUse{list, 0, style});
        }
    }
    return cache.Uses;
}

void TextChanged(TDoc& doc, const TDocRange&) { Forget(doc); }
void FormatsChanged(TDoc& doc, uint32_t) { Forget(doc); }
// Without this, a new document at the same address would inherit the old one's lists and pointers.
void Closing(TDoc& doc) { Caches().erase(&doc); }

TListManager* ThePanel() { return dynamic_cast<TListManager*>(ToolPanel(ctLists)); }

bool IsTemporaryShowing(TDoc& doc)
{
    const THighlightState* s = FindHighlightState(doc);
    return (s && s->ShowState != 0) || doc.Flag(dfTemporaryShowStarted);
}

// Finds the ranges of the list's paragraphs once and keeps them. The search depends on which
// header or footer is being edited, so a change of that drops the facts of the document's other
// lists as well.
const TListFacts& FactsOf(TDoc& doc, const TAutoList* list)
{
    TDocListCache& cache = CacheOf(doc);
    const void* scope = ViewOf(doc).EditedHeaderFooter;
    if (cache.Scope != scope) {
        cache.Lists.clear();
        cache.Scope = scope;
    }
    TListFacts& facts = cache.Lists[list->Handle];
    if (!facts.HaveRanges) {
        facts.HaveRanges = true;
        // With last before first, the loop below does nothing unless the call sets a real span.
        int32_t first = 0, last = -1;
        PanelSearchedParagraphs(doc, first, last);
        auto listOf = [&](int32_t p) {
            const int32_t h = GetParAttr(doc.Par(p)->Format, ppList);
            return h == PropUndefined ? 0 : h;
        };
        for (int32_t p = std::max(0, first); p <= last && p < doc.ParCount(); ++p) {
            if (listOf(p) != list->Handle)
                continue;
            // Covers the paragraph's text from offset 0 to its length, one range per paragraph;
            // joining neighbours is left to SelectCollectedParagraphs.
            TDocRange r{};
            SetDocRange(p, 0, p, doc.GetParLength(p), r);
            if (ParInTable(doc, p)) {
                TDocRange cell{};
                GetCellRange(doc, p, cell);
                bool other = false;
                // A cell is mixed when it also holds a paragraph of another list; paragraphs
                // without a list do not count. If this paragraph is the last in a mixed cell and
                // 12 long, its range becomes 0 to 11.
                for (int32_t q = cell.Start.Par; q <= cell.End.Par && !other; ++q)
                    other = listOf(q) != 0 && listOf(q) != list->Handle;
                // The cell itself is not selected whole.
                if (other && cell.End.Par == p && r.End.Offset > 0)
                    --r.End.Offset;
            }
            facts.Ranges.push_back(r);
        }
    }
    return facts;
}

} // namespace

// Empties the fragment first, so a false return, for a null list or one without paragraphs, leaves
// no old ranges behind. The caller owns the fragment.
bool CollectListParagraphs(TDoc& doc, const TAutoList* list, TCompoundFragment& fragment)
{
    fragment.SetCount(0);
    if (!list)
        return false;
    const TListFacts& facts = FactsOf(doc, list);
    fragment.SetCount(int(facts.Ranges.size()));
    for (size_t i = 0; i < facts.Ranges.size(); ++i)
        fragment.GetRange(int(i)) = facts.Ranges[i];
    return !facts.Ranges.empty();
}

// Works the nine level formats out once and copies them to the caller, who may change the copy
// without touching the cache. The list must not be null, since its handle is the key.
void CachedListLevelFormats(TDoc& doc, const TAutoList* list, TParFormat parFormats[9])
{
    TListFacts& facts = CacheOf(doc).Lists[list->Handle];
    if (!facts.HaveLevels) {
        TCharFormat chars[ListLevelCount];
        CollectListLevelFormats(doc, list, facts.Levels, chars);
        facts.HaveLevels = true;
    }
    std::copy(std::begin(facts.Levels), std::end(facts.Levels), parFormats);
}

// The fragment is made here and has to be released on both ways out.
void SelectParagraphsOfList(TDoc& doc, const TAutoList* list)
{
    TCompoundFragment* f = NewCompoundFragment();
    if (!CollectListParagraphs(doc, list, *f)) {
        ReleaseCompoundFragment(f);
        ShowMessageBox("This list actually includes no paragraphs, or such paragraphs are part of currently "
                       "unavailable portions of this document.",
                       mkInformation, mbOK);
        return;
    }
    SelectCollectedParagraphs(doc, *f);
    ReleaseCompoundFragment(f);
}

// Needs at least one range, because the caret goes to the start of the first. The fragment is
// changed in place by merging and expanding, and the caller still has to release it.
void SelectCollectedParagraphs(TDoc& doc, TCompoundFragment& f)
{
    // A preview still showing has to end before the real selection is replaced.
    EndTemporaryShow(doc);
    MergeFragmentRanges(doc, f);
    ExpandCollapsedInFragment(doc, f);
    SelectionRanges(doc).AssignRanges(f);
    SelectionChanged(doc);
    // Taken after merging and expanding, which can move the start of the first range.
    const TDocPos start = f.GetRange(0).Start;
    // The flag has to be on during the caret move and is taken off again before the view scrolls.
    doc.PushFlagOn(dfScrollOriginOnly);
    MoveCaretTo(doc, start.Par, start.Offset, cpfNoRefresh, 0x7FFFFFFF);
    doc.PopFlag();
    ScrollToCaret(doc, smPlain);
    Repaint(doc);
    // Set after the caret move, so that the anchor ends at the first range's start whatever the
    // move did to it.
    doc.SelAnchor = start;
    RefreshMainUI();
    if (TDocForm* form = FormOf(&doc))
        form->SetFocus();
}

// ---- the list box -------------------------------------------------------------------------------

TListManListBox::TListManListBox(TListManager* owner) : TPanelListBox(owner), Manager(owner)
{
    Tag = cmSelectListInDocument;
    // Holds until LayoutControls computes the height from the panel's size.
    ItemHeight = 150;
    OnMouseMove = [this](TObject*, TShiftState, int x, int y) { Hover(x, y); };
}

int TListManListBox::ItemCount() const { return int(Manager->Lists.size()); }

void TListManListBox::ChooseItem(int index) { Manager->SelectItem(index); }

void TListManListBox::DrawItem(int index, HDC dc, const RECT& rect) { Manager->DrawItem(index, dc, rect); }

void TListManListBox::TopChanged()
{
    // Kept per document, so Fill can bring back the scroll position when the panel returns to this
    // one.
    if (Manager->Doc)
        CacheOf(*Manager->Doc).Top = TopIndex();
}

void TListManListBox::Hover(int x, int y)
{
    TDoc* doc = Manager->Doc;
    if (!doc)
        return;
    const bool option = LiveOptions().View && (LiveOptions().View->Flags & vfHoverPreviews);
    // Outside the client width there is no item; -1 then makes ShownList return null, which ends a
    // preview below.
    const int item = x >= 0 && x < ClientWidth() ? ItemAt(y) : -1;
    TAutoList* list = Manager->ShownList(item);
    if (!option || GetCapture() || !GetActiveWindow() || !Enabled() || ViewOf(*doc).EditedHeaderFooter || !list) {
        if (IsTemporaryShowing(*doc))
            EndTemporaryShow(*doc);
        return;
    }
    TCompoundFragment* f = NewCompoundFragment();
    const bool any = CollectListParagraphs(*doc, list, *f);
    // With no preview on, a list whose paragraphs are exactly the selection has nothing new to
    // show. While a preview is on, that comparison is skipped and the list under the mouse is
    // shown.
    if (!any || (!IsTemporaryShowing(*doc) && f->SameRanges(SelectionOf(*doc))))
        EndTemporaryShow(*doc);
    else
        ShowFragmentTemporarily(*doc, f, f->GetRange(0), false);
    ReleaseCompoundFragment(f);
}

void TListManListBox::PaintEmpty(HDC dc, const RECT&)
{
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToolbarColors().GreyTextColor);
    const std::u16string text = u"<No list in document>";
    TextOutW(dc, 2, 2, text.c_str(), int(text.size()));
    SelectObject(dc, old);
}

void TListManListBox::WndProc(TMessage& m)
{
    // Leaving the box brings no further mouse move, so a point outside is passed to Hover to end
    // the preview.
    if (m.Msg == WM_MOUSELEAVE)
        Hover(-1, -1);
    TPanelListBox::WndProc(m);
}

// ---- the panel -------------------------------------------------------------------------------

TListManager::TListManager(TComponent* owner) : TCustomControl(owner)
{
    FilterBox = new TComboBox(this);
    FilterBox->Style = csDropDownList;
    FilterBox->SetParent(this);
    // The handler stores the choice in the view options, and Fill reads it back through Filter().
    FilterBox->OnChange = [this](TObject*) { FilterChange(); };
    ListBox = new TListManListBox(this);
    ListBox->SetParent(this);
    // A cut miniature offers its full preview.
    TPreviewOwner preview;
    // The registration is tied to ListBox, and its callbacks hold this, so the destructor has to
    // unregister that same control.
    preview.Control = ListBox;
    preview.Query = [this](POINT p, POINT& at, SIZE& size, TPreviewItem& item) {
        return PreviewAt(p, at, size, item);
    };
    preview.Paint = [this](HDC dc, const RECT& r, const TPreviewItem& item) {
        FillRectColor(dc, r, ToolbarColors().BarColor);
        // Null metrics keep the popup's drawing from overwriting what was measured for the
        // miniature.
        DrawPreview(item.Index, dc, r, nullptr);
    };
    RegisterPreviewOwner(preview);
}

TListManager::~TListManager() { UnregisterPreviewOwner(ListBox); }

// Offers a preview only for a row whose last drawing was marked as cut. It relies on DrawItem for
// the needed size and for TitleHeight, so a row not yet drawn offers none.
bool TListManager::PreviewAt(POINT p, POINT& at, SIZE& size, TPreviewItem& item) const
{
    const int i = p.x >= 0 && p.x < ListBox->ClientWidth() ? ListBox->ItemAt(p.y) : -1;
    if (i < 0 || size_t(i) >= Metrics.size() || !Metrics[size_t(i)].Truncated)
        return false;
    // Rows are counted from the one at the top: row 5 with top 3 and a height of 200 starts at
    // 400.
    const int top = (i - ListBox->TopIndex()) * ListBox->ItemHeight;
    const int right = ListBox->ClientWidth() - (ListBox->Bar->Visible() ? ListBox->Bar->Width() : 0);
    const int gap = ScaleByDpi(34);
    // Up and left from the miniature's bottom right corner.
    at = ListBox->ClientToScreen(POINT{right - 4 - gap, top + ListBox->ItemHeight - 4 - gap});
    size = SIZE{Metrics[size_t(i)].NeededWidth, Metrics[size_t(i)].NeededHeight};
    // The popup opens 4 pixels right of the item and 4 below its title (the
    // service hangs a popup above its item's point, framed).
    const POINT corner = ListBox->ClientToScreen(POINT{4, top + TitleHeight + 4});
    item.Index = i;
    item.Left = corner.x + 1;
    item.Top = corner.y + size.cy + 1;
    return size.cx > 0 && size.cy > 0;
}

// A stored value out of range is clamped, and without view options lists of all types are shown.
int TListManager::Filter() const
{
    const TViewOptions* v = LiveOptions().View;
    return v ? std::clamp<int>(v->LstManType, 0, kFilterAll) : kFilterAll;
}

void TListManager::Resize()
{
    TCustomControl::Resize();
    // Before the first refresh, or without a document, the work is only marked; RefreshListsTool
    // does it later.
    if (Ready && Doc)
        LayoutControls();
    else
        LayoutPending = true;
}

void TListManager::LayoutControls()
{
    // The filter box gets its rows at the first layout, and Fill leaves its choice alone until
    // then.
    if (FilterBox->Count() == 0) {
        FilterBox->SetItems({u"Show simple bulleted lists", u"Show simple numbered lists", u"Show outline lists",
                             u"Show lists of all types"});
        FilterBox->SetItemIndex(Filter());
        InvalidateMainUI();
    }
    const int spacing = ScaleByUIFont(2);
    const int filterHeight = ScaleByUIFont(22);
    FilterBox->SetBounds(0, 0, ClientWidth(), filterHeight);
    const int available = ClientHeight() - filterHeight - 5 * spacing;
    const int gap = spacing;
    // Unscaled, a client height of 700 leaves 700 - 22 - 10 = 668. Of that, (668 - 2) / 150 gives
    // 4 rows of 668 / 4 = 167 each. The bounds of 1 keep a very small panel from dividing by zero.
    const int n = std::max(1, (available - gap) / ScaleByUIFont(kItemPixels));
    ListBox->ItemHeight = std::max(1, available / n);
    ListBox->SetBounds(0, filterHeight + spacing, ClientWidth(), std::max(1, ClientHeight() - filterHeight - spacing));
    ListBox->Rebuild();
    LayoutPending = false;
}

void TListManager::FilterChange()
{
    if (TViewOptions* v = LiveOptions().View)
        v->LstManType = std::max(0, FilterBox->ItemIndex());
    // Comes before the focus is chosen, so that the test of Lists sees the rows for the new
    // filter.
    UpdateMainUINow();
    if (!Lists.empty() && ListBox->CanFocus())
        ListBox->SetFocus();
    else if (Doc)
        if (TDocForm* f = FormOf(Doc))
            f->SetFocus();
}

void TListManager::Fill(TDoc* doc)
{
    const int filter = Filter();
    std::vector<TListUse> uses;
    if (doc)
        for (const TListUse& u : UsesOf(*doc))
            if (filter == kFilterAll || u.List->Kind() == filter)
                uses.push_back(u);
    // Rebuilt when another list shows, or a shown one changed its levels, its use or its style.
    bool same = doc == Doc && uses.size() == Uses.size() && Copies.size() == uses.size();
    // A change to a list's levels leaves its pointer as it was, so the levels are compared with
    // the clone taken at the last fill. The sizes were compared above, which keeps the indexes in
    // range.
    for (size_t i = 0; same && i < uses.size(); ++i)
        same = uses[i].List == Uses[i].List && uses[i].Flags == Uses[i].Flags && uses[i].Style == Uses[i].Style &&
               SameAutoListLevels(*uses[i].List, *Copies[i], 0);
    // Has to be taken before Lists is replaced below.
    const bool rowsChanged = uses.size() != Lists.size();
    if (!same) {
        Uses = uses;
        Lists.clear();
        Copies.clear();
        for (const TListUse& u : Uses) {
            Lists.push_back(u.List);
            Copies.emplace_back(CloneAutoList(*u.List));
        }
        // Metrics runs parallel to Lists; PreviewAt and DrawItem index it by row.
        Metrics.resize(Lists.size());
        for (size_t i = 0; i < Metrics.size(); ++i)
            Metrics[i].ItemIndex = int32_t(i);
    }
    Doc = doc;
    // While the box has the focus its choice is left alone, so a refresh does not undo what the
    // user is just picking.
    if (FilterBox->Count() > 0 && FilterBox->ItemIndex() != filter && !FilterBox->Focused())
        FilterBox->SetItemIndex(filter);
    if (doc && !Lists.empty()) {
        TDocListCache& cache = CacheOf(*doc);
        // The chosen list, else the list of the caret's paragraph.
        auto it = std::find(Lists.begin(), Lists.end(), cache.Chosen);
        // The caret's paragraph is read only if its number lies within the document. If it has no
        // list, or its list is filtered out, no row is chosen.
        if (it == Lists.end() && doc->Caret.Par >= 0 && doc->Caret.Par < doc->ParCount())
            it = std::find_if(Lists.begin(), Lists.end(), [&](const TAutoList* l) {
                return l->Handle == ListHandleOf(doc->Par(doc->Caret.Par)->Format);
            });
        const int chosen = it == Lists.end() ? -1 : int(it - Lists.begin());
        // Starts from the position the document last had; the scroll rule moves it only for a
        // chosen row.
        int32_t top = cache.Top;
        if (chosen >= 0)
            ApplyCommonScrollRule(chosen, std::max(1, ListBox->VisibleCount()), top);
        if (!same || ListBox->ItemIndex != chosen || ListBox->TopIndex() != top) {
            ListBox->ItemIndex = chosen;
            if (!same)
                ListBox->Rebuild();
            ListBox->SetTopIndex(top);
            cache.Top = top;
        }
    } else {
        ListBox->ItemIndex = -1;
        if (!same)
            ListBox->Rebuild();
    }
    // The box is enabled exactly when it has rows.
    if (ListBox->Enabled() != !Lists.empty()) {
        ListBox->SetEnabled(!Lists.empty());
        // A disabled list gives the focus to the document.
        if (Lists.empty() && doc)
            if (TDocForm* f = FormOf(doc))
                if (ListBox->Focused())
                    f->SetFocus();
    }
    if (!same)
        ListBox->Invalidate();
    // Makes RefreshListsTool lay the controls out again after this fill.
    if (rowsChanged)
        LayoutPending = true;
}

TAutoList* TListManager::SelectedList() const { return ShownList(ListBox->ItemIndex); }

// Gives null for a row out of range and for a list that has left the document. The stored pointer
// is only looked up in the document's table, so a deleted list is not followed.
TAutoList* TListManager::ShownList(int index) const
{
    if (!Doc || !Doc->Lists || index < 0 || index >= int(Lists.size()))
        return nullptr;
    TAutoList* list = Lists[size_t(index)];
    return Doc->Lists->IndexOf(list) >= 0 ? list : nullptr;
}

// Lets a repaint that comes before a pending update bring that update forward if a shown list is
// gone. It stops at the first such list, because the update may refill Lists under the loop.
bool TListManager::RefreshIfListLeft()
{
    if (!Doc || !MainUIUpdatePending())
        return false;
    for (size_t i = 0; i < Lists.size(); ++i)
        if (!ShownList(int(i))) {
            UpdateMainUINow();
            return true;
        }
    return false;
}

// An index out of range clears the choice. Chosen is then null, so the next Fill falls back to the
// list of the caret's paragraph.
void TListManager::SelectItem(int index)
{
    ListBox->ItemIndex = index >= 0 && index < int(Lists.size()) ? index : -1;
    if (Doc)
        CacheOf(*Doc).Chosen = SelectedList();
    ListBox->Invalidate();
}

// Draws the list with the indents its paragraphs really have. For this it changes the document's
// own list for a moment, so there must be no way out between the change and the restoring copy at
// the end.
void TListManager::DrawPreview(int index, HDC dc, const RECT& preview, TListPreviewMetrics* metrics)
{
    TAutoList* list = ShownList(index);
    if (!list)
        return;
    TGenerateListPreviewOptions options;
    options.DocumentList = list;
    if (Doc->StyleList)
        for (int i = 0; i < Doc->StyleList->Count(); ++i) {
            const TStyle* s = Doc->StyleList->Style(i);
            // Styles tied to this list go along with their level; an undefined level counts as 0.
            if (GetParAttr(s->ParFormat, ppList) == list->Handle) {
                const int32_t l = GetParAttr(s->ParFormat, ppListLevel);
                options.StyleNames.push_back({s->DisplayName.empty() ? s->Name : s->DisplayName,
                                              l == PropUndefined ? 0 : l});
            }
        }
    // The indents the list's paragraphs agree on, for the drawing only.
    TParFormat levels[ListLevelCount];
    CachedListLevelFormats(*Doc, list, levels);
    TListLevel saved[ListLevelCount];
    std::copy(std::begin(list->Levels), std::end(list->Levels), std::begin(saved));
    for (int k = 0; k < ListLevelCount; ++k) {
        const int32_t fi = GetParAttr(levels[k], ppFirstIndent), li = GetParAttr(levels[k], ppLeftIndent);
        // A level takes over the indents only if both are defined; otherwise it keeps its own
        // pair, so the two are not mixed from different sources.
        if (fi != PropUndefined && li != PropUndefined) {
            SetParAttr(list->Levels[k].ParFormat, ppFirstIndent, fi);
            SetParAttr(list->Levels[k].ParFormat, ppLeftIndent, li);
        }
    }
    DrawListPreview(list, NoSelectedLevel, Doc, ToolbarColors().BarColor, metrics, &options, 0, AutomaticRows, preview,
                    dc);
    std::copy(std::begin(saved), std::end(saved), std::begin(list->Levels));
}

void TListManager::DrawItem(int index, HDC dc, const RECT& rect)
{
    const COLORREF back = ToolbarColors().BarColor;
    FillRectColor(dc, rect, back);
    // This can refill the panel in the middle of painting, so the row's list is fetched only
    // afterwards.
    RefreshIfListLeft();
    // Past the end of a refilled panel, or a list gone with no refresh pending.
    TAutoList* list = ShownList(index);
    if (!list)
        return;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToolbarColors().TextColor);
    const std::u16string face = FontRegistry.InterfaceFace.empty() ? std::u16string(u"DejaVu Sans") : FontRegistry.InterfaceFace;
    LOGFONTW lf{};
    lf.lfHeight = HalfPointsToFontHeight(18);
    lf.lfWeight = FW_BOLD;
    // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, which leaves the
    // closing null in place.
    std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
    HFONT bold = CreateFontIndirectW(&lf);
    lf.lfWeight = FW_NORMAL;
    HFONT normal = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, bold);
    std::u16string caption, kind;
    ListPanelTitle(index, Filter(), *list, caption, kind);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
    TextOutW(dc, 4, 2, caption.c_str(), int(caption.size()));
    // Kept for PreviewAt, which places the popup below the title.
    TitleHeight = size.cy;
    if (!kind.empty()) {
        SelectObject(dc, normal);
        TextOutW(dc, 4 + size.cx, 2, kind.c_str(), int(kind.size()));
    }
    // GDI does not delete a font that is still selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bold);
    DeleteObject(normal);

    // For a row of 200 by 167 and a title 15 high this is 4, 19, 196, 163. The lower bounds keep
    // the area at least one pixel wide and high in a tiny row.
    const RECT preview{4, size.cy + 4, std::max(5, w - 4), std::max<int>(size.cy + 5, h - 4)};
    // In range, since ShownList returned a list for this index and Metrics is as long as Lists.
    TListPreviewMetrics& metrics = Metrics[size_t(index)];
    metrics.ItemIndex = index;
    DrawPreview(index, dc, preview, &metrics);

    HBRUSH face3d = CreateSolidBrush(ToolbarColors().FrameColor);
    const RECT frame{preview.left - 1, preview.top - 1, preview.right + 1, preview.bottom + 1};
    FrameRect(dc, &frame, face3d);
    if (index == ListBox->ItemIndex) {
        HBRUSH blue = CreateSolidBrush(MapColorToBackground(0xFF0000, back));
        const RECT all{rect.left, rect.top, rect.right, rect.bottom};
        FrameRect(dc, &all, blue);
        DeleteObject(blue);
    } else {
        // Starts one pixel higher, on the last line of the row above, so that two neighbouring
        // rows share one border line.
        const RECT all{rect.left, rect.top - 1, rect.right, rect.bottom};
        FrameRect(dc, &all, face3d);
    }
    DeleteObject(face3d);
}

// Rows count from 0 and titles from 1, so index 2 gives "List 3". The kind is added only when all
// types are shown, as another filter already tells it.
void ListPanelTitle(int index, int filter, const TAutoList& list, std::u16string& title, std::u16string& kind)
{
    title = u"List " + zrv::platform::Utf8ToUtf16(std::to_string(index + 1));
    kind.clear();
    if (filter == kFilterAll)
        kind = u" (" + std::u16string(ListKindName(list.Kind())) + u")";
}

TWinControl* CreateListsPanel(TWinControl* host)
{
    return NewToolPanel<TListManager>(host);
}

void RefreshListsTool(TWinControl* control)
{
    auto* panel = static_cast<TListManager*>(control);
    TDoc* doc = GetActiveDoc();
    // During a preview nothing is refilled; the rows and a pending layout wait for a refresh
    // without one.
    if (doc && IsTemporaryShowing(*doc))
        return;
    panel->SetColor(TColor(ToolbarColors().BarColor));
    // Set before Fill, so that from now on Resize may lay the controls out itself.
    panel->Ready = true;
    panel->Fill(doc);
    if (panel->LayoutPending && doc)
        panel->LayoutControls();
}

void InstallListsPanel()
{
    // The cached facts and uses depend on these two events to be dropped after an edit; the third
    // removes the document's entry.
    DocEvents.TextChanged.Subscribe(TextChanged);
    DocEvents.FormatsChanged.Subscribe(FormatsChanged);
    DocEvents.Closing.Subscribe(Closing);
    TBoardToolClass& tool = BoardToolClass(ctLists);
    tool.Create = CreateListsPanel;
    tool.Refresh = RefreshListsTool;
    tool.ApplyColors = [](TWinControl* panel) {
        // The rows read the toolbar colours as they are drawn, so repainting them is enough.
        static_cast<TListManager*>(panel)->ListBox->Invalidate();
    };
    TFormatBandHooks& f = FormatBandHooks();
    f.HighlightedPanelList = [](int& kind) -> TAutoList* {
        TListManager* panel = ThePanel();
        // Without a panel the kind is -1, which no filter value equals. The list is null too if
        // the panel still shows another document.
        kind = panel ? panel->Filter() : -1;
        return panel && panel->Doc == GetActiveDoc() ? panel->SelectedList() : nullptr;
    };
    f.ClearPanelListHighlight = [] {
        if (TListManager* panel = ThePanel())
            panel->SelectItem(-1);
    };
    f.ListPanelSelectList = [] {
        TListManager* panel = ThePanel();
        TDoc* doc = GetActiveDoc();
        // The panel may lag behind a change of document, and its list would then not belong to the
        // active one.
        if (panel && doc && panel->Doc == doc && panel->SelectedList())
            SelectParagraphsOfList(*doc, panel->SelectedList());
    };
}
