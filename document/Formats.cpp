#include "document/Formats.h"

#include <bit>
#include <initializer_list>
#include <utility>

static_assert(std::endian::native == std::endian::little, "format records are stored little-endian");

// ---- positions and ranges -------------------------------------------------

void SetDocPos(int32_t par, int32_t offset, TDocPos& pos)
{
    pos.Par = par;
    pos.Offset = offset;
}

void SetDocPosAtParStart(int32_t par, TDocPos& pos)
{
    SetDocPos(par, 0, pos);
}

void ClearDocRange(TDocRange& r)
{
    r = TDocRange{};
}

void SetDocRange(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset, TDocRange& r)
{
    SetDocPos(startPar, startOffset, r.Start);
    SetDocPos(endPar, endOffset, r.End);
}

void SetDocRangeInPar(int32_t par, int32_t startOffset, int32_t endOffset, TDocRange& r)
{
    SetDocRange(par, startOffset, par, endOffset, r);
}

void SetCollapsedDocRange(int32_t par, int32_t offset, TDocRange& r)
{
    SetDocRange(par, offset, par, offset, r);
}

void SetCharDocRange(int32_t par, int32_t offset, TDocRange& r)
{
    SetDocRange(par, offset, par, offset + 1, r);
}

void SetDocRangeFromPos(const TDocPos& start, const TDocPos& end, TDocRange& r)
{
    SetDocRange(start.Par, start.Offset, end.Par, end.Offset, r);
}

void DocRangeFromWordSpan(const TWordSpan& w, TDocRange& r)
{
    SetDocRangeInPar(w.Par, w.Offset, w.Offset + w.Length, r);
}

int CompareDocPos(const TDocPos& a, const TDocPos& b)
{
    if (a.Par != b.Par)
        return a.Par < b.Par ? -1 : 1;
    if (a.Offset != b.Offset)
        return a.Offset < b.Offset ? -1 : 1;
    return 0;
}

bool IsDocRangeEmpty(const TDocRange& r)
{
    return SameDocPos(r.Start, r.End);
}

bool SameDocRange(const TDocRange& a, const TDocRange& b)
{
    return SameDocPos(a.Start, b.Start) && SameDocPos(a.End, b.End);
}

bool DocPosInRange(const TDocPos& p, const TDocRange& r)
{
    return CompareDocPos(r.Start, p) <= 0 && CompareDocPos(p, r.End) < 0;
}

bool DocPosInRangeInclusive(const TDocPos& p, const TDocRange& r)
{
    return CompareDocPos(r.Start, p) <= 0 && CompareDocPos(p, r.End) <= 0;
}

bool IntersectDocRanges(TDocRange* result, const TDocRange& a, const TDocRange& b)
{
    const TDocPos& start = CompareDocPos(b.Start, a.Start) > 0 ? b.Start : a.Start;
    const TDocPos& end = CompareDocPos(a.End, b.End) < 0 ? a.End : b.End;
    const bool notEmpty = CompareDocPos(start, end) < 0;
    if (result) {
        // start and end may alias result's own fields: copy before writing.
        const TDocPos s = start, e = end;
        SetDocRangeFromPos(s, e, *result);
        result->Start.PageIndex = result->Start.LineHint = 0;
        result->End.PageIndex = result->End.LineHint = 0;
    }
    return notEmpty;
}

int DocRangeDifference(TDocRange& result1, TDocRange& result2, const TDocRange& a, const TDocRange& b)
{
    const bool aEmpty = IsDocRangeEmpty(a), bEmpty = IsDocRangeEmpty(b);
    if ((aEmpty && bEmpty) || SameDocRange(a, b))
        return 0;
    if (aEmpty || bEmpty) {
        result1 = aEmpty ? b : a;
        return 1;
    }
    const bool swap = CompareDocPos(a.Start, b.Start) > 0;
    const TDocRange first = swap ? b : a;
    const TDocRange second = swap ? a : b;
    result1 = first;
    result2 = second;
    if (SameDocPos(first.Start, second.Start)) {
        if (CompareDocPos(first.End, second.End) <= 0)
            SetDocRangeFromPos(first.End, second.End, result1);
        else
            SetDocRangeFromPos(second.End, first.End, result1);
        return 1;
    }
    if (SameDocPos(first.End, second.End)) {
        SetDocRangeFromPos(first.Start, second.Start, result1);
        return 1;
    }
    if (CompareDocPos(first.End, second.Start) > 0) {
        const TDocPos e = first.End;
        SetDocRangeFromPos(first.Start, second.Start, result1);
        if (CompareDocPos(e, second.End) <= 0)
            SetDocRangeFromPos(e, second.End, result2);
        else
            SetDocRangeFromPos(second.End, e, result2);
    }
    return 2;
}

// ---- character format ------------------------------------------------------

bool SameCharFormat(const TCharFormat& a, const TCharFormat& b)
{
    return std::memcmp(&a, &b, sizeof(TCharFormat)) == 0;
}

void FillUndefinedCharProps(TCharFormat& target, const TCharFormat& source)
{
    for (int i = 0; i < CharPropCount; ++i)
        if (target[i] == PropUndefined)
            target[i] = source[i];
}

void OverrideCharProps(TCharFormat& target, const TCharFormat& source)
{
    for (int i = 0; i < CharPropCount; ++i)
        if (source[i] != PropUndefined)
            target[i] = source[i];
}

void UndefineDifferingCharProps(TCharFormat& target, const TCharFormat& other)
{
    for (int i = 0; i < CharPropCount; ++i)
        if (target[i] != other[i])
            target[i] = PropUndefined;
}

void UndefineEqualCharProps(TCharFormat& target, const TCharFormat& reference)
{
    for (int i = 0; i < CharPropCount; ++i)
        if (target[i] == reference[i])
            target[i] = PropUndefined;
}

void SetCharFormatUndefined(TCharFormat& target)
{
    for (int i = 0; i < CharPropCount; ++i)
        target[i] = PropUndefined;
}

void SetCharFormatDefault(TCharFormat& target)
{
    target = DefaultCharFormat;
}

bool IsCharFormatUndefined(const TCharFormat& f)
{
    for (int i = 0; i < CharPropCount; ++i)
        if (f[i] != PropUndefined)
            return false;
    return true;
}

bool HasUndefinedCharProp(const TCharFormat& f)
{
    for (int i = 0; i < CharPropCount; ++i)
        if (f[i] == PropUndefined)
            return true;
    return false;
}

namespace {
int32_t ArialFontHandle = 0;
}

void SetCharFormatArial(TCharFormat& target)
{
    target = DefaultCharFormat;
    target[cpFont] = ArialFontHandle;
}

void SetCharFormatArialBold(TCharFormat& target)
{
    SetCharFormatArial(target);
    target[cpBold] = 1;
}

// ---- paragraph format ------------------------------------------------------

constexpr uint8_t ParAttrOffset[ParPropCount] = {0,  2,  4,  6,  8,  10, 11, 12, 13, 14, 15, 16,
                                             18, 20, 21, 22, 24, 25, 27, 31, 32, 33, 34, 36};
constexpr uint8_t ParAttrWidth[ParPropCount] = {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2,
                                            2, 1, 1, 2, 1, 2, 4, 1, 1, 1, 2, 4};

int32_t GetParAttr(const TParFormat& f, int index)
{
    const uint8_t* p = f.B + ParAttrOffset[index];
    switch (ParAttrWidth[index]) {
    case 1: {
        const int8_t v = int8_t(*p);
        return v == INT8_MIN ? PropUndefined : v;
    }
    case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v == INT16_MIN ? PropUndefined : v;
    }
    default: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

bool IsParAttrUndefined(const TParFormat& f, int index)
{
    return GetParAttr(f, index) == PropUndefined;
}

void SetParAttr(TParFormat& f, int index, int32_t value)
{
    uint8_t* p = f.B + ParAttrOffset[index];
    switch (ParAttrWidth[index]) {
    case 1:
        *p = value == PropUndefined ? 0x80 : uint8_t(value);
        break;
    case 2: {
        const uint16_t v = value == PropUndefined ? 0x8000 : uint16_t(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default:
        std::memcpy(p, &value, 4);
        break;
    }
}

void CopyParAttr(TParFormat& target, int index, const TParFormat& source)
{
    std::memcpy(target.B + ParAttrOffset[index], source.B + ParAttrOffset[index], ParAttrWidth[index]);
}

void SetParAttrUndefined(TParFormat& f, int index)
{
    SetParAttr(f, index, PropUndefined);
}

void FillUndefinedParProps(TParFormat& target, const TParFormat& source)
{
    for (int i = ParPropCount - 1; i >= 0; --i)
        if (IsParAttrUndefined(target, i))
            CopyParAttr(target, i, source);
}

void OverrideParProps(TParFormat& target, const TParFormat& source)
{
    for (int i = ParPropCount - 1; i >= 0; --i)
        if (!IsParAttrUndefined(source, i))
            CopyParAttr(target, i, source);
}

void UndefineDifferingParProps(TParFormat& target, const TParFormat& other)
{
    for (int i = ParPropCount - 1; i >= 0; --i)
        if (GetParAttr(target, i) != GetParAttr(other, i))
            SetParAttrUndefined(target, i);
}

void UndefineEqualParProps(TParFormat& target, const TParFormat& reference)
{
    // The indents and the two line-spacing properties only mean something as pairs.
    const bool firstEqual = GetParAttr(target, ppFirstIndent) == GetParAttr(reference, ppFirstIndent);
    const bool leftEqual = GetParAttr(target, ppLeftIndent) == GetParAttr(reference, ppLeftIndent);
    if (firstEqual && leftEqual) {
        SetParAttrUndefined(target, ppFirstIndent);
        SetParAttrUndefined(target, ppLeftIndent);
    } else if (GetParAttr(target, ppFirstIndent) == 0 && GetParAttr(reference, ppFirstIndent) == 0) {
        SetParAttrUndefined(target, ppFirstIndent);
    }
    if (GetParAttr(target, ppLineSpacing) == GetParAttr(reference, ppLineSpacing) &&
        GetParAttr(target, ppLineMultiple) == GetParAttr(reference, ppLineMultiple)) {
        SetParAttrUndefined(target, ppLineSpacing);
        SetParAttrUndefined(target, ppLineMultiple);
    }
    for (int i = ppRightIndent; i < ParPropCount; ++i)
        if (GetParAttr(target, i) == GetParAttr(reference, i))
            SetParAttrUndefined(target, i);
}

void SetParFormatUndefined(TParFormat& target)
{
    target = UndefinedParFormat;
}

void SetParFormatDefault(TParFormat& target)
{
    target = DefaultParFormat;
}

bool IsParFormatUndefined(const TParFormat& f)
{
    return SameParFormat(f, UndefinedParFormat);
}

bool SameParFormat(const TParFormat& a, const TParFormat& b)
{
    return std::memcmp(&a, &b, sizeof(TParFormat)) == 0;
}

// ---- presets -----------------------------------------------------------------

namespace {

// SetParAttr at compile time: the same little-endian bytes.
constexpr TParFormat WithParAttrs(TParFormat f, std::initializer_list<std::pair<int, int32_t>> attrs)
{
    for (auto [index, value] : attrs) {
        uint8_t* p = f.B + ParAttrOffset[index];
        const int width = ParAttrWidth[index];
        uint32_t v = uint32_t(value);
        if (value == PropUndefined)
            v = width == 1 ? 0x80u : width == 2 ? 0x8000u : uint32_t(value);
        for (int i = 0; i < width; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
    return f;
}

constexpr TParFormat AllParAttrsUndefined()
{
    TParFormat f{};
    for (int i = 0; i < ParPropCount; ++i)
        f = WithParAttrs(f, {{i, PropUndefined}});
    return f;
}

}

TCharFormat DefaultCharFormat;
constexpr TCharFormat RefCharFormat = [] {
    TCharFormat f{};
    f.P[cpFont] = PropUndefined;
    f.P[cpSize] = PropUndefined;
    f.P[cpUnderlineColor] = ColorAuto;
    f.P[cpCharStyle] = -1;
    f.P[cpColor] = ColorAuto;
    f.P[cpHighlight] = ColorAuto;
    f.P[cpScale] = 100;
    return f;
}();
constexpr TParFormat DefaultParFormat = WithParAttrs(
    TParFormat{},
    {{ppLineSpacing, 240}, {ppLineMultiple, 1}, {ppOutlineLevel, OutlineBodyText}, {ppShading, ColorAuto}});
constexpr TParFormat UndefinedParFormat = AllParAttrsUndefined();
constexpr TParFormat TableParFormat = WithParAttrs(DefaultParFormat, {{ppInTable, 1}});
constexpr TParFormat RtfRefParFormat =
    WithParAttrs(TParFormat{}, {{ppFirstIndent, PropUndefined},
                                {ppLeftIndent, PropUndefined},
                                {ppRightIndent, PropUndefined},
                                {ppAlign, PropUndefined},
                                {ppLineSpacing, 240},
                                {ppLineMultiple, 1},
                                {ppOutlineLevel, OutlineBodyText}});
constexpr TParFormat DocRefParFormat = WithParAttrs(RtfRefParFormat, {{ppWidowControl, 1}});

void InitPresetFormats(uint16_t userLanguage)
{
    TCharFormat& d = DefaultCharFormat;
    const int32_t font = d[cpFont]; // filled by the font manager, which may have started already
    d = RefCharFormat;
    d[cpFont] = font;
    d[cpSize] = 24;
    d[cpLanguage] = userLanguage;
}

void SetPresetFonts(int32_t timesNewRoman, int32_t arial)
{
    DefaultCharFormat[cpFont] = timesNewRoman;
    ArialFontHandle = arial;
}
