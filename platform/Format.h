#pragma once
// Text formatting with the RTL's rules: Format ("%s", "%d", "%0:s", "%.2f",
// "%.0n" ...), FloatToStrF and FormatDateTime, driven by a format-settings
// record whose defaults do not depend on the system locale.
#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised for a format text that is invalid or does not match its arguments.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u','; // 0: no digit grouping
    char16_t DateSeparator = u'/';
    char16_t TimeSeparator = u':';
    std::u16string ShortDateFormat = u"MM/dd/yyyy";
    std::u16string LongDateFormat = u"dddd, d mmmm yyyy";
    std::u16string ShortTimeFormat = u"hh:nn";
    std::u16string LongTimeFormat = u"hh:nn:ss";
    std::u16string TimeAMString = u"AM";
    std::u16string TimePMString = u"PM";
    std::array<std::u16string, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    std::array<std::u16string, 12> LongMonthNames{u"January", u"February", u"March",     u"April",
                                                  u"May",     u"June",     u"July",      u"August",
                                                  u"September", u"October", u"November", u"December"};
    // Sunday first.
    std::array<std::u16string, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    std::array<std::u16string, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                               u"Thursday", u"Friday", u"Saturday"};
};

// The settings used by the overloads without an explicit record. Code that
// changes a field for one call restores it afterwards.
extern TFormatSettings FormatSettings;

// One argument of Format: an integer, a floating-point number, a character,
// a text (UTF-8 or UTF-16) or a pointer. Texts are referenced, not copied.
class FormatArg {
public:
    enum class Kind : uint8_t { Int, Float, Text8, Text16, Pointer };

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
                 !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
    FormatArg(T v)
        : kind_(Kind::Int), wide_(sizeof(T) > 4), unsigned_(std::unsigned_integral<T>)
    {
        if constexpr (std::unsigned_integral<T>)
            u_ = uint64_t(v);
        else
            i_ = int64_t(v);
    }
    FormatArg(bool) = delete;
    FormatArg(double v) : kind_(Kind::Float), f_(v) {}
    FormatArg(float v) : kind_(Kind::Float), f_(v) {}
    FormatArg(char c) : kind_(Kind::Text8), t8_(&c8_, 1), c8_(c) {}
    FormatArg(char16_t c) : kind_(Kind::Text16), t16_(&c16_, 1), c16_(c) {}
    FormatArg(const char* s) : kind_(Kind::Text8), t8_(s ? std::string_view(s) : std::string_view()) {}
    FormatArg(std::string_view s) : kind_(Kind::Text8), t8_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Text8), t8_(s) {}
    FormatArg(const char16_t* s) : kind_(Kind::Text16), t16_(s ? std::u16string_view(s) : std::u16string_view()) {}
    FormatArg(std::u16string_view s) : kind_(Kind::Text16), t16_(s) {}
    FormatArg(const std::u16string& s) : kind_(Kind::Text16), t16_(s) {}
    FormatArg(const void* p) : kind_(Kind::Pointer), p_(p) {}
    // Would otherwise pass silently as pointers.
    FormatArg(const char8_t*) = delete;
    FormatArg(const char32_t*) = delete;
    FormatArg(const wchar_t*) = delete;

    FormatArg(const FormatArg& o) { *this = o; }
    FormatArg& operator=(const FormatArg& o);

    Kind kind() const { return kind_; }
    bool wide() const { return wide_; }
    bool isUnsigned() const { return unsigned_; }
    int64_t asInt() const { return i_; }
    uint64_t asUInt() const { return u_; }
    double asFloat() const { return f_; }
    std::string_view text8() const { return t8_; }
    std::u16string_view text16() const { return t16_; }
    const void* pointer() const { return p_; }

private:
    Kind kind_;
    bool wide_ = false;
    bool unsigned_ = false;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double f_ = 0;
    const void* p_ = nullptr;
    std::string_view t8_;
    std::u16string_view t16_;
    // A single character argument keeps its own storage.
    char c8_ = 0;
    char16_t c16_ = 0;
};

// Directives: "%" [index ":"] ["-"] [width] ["." precision] type, where index,
// width and precision are digits or "*" (taken from the next argument), and
// type is one of d u x e f g n p s (either case); "%%" is a percent sign.
// An index sets the argument position from which later directives continue.
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args = {});
std::u16string Format(std::u16string_view fmt, std::initializer_list<FormatArg> args = {});
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs);
std::u16string Format(std::u16string_view fmt, std::initializer_list<FormatArg> args,
                      const TFormatSettings& fs);
// The same over an argument array built at run time.
std::string FormatV(std::string_view fmt, std::span<const FormatArg> args, const TFormatSettings& fs);
std::u16string FormatV(std::u16string_view fmt, std::span<const FormatArg> args, const TFormatSettings& fs);

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber };

// Decimal rounding is half away from zero on the value's shortest exact
// 18-digit form. NaN gives "NAN", infinities "INF" and "-INF".
std::u16string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                           const TFormatSettings& fs = FormatSettings);
std::u16string FloatToStr(double value, const TFormatSettings& fs = FormatSettings);

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// Invalid parts raise EConvertError.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& millisecond);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime dt);
bool IsLeapYear(int year);
// The current local date and time.
TDateTime Now();

// Tokens (case-insensitive): c d dd ddd dddd ddddd dddddd m mm mmm mmmm
// (minutes right after an hour token) n nn s ss z zzz h hh yy yyyy t tt
// am/pm a/p ampm, "/" and ":" as the separators, text in quotes as is.
std::u16string FormatDateTime(std::u16string_view fmt, TDateTime dt, const TFormatSettings& fs = FormatSettings);
std::string FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs = FormatSettings);
