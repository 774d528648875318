#pragma once
// The caret bitmap: its size for a character format and caret options, and
// its drawing (bar, slant for italics, round end dots), in inverting colours.
#include <cstdint>

#include "platform/GdiTypes.h"

class TBitmap;
class TDoc;

struct TCaretOptions {
    uint32_t Flags = 0;               // bit 0: round end dots
    int32_t InsertWidth = 0;
    COLORREF InsertColor = 0xFFFFFF;  // as chosen; 0xFFFFFF: the default
    int32_t OverWidth = 5;
    COLORREF OverColor = 255;
    int32_t DotSize = 1;
    COLORREF DotColor = 65280;
    // The option "&Italic cursors and mouse pointers" (general options).
    bool ItalicCursors = true;
};
// Set from the stored options when they are loaded or changed; the
// defaults are the stored ones.
extern TCaretOptions CaretOptions;
constexpr int32_t DefaultCaretWidth = 1;

// cbKeyHeld: the document window holds a navigation key down.
enum : uint32_t { cbDraw = 1, cbOvertype = 2, cbKeyHeld = 4 };
struct TCaretSize {
    int32_t Width = 0, Height = 0, XOffset = 0, YOffset = 0;
    int32_t Dot = 0, Slant = 0;
};
// doc may be null (the format's size is then taken at 100 %).
TCaretSize BuildCaretBitmap(TDoc* doc, const TCaretOptions& options, const int32_t* format, uint32_t flags);
// The shared caret bitmap drawn by the last call with cbDraw.
TBitmap* CaretBitmap();
void FreeCaretBitmap();
