#pragma once
// Windows code pages: 437, 850 (OEM), 874, 932, 936, 949, 950, 1250-1258,
// 1361 (Johab), 10000 (Mac Roman), 10007 (Mac Cyrillic) and 65001 (UTF-8), converted to and from UTF-16.
// No best-fit mapping: a character a code page lacks becomes the default
// character; bytes that are invalid in the code page become U+FFFD.
#include "platform/WinBase.h"

#include <string>
#include <string_view>

using WCHAR = char16_t;

constexpr UINT CP_ACP = 0;    // the ANSI code page: 1252
constexpr UINT CP_OEMCP = 1;  // the OEM code page: 437
constexpr UINT CP_MACCP = 2;  // 10000
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// Length -1 means a NUL-terminated source whose NUL is converted too; an
// output size of 0 asks for the needed size. Returns the number of units
// written (or needed), 0 on failure: an unknown code page, an empty or
// missing source, an output too small, or, with MB_ERR_INVALID_CHARS, an
// invalid byte sequence.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen);

// As above; characters the code page lacks become defaultChar's first byte
// (or "?") and set *usedDefaultChar. For CP_UTF8 both must be null.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar);

// Whether a byte starts a two-byte character in a double-byte code page
// (932, 936, 949, 950, 1361); false in every other page.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);

namespace zrv::platform {

bool IsCodePageSupported(UINT codePage);

// Whether every character of the code page is one byte.
bool IsSingleByteCodePage(UINT codePage);

// Unsupported code pages give an empty result.
std::u16string CodePageToUtf16(UINT codePage, std::string_view bytes);
// Bytes in a character set named as the converter knows it ("ISO-8859-6",
// "KOI8-R"); invalid sequences become U+FFFD. *supported tells whether the
// converter knows the name.
std::u16string CharsetToUtf16(const char* charset, std::string_view bytes, bool* supported = nullptr);
// One default character per UTF-16 unit that the code page lacks.
std::string Utf16ToCodePage(UINT codePage, std::u16string_view text, char defaultChar = '?',
                            bool* usedDefault = nullptr);

}
