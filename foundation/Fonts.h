#pragma once
// The font manager: the registry of installed faces, shared fonts with
// their width caches, kerning tables, character coverage, Unicode blocks and
// the font files behind the installed faces.
#include "foundation/FontHooks.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CharFormat.h"
#include "foundation/Memory.h"
#include "platform/Object.h"
#include "platform/WinGdi.h"

class TRegFont : public TObject {
public:
    std::u16string Name;
    uint8_t CharSet = 0;
    uint8_t PitchAndFamily = 0;
    uint8_t Installed = 0;
    uint8_t Symbol = 0;
    // The code points the face covers; made on first need (CharListMade).
    std::vector<uint16_t> CharList;
    bool CharListMade = false;
    // The 32-bit value a format record stores for this face.
    int32_t Handle = 0;
};

// The face of a format record's font property (null for an unknown handle).
TRegFont* RegFontOfHandle(int32_t handle);
// Whether a format record's font is a symbol face (false for an unknown handle).
bool IsSymbolFontHandle(int32_t handle);

class TFontManager;

class TSharedFont : public TObject {
public:
    // Makes the font for the record at the pixel height; it stays selected in dc.
    TSharedFont(TFontManager* owner, const TCharFormat& format, HDC dc, int32_t pixelHeight);
    TSharedFont(const TSharedFont&) = delete;
    TSharedFont& operator=(const TSharedFont&) = delete;
    ~TSharedFont() override;

    // Advance width in pixels, measured on the service DC and cached.
    int32_t GetCharWidth(uint32_t ch)
    {
        if (ch < 256) {
            int32_t w = Widths[ch];
            if (w != PropUndefined)
                return w;
        }
        return MeasureCharWidth(ch);
    }
    bool Matches(const TCharFormat& format, int32_t pixelHeight) const;

    TFontManager* Owner;
    HFONT Font = nullptr;
    TCharFormat Key{};
    TEXTMETRICW Metrics;
    int32_t Descent = 0;
    int32_t LineHeight = 0;
    int32_t AscentShift = 0;
    int32_t Widths[256];
    std::vector<uint32_t> WideChars;
    std::vector<int32_t> WideWidths;
    int32_t UseCount = 0;
    // Attached by the line painter; freed with the font.
    TObject* TextRenderer = nullptr;

private:
    int32_t MeasureCharWidth(uint32_t ch);
    void ReadMetrics(HDC dc);
};

class TKerningPairs : public TMemory {
public:
    TCharFormat Key{};
    int32_t Count() const { return Length() / 8; }
};

// The kerning amount of a pair in the table, or 0.
int32_t FindKerning(const TKerningPairs* table, uint16_t first, uint16_t second);

class TFontManager : public TObject {
public:
    // portableFontsFolder: the Fonts folder beside the program of a portable
    // copy, whose fonts are added while the program runs; empty otherwise.
    explicit TFontManager(const std::u16string& portableFontsFolder = {});
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;
    ~TFontManager() override;

    void EnumerateFonts();
    // Favourites that are registered first, then the other installed faces
    // unless only favourites are wanted. Each entry carries its face.
    void FillFontList(std::vector<std::pair<std::u16string, TRegFont*>>& list) const;
    // The names of those entries, in the same order.
    std::vector<std::u16string> FontListNames() const;
    // Never null: an exact match, the name without a script suffix, or a
    // new entry that is not installed.
    TRegFont* FindFont(const std::u16string& name, uint8_t charSet);
    // The font dialog's check; see the message texts in the source.
    bool CheckFontName(int32_t& entry, const std::u16string& name, HWND control);
    void RefreshFonts();
    void SelectFont(const TCharFormat& format, int32_t pixelHeight, bool select, HDC dc);
    void SelectKerningPairs(const TCharFormat& format, int32_t pixelHeight, HDC dc);
    bool FontCoversChar(const std::u16string& face, uint32_t ch);
    // Frees every shared font from position 128 on (by use count), except
    // the current one; the main window's timer calls it.
    void TrimSharedFonts();

    // "||"-separated favourites as the FavFonts setting holds them.
    void SetFavoritesText(const std::string& text);
    std::string FavoritesText() const;

    std::vector<std::u16string> PrivateFontFiles;
    std::vector<std::u16string> Favorites;
    // Full face name -> family length | weight/10 << 8 | style << 16 |
    // stretch << 24, sorted without regard to case; made by EnumerateFonts.
    std::vector<std::pair<std::u16string, uint32_t>> FaceMap;
    std::vector<TKerningPairs*> KerningTables;
    std::vector<TSharedFont*> SharedFonts; // most recently made first
    // What the last SelectFont chose, the context it is selected in (null
    // when none), and the last SelectKerningPairs table.
    TSharedFont* CurrentSharedFont = nullptr;
    HDC CurrentFontDC = nullptr;
    TKerningPairs* CurrentKerningPairs = nullptr;

    // The text-rendering option (0-4): taken from the options when the
    // manager is made, and given again by the options holder when they change.
    int32_t TextRendering = 4;
    // "Use My Favorite Fonts only", read from the options.
    static bool OnlyFavorites();
    // Called after RefreshFonts (document windows re-measure, the symbol
    // dialog reloads its list).
    void (*OnFontsChanged)() = nullptr;
};

extern TFontManager* FontManager;
// The font manager, made here when the program's start-up has not made it
// (tools and tests), so that fonts read and measured are the real faces.
TFontManager& EnsureFontManager();
// Frees the manager when EnsureFontManager made it.
void FreeEnsuredFontManager();
// The registry of faces: by name, sorted without regard to case (what
// iterating it gives), and by handle (faces stay until it is cleared).
struct TFontRegistry {
    std::vector<TRegFont*> ByName;
    std::vector<TRegFont*> ByHandle;
    // The standard faces, when installed.
    TRegFont* Arial = nullptr;
    TRegFont* Times = nullptr;
    TRegFont* Symbol = nullptr;
    TRegFont* Wingdings = nullptr;
    // The face of the interface: Arial Unicode MS when installed, else Arial.
    std::u16string InterfaceFace = u"Arial";
    // Raised by every RefreshFonts: text measured before it may measure differently now.
    uint32_t Generation = 0;
    // EnsureFontManager made the manager, so FreeEnsuredFontManager frees it.
    bool ManagerEnsured = false;

    auto begin() const { return ByName.begin(); }
    auto end() const { return ByName.end(); }
    size_t size() const { return ByName.size(); }
    bool empty() const { return ByName.empty(); }
    TRegFont* operator[](size_t index) const { return ByName[index]; }
};
extern TFontRegistry FontRegistry;

// Code points the font selected in dc covers, from its cmap table.
void ListFontCharacters(HDC dc, std::vector<uint16_t>& list, bool& covered);

struct TUnicodeBlock {
    uint16_t First, Last;
    const char* Name;
};
constexpr int UnicodeBlockCount = 120;
extern const TUnicodeBlock UnicodeBlocks[UnicodeBlockCount];
// The block index, or 0x80000000 outside every block.
int32_t FindUnicodeBlock(uint32_t cp);

// Font files for embedding: files (path, style bits 0 bold 1 italic) and
// family names (name, index into files), sorted, with the missing styles
// of each family pointing at its lowest-style file.
using TFontFileList = std::vector<std::pair<std::u16string, int32_t>>;
void ListFontFiles(TFontFileList& names, TFontFileList& files);
void ListFontFilesIn(const std::vector<std::u16string>& folders, TFontFileList& names, TFontFileList& files);
