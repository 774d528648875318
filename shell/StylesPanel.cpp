// The Styles tool of the side panel.
#include "shell/StylesPanel.h"

#include <algorithm>
#include <functional>

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FormatBandHooks.h"
#include "commands/HotKeys.h"
#include "commands/StyleDialogs.h"
#include "commands/StylePanelCommands.h"
#include "commands/ToolbarImages.h"
#include "dialogs/Preview.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/DocEvents.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "foundation/TreeViewEx.h"
#include "foundation/Units.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/ListsPanel.h"
#include "shell/Main.h"
#include "shell/PanelState.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

constexpr int kItemPixels = 34;

TStylePanel* ThePanel() { return dynamic_cast<TStylePanel*>(ToolPanel(ctStyles)); }

std::u16string ShownName(const TStyle& s) { return s.DisplayName.empty() ? s.Name : s.DisplayName; }

TGeneralOptions* General() { return LiveOptions().General; }

bool GeneralFlag(uint32_t bit)
{
    const TGeneralOptions* g = General();
    return g && (g->Flags & bit);
}

void SetGeneralFlag(uint32_t bit, bool on)
{
    if (TGeneralOptions* g = General())
        g->Flags = on ? (g->Flags | bit) : (g->Flags & ~bit);
}

// Style changes show in the panel at the next interface update.
void FormatsChanged(TDoc& doc, uint32_t what)
{
    if (!(what & fcStyles))
        return;
    if (TStylePanel* panel = ThePanel(); panel && panel->Doc == &doc) {
        panel->ForgetSamples();
        InvalidateMainUI();
    }
}

void Closing(TDoc& doc)
{
    if (TStylePanel* panel = ThePanel(); panel && panel->Doc == &doc) {
        // The tree lets go of the document's scroll place.
        panel->Tree->TopRowVar = nullptr;
        panel->Tree->HorzOffsetVar = nullptr;
        panel->Tree->Rebuild();
        panel->Doc = nullptr;
        panel->Styles.clear();
        panel->Selected = -1;
        panel->ForgetSamples();
    }
}

} // namespace

// ---- samples -------------------------------------------------------------------------------------

std::u16string StyleSampleText(const TStyle& style)
{
    if (!style.HotKey)
        return ShownName(style);
    return ShownName(style) + u" (" + HotKeyToText(uint32_t(style.HotKey)) + u")";
}

int StyleSampleTextStart(const TParFormat& pars)
{
    const int32_t left = IsParAttrUndefined(pars, ppLeftIndent) ? 0 : GetParAttr(pars, ppLeftIndent);
    const int32_t first = IsParAttrUndefined(pars, ppFirstIndent) ? 0 : GetParAttr(pars, ppFirstIndent);
    // A hanging indent puts the text after the label at the left indent.
    return TwipsToPixels(std::max(0, std::max(left, left + first)));
}

int StyleSampleOffset(int textStart, int itemWidth) { return 10 - std::max(0, textStart - itemWidth * 4 / 5); }

HBITMAP RenderStyleSample(TDoc& doc, const TStyle& style, int width, int height, COLORREF back)
{
    TCharFormat chars{};
    TParFormat pars{};
    StyleSampleFormats(style, chars, pars);
    return RenderFormatSample(&doc, StyleSampleText(style), chars, pars, StyleSampleOffset(StyleSampleTextStart(pars), width),
                              width, height, back);
}

namespace {

// The text as the first paragraph of a scratch document, formatted and
// laid out; the caller deletes it.
TDoc* LayOutFormatSample(TDoc* doc, const std::u16string& text, const TCharFormat& chars, TParFormat pars)
{
    TDoc* scratch = NewPreviewDocument(31680, 1440);
    // The style's list is drawn from a copy in the scratch document.
    const int32_t handle = IsParAttrUndefined(pars, ppList) ? 0 : GetParAttr(pars, ppList);
    if (const TAutoList* list = handle ? ListOfHandle(handle) : nullptr;
        list && doc && doc->Lists && doc->Lists->IndexOf(const_cast<TAutoList*>(list)) >= 0 && scratch->Lists) {
        TAutoList* copy = NewAutoList();
        copy->AssignToDoc(*list, *scratch);
        scratch->Lists->Add(copy);
        SetParAttr(pars, ppList, copy->Handle);
    } else if (handle) {
        SetParAttrUndefined(pars, ppList);
        SetParAttrUndefined(pars, ppListLevel);
    }
    TypePreviewText(*scratch, text);
    const int32_t length = scratch->GetParLength(0);
    TDocRange whole{{0, 0, 0, 0}, {0, length, 0, 0}};
    PerformOperation(scratch, TOpFormatParagraphs{.Range = &whole, .Format = &pars});
    PerformOperation(scratch, TOpFormatCharacters{.Range = &whole, .Format = &chars});
    PaginateAll(*scratch);
    return scratch;
}

} // namespace

int FormatSampleWidth(const std::u16string& text, const TCharFormat& chars, const TParFormat& pars)
{
    TDoc* scratch = LayOutFormatSample(nullptr, text, chars, pars);
    TPar* par = scratch->ParCount() > 0 ? scratch->Par(0) : nullptr;
    int32_t width = 0;
    if (par && par->Lines && par->Lines->Count() > 0) {
        TLine& line = *par->Lines->Obj<TLine>(0);
        // The paragraph mark that ends a one-line sample is no character of it.
        const int32_t last = line.First + line.Count >= par->Length ? line.Count - 1 : line.Count;
        width = GetCharX(line, last) - GetCharX(line, 0);
    }
    delete scratch;
    return width + 10;
}

HBITMAP RenderFormatSample(TDoc* doc, const std::u16string& text, const TCharFormat& chars, TParFormat pars, int x,
                           int width, int height, COLORREF back)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, width), std::max(1, height));
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    FillRectColor(dc, RECT{0, 0, width, height}, back);

    TDoc* scratch = LayOutFormatSample(doc, text, chars, pars);
    if (HBITMAP page = RenderPage(*scratch, 0)) {
        BITMAP bm{};
        GetObjectW(page, sizeof bm, &bm);
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(src, page);
        const int inner = std::max(1, width - 6);
        // The first line's ink decides the band that is centred.
        const int sx = std::max(0, -x), ex = std::min<int>(bm.bmWidth, sx + inner);
        int top = -1, bottom = -1;
        for (int y = 0; y < bm.bmHeight; ++y) {
            bool ink = false;
            for (int px = sx; px < ex && !ink; px += 2)
                ink = (GetPixel(src, px, y) & 0xFFFFFF) != 0xFFFFFF;
            if (ink) {
                if (top < 0)
                    top = y;
                bottom = y;
            } else if (top >= 0 && y - bottom > 4) {
                break;
            }
        }
        if (top >= 0) {
            const int band = std::min(bottom - top + 1, height - 6);
            const int dy = (height - band) / 2;
            const int dx = std::max(3, x);
            const int srcX = dx - x;
            const int w = std::max(0, std::min(width - 3 - dx, int(bm.bmWidth) - srcX));
            if (w > 0 && band > 0)
                TransparentBlt(dc, dx, dy, w, band, src, srcX, top, w, band, 0xFFFFFF);
        }
        SelectObject(src, old);
        DeleteDC(src);
        DeleteObject(page);
    }
    delete scratch;
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    return bitmap;
}

// ---- selecting the style's paragraphs ------------------------------------------------------------

void SelectParagraphsOfStyle(TDoc& doc, int32_t style)
{
    const std::vector<TDocRange>& ranges = StyleParagraphRanges(doc, style);
    if (ranges.empty())
        return;
    TCompoundFragment* f = NewCompoundFragment();
    f->SetCount(int(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        f->GetRange(int(i)) = ranges[i];
    SelectCollectedParagraphs(doc, *f);
    ReleaseCompoundFragment(f);
}

// ---- the list box --------------------------------------------------------------------------------

TStylePanelListBox::TStylePanelListBox(TStylePanel* owner) : TPanelListBox(owner), Panel(owner)
{
    Tag = cmApplyStyleToSelection;
    ShowHint = true;
    OnMouseMove = [this](TObject*, TShiftState, int, int y) { Hint = Panel->HintOf(ItemAt(y)); };
}

int TStylePanelListBox::ItemCount() const { return int(Panel->Styles.size()); }

int TStylePanelListBox::SelectedItem() const { return Panel->Selected; }

void TStylePanelListBox::ChooseItem(int index) { Panel->ChooseRow(index); }

void TStylePanelListBox::DrawItem(int index, HDC dc, const RECT& rect) { Panel->DrawItem(index, dc, rect); }

// ---- the panel -----------------------------------------------------------------------------------

TStylePanel::TStylePanel(TComponent* owner) : TCustomControl(owner)
{
    Title = new TLabel(this);
    Title->SetParent(this);
    Title->SetCaption(u"Styles:");
    Title->Font()->SetStyle(fsBold);
    TreeRadBtn = new TRadioButton(this);
    TreeRadBtn->SetParent(this);
    TreeRadBtn->SetCaption(u"tree");
    TreeRadBtn->OnClick = [this](TObject*) {
        SetGeneralFlag(goStylePanelList, false);
        LayoutControls();
        InvalidateMainUI();
    };
    ListRadBtn = new TRadioButton(this);
    ListRadBtn->SetParent(this);
    ListRadBtn->SetCaption(u"list");
    ListRadBtn->OnClick = [this](TObject*) {
        SetGeneralFlag(goStylePanelList, true);
        LayoutControls();
        InvalidateMainUI();
    };
    ListBox = new TStylePanelListBox(this);
    ListBox->SetParent(this);
    Tree = new TTreeViewEx(this);
    Tree->SetParent(this);
    Tree->Tag = cmApplyStyleToSelection;
    Tree->OnSelectionChanged = [this](TTreeViewEx* t, POINT) { ChooseStyle(t->SelectedId); };
    Tree->OnNodeDblClick = [this](TTreeViewEx* t) {
        if (t->SelectedId >= 0)
            ExecuteCommand(t->Tag);
    };
    Tree->OnExpandCollapse = [this](TTreeViewEx*) { ChooseStyle(Tree->SelectedId); };
    Tree->OnNodeDragOver = [this](TTreeViewEx*, int32_t style, int32_t parent) {
        return Doc && Doc->StyleList && parent < Doc->StyleList->Count() && Doc->StyleList->CanBaseOn(style, parent);
    };
    Tree->OnNodeDrop = [this](TTreeViewEx*, int32_t style, int32_t parent) {
        if (Doc && StylePanelDropStyle(*Doc, style, parent))
            UpdateMainUINow();
    };
    Tree->Box()->DragEnabled = true;
    PopupChk = new TCheckBox(this);
    PopupChk->SetParent(this);
    PopupChk->SetCaption(u"Popup descriptions");
    PopupChk->SetChecked(GeneralFlag(goStylePopupDescriptions));
    PopupChk->OnClick = [this](TObject*) { SetGeneralFlag(goStylePopupDescriptions, PopupChk->Checked()); };
    ListBox->ItemHeight = ScaleByUIFont(kItemPixels);
}

TStylePanel::~TStylePanel() { ForgetSamples(); }

bool TStylePanel::ListView() const { return GeneralFlag(goStylePanelList); }

void TStylePanel::Resize()
{
    TCustomControl::Resize();
    LayoutControls();
}

void TStylePanel::LayoutControls()
{
    const int spacing = ScaleByUIFont(4);
    const int row = ScaleByUIFont(20);
    const int radio = ScaleByUIFont(48);
    Title->SetBounds(spacing, spacing, ScaleByUIFont(80), row);
    ListRadBtn->SetBounds(ClientWidth() - spacing - radio, spacing, radio, row);
    TreeRadBtn->SetBounds(ClientWidth() - spacing - 2 * radio, spacing, radio, row);
    const bool list = ListView();
    ListRadBtn->SetChecked(list);
    TreeRadBtn->SetChecked(!list);
    const int top = spacing + row + spacing;
    const int check = ScaleByUIFont(22);
    const RECT area{0, top, ClientWidth(), std::max<int>(top + 1, ClientHeight() - check - spacing)};
    ListBox->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
    Tree->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
    ListBox->SetVisible(list);
    Tree->SetVisible(!list);
    PopupChk->SetBounds(spacing, area.bottom + spacing / 2, ClientWidth() - 2 * spacing, check);
    if (list)
        ListBox->Rebuild();
    else
        RebuildTree();
}

void TStylePanel::ApplyColors()
{
    SetColor(TColor(ToolbarColors().BarColor));
    for (TControl* c : {static_cast<TControl*>(Title), static_cast<TControl*>(TreeRadBtn),
                        static_cast<TControl*>(ListRadBtn), static_cast<TControl*>(PopupChk)})
        c->Font()->SetColor(TColor(ToolbarColors().TextColor));
    ForgetSamples();
    ListBox->Invalidate();
    Tree->Invalidate();
}

void TStylePanel::ForgetSamples()
{
    for (auto& [index, sample] : FSamples)
        if (sample.Bitmap)
            DeleteObject(sample.Bitmap);
    FSamples.clear();
}

void TStylePanel::Fill(TDoc* doc)
{
    std::vector<int32_t> styles;
    const TStyleList* list = doc ? doc->StyleList : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
        styles.push_back(i);
    std::stable_sort(styles.begin(), styles.end(), [&](int32_t a, int32_t b) {
        return Utf16ToUtf8(ShownName(*list->Style(a))) < Utf16ToUtf8(ShownName(*list->Style(b)));
    });
    const bool otherDoc = doc != Doc;
    const bool changed = styles != Styles || otherDoc;
    if (otherDoc)
        ForgetSamples();
    Styles = std::move(styles);
    Doc = doc;
    // The user's choice holds until the caret moves; otherwise the caret
    // paragraph's style is highlighted.
    int32_t style = -1;
    if (doc && list) {
        if (!doc->PanelStyle.empty())
            style = list->FindByName(doc->PanelStyle);
        // A mixed style or a caret on row ends only chooses nothing.
        if (style < 0 && !IsParAttrUndefined(doc->CurParFormat, ppStyle) && !IsAtRowEnd(*doc))
            style = GetParAttr(doc->CurParFormat, ppStyle);
    }
    const auto it = std::find(Styles.begin(), Styles.end(), style);
    const int row = it == Styles.end() ? -1 : int(it - Styles.begin());
    const bool moved = row != Selected;
    Selected = row;
    PopupChk->SetChecked(GeneralFlag(goStylePopupDescriptions));
    if (ListView()) {
        if (changed)
            ListBox->Rebuild();
        // Each document keeps its top row; the chosen style stays in view.
        if (doc) {
            int32_t& kept = PanelStateOf(*doc).StyleTop;
            int32_t top = otherDoc ? kept : ListBox->TopIndex();
            if (Selected >= 0)
                ApplyCommonScrollRule(Selected, ListBox->VisibleCount(), top);
            if (top != ListBox->TopIndex())
                ListBox->SetTopIndex(top);
            kept = ListBox->TopIndex();
        }
        ListBox->SetEnabled(!Styles.empty());
        ListBox->Invalidate();
    } else if (changed || moved) {
        // The tree keeps each document's scroll place.
        Tree->TopRowVar = doc ? &PanelStateOf(*doc).StyleTreeTop : nullptr;
        Tree->HorzOffsetVar = doc ? &PanelStateOf(*doc).StyleTreeOffset : nullptr;
        RebuildTree();
    }
}

void TStylePanel::RebuildTree()
{
    TTreeNodeEx* root = Tree->Root();
    std::vector<std::u16string> expanded;
    std::function<void(TTreeNodeEx*)> collect = [&](TTreeNodeEx* node) {
        for (int i = 0; i < node->Count(); ++i) {
            TTreeNodeEx* child = node->Child(i);
            if (child->Count() > 0 && !child->Collapsed && Doc && Doc->StyleList &&
                child->Id < Doc->StyleList->Count())
                expanded.push_back(Doc->StyleList->Style(child->Id)->Name);
            collect(child);
        }
    };
    collect(root);
    for (int i = 0; i < root->Count(); ++i)
        delete root->Child(i);
    root->Clear();
    const TStyleList* list = Doc ? Doc->StyleList : nullptr;
    if (list) {
        std::function<void(TTreeNodeEx*, int32_t)> add = [&](TTreeNodeEx* parent, int32_t index) {
            const TStyle& s = *list->Style(index);
            TTreeNodeEx* node = parent->AddChild(Utf16ToUtf8(ShownName(s)), index);
            for (int32_t child : Styles)
                if (list->Style(child)->BasedOn == index && child != index)
                    add(node, child);
            node->Collapsed = std::find(expanded.begin(), expanded.end(), s.Name) == expanded.end();
        };
        for (int32_t i : Styles) {
            const int32_t base = list->Style(i)->BasedOn;
            if (base < 0 || base >= list->Count() || base == i)
                add(root, i);
        }
    }
    Tree->ShowSelected(HighlightedStyle());
}

int32_t TStylePanel::HighlightedStyle() const
{
    return Selected >= 0 && Selected < int(Styles.size()) ? Styles[size_t(Selected)] : -1;
}

void TStylePanel::ChooseRow(int row)
{
    Selected = row >= 0 && row < int(Styles.size()) ? row : -1;
    const int32_t style = HighlightedStyle();
    if (Doc && Doc->StyleList)
        Doc->PanelStyle = style >= 0 ? Doc->StyleList->Style(style)->Name : std::u16string();
    ListBox->Invalidate();
}

void TStylePanel::ChooseStyle(int32_t style)
{
    const auto it = std::find(Styles.begin(), Styles.end(), style);
    ChooseRow(it == Styles.end() ? -1 : int(it - Styles.begin()));
    UpdateMainUINow();
}

std::u16string TStylePanel::HintOf(int row) const
{
    if (!GeneralFlag(goStylePopupDescriptions) || !Doc || !Doc->StyleList || row < 0 || row >= int(Styles.size()))
        return {};
    const TStyle& s = *Doc->StyleList->Style(Styles[size_t(row)]);
    return DescribeStyle(s, true);
}

void TStylePanel::DrawItem(int row, HDC dc, const RECT& rect)
{
    const COLORREF back = ToolbarColors().BarColor;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!Doc || Doc != GetActiveDoc() || !Doc->StyleList || row < 0 || row >= int(Styles.size()) ||
        Styles[size_t(row)] >= Doc->StyleList->Count()) {
        FillRectColor(dc, rect, back);
        return;
    }
    const int32_t index = Styles[size_t(row)];
    const TStyle& style = *Doc->StyleList->Style(index);
    TSample& sample = FSamples[index];
    TCharFormat chars{};
    TParFormat pars{};
    StyleSampleFormats(style, chars, pars);
    const std::u16string text = StyleSampleText(style);
    if (!sample.Bitmap || sample.Width != w || sample.Height != h || sample.Text != text ||
        !SameCharFormat(sample.Chars, chars) || !SameParFormat(sample.Pars, pars)) {
        if (sample.Bitmap)
            DeleteObject(sample.Bitmap);
        const COLORREF fill = MapColorToBackground(0xFFFFFF, back);
        sample = TSample{text, chars, pars, w, h, RenderStyleSample(*Doc, style, w, h, fill)};
    }
    zrv::platform::DrawBitmap(dc, rect.left, rect.top, w, h, sample.Bitmap);
    HBRUSH frame = CreateSolidBrush(ToolbarColors().FrameColor);
    const RECT outer{rect.left, rect.top, rect.right, rect.bottom};
    FrameRect(dc, &outer, frame);
    DeleteObject(frame);
    HBRUSH inner = CreateSolidBrush(row == Selected ? MapColorToBackground(0xFF0000, back) : back);
    const RECT in{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    FrameRect(dc, &in, inner);
    DeleteObject(inner);
}

// ---- the board's tool and the slots --------------------------------------------------------------

namespace {

TWinControl* CreateStylesPanel(TWinControl* host)
{
    auto* panel = NewToolPanel<TStylePanel>(host);
    panel->ApplyColors();
    return panel;
}

void RefreshStylesTool(TWinControl* control)
{
    auto* panel = static_cast<TStylePanel*>(control);
    // A new tree between a node's button-down and button-up would drop
    // the pressed node, and with it the click or the drag.
    if (panel->Tree->Visible() && panel->Tree->Box()->PressedLink())
        return;
    panel->SetColor(TColor(ToolbarColors().BarColor));
    panel->Fill(GetActiveDoc());
}

// The panel's style in the active document, -1 when none.
int32_t PanelStyle()
{
    TStylePanel* panel = ThePanel();
    TDoc* doc = GetActiveDoc();
    return panel && doc && panel->Doc == doc ? panel->HighlightedStyle() : -1;
}

void AfterChange()
{
    if (TStylePanel* panel = ThePanel())
        panel->Fill(GetActiveDoc());
    RefreshMainUI();
}

} // namespace

void InstallStylesPanel()
{
    InstallStylePanelCommands();
    DocEvents.FormatsChanged.Subscribe(FormatsChanged);
    DocEvents.Closing.Subscribe(Closing);
    TBoardToolClass& tool = BoardToolClass(ctStyles);
    tool.Create = CreateStylesPanel;
    tool.Refresh = RefreshStylesTool;
    tool.ApplyColors = [](TWinControl* panel) { static_cast<TStylePanel*>(panel)->ApplyColors(); };
    TFormatBandHooks& f = FormatBandHooks();
    f.HighlightedPanelStyle = PanelStyle;
    f.KeepPanelStyleHighlighted = AfterChange;
    f.StylePanelCommand = [](int32_t id) {
        TDoc* doc = GetActiveDoc();
        if (!doc)
            return;
        if (id != cmNewStyle && id != cmModifyStyle && id != cmImportStyles) {
            ReportNotAvailable(id);
            return;
        }
        if (StylePanelEditStyle(*doc, id, PanelStyle()))
            AfterChange();
    };
    f.StylePanelDelete = [] {
        TDoc* doc = GetActiveDoc();
        if (doc && StylePanelDeleteStyle(*doc, PanelStyle()))
            AfterChange();
    };
    f.StylePanelSelect = [] {
        TDoc* doc = GetActiveDoc();
        if (const int32_t style = PanelStyle(); doc && style >= 0)
            SelectParagraphsOfStyle(*doc, style);
    };
}
