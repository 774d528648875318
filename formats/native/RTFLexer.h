#pragma once
// Lexical routines shared by the RTF reader and writer: keyword lookup,
// control-word scanning and the hexadecimal conversions.
#include <cstdint>

#include "formats/native/RTFKeywords.h"

// One scanned control word. start is the first letter behind the backslash;
// end counts the bytes of letters, optional minus sign, digits and one
// delimiting blank.
struct TRtfToken {
    uint8_t* start = nullptr;
    int32_t end = 0;
    int32_t letters = 0;
};

// The length of a keyword.
int32_t RtfKeywordLength(int32_t index);
// Stands for \par where a backslash is followed by a line end.
extern const TRtfToken RtfParToken;

// Builds the lookup structures at a time of the caller's choosing (they are
// otherwise built on first use); later calls do nothing.
void BuildRtfKeywordIndex();
// Keyword index of a scanned word, -1 when the table lacks it.
int32_t FindRtfKeyword(const TRtfToken& token);
// text is the first letter behind a backslash; scanning never reaches limit.
// Letters are lower-cased in place, so words are case-insensitive.
void ScanRtfControlWord(uint8_t* text, const uint8_t* limit, TRtfToken& token);
// Non-zero when the word carries a parameter (a lone minus sign counts).
int32_t RtfTokenHasParameter(const TRtfToken& token);
int32_t RtfTokenParameter(const TRtfToken& token);
// The parameter, or 1 without one (\b means \b1).
int32_t RtfTokenParameterOrOne(const TRtfToken& token);

// text holds at least 3 readable bytes, or stops at a zero byte.
bool IsRtfStarGroup(const uint8_t* text);
// The lower-case letter behind a backslash at text, else 0.
uint8_t RtfControlWordLetter(const uint8_t* text);
// A control word starts at p: a backslash and a letter, both before end.
bool RtfWordAt(const uint8_t* p, const uint8_t* end);

// Lower-case letter of A-Z and a-z, else 0.
extern const uint8_t RtfLetterClass[256];
// Value of 0-9, a-f, A-F, else 255.
extern const uint8_t RtfHexValue[256];

// Up to count pairs of hex digits into out. Stops before a pair whose first
// byte is no hex digit, or when fewer than two bytes remain before end; text
// is left on the first pair not converted. Returns the bytes written.
int32_t HexTextToBytes(const uint8_t*& text, const uint8_t* end, uint8_t* out, int32_t count);
// Converts the run of \'hh escapes at the start of buffer in place, one byte
// each from the start; length is a multiple of 4. Returns the length not consumed.
int32_t RtfHexEscapesToBytes(uint8_t* buffer, int32_t length);
// Two lower-case hex digits per byte, high nibble first.
void BytesToHexText(const uint8_t* bytes, char* out, int32_t count);
