/*
 * Turns date-times into day keys and ISO text and reads such text back. Both output functions pass
 * the value through Sane before decoding it. The two ParseIsoDateTime overloads share one
 * template, which writes the result only after date and time have both been accepted.
 */
#include "foundation/Utils.h"

#include "platform/Format.h"

#include <cmath>
#include <cstdio>

namespace {

// Stored dates come from files: a value no calendar holds reads as the origin.
TDateTime Sane(TDateTime dt)
{
    // NaN, infinities and anything beyond 3,000,000 days either way become 0, which is 30 December
    // 1899.
    return std::isfinite(dt) && std::fabs(dt) <= 3e6 ? dt : 0;
}

}

int32_t DateToDayKey(TDateTime dt)
{
    int y, m, d;
    DecodeDate(Sane(dt), y, m, d);
    return y * 365 + m * 31 + d;
}

std::string FormatIsoDateTime(TDateTime dt)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(Sane(dt), y, mo, d);
    DecodeTime(Sane(dt), h, mi, s, ms);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", y, mo, d, h, mi, s);
    return buf;
}

namespace {

// Decimal digits only; -1 for anything else.
template <class Ch>
int32_t Digits(std::basic_string_view<Ch> s)
{
    int32_t v = 0;
    for (Ch c : s) {
        if (c < Ch('0') || c > Ch('9'))
            return -1;
        v = v * 10 + int32_t(c - Ch('0'));
    }
    return v;
}

template <class Ch>
bool ParseIsoDateTimeT(std::basic_string_view<Ch> text, TDateTime& out)
{
    std::basic_string<Ch> s;
    s.reserve(text.size());
    for (Ch c : text)
        if (c != Ch(':') && c != Ch('-'))
            s += c;
    if (!s.empty() && s.back() == Ch('Z'))
        s.pop_back();
    size_t t = s.find(Ch('T'));
    if (t == s.npos)
        return false;
    std::basic_string_view<Ch> sv(s);
    auto datePart = sv.substr(0, t);
    auto timePart = sv.substr(t + 1);
    timePart = timePart.substr(0, timePart.find(Ch('.')));
    // 2020-05-06T07:08:09Z has become 20200506 and 070809 here. The exact lengths also keep Digits
    // within 32 bits and away from empty text, which it would read as 0.
    if (datePart.size() != 8 || timePart.size() != 6)
        return false;
    int32_t date = Digits(datePart), time = Digits(timePart);
    if (date < 0 || time < 0)
        return false;
    TDateTime d, tm;
    // Outside input: a day or time that does not exist is no date.
    if (!TryEncodeDate(date / 10000, date / 100 % 100, date % 100, d) ||
        !TryEncodeTime(time / 10000, time / 100 % 100, time % 100, 0, tm))
        return false;
    out = d + tm;
    // Midnight of 30 December 1899 encodes as 0, so it is stored in out yet reported as false.
    return out != 0;
}

}

bool ParseIsoDateTime(std::string_view s, TDateTime& out)
{
    return ParseIsoDateTimeT(s, out);
}

bool ParseIsoDateTime(std::u16string_view s, TDateTime& out)
{
    return ParseIsoDateTimeT(s, out);
}
