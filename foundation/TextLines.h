#pragma once
// A text cut into its lines.
#include <string>
#include <string_view>
#include <vector>

// Lines end with CR, LF or CR LF; a final break opens no further line, so an
// empty text has no lines.
std::vector<std::u16string> TextLines(std::u16string_view text);
