#pragma once
// ICU's string transforms write into a buffer they are given and, when it is
// too short, say how long it must be.
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/utypes.h>

// Runs write(dst, capacity, status) over a buffer a little longer than the
// text, and once more over one of the length ICU asked for. A failure gives
// the text back as it stands.
template <class Write>
std::u16string IcuTransformedText(std::u16string_view text, Write write)
{
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = write(out.data(), int32_t(out.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(size_t(n), u'\0');
            continue;
        }
        if (U_FAILURE(status))
            break;
        out.resize(size_t(n));
        return out;
    }
    return std::u16string(text);
}
