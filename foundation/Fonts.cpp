#include "foundation/Fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/ServiceBitmap.h"
#include "platform/Font.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/FileIO.h"
#include "foundation/Utils.h"

TFontManager* FontManager = nullptr;
TFontRegistry FontRegistry;
constinit TFontHooks FontHooks;

const TUnicodeBlock UnicodeBlocks[UnicodeBlockCount] = {
    {0x0020, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplementary"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0750, 0x077F, "Arabic Supplement"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x1380, 0x139F, "Ethiopic Supplement"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1700, 0x171F, "Tagalog"},
    {0x1720, 0x173F, "Hanunoo"},
    {0x1740, 0x175F, "Buhid"},
    {0x1760, 0x177F, "Tagbanwa"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1900, 0x194F, "Limbu"},
    {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"},
    {0x19E0, 0x19FF, "Khmer Symbols"},
    {0x1A00, 0x1A1F, "Buginese"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1D80, 0x1DBF, "Phonetic Extensions Supplement"},
    {0x1DC0, 0x1DFF, "Combining Diacritical Marks Supplement"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C00, 0x2C5F, "Glagolitic"},
    {0x2C80, 0x2CFF, "Coptic"},
    {0x2D00, 0x2D2F, "Georgian Supplement"},
    {0x2D30, 0x2D7F, "Tifinagh"},
    {0x2D80, 0x2DDF, "Ethiopic Extended"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x31C0, 0x31EF, "CJK Strokes"},
    {0x31F0, 0x31FF, "Katakana Phonetic Extensions"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xA700, 0xA71F, "Modifier Tone Letters"},
    {0xA800, 0xA82F, "Syloti Nagri"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE10, 0xFE1F, "Vertical Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
};

namespace {


char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

int CompareText(const std::u16string& a, const std::u16string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Registry position of a name, and whether it is there.
size_t RegistrySearch(const std::u16string& name, bool& found)
{
    auto it = std::lower_bound(FontRegistry.ByName.begin(), FontRegistry.ByName.end(), name,
                               [](const TRegFont* f, const std::u16string& n) { return CompareText(f->Name, n) < 0; });
    found = it != FontRegistry.ByName.end() && CompareText((*it)->Name, name) == 0;
    return size_t(it - FontRegistry.ByName.begin());
}

TRegFont* AddRegFont(const std::u16string& name, size_t at)
{
    auto* f = new TRegFont;
    f->Name = name;
    f->Handle = int32_t(FontRegistry.ByHandle.size()) + 1;
    FontRegistry.ByHandle.push_back(f);
    FontRegistry.ByName.insert(FontRegistry.ByName.begin() + ptrdiff_t(at), f);
    return f;
}

HDC MeasureDC()
{
    if (ServiceDC())
        return ServiceDC();
    static HDC own = CreateCompatibleDC(nullptr);
    return own;
}

bool SameKey(const TCharFormat& a, const TCharFormat& b)
{
    return a[cpFont] == b[cpFont] && a[cpSize] == b[cpSize] && a[cpBold] == b[cpBold] &&
           a[cpItalic] == b[cpItalic] && a[cpScale] == b[cpScale];
}

void MakeKey(TCharFormat& key, const TCharFormat& format, int32_t pixelHeight)
{
    key = format;
    key[cpSize] = pixelHeight;
}

uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

}

TFontManager& EnsureFontManager()
{
    if (!FontManager) {
        FontManager = new TFontManager;
        FontRegistry.ManagerEnsured = true;
    }
    return *FontManager;
}

void FreeEnsuredFontManager()
{
    if (!FontRegistry.ManagerEnsured)
        return;
    delete FontManager;
    FontManager = nullptr;
    FontRegistry.ManagerEnsured = false;
}

TRegFont* RegFontOfHandle(int32_t handle)
{
    if (handle < 1 || size_t(handle) > FontRegistry.ByHandle.size())
        return nullptr;
    return FontRegistry.ByHandle[size_t(handle) - 1];
}

bool IsSymbolFontHandle(int32_t handle)
{
    const TRegFont* f = RegFontOfHandle(handle);
    return f && f->Symbol;
}

// TSharedFont ------------------------------------------------------------------

TSharedFont::TSharedFont(TFontManager* owner, const TCharFormat& format, HDC dc, int32_t pixelHeight)
    : Owner(owner)
{
    MakeKey(Key, format, pixelHeight);
    TRegFont* face = RegFontOfHandle(format[cpFont]);
    LOGFONTW lf;
    lf.lfHeight = pixelHeight;
    lf.lfWeight = format[cpBold] == 1 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = uint8_t(format[cpItalic]);
    lf.lfCharSet = DEFAULT_CHARSET;
    const int rendering = owner->TextRendering;
    lf.lfQuality = rendering == 0 ? DEFAULT_QUALITY : rendering == 1 ? NONANTIALIASED_QUALITY : CLEARTYPE_QUALITY;
    if (face)
        for (size_t i = 0; i < face->Name.size() && i < LF_FACESIZE - 1; ++i)
            lf.lfFaceName[i] = face->Name[i];
    Font = CreateFontIndirectW(&lf);
    FontHooks.Entropy(uint8_t(reinterpret_cast<uintptr_t>(Font)));
    SelectObject(dc, Font);
    ReadMetrics(dc);
    int32_t scale = format[cpScale];
    if (scale != 100 && scale != PropUndefined) {
        lf.lfWidth = std::max(1, MulDiv(Metrics.tmAveCharWidth, scale, 100));
        HFONT scaled = CreateFontIndirectW(&lf);
        if (scaled) {
            SelectObject(dc, scaled);
            DeleteObject(Font);
            Font = scaled;
            ReadMetrics(dc);
        }
    }
    Descent = Metrics.tmDescent;
    LineHeight = Descent + Metrics.tmAscent;
    std::fill(std::begin(Widths), std::end(Widths), PropUndefined);
}

void TSharedFont::ReadMetrics(HDC dc)
{
    OUTLINETEXTMETRICW otm;
    GetTextMetricsW(dc, &Metrics);
    if (GetOutlineTextMetricsW(dc, sizeof otm, &otm)) {
        int halfGap = int(otm.otmMacLineGap) / 2;
        int ascent = otm.otmMacAscent + halfGap;
        int descent = int(otm.otmMacLineGap) - otm.otmMacDescent - halfGap;
        AscentShift = ascent - Metrics.tmAscent;
        Metrics.tmAscent = ascent;
        Metrics.tmDescent = descent;
    }
}

TSharedFont::~TSharedFont()
{
    delete TextRenderer;
    // Contexts that hold the font let go of it so that it can be deleted.
    for (HDC dc : {Owner->CurrentFontDC, MeasureDC()})
        if (dc && GetCurrentObject(dc, OBJ_FONT) == Font)
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    if (Owner->CurrentSharedFont == this) {
        Owner->CurrentSharedFont = nullptr;
        Owner->CurrentFontDC = nullptr;
    }
    DeleteObject(Font);
}

bool TSharedFont::Matches(const TCharFormat& format, int32_t pixelHeight) const
{
    TCharFormat k;
    MakeKey(k, format, pixelHeight);
    return SameKey(Key, k);
}

int32_t TSharedFont::MeasureCharWidth(uint32_t ch)
{
    // A wide character measured before answers from its list, without the
    // measuring context.
    auto it = WideChars.end();
    if (ch >= 256) {
        it = std::lower_bound(WideChars.begin(), WideChars.end(), ch);
        if (it != WideChars.end() && *it == ch)
            return WideWidths[size_t(it - WideChars.begin())];
    }
    HDC dc = MeasureDC();
    if (GetCurrentObject(dc, OBJ_FONT) != Font) {
        SelectObject(dc, Font);
        if (Owner->CurrentSharedFont == this)
            Owner->CurrentFontDC = dc;
        else if (Owner->CurrentFontDC == dc)
            Owner->CurrentFontDC = nullptr; // the current font left that context
    }
    auto abcWidth = [&](uint32_t c) {
        ABC abc;
        if (!GetCharABCWidthsW(dc, c, c, &abc))
            return 0;
        return abc.abcA + int32_t(abc.abcB) + abc.abcC;
    };
    if (ch < 256) {
        Widths[ch] = abcWidth(ch);
        return Widths[ch];
    }
    const size_t at = size_t(it - WideChars.begin());
    int32_t em = Metrics.tmHeight - Metrics.tmInternalLeading;
    int32_t w;
    switch (ch) {
    case 0x2002: w = MulDiv(em, 50, 100); break;
    case 0x2005: w = MulDiv(em, 25, 100); break;
    case 0x2003: w = em; break;
    default: w = abcWidth(ch); break;
    }
    WideChars.insert(it, ch);
    WideWidths.insert(WideWidths.begin() + ptrdiff_t(at), w);
    return w;
}

int32_t FindKerning(const TKerningPairs* table, uint16_t first, uint16_t second)
{
    if (!table)
        return 0;
    const uint8_t* d = table->Data();
    int lo = 0, hi = table->Count() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        KERNINGPAIR p;
        std::memcpy(&p, d + size_t(mid) * 8, 8);
        if (p.wFirst == first && p.wSecond == second)
            return p.iKernAmount;
        if (p.wFirst < first || (p.wFirst == first && p.wSecond < second))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

// TFontManager -----------------------------------------------------------------

TFontManager::TFontManager(const std::u16string& portableFontsFolder)
{
    if (!portableFontsFolder.empty()) {
        std::error_code ec;
        std::filesystem::path dir(zrv::platform::Utf16ToUtf8(portableFontsFolder));
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            std::string ext = it->path().extension().string();
            for (auto& c : ext)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".ttf" && ext != ".ttc" && ext != ".otf")
                continue;
            std::u16string file = zrv::platform::Utf8ToUtf16(it->path().string());
            if (AddFontResourceExW(file, FR_PRIVATE, nullptr))
                PrivateFontFiles.push_back(file);
        }
        if (!PrivateFontFiles.empty())
            BroadcastMessage(WM_FONTCHANGE, 0, 0);
    }
    // The options are loaded before the managers are made.
    if (const TGeneralOptions* g = LiveOptions().General)
        TextRendering = std::clamp(g->TxtRender, 0, 4);
    SetFavoritesText(GetOptionsHolder()->FavFonts);
    EnumerateFonts();
    bool found;
    RegistrySearch(u"Arial Unicode MS", found);
    if (found)
        FontRegistry.InterfaceFace = u"Arial Unicode MS";
    FontRegistry.Arial = FindFont(u"Arial", DEFAULT_CHARSET);
    FontRegistry.Times = FindFont(u"Times New Roman", DEFAULT_CHARSET);
    FontRegistry.Symbol = FindFont(u"Symbol", DEFAULT_CHARSET);
    FontRegistry.Wingdings = FindFont(u"Wingdings", DEFAULT_CHARSET);
    FontHooks.ManagerStarted(FontRegistry.Times ? FontRegistry.Times->Handle : 0,
                             FontRegistry.Arial ? FontRegistry.Arial->Handle : 0);
}

namespace {

// The fonts and kerning tables made for drawing, which a font change makes stale.
void FreeMadeFonts(TFontManager& m)
{
    for (auto* f : m.SharedFonts)
        delete f;
    m.SharedFonts.clear();
    m.CurrentSharedFont = nullptr;
    m.CurrentFontDC = nullptr;
    for (auto* k : m.KerningTables)
        delete k;
    m.KerningTables.clear();
    m.CurrentKerningPairs = nullptr;
}

}

TFontManager::~TFontManager()
{
    FreeMadeFonts(*this);
    for (const auto& file : PrivateFontFiles)
        RemoveFontResourceExW(file, FR_PRIVATE, nullptr);
    if (!PrivateFontFiles.empty())
        BroadcastMessage(WM_FONTCHANGE, 0, 0);
    for (auto* f : FontRegistry.ByHandle)
        delete f;
    FontRegistry.ByHandle.clear();
    FontRegistry.ByName.clear();
    FontRegistry.Arial = FontRegistry.Times = FontRegistry.Symbol = FontRegistry.Wingdings = nullptr;
    FontRegistry.InterfaceFace = u"Arial";
}

bool TFontManager::OnlyFavorites()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g && (g->Flags & (1u << 28));
}

void TFontManager::SetFavoritesText(const std::string& text)
{
    Favorites = SplitBarList(zrv::platform::Utf8ToUtf16(text));
}

std::string TFontManager::FavoritesText() const
{
    return zrv::platform::Utf16ToUtf8(JoinBarList(Favorites));
}

void TFontManager::EnumerateFonts()
{
    LOGFONTW filter;
    filter.lfCharSet = DEFAULT_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &filter,
        [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD, LPARAM) {
            if (!(tm->tmPitchAndFamily & TMPF_VECTOR) || lf->lfCharSet == OEM_CHARSET || !lf->lfFaceName[0] ||
                lf->lfFaceName[0] == u'@')
                return 1;
            std::u16string name;
            for (int i = 0; i < LF_FACESIZE && lf->lfFaceName[i]; ++i)
                name.push_back(lf->lfFaceName[i]);
            bool found;
            size_t at = RegistrySearch(name, found);
            TRegFont* f = found ? FontRegistry[at] : AddRegFont(name, at);
            if (!f->Installed) {
                f->CharSet = lf->lfCharSet;
                f->PitchAndFamily = lf->lfPitchAndFamily;
                f->Installed = 1;
                f->Symbol = lf->lfCharSet == SYMBOL_CHARSET;
            }
            return 1;
        },
        0, 0);
    ReleaseDC(nullptr, screen);
    // The face map, from every face's family and face names.
    FaceMap.clear();
    for (const auto& face : zrv::platform::ListFontFaces()) {
        uint32_t packed = (uint32_t(face.weight / 10) & 0xFF) << 8 | (uint32_t(face.style) & 0xFF) << 16 |
                          (uint32_t(face.stretch) & 0xFF) << 24;
        for (const auto& family : face.families) {
            std::u16string withSpace = family + u" ";
            for (const auto& faceName : face.faces.empty() ? std::vector<std::u16string>{u""} : face.faces) {
                std::u16string full = withSpace + faceName;
                if (faceName.empty())
                    full.pop_back();
                full = full.substr(0, 31);
                uint32_t value = packed | (uint32_t(std::min<size_t>(family.size(), 255)) & 0xFF);
                auto it = std::lower_bound(FaceMap.begin(), FaceMap.end(), full,
                                           [](const auto& e, const std::u16string& n) { return CompareText(e.first, n) < 0; });
                if (it == FaceMap.end() || CompareText(it->first, full) != 0)
                    FaceMap.insert(it, {full, value});
            }
        }
    }
}

std::vector<std::u16string> TFontManager::FontListNames() const
{
    std::vector<std::pair<std::u16string, TRegFont*>> list;
    FillFontList(list);
    std::vector<std::u16string> names;
    names.reserve(list.size());
    for (auto& entry : list)
        names.push_back(std::move(entry.first));
    return names;
}

void TFontManager::FillFontList(std::vector<std::pair<std::u16string, TRegFont*>>& list) const
{
    list.clear();
    std::vector<TRegFont*> favs;
    for (const auto& name : Favorites) {
        bool found;
        size_t at = RegistrySearch(name, found);
        if (found) {
            list.emplace_back(FontRegistry[at]->Name, FontRegistry[at]);
            favs.push_back(FontRegistry[at]);
        }
    }
    if (OnlyFavorites())
        return;
    for (TRegFont* f : FontRegistry)
        if (f->Installed && std::find(favs.begin(), favs.end(), f) == favs.end())
            list.emplace_back(f->Name, f);
}

TRegFont* TFontManager::FindFont(const std::u16string& name, uint8_t charSet)
{
    bool found;
    size_t at = RegistrySearch(name, found);
    if (found)
        return FontRegistry[at];
    // A script suffix: the printable, non-space run after the last space.
    size_t space = name.rfind(u' ');
    if (space != std::u16string::npos && space + 1 < name.size()) {
        std::u16string suffix = name.substr(space);
        static const char16_t* const kSuffixes[] = {u" CE", u" Cyr", u" Greek", u" Tur", u" Baltic"};
        for (const char16_t* s : kSuffixes)
            if (suffix == s) {
                bool f2;
                size_t at2 = RegistrySearch(name.substr(0, space), f2);
                if (f2)
                    return FontRegistry[at2];
            }
    }
    TRegFont* f = AddRegFont(name.substr(0, 31), RegistrySearch(name.substr(0, 31), found));
    if (found) // the cut name was registered
        return f;
    f->CharSet = charSet;
    f->Symbol = charSet == SYMBOL_CHARSET;
    return f;
}

bool TFontManager::CheckFontName(int32_t& entry, const std::u16string& name, HWND control)
{
    if (!name.empty()) {
        bool found;
        RegistrySearch(name, found);
        if (!found) {
            if (control)
                SetFocus(control);
            char text[400];
            std::snprintf(text, sizeof text, "The \"%s\" font is unavailable on this system. Use this font anyway?",
                          zrv::platform::Utf16ToUtf8(name).c_str());
            if (AskOptionalMessage(text, mkWarning, 7) == mrNo)
                return false;
        }
        entry = FindFont(name, ANSI_CHARSET)->Handle;
        return true;
    }
    if (entry != PropUndefined) {
        if (control)
            SetFocus(control);
        ShowInformation("This value cannot be blank.");
        return false;
    }
    return true;
}

void TFontManager::RefreshFonts()
{
    for (TRegFont* f : FontRegistry) {
        f->Installed = 0;
        f->Symbol = 0;
        f->CharList.clear();
        f->CharListMade = false;
    }
    EnumerateFonts();
    FreeMadeFonts(*this);
    ++FontRegistry.Generation;
    if (OnFontsChanged)
        OnFontsChanged();
}

void TFontManager::SelectFont(const TCharFormat& format, int32_t pixelHeight, bool select, HDC dc)
{
    if (CurrentSharedFont && CurrentSharedFont->Matches(format, pixelHeight)) {
        if (select && CurrentFontDC != dc) {
            SelectObject(dc, CurrentSharedFont->Font);
            CurrentFontDC = dc;
        }
    } else {
        auto it = std::find_if(SharedFonts.begin(), SharedFonts.end(),
                               [&](TSharedFont* f) { return f->Matches(format, pixelHeight); });
        if (it == SharedFonts.end()) {
            auto* f = new TSharedFont(this, format, dc, pixelHeight);
            SharedFonts.insert(SharedFonts.begin(), f);
            CurrentSharedFont = f;
            CurrentFontDC = dc;
            f->UseCount = 1;
            return;
        }
        CurrentSharedFont = *it;
        if (select) {
            SelectObject(dc, CurrentSharedFont->Font);
            CurrentFontDC = dc;
        } else {
            CurrentFontDC = nullptr;
        }
    }
    CurrentSharedFont->UseCount++;
}

void TFontManager::SelectKerningPairs(const TCharFormat& format, int32_t pixelHeight, HDC dc)
{
    TCharFormat key;
    MakeKey(key, format, pixelHeight);
    if (CurrentKerningPairs && SameKey(CurrentKerningPairs->Key, key))
        return;
    for (auto it = KerningTables.rbegin(); it != KerningTables.rend(); ++it)
        if (SameKey((*it)->Key, key)) {
            CurrentKerningPairs = *it;
            return;
        }
    auto* table = new TKerningPairs;
    table->Key = key;
    DWORD n = GetKerningPairsW(dc, 0, nullptr);
    if (n > 0 && n < 0x1000000) {
        std::vector<KERNINGPAIR> pairs(n);
        n = GetKerningPairsW(dc, n, pairs.data());
        table->SetData(pairs.data(), int32_t(n * sizeof(KERNINGPAIR)));
    }
    KerningTables.push_back(table);
    CurrentKerningPairs = table;
}

bool TFontManager::FontCoversChar(const std::u16string& face, uint32_t ch)
{
    HFONT f = CreateFontW(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    if (!f)
        return false;
    HDC dc = MeasureDC();
    HGDIOBJ old = SelectObject(dc, f);
    std::vector<uint16_t> list;
    bool covered;
    ListFontCharacters(dc, list, covered);
    SelectObject(dc, old);
    DeleteObject(f);
    return ch <= 0xFFFF && std::binary_search(list.begin(), list.end(), uint16_t(ch));
}

void TFontManager::TrimSharedFonts()
{
    std::stable_sort(SharedFonts.begin(), SharedFonts.end(),
                     [](const TSharedFont* a, const TSharedFont* b) { return a->UseCount > b->UseCount; });
    if (SharedFonts.size() <= 128)
        return;
    std::vector<TSharedFont*> keep(SharedFonts.begin(), SharedFonts.begin() + 128);
    for (size_t i = 128; i < SharedFonts.size(); ++i) {
        if (SharedFonts[i] == CurrentSharedFont)
            keep.push_back(SharedFonts[i]);
        else
            delete SharedFonts[i];
    }
    SharedFonts = std::move(keep);
}

// Characters and blocks ----------------------------------------------------------

void ListFontCharacters(HDC dc, std::vector<uint16_t>& list, bool& covered)
{
    list.clear();
    covered = false;
    std::vector<std::pair<uint32_t, uint32_t>> segments; // start, end
    DWORD tag = MakeTableTag('c', 'm', 'a', 'p');
    DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
    std::vector<uint8_t> cmap;
    if (size != GDI_ERROR && size >= 4 && size < (16u << 20)) {
        cmap.resize(size);
        if (GetFontData(dc, tag, 0, cmap.data(), size) != size)
            cmap.clear();
    }
    auto has = [&](size_t off, size_t n) { return off <= cmap.size() && cmap.size() - off >= n; };
    if (has(0, 4)) {
        uint16_t n = Be16(&cmap[2]);
        for (uint32_t i = 0; i < n && has(4 + 8 * size_t(i), 8); ++i) {
            const uint8_t* rec = &cmap[4 + 8 * size_t(i)];
            uint16_t platform = Be16(rec), encoding = Be16(rec + 2);
            if (platform != 3 || (encoding != 0 && encoding != 1))
                continue;
            size_t sub = Be32(rec + 4);
            if (has(sub, 8) && Be16(&cmap[sub]) == 4) {
                uint16_t segX2 = Be16(&cmap[sub + 6]);
                size_t segs = segX2 / 2;
                size_t ends = sub + 14, starts = sub + 16 + segX2;
                if (segs && has(ends, 2 * segs) && has(starts, 2 * segs)) {
                    for (size_t k = 0; k < segs; ++k)
                        segments.emplace_back(Be16(&cmap[starts + 2 * k]), Be16(&cmap[ends + 2 * k]));
                    covered = true;
                }
            }
            break; // the first such record decides, whatever its format
        }
    }
    if (segments.empty())
        segments = {{0, 255}, {65535, 65535}};
    for (size_t k = 0; k + 1 < segments.size(); ++k) {
        auto [start, end] = segments[k];
        if ((start > 31 || end > 31) && end != 65535 && start <= end)
            for (uint32_t c = std::max<uint32_t>(32, start); c <= end; ++c)
                if (c < 128 || c > 159)
                    list.push_back(uint16_t(c));
    }
    std::sort(list.begin(), list.end());
    if (!list.empty() && list.front() > 0xEFFF)
        for (auto& c : list)
            c = uint16_t(c - 0xF000);
}

int32_t FindUnicodeBlock(uint32_t cp)
{
    int lo = 0, hi = UnicodeBlockCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (cp < UnicodeBlocks[mid].First)
            hi = mid - 1;
        else if (cp > UnicodeBlocks[mid].Last)
            lo = mid + 1;
        else
            return mid;
    }
    return int32_t(0x80000000);
}

// Font files -------------------------------------------------------------------

namespace {

// Reads parts of a file; every read is checked against the file's size.
class FileReader {
public:
    explicit FileReader(const std::string& path) { FFd = open(path.c_str(), O_RDONLY | O_CLOEXEC); }
    ~FileReader()
    {
        if (FFd >= 0)
            close(FFd);
    }
    bool Ok() const { return FFd >= 0; }
    bool Read(uint64_t offset, size_t n, std::vector<uint8_t>& out)
    {
        out.resize(n);
        return PreadAll(FFd, out.data(), n, offset);
    }

private:
    int FFd = -1;
};

// Family names and style bits of the font at offset; false on a read failure.
bool ReadFontAt(FileReader& f, uint64_t offset, std::vector<std::u16string>& families, int32_t& style)
{
    std::vector<uint8_t> head;
    if (!f.Read(offset, 12, head))
        return false;
    uint16_t count = Be16(&head[4]);
    std::vector<uint8_t> dir;
    if (!f.Read(offset + 12, size_t(count) * 16, dir))
        return false;
    uint32_t nameOff = 0, nameLen = 0, headOff = 0;
    bool haveName = false, haveHead = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = &dir[16 * i];
        if (std::memcmp(r, "name", 4) == 0) {
            nameOff = Be32(r + 8);
            nameLen = Be32(r + 12);
            haveName = true;
        } else if (std::memcmp(r, "head", 4) == 0) {
            headOff = Be32(r + 8);
            haveHead = true;
        }
    }
    if (haveName && nameLen >= 6 && nameLen < (1u << 24)) {
        std::vector<uint8_t> name;
        if (!f.Read(nameOff, nameLen, name))
            return false;
        uint16_t n = Be16(&name[2]), strOffset = Be16(&name[4]);
        for (size_t i = 0; i < n && 6 + 12 * i + 12 <= name.size(); ++i) {
            const uint8_t* r = &name[6 + 12 * i];
            uint16_t encoding = Be16(r + 2), id = Be16(r + 6), length = Be16(r + 8), off = Be16(r + 10);
            if (id != 1 || strOffset == 0)
                continue;
            size_t at = size_t(strOffset) + off;
            if (at > name.size() || name.size() - at < length)
                continue;
            std::u16string text;
            if (encoding == 1) {
                for (size_t k = 0; k + 1 < length; k += 2)
                    text.push_back(char16_t(Be16(&name[at + k])));
            } else {
                for (size_t k = 0; k < length; ++k)
                    text.push_back(char16_t(name[at + k]));
            }
            text = Trim(text);
            if (!text.empty() && std::find(families.begin(), families.end(), text) == families.end())
                families.push_back(text);
        }
    }
    style = 0;
    if (haveHead) {
        std::vector<uint8_t> h;
        if (!f.Read(headOff, 46, h))
            return false;
        style = Be16(&h[44]) & 3;
    }
    return true;
}

}

void ListFontFilesIn(const std::vector<std::u16string>& folders, TFontFileList& names, TFontFileList& files)
{
    names.clear();
    files.clear();
    std::vector<std::string> paths;
    for (const auto& folder : folders) {
        std::error_code ec;
        std::filesystem::path dir(zrv::platform::Utf16ToUtf8(folder));
        for (auto it = std::filesystem::recursive_directory_iterator(
                 dir, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec))
                paths.push_back(it->path().string());
    }
    // Folder lists may name a folder and its subfolders both.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const auto& path : paths) {
        FileReader f(path);
        std::vector<uint8_t> head;
        if (!f.Ok() || !f.Read(0, 12, head))
            continue;
        std::vector<uint64_t> offsets;
        uint32_t tag = Be32(&head[0]);
        if (tag == 0x00010000 || std::memcmp(head.data(), "OTTO", 4) == 0) {
            offsets.push_back(0);
        } else if (std::memcmp(head.data(), "ttcf", 4) == 0) {
            uint32_t n = Be32(&head[8]);
            std::vector<uint8_t> list;
            if (n == 0 || n > 4096 || !f.Read(12, size_t(n) * 4, list))
                continue;
            for (uint32_t i = 0; i < n; ++i)
                offsets.push_back(Be32(&list[4 * i]));
        } else {
            continue;
        }
        std::u16string upath = zrv::platform::Utf8ToUtf16(path);
        for (uint64_t off : offsets) {
            std::vector<std::u16string> families;
            int32_t style = 0;
            if (!ReadFontAt(f, off, families, style))
                continue; // a read failure stops this font
            for (const auto& fam : families) {
                files.emplace_back(upath, style);
                names.emplace_back(fam, int32_t(files.size() - 1));
            }
        }
    }
    auto byName = [](const std::pair<std::u16string, int32_t>& a, const std::pair<std::u16string, int32_t>& b) {
        return CompareText(a.first, b.first) < 0;
    };
    std::stable_sort(names.begin(), names.end(), byName);
    TFontFileList added;
    for (size_t i = 0; i < names.size();) {
        size_t j = i;
        bool has[4] = {};
        int32_t lowest = -1;
        while (j < names.size() && CompareText(names[j].first, names[i].first) == 0) {
            int32_t file = names[j].second;
            int32_t s = files[size_t(file)].second & 3;
            has[s] = true;
            if (lowest < 0 || s < (files[size_t(lowest)].second & 3))
                lowest = file;
            ++j;
        }
        for (int32_t s = 0; s < 4; ++s)
            if (!has[s]) {
                files.emplace_back(files[size_t(lowest)].first, s);
                added.emplace_back(names[i].first, int32_t(files.size() - 1));
            }
        i = j;
    }
    names.insert(names.end(), added.begin(), added.end());
    std::stable_sort(names.begin(), names.end(), byName);
}

void ListFontFiles(TFontFileList& names, TFontFileList& files)
{
    std::vector<std::u16string> folders;
    for (const auto& f : zrv::platform::FontFolders())
        folders.push_back(zrv::platform::Utf8ToUtf16(f));
    if (const char* home = std::getenv("HOME"))
        folders.push_back(zrv::platform::Utf8ToUtf16(std::string(home) + "/.local/share/fonts"));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    ListFontFilesIn(folders, names, files);
}
