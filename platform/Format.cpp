/*
 * Turns numbers, text, pointers and date-times into text, driven by percent directives or by
 * date-time picture strings. Floating-point values become a decimal digit string with an exponent
 * first, so rounding and layout work on characters and not on binary arithmetic. The UTF-8 and
 * UTF-16 format entry points share one template that walks the format text and draws arguments by
 * position; numbers are laid out in UTF-16 and converted to the output's encoding as they are
 * appended. Date-times are split into a whole day and milliseconds of that day, and the calendar
 * fields, the weekday and the date-time pictures all rest on that split. Invalid formats,
 * mismatched arguments and out-of-range dates throw EConvertError, except in the Try functions,
 * which return false.
 */
#include "platform/Format.h"

#include "platform/CivilDays.h"
#include "platform/Unicode.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <limits>

// The settings used by the Format overloads that take none. They pass it on by reference, so a
// change to it shows in the next call.
TFormatSettings FormatSettings;

// Written out by hand because t8_ or t16_ may view the c8_ or c16_ of the same object. A
// memberwise copy would leave the view pointing into the source and dangling once that is gone. A
// field added to the class must be copied here too.
FormatArg& FormatArg::operator=(const FormatArg& o)
{
    kind_ = o.kind_;
    wide_ = o.wide_;
    unsigned_ = o.unsigned_;
    i_ = o.i_;
    u_ = o.u_;
    f_ = o.f_;
    p_ = o.p_;
    c8_ = o.c8_;
    c16_ = o.c16_;
    // A character argument points at its own copy, never at the source's.
    t8_ = o.t8_.data() == &o.c8_ ? std::string_view(&c8_, 1) : o.t8_;
    t16_ = o.t16_.data() == &o.c16_ ? std::u16string_view(&c16_, 1) : o.t16_;
    return *this;
}

namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// Guards against absurd widths from a damaged format text.
constexpr int kMaxWidth = 1 << 16;
// Upper limit for the significant digits of a number, and for the decimals of the fixed and
// grouped forms.
constexpr int kMaxDigits = 18;

// value = 0.d1 d2 d3 ... x 10^exponent; no digits means zero.
struct Decimal {
    // Decimal stores the sign apart from the digits, so a value that rounds to nothing can still
    // be negative here; the layout functions drop the minus when no digits are left.
    bool negative = false;
    std::string digits;
    // For a value of 1 or more this is the count of digits before the decimal point: 123.45 is
    // held as digits "12345" with exponent 3, and 0.05 as "5" with exponent -1.
    int exponent = 0;
};

// Expects a finite value; FloatText deals with NaN and infinity before calling. The result carries
// no trailing zeros, which the general format relies on to print no idle decimals.
Decimal ToDecimal(double v)
{
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0)
        return d;
    // The shortest form that reads back as the same double: rounding then
    // works on the number as written (2.675 gives 2.68), not on binary noise.
    char buf[64];
    // The terminator written after this call is needed by both strchr and atoi, as to_chars adds
    // none.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    *res.ptr = 0;
    // buf: "d.ddde+XX" or "de+XX"
    const char* e = std::strchr(buf, 'e');
    d.digits.push_back(buf[0]);
    // Starts past the point. For a single-digit mantissa such as "5e-03" the e is at index 1, so
    // the loop does not run.
    for (const char* p = buf + 2; p < e; ++p)
        d.digits.push_back(*p);
    // One is added because the text has one digit before the point while Decimal has none: 2.675
    // is written "2.675e+00" and becomes "2675" with exponent 1.
    d.exponent = std::atoi(e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps count significant digits, halves rounded away from zero.
void RoundDigits(Decimal& d, int count)
{
    if (int(d.digits.size()) <= count)
        return;
    // Only the first dropped digit decides. A count of 0 can still round up: 0.005 to two decimals
    // is "5" with exponent -2, so count is 0 and the result is "1" with exponent -1, which is
    // 0.01. A negative count means the value lies too far below the last place kept, so it becomes
    // zero.
    bool up = count >= 0 && d.digits[size_t(count)] >= '5';
    if (count < 0) {
        d.digits.clear();
    } else {
        d.digits.resize(size_t(count));
    }
    // Carries the increment leftwards, turning nines into zeros until another digit takes it.
    if (up) {
        int i = count - 1;
        for (; i >= 0; --i) {
            if (d.digits[size_t(i)] == '9') {
                d.digits[size_t(i)] = '0';
            } else {
                ++d.digits[size_t(i)];
                break;
            }
        }
        // The carry ran off the front, so a new leading digit is needed and the value moves up one
        // power of ten: "9996" cut to three digits goes through "000" to "1000", and then to "1"
        // once the zeros are trimmed.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Zero has one form, no digits and exponent 0, so that the layout functions place its digits
    // correctly.
    if (d.digits.empty())
        d.exponent = 0;
}

// Positions outside the stored digits read as '0'. The layout loops depend on this for zeros after
// the last digit, and for zeros between the point and the first digit when the index is negative.
char DigitAt(const Decimal& d, int i)
{
    return i >= 0 && i < int(d.digits.size()) ? d.digits[size_t(i)] : '0';
}

// Pads the exponent with zeros to minDigits, taken as at most 4; a longer exponent is written in
// full.
void AppendExponent(std::u16string& out, int exp, int minDigits, bool alwaysSign)
{
    out.push_back(u'E');
    if (exp < 0)
        out.push_back(u'-');
    else if (alwaysSign)
        out.push_back(u'+');
    std::string n = std::to_string(exp < 0 ? -exp : exp);
    if (minDigits > 4)
        minDigits = 4;
    for (int k = int(n.size()); k < minDigits; ++k)
        out.push_back(u'0');
    for (char c : n)
        out.push_back(char16_t(c));
}

// Here precision counts all the digits shown, including the one before the point, and digits is
// the least width of the exponent. With precision 3 and digits 3, 1234.5 gives 1.23E+003.
std::u16string FormatExponent(Decimal d, int precision, int digits, const TFormatSettings& fs)
{
    RoundDigits(d, precision);
    std::u16string out;
    if (d.negative && !d.digits.empty())
        out.push_back(u'-');
    out.push_back(char16_t(DigitAt(d, 0)));
    if (precision > 1) {
        out.push_back(fs.DecimalSeparator);
        for (int i = 1; i < precision; ++i)
            out.push_back(char16_t(DigitAt(d, i)));
    }
    // The layout has one digit before the point where Decimal has none, so the exponent goes down
    // by one. Zero is written with exponent 0 and not -1.
    AppendExponent(out, d.digits.empty() ? 0 : d.exponent - 1, digits, true);
    return out;
}

// Picks plain or scientific layout by size after rounding, since a carry can change the exponent.
// With precision 15, 0.00001 has exponent -4 and stays plain, while 0.000001 has -5 and is written
// as 1E-6 when digits is 0.
std::u16string FormatGeneral(Decimal d, int precision, int digits, const TFormatSettings& fs)
{
    RoundDigits(d, precision);
    if (d.digits.empty())
        return u"0";
    std::u16string out;
    if (d.negative)
        out.push_back(u'-');
    int n = int(d.digits.size());
    if (d.exponent <= precision && d.exponent >= -4) {
        if (d.exponent <= 0) {
            out.push_back(u'0');
        } else {
            for (int i = 0; i < d.exponent; ++i)
                out.push_back(char16_t(DigitAt(d, i)));
        }
        // True for every value below 1, as at least one digit exists by now. For 0.00001 the loop
        // runs from -4 to 0 and gives the four zeros and then the 1.
        if (n > d.exponent) {
            out.push_back(fs.DecimalSeparator);
            for (int i = d.exponent; i < n; ++i) // leading zeros first when the exponent is negative
                out.push_back(char16_t(DigitAt(d, i)));
        }
        return out;
    }
    out.push_back(char16_t(d.digits[0]));
    if (n > 1) {
        out.push_back(fs.DecimalSeparator);
        for (int i = 1; i < n; ++i)
            out.push_back(char16_t(d.digits[size_t(i)]));
    }
    AppendExponent(out, d.exponent - 1, digits, false);
    return out;
}

// Writes exactly the asked number of decimals, filled with zeros where the digits run out. The
// ThousandSeparator is used only when grouped is set and the setting is not zero.
std::u16string FormatFixed(Decimal d, int precision, int decimals, bool grouped, const TFormatSettings& fs)
{
    // The digits to keep are those before the point plus the decimals, within precision. 1234.567
    // with two decimals has exponent 4, so six digits stay: "123457", written as 1234.57.
    RoundDigits(d, std::min(precision, d.exponent + decimals));
    std::u16string out;
    // Tested after rounding, so -0.001 with two decimals gives 0.00 without a minus.
    if (d.negative && !d.digits.empty())
        out.push_back(u'-');
    if (d.exponent <= 0) {
        out.push_back(u'0');
    } else {
        for (int i = 0; i < d.exponent; ++i) {
            // d.exponent - i is the number of integer digits still to write, so a separator goes
            // in wherever a multiple of three remains: 1,234 has it before index 1, with three
            // left.
            if (grouped && fs.ThousandSeparator && i > 0 && (d.exponent - i) % 3 == 0)
                out.push_back(fs.ThousandSeparator);
            out.push_back(char16_t(DigitAt(d, i)));
        }
    }
    if (decimals > 0) {
        out.push_back(fs.DecimalSeparator);
        for (int i = 0; i < decimals; ++i)
            out.push_back(char16_t(DigitAt(d, d.exponent + i)));
    }
    return out;
}

// Common path of the percent directives and the FloatToStr functions. The meaning of digits
// depends on the format: decimals for ffFixed and ffNumber, the minimum exponent width for the
// others. Out-of-range precision and negative digits are clamped, not refused.
std::u16string FloatText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs)
{
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";
    if (precision < 1)
        precision = 1;
    if (precision > kMaxDigits)
        precision = kMaxDigits;
    if (digits < 0)
        digits = 0;
    Decimal d = ToDecimal(value);
    switch (format) {
    case ffExponent:
        return FormatExponent(d, precision, digits, fs);
    case ffFixed:
    case ffNumber:
        if (digits > kMaxDigits)
            digits = kMaxDigits;
        // More integer digits than precision would have to be filled with made-up zeros, so such a
        // value goes to the general form: 1e20 has exponent 21 against a limit of 18 and gives
        // 1E20.
        if (d.exponent > precision)
            return FormatGeneral(d, precision, 0, fs);
        return FormatFixed(d, precision, digits, format == ffNumber, fs);
    case ffGeneral:
    default:
        return FormatGeneral(d, precision, digits, fs);
    }
}

// Code points for UTF-8, code units for UTF-16.
size_t TextLength(std::string_view s)
{
    // Counts the bytes that are not continuation bytes (10xxxxxx), which is one for each code
    // point in well-formed UTF-8.
    size_t n = 0;
    for (char c : s)
        n += (uint8_t(c) & 0xC0) != 0x80;
    return n;
}
size_t TextLength(std::u16string_view s) { return s.size(); }

// The first count characters, never cutting a character in two.
std::string_view TextPrefix(std::string_view s, size_t count)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((uint8_t(s[i]) & 0xC0) != 0x80) {
            // The cut is made only at the start of the character after the last one wanted, so
            // that one's continuation bytes are kept.
            if (n == count)
                return s.substr(0, i);
            ++n;
        }
    }
    return s;
}
std::u16string_view TextPrefix(std::u16string_view s, size_t count)
{
    if (count >= s.size())
        return s;
    // If the cut would fall between a high and a low surrogate, the high one is left out too, and
    // the result is one unit shorter than asked. Reading s[count] is in range because of the size
    // test above.
    if (count > 0 && s[count - 1] >= 0xD800 && s[count - 1] < 0xDC00 && s[count] >= 0xDC00 && s[count] < 0xE000)
        --count;
    return s.substr(0, count);
}

// These overloads let Formatter append text of either encoding to a string of either width without
// knowing its own character type.
void AppendConverted(std::string& out, std::u16string_view s) { out += Utf16ToUtf8(s); }
void AppendConverted(std::u16string& out, std::u16string_view s) { out += s; }
void AppendConverted(std::string& out, std::string_view s) { out += s; }
void AppendConverted(std::u16string& out, std::string_view s) { out += Utf8ToUtf16(s); }

// Widens each char by itself, so it suits only ASCII input such as the digits given here.
std::u16string Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Precision is the least number of digits, and the minus sign is not counted: -5 with precision 3
// gives -005.
std::u16string IntegerText(uint64_t magnitude, bool negative, int precision)
{
    std::string digits = std::to_string(magnitude);
    std::u16string out;
    if (negative)
        out.push_back(u'-');
    for (int k = int(digits.size()); k < precision; ++k)
        out.push_back(u'0');
    out += Ascii(digits);
    return out;
}

std::u16string HexText(uint64_t v, int precision)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string digits;
    // A do loop, so that zero still yields one digit.
    do {
        digits.insert(digits.begin(), char16_t(kHex[v & 15]));
        v >>= 4;
    } while (v);
    if (int(digits.size()) < precision)
        digits.insert(0, size_t(precision) - digits.size(), u'0');
    return digits;
}

// Walks one format text once, for either character width. pos_ is the read position in the text
// and next_ the argument to be taken next; the directive reader moves both. It holds only views
// and a reference, so the text, arguments and settings must outlive it.
template <class Ch>
class Formatter {
public:
    using View = std::basic_string_view<Ch>;
    using String = std::basic_string<Ch>;

    Formatter(View fmt, std::span<const FormatArg> args, const TFormatSettings& fs)
        : fmt_(fmt), args_(args), fs_(fs)
    {
    }

    String Run()
    {
        String out;
        out.reserve(fmt_.size() + 16);
        while (pos_ < fmt_.size()) {
            Ch c = fmt_[pos_++];
            if (c != Ch('%')) {
                out.push_back(c);
                continue;
            }
            if (pos_ < fmt_.size() && fmt_[pos_] == Ch('%')) {
                out.push_back(c);
                ++pos_;
                continue;
            }
            Directive(out);
        }
        return out;
    }

private:
    // Being noreturn, it lets callers leave variables unset and return nothing on the paths that
    // end here.
    [[noreturn]] void Fail() const
    {
        std::string f;
        AppendConverted(f, fmt_);
        throw EConvertError("Format '" + f + "' invalid or incompatible with argument");
    }

    const FormatArg& NextArg()
    {
        if (next_ >= args_.size())
            Fail();
        return args_[next_++];
    }

    bool IsDigit() const { return pos_ < fmt_.size() && fmt_[pos_] >= Ch('0') && fmt_[pos_] <= Ch('9'); }

    // Digits or "*"; -1 when neither is there.
    int ReadCount()
    {
        if (pos_ < fmt_.size() && fmt_[pos_] == Ch('*')) {
            ++pos_;
            const FormatArg& a = NextArg();
            if (a.kind() != FormatArg::Kind::Int)
                Fail();
            // A large unsigned value is replaced by kMaxWidth + 1 before the cast, as it could
            // otherwise turn negative and be taken for 0 instead of being refused.
            int64_t v = a.isUnsigned() ? int64_t(a.asUInt() > uint64_t(kMaxWidth) ? kMaxWidth + 1 : a.asUInt())
                                       : a.asInt();
            if (v > kMaxWidth)
                Fail();
            // A negative "*" argument counts as 0; it does not ask for left alignment.
            return v < 0 ? 0 : int(v);
        }
        if (!IsDigit())
            return -1;
        int v = 0;
        while (IsDigit()) {
            v = v * 10 + int(fmt_[pos_++] - Ch('0'));
            // Checked after every digit, which also keeps the multiplication from overflowing
            // however long the digit run is.
            if (v > kMaxWidth)
                Fail();
        }
        return v;
    }

    // Reads one directive, from just after the percent sign, in the order index and colon, minus,
    // width, point and precision, type letter. "*" arguments are taken as they are met, so they
    // come before the value they apply to.
    void Directive(String& out)
    {
        // This number may be an index or a width, and only a following colon tells which. In
        // "%1:8.2f" the 1 becomes the index, and the width 8 is read further down.
        int width = ReadCount();
        if (pos_ < fmt_.size() && fmt_[pos_] == Ch(':')) {
            if (width < 0)
                Fail();
            ++pos_;
            // Moves the shared argument position, so later directives without an index go on from
            // here: after "%0:d" the next one takes argument 1. It also allows an argument to be
            // used twice. NextArg checks the range.
            next_ = size_t(width);
            width = -1;
        }
        bool left = false;
        // A minus is accepted only while no width has been read, as it has to stand before the
        // width.
        if (width < 0 && pos_ < fmt_.size() && fmt_[pos_] == Ch('-')) {
            left = true;
            ++pos_;
        }
        if (width < 0)
            width = ReadCount();
        int precision = -1;
        if (pos_ < fmt_.size() && fmt_[pos_] == Ch('.')) {
            ++pos_;
            precision = ReadCount();
            // A point without a number means precision 0, which differs from -1, the mark for no
            // precision given.
            if (precision < 0)
                precision = 0;
        }
        if (pos_ >= fmt_.size())
            Fail();
        Ch type = fmt_[pos_++];
        if (type >= Ch('A') && type <= Ch('Z'))
            type = Ch(type - Ch('A') + Ch('a'));

        String piece;
        const FormatArg& a = NextArg();
        switch (char(type)) {
        case 'd': {
            if (a.kind() != FormatArg::Kind::Int)
                Fail();
            if (a.isUnsigned()) {
                AppendConverted(piece, IntegerText(a.asUInt(), false, precision));
            } else {
                int64_t v = a.asInt();
                // Negating in unsigned arithmetic also works for the smallest int64_t, whose
                // magnitude does not fit the signed type.
                uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
                AppendConverted(piece, IntegerText(mag, v < 0, precision));
            }
            break;
        }
        case 'u':
        case 'x': {
            if (a.kind() != FormatArg::Kind::Int)
                Fail();
            // A signed argument that is not wide goes through uint32_t first, so -1 prints as
            // FFFFFFFF in hex; a wide -1 keeps all 64 bits and prints sixteen F digits.
            uint64_t v = a.isUnsigned() ? a.asUInt() : a.wide() ? uint64_t(a.asInt()) : uint64_t(uint32_t(a.asInt()));
            AppendConverted(piece, type == Ch('u') ? IntegerText(v, false, precision) : HexText(v, precision));
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n': {
            double v;
            if (a.kind() == FormatArg::Kind::Float)
                v = a.asFloat();
            else if (a.kind() == FormatArg::Kind::Int)
                v = a.isUnsigned() ? double(a.asUInt()) : double(a.asInt());
            else
                Fail();
            std::u16string t;
            if (type == Ch('e'))
                t = FloatText(v, ffExponent, precision < 0 ? 15 : precision, 3, fs_);
            else if (type == Ch('g'))
                t = FloatText(v, ffGeneral, precision < 0 ? 15 : precision, 3, fs_);
            else
                t = FloatText(v, type == Ch('f') ? ffFixed : ffNumber, kMaxDigits, precision < 0 ? 2 : precision, fs_);
            AppendConverted(piece, t);
            break;
        }
        case 'p': {
            if (a.kind() != FormatArg::Kind::Pointer)
                Fail();
            AppendConverted(piece, HexText(uint64_t(reinterpret_cast<uintptr_t>(a.pointer())), int(2 * sizeof(void*))));
            break;
        }
        case 's': {
            if (a.kind() == FormatArg::Kind::Text8) {
                String full;
                AppendConverted(full, a.text8());
                // Cut after conversion, so precision is counted in the units of the output: code
                // points for UTF-8, code units for UTF-16.
                piece = precision >= 0 ? String(TextPrefix(View(full), size_t(precision))) : full;
            } else if (a.kind() == FormatArg::Kind::Text16) {
                String full;
                AppendConverted(full, a.text16());
                piece = precision >= 0 ? String(TextPrefix(View(full), size_t(precision))) : full;
            } else {
                Fail();
            }
            break;
        }
        default:
            Fail();
        }

        // Width is measured like precision, not in bytes, so accented UTF-8 text is padded by its
        // characters. A piece longer than the width is never cut.
        size_t len = TextLength(View(piece));
        if (width > 0 && len < size_t(width)) {
            if (left) {
                out += piece;
                out.append(size_t(width) - len, Ch(' '));
            } else {
                out.append(size_t(width) - len, Ch(' '));
                out += piece;
            }
        } else {
            out += piece;
        }
    }

    View fmt_;
    std::span<const FormatArg> args_;
    const TFormatSettings& fs_;
    size_t pos_ = 0;
    size_t next_ = 0;
};

}

std::string FormatV(std::string_view fmt, std::span<const FormatArg> args, const TFormatSettings& fs)
{
    return Formatter<char>(fmt, args, fs).Run();
}

std::u16string FormatV(std::u16string_view fmt, std::span<const FormatArg> args, const TFormatSettings& fs)
{
    return Formatter<char16_t>(fmt, args, fs).Run();
}

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args)
{
    // The span only borrows the list, which lives until the call ends; the result is an owned
    // string.
    return FormatV(fmt, std::span<const FormatArg>(args.begin(), args.size()), FormatSettings);
}

std::u16string Format(std::u16string_view fmt, std::initializer_list<FormatArg> args)
{
    return FormatV(fmt, std::span<const FormatArg>(args.begin(), args.size()), FormatSettings);
}

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs)
{
    return FormatV(fmt, std::span<const FormatArg>(args.begin(), args.size()), fs);
}

std::u16string Format(std::u16string_view fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs)
{
    return FormatV(fmt, std::span<const FormatArg>(args.begin(), args.size()), fs);
}

std::u16string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs)
{
    return FloatText(value, format, precision, digits, fs);
}

std::u16string FloatToStr(double value, const TFormatSettings& fs)
{
    // Fifteen significant digits and no padding of the exponent.
    return FloatText(value, ffGeneral, 15, 0, fs);
}

// ---- Dates ----------------------------------------------------------------

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 1970-01-01 back to the date-time origin, 1899-12-30.
constexpr int64_t kUnixToDateTime = 25569;

// The month must be 1 to 12, as it indexes the table; TryEncodeDate tests it before calling.
int DaysInMonth(int y, int m)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The day number and the milliseconds of the day. A negative date-time
// counts its days back from the origin, and its fraction is still the time
// of that day. A time that rounds up to midnight belongs to the next day.
void SplitDateTime(TDateTime dt, int64_t& day, int64_t& ms)
{
    // Refuses NaN and infinity, and bounds the value so that the conversion to int64_t below is in
    // range.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e9)
        throw EConvertError("Invalid date-time value");
    double whole = std::trunc(dt);
    day = int64_t(whole);
    // The absolute value makes the fraction run forward in time on both sides of the origin: -1.25
    // is day -1 at 06:00, not a quarter day before it.
    ms = std::llround(std::fabs(dt - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
}

}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // The day count is moved from the 1970 origin to the 1899 one, so 1970-01-01 encodes as 25569.
    out = double(DaysFromCivil(year, month, day) + kUnixToDateTime);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // The time is a fraction of a day: 18:00 is 64800000 ms of 86400000, or 0.75. A second of 60
    // is refused.
    out = double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + millisecond) / double(kMsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime dt = 0;
    if (!TryEncodeDate(year, month, day, dt))
        throw EConvertError("Invalid argument to date encode");
    return dt;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime dt = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, dt))
        throw EConvertError("Invalid argument to time encode");
    return dt;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    int64_t d = 0, ms = 0;
    SplitDateTime(dt, d, ms);
    CivilFromDays(d - kUnixToDateTime, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& millisecond)
{
    int64_t d = 0, ms = 0;
    SplitDateTime(dt, d, ms);
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    millisecond = int(ms % 1000);
}

// Returns 1 for Sunday to 7 for Saturday. Day 0 gives (0 + 6) % 7 = 6 and so 7.
int DayOfWeek(TDateTime dt)
{
    int64_t d = 0, ms = 0;
    SplitDateTime(dt, d, ms);
    // The origin, 30 December 1899, was a Saturday.
    int64_t w = (d + 6) % 7;
    // The remainder of a negative number is negative or zero in C++, so days before the origin are
    // brought back into 0 to 6.
    if (w < 0)
        w += 7;
    return int(w) + 1;
}

TDateTime Now()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t t = ts.tv_sec;
    tm lt{};
    localtime_r(&t, &lt);
    // The clock may report second 60 for a leap second, which EncodeTime would refuse with an
    // exception, so it is held at 59.
    return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
           EncodeTime(lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59), int(ts.tv_nsec / 1000000));
}

// ---- FormatDateTime ---------------------------------------------------------

namespace {

char16_t UpperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// Case-insensitive ASCII prefix test.
bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (UpperAscii(s[i]) != UpperAscii(prefix[i]))
            return false;
    return true;
}

// Expands a date-time picture into out_. The fields are decoded once, in the constructor, and stay
// fixed; lastToken_ and out_ carry on through nested expansions. The settings are held by
// reference and must outlive the object.
class DateTimeFormatter {
public:
    DateTimeFormatter(TDateTime dt, const TFormatSettings& fs) : fs_(fs)
    {
        DecodeDate(dt, year_, month_, day_);
        DecodeTime(dt, hour_, minute_, second_, msec_);
        weekDay_ = DayOfWeek(dt);
    }

    // Each pass takes one character and, for most letters, the rest of its run. Runs are matched
    // by exact case although the token itself is not case-sensitive, so "Yy" is two tokens. At
    // level 2 nothing is written, so a format-naming token inside an expanded format vanishes.
    void Append(std::u16string_view f, int level)
    {
        // A format named by a token ("c", "ddddd", "t") is expanded, but a
        // token inside that one is not, so no settings text can recurse.
        if (level > 1)
            return;
        size_t i = 0;
        while (i < f.size()) {
            char16_t start = f[i++];
            char16_t token = UpperAscii(start);
            if (token >= u'A' && token <= u'Z') {
                // An M right after an hour token means minutes: in "hh:mm" the colon leaves
                // lastToken_ at H, so mm is read as minutes. The token is then stored as N, so a
                // further M is a month again.
                if (token == u'M' && lastToken_ == u'H')
                    token = u'N';
                lastToken_ = token;
            }
            auto count = [&] {
                size_t n = 1;
                while (i < f.size() && f[i] == start) {
                    ++i;
                    ++n;
                }
                return n;
            };
            switch (token) {
            case u'Y': {
                size_t n = count();
                // One or two letters give the year's last two digits, three or more at least four
                // digits: 2024 becomes 24 or 2024.
                Number(n <= 2 ? year_ % 100 : year_, n <= 2 ? 2 : 4);
                break;
            }
            case u'M': {
                size_t n = count();
                if (n <= 2)
                    Number(month_, int(n));
                else
                    out_ += n == 3 ? fs_.ShortMonthNames[size_t(month_ - 1)] : fs_.LongMonthNames[size_t(month_ - 1)];
                break;
            }
            case u'D': {
                size_t n = count();
                if (n <= 2)
                    Number(day_, int(n));
                else if (n == 3)
                    out_ += fs_.ShortDayNames[size_t(weekDay_ - 1)];
                else if (n == 4)
                    out_ += fs_.LongDayNames[size_t(weekDay_ - 1)];
                else if (n == 5)
                    Append(fs_.ShortDateFormat, level + 1);
                else
                    Append(fs_.LongDateFormat, level + 1);
                break;
            }
            case u'H': {
                size_t n = count();
                int h = hour_;
                // The hour is switched to the 12-hour clock only if a marker follows in this same
                // format string. Hour 0 then shows as 12, 12 stays, and 13 becomes 1.
                if (TwelveHourClockAhead(f.substr(i))) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                Number(h, n > 2 ? 2 : int(n));
                break;
            }
            case u'N': {
                size_t n = count();
                Number(minute_, n > 2 ? 2 : int(n));
                break;
            }
            case u'S': {
                size_t n = count();
                Number(second_, n > 2 ? 2 : int(n));
                break;
            }
            case u'Z': {
                size_t n = count();
                Number(msec_, n > 3 ? 3 : int(n));
                break;
            }
            case u'T': {
                size_t n = count();
                Append(n == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
                break;
            }
            case u'A': {
                // i is already past the first letter, so the view starts one back, and each branch
                // below moves i by the marker's length less one. AAAA must be tested before AAA,
                // which is a prefix of it.
                std::u16string_view p = f.substr(i - 1);
                if (StartsWithNoCase(p, u"AM/PM")) {
                    out_ += hour_ >= 12 ? p.substr(3, 2) : p.substr(0, 2); // keeps the format's case
                    i += 4;
                } else if (StartsWithNoCase(p, u"A/P")) {
                    out_ += hour_ >= 12 ? p.substr(2, 1) : p.substr(0, 1);
                    i += 2;
                } else if (StartsWithNoCase(p, u"AMPM")) {
                    out_ += hour_ >= 12 ? fs_.TimePMString : fs_.TimeAMString;
                    i += 3;
                } else if (StartsWithNoCase(p, u"AAAA")) {
                    out_ += fs_.LongDayNames[size_t(weekDay_ - 1)];
                    i += 3;
                } else if (StartsWithNoCase(p, u"AAA")) {
                    out_ += fs_.ShortDayNames[size_t(weekDay_ - 1)];
                    i += 2;
                } else {
                    out_ += start;
                }
                break;
            }
            case u'C':
                // Called only to skip the rest of the run; "ccc" gives the same as "c".
                count();
                Append(fs_.ShortDateFormat, level + 1);
                // Exactly midnight shows the date alone. Milliseconds are not looked at, so half a
                // second past midnight shows no time either.
                if (hour_ || minute_ || second_) {
                    out_ += u' ';
                    Append(fs_.LongTimeFormat, level + 1);
                }
                break;
            case u'/':
                // A zero separator means none, so the character is left out of the result.
                if (fs_.DateSeparator)
                    out_ += fs_.DateSeparator;
                break;
            case u':':
                if (fs_.TimeSeparator)
                    out_ += fs_.TimeSeparator;
                break;
            case u'\'':
            case u'"': {
                // Quoted text is copied as it stands up to the same kind of quote, so the other
                // kind can appear inside. Without a closing quote the rest of the format is
                // literal.
                size_t end = f.find(start, i);
                if (end == std::u16string_view::npos)
                    end = f.size();
                out_ += f.substr(i, end - i);
                i = end < f.size() ? end + 1 : end;
                break;
            }
            default:
                out_ += start;
                break;
            }
        }
    }

    // Moves the text out, so it is meant to be called once, after the last Append.
    std::u16string Result() { return std::move(out_); }

private:
    // Whether an am/pm marker follows before the next hour token, outside quotes.
    static bool TwelveHourClockAhead(std::u16string_view rest)
    {
        bool quoted = false;
        for (size_t k = 0; k < rest.size(); ++k) {
            char16_t c = rest[k];
            if (c == u'\'' || c == u'"') {
                quoted = !quoted;
            } else if (!quoted && (c == u'a' || c == u'A')) {
                std::u16string_view p = rest.substr(k);
                return StartsWithNoCase(p, u"AM/PM") || StartsWithNoCase(p, u"A/P") || StartsWithNoCase(p, u"AMPM");
            } else if (!quoted && (c == u'h' || c == u'H')) {
                return false;
            }
        }
        return false;
    }

    void Number(int v, int digits)
    {
        std::string s = std::to_string(v);
        for (int k = int(s.size()); k < digits; ++k)
            out_ += u'0';
        for (char c : s)
            out_ += char16_t(c);
    }

    const TFormatSettings& fs_;
    int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0, weekDay_ = 1;
    char16_t lastToken_ = u' ';
    std::u16string out_;
};

}

std::u16string FormatDateTime(std::u16string_view fmt, TDateTime dt, const TFormatSettings& fs)
{
    DateTimeFormatter f(dt, fs);
    // An empty format is taken as "c", the short date with the time when that is not midnight.
    f.Append(fmt.empty() ? std::u16string_view(u"c") : fmt, 0);
    return f.Result();
}

std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs)
{
    // The converted format is a temporary that lives until the whole expression ends, so the view
    // of it stays valid during the inner call.
    return Utf16ToUtf8(FormatDateTime(std::u16string_view(Utf8ToUtf16(fmt)), dt, fs));
}
