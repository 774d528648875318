// Text output and measurement with the selected font.
#include <QGlyphRun>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/DC.h"
#include "platform/GdiInternal.h"

namespace zrv::platform {
namespace {

GdiFont* FontOf(HDC dc)
{
    GdiFont* f = dc->s.font;
    // The functions here use face without checking it, so a font that has none is replaced by the
    // default font.
    return f && f->face ? f : DefaultFont();
}

// Null for a DC that is no longer there.
GdiFont* LiveFont(HDC dc) { return IsLiveDC(dc) ? FontOf(dc) : nullptr; }

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return int(std::floor(v + 0.5)); }

// Code points of UTF-16 text with the index of their first unit.
template <class F>
void ForEachCodePoint(const char16_t* text, int count, F&& f)
{
    for (int i = 0; i < count; ++i) {
        uint32_t c = text[i];
        int at = i;
        // A high surrogate counts as half a pair only when a low one follows within count; a lone
        // one is passed on as it is. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // The callback gets the code point, the index of its first unit and the number of units, 1
        // or 2, so callers can fill arrays that are indexed by unit.
        f(c, at, i - at + 1);
    }
}

void Abc(GdiFont* font, uint32_t ch, ABC& abc)
{
    const GdiFont::Shown shown = font->Resolve(ch);
    GdiFont* f = shown.font;
    const uint16_t g = shown.glyph;
    int adv = f->Advance(g);
    int16_t x0, y0, x1, y1;
    // Without a box the whole advance is reported as the middle part, so the three widths still
    // add up to it.
    if (!GlyphBox(f->face->sfnt, f->face->metrics, g, x0, y0, x1, y1)) {
        abc = ABC{0, UINT(std::max(0, adv)), 0};
        return;
    }
    double s = f->Scale() * f->scaleX;
    int a = Round(x0 * s);
    // At least one pixel wide, plus what synthesized bold adds. The last part is the remainder:
    // edges at 1 and 8 with an advance of 10 give 1, 7, 2, and with one bold pixel 1, 8, 1. It can
    // be negative when the ink passes the advance.
    int b = std::max(1, Round(x1 * s) - a) + f->boldExtra;
    abc.abcA = a;
    abc.abcB = UINT(b);
    abc.abcC = adv - a - b;
}

}
}

using namespace zrv::platform;

void zrv::platform::DrawGlyphRun(QPainter* p, GdiFont* f, QPointF origin, const QVector<quint32>& glyphs,
                                 const QVector<QPointF>& positions, double width, const QColor& color)
{
    p->save();
    p->translate(origin);
    if (f->scaleX != 1.0)
        p->scale(f->scaleX, 1.0);
    // The painter's stretch also multiplies the positions, which are already in pixels, so they
    // are divided by it first: at scaleX 0.5, position 10 becomes 20 and is drawn at 10.
    QVector<QPointF> at = positions;
    if (f->scaleX != 1.0)
        for (auto& pt : at)
            pt.rx() /= f->scaleX;
    QGlyphRun run;
    // A printer gets the face by its file, so that text stays text.
    const bool printer = p->device() && p->device()->devType() == QInternal::Printer;
    run.setRawFont(printer ? f->face->PrintRaw(f->em) : f->face->Raw(f->em));
    run.setGlyphIndexes(glyphs);
    p->setPen(color);
    // Bold is made by drawing the run again, one pixel further right each time; a boldExtra of 1
    // means two passes. The shift is 1 / scaleX because the stretch applies to it too.
    for (int step = 0; step <= f->boldExtra && !glyphs.isEmpty(); ++step) {
        run.setPositions(at);
        p->drawGlyphRun(QPointF(0, 0), run);
        for (auto& pt : at)
            pt.rx() += 1.0 / f->scaleX;
    }
    // The lines below are placed in the caller's coordinates, so the stretch and the move to the
    // origin have to be undone first.
    p->restore();
    const FaceMetrics& m = f->face->metrics;
    double s = f->Scale();
    if (f->log.lfUnderline) {
        // Positions in the font point up while y grows down, hence the subtraction: a negative
        // position puts the line below the baseline. The thickness is at least one pixel so that
        // small sizes keep their line.
        int h = std::max(1, Round(m.underlineThickness * s));
        p->fillRect(QRectF(origin.x(), origin.y() - Round(m.underlinePosition * s) - h / 2, width, h), color);
    }
    if (f->log.lfStrikeOut) {
        int h = std::max(1, Round(m.strikeoutSize * s));
        p->fillRect(QRectF(origin.x(), origin.y() - Round(m.strikeoutPosition * s), width, h), color);
    }
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm)
{
    GdiFont* f = LiveFont(dc);
    if (!f || !tm)
        return FALSE;
    *tm = f->tm;
    return TRUE;
}

UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* otm)
{
    GdiFont* f = LiveFont(dc);
    if (!f)
        return 0;
    // A null buffer asks for the size needed; a buffer smaller than the structure is refused with
    // 0 and not partly filled.
    if (!otm)
        return sizeof(OUTLINETEXTMETRICW);
    if (size < sizeof(OUTLINETEXTMETRICW))
        return 0;
    const FaceMetrics& m = f->face->metrics;
    double s = f->Scale();
    OUTLINETEXTMETRICW o;
    o.otmTextMetrics = f->tm;
    o.otmEMSquare = m.unitsPerEm;
    o.otmAscent = Round(m.typoAscender * s);
    o.otmDescent = Round(m.typoDescender * s);
    // The field is unsigned, so a negative gap is raised to 0 before the cast.
    o.otmLineGap = UINT(std::max(0, Round(m.typoLineGap * s)));
    o.otmMacAscent = Round(m.hheaAscender * s);
    o.otmMacDescent = Round(m.hheaDescender * s);
    o.otmMacLineGap = UINT(std::max(0, Round(m.hheaLineGap * s)));
    o.otmsStrikeoutSize = std::max(1, Round(m.strikeoutSize * s));
    o.otmsStrikeoutPosition = Round(m.strikeoutPosition * s);
    o.otmsUnderscoreSize = std::max(1, Round(m.underlineThickness * s));
    o.otmsUnderscorePosition = Round(m.underlinePosition * s);
    // Font coordinates point up, so the top of the box is yMax and the bottom is yMin.
    o.otmrcFontBox = RECT{Round(m.xMin * s), Round(m.yMax * s), Round(m.xMax * s), Round(m.yMin * s)};
    *otm = o;
    return sizeof(OUTLINETEXTMETRICW);
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* abc)
{
    GdiFont* f = LiveFont(dc);
    // The caller's array needs last - first + 1 entries. The upper bound also keeps the loop
    // finite, since c <= last would never fail if last were the largest UINT.
    if (!f || !abc || last < first || last > 0x10FFFF)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        Abc(f, c, abc[c - first]);
    return TRUE;
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, int* widths)
{
    GdiFont* f = LiveFont(dc);
    if (!f || !widths || last < first || last > 0x10FFFF)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = f->CharAdvance(c);
    // These are plain advances; the context's extra character spacing is not included, unlike in
    // GetTextExtentExPointW.
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, const char16_t* text, int count, int maxExtent, int* fit, int* dx, SIZE* size)
{
    GdiFont* f = LiveFont(dc);
    if (!f || (count > 0 && !text) || count < 0)
        return FALSE;
    int x = 0, fitted = 0;
    bool stopped = false;
    int extra = dc->s.charExtra;
    ForEachCodePoint(text, count, [&](uint32_t c, int at, int units) {
        // x is the running total, and dx receives that total rather than single advances; both
        // units of a surrogate pair get the same value. With advances 5, 6, 7 and a limit of 12,
        // dx is 5, 11, 18, the fit is 2 and the width 18.
        x += f->CharAdvance(c) + extra;
        for (int u = 0; u < units; ++u) {
            if (dx)
                dx[at + u] = x;
        }
        // A negative limit means none. Once a character does not fit, the count stays put, because
        // negative extra spacing could bring x back under the limit later. The loop still runs to
        // the end, as size covers the whole text.
        if (!stopped && (maxExtent < 0 || x <= maxExtent))
            fitted = at + units;
        else
            stopped = true;
    });
    if (fit)
        *fit = fitted;
    if (size)
        *size = SIZE{x, f->tm.tmHeight};
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size)
{
    return GetTextExtentExPointW(dc, text, count, -1, nullptr, nullptr, size);
}

DWORD GetKerningPairsW(HDC dc, DWORD count, KERNINGPAIR* pairs)
{
    GdiFont* f = LiveFont(dc);
    if (!f)
        return 0;
    FontFace& face = *f->face;
    // The pairs belong to the face, which several fonts share, so they are read once. The flag
    // also remembers a face that has none.
    if (!face.kernLoaded) {
        face.kern = ReadKernPairs(face.sfnt);
        face.kernLoaded = true;
    }
    if (face.kern.empty())
        return 0;
    // Characters of each glyph (the pairs name characters, the table glyphs).
    std::vector<std::vector<char16_t>> chars(size_t(face.metrics.numGlyphs) + 1);
    // Several characters can map to one glyph, so each glyph keeps a list. Characters beyond 16
    // bits are left out because a KERNINGPAIR holds single UTF-16 units.
    for (const auto& [c, g] : face.cmap.Pairs())
        if (c < 0x10000 && g < chars.size())
            chars[g].push_back(char16_t(c));
    std::vector<KERNINGPAIR> out;
    double s = f->Scale() * f->scaleX;
    for (const auto& k : face.kern) {
        if (k.left >= chars.size() || k.right >= chars.size())
            continue;
        int amount = Round(k.value * s);
        // One glyph pair becomes every combination of its characters: two on the left and three on
        // the right give six entries.
        for (char16_t a : chars[k.left])
            for (char16_t b : chars[k.right])
                out.push_back(KERNINGPAIR{a, b, amount});
    }
    std::sort(out.begin(), out.end(), [](const KERNINGPAIR& a, const KERNINGPAIR& b) {
        return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
    });
    // A null array asks for the number of pairs, which is known only after glyphs are expanded
    // into characters.
    if (!pairs)
        return DWORD(out.size());
    DWORD n = std::min<DWORD>(count, DWORD(out.size()));
    std::copy(out.begin(), out.begin() + n, pairs);
    return n;
}

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, void* buffer, DWORD size)
{
    GdiFont* f = LiveFont(dc);
    if (!f)
        return GDI_ERROR;
    FontBytes data;
    const FontBytes file = f->face->sfnt.File();
    uint32_t first = 0;
    // A collection file starts with the tag ttcf; only then may the caller ask for the whole file
    // by that tag.
    bool collection = file.U32(0, first) && first == SfntTag('t', 't', 'c', 'f');
    if (table == 0) {
        // From the face's own table directory on (the whole file for a single font).
        size_t at = f->face->sfnt.FontOffset();
        // In a collection this starts at the selected face's directory but runs to the end of the
        // file, so data of later faces can follow.
        data = file.Sub(at, file.Size() - at);
    } else if (table == MakeTableTag('t', 't', 'c', 'f')) {
        if (!collection)
            return GDI_ERROR;
        data = file;
    } else {
        // The caller's tag has its first letter in the low byte and SfntFont wants it in the high
        // byte, so the bytes are reversed: cmap arrives as 0x70616D63 and becomes 0x636D6170.
        uint32_t tag = ((table & 0xFF) << 24) | ((table & 0xFF00) << 8) | ((table >> 8) & 0xFF00) | (table >> 24);
        data = f->face->sfnt.Table(tag);
        if (data.Empty())
            return GDI_ERROR;
    }
    // An offset equal to the size is allowed and leaves 0 bytes. Checking it first keeps the
    // subtraction below from wrapping.
    if (offset > data.Size())
        return GDI_ERROR;
    DWORD avail = DWORD(data.Size() - offset);
    // Without a buffer or with size 0, the answer is how many bytes there are from the offset on.
    if (!buffer || size == 0)
        return avail;
    DWORD n = std::min(avail, size);
    std::memcpy(buffer, data.Data() + offset, n);
    return n;
}

int GetTextFaceW(HDC dc, int count, char16_t* name)
{
    GdiFont* f = LiveFont(dc);
    if (!f)
        return 0;
    std::u16string face;
    // The requested name is reported even when another face stands in for it; the face's own
    // family is used only when no name was given. The length bound covers a name that fills the
    // array without a terminator.
    for (int i = 0; i < LF_FACESIZE && f->log.lfFaceName[i]; ++i)
        face.push_back(f->log.lfFaceName[i]);
    if (face.empty())
        face = f->face->family;
    if (!name)
        return int(face.size()) + 1;
    // One place is kept for the terminator, and the result counts it: Arial with count 5 gives
    // Aria and returns 5. A count of 0 makes n negative, so nothing is written.
    int n = std::min<int>(int(face.size()), count - 1);
    if (n < 0)
        return 0;
    std::copy(face.begin(), face.begin() + n, name);
    name[n] = 0;
    return n + 1;
}

DWORD GetGlyphIndicesW(HDC dc, const char16_t* text, int count, WORD* indices, DWORD flags)
{
    GdiFont* f = LiveFont(dc);
    if (!f || !text || !indices || count < 0)
        return GDI_ERROR;
    for (int i = 0; i < count; ++i) {
        uint16_t g = f->face->cmap.Glyph(text[i]);
        indices[i] = (!g && (flags & GGI_MARK_NONEXISTING_GLYPHS)) ? 0xFFFF : g;
    }
    return DWORD(count);
}

DWORD GetGlyphOutlineW(HDC dc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD, void*, const MAT2* mat)
{
    auto one = [](const FIXED& v, int whole) { return v.value == whole && v.fract == 0; };
    GdiFont* font = LiveFont(dc);
    // Only metrics under the identity matrix are answered; other formats and transforms get
    // GDI_ERROR.
    if (!font || !gm || format != GGO_METRICS || !mat || !one(mat->eM11, 1) || !one(mat->eM12, 0) ||
        !one(mat->eM21, 0) || !one(mat->eM22, 1) || ch > 0x10FFFF)
        return GDI_ERROR;
    const GdiFont::Shown shown = font->Resolve(ch);
    GdiFont* f = shown.font;
    // Pixels, y up.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool inked = false;
    int16_t bx0, by0, bx1, by1;
    if (GlyphBox(f->face->sfnt, f->face->metrics, shown.glyph, bx0, by0, bx1, by1)) {
        const double s = f->Scale();
        x0 = bx0 * s * f->scaleX;
        x1 = bx1 * s * f->scaleX;
        y0 = by0 * s;
        y1 = by1 * s;
        inked = true;
    } else if (f->face->sfnt.Table(SfntTag('g', 'l', 'y', 'f')).Empty()) {
        // Outlines in CFF: the box comes from the rasteriser.
        const QRectF r = f->face->Raw(f->em).boundingRect(shown.glyph);
        if (!r.isEmpty()) {
            x0 = r.left() * f->scaleX;
            x1 = r.right() * f->scaleX;
            // The rasteriser's box has y pointing down, so its bottom, negated, becomes the lower
            // edge.
            y0 = -r.bottom();
            y1 = -r.top();
            inked = true;
        }
    }
    GLYPHMETRICS out;
    out.gmCellIncX = short(std::clamp(f->Advance(shown.glyph), -32768, 32767));
    if (inked) {
        // Edges are rounded outward so that the box covers all the ink: 0.3 to 7.2 becomes 0 to 8,
        // a width of 8.
        const int left = int(std::floor(x0)), right = int(std::ceil(x1));
        const int bottom = int(std::floor(y0)), top = int(std::ceil(y1));
        out.gmBlackBoxX = UINT(std::max(1, right - left) + f->boldExtra);
        out.gmBlackBoxY = UINT(std::max(1, top - bottom));
        out.gmptGlyphOrigin = POINT{left, top};
    } else {
        // A glyph without ink reports a box of one pixel; its advance is still set above.
        out.gmBlackBoxX = out.gmBlackBoxY = 1;
    }
    *gm = out;
    // For GGO_METRICS, 0 means success; failure is GDI_ERROR.
    return 0;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* r, const char16_t* text, UINT count, const int* dx)
{
    GdiFont* f = LiveFont(dc);
    if (!f || (count && !text))
        return FALSE;
    QPainter* p = PainterFor(dc);
    if (!p)
        return FALSE;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // With TA_UPDATECP the caller's x and y are ignored and the line starts at the context's
    // current position.
    if (dc->s.textAlign & TA_UPDATECP) {
        x = dc->s.current.x;
        y = dc->s.current.y;
    }
    // QRect takes inclusive corners while a RECT's right and bottom are exclusive, hence the - 1.
    QRect box = r ? QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)) : QRect();
    if ((options & ETO_OPAQUE) && r)
        p->fillRect(box, ToQColor(dc->s.bkColor));
    // Comes after the opaque fill, so a call with no text still works as a rectangle fill.
    if (!count)
        return TRUE;
    // Positions of the glyphs along the line; characters the face lacks go
    // to runs of the faces that stand in for them.
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    struct StandInRun {
        GdiFont* font;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    std::vector<StandInRun> standIns;
    int pen = 0;
    bool glyphIndex = options & ETO_GLYPH_INDEX;
    auto place = [&](GdiFont* font, uint16_t g, int at, int units) {
        if (font == f) {
            glyphs << g;
            positions << QPointF(pen, 0);
        } else {
            auto run = std::find_if(standIns.begin(), standIns.end(), [&](const StandInRun& r) { return r.font == font; });
            if (run == standIns.end())
                run = standIns.insert(standIns.end(), StandInRun{font, {}, {}});
            run->glyphs << g;
            run->positions << QPointF(pen, 0);
        }
        int adv = 0;
        // Given distances replace both the advance and the extra spacing. They are per unit, so a
        // surrogate pair moves the pen by the sum of its two entries.
        if (dx) {
            for (int u = 0; u < units; ++u)
                adv += dx[at + u];
        } else {
            adv = font->Advance(g) + dc->s.charExtra;
        }
        pen += adv;
    };
    if (glyphIndex) {
        // With ETO_GLYPH_INDEX the units already are glyph indices of the selected font, so they
        // are neither decoded nor resolved.
        for (UINT i = 0; i < count; ++i)
            place(f, text[i], int(i), 1);
    } else {
        ForEachCodePoint(text, int(count), [&](uint32_t c, int at, int units) {
            const GdiFont::Shown shown = f->Resolve(c);
            place(shown.font, shown.glyph, at, units);
        });
    }
    int width = pen;
    UINT align = dc->s.textAlign;
    int left = x;
    // The alignment values share bits: TA_CENTER includes TA_RIGHT, and TA_BASELINE includes
    // TA_BOTTOM. The fuller value is therefore tested first and by equality.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    // By default y is the top of the cell: y 10 with an ascent of 12 puts the baseline at 22.
    int baseline = y + f->tm.tmAscent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - f->tm.tmDescent;
    if (align & TA_UPDATECP)
        dc->s.current.x = (align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? left : left + width;
    p->save();
    if ((options & ETO_CLIPPED) && r)
        p->setClipRect(box, Qt::IntersectClip);
    // With ETO_OPAQUE the rectangle was already filled, so the text's own background is not
    // painted again.
    if (dc->s.bkMode == OPAQUE && !(options & ETO_OPAQUE))
        p->fillRect(QRect(left, baseline - f->tm.tmAscent, width, f->tm.tmHeight), ToQColor(dc->s.bkColor));
    QPointF origin(left, baseline);
    // Escapement is in tenths of a degree counterclockwise, while Qt turns clockwise: 900 becomes
    // a rotation of -90. The baseline start becomes the new origin, so the text turns around it.
    if (f->log.lfEscapement) {
        p->translate(left, baseline);
        p->rotate(-f->log.lfEscapement / 10.0);
        origin = QPointF(0, 0);
    }
    p->setRenderHint(QPainter::TextAntialiasing, f->log.lfQuality != NONANTIALIASED_QUALITY);
    DrawGlyphRun(p, f, origin, glyphs, positions, width, ToQColor(dc->s.textColor));
    for (const StandInRun& run : standIns)
        DrawGlyphRun(p, run.font, origin, run.glyphs, run.positions, width, ToQColor(dc->s.textColor));
    p->restore();
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count)
{
    // A negative count would turn into a huge one in the cast to UINT.
    if (count < 0)
        return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

static void UnderlineAccessKey(HDC dc, int left, int right, int y, const RECT* clip)
{
    QPainter* p = PainterFor(dc);
    GdiFont* f = FontOf(dc);
    if (!p || !f || right <= left)
        return;
    p->save();
    if (clip)
        p->setClipRect(QRect(QPoint(clip->left, clip->top), QPoint(clip->right - 1, clip->bottom - 1)),
                       Qt::IntersectClip);
    // A sixteenth of the line height, at least one pixel: a height of 16 gives 1 and 40 gives 2.
    const int thickness = std::max(1, int(f->tm.tmHeight) / 16);
    p->fillRect(QRect(left, y, right - left, thickness), ToQColor(dc->s.textColor));
    p->restore();
}

int DrawTextW(HDC dc, const char16_t* text, int count, RECT* r, UINT format)
{
    if (!IsLiveDC(dc) || !text || !r)
        return 0;
    std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
    // The character after a single '&' is the access key: it is underlined.
    size_t accel = std::u16string::npos;
    // Removes the prefixes before any measuring, so widths match what is drawn. In &File the key
    // is index 0 of File, && becomes a plain &, and an & at the very end stays. Only the first key
    // is remembered.
    if (!(format & DT_NOPREFIX)) {
        std::u16string t;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == u'&' && i + 1 < s.size()) {
                ++i;
                if (s[i] != u'&' && accel == std::u16string::npos)
                    accel = t.size();
            }
            t.push_back(s[i]);
        }
        s = t;
    }
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // Lines: hard breaks, and word breaks within the width when asked.
    std::vector<std::u16string> lines;
    // The key is an index into the whole text, so each line has to remember where it starts there.
    std::vector<size_t> offsets; // of each line within s
    int width = r->right - r->left;
    auto extent = [&](const std::u16string& t) {
        SIZE sz;
        GetTextExtentPoint32W(dc, t.data(), int(t.size()), &sz);
        return int(sz.cx);
    };
    size_t start = 0;
    while (start <= s.size()) {
        // CR, LF and CR LF each end a line.
        size_t nl = (format & DT_SINGLELINE) ? std::u16string::npos : s.find_first_of(u"\r\n", start);
        std::u16string para = s.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
        size_t paraAt = start;
        if (!para.empty() && para.back() == u'\r')
            para.pop_back();
        if (format & DT_WORDBREAK) {
            // Cuts lines off the front until the rest fits. The search steps back from space to
            // space: if aaa bbb ccc is too wide but aaa bbb fits, the cut is 7, before the space.
            while (!para.empty() && extent(para) > width) {
                size_t cut = para.size();
                while (cut > 0 && extent(para.substr(0, cut)) > width)
                    cut = para.rfind(u' ', cut - 1) == std::u16string::npos ? 0 : para.rfind(u' ', cut - 1);
                // No space helps, so the word itself is split. At least one character is taken, so
                // the loop ends even when the width is zero or negative.
                if (cut == 0) {
                    cut = 1;
                    while (cut < para.size() && extent(para.substr(0, cut + 1)) <= width)
                        ++cut;
                }
                lines.push_back(para.substr(0, cut));
                offsets.push_back(paraAt);
                size_t next = cut;
                // Spaces at the break belong to neither line; paraAt skips them as well, to keep
                // the offsets right.
                while (next < para.size() && para[next] == u' ')
                    ++next;
                para = para.substr(next);
                paraAt += next;
            }
        }
        lines.push_back(para);
        offsets.push_back(paraAt);
        if (nl == std::u16string::npos)
            break;
        start = nl + (s[nl] == u'\r' && nl + 1 < s.size() && s[nl + 1] == u'\n' ? 2 : 1);
    }
    int total = int(lines.size()) * tm.tmHeight;
    // Only measures: the rectangle takes the width of the widest line and the total height, and
    // nothing is drawn.
    if (format & DT_CALCRECT) {
        int w = 0;
        for (auto& l : lines)
            w = std::max(w, extent(l));
        r->right = r->left + w;
        r->bottom = r->top + total;
        return total;
    }
    int y = r->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = (r->top + r->bottom - tm.tmHeight) / 2;
        else if (format & DT_BOTTOM)
            y = r->bottom - tm.tmHeight;
    }
    // The positions below are the top left of each line, so the caller's alignment, including
    // TA_UPDATECP, must not apply; it is put back after the loop.
    UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::u16string& l = lines[n];
        int w = extent(l);
        int x = r->left;
        if (format & DT_CENTER)
            x = (r->left + r->right - w) / 2;
        else if (format & DT_RIGHT)
            x = r->right - w;
        ExtTextOutW(dc, x, y, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, r, l.data(), UINT(l.size()), nullptr);
        // The underline runs from the width of the text before the key to the width including it.
        // For a key at 2 on a line starting at 0, those are the widths of the first 2 and the
        // first 3 characters.
        if (accel != std::u16string::npos && accel >= offsets[n] && accel < offsets[n] + l.size())
            UnderlineAccessKey(dc, x + extent(l.substr(0, accel - offsets[n])),
                               x + extent(l.substr(0, accel - offsets[n] + 1)), y + tm.tmAscent + 1,
                               (format & DT_NOCLIP) ? nullptr : r);
        y += tm.tmHeight;
    }
    SetTextAlign(dc, oldAlign);
    return total;
}
