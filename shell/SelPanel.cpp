// The Selection tool of the side panel.
#include "shell/SelPanel.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/ToolbarImages.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "foundation/Imaging.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/PanelListBox.h"

namespace {

constexpr size_t RowTextLimit = 100;

// A lock list with nothing in it still holds one empty range.
bool HasLockedFragments(TDoc& doc)
{
    const TCompoundFragment& l = LockedRanges(doc);
    return l.Count() > 0 && !IsCollapsedFragment(&l);
}

// The fragments the panel lists: the locked ones, else the selection.
const TCompoundFragment& Fragments(TDoc& doc, bool& locked)
{
    locked = HasLockedFragments(doc);
    return locked ? LockedRanges(doc) : SelectionOf(doc);
}

} // namespace

std::u16string SelectionRowText(TDoc& doc, const TDocRange& range)
{
    TDocRange r = range;
    if (r.End.Par > r.Start.Par) {
        r.End.Par = r.Start.Par;
        r.End.Offset = doc.GetParLength(r.Start.Par);
    }
    std::u16string text = GetRangeText(&doc, r, ptNamedControls);
    if (text.size() > RowTextLimit)
        text.resize(RowTextLimit);
    return text;
}

RECT SelectionRowTextRect(const RECT& row, int numberWidth)
{
    const int left = row.left + 3 + numberWidth;
    return RECT{left, row.top, left + (row.right - row.left) - numberWidth - 6, row.bottom};
}

TSelListBox::TSelListBox(TComponent* owner) : TListBox(owner) {}

void TSelListBox::WndProc(TMessage& m)
{
    TListBox::WndProc(m);
    // Leaving the list puts the document back.
    if (m.Msg == WM_MOUSELEAVE)
        if (TDoc* doc = GetActiveDoc())
            EndTemporaryShow(*doc);
}

TSelPanel::TSelPanel(TComponent* owner) : TCustomControl(owner)
{
    Title = new TLabel(this);
    Title->SetParent(this);
    Title->ParentFont = false;
    List = new TSelListBox(this);
    List->SetParent(this);
    List->ItemHeight = GetListItemHeight();
    List->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        if (index < 0 || index >= int(Texts.size()))
            return;
        DrawPanelRowBack(dc, rect, state & ODS_SELECTED, !List->Enabled());
        const std::u16string number = Format(u"%d. ", {index + 1});
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, number.c_str(), int(number.size()), &size);
        const int y = rect.top + (rect.bottom - rect.top - size.cy) / 2;
        TextOutW(dc, rect.left + 3, y, number.c_str(), int(number.size()));
        // The text in bold, cut with an ellipsis to the row less the number and 6 pixels.
        TFont bold;
        bold.Assign(*List->Font());
        bold.SetStyle(fsBold);
        const HGDIOBJ regular = SelectObject(dc, bold.Handle());
        RECT textRect = SelectionRowTextRect(rect, size.cx);
        const std::u16string& text = Texts[size_t(index)];
        DrawTextW(dc, text.data(), int(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, regular);
    };
    List->OnClick = [](TObject*) { InvalidateMainUI(); };
    List->OnDblClick = [this](TObject*) { ListDblClick(); };
    List->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { HoverAt(POINT{x, y}); };
    ApplyColors();
}

void TSelPanel::ApplyColors()
{
    Title->Font()->SetColor(TColor(Empty ? PanelGreyText : ToolbarColors().TextColor));
    List->SetColor(TColor(ToolbarColors().BarColor));
    SetColor(TColor(ToolbarColors().BarColor));
}

void TSelPanel::Arrange(int width, int height)
{
    Title->SetLeft(ScaleByDpi(2));
    const int header = GetPanelHeaderHeight();
    List->SetBounds(ScaleByDpi(2), header, std::max(0, width - ScaleByDpi(4)), std::max(0, height - header - ScaleByDpi(2)));
}

void TSelPanel::Resize()
{
    TCustomControl::Resize();
    if (LayoutAllowed && GetActiveDoc())
        Arrange(ClientWidth(), ClientHeight());
}

void TSelPanel::HoverAt(POINT p)
{
    TDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    const bool previews = LiveOptions().View && (LiveOptions().View->Flags & vfHoverPreviews);
    bool locked = false;
    const TCompoundFragment& fragments = Fragments(*doc, locked);
    const bool allowed = previews && !GetCapture() && GetActiveWindow() && List->Enabled() &&
                         !(locked && ViewOf(*doc).EditedHeaderFooter);
    const int row = List->ItemAtPos(p);
    if (allowed && row >= 0) {
        const THighlightState* s = FindHighlightState(*doc);
        const TCompoundFragment& list =
            locked ? fragments : (s && s->ShowState != 0 && s->SavedSelection.Count() > 0 ? s->SavedSelection : fragments);
        if (row < list.Count()) {
            ShowFragmentTemporarily(*doc, nullptr, list.GetRange(row), false);
            return;
        }
    }
    EndTemporaryShow(*doc);
}

void TSelPanel::ListDblClick()
{
    TDoc* doc = GetActiveDoc();
    const int row = List->ItemIndex();
    if (!doc || row < 0)
        return;
    if (InTemporaryShow(*doc)) {
        AcceptTemporaryShow(*doc, false);
        SelectionChanged(*doc);
        ::Repaint(*doc);
        InvalidateMainUI();
    }
    bool locked = false;
    if (HasLockedFragments(*doc) && ViewOf(*doc).EditedHeaderFooter)
        ExecuteCommand(cmHeaderFooter);
    const TCompoundFragment& fragments = Fragments(*doc, locked);
    if (row >= fragments.Count())
        return;
    const TDocPos start = fragments.GetRange(row).Start;
    doc->PushFlagOn(dfKeepPanelItems);
    doc->PushFlagOn(dfKeepView);
    MoveCaretTo(*doc, start.Par, start.Offset, locked ? 4 : 0);
    doc->PopFlag();
    if (FormOf(doc))
        ScrollToCaret(*doc, smUpperHalf);
    doc->PopFlag();
    ::Repaint(*doc);
    if (TDocForm* f = FormOf(doc))
        f->SetFocus();
}

std::vector<int32_t> ChosenLockedRows(TDoc& doc)
{
    std::vector<int32_t> rows;
    const auto* panel = static_cast<const TSelPanel*>(ToolPanel(ctSelection));
    if (!panel || !panel->Locked || panel->Empty || GetActiveDoc() != &doc || !panel->List->Visible())
        return rows;
    for (int i = 0; i < panel->List->Count(); ++i)
        if (panel->List->Selected(i) || i == panel->List->ItemIndex())
            rows.push_back(i);
    return rows;
}

TWinControl* CreateSelPanel(TWinControl* host)
{
    auto* panel = NewToolPanel<TSelPanel>(host);
    panel->LayoutAllowed = true;
    return panel;
}

void RefreshSelectionTool(TWinControl* control)
{
    auto* panel = static_cast<TSelPanel*>(control);
    TDoc* doc = ToolPanelDoc();
    if (!doc)
        return;
    RebuildFieldIndex(*doc);
    bool locked = false;
    const TCompoundFragment& fragments = Fragments(*doc, locked);
    const bool empty = !HasSelection(*doc) && !locked;
    if (empty) {
        panel->Empty = true;
        panel->Title->Font()->SetStyle(0);
        panel->Title->SetCaption(u"<No selected fragments>");
        panel->ApplyColors();
        panel->List->SetVisible(false);
        panel->Texts.clear();
        return;
    }
    panel->Empty = false;
    panel->Locked = locked;
    panel->Title->Font()->SetStyle(fsBold);
    panel->Title->SetCaption(Format(locked ? u"Locked fragments (%d):" : u"Selected fragments (%d):", {fragments.Count()}));
    panel->ApplyColors();
    panel->List->MultiSelect = locked;
    std::vector<std::u16string> texts;
    for (int i = 0; i < fragments.Count(); ++i)
        texts.push_back(SelectionRowText(*doc, fragments.GetRange(i)));
    if (texts != panel->Texts) {
        panel->Texts = texts;
        panel->List->SetItems(texts);
    }
    panel->Arrange(panel->ClientWidth(), panel->ClientHeight());
    panel->List->SetVisible(true);
}
