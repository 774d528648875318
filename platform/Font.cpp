// Logical fonts over real font files chosen by fontconfig.
#include "platform/Font.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QTimer>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/GdiInternal.h"
#include "platform/Messages.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"

namespace zrv::platform {

namespace {

// Metric-compatible families that stand in for the usual Windows faces.
struct StandIn {
    const char16_t* windowsName;
    const char16_t* family;
};
const StandIn kStandIns[] = {
    {u"Arial", u"Liberation Sans"},        {u"Times New Roman", u"Liberation Serif"},
    {u"Courier New", u"Liberation Mono"},  {u"Calibri", u"Carlito"},
    {u"Cambria", u"Caladea"},
};

std::map<std::tuple<std::u16string, int, bool>, FontFileRef>& MatchCache()
{
    static auto* m = new std::map<std::tuple<std::u16string, int, bool>, FontFileRef>;
    return *m;
}

// Fontconfig's order of faces for a requested family, weight and slant.
std::map<std::tuple<std::u16string, int, bool>, FcFontSet*>& SortCache()
{
    static auto* m = new std::map<std::tuple<std::u16string, int, bool>, FcFontSet*>;
    return *m;
}

std::map<std::tuple<std::u16string, int, bool, uint32_t>, FontFileRef>& FallbackCache()
{
    static auto* m = new std::map<std::tuple<std::u16string, int, bool, uint32_t>, FontFileRef>;
    return *m;
}

// fontconfig answers only with faces this layer reads (TrueType and OpenType
// files): a face in a Type 1 or bitmap file would leave its text undrawn, so
// such files count as not installed. Desktops commonly hold Type 1 copies of
// the URW faces, whose "bullet" glyph would otherwise win a fallback search.
// A configuration that leaves such faces out becomes the current one;
// false when fontconfig refused it.
bool LoadReadableFontConfig()
{
    static const char kReadableOnly[] = R"(<?xml version="1.0"?>
<fontconfig><selectfont><rejectfont>
<pattern><patelt name="fontformat"><string>Type 1</string></patelt></pattern>
<pattern><patelt name="fontformat"><string>CID Type 1</string></patelt></pattern>
<pattern><patelt name="fontformat"><string>Type 42</string></patelt></pattern>
<pattern><patelt name="fontformat"><string>PCF</string></patelt></pattern>
<pattern><patelt name="fontformat"><string>BDF</string></patelt></pattern>
<pattern><patelt name="fontformat"><string>PFR</string></patelt></pattern>
<pattern><patelt name="fontformat"><string>Windows FNT</string></patelt></pattern>
</rejectfont></selectfont></fontconfig>)";
    FcConfig* config = FcInitLoadConfig();
    if (config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kReadableOnly), FcFalse) &&
        FcConfigBuildFonts(config) && FcConfigSetCurrent(config)) {
        FcConfigDestroy(config); // the current configuration holds its own reference
        return true;
    }
    if (config)
        FcConfigDestroy(config);
    return false;
}

bool FontConfigReady()
{
    static const bool ready = LoadReadableFontConfig() || FcInit() != FcFalse;
    return ready;
}

FcPattern* RequestPattern(const std::u16string& face, int weight, bool italic)
{
    FcPattern* pat = FcPatternCreate();
    std::string name = Utf16ToUtf8(face.empty() ? std::u16string(u"sans-serif") : face);
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? 400 : std::min(weight, 1000)));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    return pat;
}

// Font files are mapped, not read: a face reads only the tables it uses,
// so a large collection (a CJK face of many megabytes) costs little at
// start-up. A mapping stays for the life of the process, since raw fonts
// and glyph runs made from a face may outlive it; replaced font files get
// a new inode, so the old mapping stays valid.
QByteArray MappedFontFile(const std::string& path)
{
    static auto* maps = new std::map<std::string, std::pair<const char*, qsizetype>>;
    auto it = maps->find(path);
    if (it != maps->end())
        return QByteArray::fromRawData(it->second.first, it->second.second);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat st;
    void* p = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= (256 << 20))
        p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED)
        return QByteArray();
    const auto entry = std::make_pair(static_cast<const char*>(p), qsizetype(st.st_size));
    maps->emplace(path, entry);
    return QByteArray::fromRawData(entry.first, entry.second);
}

std::map<std::pair<std::string, int>, std::weak_ptr<FontFace>>& FaceCache()
{
    static auto* m = new std::map<std::pair<std::string, int>, std::weak_ptr<FontFace>>;
    return *m;
}

struct PrivateFont {
    std::string path;
    int qtId;
};
std::vector<PrivateFont>& PrivateFonts()
{
    static auto* v = new std::vector<PrivateFont>;
    return *v;
}

std::u16string Lower(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return s;
}

int RoundPixel(double v) { return int(std::floor(v + 0.5)); }

BYTE FamilyBits(const FaceMetrics& m)
{
    BYTE pitch = m.fixedPitch || m.panose[3] == 9 ? 0 : TMPF_FIXED_PITCH;
    BYTE family = FF_DONTCARE;
    if (m.panose[0] == 2) {
        if (m.panose[3] == 9)
            family = FF_MODERN;
        else if (m.panose[1] >= 11 && m.panose[1] <= 13)
            family = FF_SWISS;
        else if (m.panose[1] >= 2)
            family = FF_ROMAN;
    } else if (m.panose[0] == 3) {
        family = FF_SCRIPT;
    } else if (m.panose[0] == 4 || m.panose[0] == 5) {
        family = FF_DECORATIVE;
    }
    if (m.fixedPitch)
        family = FF_MODERN;
    return BYTE(pitch | TMPF_VECTOR | TMPF_TRUETYPE | family);
}

}

FontFileRef MatchFontFile(const std::u16string& face, int weight, bool italic)
{
    auto key = std::make_tuple(face, weight, italic);
    auto it = MatchCache().find(key);
    if (it != MatchCache().end())
        return it->second;
    FontFileRef ref;
    if (FontConfigReady()) {
        FcPattern* pat = RequestPattern(face, weight, italic);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        if (match) {
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                ref.path = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                ref.index = index & 0xFFFF;
                if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
                    ref.family = Utf8ToUtf16(reinterpret_cast<const char*>(family));
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    MatchCache()[key] = ref;
    return ref;
}

std::vector<std::string> FontFolders()
{
    std::vector<std::string> out;
    if (!FontConfigReady())
        return out;
    FcStrList* list = FcConfigGetFontDirs(nullptr);
    if (!list)
        return out;
    while (FcChar8* dir = FcStrListNext(list))
        out.emplace_back(reinterpret_cast<const char*>(dir));
    FcStrListDone(list);
    return out;
}

FontFileRef MatchFallbackFile(const std::u16string& face, int weight, bool italic, uint32_t ch)
{
    auto key = std::make_tuple(face, weight, italic, ch);
    auto& cache = FallbackCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    FontFileRef ref;
    if (FontConfigReady()) {
        auto sortKey = std::make_tuple(face, weight, italic);
        auto sit = SortCache().find(sortKey);
        if (sit == SortCache().end()) {
            FcPattern* pat = RequestPattern(face, weight, italic);
            FcResult result;
            FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &result);
            FcPatternDestroy(pat);
            sit = SortCache().emplace(sortKey, set).first;
        }
        if (FcFontSet* set = sit->second)
            for (int i = 0; i < set->nfont; ++i) {
                FcCharSet* chars = nullptr;
                FcChar8* file = nullptr;
                FcBool scalable = FcTrue;
                FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable);
                if (!scalable || FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
                    !FcCharSetHasChar(chars, ch) ||
                    FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                    continue;
                int index = 0;
                FcChar8* family = nullptr;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                ref.path = reinterpret_cast<const char*>(file);
                ref.index = index & 0xFFFF;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                    ref.family = Utf8ToUtf16(reinterpret_cast<const char*>(family));
                break;
            }
    }
    cache[key] = ref;
    return ref;
}

uint32_t SymbolCodeToUnicode(uint32_t ch)
{
    // The Symbol face's character set, from 0x20 on; 0 where it has none.
    static const char16_t kSymbol[224] = {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
        0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
        0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
        0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
        0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0x20AC, 0x03D2, 0x2032, 0x2264,
        0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
        0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
        0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
        0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9,
        0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
        0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
        0x23A7, 0x23A8, 0x23A9, 0x23AA, 0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
        0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
    };
    uint32_t code = ch >= 0xF000 && ch <= 0xF0FF ? ch - 0xF000 : ch;
    return code >= 0x20 && code <= 0xFF ? kSymbol[code - 0x20] : 0;
}

void ResetFontCaches()
{
    MatchCache().clear();
    FallbackCache().clear();
    for (auto& [key, set] : SortCache())
        if (set)
            FcFontSetDestroy(set);
    SortCache().clear();
}

void RescanFonts()
{
    if (!FontConfigReady())
        return;
    if (LoadReadableFontConfig())
        for (const auto& p : PrivateFonts())
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(p.path.c_str()));
    else
        FcInitBringUptoDate();
    ResetFontCaches();
    BroadcastMessage(WM_FONTCHANGE, 0, 0);
}

void WatchFontFolders()
{
    static QFileSystemWatcher* watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new QFileSystemWatcher(qApp);
    for (const std::string& dir : FontFolders())
        if (QFileInfo(QString::fromStdString(dir)).isDir())
            watcher->addPath(QString::fromStdString(dir));
    // A font installer writes several files and folders one after another.
    auto* quiet = new QTimer(watcher);
    quiet->setSingleShot(true);
    quiet->setInterval(500);
    QObject::connect(quiet, &QTimer::timeout, watcher, [] {
        RescanFonts();
        // New sub-folders are watched too.
        for (const std::string& dir : FontFolders()) {
            const QString path = QString::fromStdString(dir);
            if (!watcher->directories().contains(path) && QFileInfo(path).isDir())
                watcher->addPath(path);
        }
    });
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, quiet, [quiet] { quiet->start(); });
}

std::vector<FontFaceEntry> ListFontFaces()
{
    std::vector<FontFaceEntry> out;
    if (!FontConfigReady())
        return out;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!set)
        return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FontFaceEntry e;
        FcChar8* str = nullptr;
        for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &str) == FcResultMatch; ++k)
            e.families.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(str)));
        for (int k = 0; FcPatternGetString(p, FC_STYLE, k, &str) == FcResultMatch; ++k)
            e.faces.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(str)));
        int v;
        if (FcPatternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch)
            e.weight = FcWeightToOpenType(v);
        if (FcPatternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch)
            e.style = v == FC_SLANT_ITALIC ? 2 : v == FC_SLANT_OBLIQUE ? 1 : 0;
        if (FcPatternGetInteger(p, FC_WIDTH, 0, &v) == FcResultMatch) {
            static const int widths[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
            int best = 4;
            for (int k = 0; k < 9; ++k)
                if (std::abs(widths[k] - v) < std::abs(widths[best] - v))
                    best = k;
            e.stretch = best + 1;
        }
        if (!e.families.empty())
            out.push_back(std::move(e));
    }
    FcFontSetDestroy(set);
    return out;
}

const QRawFont& FontFace::Raw(int pixelSize)
{
    auto it = raw.find(pixelSize);
    if (it != raw.end())
        return it->second;
    QRawFont r;
    r.loadFromData(bytes, pixelSize, QFont::PreferNoHinting);
    return raw.emplace(pixelSize, r).first->second;
}

const QRawFont& FontFace::PrintRaw(int pixelSize)
{
    if (printState == 0) {
        printState = -1;
        // Registered from its file, the face is one whose engine names the
        // file; the style whose 'head' table is this face's is the one.
        const QByteArray head = Raw(pixelSize).fontTable("head");
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        for (const QString& family : families) {
            for (const QString& style : QFontDatabase::styles(family)) {
                QFont f = QFontDatabase::font(family, style, 12);
                if (!head.isEmpty() && QRawFont::fromFont(f).fontTable("head") == head) {
                    printFont = f;
                    printState = 1;
                    break;
                }
            }
            if (printState == 1)
                break;
        }
    }
    if (printState < 0)
        return Raw(pixelSize);
    auto it = printRaw.find(pixelSize);
    if (it != printRaw.end())
        return it->second;
    QFont f = printFont;
    f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return printRaw.emplace(pixelSize, QRawFont::fromFont(f)).first->second;
}

std::shared_ptr<FontFace> LoadFace(const FontFileRef& ref)
{
    if (ref.path.empty())
        return nullptr;
    auto key = std::make_pair(ref.path, ref.index);
    if (auto existing = FaceCache()[key].lock())
        return existing;
    QByteArray bytes = MappedFontFile(ref.path);
    if (bytes.isEmpty())
        return nullptr;
    auto face = std::make_shared<FontFace>();
    face->path = ref.path;
    face->index = ref.index;
    face->family = ref.family;
    face->bytes = bytes;
    FontBytes file(reinterpret_cast<const uint8_t*>(face->bytes.constData()), size_t(face->bytes.size()));
    if (!face->sfnt.Open(file, uint32_t(ref.index)) || !ReadFaceMetrics(face->sfnt, face->metrics))
        return nullptr;
    face->cmap.Load(face->sfnt);
    face->metrics.symbolEncoding = face->cmap.Symbol();
    FaceCache()[key] = face;
    return face;
}

int GdiFontAdvanceImpl(GdiFont* f, uint16_t glyph);

GdiFont* DefaultFont()
{
    static GdiFont* font = [] {
        LOGFONTW lf;
        lf.lfHeight = -MulDiv(9, 96, 72);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::u16string face = u"Arial";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        auto* f = static_cast<GdiFont*>(CreateFontIndirectW(&lf));
        if (f)
            f->stock = true;
        return f;
    }();
    return font;
}

}

using namespace zrv::platform;

int GdiFont::Advance(uint16_t glyph)
{
    if (glyph < advances.size() && advances[glyph] != INT32_MIN)
        return advances[glyph];
    uint16_t adv = 0;
    int16_t lsb = 0;
    GlyphHMetrics(face->sfnt, face->metrics, glyph, adv, lsb);
    int px = RoundPixel(adv * Scale() * scaleX) + boldExtra;
    if (glyph >= advances.size())
        advances.resize(size_t(glyph) + 1, INT32_MIN);
    advances[glyph] = px;
    return px;
}

int GdiFont::CharAdvance(uint32_t ch)
{
    Shown shown = Resolve(ch);
    return shown.font->Advance(shown.glyph);
}

static HFONT MakeFont(const LOGFONTW* lf, std::shared_ptr<FontFace> face);

HFONT CreateFontIndirectW(const LOGFONTW* lf)
{
    if (!lf)
        return nullptr;
    std::u16string name;
    for (int i = 0; i < LF_FACESIZE && lf->lfFaceName[i]; ++i)
        name.push_back(lf->lfFaceName[i]);
    bool italic = lf->lfItalic != 0;
    int weight = lf->lfWeight == FW_DONTCARE ? FW_NORMAL : lf->lfWeight;
    auto face = LoadFace(MatchFontFile(name, weight, italic));
    if (!face)
        face = LoadFace(MatchFontFile(u"sans-serif", weight, italic));
    if (!face)
        return nullptr;
    return MakeFont(lf, face);
}

HFONT zrv::platform::CreateFontFromMemory(const void* data, size_t size, int height, int faceIndex)
{
    if (!data || size == 0 || size > (256u << 20) || faceIndex < 0)
        return nullptr;
    auto face = std::make_shared<FontFace>();
    face->bytes = QByteArray(static_cast<const char*>(data), qsizetype(size));
    FontBytes file(reinterpret_cast<const uint8_t*>(face->bytes.constData()), size_t(face->bytes.size()));
    if (!face->sfnt.Open(file, uint32_t(faceIndex)) || !ReadFaceMetrics(face->sfnt, face->metrics))
        return nullptr;
    face->index = faceIndex;
    face->cmap.Load(face->sfnt);
    face->metrics.symbolEncoding = face->cmap.Symbol();
    face->family = ReadFontName(face->sfnt, 1);
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    for (size_t i = 0; i < face->family.size() && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face->family[i];
    return MakeFont(&lf, face);
}

static void SetUpFont(GdiFont* f, const LOGFONTW* lf, std::shared_ptr<FontFace> face);

static HFONT MakeFont(const LOGFONTW* lf, std::shared_ptr<FontFace> face)
{
    auto* f = new GdiFont;
    SetUpFont(f, lf, std::move(face));
    RegisterObject(f, GdiKind::Font);
    return f;
}

GdiFont::Shown GdiFont::Resolve(uint32_t ch)
{
    if (symbolName < 0) {
        std::u16string name;
        for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i]; ++i)
            name.push_back(log.lfFaceName[i]);
        symbolName = Lower(name) == u"symbol";
    }
    // Text in "Symbol" holds the symbol face's codes. A matched face that is not
    // symbol-encoded is judged by its Unicode glyphs: its glyph at the code itself
    // is a Latin character (a middle dot for the bullet), or, in a face that only
    // poses as Latin-1, one whose code other faces do not share.
    uint32_t shown = ch;
    if (symbolName && ch >= 0x20 && !face->cmap.Symbol())
        if (uint32_t u = SymbolCodeToUnicode(ch))
            shown = u;
    uint16_t g = face->cmap.Glyph(shown);
    if (g || ch < 0x20)
        return {this, g};
    auto it = fallbackOf.find(shown);
    if (it == fallbackOf.end()) {
        int index = -1;
        std::u16string name;
        for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i]; ++i)
            name.push_back(log.lfFaceName[i]);
        int weight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : log.lfWeight;
        FontFileRef ref = MatchFallbackFile(name, weight, log.lfItalic != 0, shown);
        if (!ref.path.empty() && (ref.path != face->path || ref.index != face->index)) {
            for (size_t k = 0; k < fallbacks.size() && index < 0; ++k)
                if (fallbacks[k]->face->path == ref.path && fallbacks[k]->face->index == ref.index)
                    index = int(k);
            if (index < 0)
                if (auto other = LoadFace(ref)) {
                    auto fb = std::make_unique<GdiFont>();
                    LOGFONTW lf = log;
                    lf.lfHeight = -em;
                    lf.lfWidth = 0;
                    lf.lfUnderline = lf.lfStrikeOut = 0;
                    SetUpFont(fb.get(), &lf, other);
                    fb->scaleX = scaleX;
                    fb->symbolName = 0;
                    fallbacks.push_back(std::move(fb));
                    index = int(fallbacks.size()) - 1;
                }
        }
        it = fallbackOf.emplace(shown, index).first;
    }
    if (it->second < 0)
        return {this, 0};
    GdiFont* fb = fallbacks[size_t(it->second)].get();
    return {fb, fb->face->cmap.Glyph(shown)};
}

static void SetUpFont(GdiFont* f, const LOGFONTW* lf, std::shared_ptr<FontFace> face)
{
    int weight = lf->lfWeight == FW_DONTCARE ? FW_NORMAL : lf->lfWeight;
    f->log = *lf;
    f->face = face;
    const FaceMetrics& m = face->metrics;
    int cell = m.winAscent + m.winDescent;
    if (cell <= 0)
        cell = m.unitsPerEm;
    if (lf->lfHeight < 0)
        f->em = std::min<LONG>(-lf->lfHeight, 0x7FFF);
    else
        f->em = std::max(1, RoundPixel(double(lf->lfHeight ? std::min<LONG>(lf->lfHeight, 0x7FFF) : 16) * m.unitsPerEm / cell));
    double s = double(f->em) / m.unitsPerEm;
    int avg = std::max(1, RoundPixel(m.xAvgCharWidth * s));
    if (lf->lfWidth > 0)
        f->scaleX = double(std::min<LONG>(lf->lfWidth, 0x7FFF)) / avg;
    // A family without a bold face is emboldened: every glyph drawn again
    // a pixel further right per step, and every advance that much wider.
    bool faceBold = m.weightClass >= FW_SEMIBOLD || (m.macStyle & 1);
    if (weight >= FW_SEMIBOLD && !faceBold)
        f->boldExtra = std::max(1, RoundPixel(f->em / 24.0));
    TEXTMETRICW& tm = f->tm;
    tm.tmAscent = RoundPixel(m.winAscent * s);
    tm.tmDescent = RoundPixel(m.winDescent * s);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - f->em);
    int hhea = m.hheaAscender - m.hheaDescender + m.hheaLineGap;
    tm.tmExternalLeading = std::max(0, RoundPixel((hhea - cell) * s));
    tm.tmAveCharWidth = RoundPixel(m.xAvgCharWidth * s * f->scaleX) + f->boldExtra;
    tm.tmMaxCharWidth = RoundPixel(m.advanceWidthMax * s * f->scaleX) + f->boldExtra;
    tm.tmWeight = weight;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = ScreenDpi();
    tm.tmFirstChar = char16_t(m.firstChar);
    tm.tmLastChar = char16_t(m.lastChar ? m.lastChar : 0xFFFF);
    tm.tmDefaultChar = face->cmap.Symbol() ? char16_t(0x20) : char16_t(0x1F);
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf->lfItalic;
    tm.tmUnderlined = lf->lfUnderline;
    tm.tmStruckOut = lf->lfStrikeOut;
    tm.tmPitchAndFamily = FamilyBits(m);
    tm.tmCharSet = face->cmap.Symbol() ? SYMBOL_CHARSET : ANSI_CHARSET;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char16_t* face)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

int EnumFontFamiliesExW(HDC, const LOGFONTW* filter, const FONTENUMPROCW& proc, LPARAM param, DWORD)
{
    if (!proc || !FontConfigReady())
        return 0;
    std::u16string want;
    if (filter)
        for (int i = 0; i < LF_FACESIZE && filter->lfFaceName[i]; ++i)
            want.push_back(filter->lfFaceName[i]);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    // One face file per family: the first listed regular one decides the metrics.
    std::map<std::u16string, FontFileRef> families;
    std::set<std::u16string> seen;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fam = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file || file[0] != '/')
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &fam) == FcResultMatch; ++k) {
                std::u16string name = Utf8ToUtf16(reinterpret_cast<const char*>(fam));
                if (name.empty() || name.size() >= LF_FACESIZE)
                    continue;
                if (!families.count(name))
                    families[name] = FontFileRef{reinterpret_cast<const char*>(file), index & 0xFFFF, name};
                break; // the first family name is the face's own
            }
        }
        FcFontSetDestroy(set);
    }
    for (const auto& s : kStandIns) {
        auto it = families.find(s.family);
        if (it != families.end() && !families.count(s.windowsName)) {
            FontFileRef r = it->second;
            families[s.windowsName] = r;
        }
    }
    int result = 1;
    for (const auto& [name, ref] : families) {
        if (!want.empty() && Lower(want) != Lower(name))
            continue;
        auto face = LoadFace(ref);
        if (!face)
            continue;
        LOGFONTW lf;
        std::copy(name.begin(), name.end(), lf.lfFaceName);
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        HFONT hf = CreateFontIndirectW(&lf);
        if (!hf)
            continue;
        TEXTMETRICW tm = static_cast<GdiFont*>(hf)->tm;
        DeleteObject(hf);
        BYTE charset = face->cmap.Symbol() ? SYMBOL_CHARSET : ANSI_CHARSET;
        if (filter && filter->lfCharSet != DEFAULT_CHARSET && filter->lfCharSet != charset)
            continue;
        lf.lfCharSet = charset;
        tm.tmCharSet = charset;
        lf.lfPitchAndFamily = BYTE((tm.tmPitchAndFamily & 0xF0) | ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
        result = proc(&lf, &tm, TRUETYPE_FONTTYPE, param);
        if (!result)
            break;
    }
    return result;
}

int AddFontResourceExW(const std::u16string& fileName, DWORD, void*)
{
    std::string path = Utf16ToUtf8(fileName);
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly) || f.size() > (256 << 20))
        return 0;
    QByteArray bytes = f.readAll();
    uint32_t n = SfntFont::FontCount(FontBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    if (!n || !FontConfigReady())
        return 0;
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())))
        return 0;
    // By path, so that what Qt adds to fontconfig names a real file, not a memory font
    // the face loaders cannot open.
    int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    PrivateFonts().push_back({path, id});
    ResetFontCaches();
    return int(n);
}

BOOL RemoveFontResourceExW(const std::u16string& fileName, DWORD, void*)
{
    std::string path = Utf16ToUtf8(fileName);
    auto& list = PrivateFonts();
    auto it = std::find_if(list.begin(), list.end(), [&](const PrivateFont& p) { return p.path == path; });
    if (it == list.end())
        return FALSE;
    if (it->qtId >= 0)
        QFontDatabase::removeApplicationFont(it->qtId);
    list.erase(it);
    // Fontconfig forgets private fonts only all at once.
    FcConfigAppFontClear(nullptr);
    for (const auto& p : list)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(p.path.c_str()));
    ResetFontCaches();
    return TRUE;
}
