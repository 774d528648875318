/*
 * Shows the program's colour palette as a grid of buttons, lets the user pick or add colours, and
 * edits the palette in a dialog. The palette is one vector in the options holder, whose first
 * entry is reserved and skipped by both the grid and the editor. TColorPal rebuilds its buttons
 * from that vector and from CurrentColor, then reports through callbacks: the drop-down form uses
 * them to resize itself and return the focus, the combo box to close and repaint. The edit dialog
 * works on its own copy, which replaces the palette only after OK.
 */
#include "foundation/ColorPal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/Colors.h"
#include "foundation/ListRows.h"
#include "foundation/DialogWatch.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Layout.h"

const std::vector<uint32_t>& DefaultColorPalette() { return BuiltInPalette(); }

// Returns the live vector of the options holder, which must exist. An empty one gets the automatic
// colour as entry 0, so callers may take begin() + 1 without a check.
std::vector<uint32_t>& ProgramColorPalette()
{
    std::vector<uint32_t>& pal = GetOptionsHolder()->ColPal;
    if (pal.empty())
        pal.push_back(uint32_t(ColorAutomatic));
    return pal;
}

namespace {

std::u16string ColorName(int32_t color)
{
    if (ColorManager)
        return ColorManager->GetColorName(COLORREF(color));
    if (color == ColorAutomatic)
        return u"Auto";
    // Red is the lowest byte: 0xFF8000 gives "RGB(0,128,255)".
    char buf[40];
    std::snprintf(buf, sizeof buf, "RGB(%d,%d,%d)", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return std::u16string(buf, buf + std::strlen(buf));
}

// A pixel metric at 96 dpi scaled to the screen.
int ScaledPixels(int n) { return std::max(1, n * std::max<int32_t>(96, ScreenUnits.ResolutionUnscaled) / 96); }

// Draws a one-pixel frame and fills the area inside it. Each brush is deleted after use because
// GDI objects are not released by themselves.
void FrameSquare(HDC dc, const RECT& r, COLORREF fill)
{
    HBRUSH frame = CreateSolidBrush(ColorToRGB(clBtnShadow));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &inner, b);
    DeleteObject(b);
}

// The colour a sample is painted in: the automatic colour in its display colour.
COLORREF SampleColor(int32_t color, int32_t display) { return ColorToRGB(color == ColorAutomatic ? display : color); }

// A cell of the grid: a framed square of its colour.
class TColorCell : public TSpeedButton {
public:
    TColorCell(TComponent* owner, int32_t color) : TSpeedButton(owner), Color32(color) {}
    int32_t Color32;

protected:
    void Paint() override
    {
        // The text is emptied before the inherited painting so that no caption appears under the
        // square.
        FText.clear();
        TSpeedButton::Paint();
        const int side = ScaleByUIFont(15);
        RECT r{(FWidth - side) / 2, (FHeight - side) / 2, 0, 0};
        r.right = r.left + side;
        r.bottom = r.top + side;
        // The automatic colour has no RGB value of its own here, so the window text colour stands
        // for it.
        FrameSquare(FCanvas.Handle(), r, ColorToRGB(Color32 == ColorAutomatic ? int32_t(clWindowText) : Color32));
    }
};

// A special button: a sample square at its left and its caption.
class TSpecialButton : public TSpeedButton {
public:
    // The colour is what choosing the button yields, while display only affects the sample: it
    // replaces the automatic colour there, or suppresses the square when it is ColorNoSample.
    TSpecialButton(TComponent* owner, int32_t color, int32_t display, std::u16string caption)
        : TSpeedButton(owner), Color32(color), Display(display), Label(std::move(caption))
    {
    }
    int32_t Color32, Display;
    std::u16string Label;

protected:
    void Paint() override
    {
        FText.clear();
        TSpeedButton::Paint();
        const int inset = ScaledPixels(2);
        RECT r{inset, inset, FWidth - inset, FHeight - inset};
        HDC dc = FCanvas.Handle();
        HBRUSH frame = CreateSolidBrush(ColorToRGB(clBtnShadow));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
        RECT text = r;
        if (Display != ColorNoSample) {
            const int side = r.bottom - r.top - 4;
            RECT sample{r.left + 2, r.top + 2, r.left + 2 + side, r.top + 2 + side};
            FrameSquare(dc, sample, SampleColor(Color32, Display));
            // The caption is centred in what remains to the right of the sample; without a sample
            // it is centred in the whole frame.
            text.left = sample.right;
        }
        FCanvas.Brush.SetStyle(bsClear);
        FCanvas.Font.SetColor(clBtnText);
        FCanvas.DrawText(Label, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
};

// The add-custom button's glyph: a small triangle pointing up.
class TAddCustomButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;

protected:
    void Paint() override
    {
        FText.clear();
        TSpeedButton::Paint();
        int size = ScaledPixels(7);
        // An odd size gives the triangle a single-pixel tip and equal sides: size 7 draws rows of
        // 1, 3, 5 and 7 pixels.
        if (size % 2 == 0)
            ++size;
        const int x0 = (FWidth - size) / 2, y0 = (FHeight - (size + 1) / 2) / 2;
        const COLORREF c = ColorToRGB(clBtnText);
        for (int row = 0; row <= size / 2; ++row)
            for (int x = size / 2 - row; x <= size / 2 + row; ++x)
                SetPixel(FCanvas.Handle(), x0 + x, y0 + row, c);
    }
};

} // namespace

// ---- TColorPal ------------------------------------------------------------------------------------------

TColorPal::TColorPal(TComponent* AOwner) : TCustomControl(AOwner)
{
    // The separator, label and add button stay hidden until Rebuild finds a current colour outside
    // the palette. These controls and the two lower buttons live as long as the palette; only the
    // cells and special buttons are replaced.
    Separator = new TBevel(this);
    Separator->Shape = bsTopLine;
    Separator->SetParent(this);
    Separator->SetVisible(false);
    CustomLbl = new TLabel(this);
    CustomLbl->SetParent(this);
    CustomLbl->SetCaption(u"Custom color:");
    CustomLbl->SetVisible(false);
    AddCustomBtn = new TAddCustomButton(this);
    AddCustomBtn->SetParent(this);
    AddCustomBtn->Hint = u"Permanently add the custom color to the color palette for later use";
    AddCustomBtn->ShowHint = true;
    AddCustomBtn->SetVisible(false);
    AddCustomBtn->OnClick = [this](TObject*) { AddCustomClick(); };
    MoreBtn = new TButton(this);
    MoreBtn->SetParent(this);
    MoreBtn->SetCaption(u"More Colors...");
    MoreBtn->OnClick = [this](TObject*) { MoreColorsClick(); };
    CustomizeBtn = new TButton(this);
    CustomizeBtn->SetParent(this);
    CustomizeBtn->SetCaption(u"Customize...");
    CustomizeBtn->OnClick = [this](TObject*) { CustomizeClick(); };
}

TColorPal::~TColorPal() { FreeButtons(); }

// Leaves Cells empty and both special pointers null, so it can be called repeatedly and UpdateDown
// meets no deleted button.
void TColorPal::FreeButtons()
{
    for (TSpeedButton* b : Cells)
        delete b;
    Cells.clear();
    for (TSpeedButton*& b : SpecialButtons) {
        delete b;
        b = nullptr;
    }
}

// Lays everything out anew from the palette, CurrentColor and the special settings. It deletes the
// old cells, so it must not run from within a cell's own click handler, and that includes handlers
// of OnChange reached through ChooseColor.
void TColorPal::Rebuild()
{
    const std::vector<uint32_t>& all = ProgramColorPalette();
    // A copy, since the custom colour may be appended below without entering the stored palette.
    std::vector<int32_t> colors(all.begin() + 1, all.end());
    const bool shown[2] = {ShowSpecial1 != 0, ShowSpecial2 != 0};
    // Only a special button that is shown can claim the current colour; a hidden one does not keep
    // it from becoming custom.
    const bool isSpecial = (shown[0] && CurrentColor == SpecialColors[0]) || (shown[1] && CurrentColor == SpecialColors[1]);
    const bool custom = CurrentColor != ColorNone && !isSpecial &&
                        std::find(colors.begin(), colors.end(), CurrentColor) == colors.end();
    FCustom = custom ? CurrentColor : ColorNone;

    const int c = ScaleByUIFont(21);
    // Eight cells to a row, rounded up: 40 colours take 5 rows, 41 take 6. It is computed before
    // the custom colour is appended, which has a row of its own.
    const int rows = (int(colors.size()) + 7) / 8;
    const int specials = int(shown[0]) + int(shown[1]);
    // The height must agree with the positions below. With c = 21, one special button, 40 colours
    // and no custom colour it is 25 + 21 * 6 + 18 = 169; the grid then ends at 7 + 25 + 105 = 137,
    // just where the lower buttons begin.
    SetBounds(Left(), Top(), 8 * c + 14,
              specials * (c + 4) + (custom ? 2 * c / 3 : 0) + c * (rows + int(custom) + 1) + 18);
    FreeButtons();

    int row = 0;
    for (int i = 0; i < 2; ++i) {
        if (!shown[i])
            continue;
        auto* b = new TSpecialButton(this, SpecialColors[i], SpecialDisplayColors[i], SpecialCaptions[i]);
        // Special buttons and cells share one group, so they act as a single choice; the Tag holds
        // the colour that UpdateDown compares.
        b->GroupIndex = 1;
        b->SetParent(this);
        b->SetBounds(7, 7 + row * (c + 4), 8 * c, c + 4);
        b->Tag = SpecialColors[i];
        // Only the first special button can show a shortcut, and only in the highlight and font
        // colour palettes; with no shortcut its hint stays off.
        if (i == 0 && HotKeyTextOf && (CommandId == cmdHighlightPalette || CommandId == cmdFontColorPalette)) {
            b->Hint = HotKeyTextOf(CommandId, SpecialColors[i]);
            b->ShowHint = !b->Hint.empty();
        }
        const int32_t color = SpecialColors[i];
        b->OnClick = [this, color](TObject*) { ChooseColor(color); };
        SpecialButtons[i] = b;
        ++row;
    }
    const int gridTop = 7 + specials * (c + 4);
    // Appended last, which is how the loop recognises it and why Cells.back() is its cell
    // afterwards.
    if (custom)
        colors.push_back(CurrentColor);
    for (size_t i = 0; i < colors.size(); ++i) {
        auto* cell = new TColorCell(this, colors[i]);
        cell->GroupIndex = 1;
        cell->SetParent(this);
        cell->Tag = colors[i];
        const bool isCustom = custom && i + 1 == colors.size();
        if (isCustom) {
            // The label's width is needed before it is placed. The cell goes to the next grid
            // column clear of the label: with c = 21 and a label 80 wide, (80 + 14 + 20) / 21 = 5,
            // so it lines up with column 5 at x = 112.
            CustomLbl->AdjustBounds();
            const int left = (CustomLbl->Width() + 14 + c - 1) / c * c + 7;
            cell->SetBounds(left, gridTop + rows * c + c / 2, c, c);
        } else {
            cell->SetBounds(7 + int(i % 8) * c, gridTop + int(i / 8) * c, c, c);
        }
        std::u16string hint = ColorName(colors[i]);
        if (HotKeyTextOf && (CommandId == cmdHighlightPalette || CommandId == cmdFontColorPalette)) {
            const std::u16string key = HotKeyTextOf(CommandId, colors[i]);
            if (!key.empty())
                hint += u" (" + key + u")";
        }
        cell->Hint = hint;
        cell->ShowHint = true;
        const int32_t color = colors[i];
        cell->OnClick = [this, color](TObject*) { ChooseColor(color); };
        Cells.push_back(cell);
    }
    // The second button takes the remainder, so an odd width leaves no gap at the right edge.
    const int half = (Width() - 14) / 2;
    MoreBtn->SetBounds(7, Height() - 7 - (c + 4), half, c + 4);
    CustomizeBtn->SetBounds(7 + half, Height() - 7 - (c + 4), Width() - 14 - half, c + 4);
    Separator->SetVisible(custom);
    CustomLbl->SetVisible(custom);
    AddCustomBtn->SetVisible(custom);
    if (custom) {
        const int customTop = gridTop + rows * c + c / 2;
        Separator->SetBounds(7, customTop - c / 4 - 1, Width() - 14, 2);
        CustomLbl->SetBounds(14, customTop + (c - CustomLbl->Height()) / 2, CustomLbl->Width(), CustomLbl->Height());
        TSpeedButton* cell = Cells.back();
        AddCustomBtn->SetBounds(cell->Left() + c + 4, customTop, c, c);
    }
    // The new buttons start without a pressed state. It is set before OnPalResize, whose handler
    // in the drop-down form reads the final width and height.
    UpdateDown();
    if (OnPalResize)
        OnPalResize(this);
    Invalidate();
}

void TColorPal::UpdateDown()
{
    for (TSpeedButton* b : SpecialButtons)
        if (b)
            b->SetDown(b->Tag == CurrentColor);
    for (TSpeedButton* b : Cells)
        b->SetDown(b->Tag == CurrentColor);
}

// Only the pressed states change here, not the buttons themselves, because the cell whose click is
// being handled must survive the call.
void TColorPal::ChooseColor(int32_t color)
{
    CurrentColor = color;
    UpdateDown();
    if (OnChange)
        OnChange(this);
}

void TColorPal::AddCustomClick()
{
    if (FCustom == ColorNone)
        return;
    // Added before the rebuild, which then finds the colour in the grid, drops the custom row and
    // resets FCustom to ColorNone. The clicked button is not among those Rebuild deletes.
    ProgramColorPalette().push_back(uint32_t(FCustom));
    Rebuild();
    if (OnCustomized)
        OnCustomized(this);
}

void TColorPal::MoreColorsClick()
{
    int32_t color = GetOptionsHolder()->MoreCols;
    const bool ok = RunColorDialog(color);
    // The focus goes back after a cancel too, since the dialog took it in either case.
    if (OnFocusReturn)
        OnFocusReturn(this);
    if (!ok)
        return;
    CurrentColor = color;
    // The chosen colour may not be in the palette; rebuilding gives it the custom cell.
    // CurrentColor must be set first.
    Rebuild();
    if (OnChange)
        OnChange(this);
    if (ComboBox)
        ComboBox->Invalidate();
}

void TColorPal::CustomizeClick()
{
    // The edit may have changed the number of colours and whether the current one is custom, so
    // the whole layout is redone rather than just the pressed states.
    EditPalette();
    Rebuild();
    if (OnFocusReturn)
        OnFocusReturn(this);
    if (OnCustomized)
        OnCustomized(this);
}

void TColorPal::Paint()
{
    RECT r = ClientRect();
    FCanvas.Brush.SetColor(clBtnFace);
    FCanvas.FillRect(r);
    FCanvas.Brush.SetColor(cl3DDkShadow);
    FCanvas.FrameRect(r);
}

bool TColorPal::EditPalette()
{
    std::vector<uint32_t>& pal = ProgramColorPalette();
    std::unique_ptr<TEditColPalForm> f(new TEditColPalForm(nullptr));
    // The dialog gets the colours without the reserved first entry and holds them in its own
    // vector, so a cancel leaves the palette as it was.
    f->SetColors(std::vector<uint32_t>(pal.begin() + 1, pal.end()));
    if (ShowDialog(*f) != mrOk)
        return false;
    // Keeps only the reserved entry, then puts the edited colours behind it; an empty result
    // leaves a palette of one entry.
    pal.resize(1);
    pal.insert(pal.end(), f->Colors.begin(), f->Colors.end());
    return true;
}

// Updates rgb and the stored custom colours only when the dialog is accepted; on cancel rgb is
// unchanged and false is returned.
bool RunSystemColorDialog(COLORREF& rgb)
{
    TOptionsHolder* h = GetOptionsHolder();
    TChooseColorRecord r;
    r.Color = rgb;
    r.Flags = CC_RGBINIT | CC_FULLOPEN;
    std::string& cust = h->CustColors;
    // Sixteen colours of four bytes each. A shorter string is padded with FF bytes and a longer
    // one cut, so the copies below stay within it.
    cust.resize(64, '\xFF');
    // Copied bytewise because the options hold these colours as a string rather than as an array
    // of integers.
    for (int i = 0; i < 16; ++i)
        std::memcpy(&r.CustColors[i], cust.data() + 4 * i, 4);
    if (!zrv::platform::ChooseColorW(r))
        return false;
    for (int i = 0; i < 16; ++i)
        std::memcpy(cust.data() + 4 * i, &r.CustColors[i], 4);
    rgb = r.Color;
    return true;
}

bool RunColorDialog(int32_t& color)
{
    TOptionsHolder* h = GetOptionsHolder();
    // Automatic and none are markers the dialog cannot start from, so the last colour picked
    // through it is used instead.
    COLORREF rgb = COLORREF(color == ColorAutomatic || color == ColorNone ? h->MoreCols : color);
    if (!RunSystemColorDialog(rgb))
        return false;
    h->MoreCols = int32_t(rgb);
    // Only the three colour bytes are returned, so the result compares equal to palette entries
    // stored in the same form.
    color = int32_t(rgb & 0xFFFFFF);
    return true;
}

// ---- TColorPalForm --------------------------------------------------------------------------------------

TColorPalForm::TColorPalForm(TComponent* AOwner, TComponent* owningComponent)
    : TDropDownForm(AOwner), OwningComponent(owningComponent)
{
    Pal = new TColorPal(this);
    Pal->SetParent(this);
    // The palette sizes itself in Rebuild and the form follows, also when a custom row appears or
    // goes while it is open.
    Pal->OnPalResize = [this](TObject*) { SetClientSize(Pal->Width(), Pal->Height()); };
    Pal->OnFocusReturn = [this](TObject*) {
        // The owner is held as a plain component, so the cast tests whether it can take the focus
        // at all; otherwise the main form gets it.
        if (auto* c = dynamic_cast<TWinControl*>(OwningComponent); c && c->CanFocus())
            c->SetFocus();
        else if (TCustomForm* main = GetMainForm())
            main->SetFocus();
    };
}

void TColorPalForm::DropDownAt(const RECT& screenRect)
{
    // Must come before ShowUnder, which is given the palette's size. It also picks up palette or
    // special-button changes made while the form was closed.
    Pal->Rebuild();
    ShowUnder(screenRect, SIZE{Pal->Width(), Pal->Height()});
    if (Pal->CanFocus())
        Pal->SetFocus();
}

// ---- TColorPalComboBox ----------------------------------------------------------------------------------

TColorPalComboBox::TColorPalComboBox(TComponent* AOwner) : TDropDownComboBox(AOwner)
{
    // The combo box is passed as the owning component, not as the form's owner, so that closing
    // dialogs return the focus to it.
    FForm = new TColorPalForm(nullptr, this);
    FForm->Pal->ComboBox = this;
    FForm->Pal->OnChange = [this](TObject*) {
        // The form is hidden and the box repainted before the outside handler is told, so the
        // handler runs with the drop-down already closed.
        FForm->Hide();
        Invalidate();
        if (OnChange)
            OnChange(this);
    };
}

// Meant for setting the value from code: OnChange is not called. A colour outside the palette gets
// its custom cell at the next drop-down, when the palette is rebuilt.
void TColorPalComboBox::SetColor32(int32_t color)
{
    FForm->Pal->CurrentColor = color;
    FForm->Pal->UpdateDown();
    Invalidate();
}

// Index must be 0 or 1, as it addresses two-element arrays. The buttons themselves change only
// when the palette is next rebuilt.
void TColorPalComboBox::SetSpecial(int index, int32_t color, const std::u16string& caption, int32_t display, bool shown)
{
    TColorPal* p = FForm->Pal;
    p->SpecialColors[index] = color;
    p->SpecialCaptions[index] = caption;
    p->SpecialDisplayColors[index] = display;
    (index == 0 ? p->ShowSpecial1 : p->ShowSpecial2) = shown ? 1 : 0;
    Invalidate();
}

void TColorPalComboBox::DrawEdit(HDC dc, const RECT& r, UINT state)
{
    TColorPal* p = FForm->Pal;
    HBRUSH bg = CreateSolidBrush(ColorToRGB(state & ODS_DISABLED ? clBtnFace : clWindow));
    FillRect(dc, &r, bg);
    DeleteObject(bg);
    // Draws a sample for an ordinary colour, a sample with caption for a shown special one, and
    // neither for ColorNone.
    const int32_t color = p->CurrentColor;
    int special = -1;
    for (int i = 0; i < 2; ++i)
        if ((i == 0 ? p->ShowSpecial1 : p->ShowSpecial2) && color == p->SpecialColors[i]) {
            // The first match wins if both special buttons have the same colour.
            special = i;
            break;
        }
    int x = r.left + 2;
    if (color != ColorNone) {
        const int side = r.bottom - r.top - 2;
        // SampleColor uses display only for the automatic colour; another special colour is
        // painted as itself unless its display is ColorNoSample, which leaves out the square.
        const int32_t display = special >= 0 ? p->SpecialDisplayColors[special] : color;
        if (display != ColorNoSample) {
            RECT sq{x, r.top + 1, x + side, r.top + 1 + side};
            FrameSquare(dc, sq, SampleColor(color, display));
            // In a box 20 high the square is 18 wide, from left + 2 to left + 20, and the caption
            // starts at left + 24. Without a square it starts at left + 2.
            x = sq.right + 4;
        }
        if (special >= 0) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ColorToRGB(state & ODS_DISABLED ? clGrayText : clWindowText));
            RECT t{x, r.top, r.right, r.bottom};
            const std::u16string& s = p->SpecialCaptions[special];
            DrawTextW(dc, s.c_str(), int(s.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // While the form is open the focus is in the palette, so the box shows its focus frame for
    // that case too.
    if ((state & ODS_FOCUS) || FForm->Visible()) {
        RECT f{r.left, r.top, r.right, r.bottom};
        DrawFocusRect(dc, &f);
    }
}

// ---- TEditColPalForm ------------------------------------------------------------------------------------

TEditColPalForm::TEditColPalForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    SetCaption(u"Customize Colors");
    Position = poMainFormCenter;
    BorderStyle = bsDialog;
    SetClientSize(ScaleByUIFont(272), ScaleByUIFont(250));
    A = new TLabel(this);
    A->SetParent(this);
    A->SetCaption(u"&Colors:");
    LstBx = new TListBox(this);
    LstBx->ItemHeight = ScaleByUIFont(18);
    LstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { DrawRow(i, dc, r, state); };
    LstBx->SetParent(this);
    LstBx->SetBounds(ScaleByUIFont(8), ScaleByUIFont(27), ScaleByUIFont(161), ScaleByUIFont(184));
    LstBx->OnChange = [this](TObject*) { UpdateButtons(); };
    LstBx->OnClick = [this](TObject*) { UpdateButtons(); };
    LstBx->OnDblClick = [this](TObject*) { EditBtnClick(); };
    A->FocusControl = LstBx;
    A->SetBounds(ScaleByUIFont(8), ScaleByUIFont(8), 0, 0);
    A->AdjustBounds();
    // The helper stores the new button in the given member and binds its click to a method of this
    // form; positions are unscaled values that it scales by the UI font.
    auto button = [this](TButton*& b, const char16_t* caption, int top, int width, void (TEditColPalForm::*click)()) {
        b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(ScaleByUIFont(178), ScaleByUIFont(top), ScaleByUIFont(width), ScaleByUIFont(23));
        b->OnClick = [this, click](TObject*) { (this->*click)(); };
    };
    button(B, u"&New...", 27, 87, &TEditColPalForm::NewBtnClick);
    button(EditBtn, u"C&hange...", 54, 87, &TEditColPalForm::EditBtnClick);
    button(DelBtn, u"&Delete", 81, 87, &TEditColPalForm::DelBtnClick);
    button(UpBtn, u"\u2191", 115, 21, &TEditColPalForm::UpBtnClick);
    button(DownBtn, u"\u2193", 139, 21, &TEditColPalForm::DownBtnClick);
    button(RestoreBtn, u"&Restore Default", 173, 87, &TEditColPalForm::RestoreBtnClick);
    UpBtn->Hint = u"Move up";
    DownBtn->Hint = u"Move down";
    FButtons->CreateButtons();
    SetActiveControl(LstBx);
}

void TEditColPalForm::SetColors(const std::vector<uint32_t>& colors)
{
    Colors = colors;
    // Selects the first colour, or nothing (-1) in an empty list.
    Reload(Colors.empty() ? -1 : 0);
}

// Each edit ends here so that the rows stay parallel to Colors: a row's index is used directly as
// an index into the vector. The selection is set after the items because it refers to the new
// list.
void TEditColPalForm::Reload(int select)
{
    std::vector<std::u16string> names;
    for (uint32_t c : Colors)
        names.push_back(ColorName(int32_t(c)));
    LstBx->SetItems(names);
    LstBx->SetItemIndex(select);
    UpdateButtons();
}

// A null row paints just the background. The fill must already be a real RGB value, as it goes
// straight to the brush; with Inset 2 and TextGap 4 an 18-pixel row has its square from left + 2
// to left + 18 and its name from left + 22.
void DrawColorRow(HDC dc, const RECT& r, UINT state, const TColorRow* row)
{
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, r, selected);
    if (!row)
        return;
    const int side = r.bottom - r.top - 2;
    RECT sq{r.left + row->Inset, r.top + 1, r.left + row->Inset + side, r.top + 1 + side};
    HBRUSH fill = CreateSolidBrush(row->Fill);
    FillRect(dc, &sq, fill);
    DeleteObject(fill);
    HBRUSH black = CreateSolidBrush(0);
    FrameRect(dc, &sq, black);
    DeleteObject(black);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(selected ? clHighlightText : clWindowText));
    RECT t{sq.right + row->TextGap, r.top, r.right, r.bottom};
    DrawTextW(dc, row->Name.c_str(), int(row->Name.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | row->TextFlags);
}

void TEditColPalForm::DrawRow(int index, HDC dc, const RECT& r, UINT state)
{
    // An index outside Colors still gets its background painted, so the row shows no leftovers.
    if (index < 0 || index >= int(Colors.size()))
        return DrawColorRow(dc, r, state, nullptr);
    const int32_t color = int32_t(Colors[size_t(index)]);
    const TColorRow row{ColorToRGB(color == ColorAutomatic ? int32_t(clWindowText) : color), ColorName(color), 2, 4, 0};
    DrawColorRow(dc, r, state, &row);
}

// Change and Delete need only a non-empty list, so their handlers check the index again. Up and
// Down also depend on the position: with three colours, index 0 allows only down and index 2 only
// up.
void TEditColPalForm::UpdateButtons()
{
    const int i = LstBx->ItemIndex();
    const bool any = !Colors.empty();
    EditBtn->SetEnabled(any);
    DelBtn->SetEnabled(any);
    UpBtn->SetEnabled(any && i > 0);
    DownBtn->SetEnabled(any && i >= 0 && i + 1 < int(Colors.size()));
}

// ColorDlgColor is both the starting colour and the result, so a later New starts from the last
// colour accepted or changed.
bool TEditColPalForm::ExecuteColorDlg()
{
    return RunSystemColorDialog(ColorDlgColor);
}

void TEditColPalForm::NewBtnClick()
{
    if (!ExecuteColorDlg())
        return;
    const int32_t color = int32_t(ColorDlgColor & 0xFFFFFF);
    // A colour already in the list is selected instead of being added twice.
    auto it = std::find(Colors.begin(), Colors.end(), uint32_t(color));
    if (it != Colors.end()) {
        LstBx->SetItemIndex(int(it - Colors.begin()));
        UpdateButtons();
        return;
    }
    Colors.push_back(uint32_t(color));
    Reload(int(Colors.size()) - 1);
}

void TEditColPalForm::EditBtnClick()
{
    const int i = LstBx->ItemIndex();
    if (i < 0 || i >= int(Colors.size()))
        return;
    const int32_t color = int32_t(Colors[size_t(i)]);
    // The dialog needs a real RGB value, so system colours are resolved and the automatic colour
    // starts as the window text colour.
    ColorDlgColor = ColorToRGB(color == ColorAutomatic ? int32_t(clWindowText) : color);
    if (!ExecuteColorDlg())
        return;
    Colors[size_t(i)] = ColorDlgColor & 0xFFFFFF;
    Reload(i);
}

void TEditColPalForm::DelBtnClick()
{
    const int i = LstBx->ItemIndex();
    if (i < 0 || i >= int(Colors.size()))
        return;
    Colors.erase(Colors.begin() + i);
    // The selection stays at the same position, moving back only at the end: of five colours,
    // deleting index 4 selects 3 and deleting index 2 selects 2, the former fourth. Deleting the
    // last remaining colour gives -1.
    Reload(Colors.empty() ? -1 : std::min(i, int(Colors.size()) - 1));
}

void TEditColPalForm::UpBtnClick()
{
    const int i = LstBx->ItemIndex();
    if (i <= 0 || i >= int(Colors.size()))
        return;
    std::swap(Colors[size_t(i)], Colors[size_t(i - 1)]);
    // The selection follows the moved colour, so repeated clicks carry it further.
    Reload(i - 1);
}

void TEditColPalForm::DownBtnClick()
{
    const int i = LstBx->ItemIndex();
    // The last row has no neighbour below; without this test the swap would reach past the end of
    // Colors.
    if (i < 0 || i + 1 >= int(Colors.size()))
        return;
    std::swap(Colors[size_t(i)], Colors[size_t(i + 1)]);
    Reload(i + 1);
}

// Replaces only the dialog's copy; the program's palette changes when EditPalette sees OK.
void TEditColPalForm::RestoreBtnClick() { SetColors(DefaultColorPalette()); }
