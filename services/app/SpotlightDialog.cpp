/*
 * Edits the spotlight settings with a live sample beside the controls. Bits and Height hold the
 * state being edited: ControlChange turns a user's action into them, RefreshControls sets the
 * controls from them, and the preview is then repainted. Painting renders one of two hidden sample
 * documents with these values lent to the live options for that moment. ShowSpotlightSettings runs
 * the dialog between two relayouts of the document windows and hands the values back only on OK.
 */
#include "services/app/SpotlightDialog.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "document/Doc.h"
#include "document/Formats.h"
#include "document/Selection.h"
#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/ViewState.h"
#include "platform/Brush.h"
#include "platform/Caret.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/DocPreview.h"


namespace {

using zrv::platform::Utf16ToUtf8;

const char16_t* const kPrevious = u"This is the previous paragraph. ";
const char16_t* const kCurrent = u"This is the current paragraph. ";
const char16_t* const kCurrentLine = u"This is the current paragraph line.";
const char16_t* const kNext = u"This is the next paragraph. ";

// The dimming levels' bits in the order of the level box.
constexpr int32_t kDimBits[4] = {slDimLight, slDimModerate, slDimStrong, slDimHeavy};

// While the dialog is open the windows lay the spotlight out for it.
bool g_settingsOpen = false;

} // namespace

bool SpotlightSettingsOpen() { return g_settingsOpen; }

int32_t DefaultSpotlightHeight()
{
    // 72 pixels at 96 dpi, scaled to the screen: 108 at 144 dpi, but never more than the screen's
    // height.
    return std::min(MulDiv(72, ScreenUnits.Resolution, 96), GetSystemMetrics(SM_CYSCREEN));
}

std::u16string TSpotlightForm::SampleText(bool caret)
{
    // Three previous sentences, an empty paragraph, the current paragraph
    // (its sentence, a line break, the line with the caret, a line break,
    // the sentence again), an empty paragraph and three next sentences.
    const std::u16string p(kPrevious), c(kCurrent), l(kCurrentLine), n(kNext);
    return p + p + p + u"\r\r" + c + u"\v" + l + (caret ? u"|" : u"") + u"\v" + c + u"\r\r" + n + n + n;
}

TSpotlightForm::TSpotlightForm(TComponent* AOwner, int32_t bits, int32_t height)
    : TFormatDlgForm(AOwner, u"Spotlight Settings", 37700), Bits(bits), Height(height)
{
    // The radio buttons get a panel as their parent, which keeps the pair apart from the other
    // controls and lets FitGroup size it.
    auto* radios = NewPanel(this);
    LineRadio = NewRadio(radios, u"current &line");
    ParRadio = NewRadio(radios, u"current &paragraph");
    TLayoutGrid inner(ScaleByUIFont(12));
    inner.Add(LineRadio, 0, 0);
    inner.Add(ParRadio, 0, 1);
    const SIZE rs = FitGroup(radios, inner);
    BlurChkBx = NewCheck(this, u"&Blurring outside the spotlight", 0, false);
    DimChkBx = NewCheck(this, u"&Dimming outside the spotlight:", 0, false);
    DimCmbBx = NewList(this, 0, {u"light", u"moderate", u"strong", u"heavy"});
    CentreChkBx = NewCheck(this, u"&Center spotlight vertically", 0, false);
    HeightChkBx = NewCheck(this, u"Spotlight must be at least", 0, false);
    HeightEdt = NewNumber(this, 0, 16, GetSystemMetrics(SM_CYSCREEN), 0, u"", 2);
    CursorChkBx = NewCheck(this, u"&Hide the text cursor", 0, false);
    Preview = new TPaintBox(this);
    Preview->SetParent(this);
    Preview->OnPaint = [this](TObject*) { PaintPreview(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(radios, 0, 0, 1, 3, rs.cx, rs.cy, false);
    grid.Add(BlurChkBx, 1, 0, 1, 3);
    grid.Add(DimChkBx, 2, 0);
    grid.Add(DimCmbBx, 2, 1, 1, 2, ScaleByUIFont(110), 0, false);
    grid.Add(CentreChkBx, 3, 0, 1, 3);
    grid.Add(HeightChkBx, 4, 0);
    grid.Add(HeightEdt, 4, 1, 1, 1, ScaleByUIFont(70));
    grid.Add(NewLabel(this, u"pixels tall"), 4, 2);
    grid.Add(CursorChkBx, 5, 0, 1, 3);
    grid.Add(Preview, 0, 3, 7, 1, ScaleByUIFont(300), ScaleByUIFont(220));
    PlaceContent(grid);

    for (TControl* c : std::initializer_list<TControl*>{LineRadio, ParRadio, BlurChkBx, DimChkBx, CentreChkBx,
                                                         HeightChkBx, CursorChkBx})
        c->OnClick = [this](TObject* s) { ControlChange(s); };
    DimCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    HeightEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    OnActivate = [this](TObject*) { FormActivate(); };

    const UINT blink = GetCaretBlinkTime();
    CaretTimer = new TTimer(this);
    // 500 ms stands in when the system reports a blink time of 0.
    CaretTimer->SetInterval(blink ? blink : 500);
    CaretTimer->SetOnTimer([this](TObject*) { CaretTick(); });

    FImage = std::make_unique<TBitmap>();

    FBuilt = true;
    RefreshControls();
}

TSpotlightForm::~TSpotlightForm() = default;

void TSpotlightForm::LoadPreview()
{
    // The sample opens once, at the first painting, as hidden documents of
    // the previewers' own: one with the caret text, one without.
    if (FPreviewTried)
        return;
    // Set before the attempt, so that a failed load is not repeated at every painting, which the
    // caret timer asks for again and again.
    FPreviewTried = true;
    for (int caret = 0; caret < 2; ++caret) {
        const std::u16string file = MakeTempFileName(u".rtf");
        // In RTF \fs counts half points, so 22 is a size of 11 points.
        std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\fs22 ";
        // Each character is narrowed to one byte and written without escaping, so the sample
        // sentences must stay plain ASCII without braces or backslashes.
        for (char16_t ch : SampleText(caret))
            rtf += ch == u'\r' ? std::string("\\par ") : ch == u'\v' ? std::string("\\line ") : std::string(1, char(ch));
        rtf += "}";
        // The unnamed stream closes at the end of this statement, so the file is complete when
        // LoadFile opens it.
        std::ofstream(Utf16ToUtf8(file), std::ios::binary) << rtf;
        auto previewer = std::make_unique<TDocPreviewer>();
        // When loading fails the slot stays empty, and PaintPreview then draws only the background
        // and the frame.
        if (previewer->LoadFile(file, 0)) {
            TDoc& doc = *previewer->Doc;
            doc.ViewKind = vkDraftWrapped;
            ViewOf(doc).Spotlight = 1;
            // The caret stands after the current sentence and the current line's.
            const int32_t offset = int32_t(std::u16string(kCurrent).size() + 1 + std::u16string(kCurrentLine).size());
            SetSelection(doc, 2, offset, 0, offset, 2);
            FPreviewers[caret] = std::move(previewer);
        }
        std::remove(Utf16ToUtf8(file).c_str());
    }
}

void TSpotlightForm::FormActivate()
{
    if (!(Bits & slNotConfigured))
        return;
    // Cleared in both places before the message appears, so that activating the form again does
    // not show it a second time.
    Bits &= ~slNotConfigured;
    if (TViewOptions* v = LiveOptions().View)
        v->Spotlight &= ~slNotConfigured;
    AskMessageBox("Before using it for the first time, please choose your desired settings for the Spotlight mode.",
                  mkInformation, mbOK);
}

void TSpotlightForm::RefreshControls()
{
    Refreshing = true;
    (Bits & slParagraph ? ParRadio : LineRadio)->SetChecked(true);
    BlurChkBx->SetChecked(Bits & slBlur);
    const int32_t dim = Bits & slDimMask;
    DimChkBx->SetChecked(dim != 0);
    // Only an exact match of one level is found; no dimming, or a mix of levels, ends at the
    // default index.
    const int32_t* at = std::find(std::begin(kDimBits), std::end(kDimBits), dim);
    // No dimming shows "strong".
    DimCmbBx->SetItemIndex(at == std::end(kDimBits) ? 2 : int(at - std::begin(kDimBits)));
    DimCmbBx->SetEnabled(dim != 0);
    CentreChkBx->SetChecked(Bits & slCentre);
    HeightChkBx->SetChecked(Height > 0);
    HeightEdt->SetEnabled(Height > 0);
    // The text is rewritten only when its number differs from Height. This method also runs after
    // each accepted change of the box, and what the user is typing should stay untouched.
    if (Height > 0 && HeightEdt->ParseText(HeightEdt->Text()) != Height)
        HeightEdt->SetValue(std::clamp(Height, HeightEdt->Min, HeightEdt->Max));
    else if (Height == 0 && !HeightEdt->Text().empty())
        HeightEdt->SetUndefined(true);
    CursorChkBx->SetChecked(Bits & slHideCursor);
    Refreshing = false;
}

void TSpotlightForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    auto setBit = [this](int32_t bit, bool on) { Bits = on ? (Bits | bit) : (Bits & ~bit); };
    if (sender == LineRadio || sender == ParRadio)
        setBit(slParagraph, ParRadio->Checked());
    else if (sender == BlurChkBx)
        setBit(slBlur, BlurChkBx->Checked());
    else if (sender == DimChkBx || sender == DimCmbBx) {
        // The levels exclude each other, so the whole mask is cleared before one is set. A list
        // without a selection, index -1, counts as the first level.
        Bits &= ~slDimMask;
        if (DimChkBx->Checked())
            Bits |= kDimBits[std::clamp(DimCmbBx->ItemIndex(), 0, 3)];
    } else if (sender == CentreChkBx)
        setBit(slCentre, CentreChkBx->Checked());
    else if (sender == HeightChkBx) {
        // A Height of 0 means no minimum. Ticking the box takes the number standing in the edit
        // field, or 72 pixels scaled by the interface font when there is no valid one: if 96
        // scales to 120, that gives 90.
        if (!HeightChkBx->Checked())
            Height = 0;
        else
            Height = HeightEdt->IsValid() && !HeightEdt->Text().empty() ? HeightEdt->ParseText(HeightEdt->Text())
                                                                       : MulDiv(72, ScaleByUIFont(96), 96);
    } else if (sender == HeightEdt) {
        // While the number is empty or invalid, Height keeps its last good value. Returning here
        // also skips RefreshControls, which could otherwise overwrite the half-typed text.
        if (HeightEdt->Text().empty() || !HeightEdt->IsValid())
            return;
        Height = HeightEdt->ParseText(HeightEdt->Text());
    } else if (sender == CursorChkBx)
        setBit(slHideCursor, CursorChkBx->Checked());
    // Run after each accepted change because some controls depend on others, such as the level box
    // on the dimming check.
    RefreshControls();
    Preview->Invalidate();
}

void TSpotlightForm::CaretTick()
{
    // The phase goes on changing while the cursor is hidden; only the needless repainting is left
    // out.
    CaretShown = !CaretShown;
    if (!(Bits & slHideCursor))
        Preview->Invalidate();
}

void TSpotlightForm::PaintPreview()
{
    HDC dc = Preview->Canvas()->Handle();
    RECT r{0, 0, Preview->Width(), Preview->Height()};
    FillRectColor(dc, r, ColorToRGB(clWindow));
    const int inset = ScaleByUIFont(7);
    LoadPreview();
    // Slot 1 holds the sample with the bar, slot 0 the one without, so the caret blinks by
    // switching between two documents rather than by editing one.
    TDocPreviewer* previewer = FPreviewers[CaretShown && !(Bits & slHideCursor) ? 1 : 0].get();
    if (previewer && previewer->Doc) {
        // The dialog's settings are in force only while the page paints.
        TViewOptions* v = LiveOptions().View;
        // LiveOptions belongs to the whole program, so both values must be put back before this
        // method ends; a return added in between would leave the dialog's values in force.
        const int32_t savedBits = v ? v->Spotlight : 0, savedHeight = v ? v->SpotlightH : 0;
        if (v) {
            v->Spotlight = Bits & ~slNotConfigured;
            v->SpotlightH = Height;
        }
        // Kept at one pixel or more: a preview 10 wide with an inset of 7 would otherwise ask for
        // -4.
        FImage->SetSize(std::max(1, r.right - 2 * inset), std::max(1, r.bottom - 2 * inset));
        previewer->RenderToBitmap(*FImage, true);
        if (v) {
            v->Spotlight = savedBits;
            v->SpotlightH = savedHeight;
        }
        BitBlt(dc, inset, inset, FImage->Width(), FImage->Height(), FImage->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    HBRUSH grey = CreateSolidBrush(ColorToRGB(clGrayText));
    // One pixel larger than the image on each side: with an inset of 7 the image starts at 7 and
    // the frame at 6, so the line does not cover the page.
    RECT frame{inset - 1, inset - 1, r.right - inset + 1, r.bottom - inset + 1};
    FrameRect(dc, &frame, grey);
    DeleteObject(grey);
}

void TSpotlightForm::ButtonRowClick(TObject* sender)
{
    // The base class goes first because it sets ModalResult; an invalid minimum height then takes
    // the OK back and the dialog stays open.
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && HeightChkBx->Checked() && !HeightEdt->Validate())
        ModalResult = mrNone;
}

bool ShowSpotlightSettings(int32_t& bits, int32_t& height)
{
    // Set before the relayout, since SpotlightSettingsOpen has to answer true while the windows
    // are laid out. At the end it is cleared before the second relayout for the same reason.
    g_settingsOpen = true;
    AppDialogHooks().RelayoutAllDocForms();
    bool ok = false;
    {
        // The inner block destroys the form, with its timer and sample documents, before the
        // windows are laid out again.
        TSpotlightForm f(nullptr, bits, height);
        ok = ShowDialog(f) == mrOk;
        if (ok) {
            bits = f.Bits;
            height = f.Height;
        }
    }
    // Cleared after Cancel too, so the first-use message does not return; the other bits and the
    // height then keep the caller's values.
    bits &= ~slNotConfigured;
    if (TViewOptions* v = LiveOptions().View)
        v->Spotlight &= ~slNotConfigured;
    g_settingsOpen = false;
    AppDialogHooks().RelayoutAllDocForms();
    return ok;
}
