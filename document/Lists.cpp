#include "document/Lists.h"

#include <cstdio>
#include <cstdlib>

#include "document/Handles.h"
#include "document/NumberWords.h"
#include "document/Pictures.h"
#include "document/Numbering.h"
#include "document/Shapes.h"
#include "foundation/Lists.h"
#include "foundation/Utils.h"
#include "platform/Unicode.h"

namespace {

// Two picture bullets are the same picture when their pictures hold the same bytes.
bool SamePictureData(int32_t a, int32_t b)
{
    const TShape* x = ShapeOfHandle(a);
    const TShape* y = ShapeOfHandle(b);
    if (!x || !y || x->Picture->Kind != y->Picture->Kind)
        return false;
    const std::vector<uint8_t> bytes = x->Picture->ReadSource();
    return !bytes.empty() && bytes == y->Picture->ReadSource();
}


// Letters and roman numerals of a huge value from a file would fill memory;
// such values show in decimal.
constexpr int32_t LargestLetterValue = 32767;

std::u16string Lowered(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return s;
}

bool SameLevel(const TListLevel& a, const TListLevel& b)
{
    return SameCharFormat(a.NumberFormat, b.NumberFormat) && SameParFormat(a.ParFormat, b.ParFormat) &&
           a.Alignment == b.Alignment && a.LevelText == b.LevelText && a.Follow == b.Follow &&
           a.NoRestart == b.NoRestart && a.Legal == b.Legal && SamePictureBullet(a.PictureBullet, b.PictureBullet);
}

}

TAutoList::TAutoList()
{
    Handle = NewObjectHandle(this, hkAutoList);
    for (TListLevel& l : Levels) {
        SetCharFormatUndefined(l.NumberFormat);
        SetParFormatUndefined(l.ParFormat);
    }
    WorkLists[0] = AcquireList();
    WorkLists[1] = AcquireList();
}

TAutoList::~TAutoList()
{
    FreeObjectHandle(Handle);
    for (TList* l : WorkLists)
        if (l)
            l->Release();
}

TAutoList* ListOfHandle(int32_t handle)
{
    return HandleTo<TAutoList>(handle, hkAutoList);
}

TAutoList* NewAutoList()
{
    return new TAutoList;
}

TAutoList* CloneAutoList(const TAutoList& list)
{
    TAutoList* l = NewAutoList();
    l->Assign(list);
    return l;
}

void TAutoList::Assign(const TAutoList& other)
{
    if (&other == this)
        return;
    Simple = other.Simple;
    for (int i = 0; i < ListLevelCount; ++i)
        Levels[i] = other.Levels[i];
}

void TAutoList::AssignToDoc(const TAutoList& other, TDoc& doc)
{
    Assign(other);
    for (int i = 0; i < UsedLevelCount(); ++i)
        if (Levels[i].PictureBullet)
            Levels[i].PictureBullet = NumberingServices.CopyPictureBullet(Levels[i].PictureBullet, doc);
}

int TAutoList::Kind() const
{
    if (!IsSimple())
        return 2;
    return IsBulletNumberStyle(Levels[0].NumberStyle) ? 0 : 1;
}

bool TAutoList::IsBulletLevel(int level) const
{
    const int l = IsSimple() ? 0 : level;
    return l >= 0 && l < ListLevelCount && IsBulletNumberStyle(Levels[l].NumberStyle);
}

bool TAutoList::IsNumberedLevel(int level) const
{
    const int l = IsSimple() ? 0 : level;
    return l >= 0 && l < ListLevelCount && IsNumberNumberStyle(Levels[l].NumberStyle);
}

bool TAutoList::IsBulletOnly() const
{
    for (int i = 0; i < UsedLevelCount(); ++i)
        if (IsNumberedLevel(i))
            return false;
    return true;
}

bool IsBulletNumberStyle(int32_t style)
{
    return style >= nsBullet && style != nsNone;
}

bool IsNumberNumberStyle(int32_t style)
{
    return !IsBulletNumberStyle(style);
}

bool SamePictureBullet(int32_t a, int32_t b)
{
    if (!a || !b)
        return !a && !b;
    return a == b || SamePictureData(a, b);
}

bool SameAutoListLevels(const TAutoList& a, const TAutoList& b, int flags)
{
    if ((a.Simple & 0x7F) != (b.Simple & 0x7F))
        return false;
    for (int i = 0; i < a.UsedLevelCount(); ++i) {
        const TListLevel& la = a.Levels[i];
        const TListLevel& lb = b.Levels[i];
        if (la.NumberStyle != lb.NumberStyle)
            return false;
        if (flags & slStylesOnly)
            continue;
        if (!(flags & slIgnoreStart) && la.Start != lb.Start)
            return false;
        if (!SameLevel(la, lb))
            return false;
    }
    return true;
}

std::string BuildLevelNumbers(std::u16string_view levelText)
{
    std::string s;
    for (char16_t level = 0; level < ListLevelCount; ++level) {
        const size_t at = levelText.find(level);
        if (at != std::u16string_view::npos && at < 255)
            s += char(uint8_t(at + 1));
    }
    return s;
}

bool DetectTypedNumbering(std::u16string_view text, std::u16string* levelText, std::vector<int32_t>& kinds,
                          std::vector<int32_t>& values)
{
    kinds.clear();
    values.clear();
    if (text.size() < 2)
        return false;
    for (char16_t c : text)
        if (c > 0x7F)
            return false; // only plain 8-bit numbering reads as a number
    const char16_t last = text.back();
    if (last != u')' && last != u'.')
        return false;
    const bool paren = text.front() == u'(';
    if (paren && last != u')')
        return false;
    const size_t from = paren ? 1 : 0;
    if (text.size() - 1 <= from)
        return false;
    const std::u16string_view r = text.substr(from, text.size() - 1 - from);

    bool digits = r.size() <= 9;
    for (char16_t c : r)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits) {
        const int32_t n = int32_t(std::strtol(zrv::platform::Utf16ToUtf8(r).c_str(), nullptr, 10));
        const bool leadingZero = r.size() == 2 && r[0] == u'0';
        kinds.push_back(leadingZero ? nsLeadingZero : nsDecimal);
        values.push_back(n);
        if (!leadingZero && r.size() > 1) {
            kinds.push_back(nsLeadingZero);
            values.push_back(n);
        }
    } else {
        std::u16string upper(r);
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
        const bool isUpper = r[0] >= u'A' && r[0] <= u'Z';
        const bool isLetter = isUpper || (r[0] >= u'a' && r[0] <= u'z');
        if (isLetter) {
            const int32_t roman = r.size() <= 15 ? RomanToInt(upper, 0) : 0;
            if (roman > 0) {
                kinds.push_back(isUpper ? nsUpperRoman : nsLowerRoman);
                values.push_back(roman);
            }
            bool repeated = r.size() <= 64;
            for (char16_t c : r)
                repeated = repeated && c == r[0];
            if (repeated) {
                kinds.push_back(isUpper ? nsUpperLetter : nsLowerLetter);
                values.push_back(int32_t(upper[0] - u'A' + 1) + 26 * int32_t(r.size() - 1));
            }
        }
    }
    if (kinds.empty())
        return false;
    if (levelText) {
        *levelText = std::u16string(text.substr(0, from));
        *levelText += char16_t(0);
        *levelText += text.substr(from + r.size());
    }
    return true;
}

std::u16string FormatListNumber(int32_t value, int32_t style, int32_t language)
{
    using zrv::platform::Utf8ToUtf16;
    const bool huge = value > LargestLetterValue;
    switch (style) {
    case nsDecimal:
        return Utf8ToUtf16(std::to_string(value));
    case nsUpperRoman:
    case nsLowerRoman:
        if (huge)
            return Utf8ToUtf16(std::to_string(value));
        return style == nsUpperRoman ? IntToRoman(value) : Lowered(IntToRoman(value));
    case nsUpperLetter:
    case nsLowerLetter:
        if (huge)
            return Utf8ToUtf16(std::to_string(value));
        return style == nsUpperLetter ? IntToLetters(value) : Lowered(IntToLetters(value));
    case nsOrdinal:
    case nsCardinalText:
    case nsOrdinalText: {
        const int32_t a = value == INT32_MIN ? INT32_MAX : std::abs(value);
        const int lang = language & 0x3FF;
        return Utf8ToUtf16(style == nsOrdinal ? OrdinalNumber(a, lang)
                                              : style == nsCardinalText ? CardinalText(a, lang) : OrdinalText(a, lang));
    }
    case nsLeadingZero: {
        char b[16];
        std::snprintf(b, sizeof b, "%.2d", int(value));
        return Utf8ToUtf16(b);
    }
    default:
        return {};
    }
}
