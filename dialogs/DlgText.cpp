#include "dialogs/DlgText.h"

#include <cstdio>
#include <string>

#include "platform/Unicode.h"

std::u16string FormatBorderWidth(int32_t twips)
{
    char buf[32];
    if (twips % 5 == 0) {
        const int32_t points = twips / 20, quarters = (twips % 20) / 5;
        std::string s = points > 0 ? std::to_string(points) : std::string();
        if (quarters) {
            if (!s.empty())
                s += ' ';
            if (quarters == 2)
                s += "1/2";
            else {
                std::snprintf(buf, sizeof buf, "%d/4", int(quarters));
                s += buf;
            }
        }
        return zrv::platform::Utf8ToUtf16(s);
    }
    std::snprintf(buf, sizeof buf, "%g", twips * 0.05);
    return zrv::platform::Utf8ToUtf16(buf);
}
