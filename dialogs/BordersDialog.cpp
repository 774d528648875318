#include "dialogs/BordersDialog.h"

#include "foundation/CharFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Pen.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

const int32_t BorderWidths[BorderWidthCount] = {5, 10, 15, 20, 30, 45, 60, 90, 120};
const char16_t* const BorderWidthTexts[BorderWidthCount] = {u"\u00BC pt",   u"\u00BD pt", u"\u00BE pt",
                                                            u"1 pt",        u"1 \u00BD pt", u"2 \u00BC pt",
                                                            u"3 pt",        u"4 \u00BD pt", u"6 pt"};

int BorderWidthIndex(int32_t twips)
{
    for (int i = 0; i < BorderWidthCount; ++i)
        if (BorderWidths[i] == twips)
            return i;
    return -1;
}

TComboBox* NewBorderWidthList(TComponent* owner, TWinControl* parent)
{
    auto* box = new TComboBox(owner);
    box->Style = csDropDownList;
    box->ItemHeight = ScaleByUIFont(28);
    box->DropDownCount = BorderWidthCount;
    box->OnDrawItem = [box](int i, HDC dc, const RECT& r, UINT state) { DrawBorderWidthItem(box, i, dc, r, state); };
    box->SetParent(parent);
    box->SetItems(std::vector<std::u16string>(BorderWidthTexts, BorderWidthTexts + BorderWidthCount));
    return box;
}

void TintHighlight(HDC dc, const RECT& r, int width, int height)
{
    const COLORREF hi = ColorToRGB(clHighlight);
    for (int y = std::max<int>(0, r.top); y < std::min<int>(height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(width, r.right); ++x) {
            const COLORREF p = GetPixel(dc, x, y);
            auto channel = [&](int shift) {
                const int hc = int((hi >> shift) & 0xFF), pc = int((p >> shift) & 0xFF);
                return std::clamp(hc - (255 - pc) * 2 / 3, 0, 255) << shift;
            };
            SetPixel(dc, x, y, COLORREF(channel(0) | channel(8) | channel(16)));
        }
}

// ---- the controls around a preview ----------------------------------------------------------------------

namespace {

TColorPalComboBox* NewColorList(TComponent* owner, TWinControl* parent, const std::u16string& special, TColor sample)
{
    auto* box = new TColorPalComboBox(owner);
    box->SetParent(parent);
    box->SetSpecial(0, ColorAutomatic, special, sample);
    return box;
}

}

TColorPalComboBox* NewShadingColorList(TComponent* owner, TWinControl* parent)
{
    return NewColorList(owner, parent, u"(None)", clWindow);
}

void MakeBorderControls(TBorderControls& c, TComponent* owner, TWinControl* parent, char16_t inside,
                        TBorderControlEvents events)
{
    c.WidthList = NewBorderWidthList(owner, parent);
    c.ColorList = NewColorList(owner, parent, u"Auto", clWindowText);

    c.Preview = new TPaintBox(owner);
    c.Preview->SetParent(parent);
    c.Preview->ShowHint = true;
    c.Preview->OnPaint = [paint = std::move(events.Paint)](TObject*) { paint(); };
    c.Preview->OnMouseDown = [down = std::move(events.MouseDown)](TObject*, TMouseButton b, TShiftState, int x, int y) {
        down(b, x, y);
    };
    c.Preview->OnMouseMove = [move = std::move(events.MouseMove)](TObject*, TShiftState, int x, int y) { move(x, y); };
    c.Preview->OnMouseUp = [up = std::move(events.MouseUp)](TObject*, TMouseButton b, TShiftState, int x, int y) {
        up(b, x, y);
    };

    const char16_t* hints[4] = {u"Remove all borders", u"Set inside borders", u"Set outside borders",
                                u"Set all borders"};
    const char16_t glyphs[4] = {u'\u25A1', inside, u'\u25A3', u'\u25A6'};
    for (int i = 0; i < 4; ++i) {
        auto* b = new TSpeedButton(owner);
        b->SetParent(parent);
        b->Hint = hints[i];
        b->ShowHint = true;
        b->SetCaption(std::u16string(1, glyphs[i]));
        b->OnClick = [click = events.PresetClick, i](TObject*) { click(i); };
        c.Presets[i] = b;
    }

    c.Menu = new TPopupMenu(owner);
    const char16_t* captions[5] = {u"Copy Border", u"Copy All Borders", u"-", u"Paste Border", u"Paste All Borders"};
    for (int i = 0; i < 5; ++i) {
        c.MenuItems[i] = new TMenuItem(c.Menu);
        c.MenuItems[i]->Caption = captions[i];
        c.MenuItems[i]->OnClick = [click = events.MenuClick, i](TObject*) { click(i); };
        c.Menu->Items()->Add(c.MenuItems[i]);
    }
}

int BorderPresetSide() { return (ScaleByUIFont(25) / 2) * 2 + 1; }

void PlaceBorderPresets(const TBorderControls& c, int gap)
{
    const int side = BorderPresetSide();
    const TPaintBox& preview = *c.Preview;
    const int x0 = preview.Left() + (preview.Width() - 7 * side) / 2;
    for (int i = 0; i < 4; ++i)
        c.Presets[i]->SetBounds(x0 + 2 * i * side, preview.Top() + preview.Height() + gap, side, side);
}

int BorderStripAt(const RECT* strips, int count, int current, int x, int y)
{
    auto inside = [&](const RECT& r, int grow) {
        return r.right > r.left && x >= r.left - grow && x < r.right + grow && y >= r.top - grow &&
               y < r.bottom + grow;
    };
    if (current >= 0 && current < count && inside(strips[current], 1))
        return current;
    for (int i = 0; i < count; ++i)
        if (inside(strips[i], 0))
            return i;
    return NoSide;
}

// ---- the shared width list -------------------------------------------------------------------------------

void DrawBorderWidthItem(TComboBox* box, int index, HDC dc, const RECT& r, UINT state)
{
    const COLORREF text = FillOwnerDrawnRow(dc, r, state);
    if (index < 0 || index >= BorderWidthCount)
        return;
    (void)box;
    // The texts line up at their right end, at the widest one's width.
    int widest = 0;
    for (const char16_t* t : BorderWidthTexts) {
        SIZE s{};
        GetTextExtentPoint32W(dc, t, int(std::char_traits<char16_t>::length(t)), &s);
        widest = std::max<int>(widest, s.cx);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    RECT t{r.left + 2, r.top, r.left + 2 + widest, r.bottom};
    DrawTextW(dc, BorderWidthTexts[index], -1, &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    const int thick = std::max(1, int(TwipsToPixels(BorderWidths[index])));
    const int top = (r.top + r.bottom - thick) / 2;
    RECT bar{t.right + 15, top, std::max<int>(t.right + 16, r.right - 10), top + thick};
    FillRectColor(dc, bar, text);
}

// ---- the spacing dialog -------------------------------------------------------------------------------------

class TBorderSpaceForm : public TFormatDlgForm {
public:
    explicit TBorderSpaceForm(const int32_t distances[4]) : TFormatDlgForm(nullptr, u"Border Spacing", 226100)
    {
        const char16_t* captions[4] = {u"&Left:", u"&Top:", u"&Right:", u"&Bottom:"};
        TLayoutGrid grid(ScaleByUIFont(6));
        grid.Add(NewLabel(this, u"Distance from text:"), 0, 0, 1, 4);
        for (int i = 0; i < 4; ++i) {
            Edits[i] = NewNumber(this, i, 0, 3100, 2, u" pt", 100);
            Edits[i]->SetValue(std::clamp(distances[i] * 5, 0, 3100));
            AddLabelled(grid, captions[i], Edits[i], 1 + i / 2, (i % 2) * 2, 1, 1, ScaleByUIFont(80));
        }
        PlaceContent(grid);
        SetActiveControl(Edits[0]);
    }
    void ButtonRowClick(TObject* sender) override
    {
        TFormatDlgForm::ButtonRowClick(sender);
        if (ModalResult == mrOk && !ValidateEdits(false))
            ModalResult = mrNone;
    }
    TValEdit* Edits[4] = {};
};

bool ShowBorderSpacingDialog(int32_t distances[4])
{
    std::unique_ptr<TBorderSpaceForm> f(new TBorderSpaceForm(distances));
    if (ShowDialog(*f) != mrOk)
        return false;
    for (int i = 0; i < 4; ++i)
        distances[i] = int32_t(std::lround(f->Edits[i]->Value() / 5.0));
    return true;
}


// ---- the borders dialog --------------------------------------------------------------------------------------

TBorderForm::TBorderForm(int32_t borderSet, int32_t shading, bool undefinedAllowed)
    : TFormatDlgForm(nullptr, u"Paragraph Borders & Shading", 226100), Edit(borderSet, undefinedAllowed)
{
    MakeBorderControls(BorderControls, this, this, u'\u2261',
                       {[this] { PaintBoxPaint(); }, [this](TMouseButton b, int x, int y) { PaintBoxMouseDown(b, x, y); },
                        [this](int x, int y) { PaintBoxMouseMove(x, y); },
                        [this](TMouseButton b, int x, int y) { PaintBoxMouseUp(b, x, y); },
                        [this](int i) { PresetClick(i); }, [this](int i) { MenuClick(i); }});
    SpaceBtn = NewButton(this, u"Border &Spacing...");
    SpaceBtn->SetWidth(ScaleByUIFont(110));
    SpaceBtn->OnClick = [this](TObject*) { SpaceBtnClick(); };
    ShadingCmbBox = NewShadingColorList(this, this);
    ShadingCmbBox->SetColor32(shading == PropUndefined ? ColorNone : shading);
    ShadingCmbBox->OnChange = [this](TObject*) { BorderControls.Preview->Invalidate(); };

    // The current width and colour come from the left border.
    if (!Edit.IsDefined(0) || Edit.Style(0) == 255) {
        BorderControls.WidthList->SetItemIndex(1);
        BorderControls.ColorList->SetColor32(ColorAutomatic);
    } else {
        const int i = BorderWidthIndex(Edit.Width(0));
        BorderControls.WidthList->SetItemIndex(i >= 0 ? i : 1);
        BorderControls.ColorList->SetColor32(Edit.Color(0));
    }

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"Border &width to apply:", BorderControls.WidthList, 0, 0, 1, 1, ScaleByUIFont(150),
                     ScaleByUIFont(24));
    AddLabelledAbove(grid, u"Border &color to apply:", BorderControls.ColorList, 2, 0, 1, 1, ScaleByUIFont(150));
    grid.Add(SpaceBtn, 4, 0, 1, 1, 0, 0, false);
    AddLabelledAbove(grid, u"Sha&ding:", ShadingCmbBox, 5, 0, 1, 1, ScaleByUIFont(150));
    grid.SetRowStretch(7, 1);
    grid.Add(NewLabel(this, u"Click below to apply borders:"), 0, 1);
    grid.Add(BorderControls.Preview, 1, 1, 7, 1, ScaleByUIFont(200), ScaleByUIFont(170));
    grid.AddSpace(8, 1, 0, BorderPresetSide());
    PlaceContent(grid);
    PlaceBorderPresets(BorderControls, ScaleByUIFont(4));
    BorderControls.WidthList->OnChange = [this](TObject*) {};
    Redraw();
}

int32_t TBorderForm::CurrentWidth() const
{
    const int i = BorderControls.WidthList->ItemIndex();
    return BorderWidths[i >= 0 ? i : 1];
}

int32_t TBorderForm::CurrentColor() const
{
    const int32_t c = BorderControls.ColorList->Color32();
    return c == ColorNone ? ColorAutomatic : c;
}

void TBorderForm::ApplyToSides(uint8_t clearSides, uint8_t setSides)
{
    Edit.ApplyToSides(clearSides, setSides, false, CurrentWidth(), CurrentColor());
    Redraw();
}

void TBorderForm::PresetClick(int preset)
{
    switch (preset) {
    case 0: ApplyToSides(SidesAll, 0); break;
    case 1: ApplyToSides(SidesOutside, SideBetween); break;
    case 2: ApplyToSides(SideBetween, SidesOutside); break;
    default: ApplyToSides(0, SidesAll); break;
    }
}

void TBorderForm::ClickSide(int side, DWORD heldMs)
{
    int32_t width = 0, color = 0;
    if (Edit.ClickSide(side, heldMs, CurrentWidth(), CurrentColor(), width, color)) {
        const int i = BorderWidthIndex(width);
        if (i >= 0)
            BorderControls.WidthList->SetItemIndex(i);
        BorderControls.ColorList->SetColor32(color);
    }
    BorderControls.Preview->Hint = Edit.Hint(HotSide);
    Redraw();
}

void TBorderForm::MenuClick(int item)
{
    switch (item) {
    case 0: Edit.CopyBorder(HotSide); break;
    case 1: Edit.CopyAllBorders(); break;
    case 3: Edit.PasteBorder(HotSide); break;
    case 4: Edit.PasteAllBorders(); break;
    default: break;
    }
    BorderControls.Preview->Hint = Edit.Hint(HotSide);
    Redraw();
}

void TBorderForm::UpdateMenu()
{
    BorderControls.MenuItems[0]->Enabled = Edit.CanCopyBorder(HotSide);
    BorderControls.MenuItems[3]->Enabled = Edit.CanPasteBorder(HotSide);
    BorderControls.MenuItems[4]->Enabled = Edit.CanPasteAllBorders();
}

int TBorderForm::SideAt(int x, int y) const { return BorderStripAt(HotRects, 5, HotSide, x, y); }

void TBorderForm::PaintBoxMouseDown(TMouseButton button, int x, int y)
{
    if (button == mbLeft)
        PressTime = GetTickCount();
    PaintBoxMouseMove(x, y);
}

void TBorderForm::PaintBoxMouseMove(int x, int y)
{
    const int side = SideAt(x, y);
    if (side != HotSide) {
        HotSide = uint8_t(side);
        BorderControls.Preview->Hint = Edit.Hint(side);
        Redraw();
    }
}

void TBorderForm::PaintBoxMouseUp(TMouseButton button, int x, int y)
{
    PaintBoxMouseMove(x, y);
    if (button == mbLeft) {
        ClickSide(HotSide, GetTickCount() - PressTime);
    } else if (button == mbRight) {
        UpdateMenu();
        const POINT p = BorderControls.Preview->ClientToScreen(POINT{x, y});
        BorderControls.Menu->Popup(p.x, p.y);
    }
}

void TBorderForm::SpaceBtnClick()
{
    int32_t d[4] = {Edit.Spacing(0), Edit.Spacing(1), Edit.Spacing(2), Edit.Spacing(3)};
    if (!ShowBorderSpacingDialog(d))
        return;
    for (int i = 0; i < 4; ++i)
        Edit.SetSpacing(i, d[i]);
    // The border between paragraphs keeps the top distance.
    Edit.SetSpacing(4, d[1]);
    Redraw();
}

void TBorderForm::Redraw()
{
    SpaceBtn->SetEnabled(Edit.SpacingEnabled());
    BorderControls.Preview->Invalidate();
}

void TBorderForm::PaintBoxPaint()
{
    const int w = BorderControls.Preview->Width(), h = BorderControls.Preview->Height();
    HDC dc = BorderControls.Preview->Canvas()->Handle();
    const int32_t shading = ShadingCmbBox->Color32();
    Edit.DrawPreview(dc, w, h, shading == ColorNone ? ColorAutomatic : shading, HotRects);
    // The side under the mouse is tinted with the highlight colour.
    if (HotSide < 5)
        TintHighlight(dc, HotRects[HotSide], w, h);
    RECT frame{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(ColorToRGB(clGrayText));
    FrameRect(dc, &frame, b);
    DeleteObject(b);
}

bool TBorderForm::Result(int32_t& borderSet, int32_t& shading) const
{
    const int32_t shade = ShadingCmbBox->Color32();
    if (!Edit.Result(borderSet, shade != ColorNone))
        return false;
    shading = shade != ColorNone ? shade : PropUndefined;
    return true;
}

bool ShowBordersDialog(int32_t& borderSet, int32_t& shading, bool undefinedAllowed)
{
    std::unique_ptr<TBorderForm> f(new TBorderForm(borderSet, shading, undefinedAllowed));
    if (ShowDialog(*f) != mrOk)
        return false;
    return f->Result(borderSet, shading);
}
