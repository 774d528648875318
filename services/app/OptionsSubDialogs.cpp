/*
 * Runs four modal settings dialogs, each on its own copy of the caller's values. The form's
 * constructor copies the values into members and fills the controls, the event handlers change
 * those members, and the Show function copies them back after RunSubForm reports OK, so cancelling
 * leaves the caller's data as it was. The font size and optional message forms keep their members
 * current at each change, whereas the plain text form reads its controls in ButtonRowClick. Inside
 * the forms the data leads: a handler changes the member first and then has the controls rebuilt
 * from it.
 */
#include "services/app/OptionsSubDialogs.h"

#include <algorithm>
#include <memory>

#include "foundation/Constants.h"
#include "foundation/DialogWatch.h"
#include "foundation/Imaging.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "platform/DC.h"
#include "platform/SysMetrics.h"
#include "platform/ToolTip.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/ZoomDialog.h"

namespace {

template <class F> bool RunSubForm(F& f)
{
    return ShowDialog(f) == mrOk;
}

// Indexed by the button numbers that OptionalMessageAnswers returns, which are bit positions in a
// message's Buttons mask. The order of the entries must therefore follow those bits.
const char16_t* const kButtonNames[MsgButtonCount] = {u"&Yes",   u"&No",  u"OK",         u"Cancel",
                                                      u"&Abort", u"&Retry", u"&Ignore",  u"&All",
                                                      u"N&o to All", u"Yes to &All", u"&Help"};

// Drops an ampersand that is followed by another character, so "N&o to All" becomes "No to All".
// Of a doubled "&&" the first one stays and the second goes, which leaves the single literal
// ampersand; one at the very end stays too.
std::u16string WithoutAccessKeys(const std::u16string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size() && s[i + 1] != u'&')
            continue;
        out += s[i];
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: it would match at every position and the loop
// would not end.
std::u16string ReplaceAll(std::u16string s, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Font Sizes

const std::vector<int32_t>& DefaultFontSizes()
{
    // Half points in ascending order. The order matters because RestoreBtnClick copies this list
    // into Sizes, where AddBtnClick searches by bisection.
    static const std::vector<int32_t> sizes = {16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};
    return sizes;
}

std::u16string FontSizeText(int32_t halfPoints)
{
    // Integer division gives the whole points and an odd count adds the half: 21 gives 10 with
    // remainder 1, hence "10.5".
    std::string s = std::to_string(halfPoints / 2);
    if (halfPoints % 2)
        s += ".5";
    return zrv::platform::Utf8ToUtf16(s);
}

TFontSizesForm::TFontSizesForm(TComponent* AOwner, const std::vector<int32_t>& sizes)
    : TFormatDlgForm(AOwner, u"Font Sizes", 0), Sizes(sizes)
{
    LstBx = new TListBox(this);
    LstBx->SetParent(this);
    SizeEdt = NewNumber(this, 0, 20, 20000, 1, u"", 5);
    // The box counts in tenths of a point, so 100 stands for 10 pt; AddBtnClick converts the
    // tenths to half points.
    SizeEdt->SetValue(100);
    AddBtn = NewButton(this, u"&Add");
    DelBtn = NewButton(this, u"&Remove");
    RestoreBtn = NewButton(this, u"Restore &Default");
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    RestoreBtn->OnClick = [this](TObject*) { RestoreBtnClick(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Size:", SizeEdt, 0, 0, 1, 1, ScaleByUIFont(80));
    grid.Add(AddBtn, 1, 1);
    AddLabelledAbove(grid, u"&Font sizes:", LstBx, 2, 0, 3, 1, ScaleByUIFont(120), ScaleByUIFont(160));
    grid.Add(DelBtn, 3, 1);
    grid.Add(RestoreBtn, 4, 1);
    PlaceContent(grid);
    // Comes last because Reload uses the list box and the restore button. An empty list gets -1,
    // which selects nothing.
    Reload(Sizes.empty() ? -1 : 0);
}

// Rebuilds the whole list box from Sizes, so it has to follow every change of Sizes. The index to
// select refers to Sizes as it is after the change. The restore button is enabled only while the
// list differs from the defaults.
void TFontSizesForm::Reload(int select)
{
    std::vector<std::u16string> items;
    for (int32_t s : Sizes)
        items.push_back(FontSizeText(s));
    LstBx->SetItems(items);
    LstBx->SetItemIndex(select);
    RestoreBtn->SetEnabled(Sizes != DefaultFontSizes());
}

void TFontSizesForm::AddBtnClick()
{
    if (!SizeEdt->Validate())
        return;
    const int32_t tenths = SizeEdt->ParseText(SizeEdt->Text());
    // Tenths of a point to half points, rounded to the nearest: 105 gives 21 (10.5 pt), 102 gives
    // 20 and 103 gives 21.
    const int32_t half = MulDiv(tenths, 1, 5);
    auto at = std::lower_bound(Sizes.begin(), Sizes.end(), half);
    // Taken before the insertion, which may invalidate the iterator. The index is right in both
    // cases: it is where the new size lands, or where the same size already stands, so a duplicate
    // is merely selected.
    const int index = int(at - Sizes.begin());
    if (at == Sizes.end() || *at != half)
        Sizes.insert(at, half);
    Reload(index);
}

void TFontSizesForm::DelBtnClick()
{
    const int i = LstBx->ItemIndex();
    if (i < 0)
        return;
    // Keeps at least one size in the list, so the erase below cannot empty it.
    if (Sizes.size() <= 1) {
        AskMessageBox("Font sizes must include at least one item.", mkWarning, mbOK);
        return;
    }
    Sizes.erase(Sizes.begin() + i);
    // Selects the size that moved into the gap. After the last of 16 entries (index 15) is
    // removed, the index is limited to 14, the new last one.
    Reload(std::min(i, int(Sizes.size()) - 1));
}

void TFontSizesForm::RestoreBtnClick()
{
    Sizes = DefaultFontSizes();
    Reload(0);
}

bool ShowFontSizesDialog(std::vector<int32_t>& sizes)
{
    TFontSizesForm f(nullptr, sizes);
    if (!RunSubForm(f))
        return false;
    sizes = f.Sizes;
    return true;
}

// ---------------------------------------------------------------------------
// Optional Messages

const uint8_t OptionalMessageOrder[48] = {0,  45, 3,  4,  8,  1,  2,  44, 46, 47, 20, 19, 18, 13, 5,  11,
                                          42, 26, 31, 38, 12, 29, 6,  7,  27, 17, 14, 30, 10, 23, 24, 25,
                                          32, 33, 34, 39, 40, 41, 21, 22, 9,  16, 15, 37, 35, 28, 36, 43};

// Returns the set bits of the message's Buttons mask as button indexes in ascending order, leaving
// out Cancel because it cannot serve as a default answer here. An id out of range gives an empty
// list, as does a message that offers nothing but Cancel.
std::vector<int> OptionalMessageAnswers(int id)
{
    std::vector<int> out;
    if (id < 0 || id >= OptionalMessageCount)
        return out;
    const uint16_t buttons = OptionalMessages[id].Buttons;
    for (int b = 0; b < MsgButtonCount; ++b)
        if ((buttons & (1u << b)) && b != mbiCancel)
            out.push_back(b);
    return out;
}

// In a state byte the bit 0x80 means that the message is suppressed, and the low seven bits hold
// the index of the button assumed as the answer. A stored answer is kept if the message allows it;
// otherwise the first allowed one takes its place. With the allowed indexes 2 and 5, an old byte
// of 0 becomes 0x82, and 0x05 becomes 0x85. Without allowed answers the low bits stay as they are.
uint8_t UncheckedMessageState(int id, uint8_t old)
{
    const std::vector<int> allowed = OptionalMessageAnswers(id);
    const int stored = old & 0x7F;
    if (std::find(allowed.begin(), allowed.end(), stored) != allowed.end())
        return uint8_t(0x80 | stored);
    if (!allowed.empty())
        return uint8_t(0x80 | allowed.front());
    return uint8_t(0x80 | stored);
}

std::u16string TOptMsgForm::ListText(int id)
{
    std::u16string s = zrv::platform::Utf8ToUtf16(OptionalMessages[id].Text);
    // Link markers of the texts (codes 1 to 3) are not shown.
    std::erase_if(s, [](char16_t c) { return c >= 1 && c <= 3; });
    // The pair goes first so that it leaves one blank; the single replacements below would turn it
    // into two.
    s = ReplaceAll(s, u"\r\n", u" ");
    std::replace(s.begin(), s.end(), u'\r', u' ');
    std::replace(s.begin(), s.end(), u'\n', u' ');
    s = ReplaceAll(s, u"%0:s", u"###");
    s = ReplaceAll(s, u"%1:s", u"###");
    s = ReplaceAll(s, u"%s", u"###");
    s = ReplaceAll(s, u"%d", u"#");
    return s;
}

TOptMsgForm::TOptMsgForm(TComponent* AOwner, const uint8_t states[48]) : TFormatDlgForm(AOwner, u"Optional Messages", 0)
{
    std::copy(states, states + 48, States);
    ChkLstBx = new TCheckListBox(this);
    ChkLstBx->SetParent(this);
    std::vector<std::u16string> items;
    for (uint8_t id : OptionalMessageOrder)
        items.push_back(ListText(id));
    ChkLstBx->SetItems(items);
    // The check mark has the opposite sense of the bit: a checked message is shown, and 0x80 marks
    // a suppressed one. Row i stands for the message OptionalMessageOrder[i], while States is
    // indexed by message id.
    for (int i = 0; i < 48; ++i)
        ChkLstBx->SetChecked(i, (States[OptionalMessageOrder[i]] & 0x80) ? 0 : 1);
    ChkLstBx->OnChange = [this](TObject*) { ChkLstBxClick(); };
    ChkLstBx->OnClickCheck = [this](TObject*) { ChkLstBxClickCheck(ChkLstBx->ItemIndex()); };
    ChkLstBx->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { ChkLstBxMouseMove(x, y); };
    // Long messages need time to be read in their tips.
    FSavedTipFactor = ToolTipTimeFactor();
    // The factor is set outside this form and outlives it, which is why the old value is kept for
    // the destructor to put back.
    SetToolTipTimeFactor(10 * FSavedTipFactor);
    AnswerLbl = NewLabel(this, u"The highlighted message will not be shown. Scrivora will assume that your default "
                               u"answer is:");
    AnswerLbl->WordWrap = true;
    AnswerCmbBx = NewList(this, 0, {});
    AnswerCmbBx->OnChange = [this](TObject*) { AnswerCmbBxChange(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Messages:", ChkLstBx, 0, 0, 1, 1, ScaleByUIFont(460), ScaleByUIFont(300));
    grid.Add(AnswerLbl, 2, 0, 1, 1, ScaleByUIFont(460), ScaleByUIFont(30));
    grid.Add(AnswerCmbBx, 3, 0, 1, 1, ScaleByUIFont(160), 0, false);
    PlaceContent(grid);
    // Has to follow PlaceContent, since the texts are cut to the width the list has after the
    // layout.
    CutItemTexts();
    ChkLstBx->SetItemIndex(0);
    ChkLstBxClick();
}

// Takes down a tip that may still be showing and restores the tip time that the constructor had
// multiplied by ten.
TOptMsgForm::~TOptMsgForm()
{
    HideToolTipText();
    SetToolTipTimeFactor(FSavedTipFactor);
}

void TOptMsgForm::CutItemTexts()
{
    // The width left for text after deducting one row height, a vertical scroll bar and 10 pixels.
    const int avail = ChkLstBx->ClientWidth() - ChkLstBx->RowHeight() - GetSystemMetrics(SM_CXVSCROLL) - 10;
    // A memory DC serves for measuring alone. The canvas gets the list's own font, as the widths
    // would not match otherwise.
    HDC dc = CreateCompatibleDC(nullptr);
    TControlCanvas measure(dc);
    measure.Font.Assign(*ChkLstBx->Font());
    std::vector<std::u16string> items;
    Cut.assign(48, false);
    for (int i = 0; i < 48; ++i) {
        std::u16string s = ListText(OptionalMessageOrder[i]);
        if (measure.TextWidth(s) > avail) {
            Cut[size_t(i)] = true;
            // The longest start that fits with the ellipsis.
            size_t lo = 0, hi = s.size();
            // Bisection for the longest prefix that fits together with the ellipsis. The middle is
            // rounded up so that the range always shrinks: with lo 3 and hi 4 it is 4, whereas
            // rounding down would give 3 and could repeat forever. If no prefix fits, lo stays 0
            // and only the ellipsis remains.
            while (lo < hi) {
                const size_t mid = (lo + hi + 1) / 2;
                if (measure.TextWidth(s.substr(0, mid) + u"...") <= avail)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            s = s.substr(0, lo) + u"...";
        }
        items.push_back(std::move(s));
    }
    measure.ReleaseObjects();
    DeleteDC(dc);
    // The check marks are read before the items are replaced and set again afterwards, so the new
    // texts cannot cost the rows their state.
    std::vector<int> checks;
    for (int i = 0; i < 48; ++i)
        checks.push_back(ChkLstBx->GetChecked(i));
    ChkLstBx->SetItems(items);
    for (int i = 0; i < 48; ++i)
        ChkLstBx->SetChecked(i, checks[size_t(i)]);
}

// Shows the full text in a tip for rows marked in Cut. FTipItem remembers the row whose tip is up,
// or -1, so moving within one row does not start the tip again, and moving to an uncut row or off
// the items hides it.
void TOptMsgForm::ChkLstBxMouseMove(int x, int y)
{
    const int i = ChkLstBx->ItemAtPos(POINT{x, y});
    const int shown = i >= 0 && i < int(Cut.size()) && Cut[size_t(i)] ? i : -1;
    if (shown == FTipItem)
        return;
    FTipItem = shown;
    if (shown < 0)
        HideToolTipText();
    else
        ShowToolTipText(ChkLstBx->ClientToScreen(POINT{x, y + ScaleByDpi(20)}), ListText(OptionalMessageOrder[shown]));
}

// Brings the answer label and box in line with the selected row. They appear only for a suppressed
// message that offers more than a plain OK and has at least one allowed answer. AnswerIds is
// filled in the same order as the box, so a position in the box can be turned back into a button
// index.
void TOptMsgForm::ChkLstBxClick()
{
    const int i = ChkLstBx->ItemIndex();
    const int id = i >= 0 ? OptionalMessageOrder[i] : -1;
    AnswerIds.clear();
    bool show = false;
    if (id >= 0 && (States[id] & 0x80) && OptionalMessages[id].Buttons != mbOK) {
        AnswerIds = OptionalMessageAnswers(id);
        show = !AnswerIds.empty();
    }
    AnswerLbl->SetVisible(show);
    AnswerCmbBx->SetVisible(show);
    if (!show)
        return;
    std::vector<std::u16string> names;
    int selected = -1;
    for (size_t k = 0; k < AnswerIds.size(); ++k) {
        names.push_back(WithoutAccessKeys(kButtonNames[AnswerIds[k]]));
        // If the stored answer is not among the allowed ones, selected stays -1 and the box shows
        // no choice.
        if (AnswerIds[k] == (States[id] & 0x7F))
            selected = int(k);
    }
    AnswerCmbBx->SetItems(names);
    AnswerCmbBx->SetItemIndex(selected);
}

void TOptMsgForm::ChkLstBxClickCheck(int index)
{
    if (index < 0 || index >= 48)
        return;
    const int id = OptionalMessageOrder[index];
    // Checking a message again sets the whole byte to 0, which also forgets the stored answer.
    States[id] = ChkLstBx->GetChecked(index) ? 0 : UncheckedMessageState(id, States[id]);
    // Selects the row whose mark changed, so that the answer box refreshed next belongs to it.
    ChkLstBx->SetItemIndex(index);
    ChkLstBxClick();
}

void TOptMsgForm::AnswerCmbBxChange()
{
    const int i = ChkLstBx->ItemIndex(), k = AnswerCmbBx->ItemIndex();
    if (i < 0 || k < 0 || size_t(k) >= AnswerIds.size())
        return;
    // The bit 0x80 is set along with the answer because this box is visible for suppressed
    // messages only.
    States[OptionalMessageOrder[i]] = uint8_t(0x80 | AnswerIds[size_t(k)]);
}

bool ShowOptionalMessagesDialog(uint8_t states[48])
{
    TOptMsgForm f(nullptr, states);
    if (!RunSubForm(f))
        return false;
    std::copy(f.States, f.States + 48, states);
    return true;
}

// ---------------------------------------------------------------------------
// Plain Text Files

TPlainTextForm::TPlainTextForm(TComponent* AOwner, int32_t encoding, int32_t lineEnd)
    : TFormatDlgForm(AOwner, u"Plain Text Files", 0), Encoding(encoding), LineEnd(std::clamp(lineEnd, 0, 3))
{
    auto* radios = NewPanel(this);
    ShowRadio = NewRadio(radios, u"&show the \"File Conversion\" dialog");
    AlwaysRadio = NewRadio(radios, u"&always use the following options:");
    EncLstBx = new TListBox(this);
    EncLstBx->SetParent(this);
    std::vector<std::u16string> encodings;
    for (size_t i = 0; i < TextEncodingNames.Count(); ++i)
        encodings.push_back(zrv::platform::Utf8ToUtf16(TextEncodingNames[i]));
    EncLstBx->SetItems(encodings);
    LineEndCmbBx = NewList(this, 0, {u"CR / LF", u"CR only", u"LF only", u"LF / CR"});

    TLayoutGrid inner(ScaleByUIFont(4));
    inner.Add(ShowRadio, 0, 0);
    inner.Add(AlwaysRadio, 1, 0);
    const SIZE rs = FitGroup(radios, inner);

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"When saving plain text files with \"Save As\":"), 0, 0, 1, 2);
    grid.Add(radios, 1, 0, 1, 2, rs.cx, rs.cy);
    grid.Add(NewLabel(this, u"&Encoding:", EncLstBx), 2, 0, 1, 2);
    grid.Add(EncLstBx, 3, 0, 1, 2, ScaleByUIFont(260), ScaleByUIFont(150));
    AddLabelled(grid, u"&Line breaks:", LineEndCmbBx, 4, 0);
    PlaceContent(grid);

    // An encoding outside 0 to 11 means that the conversion dialog is shown on saving. The list
    // then highlights entry 1, so there is a selection when the user switches to fixed options.
    const bool show = Encoding < 0 || Encoding > 11;
    (show ? ShowRadio : AlwaysRadio)->SetChecked(true);
    EncLstBx->SetItemIndex(show ? 1 : Encoding);
    LineEndCmbBx->SetItemIndex(LineEnd);
    ShowRadio->OnClick = [this](TObject*) { ControlChange(); };
    AlwaysRadio->OnClick = [this](TObject*) { ControlChange(); };
    ControlChange();
}

void TPlainTextForm::ControlChange()
{
    const bool on = AlwaysRadio->Checked();
    EncLstBx->SetEnabled(on);
    LineEndCmbBx->SetEnabled(on);
}

// The base class sets ModalResult first; the controls are read only once that is mrOk.
void TPlainTextForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    if (ShowRadio->Checked()) {
        // -1 stands for asking each time. LineEnd is left at the value the form was opened with.
        Encoding = -1;
        return;
    }
    // A list without a selection reports -1, which is raised to 0 so that it cannot be mistaken
    // for the asking mode.
    Encoding = std::max(0, EncLstBx->ItemIndex());
    LineEnd = std::max(0, LineEndCmbBx->ItemIndex());
}

bool ShowPlainTextSettingsDialog(int32_t& encoding, int32_t& lineEnd)
{
    TPlainTextForm f(nullptr, encoding, lineEnd);
    if (!RunSubForm(f))
        return false;
    encoding = f.Encoding;
    lineEnd = f.LineEnd;
    return true;
}

// ---------------------------------------------------------------------------
// Default Zoom

namespace {
// Runs parallel to Radios: entry i is the value that button i stands for. Positive values are
// percentages, negative ones the fitting modes.
constexpr int32_t kZoomChoices[7] = {200, 100, 75, -1, -2, -3, -4};
}

// A value of 0 switches the fixed zoom off. Values from 1 to 9 lie below the smallest percentage
// of 10 and are treated as off, while the negative modes pass unchanged.
TDefZoomForm::TDefZoomForm(TComponent* AOwner, int32_t value)
    : TFormatDlgForm(AOwner, u"Default Zoom", 215100), Value(value >= 1 && value <= 9 ? 0 : value)
{
    OnChkBx = NewCheck(this, u"&Always open documents with specified zoom:", 0, false);
    auto* radios = NewZoomChoices(*this, ZoomEdt, Radios);

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(OnChkBx, 0, 0);
    grid.Add(radios, 1, 0, 1, 1, radios->Width(), radios->Height());
    PlaceContent(grid);

    OnChkBx->OnClick = [this](TObject* s) { ControlChange(s); };
    ZoomEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    for (TRadioButton* r : Radios)
        r->OnClick = [this](TObject* s) { ControlChange(s); };
    FBuilt = true;
    RefreshControls();
}

// Sets all controls from Value. Refreshing is up meanwhile because the setters can raise the same
// events as the user does. The control given as except is the one being used: the zoom box is
// skipped then, so that its text and caret are not disturbed during typing.
void TDefZoomForm::RefreshControls(TObject* except)
{
    Refreshing = true;
    OnChkBx->SetChecked(Value != 0);
    if (except != ZoomEdt) {
        if (Value > 0)
            ZoomEdt->SetValue(std::clamp(Value, 10, 500));
        else
            ZoomEdt->SetUndefined(true);
    }
    for (int i = 0; i < 7; ++i) {
        // A typed percentage also marks its button: 75 checks the third one, while 80 leaves all
        // seven unchecked.
        Radios[i]->SetChecked(Value == kZoomChoices[i]);
        Radios[i]->SetEnabled(Value != 0);
    }
    ZoomEdt->SetEnabled(Value != 0);
    Refreshing = false;
}

void TDefZoomForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    if (sender == OnChkBx)
        Value = OnChkBx->Checked() ? 100 : 0;
    else if (sender == ZoomEdt) {
        // An empty or invalid entry, as occurs halfway through typing, leaves Value at the last
        // valid number.
        if (ZoomEdt->Text().empty() || !ZoomEdt->IsValid())
            return;
        Value = ZoomEdt->ParseText(ZoomEdt->Text());
    } else
        for (int i = 0; i < 7; ++i)
            if (sender == Radios[i] && Radios[i]->Checked())
                Value = kZoomChoices[i];
    RefreshControls(sender);
}

void TDefZoomForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // An empty box is accepted because it is the normal state for the fitting modes. Other text
    // has to validate, or the result goes back to mrNone and the dialog stays open.
    if (ModalResult != mrOk || Value == 0 || ZoomEdt->Text().empty())
        return;
    if (!ZoomEdt->Validate())
        ModalResult = mrNone;
}

bool ShowDefaultZoomDialog(int32_t& value)
{
    TDefZoomForm f(nullptr, value);
    if (!RunSubForm(f))
        return false;
    value = f.Value;
    return true;
}
