#pragma once
// Logical fonts over the real font files that fontconfig picks, the list
// of installed families, and fonts a program adds while it runs.
#include <functional>
#include <string>
#include <vector>

#include "platform/GdiTypes.h"

// lfHeight < 0: the em size in pixels; > 0: the cell height (ascent plus
// descent); 0: a cell height of 16. lfWidth scales the average character
// width to that many pixels, stretching every advance alike.
HFONT CreateFontIndirectW(const LOGFONTW* lf);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char16_t* face);

constexpr DWORD RASTER_FONTTYPE = 1;
constexpr DWORD DEVICE_FONTTYPE = 2;
constexpr DWORD TRUETYPE_FONTTYPE = 4;
// Calls back once per installed family (and once per character set a
// family offers: ANSI, and SYMBOL for symbol-encoded faces); a callback
// result of 0 stops. Families that stand in for the usual Windows faces are
// also reported under those names. Returns the last callback result.
using FONTENUMPROCW = std::function<int(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM)>;
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, const FONTENUMPROCW& proc, LPARAM param, DWORD flags);

// Fonts private to this process; returns the number of faces added.
constexpr DWORD FR_PRIVATE = 0x10;
int AddFontResourceExW(const std::u16string& fileName, DWORD flags, void* reserved);
BOOL RemoveFontResourceExW(const std::u16string& fileName, DWORD flags, void* reserved);

namespace zrv::platform {

// The file behind a face name with weight and italic, as fontconfig
// chooses it (substitutes included); empty when none.
struct FontFileRef {
    std::string path;
    int index = 0;
    std::u16string family;
};
FontFileRef MatchFontFile(const std::u16string& face, int weight, bool italic);
// The first face in fontconfig's order for a requested face that has a
// glyph for ch; empty when none has.
FontFileRef MatchFallbackFile(const std::u16string& face, int weight, bool italic, uint32_t ch);
// The Unicode character that a code of the Symbol face (0x20-0xFF, or its
// private-use form U+F020-U+F0FF) shows; 0 for none.
uint32_t SymbolCodeToUnicode(uint32_t ch);
// A font over font-file bytes held in memory (embedded and generated
// fonts), with the given LOGFONT height; face picks a font of a collection.
// Null when the data is no font.
HFONT CreateFontFromMemory(const void* data, size_t size, int height, int face = 0);
// Every installed face with all its family and face names (localised ones
// too), its weight (100-950), style (0 normal, 1 oblique, 2 italic) and
// stretch (1 ultra-condensed .. 5 normal .. 9 ultra-expanded).
struct FontFaceEntry {
    std::vector<std::u16string> families;
    std::vector<std::u16string> faces;
    int weight = 400;
    int style = 0;
    int stretch = 5;
};
std::vector<FontFaceEntry> ListFontFaces();
// The folders that hold the system's and the user's fonts.
std::vector<std::string> FontFolders();
// Forgets cached files and matches (after fonts were added or removed).
void ResetFontCaches();
// Reads the installed fonts again, keeping the program's private ones, and
// tells every top-level window (WM_FONTCHANGE).
void RescanFonts();
// From now on fonts that come or go in the font folders are read again
// once the folders have been quiet for half a second.
void WatchFontFolders();

}
