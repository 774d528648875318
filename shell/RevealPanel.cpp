// The Reveal formatting tool of the side panel.
#include "shell/RevealPanel.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/ObjectBand.h"
#include "commands/ToolbarImages.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "editing/HeaderFooter.h"
#include "editing/Index.h"
#include "foundation/HyperBox.h"
#include "foundation/Imaging.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "layout/FormattingCensus.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Input.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/PanelState.h"
#include "shell/RevealLinks.h"

namespace {

// Makes the ranges the document's selection. They are clipped first, so ranges from an older text
// end up inside the document, and the view scrolls only when the document has a form.
void SelectRanges(TDoc& doc, const std::vector<TDocRange>& ranges)
{
    if (ranges.empty())
        return;
    TCompoundFragment f;
    for (size_t i = 0; i < ranges.size(); ++i)
        if (i == 0)
            f.SetSingleRange(ranges[0].Start.Par, ranges[0].Start.Offset, ranges[0].End.Par, ranges[0].End.Offset);
        else
            f.InsertRange(f.Count(), ranges[i]);
    // The document may have changed since the text was built.
    if (!ClipFragmentToDocument(doc, f))
        return;
    const TDocPos start = f.GetRange(0).Start;
    // The flag is pushed and popped around the selection change, so nothing may return between
    // these lines.
    doc.PushFlagOn(dfKeepView);
    SelectionOf(doc).AssignRanges(f);
    SelectionChanged(doc);
    doc.PopFlag();
    if (FormOf(&doc))
        ScrollToCaret(doc, smUpperHalf);
    ::Repaint(doc);
    (void)start;
}

} // namespace

// Borrows the selection: the fragment becomes the selection just long enough for LockSelection to
// take it, then the saved ranges and caret are put back and the change is announced once.
void MarkRevealFragment(TDoc& doc, const std::vector<TDocRange>& ranges)
{
    if (ranges.empty())
        return;
    TCompoundFragment f;
    f.SetSingleRange(ranges[0].Start.Par, ranges[0].Start.Offset, ranges[0].End.Par, ranges[0].End.Offset);
    for (size_t i = 1; i < ranges.size(); ++i)
        f.InsertRange(f.Count(), ranges[i]);
    // Clipping comes before the selection is touched, so a failure here leaves the document's
    // state as it was.
    if (!ClipFragmentToDocument(doc, f))
        return;
    TCompoundFragment before;
    before.AssignRanges(SelectionOf(doc));
    const TDocPos caret = doc.Caret;
    SelectionOf(doc).AssignRanges(f);
    LockSelection(doc);
    SelectionOf(doc).AssignRanges(before);
    // The caret is a field of its own beside the ranges, so it has to be saved and restored
    // separately.
    doc.Caret = caret;
    SelectionChanged(doc);
    ::Repaint(doc);
}

TRevealPanelHooks& RevealPanelHooks()
{
    // One shared set, created on first use; replacing a member changes the behaviour for each
    // panel that calls it.
    static TRevealPanelHooks hooks;
    return hooks;
}

// Creates the child controls and wires their events to this panel. The lambdas capture this, which
// works because the panel is the owner of the controls that hold them.
TRevealToolPanel::TRevealToolPanel(TComponent* owner) : TCustomControl(owner)
{
    ScopeLabel = new TLabel(this);
    ScopeLabel->SetParent(this);
    ScopeLabel->SetCaption(u"Formatting");
    Scope = new TComboBox(this);
    Scope->SetParent(this);
    Scope->Style = csDropDownList;
    Scope->OnChange = [this](TObject*) { ScopeChanged(); };
    Box = new THyperBox(this);
    Box->SetParent(this);
    Box->ApplyGuiColors();
    Box->OnLinkClick = [this](THyperBox*, THyperBoxHLink* link, POINT p, bool) {
        LinkClicked(link->Id, link->Id2, link->Data, Box->ClientToScreen(p));
    };
    Box->OnCursor = [](THyperBox*, int32_t id) {
        return id >= 0 && id < RevealCategoryCount ? HyperBoxArrowCursor : HyperBoxHandCursor;
    };
    // The callback passes only the ids, so the key is taken from the hot link. Without a document
    // or a hot link the answer is false and text stays untouched.
    Box->OnHint = [this](THyperBox* box, int32_t id, int32_t id2, std::u16string& text) {
        const THyperBoxHLink* hot = box->HotLink();
        return Doc && hot && RevealLinkHint(*Doc, id, id2, hot->Data, RangesOfKey(hot->Data), text);
    };
    Box->OnHotChange = [this](THyperBox* box) { HoverLink(box->HotLink()); };
}

// Gives back a copy, so the ranges survive a refresh that replaces Links while a click is still
// being handled. A key that isn't listed gives an empty vector.
std::vector<TDocRange> TRevealToolPanel::RangesOfKey(const std::u16string& key) const
{
    const auto it = Links.Fragments.find(key);
    return it == Links.Fragments.end() ? std::vector<TDocRange>() : it->second;
}

void TRevealToolPanel::HoverLink(const THyperBoxHLink* hot)
{
    // The panel may still hold the report of another document than the active one; its ranges mean
    // nothing there.
    TDoc* doc = GetActiveDoc();
    if (!doc || doc != Doc)
        return;
    const bool previews = LiveOptions().View && (LiveOptions().View->Flags & vfHoverPreviews);
    // No hot link, or one that doesn't select, leads to an empty list and so to the end of the
    // show below. Moving off a link therefore needs no handling of its own.
    const std::vector<TDocRange> ranges = RangesOfKey(hot && IsRevealSelectLink(hot->Id) ? hot->Data : std::u16string());
    TCompoundFragment f;
    if (!ranges.empty()) {
        f.SetSingleRange(ranges[0].Start.Par, ranges[0].Start.Offset, ranges[0].End.Par, ranges[0].End.Offset);
        for (size_t i = 1; i < ranges.size(); ++i)
            f.InsertRange(f.Count(), ranges[i]);
    }
    // A report behind the document's text shows nothing of its old fragments.
    if (!previews || !GetActiveWindow() || ranges.empty() || RevealContentVersion(*doc) != BuiltFrom.Content ||
        !ClipFragmentToDocument(*doc, f)) {
        EndTemporaryShow(*doc);
        return;
    }
    ShowFragmentTemporarily(*doc, &f, f.GetRange(0), false);
}

void TRevealToolPanel::Arrange()
{
    const int gap = ScaleByDpi(4);
    int top = 0;
    if (Scope->Visible()) {
        ScopeLabel->SetLeft(gap);
        ScopeLabel->SetTop(gap + ScaleByDpi(3));
        // The label must have its final size before its width is read, since the combo box starts
        // right after it.
        ScopeLabel->AdjustBounds();
        const int left = ScopeLabel->Left() + ScopeLabel->Width() + gap;
        // However narrow the panel gets, the box keeps a width of 40 scaled units.
        Scope->SetBounds(left, gap, std::max(ScaleByDpi(40), Width() - left - gap), Scope->Height());
        top = Scope->Top() + Scope->Height() + gap;
    }
    Box->SetBounds(0, top, Width(), std::max(0, Height() - top));
    // The scroll position lives in the document's panel state, so each document returns to its own
    // place in the report.
    Box->Layout(0, Doc ? &PanelStateOf(*Doc).RevealReportTop : nullptr);
}

void TRevealToolPanel::Resize()
{
    TCustomControl::Resize();
    Arrange();
}

void TRevealToolPanel::ScopeChanged()
{
    // Item 1 is the whole document, or the active header or footer, in the order RefreshRevealTool
    // fills the box. No chosen item (-1) counts as the narrow scope.
    const bool whole = Scope->ItemIndex() == 1;
    if (CensusOptions.WholeDocument == whole)
        return;
    CensusOptions.WholeDocument = whole;
    if (Doc)
        ResetCensus(*Doc);
    UpdateMainUINow();
}

// The order of the branches matters. Those ahead of the content version check touch only panel or
// comparison state and may run on an outdated report; those after it act on ranges or names from
// the text and need it to be current. The closing UI update then brings the report in line with
// the new state.
void TRevealToolPanel::LinkClicked(int32_t id, int32_t id2, const std::u16string& key, POINT at)
{
    TDoc* doc = GetActiveDoc();
    if (!doc || doc != Doc)
        return;
    TGeneralOptions* g = LiveOptions().General;
    if (id >= 0 && id < RevealCategoryCount) {
        // Flips the category's bit: 5 (categories 0 and 2 open) with id 1 becomes 7, and the next
        // click makes it 5 again. The byte is part of TBuiltFrom, so the change leads to a new
        // text.
        if (g)
            g->CBCats[1] = uint8_t(g->CBCats[1] ^ (1u << id));
    } else if (id == rlDirectOnly) {
        CensusOptions.StyleRelative = !CensusOptions.StyleRelative;
        ResetCensus(*doc);
    } else if (id == rlListClosed) {
        OpenLists.insert(key);
    } else if (id == rlListOpen) {
        OpenLists.erase(key);
    } else if (id == rlOk) {
        ExecuteCommand(cmCompareFormatting);
    } else if (id == rlCancel) {
        // State 0 brings the normal report back. The loop variable is a reference to the stored
        // pointer, so each slot is really nulled after its release and no dangling pointer waits
        // for the next comparison.
        TFormatComparison& c = FormatComparisonOf(*doc);
        c.State = 0;
        for (TCompoundFragment*& f : c.Fragments) {
            ReleaseCompoundFragment(f);
            f = nullptr;
        }
    } else if (RevealContentVersion(*doc) != BuiltFrom.Content) {
        // The report is behind the document: it is brought up to date and
        // none of its old fragments is acted on.
        RefreshRevealTool(this);
    } else if (id == rlApplyFormatting) {
        ApplyComparedFormatting(*doc, id2, Links);
    } else if (id == rlDeleteAllUnusedStyles) {
        RevealPanelHooks().DeleteStyles(*doc, Links.MarkedStyles);
    } else if (id == rlShapes || id == rlShape) {
        EndTemporaryShow(*doc);
        SelectRevealShapes(*doc, id, key);
    } else {
        const std::vector<TDocRange> ranges = RangesOfKey(key);
        const bool selects = IsRevealSelectLink(id);
        // The high bit of GetKeyState says that the key is down. The temporary show is ended
        // before MarkRevealFragment saves and restores the selection.
        if (selects && (GetKeyState(VK_CONTROL) & 0x8000)) {
            EndTemporaryShow(*doc);
            MarkRevealFragment(*doc, ranges);
        } else if (selects && InTemporaryShow(*doc)) {
            // The hovered fragment shows already: it stays selected.
            AcceptTemporaryShow(*doc, true);
        } else if (!RevealPanelHooks().LinkClick(*doc, id, id2, ranges, at) && selects) {
            // Reached only when the hook returned false, as the default one does, and the link is
            // one that selects.
            SelectRanges(*doc, ranges);
        }
    }
    UpdateMainUINow();
}

TWinControl* CreateRevealToolPanel(TWinControl* host)
{
    return NewToolPanel<TRevealToolPanel>(host);
}

// Brings the panel up to date in stages: scope box first, then the text. The text is built only if
// the state it depends on has changed, and the box receives it only if it reads differently.
void RefreshRevealTool(TWinControl* control)
{
    auto* panel = static_cast<TRevealToolPanel*>(control);
    TDoc* doc = ToolPanelDoc();
    if (!doc)
        return;
    panel->SetColor(TColor(ToolbarColors().BarColor));
    const bool otherDoc = panel->Doc != doc;
    // Keys are made of kinds, values and style numbers, so the same key can occur in another
    // document and would open its lists too.
    if (otherDoc)
        panel->OpenLists.clear();
    panel->Doc = doc;
    // The scope box: its items follow the selection and the edited story.
    std::vector<std::u16string> items{HasSelection(*doc) ? u"of current selection" : u"at current cursor position"};
    if (IsEditingHeaderFooter(*doc))
        items.push_back(EditingFooter(*doc) ? u"of active footer" : u"of active header");
    else
        items.push_back(u"of whole document");
    if (panel->Scope->Items() != items)
        panel->Scope->SetItems(items);
    const int index = CensusOptions.WholeDocument ? 1 : 0;
    if (panel->Scope->ItemIndex() != index)
        panel->Scope->SetItemIndex(index);
    const bool comparing = FormatComparisonOf(*doc).State != 0;
    bool arrange = false;
    // Equality means the scope row is the wrong way round: it has to be hidden during a comparison
    // and shown otherwise. A change moves the box, so a full Arrange is needed.
    if (panel->Scope->Visible() == comparing) {
        panel->Scope->SetVisible(!comparing);
        panel->ScopeLabel->SetVisible(!comparing);
        arrange = true;
    }
    const TGeneralOptions* g = LiveOptions().General;
    // A fingerprint of the open lists: the set is sorted, so the same keys give the same number
    // whatever order they were opened in.
    size_t lists = panel->OpenLists.size();
    for (const std::u16string& key : panel->OpenLists)
        lists = lists * 31 + std::hash<std::u16string>()(key);
    // The values are given by position and must follow the order of TBuiltFrom's fields.
    const TRevealToolPanel::TBuiltFrom from{doc,
                                            RevealVersion(*doc),
                                            RevealContentVersion(*doc),
                                            CensusOptions.WholeDocument,
                                            CensusOptions.StyleRelative, uint8_t(g ? g->CBCats[1] : 0),
                                            FormatComparisonOf(*doc).State, doc->Caret, lists};
    // The comparison leaves Content out, but a content change raises Version as well, so it isn't
    // missed.
    if (!otherDoc && !arrange && from == panel->BuiltFrom)
        return;
    panel->BuiltFrom = from;
    ++panel->Builds;
    TRevealLinks links;
    const std::u16string text = BuildRevealOrCompareText(*doc, panel->OpenLists, &links);
    // The links are replaced even when the text turns out the same, since the ranges may have
    // moved while the words stayed equal.
    panel->Links = std::move(links);
    if (otherDoc || arrange || text != panel->Box->Text()) {
        panel->Box->SetText(text);
        ++panel->TextBuilds;
        if (arrange)
            panel->Arrange();
        else
            panel->Box->Layout(0, &PanelStateOf(*doc).RevealReportTop);
        panel->Box->Invalidate();
    }
}
