/*
 * Edit boxes that keep an integer in step with the text that shows it, as a decimal, Roman
 * numeral, letter or note symbol. FormatValue turns the number into text and ParseText turns text
 * back, giving NoNumber for what it cannot read. Setting a value rewrites the text; Changed, while
 * FNotify is on, reads the text into FValue and raises OnValChange. Code that writes text itself
 * turns FNotify off where that read-back would disturb the state, above all FUndefined. The
 * stepping edit adds arrow buttons and keys on top of SetValue.
 */
#include "foundation/ValEdit.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Unicode.h"

namespace {

const char16_t kNoteSymbols[4] = {u'*', u'\u2020', u'\u2021', u'\u00A7'};

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        c = Lower(c);
    return s;
}

// False for empty text, so callers may read the first character once this holds.
bool AllSame(const std::u16string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), [&](char16_t c) { return c == s[0]; }); }

// Sign and decimal digits as a 32-bit integer, or NoNumber.
int32_t ToInt32(const std::u16string& s)
{
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        neg = s[i] == u'-';
        ++i;
    }
    if (i >= s.size())
        return NoNumber;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return NoNumber;
        v = v * 10 + (s[i] - u'0');
        // Tested after each digit, so v cannot overflow however long the text is. One past
        // INT32_MAX gets through here, but the last test refuses it with either sign, as
        // -2147483648 is NoNumber itself.
        if (v > int64_t(INT32_MAX) + 1)
            return NoNumber;
    }
    if (neg)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX || v == NoNumber)
        return NoNumber;
    return int32_t(v);
}

}

TValEdit::TValEdit(TComponent* AOwner) : TEdit(AOwner)
{
    FWidth = 70;
    FText = FormatValue(FValue);
}

bool TValEdit::IsAutoText(const std::u16string& text)
{
    if (text.size() != 4)
        return false;
    const char16_t* a = u"auto";
    for (size_t i = 0; i < 4; ++i)
        if (Lower(text[i]) != a[i])
            return false;
    return true;
}

int32_t TValEdit::ParseText(const std::u16string& text) const
{
    switch (NumberStyle) {
    case vsNoteSymbols: {
        if (!AllSame(text))
            return NoNumber;
        const char16_t* p = std::find(kNoteSymbols, kNoteSymbols + 4, text[0]);
        if (p == kNoteSymbols + 4)
            return NoNumber;
        // The symbols cycle, and each further copy adds 4: two daggers give 1 + 1 + 4 = 6.
        // FormatValue reverses it: (6 - 1) / 4 + 1 = 2 copies of symbol (6 - 1) % 4 = 1.
        return int32_t(p - kNoteSymbols) + 1 + int32_t(text.size() - 1) * 4;
    }
    case vsUpperRoman:
    case vsLowerRoman: {
        if (text.empty())
            return NoNumber;
        std::u16string u;
        for (char16_t c : text)
            u += Upper(c);
        return RomanToInt(std::u16string_view(u), NoNumber);
    }
    case vsUpperLetter:
    case vsLowerLetter: {
        // The length limit keeps the sum below in range: 80000000 * 26 is 2080000000, still an
        // int32_t.
        if (!AllSame(text) || text.size() > 80000000)
            return NoNumber;
        char16_t c = Upper(text[0]);
        if (c < u'A' || c > u'Z')
            return NoNumber;
        // A is 65, so a single A gives 65 + 26 - 90 = 1, and BB gives 66 + 52 - 90 = 28.
        return int32_t(c) + int32_t(text.size()) * 26 - 90;
    }
    default: break;
    }
    std::u16string t = text;
    if (!FTrimmedTail.empty()) {
        size_t at = t.find(FTrimmedTail);
        if (at != std::u16string::npos)
            t.erase(at, FTrimmedTail.size());
    }
    t = Trim(t, TTrim::Spaces);
    // The hook sees the text without its tail and outer spaces, and runs before the digit test so
    // that it can accept plain words.
    if (ParseHook) {
        int32_t v = 0;
        if (ParseHook(t, v))
            return v;
    }
    // Without this test an empty text would get its decimals appended below and read as 0.
    if (std::none_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return NoNumber;
    if (FSepDigits > 0) {
        size_t point = std::u16string::npos;
        // The configured separator is looked for first, then comma and point. A grouping mark left
        // in the whole part makes ToInt32 refuse the text.
        for (char16_t sep : {FormatSettings.DecimalSeparator, u',', u'.'}) {
            point = t.find(sep);
            if (point != std::u16string::npos)
                break;
        }
        if (point == std::u16string::npos)
            t.append(size_t(FSepDigits), u'0');
        else {
            if (point == 0 || (point == 1 && t[0] == u'-')) {
                t.insert(point, 1, u'0');
                ++point;
            }
            std::u16string frac = t.substr(point + 1);
            // Pads or cuts the decimals to FSepDigits. With two digits, 1.5 becomes 150 and 1.239
            // becomes 123, cut and not rounded.
            frac.resize(size_t(FSepDigits), u'0');
            t = t.substr(0, point) + frac;
        }
    }
    return ToInt32(t);
}

std::u16string TValEdit::FormatValue(int32_t v) const
{
    switch (NumberStyle) {
    case vsNoteSymbols:
        if (v <= 0)
            return {};
        return std::u16string(size_t((v - 1) / 4 + 1), kNoteSymbols[(v - 1) % 4]);
    case vsUpperRoman: return IntToRoman(v);
    case vsLowerRoman: return Lower(IntToRoman(v));
    case vsUpperLetter: return IntToLetters(v);
    case vsLowerLetter: return Lower(IntToLetters(v));
    case vsTwoDigits: return zrv::platform::Utf8ToUtf16(Format("%.2d", {v}));
    default: break;
    }
    int64_t a = v < 0 ? -int64_t(v) : int64_t(v);
    std::u16string digits = zrv::platform::Utf8ToUtf16(std::to_string(a));
    if (FSepDigits > 0) {
        // Leaves at least one digit before the separator: with two decimals, 5 becomes 005 and
        // then 0.05.
        while (int(digits.size()) <= FSepDigits)
            digits.insert(digits.begin(), u'0');
        digits.insert(digits.size() - size_t(FSepDigits), 1, FormatSettings.DecimalSeparator);
        // Trailing zeros go only when there are decimals, so a plain 100 keeps its zeros. 1250
        // shows as 12.5, and 1200 loses the separator too and shows as 12.
        while (digits.back() == u'0')
            digits.pop_back();
        if (digits.back() == FormatSettings.DecimalSeparator)
            digits.pop_back();
    }
    if (v < 0)
        digits.insert(digits.begin(), u'-');
    return digits + FTailString;
}

void TValEdit::SetTextQuietly(const std::u16string& s)
{
    bool keep = FNotify;
    FNotify = false;
    SetText(s);
    FNotify = keep;
}

void TValEdit::SetValue(int32_t v)
{
    // A value out of range is dropped silently: text, FValue and handlers stay untouched.
    if (RangeCheck && (v < Min || v > Max))
        return;
    // Compares with what the text reads as, not with FValue, so a text that no longer matches is
    // rewritten even when FValue already equals v.
    if (ParseText(GetText()) == v && !FUndefined)
        return;
    FValue = v;
    FUndefined = false;
    RefreshText();
    if (OnValChange)
        OnValChange(this);
}

void TValEdit::SetUndefined(bool flag)
{
    FUndefined = flag;
    if (flag) {
        // Were FNotify on, Changed would call ReadValue, which clears FUndefined when it finds the
        // empty text invalid.
        FNotify = false;
        SetText(std::u16string());
    } else {
        FNotify = true;
        RefreshText();
    }
    FNotify = true;
}

void TValEdit::SetSepDigits(int n)
{
    // At most 9, so that the power of ten built in TUpDownEdit::DoKeyDown fits an int32_t.
    FSepDigits = std::clamp(n, 0, 9);
    RefreshText();
}

void TValEdit::SetTailString(const std::u16string& s)
{
    FTailString = s;
    // ParseText searches for the trimmed tail, so the number reads the same with or without the
    // space before the unit. It must be set before the text is refreshed.
    FTrimmedTail = Trim(s, TTrim::Spaces);
    RefreshText();
}

void TValEdit::UseUnitTail() { SetTailString(GetUnitSuffix()); }
int32_t TValEdit::GetTwips() const { return UnitHundredthsToTwips(FValue); }
// FValue holds hundredths of the unit here, which matches two decimals. The range check of
// SetValue applies as well.
void TValEdit::SetTwips(int32_t twips) { SetValue(TwipsToUnitHundredths(twips)); }

bool TValEdit::IsValid() const
{
    int32_t v = ParseText(GetText());
    if (v == NoNumber)
        return false;
    return !RangeCheck || (v >= Min && v <= Max);
}

void TValEdit::ShowValidationError()
{
    SetFocus();
    if (ParseText(GetText()) == NoNumber)
        ShowWarningBox("The specified number is invalid.");
    else
        ShowMessageBox(Format("The number must be between %s and %s.",
                              {zrv::platform::Utf16ToUtf8(FormatValue(Min)), zrv::platform::Utf16ToUtf8(FormatValue(Max))}),
                       mkWarning, mbOK);
}

bool TValEdit::Validate()
{
    if (IsValid())
        return true;
    ShowValidationError();
    return false;
}

bool TValEdit::ValidateOrEmpty()
{
    if (FUndefined || IsValid())
        return true;
    ShowValidationError();
    return false;
}

void TValEdit::GetValidValue(int32_t& v) const
{
    // An invalid text leaves the caller's v as it was.
    if (IsValid())
        v = FValue;
}

void TValEdit::RefreshText() { SetText(FormatValue(FValue)); }

void TValEdit::ReadValue()
{
    // On an invalid text FValue keeps its last value; only the undefined mark is cleared.
    if (IsValid()) {
        int32_t v = ParseText(GetText());
        if (!(!FUndefined && v == FValue)) {
            FValue = v;
            FUndefined = false;
        }
    } else
        FUndefined = false;
}

void TValEdit::Loaded()
{
    FNotify = !FUndefined;
    RefreshText();
    FNotify = true;
}

void TValEdit::Changed()
{
    TEdit::Changed();
    if (FNotify) {
        ReadValue();
        // Raised for invalid text too, so a handler that needs a usable number has to ask IsValid.
        if (OnValChange)
            OnValChange(this);
    }
}

// ---------------------------------------------------------------------------

TUpDownEdit::TUpDownEdit(TComponent* AOwner) : TValEdit(AOwner)
{
    FUpDown = new TUpDown(AOwner ? AOwner : this);
}

void TUpDownEdit::Loaded()
{
    TValEdit::Loaded();
    // Parent, bounds and state are copied from the edit as they are now, so the edit must be
    // placed first.
    FUpDown->SetParent(Parent());
    FUpDown->SetBounds(Left() + Width() + 1, Top(), FUpDown->Width(), Height());
    FUpDown->OnArrowClick = [this](TObject*, TUDBtnType b) { Step(b == btNext ? Increment : -Increment); };
    FUpDown->SetEnabled(Enabled());
    FUpDown->SetVisible(Visible());
}

void TUpDownEdit::EnabledChanged()
{
    TValEdit::EnabledChanged();
    // The arrows belong to the edit's owner, which may already have freed them while it is being
    // destroyed.
    if (FUpDown && !FDestroying && !(Owner() && Owner()->Destroying()))
        FUpDown->SetEnabled(Enabled());
}

void TUpDownEdit::VisibleChanged()
{
    TValEdit::VisibleChanged();
    if (FUpDown && !FDestroying && !(Owner() && Owner()->Destroying()))
        FUpDown->SetVisible(Visible());
}

void TUpDownEdit::Step(int32_t d)
{
    if (d == 0)
        return;
    int64_t mag = d < 0 ? -int64_t(d) : int64_t(d);
    // Lands on a multiple of the step: from 13, a step of 10 gives 13 + 10 - 3 = 20. The 64-bit
    // sum cannot overflow near the int32_t limits.
    int64_t next = int64_t(FValue) + d - (int64_t(FValue) % mag);
    // Clamped even when RangeCheck is off, so a step near a limit stops at it and is not refused
    // by SetValue.
    next = std::max<int64_t>(std::min<int64_t>(next, Max), Min);
    std::u16string old = GetText();
    // Keeps Changed from reading the text back and raising OnValChange a second time; SetValue
    // raises it itself.
    FNotify = false;
    SetValue(int32_t(next));
    std::u16string now = GetText();
    // FormatValue writes no plus sign, so one the user typed is put back.
    if (!old.empty() && old[0] == u'+' && (now.empty() || now[0] != u'+'))
        SetText(u"+" + now);
    FNotify = true;
    if (OnStep)
        OnStep(this);
}

bool TUpDownEdit::DoKeyDown(WORD& key, TShiftState shift)
{
    // One whole displayed unit: 100 with two decimals. The page keys step by it, the arrow keys by
    // Increment.
    int32_t unit = 1;
    for (int i = 0; i < FSepDigits; ++i)
        unit *= 10;
    switch (key) {
    case VK_PRIOR: Step(unit); break;
    case VK_NEXT: Step(-unit); break;
    case VK_UP: Step(Increment); break;
    case VK_DOWN: Step(-Increment); break;
    default: return TValEdit::DoKeyDown(key, shift);
    }
    key = 0;
    return true;
}
