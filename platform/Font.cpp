// Logical fonts over real font files chosen by fontconfig.
#include "platform/Font.h"

#include <QFile>
#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/GdiInternal.h"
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

int Round(double v) { return int(std::floor(v + 0.5)); }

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
    if (FcInit()) {
        FcPattern* pat = FcPatternCreate();
        std::string name = Utf16ToUtf8(face.empty() ? std::u16string(u"sans-serif") : face);
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? 400 : std::min(weight, 1000)));
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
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
    if (!FcInit())
        return out;
    FcStrList* list = FcConfigGetFontDirs(nullptr);
    if (!list)
        return out;
    while (FcChar8* dir = FcStrListNext(list))
        out.emplace_back(reinterpret_cast<const char*>(dir));
    FcStrListDone(list);
    return out;
}

void ResetFontCaches() { MatchCache().clear(); }

std::vector<FontFaceEntry> ListFontFaces()
{
    std::vector<FontFaceEntry> out;
    if (!FcInit())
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

std::shared_ptr<FontFace> LoadFace(const FontFileRef& ref)
{
    if (ref.path.empty())
        return nullptr;
    auto key = std::make_pair(ref.path, ref.index);
    if (auto existing = FaceCache()[key].lock())
        return existing;
    QFile f(QString::fromStdString(ref.path));
    if (!f.open(QIODevice::ReadOnly) || f.size() > (256 << 20))
        return nullptr;
    auto face = std::make_shared<FontFace>();
    face->path = ref.path;
    face->index = ref.index;
    face->family = ref.family;
    face->bytes = f.readAll();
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
    int px = Round(adv * Scale() * scaleX) + boldExtra;
    if (glyph >= advances.size())
        advances.resize(size_t(glyph) + 1, INT32_MIN);
    advances[glyph] = px;
    return px;
}

int GdiFont::CharAdvance(uint32_t ch) { return Advance(face->cmap.Glyph(ch)); }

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

static HFONT MakeFont(const LOGFONTW* lf, std::shared_ptr<FontFace> face)
{
    int weight = lf->lfWeight == FW_DONTCARE ? FW_NORMAL : lf->lfWeight;
    auto* f = new GdiFont;
    f->log = *lf;
    f->face = face;
    const FaceMetrics& m = face->metrics;
    int cell = m.winAscent + m.winDescent;
    if (cell <= 0)
        cell = m.unitsPerEm;
    if (lf->lfHeight < 0)
        f->em = std::min<LONG>(-lf->lfHeight, 0x7FFF);
    else
        f->em = std::max(1, Round(double(lf->lfHeight ? std::min<LONG>(lf->lfHeight, 0x7FFF) : 16) * m.unitsPerEm / cell));
    double s = double(f->em) / m.unitsPerEm;
    int avg = std::max(1, Round(m.xAvgCharWidth * s));
    if (lf->lfWidth > 0)
        f->scaleX = double(std::min<LONG>(lf->lfWidth, 0x7FFF)) / avg;
    // A family without a bold face is emboldened: every glyph drawn again
    // a pixel further right per step, and every advance that much wider.
    bool faceBold = m.weightClass >= FW_SEMIBOLD || (m.macStyle & 1);
    if (weight >= FW_SEMIBOLD && !faceBold)
        f->boldExtra = std::max(1, Round(f->em / 24.0));
    TEXTMETRICW& tm = f->tm;
    tm.tmAscent = Round(m.winAscent * s);
    tm.tmDescent = Round(m.winDescent * s);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - f->em);
    int hhea = m.hheaAscender - m.hheaDescender + m.hheaLineGap;
    tm.tmExternalLeading = std::max(0, Round((hhea - cell) * s));
    tm.tmAveCharWidth = Round(m.xAvgCharWidth * s * f->scaleX) + f->boldExtra;
    tm.tmMaxCharWidth = Round(m.advanceWidthMax * s * f->scaleX) + f->boldExtra;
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
    RegisterObject(f, GdiKind::Font);
    return f;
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
    if (!proc || !FcInit())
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
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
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
    if (!n || !FcInit())
        return 0;
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())))
        return 0;
    int id = QFontDatabase::addApplicationFontFromData(bytes);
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
