#include "foundation/Utils.h"

#include <cmath>
#include <cstdio>

namespace {

// Day numbers of the proleptic Gregorian calendar (days since 1970-01-01).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// TDateTime counts days from 30 December 1899.
const int64_t DateDelta = DaysFromCivil(1899, 12, 30);

bool ValidDate(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Day and time of day; the time is the fraction's magnitude, to the millisecond.
void SplitDateTime(TDateTime dt, int& y, int& mo, int& d, int& h, int& mi, int& s)
{
    if (!std::isfinite(dt) || std::fabs(dt) > 3e6)
        dt = 0;
    double day = std::trunc(dt);
    int64_t ms = std::llround(std::fabs(dt - day) * 86400000.0);
    if (ms >= 86400000)
        ms = 86400000 - 1;
    CivilFromDays(int64_t(day) + DateDelta, y, mo, d);
    h = int(ms / 3600000);
    mi = int(ms / 60000 % 60);
    s = int(ms / 1000 % 60);
}

}

int32_t DateToDayKey(TDateTime dt)
{
    int y, m, d, h, mi, s;
    SplitDateTime(dt, y, m, d, h, mi, s);
    return y * 365 + m * 31 + d;
}

std::string FormatIsoDateTime(TDateTime dt)
{
    int y, mo, d, h, mi, s;
    SplitDateTime(dt, y, mo, d, h, mi, s);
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
    if (datePart.size() != 8 || timePart.size() != 6)
        return false;
    int32_t date = Digits(datePart), time = Digits(timePart);
    if (date < 0 || time < 0)
        return false;
    int y = date / 10000, mo = date / 100 % 100, d = date % 100;
    int h = time / 10000, mi = time / 100 % 100, sec = time % 100;
    // Outside input: a day or time that does not exist is no date.
    if (!ValidDate(y, mo, d) || h > 23 || mi > 59 || sec > 59)
        return false;
    out = double(DaysFromCivil(y, mo, d) - DateDelta) + (h * 3600 + mi * 60 + sec) / 86400.0;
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
