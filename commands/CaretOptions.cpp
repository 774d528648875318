#include "commands/CaretOptions.h"

#include <algorithm>

#include "document/Formats.h"
#include "foundation/ColorPal.h"
#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/LayoutOptions.h"
#include "layout/PaintCaret.h"
#include "platform/Brush.h"
#include "platform/Caret.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Layout.h"
#include "platform/vcl/VclGraphics.h"


namespace {

constexpr int32_t kWhite = 0xFFFFFF;

TColorPalComboBox* ColorBox(TWinControl* parent)
{
    auto* c = new TColorPalComboBox(parent);
    c->SetParent(parent);
    // Only real colours: no automatic entry.
    c->Pal()->ShowSpecial1 = 0;
    c->Pal()->ShowSpecial2 = 0;
    return c;
}

COLORREF Shown(int32_t stored) { return stored == 0 ? COLORREF(kWhite) : COLORREF(stored); }

} // namespace

TTextCursorOptions TextCursorOptionsOf(const TEditOptions& e)
{
    TTextCursorOptions r;
    r.Flags = e.CaretFlags[0];
    r.InsertWidth = e.CaretFlags[1];
    r.InsertColor = int32_t(e.CaretCol);
    r.OverWidth = e.CaretFlags[2];
    r.OverColor = int32_t(e.CaretOvrCol);
    r.IndicatorSize = e.CaretFlags[3];
    r.IndicatorColor = int32_t(e.CaretIndCol);
    return r;
}

void StoreTextCursorOptions(const TTextCursorOptions& r, TEditOptions& e)
{
    e.CaretFlags[0] = uint8_t(r.Flags);
    e.CaretFlags[1] = uint8_t(std::clamp(r.InsertWidth, 0, 20));
    e.CaretCol = COLORREF(r.InsertColor);
    e.CaretFlags[2] = uint8_t(std::clamp(r.OverWidth, 0, 20));
    e.CaretOvrCol = COLORREF(r.OverColor);
    e.CaretFlags[3] = uint8_t(std::clamp(r.IndicatorSize, 1, 9));
    e.CaretIndCol = COLORREF(r.IndicatorColor);
}

TCaretOptForm::TCaretOptForm(TComponent* AOwner) : TStdDlgForm(AOwner), FBuffer(std::make_unique<TBitmap>())
{
    SetCaption(u"Text Cursor Options");
    Position = poMainFormCenter;
    auto change = [this](TObject* s) { ControlChange(s); };
    std::vector<std::u16string> widths{u"Auto"};
    for (int i = 1; i <= 20; ++i)
        widths.push_back(zrv::platform::Utf8ToUtf16(std::to_string(i)));
    auto widthBox = [&] {
        auto* c = new TComboBox(this);
        c->SetParent(this);
        c->Style = csDropDownList;
        c->SetItems(widths);
        c->OnChange = change;
        return c;
    };
    InsCXCmbBx = widthBox();
    InsColCmbBx = ColorBox(this);
    InsColCmbBx->OnChange = change;
    OvrCXCmbBx = widthBox();
    OvrColCmbBx = ColorBox(this);
    OvrColCmbBx->OnChange = change;
    IndChkBx = new TCheckBox(this);
    IndChkBx->SetParent(this);
    IndChkBx->SetCaption(u"Text cursor &indicator");
    IndChkBx->OnClick = change;
    IndTrackBar = new TTrackBar(this);
    IndTrackBar->SetParent(this);
    IndTrackBar->SetRange(1, 9);
    IndTrackBar->PageSize = 1;
    IndTrackBar->OnChange = change;
    IndColCmbBx = ColorBox(this);
    IndColCmbBx->OnChange = change;
    PreviewBox = new TPaintBox(this);
    PreviewBox->SetParent(this);
    PreviewBox->OnPaint = [this](TObject*) { PreviewBoxPaint(); };

    InsLbl = NewLabel(this, u"Standard text cursor");
    InsLbl->Font()->SetStyle(fsBold);
    OvrLbl = NewLabel(this, u"'Overwrite' text cursor");
    OvrLbl->Font()->SetStyle(fsBold);
    TLayoutGrid grid(ScaleByUIFont(6));
    const int box = ScaleByUIFont(110);
    grid.Add(InsLbl, 0, 0, 1, 2);
    grid.Add(OvrLbl, 2, 0, 1, 2);
    TLayoutGrid* ins = grid.AddGrid(1, 0, 1, 2, ScaleByUIFont(6), ScaleByUIFont(16));
    ins->Add(NewLabel(this, u"&Thickness:", InsCXCmbBx), 0, 0);
    ins->Add(InsCXCmbBx, 0, 1, 1, 1, box);
    ins->Add(NewLabel(this, u"&Color:", InsColCmbBx), 0, 2);
    ins->Add(InsColCmbBx, 0, 3, 1, 1, box);
    TLayoutGrid* ovr = grid.AddGrid(3, 0, 1, 2, ScaleByUIFont(6), ScaleByUIFont(16));
    ovr->Add(NewLabel(this, u"T&hickness:", OvrCXCmbBx), 0, 0);
    ovr->Add(OvrCXCmbBx, 0, 1, 1, 1, box);
    ovr->Add(NewLabel(this, u"C&olor:", OvrColCmbBx), 0, 2);
    ovr->Add(OvrColCmbBx, 0, 3, 1, 1, box);
    grid.Add(IndChkBx, 4, 0, 1, 2);
    TLayoutGrid* ind = grid.AddGrid(5, 0, 1, 2);
    ind->Add(NewLabel(this, u"&Size:", IndTrackBar), 0, 0);
    ind->Add(IndTrackBar, 0, 1, 1, 1, ScaleByUIFont(110));
    ind->Add(NewLabel(this, u"Colo&r:", IndColCmbBx), 0, 2);
    ind->Add(IndColCmbBx, 0, 3, 1, 1, box);
    grid.Add(NewLabel(this, u"Preview:"), 6, 0, 1, 2);
    grid.Add(PreviewBox, 7, 0, 1, 2, ScaleByUIFont(359), ScaleByUIFont(188));
    const int margin = ScaleByUIFont(8);
    const SIZE s = grid.SizeHint();
    SetClientSize(s.cx + 2 * margin, s.cy + 2 * margin + FButtons->ButtonHeight + FButtons->BottomMargin);
    grid.Apply(RECT{margin, margin, margin + s.cx, margin + s.cy});
    FButtons->CreateButtons();
    BlinkTimer = new TTimer(this);
    BlinkTimer->SetEnabled(false);
    BlinkTimer->SetOnTimer([this](TObject*) {
        BlinkVisible = !BlinkVisible;
        PreviewBox->Invalidate();
    });
}

TCaretOptForm::~TCaretOptForm() = default;

void TCaretOptForm::LoadControls()
{
    AcceptChanges = false;
    InsCXCmbBx->SetItemIndex(std::clamp(Work.InsertWidth, 0, 20));
    OvrCXCmbBx->SetItemIndex(std::clamp(Work.OverWidth, 0, 20));
    InsColCmbBx->SetColor32(int32_t(Shown(Work.InsertColor)));
    OvrColCmbBx->SetColor32(int32_t(Shown(Work.OverColor)));
    IndChkBx->SetChecked(Work.Flags & 1);
    IndTrackBar->SetPosition(std::clamp(Work.IndicatorSize, 1, 9));
    IndColCmbBx->SetColor32(Work.IndicatorColor);
    const bool on = Work.Flags & 1;
    IndTrackBar->SetEnabled(on);
    IndColCmbBx->SetEnabled(on);
    PreviewBox->Invalidate();
    AcceptChanges = true;
}

void TCaretOptForm::ControlChange(TObject*)
{
    if (!AcceptChanges)
        return;
    Work.InsertWidth = std::max(0, InsCXCmbBx->ItemIndex());
    Work.OverWidth = std::max(0, OvrCXCmbBx->ItemIndex());
    // White is kept as 0.
    Work.InsertColor = InsColCmbBx->Color32() == kWhite ? 0 : InsColCmbBx->Color32();
    Work.OverColor = OvrColCmbBx->Color32() == kWhite ? 0 : OvrColCmbBx->Color32();
    Work.Flags = (Work.Flags & ~1) | (IndChkBx->Checked() ? 1 : 0);
    Work.IndicatorSize = IndTrackBar->Position();
    Work.IndicatorColor = IndColCmbBx->Color32();
    LoadControls();
}

void TCaretOptForm::PreviewBoxPaint()
{
    const int w = PreviewBox->Width(), h = PreviewBox->Height();
    if (w <= 0 || h <= 0)
        return;
    FBuffer->SetSize(w, h);
    HDC dc = FBuffer->CanvasHandle();
    // 1.
    RECT all{0, 0, w, h};
    FillRectColor(dc, all, 0x808080);
    SetBkMode(dc, TRANSPARENT);
    TFont font;
    font.SetName(FontRegistry.InterfaceFace);
    font.SetSize(14);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    TCharFormat format = DefaultCharFormat;
    format[cpSize] = 28;
    TCaretOptions o;
    o.Flags = uint32_t(Work.Flags);
    o.InsertWidth = Work.InsertWidth;
    o.InsertColor = Shown(Work.InsertColor);
    o.OverWidth = Work.OverWidth;
    o.OverColor = Shown(Work.OverColor);
    o.DotSize = Work.IndicatorSize;
    o.DotColor = COLORREF(Work.IndicatorColor);
    // 2.-3.
    const std::u16string captions[2] = {u"Standard text cursor", u"'Overwrite' text cursor"};
    for (int i = 0; i < 2; ++i) {
        const std::u16string& text = captions[i];
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        const int x = ScaleByUIFont(20);
        const int top = i * h / 2;
        const int y = top + (h / 2 - size.cy) / 2;
        SetTextColor(dc, 0xFFFFFF);
        TextOutW(dc, x, y, text.c_str(), int(text.size()));
        if (!BlinkVisible)
            continue;
        const std::u16string cut = text.substr(0, text.rfind(u' ') + 1);
        SIZE cutSize{0, 0};
        GetTextExtentPoint32W(dc, cut.c_str(), int(cut.size()), &cutSize);
        const TCaretSize c = BuildCaretBitmap(nullptr, o, format.P, cbDraw | (i ? uint32_t(cbOvertype) : 0u));
        if (TBitmap* b = CaretBitmap())
            BitBlt(dc, x + cutSize.cx - c.XOffset, y - c.YOffset, c.Width, c.Height, b->CanvasHandle(), 0, 0,
                   SRCINVERT);
    }
    SelectObject(dc, old);
    // 4.
    BitBlt(PreviewBox->Canvas()->Handle(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
}

bool RunCaretOptionsDialog(TTextCursorOptions& record)
{
    TCaretOptForm f(nullptr);
    f.Work = record;
    f.LoadControls();
    const UINT blink = GetCaretBlinkTime();
    f.BlinkTimer->SetInterval(blink ? blink : 500);
    f.BlinkTimer->SetEnabled(true);
    const bool ok = ShowDialog(f) == mrOk;
    f.BlinkTimer->SetEnabled(false);
    if (ok)
        record = f.Work;
    return ok;
}

bool RunProgramCaretOptions()
{
    TEditOptions* e = LiveOptions().Edit;
    if (!e)
        return false;
    TTextCursorOptions r = TextCursorOptionsOf(*e);
    if (!RunCaretOptionsDialog(r))
        return false;
    StoreTextCursorOptions(r, *e);
    ApplyLayoutOptions();
    return true;
}
