/*
 * Edits a level text as a row of tokens with a caret between them and draws it through an
 * off-screen bitmap. Text is loaded with SetLevelText and read back with LevelText; in between,
 * keys, clicks and pastes change Tokens, CaretIndex and FirstVisible. Inserting and deleting at
 * the caret end in Changed, which measures the row with Relayout and then tells the owner through
 * OnTextChange. Loading, RemoveToken and caret moves stop at Relayout, so the owner hears nothing
 * of them. ClickAt and Paint rely on the widths and the first visible token that Relayout left.
 */
#include "dialogs/LevelTextEdit.h"

#include <algorithm>

#include "document/Lists.h"
#include "foundation/Colors.h"
#include "platform/Beep.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Clipboard.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclGraphics.h"

namespace {

constexpr COLORREF kLevelColors[ListLevelCount] = {0xC0C0C0, 0x00FFFF, 0x00FF00, 0xFF80FF, 0xFF99CC,
                                                   0xFFCC99, 0x00A6FF, 0x00CC99, 0x99CCFF};
// Pixels kept free at both ends; ClickAt, Relayout and Paint must start from the same margin or
// clicks miss the drawn tokens.
constexpr int kMargin = 3;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The clipboard's Unicode text (without its terminating zero).
std::u16string ClipboardText()
{
    std::vector<uint8_t> data;
    if (!OpenClipboard())
        return {};
    // The result is looked at after the clipboard is closed, so a failed read does not leave it
    // open.
    const bool ok = GetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
    if (!ok)
        return {};
    // Whole code units count: 7 bytes give 3 units, and the odd byte is dropped.
    std::u16string s(data.size() / 2, u'\0');
    std::memcpy(s.data(), data.data(), s.size() * 2);
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

} // namespace

COLORREF LevelPlaceholderColor(int level) { return kLevelColors[std::clamp(level, 0, ListLevelCount - 1)]; }

TLevelTextEdit::TLevelTextEdit(TComponent* AOwner) : TCustomControl(AOwner)
{
    TabStop = true;
    Cursor = crIBeam;
    OnBeep = [] { zrv::platform::DefaultBeep(); };
    OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int) {
        if (button != mbLeft)
            return;
        if (CanFocus())
            SetFocus();
        ClickAt(x);
    };
    OnEnter = [this](TObject*) { Invalidate(); };
    OnExit = [this](TObject*) { Invalidate(); };
}

// Splits the text into tokens; a lone half of a pair stays as a token of its own. The caret keeps
// its index as far as the new text reaches.
void TLevelTextEdit::SetLevelText(const std::u16string& text)
{
    Tokens.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            Tokens.push_back({text.substr(i, 2), 0});
            ++i;
        } else {
            Tokens.push_back({std::u16string(1, text[i]), 0});
        }
    }
    CaretIndex = std::min<int>(CaretIndex, int(Tokens.size()));
    FirstVisible = 0;
    Relayout();
}

std::u16string TLevelTextEdit::LevelText() const
{
    std::u16string s;
    for (const TToken& t : Tokens)
        s += t.Text;
    return s;
}

size_t TLevelTextEdit::UnitCount() const
{
    size_t n = 0;
    for (const TToken& t : Tokens)
        n += t.Text.size();
    return n;
}

bool TLevelTextEdit::InsertToken(const std::u16string& token)
{
    // The limit counts code units, not tokens: with 254 units in the text a single character still
    // fits, a surrogate pair does not.
    if (token.empty() || UnitCount() + token.size() > LevelTextLimit)
        return false;
    CaretIndex = std::clamp(CaretIndex, 0, int(Tokens.size()));
    Tokens.insert(Tokens.begin() + CaretIndex, TToken{token, 0});
    ++CaretIndex;
    Changed();
    return true;
}

void TLevelTextEdit::InsertText(const std::u16string& text)
{
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Codes below 32 include the placeholder codes 0-8, so this test is also what keeps
        // placeholders out of pasted text.
        if (c < 32)
            break;
        std::u16string token(1, c);
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1]))
            token += text[++i];
        else if (IsHigh(c) || IsLow(c))
            continue; // a lone half of a pair is no character
        if (UnitCount() + token.size() > LevelTextLimit)
            break;
        CaretIndex = std::clamp(CaretIndex, 0, int(Tokens.size()));
        Tokens.insert(Tokens.begin() + CaretIndex, TToken{token, 0});
        ++CaretIndex;
        any = true;
    }
    // One notice for the whole paste, after the last character.
    if (any)
        Changed();
}

bool TLevelTextEdit::DeleteBefore()
{
    if (CaretIndex <= 0 || Tokens.empty()) {
        OnBeep();
        return false;
    }
    // The caret steps back first: at 3 it becomes 2, and token 2 goes.
    Tokens.erase(Tokens.begin() + --CaretIndex);
    Changed();
    return true;
}

bool TLevelTextEdit::DeleteAt()
{
    if (CaretIndex >= int(Tokens.size())) {
        OnBeep();
        return false;
    }
    Tokens.erase(Tokens.begin() + CaretIndex);
    Changed();
    return true;
}

int TLevelTextEdit::FindPlaceholder(int level) const
{
    for (size_t i = 0; i < Tokens.size(); ++i)
        if (Tokens[i].Text.size() == 1 && Tokens[i].Text[0] == char16_t(level))
            return int(i);
    return -1;
}

// Leaves the caret between the same neighbours: removing token 1 moves a caret at 3 to 2, removing
// token 3 leaves it.
void TLevelTextEdit::RemoveToken(int index)
{
    if (index < 0 || index >= int(Tokens.size()))
        return;
    Tokens.erase(Tokens.begin() + index);
    if (CaretIndex > index)
        --CaretIndex;
    Relayout();
}

std::u16string TLevelTextEdit::DisplayText(const TToken& t) const
{
    if (t.Text.size() == 1 && t.Text[0] < ListLevelCount)
        return PlaceholderText ? PlaceholderText(t.Text[0]) : std::u16string(1, u'0' + t.Text[0] + 1);
    return t.Text;
}

void TLevelTextEdit::ClickAt(int x)
{
    int pos = kMargin;
    int index = int(Tokens.size());
    for (int i = FirstVisible; i < int(Tokens.size()); ++i) {
        // With widths of 10 from the margin 3, x = 7 puts the caret before token 0 (middle at 8)
        // and x = 8 before token 1.
        if (pos + Tokens[size_t(i)].Width / 2 > x) {
            index = i;
            break;
        }
        pos += Tokens[size_t(i)].Width;
    }
    CaretIndex = index;
    Relayout();
}

void TLevelTextEdit::Relayout()
{
    // Widths with the control's font.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    for (TToken& t : Tokens) {
        const std::u16string s = DisplayText(t);
        SIZE size{};
        GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
        // A placeholder gets two pixels more for its coloured field, one on each side of the
        // number; Paint shifts its text by one to match.
        t.Width = std::max<int>(1, size.cx + (t.Text.size() == 1 && t.Text[0] < ListLevelCount ? 2 : 0));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    // The caret stays in view.
    CaretIndex = std::clamp(CaretIndex, 0, int(Tokens.size()));
    FirstVisible = std::clamp(FirstVisible, 0, std::max(0, int(Tokens.size())));
    if (CaretIndex < FirstVisible)
        FirstVisible = CaretIndex;
    const int room = std::max(1, ClientWidth() - 2 * kMargin);
    auto widthTo = [&](int from, int to) {
        int w = 0;
        for (int i = from; i < to; ++i)
            w += Tokens[size_t(i)].Width;
        return w;
    };
    // Scrolls until the caret fits. With room 94 and four tokens of 30 before the caret, 120 is
    // too wide, so the first token is scrolled off and 90 fits.
    while (FirstVisible < CaretIndex && widthTo(FirstVisible, CaretIndex) >= room)
        ++FirstVisible;
    Invalidate();
}

// The layout comes first, so that the handler meets tokens with current widths.
void TLevelTextEdit::Changed()
{
    Relayout();
    if (OnTextChange)
        OnTextChange();
}

void TLevelTextEdit::Paint()
{
    HDC target = Canvas()->Handle();
    const int w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const COLORREF back = Enabled() ? ColorToRGB(clWindow) : ColorToRGB(clBtnFace);
    FillRectColor(dc, RECT{0, 0, w, h}, back);
    HBRUSH frame = CreateSolidBrush(ColorToRGB(clBtnShadow));
    const RECT all{0, 0, w, h};
    FrameRect(dc, &all, frame);
    DeleteObject(frame);
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int top = (h - tm.tmHeight) / 2;
    SetBkMode(dc, TRANSPARENT);
    int x = kMargin, caretX = kMargin;
    for (int i = FirstVisible; i < int(Tokens.size()) && x < w - kMargin; ++i) {
        const TToken& t = Tokens[size_t(i)];
        const std::u16string s = DisplayText(t);
        if (t.Text.size() == 1 && t.Text[0] < ListLevelCount)
            FillRectColor(dc, RECT{x, top, x + t.Width, top + tm.tmHeight},
                          MapColorToBackground(LevelPlaceholderColor(t.Text[0]), back));
        SetTextColor(dc, ColorToRGB(Enabled() ? clWindowText : clGrayText));
        TextOutW(dc, x + (t.Text.size() == 1 && t.Text[0] < ListLevelCount ? 1 : 0), top, s.c_str(), int(s.size()));
        x += t.Width;
        // The caret stands at the right edge of the token before it; when that token is scrolled
        // off, the test after the loop puts it at the margin.
        if (i + 1 == CaretIndex)
            caretX = x;
    }
    if (CaretIndex <= FirstVisible)
        caretX = kMargin;
    if (Focused())
        FillRectColor(dc, RECT{caretX, top, caretX + 1, top + tm.tmHeight}, ColorToRGB(clWindowText));
    SelectObject(dc, oldFont);
    // The copy needs the bitmap still selected; it is deselected afterwards, because GDI does not
    // delete a selected bitmap.
    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

bool TLevelTextEdit::DoKeyDown(WORD& key, TShiftState shift)
{
    switch (key) {
    case VK_BACK: DeleteBefore(); return true;
    case VK_DELETE:
        // Shift+Delete is left to the base class.
        if (shift & ssShift)
            break;
        DeleteAt();
        return true;
    case VK_HOME: CaretIndex = 0; Relayout(); return true;
    case VK_END: CaretIndex = int(Tokens.size()); Relayout(); return true;
    case VK_LEFT: CaretIndex = std::max(0, CaretIndex - 1); Relayout(); return true;
    case VK_RIGHT: CaretIndex = std::min(int(Tokens.size()), CaretIndex + 1); Relayout(); return true;
    case VK_INSERT:
        if (shift & ssShift) {
            InsertText(ClipboardText());
            return true;
        }
        break;
    case 'V':
        if (shift & ssCtrl) {
            InsertText(ClipboardText());
            return true;
        }
        break;
    default: break;
    }
    return TCustomControl::DoKeyDown(key, shift);
}

// A character outside the basic plane arrives as two key presses: the high half waits in
// FPendingHigh and is joined with the low half. A low half with nothing waiting is swallowed, and
// an ordinary character discards a waiting high half.
bool TLevelTextEdit::DoKeyPress(char16_t& key)
{
    if (key < 32)
        return TCustomControl::DoKeyPress(key);
    if (IsHigh(key)) {
        FPendingHigh = key;
        return true;
    }
    std::u16string token(1, key);
    if (IsLow(key)) {
        if (!FPendingHigh)
            return true;
        token.insert(token.begin(), FPendingHigh);
    }
    FPendingHigh = 0;
    if (!InsertToken(token))
        OnBeep();
    return true;
}
