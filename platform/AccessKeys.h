#pragma once
// Access keys written into captions: the character after the first single
// "&"; "&&" stands for an ampersand.
#include <string_view>

namespace zrv::platform {
// The access key as written (no case folding), 0 when the caption has none
// (vcl/Menus.cpp).
char16_t CaptionAccessChar(std::u16string_view caption);
}
