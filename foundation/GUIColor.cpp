/*
 * Builds the colour picker panel, its drop-down form and the combo box that opens it, all working
 * on one shared value: the Background of the live colour mode. A click or slider move goes to
 * ControlChange, which writes that value, has SyncControls bring the controls into line and marks
 * the change as pending. The panel's timer runs Tick, which hands a pending change to the rest of
 * the program through the ApplyToolbarLayout hook. Synchronised keeps events raised by
 * SyncControls from being taken for user input.
 */
#include "foundation/GUIColor.h"

#include <algorithm>

#include "foundation/ColorModes.h"
#include "foundation/ColorPal.h"
#include "foundation/Colors.h"
#include "foundation/Program.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/WinBase.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclGraphics.h"

namespace {

// COLORREF keeps red in the low byte, so 0xA0FFFF is red 255, green 255, blue 160, a pale yellow.
// Light presets keep their channels within 160 to 255 and dark ones within 32 to 80, the same
// spans SyncControls gives the sliders.
const COLORREF kLight[7] = {0xFFFFFF, 0xFFD0D0, 0xD0FFD0, 0xA0FFFF, 0xD0D0FF, 0xFFFFB0, 0xC0C0C0};
const COLORREF kDark[7] = {0x505050, 0x483048, 0x304830, 0x202040, 0x204020, 0x402020, 0x202020};
constexpr uint32_t kSettle = 200;

int S(int n) { return ScaleByUIFont(n); }

// Returns a reference into the live mode table, so assigning through it changes the mode itself.
// The mode is looked up again at each call; don't keep the reference across a mode change.
COLORREF& MainColorRef() { return ColorModes().Live[std::clamp(CurrentColorMode(), 0, ColorModeCount - 1)].Background; }

int Channel(COLORREF c, int i) { return i == 0 ? GetRValue(c) : i == 1 ? GetGValue(c) : GetBValue(c); }

COLORREF WithChannel(COLORREF c, int i, int v)
{
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    (i == 0 ? r : i == 1 ? g : b) = std::clamp(v, 0, 255);
    return RGB(r, g, b);
}

void Frame(HDC dc, RECT r, COLORREF color, int count)
{
    HBRUSH b = CreateSolidBrush(color);
    for (int i = 0; i < count; ++i) {
        FrameRect(dc, &r, b);
        InflateRect(&r, -1, -1);
    }
    DeleteObject(b);
}

} // namespace

bool IsDarkGuiColor(COLORREF c) { return IsDarkColor(c); }

COLORREF ShownGuiColor(COLORREF c) { return GetToolbarTintForColor(c); }

COLORREF MainGuiColor() { return MainColorRef(); }

// ---- the panel ------------------------------------------------------------------------------------------

TGUIColorPal::TGUIColorPal(TComponent* AOwner) : TCustomControl(AOwner)
{
    const int side = S(232), c = S(12), d = S(24);
    SetBounds(0, 0, side, side);
    // The buttons, sliders and swatches share this handler. Synchronised is still false here, so
    // events raised while the panel is being built are ignored.
    auto change = [this](TObject* s) { ControlChange(s); };
    LightBtn = new TRadioButton(this);
    LightBtn->SetParent(this);
    LightBtn->SetCaption(u"Light");
    LightBtn->Font()->SetStyle(fsBold);
    LightBtn->SetBounds(c, d + 3 * c, S(60), S(20));
    LightBtn->OnClick = change;
    DarkBtn = new TRadioButton(this);
    DarkBtn->SetParent(this);
    DarkBtn->SetCaption(u"Dark");
    DarkBtn->Font()->SetStyle(fsBold);
    DarkBtn->SetBounds(c, side - (d + 3 * c) - S(20), S(60), S(20));
    DarkBtn->OnClick = change;
    // Unscaled, side is 232, so the frame is 136 high and starts at 48, midway between the swatch
    // rows; three columns of 35 in a width of 140 leave gaps of 8.
    const int frameW = S(140), frameH = side - (4 * c + 2 * d), frameL = S(80);
    const int frameT = (side - frameH) / 2;
    SliderFrame = new TBevel(this);
    SliderFrame->SetParent(this);
    SliderFrame->Shape = bsFrame;
    SliderFrame->SetBounds(frameL, frameT, frameW, frameH);
    const int col = S(35), gap = (frameW - 3 * col) / 4;
    const char16_t* names[3] = {u"R", u"G", u"B"};
    for (int i = 0; i < 3; ++i) {
        const int x = frameL + gap + i * (col + gap);
        auto* l = new TLabel(this);
        l->SetParent(this);
        l->SetCaption(names[i]);
        l->Font()->SetSize(10);
        l->Font()->SetStyle(fsBold);
        l->Alignment = taCenter;
        l->AutoSize = false;
        l->SetBounds(x, frameT + 5, col, S(18));
        ChannelLabels[i] = l;
        auto* t = new TTrackBar(this);
        t->SetParent(this);
        t->Orientation = trVertical;
        t->Tag = i;
        const int top = frameT + 5 + S(18);
        t->SetBounds(x, top, col, frameT + frameH - 2 - top);
        t->OnChange = change;
        Sliders[i] = t;
    }
    const int frameR = frameL + frameW;
    // Spreads seven boxes between c and the frame's right edge. Unscaled, (220 - 12 - 168) / 6
    // gives 6 between boxes, a pitch of 30, and the last box ends at 216.
    const int pitch = d + (frameR - c - 7 * d) / 6;
    for (int i = 0; i < 7; ++i) {
        for (int dark = 0; dark < 2; ++dark) {
            auto* box = new TColPaintBox(this);
            box->SetParent(this);
            const COLORREF colour = dark ? kDark[i] : kLight[i];
            box->Tag = intptr_t(colour);
            box->SetBounds(c + i * pitch, dark ? side - c - d : c, d, d);
            box->OnPaint = [this, box](TObject*) { PaintSwatch(box, COLORREF(box->Tag), true); };
            box->OnClick = change;
            // Entering one swatch clears the mark on the others, so one at most stays outlined,
            // and only boxes whose state changes are repainted.
            box->OnMouseMove = [this, box](TObject*, TShiftState, int, int) {
                for (TColPaintBox* other : LightSwatches)
                    if (other && other != box && other->Hovered) {
                        other->Hovered = false;
                        other->Invalidate();
                    }
                for (TColPaintBox* other : DarkSwatches)
                    if (other && other != box && other->Hovered) {
                        other->Hovered = false;
                        other->Invalidate();
                    }
                if (!box->Hovered) {
                    box->Hovered = true;
                    box->Invalidate();
                }
            };
            (dark ? DarkSwatches : LightSwatches)[i] = box;
        }
    }
    OnMouseMove = [this](TObject*, TShiftState, int, int) {
        for (TColPaintBox* b : LightSwatches)
            if (b->Hovered) {
                b->Hovered = false;
                b->Invalidate();
            }
        for (TColPaintBox* b : DarkSwatches)
            if (b->Hovered) {
                b->Hovered = false;
                b->Invalidate();
            }
    };
    Preview = new TPaintBox(this);
    Preview->SetParent(this);
    const int p = frameL - 2 * c;
    Preview->SetBounds(c, (side - p) / 2, p, p);
    Preview->OnPaint = [this](TObject*) { PaintSwatch(Preview, MainColorRef(), false); };
    FTimer = new TTimer(this);
    FTimer->SetInterval(10);
    FTimer->SetOnTimer([this](TObject*) { Tick(); });
    SyncControls();
}

TGUIColorPal::~TGUIColorPal()
{
    // A change not yet applied is applied now.
    if (Pending) {
        Pending = false;
        ProgramHooks().ApplyToolbarLayout();
    }
}

uint32_t TGUIColorPal::Now() const { return Clock ? Clock() : uint32_t(GetTickCount()); }

void TGUIColorPal::SyncControls()
{
    // 1.-2.
    Synchronised = false;
    const COLORREF main = MainColorRef();
    const bool dark = IsDarkGuiColor(main);
    if (dark)
        LastDark = main;
    else
        LastLight = main;
    LightBtn->SetChecked(!dark);
    DarkBtn->SetChecked(dark);
    // 3. Higher values stand higher on the vertical sliders.
    for (TColPaintBox* b : LightSwatches)
        b->Invalidate();
    // Positions are negated channels because a vertical track bar has its minimum at the top: a
    // light colour's red of 200 becomes -200. The range is set first, so that the position is not
    // measured against the other kind's range.
    for (int i = 0; i < 3; ++i) {
        TTrackBar* t = Sliders[i];
        if (dark)
            t->SetRange(-80, -32);
        else
            t->SetRange(-255, -160);
        t->Frequency = dark ? 3 : 6;
        t->SetPosition(-Channel(main, i));
    }
    // 4.
    for (TColPaintBox* b : DarkSwatches)
        b->Invalidate();
    Preview->Invalidate();
    Synchronised = true;
}

void TGUIColorPal::ControlChange(TObject* sender)
{
    // Setting a button or slider from code can raise its change event; without this guard
    // SyncControls could re-enter here halfway through.
    if (!Synchronised)
        return;
    COLORREF& main = MainColorRef();
    COLORREF colour = main;
    if (sender == LightBtn) {
        // The button being switched off may report too; only the checked one chooses the colour.
        if (!LightBtn->Checked())
            return;
        colour = LastLight;
        // Zero means no slider wait, so the next tick applies the choice.
        LastSliderChange = 0;
    } else if (sender == DarkBtn) {
        if (!DarkBtn->Checked())
            return;
        colour = LastDark;
        LastSliderChange = 0;
    } else if (auto* t = dynamic_cast<TTrackBar*>(sender)) {
        colour = WithChannel(main, int(t->Tag), -t->Position());
        // A clock reading of 0 is stored as 1, since zero would cancel the wait.
        LastSliderChange = std::max<uint32_t>(1, Now());
    } else if (auto* box = dynamic_cast<TPaintBox*>(sender)) {
        colour = COLORREF(box->Tag);
        LastSliderChange = 0;
    }
    if (colour == main)
        return;
    main = colour;
    SyncControls();
    Pending = true;
}

void TGUIColorPal::Tick()
{
    // After a slider move, 200 ms elapsed still waits and 201 applies. The unsigned difference
    // survives the tick count wrapping: 0x10 - 0xFFFFFFF0 is 32.
    if (!Pending || (LastSliderChange && Now() - LastSliderChange <= kSettle))
        return;
    // Cleared before the calls below, so a change made during them stays pending for a later tick.
    Pending = false;
    ProgramHooks().ApplyToolbarLayout();
    if (OnChange)
        OnChange(this);
    if (Combo)
        Combo->Invalidate();
}

void TGUIColorPal::Paint()
{
    HDC dc = Canvas()->Handle();
    const RECT r = ClientRect();
    HBRUSH b = CreateSolidBrush(ColorToRGB(clBtnFace));
    FillRect(dc, &r, b);
    DeleteObject(b);
    Frame(dc, r, ColorToRGB(cl3DDkShadow), 1);
}

// The fill uses the shown colour, but the thick red frame of the current choice depends on the raw
// one. Preview passes swatch as false: it is a plain TPaintBox, so the cast to reach Hovered must
// not be made.
void TGUIColorPal::PaintSwatch(TPaintBox* box, COLORREF color, bool swatch)
{
    HDC dc = box->Canvas()->Handle();
    RECT r{0, 0, box->Width(), box->Height()};
    HBRUSH b = CreateSolidBrush(ShownGuiColor(color));
    FillRect(dc, &r, b);
    DeleteObject(b);
    const auto* c = static_cast<TColPaintBox*>(swatch ? box : nullptr);
    if (swatch && color == MainColorRef())
        Frame(dc, r, 0x0000FF, 4);
    else if (c && c->Hovered)
        Frame(dc, r, 0x0000FF, 1);
    else
        Frame(dc, r, IsDarkGuiColor(color) ? 0xF0F0F0 : 0xA0A0A0, 1);
}

// ---- the pop-up -----------------------------------------------------------------------------------------

TGUIColorPalForm::TGUIColorPalForm(TComponent* AOwner, TGUIColorPalComboBox* combo)
    : TDropDownForm(AOwner), Combo(combo)
{
    Pal = new TGUIColorPal(this);
    Pal->SetParent(this);
    Pal->Combo = combo;
    SetClientSize(Pal->Width(), Pal->Height());
}

void TGUIColorPalForm::DropDownAt(const RECT& screenRect)
{
    // The main colour may have changed since the panel was last shown, so the controls are
    // refreshed first.
    Pal->SyncControls();
    ShowUnder(screenRect, SIZE{Width(), Height()});
}

void TGUIColorPalForm::Escaped()
{
    if (Combo && Combo->CanFocus())
        Combo->SetFocus();
}

// ---- the combo box --------------------------------------------------------------------------------------

TGUIColorPalComboBox::TGUIColorPalComboBox(TComponent* AOwner) : TDropDownComboBox(AOwner)
{
    FForm = new TGUIColorPalForm(nullptr, this);
}

void TGUIColorPalComboBox::DrawEdit(HDC dc, const RECT& r, UINT state)
{
    HBRUSH bg = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(dc, &r, bg);
    DeleteObject(bg);
    RECT inner = r;
    // From the edge inwards: one pixel of box colour, where the focus rectangle goes, one pixel of
    // frame, then the fill. A 100 by 20 box gets a 96 by 16 fill.
    InflateRect(&inner, -2, -2);
    HBRUSH fill = CreateSolidBrush(ShownGuiColor(MainColorRef()));
    FillRect(dc, &inner, fill);
    DeleteObject(fill);
    RECT frame = r;
    InflateRect(&frame, -1, -1);
    Frame(dc, frame, ColorToRGB(clBtnShadow), 1);
    if ((state & ODS_FOCUS) || FForm->Visible())
        DrawFocusRect(dc, &r);
}
