// The manual hyphenation dialog and its word box.
#include "proofing/HyphenManual.h"

#include <algorithm>
#include <optional>

#include "foundation/DialogWatch.h"
#include "foundation/Fonts.h"
#include "foundation/Units.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "proofing/HyphenDialogs.h"
#include "proofing/Hyphenation.h"


namespace {

constexpr TColor kSilver = 0xC0C0C0, kGrey = 0x808080, kDarkGrey = 0x404040, kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kBlack = 0;

}

THyphenationBox::THyphenationBox(TComponent* AOwner, TManualHyphForm* form) : TCustomControl(AOwner), FForm(form)
{
    FCanvas.Font.SetName(FontRegistry.InterfaceFace);
    FCanvas.Font.SetSize(12);
    FCanvas.Font.SetStyle(TFontStyles{fsBold});
}

void THyphenationBox::Measure()
{
    HDC dc = CreateCompatibleDC(nullptr);
    FCanvas.SetContext(dc);
    boundaries.assign(1, 0);
    for (char16_t c : word)
        boundaries.push_back(boundaries.back() + FCanvas.TextWidth(std::u16string(1, c)) + 1);
    FTextHeight = FCanvas.TextHeight(word.empty() ? u"Ag" : word);
    FCanvas.ReleaseObjects();
    FCanvas.SetContext(nullptr);
    DeleteDC(dc);
}

void THyphenationBox::SetBreak(int32_t position)
{
    const int32_t length = int32_t(word.size());
    if (position != -1) {
        if (position < leadingFixed + 1)
            position = leadingFixed + 1;
        if (position > length - trailingFixed)
            position = length - trailingFixed;
    }
    if (FChosenSet && position == chosen)
        return;
    chosen = position;
    FChosenSet = true;
    Invalidate();
    FForm->ChoiceChanged();
}

void THyphenationBox::ClickAt(int x)
{
    const int length = int(word.size());
    for (int k = length - 2; k >= 0; --k) {
        if (boundaries[size_t(k)] + 4 > x)
            continue;
        const int left = x - (boundaries[size_t(k)] + 4);
        const int right = boundaries[size_t(k) + 1] + 4 - x;
        SetBreak(right < left ? k + 1 : k);
        return;
    }
}

void THyphenationBox::WndProc(TMessage& m)
{
    if (m.Msg == WM_LBUTTONDOWN) {
        ClickAt(GET_X_LPARAM(m.LParam));
        return;
    }
    TCustomControl::WndProc(m);
}

void THyphenationBox::Paint()
{
    const int w = ClientWidth(), h = ClientHeight();
    const int length = int(word.size());
    auto fill = [&](int l, int t, int r, int b, TColor c) {
        if (r <= l || b <= t)
            return;
        FCanvas.Brush.SetColor(c);
        FCanvas.FillRect(RECT{l, t, r, b});
    };
    auto at = [&](int k) { return boundaries[size_t(std::clamp(k, 0, length))]; };
    // The fixed strips and the free area between them.
    int whiteLeft = 3, whiteRight = w - 4;
    if (leadingFixed >= 1) {
        whiteLeft = at(leadingFixed + 1) + 4;
        fill(4, 3, whiteLeft, h - 3, kSilver);
    }
    if (trailingFixed >= 1) {
        whiteRight = at(length - trailingFixed) + 4;
        fill(whiteRight, 3, w - 4, h - 3, kSilver);
    }
    fill(whiteLeft, 3, whiteRight, h - 3, kWhite);
    // Two sunken frames inside a ring of the button face.
    auto line = [&](int x1, int y1, int x2, int y2, TColor c) {
        FCanvas.Pen.SetColor(c);
        FCanvas.MoveTo(x1, y1);
        FCanvas.LineTo(x2, y2);
    };
    FCanvas.Brush.SetColor(clBtnFace);
    FCanvas.FrameRect(RECT{0, 0, w, h});
    line(1, h - 2, 1, 1, kGrey);
    line(1, 1, w - 1, 1, kGrey);
    line(w - 2, 2, w - 2, h - 2, kWhite);
    line(1, h - 2, w - 1, h - 2, kWhite);
    line(2, h - 3, 2, 2, kDarkGrey);
    line(2, 2, w - 2, 2, kDarkGrey);
    line(w - 3, 3, w - 3, h - 3, kSilver);
    line(2, h - 3, w - 2, h - 3, kSilver);
    // The suggestions.
    for (int32_t s : suggestions)
        if (s >= 0 && s <= length)
            fill(at(s) + 3, 3, at(s) + 4, h - 3, kRed);
    // The word.
    FCanvas.Brush.SetStyle(bsClear);
    FCanvas.Font.SetColor(kBlack);
    FCanvas.TextOut(4, (h - FTextHeight) / 2, word);
    // The chosen break: two small triangles and a line between them.
    if (chosen >= 0 && chosen <= length) {
        const int x0 = at(chosen) + 3;
        const int rows[5][4] = {{0, 4, 1, 3}, {-1, 3, 3, 1}, {-2, 2, 5, 1}, {-3, 1, 7, 1}, {-4, 0, 9, 1}};
        const int bottom[5][4] = {{0, -7, 1, 3}, {-1, -4, 3, 1}, {-2, -3, 5, 1}, {-3, -2, 7, 1}, {-4, -1, 9, 1}};
        for (const auto& r : rows)
            fill(x0 + r[0], r[1], x0 + r[0] + r[2], r[1] + r[3], kBlue);
        for (const auto& r : bottom)
            fill(x0 + r[0], h + r[1], x0 + r[0] + r[2], h + r[1] + r[3], kBlue);
        const bool suggested = std::find(suggestions.begin(), suggestions.end(), chosen) != suggestions.end();
        fill(x0, 7, x0 + 1, h - 7, suggested ? kRed : kBlue);
    }
}

// ---- dialog --------------------------------------------------------------------------------

TManualHyphForm::TManualHyphForm(TComponent* AOwner, int32_t language) : TFormEx(AOwner), Language(language)
{
    std::u16string name = GetLanguageDisplayName(uint32_t(language));
    SetCaption(u"Manual Hyphenation: " + name);
    SetHelpTopic(37520);
    Lbl1 = new TLabel(this);
    Lbl1->SetParent(this);
    Lbl1->SetCaption(u"Click where you want to insert a hyphen:");
    Lbl1->SetLeft(ScaleByUIFont(10));
    Lbl1->SetTop(ScaleByUIFont(10));
    Lbl1->AdjustBounds();
    Box = new THyphenationBox(this, this);
    Box->SetParent(this);
    Lbl2 = new TLabel(this);
    Lbl2->SetParent(this);
    Lbl2->SetCaption(u"The red lines show hyphenation suggested by Scrivora.");
    Lbl2->AdjustBounds();
    auto button = [this](const std::u16string& caption, int result) {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->ModalResult = result;
        b->SetBounds(0, 0, ScaleByUIFont(100), ScaleByUIFont(23));
        return b;
    };
    YesBtn = button(u"&Hyphenate", mrYes);
    NoBtn = button(u"Do&n't Hyphenate", mrNo);
    CustomizeBtn = button(u"C&ustomize...", mrNone);
    CancelBtn = button(u"Cancel", mrCancel);
    CancelBtn->Cancel = true;
    CustomizeBtn->OnClick = [this](TObject*) { CustomizeBtnClick(); };
}

void TManualHyphForm::Arrange()
{
    const int s10 = ScaleByUIFont(10);
    const int boxW = Box->boundaries.back() + 8, boxH = Box->TextHeight() + 8;
    int formW = std::max(ClientWidth(), Lbl1->Left() + Lbl1->Width() + s10);
    formW = std::max(formW, Lbl2->Width() + 2 * s10);
    int left = std::max(Lbl1->Left(), (formW - boxW) / 2);
    if (boxW + 2 * left > formW)
        formW = boxW + 2 * left;
    const int buttonsW = YesBtn->Width() + NoBtn->Width() + CustomizeBtn->Width() + CancelBtn->Width() + 4 * s10;
    if (buttonsW + s10 > formW) {
        formW = buttonsW + s10;
        left = std::max(Lbl1->Left(), (formW - boxW) / 2);
    }
    Box->SetBounds(left, Lbl1->Top() + Lbl1->Height() + s10, boxW, boxH);
    const bool hints = !Box->suggestions.empty();
    Lbl2->SetLeft(s10);
    Lbl2->SetTop(Box->Top() + boxH + s10);
    Lbl2->SetVisible(hints);
    const int buttonsTop = (hints ? Lbl2->Top() + Lbl2->Height() : Box->Top() + boxH) + 2 * s10;
    int x = formW - s10;
    for (TButton* b : {CancelBtn, CustomizeBtn, NoBtn, YesBtn}) {
        x -= b->Width();
        b->SetLeft(x);
        b->SetTop(buttonsTop);
        x -= ScaleByUIFont(6);
    }
    SetClientSize(formW, CancelBtn->Top() + CancelBtn->Height() + s10);
}

void TManualHyphForm::ChoiceChanged()
{
    const bool chosen = Box->chosen >= 0;
    YesBtn->SetEnabled(chosen);
    YesBtn->Default = chosen;
    NoBtn->Default = !chosen;
}

void TManualHyphForm::CustomizeBtnClick()
{
    TLangHyphData& data = GetHyphManager().GetLangData(Language);
    std::u16string pattern = LanguageLowerCase(GetUserDefaultLangID(), Box->word);
    for (auto it = Box->suggestions.rbegin(); it != Box->suggestions.rend(); ++it)
        if (*it > 0 && size_t(*it) < pattern.size())
            pattern.insert(size_t(*it), 1, u'-');
    if (!ShowCustomizeHyphenation(data, pattern))
        return;
    data.GetBreakPoints(Box->word, Box->suggestions);
    const int32_t length = int32_t(Box->word.size());
    for (int32_t s : Box->suggestions)
        if (s >= Box->leadingFixed + 1 && s <= length - Box->trailingFixed)
            Box->SetBreak(s);
    Box->Invalidate();
}

bool ShowManualHyphenation(const std::u16string& word, int32_t language, const std::vector<int32_t>& suggestions,
                           int32_t& chosen, int32_t trailing, int32_t leading)
{
    TManualHyphForm f(nullptr, language);
    f.Box->word = word;
    f.Box->suggestions = suggestions;
    f.Box->trailingFixed = trailing;
    f.Box->leadingFixed = leading;
    f.Box->Measure();
    const int32_t length = int32_t(word.size());
    int32_t initial = -1;
    for (auto it = suggestions.rbegin(); it != suggestions.rend(); ++it)
        if (*it >= leading + 1 && *it <= length - trailing) {
            initial = *it;
            break;
        }
    f.Box->SetBreak(initial);
    f.Arrange();
    std::optional<std::pair<int, int>>& lastPlace = GetHyphManager().LastManualPlace;
    if (lastPlace) {
        f.SetBounds(lastPlace->first, lastPlace->second - f.Height(), f.Width(), f.Height());
    } else if (TCustomForm* main = GetMainForm()) {
        const int left = main->Left() + (main->Width() - f.Width()) / 2;
        const int top = main->Top() + main->Height() - f.Height() - main->ClientHeight() * 15 / 100;
        f.SetBounds(left, top, f.Width(), f.Height());
    } else {
        f.Position = poScreenCenter;
    }
    const int result = ShowDialog(f);
    lastPlace = std::make_pair(f.Left(), f.Top() + f.Height());
    if (result == mrYes && f.Box->chosen >= 0) {
        chosen = f.Box->chosen;
        return true;
    }
    if (result == mrNo) {
        chosen = -1;
        return true;
    }
    return false;
}
