#pragma once
// The HTML vocabulary that the HTML reader, the HTML writer and the e-book
// writer share (escapes, colour keywords, CSS keywords), and the HTML reader
// of clipboard HTML (format code 0xF000, always from memory). Colours are
// 0x00BBGGRR values of the document model.
#include <cstdint>
#include <string>

class TDocLoader;

struct THtmlEscape {
    char16_t Char;
    const char* Entity;
};
// Ordered by character code.
extern const THtmlEscape HtmlEscapes[4];

struct THtmlColorName {
    int32_t Color;
    const char* Name;
};
extern const THtmlColorName HtmlColorNames[16];
// Sorted by keyword, lower case.
constexpr int CssColorNameCount = 139;
extern const THtmlColorName CssColorNames[CssColorNameCount];

// Indexed by paragraph alignment, cell vertical alignment and a keep flag.
extern const char* const CssAlignNames[4];
extern const char* const CssVerticalAlignNames[3];
extern const char* const CssPageBreakNames[2];

// A keyword of HtmlColorNames when the colour is one of them, else FormatHtmlHexColor.
std::string ColorToHTML(int32_t color);
// "#rrggbb", lower case; bits above the low 24 are ignored.
std::string FormatHtmlHexColor(int32_t color);
// The colour of a lower-case keyword of CssColorNames; false when it is none.
bool FindCssColorName(std::string_view name, int32_t& color);

// The reader of clipboard HTML, installed as the frame's HTML reader.
bool ReadHtml(TDocLoader& loader);
void RegisterHtmlReader();
