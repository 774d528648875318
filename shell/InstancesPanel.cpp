/*
 * Reports in a strip over the status bar how often the selected text occurs, and answers the
 * strip's links. FitStatusContextPanel drives it: it takes the active document's markup from
 * InstancesPanelText, hides the strip when that is empty, and otherwise creates it on first need,
 * sizes it to the text and places it with PlaceContextPanel. The box's callbacks lead clicks to
 * InstancesLinkClick and hovers to InstancesHotLinkChanged. A hover preview is recorded in the
 * panel's HoverDoc, from which EndHover later knows what to end.
 */
#include "shell/InstancesPanel.h"

#include <algorithm>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Statistics.h"
#include "foundation/Help.h"
#include "foundation/HyperBox.h"
#include "foundation/Imaging.h"
#include "foundation/Options.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Format.h"
#include "platform/Window.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/MainUI.h"
#include "shell/StatusBar.h"

namespace {

constexpr COLORREF PanelColor = RGB(208, 128, 128);
constexpr COLORREF BoxColor = RGB(255, 255, 192);
constexpr COLORREF DotsColor = RGB(128, 128, 128);

// A collapsed fragment still holds a range, so its Count() would not say zero.
int32_t InstanceCount(THighlightState& s)
{
    return IsCollapsedFragment(&s.Occurrences) ? 0 : s.Occurrences.Count();
}

// Each frame has three dots and three spaces, which keeps the text behind them in place. The
// fourth frame repeats the second, so the dots swing back: counter 6 gives frame 2, counter 7
// frame 3.
std::u16string Dots(int32_t counter)
{
    static const char16_t* const frames[] = {u"...   ", u" ...  ", u"  ... ", u" ...  "};
    return Format(u"\x0E%d\x0E%s\x0E\x0E", {int32_t(DotsColor), frames[counter % 4]});
}

std::u16string LinkStart(int32_t id) { return Format(u"\x01\x02%d\x03", {id}); }

TDoc* PanelDoc()
{
    TDoc* doc = GetActiveDoc();
    return doc && FindHighlightState(*doc) ? doc : nullptr;
}

// The document may have closed since the hover began, so its pointer is only compared with the
// open documents until it is found there. HoverDoc is cleared first, which makes a second call do
// nothing.
void EndHover()
{
    TContextPanel* panel = StatusContextPanel();
    if (panel && panel->HoverDoc) {
        TDoc* doc = panel->HoverDoc;
        panel->HoverDoc = nullptr;
        if (TDocDispatcher* d = GetDocDispatcher();
            d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end())
            EndTemporaryShow(*doc);
    }
}

} // namespace

std::u16string InstancesPanelText(TDoc& doc)
{
    THighlightState* s = FindHighlightState(doc);
    if (!s || ShowsFindHighlights(doc))
        return {};
    const int32_t count = InstanceCount(*s);
    const bool finished = s->OccurrenceState == -2;
    const bool scanning = s->OccurrenceState >= 0;
    // A finished search needs at least two instances; a running one needs a ProgressCount of 3 or
    // more, so short searches show nothing. A running search may therefore report 0 instances,
    // while a finished one with 1 gives no text.
    if (!(finished && count > 1) && !(scanning && s->ProgressCount > 2))
        return {};
    const bool headerFooter = doc.View && ViewOf(doc).EditedHeaderFooter;
    std::u16string text;
    if (count == 1) {
        // The number is link 1 whether or not the search still runs.
        text = (headerFooter ? u"The active header/footer contains " : u"The document contains ") + LinkStart(ilCount) +
               u"\f1\f instance\x01 of the selected text.";
    } else {
        // Only a finished search makes the number a link; while it runs, the number is plain and
        // followed by the moving dots.
        const std::u16string start = finished ? LinkStart(ilCount) : u"";
        const std::u16string end = finished ? u"\x01" : u"";
        text = Format(headerFooter ? u"The active header/footer contains %s\f%s%s\f instances%s of the selected text."
                                   : u"The document contains %s\f%s%s\f instances%s of the selected text.",
                      {start, Grouped(count), finished ? u"" : Dots(s->ProgressCount), end});
    }
    text += u"  " + FormatHyperLink(ilOptions, u"[\f\u2026\f]") + u" " + FormatHyperLink(ilHelp, u"[\f?\f]") + u" " +
            FormatHyperLink(ilClose, u"[\fX\f]");
    return text;
}

// In a bar 1000 wide with the left group ending at 400 and the right group starting at 700, a
// width of 300 fits the gap. A width of 350 takes in the first right panel: if that ends at 780,
// the span is 400 to 780. Only when the whole right group is not enough are left panels covered,
// starting with the one nearest the middle.
TContextPanelSpan PlaceContextPanel(const TStatusBar& bar, int32_t width)
{
    const int32_t barWidth = bar.ClientWidth();
    int32_t left = 0;
    for (int i = 0; i < spDraftView; ++i)
        if (bar.PanelShown(i))
            left = std::max<int32_t>(left, bar.PanelRect(i).right);
    int32_t right = barWidth;
    std::vector<int> rightGroup;
    for (int i = spDraftView; i < StatusPanelCount; ++i)
        if (bar.PanelShown(i)) {
            right = std::min<int32_t>(right, bar.PanelRect(i).left);
            rightGroup.push_back(i);
        }
    if (right - left >= width)
        return {left, right};
    for (int i : rightGroup) {
        right = bar.PanelRect(i).right;
        if (right - left >= width)
            return {left, right};
    }
    right = barWidth;
    for (int i = spDraftView - 1; i >= 0; --i) {
        if (!bar.PanelShown(i))
            continue;
        left = bar.PanelRect(i).left;
        if (right - left >= width)
            return {left, right};
    }
    return {0, barWidth};
}

TContextPanel::TContextPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    Box = new THyperBox(this);
    Box->SetParent(this);
    Box->Framed = false;
    Box->VisibleRows = HyperBoxUnlimitedRows;
    Box->BackgroundColor = BoxColor;
    Box->TextColor = RGB(0, 0, 0);
    // The click's height is replaced by the box's bottom edge, so the options menu is asked for
    // there wherever in the link the click fell.
    Box->OnLinkClick = [this](THyperBox*, THyperBoxHLink* link, POINT p, bool) {
        if (link)
            InstancesLinkClick(link->Id, Box->ClientToScreen(POINT{p.x, Box->Height()}));
    };
    Box->OnHint = [](THyperBox*, int32_t id, int32_t, std::u16string& text) {
        text = InstancesLinkHint(id);
        return !text.empty();
    };
    // Id 0 belongs to no link and reports that the mouse has left them.
    Box->OnHotChange = [](THyperBox* box) { InstancesHotLinkChanged(box->HotLink() ? box->HotLink()->Id : 0); };
}

TContextPanel::~TContextPanel()
{
    // The bar may outlive the panel, and StatusContextPanel would then hand out a dangling
    // pointer.
    if (TStatusBar* bar = GetStatusBar(); bar && bar->ContextPanel == this)
        bar->ContextPanel = nullptr;
}

// The box covers the inside, so this colour remains visible as a border.
void TContextPanel::Paint()
{
    Canvas()->Brush.SetColor(TColor(PanelColor));
    Canvas()->FillRect(RECT{0, 0, Width(), Height()});
}

TContextPanel* StatusContextPanel()
{
    TStatusBar* bar = GetStatusBar();
    return bar ? bar->ContextPanel : nullptr;
}

void FitStatusContextPanel()
{
    TStatusBar* bar = GetStatusBar();
    TDoc* doc = PanelDoc();
    const std::u16string text = doc && bar && bar->Visible() && bar->MessageMode == smPanels
                                    ? InstancesPanelText(*doc)
                                    : std::u16string();
    if (text.empty()) {
        if (TContextPanel* panel = StatusContextPanel(); panel && panel->Visible())
            panel->SetVisible(false);
        // Runs even when the panel is already hidden, so that no preview is left without the link
        // that ends it.
        EndHover();
        return;
    }
    if (!bar->ContextPanel) {
        bar->ContextPanel = new TContextPanel(bar);
        bar->ContextPanel->SetParent(bar);
    }
    TContextPanel* const panel = bar->ContextPanel;
    THyperBox* box = panel->Box;
    const int32_t gap = ScaleByDpi(4), border = ScaleByDpi(2);
    const int32_t most = std::max<int32_t>(bar->ClientWidth() - 2 * border, ScaleByDpi(128));
    // Laying the box out ends the hover over a link and the hint waited for
    // there, so only a new text, room or place does.
    bool changed = box->Text() != text || panel->FitRoom != most;
    if (changed) {
        // Widens the box until the text fits one line or the room is used up. Unscaled, the width
        // grows from 128 in steps of 8: a text needing 300 stops at 304, and FitWidth becomes 308.
        int32_t width = ScaleByDpi(128);
        box->SetText(text);
        box->Layout(width);
        while (box->LineCount() > 1 && width < most) {
            width = std::min(most, width + 2 * gap);
            box->Layout(width);
        }
        panel->FitWidth = std::min(most, width + gap);
        panel->FitRoom = most;
    }
    const TContextPanelSpan span = PlaceContextPanel(*bar, panel->FitWidth + 2 * border);
    const RECT place{span.Left, 0, span.Right, bar->ClientHeight()};
    const RECT inner{border, border, border + std::max(0, span.Right - span.Left - 2 * border),
                     border + std::max(0, bar->ClientHeight() - 2 * border)};
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    changed = changed || !same(panel->BoundsRect(), place) || !same(box->BoundsRect(), inner);
    if (changed) {
        panel->SetBounds(place.left, place.top, place.right - place.left, place.bottom - place.top);
        box->SetBounds(inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top);
        // The box may now be wider than the width it was measured at, so its lines are laid out
        // again for the final bounds.
        box->Layout();
        box->Invalidate();
    }
    panel->SetVisible(true);
    panel->Invalidate();
}

void InstancesLinkClick(int32_t id, POINT screen)
{
    TDoc* doc = PanelDoc();
    if (!doc)
        return;
    switch (id) {
    case ilCount:
        // The preview must end before the real selection is made.
        EndHover();
        SelectOccurrences(*doc);
        break;
    case ilOptions:
        if (TPopupMenu* menu = LoadPopupMenu("SELINSTANCES"))
            menu->Popup(screen.x, screen.y);
        break;
    case ilHelp:
        if (THelpManager* help = GetHelpManager())
            help->ShowTopic(InstancesHelpTopic);
        break;
    case ilClose:
        EndHover();
        ResetOccurrenceSearch(*doc);
        Repaint(*doc);
        InvalidateMainUI();
        break;
    default: break;
    }
}

std::u16string InstancesLinkHint(int32_t id)
{
    switch (id) {
    case ilCount:
        return (LiveOptions().Edit->Flags & eoEnterSelectsInstances)
                   ? u"Click to select all the highlighted instances.\r\rAlternatively, press the Enter key."
                   : u"Click to select all the highlighted instances.";
    case ilOptions: return u"Options";
    case ilHelp: return GetCommandManager() ? GetCommandManager()->GetCommandName(cmHelp) : u"Help";
    case ilClose: return u"Close";
    default: return {};
    }
}

void InstancesHotLinkChanged(int32_t id)
{
    // Laying out the box during an update can itself change the hot link; that is not a move of
    // the mouse.
    if (MainUIUpdating())
        return;
    TDoc* doc = PanelDoc();
    if (id != ilCount || !doc) {
        EndHover();
        return;
    }
    if ((LiveOptions().Edit->Flags & eoNoInstanceHoverPreviews) || !GetActiveWindow())
        return;
    THighlightState& s = HighlightStateOf(*doc);
    // Until the search has finished, the ranges are incomplete and nothing is previewed.
    if (s.OccurrenceState != -2 || InstanceCount(s) < 2)
        return;
    // Recorded before the preview starts, because EndHover ends only what HoverDoc names.
    if (TContextPanel* panel = StatusContextPanel())
        panel->HoverDoc = doc;
    ShowFragmentTemporarily(*doc, &s.Occurrences, s.Occurrences.GetRange(0), false);
}
