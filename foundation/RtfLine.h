#pragma once
// RTF text kept as one settings value: a line break would end the value.
#include <string>
#include <string_view>

// A backslash before a line break is a paragraph mark and becomes "\par ";
// other line breaks mean nothing to RTF and go.
inline std::string RtfOnOneLine(std::string_view rtf)
{
    std::string out;
    out.reserve(rtf.size());
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\' && i + 1 < rtf.size() && (rtf[i + 1] == '\r' || rtf[i + 1] == '\n')) {
            out += "\\par ";
            i += rtf.compare(i + 1, 2, "\r\n") == 0 ? 2 : 1;
        } else if (c != '\r' && c != '\n') {
            out += c;
        }
    }
    return out;
}
