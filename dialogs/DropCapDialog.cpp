#include "dialogs/DropCapDialog.h"

#include <algorithm>
#include <memory>

#include "dialogs/DialogHooks.h"
#include "document/Fields.h"
#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/Fonts.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"


namespace {

constexpr uint8_t kUnsetByte = 0x80;
constexpr int16_t kUnsetWord = int16_t(0x8000);
const char16_t* const kCurrentFont = u"(current font)";

}

// One drawn picture of a position: grey text lines and a bold "A".
class TDropCapPositionBox : public TCustomControl {
public:
    TDropCapPositionBox(TDropCapForm* form, uint8_t position) : TCustomControl(form), Form(form), Position(position)
    {
        TabStop = true;
        OnEnter = [this](TObject*) { Form->SelectPosition(Position); };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
            if (b == mbLeft) {
                if (CanFocus())
                    SetFocus();
                Form->SelectPosition(Position);
            }
        };
        OnDblClick = [this](TObject*) { Form->ButtonRowClick(this); };
    }
    TDropCapForm* Form;
    uint8_t Position;

protected:
    void Paint() override
    {
        HDC dc = FCanvas.Handle();
        const int h = std::min(Width(), Height());
        RECT r{0, 0, Width(), Height()};
        FillRectColor(dc, r, 0xFFFFFF);
        const int a = (h - 9 * h / 11) / 2;
        // The bold letter, and how far the lines beside it start.
        HFONT font = CreateFontW(-(Position == 0 ? h / 6 : 11 * h / 18), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0,
                                 0, 0, u"Times New Roman");
        HGDIOBJ old = SelectObject(dc, font);
        SIZE letter{};
        GetTextExtentPoint32W(dc, u"A", 1, &letter);
        const int gap = std::max(2, h / 30);
        HBRUSH grey = CreateSolidBrush(COLORREF(0xE0E0E0));
        for (int i = 0; i < 5; ++i) {
            const int top = a + i * 2 * h / 11;
            const bool beside = (Position == 1 && i < 3) || Position == 2;
            RECT bar{a + (beside ? letter.cx + gap : 0), top, Width() - a, top + std::max(1, h / 11)};
            FillRect(dc, &bar, grey);
        }
        DeleteObject(grey);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        const int y = Position == 0 ? a + a / 3 : a;
        TextOutW(dc, a, y, u"A", 1);
        SelectObject(dc, old);
        DeleteObject(font);
        if (Form->Position == Position) {
            const int t = std::max(1, ScaleByUIFont(2));
            HBRUSH blue = CreateSolidBrush(COLORREF(0xFF0000));
            for (int i = 0; i < t; ++i) {
                RECT f{i, i, Width() - i, Height() - i};
                FrameRect(dc, &f, blue);
            }
            DeleteObject(blue);
        }
        if (Focused()) {
            RECT f{3, 3, Width() - 3, Height() - 3};
            DrawFocusRect(dc, &f);
        }
    }
};

TDropCapForm::TDropCapForm(TComponent* AOwner, const TDropCapSettings& record, const std::u16string& font,
                           const std::u16string& sample)
    : TFormatDlgForm(AOwner, u"Drop Cap", 219500), Position(record.Position), Lines(record.Lines),
      Distance(record.Distance)
{
    const char16_t* captions[3] = {u"&None", u"&Dropped", u"In &margin"};
    for (uint8_t i = 0; i < 3; ++i) {
        Boxes[i] = new TDropCapPositionBox(this, i);
        Boxes[i]->SetParent(this);
    }
    LineEdt = NewNumber(this, 0, 1, 10, 0, u"", 1);
    DistEdt = NewUnitEdit(this, 1, 0, 31680, 10);
    FntBx = new TComboBox(this);
    FntBx->Style = csDropDownList;
    FntBx->SetParent(this);
    std::vector<std::u16string> names = EnsureFontManager().FontListNames();
    names.insert(names.begin(), kCurrentFont);
    FntBx->SetItems(names);
    FntBx->DropDownCount = std::max(8, GetSystemMetrics(SM_CYSCREEN) / 3 / std::max(1, ScaleByUIFont(16)));
    auto it = std::find(names.begin() + 1, names.end(), font);
    FntBx->SetItemIndex(font.empty() || it == names.end() ? 0 : int(it - names.begin()));
    DialogHooks().AttachFontPreview(FntBx, 16, 6, [sample](const std::u16string&) { return sample; });

    // Three square boxes a quarter of the client width wide, spaced evenly.
    const int client = ScaleByUIFont(320);
    const int side = client / 4, space = (client - 3 * side) / 4;
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Position:"), 0, 0, 1, 3);
    TLayoutGrid* boxes = grid.AddGrid(1, 0, 1, 3, space, 0);
    for (int i = 0; i < 3; ++i) {
        boxes->Add(Boxes[i], 0, i, 1, 1, side, side, false);
        BoxLabels[i] = NewLabel(this, captions[i], Boxes[i]);
        BoxLabels[i]->Alignment = taCenter;
        boxes->Add(BoxLabels[i], 1, i, 1, 1, side, 0, false);
    }
    AddLabelled(grid, u"&Lines to drop:", LineEdt, 2, 0, 1, 1, ScaleByUIFont(70));
    AddLabelled(grid, u"Dis&tance from text:", DistEdt, 3, 0, 1, 1, ScaleByUIFont(90));
    AddLabelled(grid, u"&Font:", FntBx, 4, 0, 1, 2, ScaleByUIFont(180));
    PlaceContent(grid);

    FLinesOpenedEmpty = Lines == kUnsetByte;
    FDistanceOpenedEmpty = Distance == kUnsetWord;
    LineEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    DistEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    FBuilt = true;
    RefreshControls();
    SetActiveControl(Position < 3 ? static_cast<TWinControl*>(Boxes[Position]) : LineEdt);
}

void TDropCapForm::SelectPosition(uint8_t position)
{
    if (ChangesIgnored())
        return;
    Position = position;
    RefreshControls();
}

void TDropCapForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    if (sender == LineEdt && !LineEdt->Text().empty() && LineEdt->IsValid())
        Lines = uint8_t(LineEdt->ParseText(LineEdt->Text()));
    else if (sender == DistEdt && !DistEdt->Text().empty() && DistEdt->IsValid())
        Distance = int16_t(std::clamp(UnitHundredthsToTwips(DistEdt->ParseText(DistEdt->Text())), 0, 31680));
    RefreshControls(sender);
}

void TDropCapForm::RefreshControls(TObject* except)
{
    Refreshing = true;
    for (TDropCapPositionBox* b : Boxes)
        b->Invalidate();
    // The edit being typed in keeps its text.
    if (except == LineEdt) {
    } else if (Lines == kUnsetByte)
        LineEdt->SetUndefined(true);
    else if (LineEdt->ParseText(LineEdt->Text()) != Lines)
        LineEdt->SetValue(std::clamp<int32_t>(Lines, 1, 10));
    if (except == DistEdt) {
    } else if (Distance == kUnsetWord)
        DistEdt->SetUndefined(true);
    else if (DistEdt->ParseText(DistEdt->Text()) != TwipsToUnitHundredths(Distance))
        DistEdt->SetTwips(Distance);
    const bool on = Position != 0;
    LineEdt->SetEnabled(on);
    DistEdt->SetEnabled(on);
    FntBx->SetEnabled(on);
    Refreshing = false;
}

std::u16string TDropCapForm::FontName() const
{
    const int i = FntBx->ItemIndex();
    return i <= 0 ? std::u16string() : FntBx->Items()[size_t(i)];
}

void TDropCapForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    // An edit may stay empty only when it opened empty (differing values);
    // otherwise an emptied edit would store 0x80 lines or 0x8000 twips.
    for (auto [edit, openedEmpty] : {std::pair{LineEdt, FLinesOpenedEmpty}, std::pair{DistEdt, FDistanceOpenedEmpty}}) {
        if (!edit->Enabled())
            continue;
        const bool ok = edit->Text().empty() && openedEmpty ? true : edit->Validate();
        if (!ok) {
            ModalResult = mrNone;
            return;
        }
    }
}

bool ShowDropCapDialog(TDropCapSettings& record, std::u16string& font, const std::u16string& sample)
{
    std::unique_ptr<TDropCapForm> f(new TDropCapForm(nullptr, record, font, sample));
    if (ShowDialog(*f) != mrOk)
        return false;
    record.Position = f->Position;
    record.Lines = f->Lines;
    record.Distance = f->Distance;
    font = f->FontName();
    return true;
}
