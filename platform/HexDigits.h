#pragma once
// Hexadecimal digits in stored texts: ASCII only, either case, for any
// character type (a negative char is no digit).

// 0-15, or -1 for anything that is not a hexadecimal digit.
template <class Ch>
constexpr int HexDigitValue(Ch c)
{
    return c >= Ch('0') && c <= Ch('9')   ? int(c - Ch('0'))
           : c >= Ch('a') && c <= Ch('f') ? int(c - Ch('a')) + 10
           : c >= Ch('A') && c <= Ch('F') ? int(c - Ch('A')) + 10
                                          : -1;
}

template <class Ch>
constexpr bool IsHexDigit(Ch c)
{
    return HexDigitValue(c) >= 0;
}

// The byte two digits spell (high digit first), or -1 when either is no digit.
template <class Ch>
constexpr int HexByteValue(Ch hi, Ch lo)
{
    const int h = HexDigitValue(hi), l = HexDigitValue(lo);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}
