// The Format Palette tool of the side panel.
#include "shell/FormatPalettePanel.h"

#include <algorithm>
#include <cwctype>

#include "commands/Command.h"
#include "commands/FormatPalette.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Imaging.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/Main.h"
#include "shell/StylesPanel.h"

using zrv::platform::Utf8ToUtf16;

namespace {

constexpr int kItemPixels = 34;
constexpr int32_t ImageMoveUp = 1000000028, ImageMoveDown = 1000000029;

TFormatPalManager* ThePanel() { return dynamic_cast<TFormatPalManager*>(ToolPanel(ctFormatPalette)); }

bool PopupDescriptions()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g && (g->Flags & goStylePopupDescriptions);
}

void Frame(HDC dc, const RECT& r, int inset, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    const RECT in{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    FrameRect(dc, &in, brush);
    DeleteObject(brush);
}

} // namespace

// ---- drawing ---------------------------------------------------------------------------------------

void PaletteSampleFormats(const TFormatPalette& palette, int item, TCharFormat& chars, TParFormat& pars)
{
    TCharFormat own;
    TParFormat ownPars;
    palette.ItemFormats(item, own, ownPars);
    const int32_t arial = FontManager ? FontManager->FindFont(u"Arial", 0)->Handle : DefaultCharFormat[cpFont];
    chars = DefaultCharFormat;
    chars[cpFont] = arial;
    chars[cpSize] = 22;
    for (int k = 0; k < CharPropCount; ++k)
        if (own[k] != PropUndefined)
            chars[k] = own[k];
    if (IsSymbolFontHandle(chars[cpFont]))
        chars[cpFont] = arial;
    chars[cpSize] = std::clamp(chars[cpSize], int32_t(8), int32_t(28));
    chars[cpLanguage] = PropUndefined;
    pars = DefaultParFormat;
    if (!IsParAttrUndefined(ownPars, ppBorders) && GetParAttr(ownPars, ppBorders) > 0)
        CopyParAttr(pars, ppBorders, ownPars);
    if (!IsParAttrUndefined(ownPars, ppShading))
        CopyParAttr(pars, ppShading, ownPars);
}

int DrawPaletteItem(TFormatPalette& palette, int item, HDC dc, const RECT& rect, int inset, bool withHotKey,
                    bool inBrush, bool selected)
{
    const COLORREF back = ToolbarColors().BarColor;
    const TStyle* style = palette.Item(item);
    if (!style) {
        if (dc)
            FillRectColor(dc, rect, back);
        return 0;
    }
    std::u16string text = style->Name;
    if (withHotKey && style->HotKey)
        text = Format(u"%s (%s)", {text, HotKeyToText(uint32_t(style->HotKey))});
    TCharFormat chars;
    TParFormat pars;
    PaletteSampleFormats(palette, item, chars, pars);
    if (!dc)
        return FormatSampleWidth(text, chars, pars);
    const int w = rect.right - rect.left - 4, h = rect.bottom - rect.top - 4;
    FillRectColor(dc, rect, back);
    if (w > 0 && h > 0) {
        // The text starts 10 pixels from the item's edge.
        HBITMAP sample = RenderFormatSample(nullptr, text, chars, pars, 8, w, h, MapColorToBackground(0xFFFFFF, back));
        zrv::platform::DrawBitmap(dc, rect.left + 2, rect.top + 2, w, h, sample);
        DeleteObject(sample);
    }
    Frame(dc, rect, 1, ToolbarColors().FrameColor);
    if (inBrush)
        for (int i = 0; i < 3; ++i)
            Frame(dc, rect, i, MapColorToBackground(0x0000FF, back));
    else if (selected)
        Frame(dc, rect, inset, MapColorToBackground(0xFF0000, back));
    else
        Frame(dc, rect, 0, back);
    return 0;
}

// ---- the list --------------------------------------------------------------------------------------

TFormatPalListBox::TFormatPalListBox(TFormatPalManager* owner) : TPanelListBox(owner), Manager(owner)
{
    ShowHint = true;
    OnMouseMove = [this](TObject*, TShiftState, int, int y) { Hint = Manager->HintOf(ItemAt(y)); };
}

int TFormatPalListBox::ItemCount() const { return Manager->Palette().Count(); }

int TFormatPalListBox::SelectedItem() const { return Manager->Palette().Selected; }

void TFormatPalListBox::ChooseItem(int index)
{
    TFormatPalette& p = Manager->Palette();
    p.Selected = index;
    Invalidate();
    if (GetCommandManager()->MouseToolMode == mtFormatBrush)
        UsePaletteItem(index);
}

void TFormatPalListBox::DrawItem(int index, HDC dc, const RECT& rect)
{
    TFormatPalette& p = Manager->Palette();
    const bool brush = GetCommandManager()->MouseToolMode == mtFormatBrush;
    DrawPaletteItem(p, index, dc, rect, 1, false, brush && p.IsInBrush(index), !brush && index == p.Selected);
}

void TFormatPalListBox::ActivateItem()
{
    TFormatPalette& p = Manager->Palette();
    if (!p.Item(p.Selected)) {
        ToolbarServices().FocusActiveDocument();
        return;
    }
    if (GetCommandManager()->MouseToolMode == mtFormatBrush)
        return;
    TDoc* doc = GetCommandTargetDoc();
    ExecuteCommand(doc && HasSelection(*doc) ? cmApplyPaletteFormat : cmBrushFromPaletteFormat);
}

// ---- the panel -------------------------------------------------------------------------------------

TFormatPalManager::TFormatPalManager(TComponent* owner) : TCustomControl(owner)
{
    Title = new TLabel(this);
    Title->SetParent(this);
    Title->SetCaption(u"Formats:");
    Title->Font()->SetStyle(fsBold);
    ListBox = new TFormatPalListBox(this);
    ListBox->SetParent(this);
    ListBox->ItemHeight = ScaleByUIFont(kItemPixels);
    PopupChk = new TCheckBox(this);
    PopupChk->SetParent(this);
    PopupChk->SetCaption(u"Popup descriptions");
    PopupChk->SetChecked(PopupDescriptions());
    PopupChk->OnClick = [this](TObject*) {
        if (TGeneralOptions* g = LiveOptions().General)
            g->Flags = PopupChk->Checked() ? g->Flags | goStylePopupDescriptions : g->Flags & ~goStylePopupDescriptions;
        ListBox->Invalidate();
    };
    auto button = [this](int32_t image, const char16_t* hint, int delta) {
        auto* b = new TBoardHeaderButton(this);
        b->ImageId = image;
        b->Hint = hint;
        b->ShowHint = true;
        b->SetParent(this);
        b->OnClick = [this, delta](TObject*) { MoveSelected(delta); };
        return b;
    };
    UpBtn = button(ImageMoveUp, u"Move highlighted format up", -1);
    DownBtn = button(ImageMoveDown, u"Move highlighted format down", 1);
    Palette().Changed = [] {
        if (TFormatPalManager* panel = ThePanel())
            panel->Rebuild();
        InvalidateMainUI();
    };
}

TFormatPalette& TFormatPalManager::Palette() const { return GetFormatPalette(); }

void TFormatPalManager::Resize()
{
    TCustomControl::Resize();
    LayoutControls();
}

void TFormatPalManager::LayoutControls()
{
    const int spacing = ScaleByUIFont(4);
    const int row = ScaleByUIFont(20);
    const int button = ScaleByDpi(22);
    Title->SetBounds(spacing, spacing, ClientWidth() - 2 * spacing, row);
    const int top = spacing + row + spacing;
    ListBox->SetBounds(0, top, ClientWidth(), std::max(1, ClientHeight() - top - button - 2 * spacing));
    const int checkTop = ListBox->Top() + ListBox->Height() + 3 * spacing;
    const int check = ScaleByUIFont(20);
    PopupChk->SetBounds(spacing, checkTop, std::max(1, ClientWidth() - 3 * spacing - 2 * button), check);
    const int buttonTop = checkTop + (check - button) / 2;
    DownBtn->SetBounds(ClientWidth() - spacing - button, buttonTop, button, button);
    UpBtn->SetBounds(ClientWidth() - 2 * (spacing + button) + spacing, buttonTop, button, button);
    ListBox->Rebuild();
}

void TFormatPalManager::ApplyColors()
{
    SetColor(TColor(ToolbarColors().BarColor));
    for (TControl* c : {static_cast<TControl*>(Title), static_cast<TControl*>(PopupChk)})
        c->Font()->SetColor(TColor(ToolbarColors().TextColor));
    ListBox->Invalidate();
    UpBtn->Invalidate();
    DownBtn->Invalidate();
}

void TFormatPalManager::Rebuild()
{
    const int top = ListBox->TopIndex();
    ListBox->Rebuild();
    ListBox->SetTopIndex(top);
    const int selected = Palette().Selected;
    if (selected >= 0 && (selected < ListBox->TopIndex() || selected >= ListBox->TopIndex() + ListBox->VisibleCount()))
        ListBox->SetTopIndex(selected);
}

std::u16string TFormatPalManager::HintOf(int item) const
{
    const TStyle* style = Palette().Item(item);
    if (!PopupDescriptions() || !style)
        return {};
    std::u16string text = Utf8ToUtf16(style->Describe(false));
    if (!text.empty())
        text[0] = char16_t(std::towupper(wint_t(text[0])));
    if (style->HotKey)
        text = Format(u"%s (%s)", {text, HotKeyToText(uint32_t(style->HotKey))});
    return text;
}

void TFormatPalManager::MoveSelected(int delta)
{
    if (Palette().MoveItem(Palette().Selected, delta))
        InvalidateMainUI();
}

void InstallFormatPalettePanel()
{
    // The toolbar's drop-down of the Format Brush shows the items as the panel does.
    ToolbarServices().DrawPaletteItem = [](TFormatPalette& p, int item, HDC dc, const RECT& r, bool hot) {
        return DrawPaletteItem(p, item, dc, r, 0, true, GetCommandManager()->MouseToolMode == mtFormatBrush && p.IsInBrush(item), hot);
    };
    TBoardToolClass& tool = BoardToolClass(ctFormatPalette);
    tool.Create = [](TWinControl* host) -> TWinControl* {
        auto* panel = NewToolPanel<TFormatPalManager>(host);
        panel->ApplyColors();
        return panel;
    };
    tool.Refresh = [](TWinControl* control) {
        auto* panel = static_cast<TFormatPalManager*>(control);
        panel->SetColor(TColor(ToolbarColors().BarColor));
        // The Styles panel sets the same option.
        panel->PopupChk->SetChecked(PopupDescriptions());
        panel->ListBox->Invalidate();
        const int selected = panel->Palette().Selected, count = panel->Palette().Count();
        panel->UpBtn->SetEnabled(selected > 0 && selected < count);
        panel->DownBtn->SetEnabled(selected >= 0 && selected < count - 1);
    };
    tool.ApplyColors = [](TWinControl* panel) { static_cast<TFormatPalManager*>(panel)->ApplyColors(); };
}
