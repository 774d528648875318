#pragma once
// UTF-8 and UTF-16 conversion at the program's edges (file names, resource texts).
#include <string>
#include <string_view>

namespace zrv::platform {

// Ill-formed input becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

}
