#pragma once
// Small text, number and date helpers shared across the program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/WinTypes.h"

class TList;

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// The undefined value of 32-bit properties.
constexpr int32_t UndefinedInt = int32_t(0x80000000u);

// ---- texts and numbers ----

// What trimming strips from both ends of a text.
enum class TTrim {
    Blanks,     // spaces and control characters (anything up to ' ')
    Spaces,     // spaces only
    SpacesTabs, // spaces and tabs
};

inline std::u16string_view TrimmedView(std::u16string_view s, TTrim what = TTrim::Blanks)
{
    auto strip = [what](char16_t c) {
        return what == TTrim::Blanks ? c <= u' ' : c == u' ' || (what == TTrim::SpacesTabs && c == u'\t');
    };
    size_t b = 0, e = s.size();
    while (b < e && strip(s[b]))
        ++b;
    while (e > b && strip(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

inline std::u16string Trim(std::u16string_view s, TTrim what = TTrim::Blanks)
{
    return std::u16string(TrimmedView(s, what));
}

// "12 345": digit groups of three separated by spaces.
std::u16string FormatIntSpaced(int64_t n);

// Multi-line values kept in one settings line: "||" stands for CR LF.
std::string ExpandLineBreaks(std::string_view s);
std::u16string ExpandLineBreaksW(std::u16string_view s);
std::string CollapseLineBreaks(std::string_view s);
std::u16string CollapseLineBreaksW(std::u16string_view s);

// Lists kept in one settings line with "||" between the items. An empty text
// is no item; with Drop, empty items between bars are skipped as well.
enum class TEmptyItems { Drop, Keep };
std::vector<std::string> SplitBarList(std::string_view list, TEmptyItems empties = TEmptyItems::Drop);
std::vector<std::u16string> SplitBarList(std::u16string_view list, TEmptyItems empties = TEmptyItems::Drop);
std::string JoinBarList(const std::vector<std::string>& items);
std::u16string JoinBarList(const std::vector<std::u16string>& items);

// The pieces of a text between separators, empty ones included; an empty
// text is one empty piece.
std::vector<std::string> SplitAt(std::string_view text, std::string_view separator);
std::vector<std::u16string> SplitAt(std::u16string_view text, std::u16string_view separator);
// The lines of a text broken at LF, each without one CR at its end; a text
// that ends with a line break has no empty last line, an empty text no line.
std::vector<std::string> SplitLines(std::string_view text);
std::vector<std::u16string> SplitLines(std::u16string_view text);

// Four hexadecimal digits per code unit, low byte first; a character that is
// no hexadecimal digit counts as 0.
std::u16string HexToWideText(std::string_view hex);
// At most 8 digits read from the right; UndefinedInt for an empty or longer
// text or a value above 0x7FFFFFFF. A non-digit ends the digits.
int32_t HexToInt(std::string_view s);
int32_t HexToInt(std::u16string_view s);

// 1 "A", 26 "Z", 27 "AA", 28 "BB"; empty for n <= 0.
std::u16string IntToLetters(int32_t n);
// Upper-case numeral; empty for n <= 0.
std::u16string IntToRoman(int32_t n);
// Upper-case numerals only; any other character gives def, "" gives 0.
int32_t RomanToInt(std::u16string_view s, int32_t def);
int32_t RomanToInt(std::string_view s, int32_t def);

void AppendPChar(std::string& s, const char* p);

// Standard alphabet with "=" padding; anything malformed leaves s empty.
void DecodeBase64(std::string& s);

// Every "," and "." becomes FormatSettings.DecimalSeparator.
std::u16string UseDecimalSeparator(std::u16string_view s);
std::string UseDecimalSeparator(std::string_view s);

int32_t PercentOf(int32_t value, int32_t percent);

// ---- characters ----

// The Windows code page group g (code page 1249 + g) of a character; 0 for none.
int GetCodePageGroup(char16_t c);
// Mac OS Roman bytes to Windows-1252; src and dst may be the same.
void TranslateMacRoman(const uint8_t* src, uint8_t* dst, int32_t count);
// The logged-on user's login name; empty on failure.
std::u16string GetWindowsUserName();
// The account's full name from the password database (up to its first
// comma), else the login name.
std::u16string GetAccountFullName();
// A + B + C of the character in the device context's font; 0 on failure.
int32_t GetCharAbcWidth(HDC dc, char16_t c);

// ---- keyboard ----

bool IsKeyDown(int vk);
// Bit 0 Shift, bit 2 Ctrl, bit 3 left and bit 4 right mouse button, from
// the asynchronous key states; Alt (bit 1) is never reported.
uint8_t GetAsyncShiftState();

// ---- dates ----

// Orders dates by day; equal for times of one day.
int32_t DateToDayKey(TDateTime dt);
// "2020-05-06T07:08:09Z" of the date-time as it stands (no zone conversion).
std::string FormatIsoDateTime(TDateTime dt);
// Reads yyyy-mm-ddThh:mm:ss[.fff][Z]; true when out is non-zero afterwards.
// A date or time that does not exist gives false and leaves out as it was.
bool ParseIsoDateTime(std::string_view s, TDateTime& out);
bool ParseIsoDateTime(std::u16string_view s, TDateTime& out);

// ---- memory ----

// Sets n 32-bit values to UndefinedInt.
void FillUndefined(void* p, int32_t n);

// Distinct fixed-size records with summed weights, to find the most common.
class TFrequencyMemList : public TObject {
public:
    explicit TFrequencyMemList(int32_t recordSize);
    TFrequencyMemList(const TFrequencyMemList&) = delete;
    TFrequencyMemList& operator=(const TFrequencyMemList&) = delete;
    ~TFrequencyMemList() override;

    void Add(const void* record, int32_t weight);
    int IndexOf(const void* record) const;

    int Count() const;
    const void* Record(int i) const;
    int32_t Weight(int i) const;
    int32_t RecordSize() const { return FRecordSize; }
    int32_t HighestCount() const { return FHighestCount; }
    // 0 until a record's weight is above 0.
    int32_t MostFrequent() const { return FMostFrequent; }

private:
    TList* FBlocks;
    TList* FCounts;
    int32_t FRecordSize;
    int32_t FHighestCount = 0;
    int32_t FMostFrequent = 0;
};
