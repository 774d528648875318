#include "dialogs/ListPreview.h"

#include <algorithm>
#include <cstdint>

#include "dialogs/Preview.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Imaging.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/LocaleInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/VclGraphics.h"

namespace {

constexpr int32_t LabelSizeCap = 36;  // half-points: labels are drawn at 18 pt at most
constexpr int PictureLimit = 60;
constexpr int32_t DefaultLanguage = 0x0409;

int FontPixels(int32_t halfPoints) { return std::abs(HalfPointsToFontHeight(halfPoints)); }

HFONT MakeFont(const std::u16string& face, int32_t halfPoints, bool bold, bool italic)
{
    LOGFONTW lf{};
    lf.lfHeight = HalfPointsToFontHeight(halfPoints);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    const size_t n = std::min(face.size(), size_t(LF_FACESIZE - 1));
    std::copy_n(face.begin(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
    return CreateFontIndirectW(&lf);
}

std::u16string FontNameOf(const TCharFormat& f)
{
    if (f[cpFont] != PropUndefined)
        if (TRegFont* r = RegFontOfHandle(f[cpFont]))
            return r->Name;
    return FontRegistry.InterfaceFace.empty() ? std::u16string(u"DejaVu Sans") : FontRegistry.InterfaceFace;
}

int32_t LabelHalfPoints(const TCharFormat& f)
{
    const int32_t size = f[cpSize] == PropUndefined || f[cpSize] <= 0 ? 24 : f[cpSize];
    return std::min(size, LabelSizeCap);
}

bool IsOn(int32_t v) { return v != PropUndefined && v != 0; }

// The picture bullet's natural size in pixels; false without a picture.
bool PictureSize(int32_t handle, int32_t& w, int32_t& h)
{
    TShape* s = handle ? ShapeOfHandle(handle) : nullptr;
    if (!s || !s->Picture || !s->Props)
        return false;
    w = TwipsToPixels(s->Props->NaturalWidth);
    h = TwipsToPixels(s->Props->NaturalHeight);
    if (w <= 0 || h <= 0) {
        const bool loaded = s->Picture->IsLoaded();
        const bool ok = s->Picture->GetPixelSize(w, h);
        if (!loaded)
            s->Picture->SetUnloaded(true);
        if (!ok || w <= 0 || h <= 0)
            return false;
    }
    return true;
}

void DrawPicture(int32_t handle, HDC dc, const RECT& r)
{
    if (TShape* s = ShapeOfHandle(handle); s && s->Picture)
        DrawPictureOnce(*s->Picture, dc, r);
}

int32_t FirstShownLevel(const TAutoList& list, int32_t selected, int rows, bool compact)
{
    if (list.IsSimple() || selected == NoSelectedLevel || selected <= 0)
        return 0;
    if (compact)
        return std::min(selected, ListLevelCount - 1);
    return std::min(ListLevelCount - rows, std::max(0, selected - rows / 2));
}

// The base formats of the levels: what the paragraphs of the list (or of the
// selection) and the linked styles would give their labels.
void LevelBaseFormats(const TAutoList& list, TDoc* doc, const TGenerateListPreviewOptions* options,
                      TCharFormat base[ListLevelCount])
{
    for (int k = 0; k < ListLevelCount; ++k)
        base[k] = DefaultCharFormat;
    const bool simple = list.IsSimple();
    if (doc && (!options || !options->Style)) {
        auto levelMatches = [&](const TParFormat& f, int k) {
            return simple || GetParAttr(f, ppListLevel) == k;
        };
        if (options && options->DocumentList) {
            const int32_t handle = options->DocumentList->Handle;
            for (int k = 0; k < list.UsedLevelCount(); ++k)
                for (int32_t p = 0; p < doc->ParCount(); ++p) {
                    const TParFormat& f = doc->Par(p)->Format;
                    if (GetParAttr(f, ppList) == handle && levelMatches(f, k)) {
                        base[k] = ParagraphMarkFormat(*doc, p);
                        break;
                    }
                }
        } else if (doc->ParCount() > 0) {
            for (int k = 0; k < ListLevelCount; ++k)
                SetCharFormatUndefined(base[k]);
            const int32_t common = GetParAttr(doc->CurParFormat, ppList);
            const int32_t first = std::clamp(GetSelStartOrCaret(*doc).Par, 0, doc->ParCount() - 1);
            if (common == PropUndefined || common == 0) {
                const TCharFormat mark = ParagraphMarkFormat(*doc, first);
                for (int k = 0; k < ListLevelCount; ++k)
                    base[k] = mark;
            } else {
                int32_t last = first;
                if (HasSelection(*doc)) {
                    const TCompoundFragment& sel = SelectionOf(*doc);
                    last = std::clamp(sel.GetRange(sel.Count() - 1).End.Par, first, doc->ParCount() - 1);
                }
                for (int k = 0; k < list.UsedLevelCount(); ++k)
                    for (int32_t p = first; p <= last; ++p) {
                        const TParFormat& f = doc->Par(p)->Format;
                        const int32_t h = GetParAttr(f, ppList);
                        if (h != PropUndefined && h != 0 && levelMatches(f, k)) {
                            base[k] = ParagraphMarkFormat(*doc, p);
                            break;
                        }
                    }
            }
        }
    }
    if (options)
        for (const auto& [name, level] : options->StyleNames) {
            if (level < 0 || level >= ListLevelCount)
                continue;
            const TStyle* style = nullptr;
            if (options->Style && options->StyleList) {
                const int i = options->StyleList->FindByDisplayName(name);
                style = i >= 0 ? options->StyleList->Style(i) : nullptr;
            } else if (doc && doc->StyleList) {
                const int i = doc->StyleList->FindByDisplayName(name);
                style = i >= 0 ? doc->StyleList->Style(i) : nullptr;
            }
            if (style)
                ResolveStyleFormats(*style, &base[level], nullptr, 0);
        }
    if (!simple) {
        auto unset = [](const TCharFormat& f) {
            return std::all_of(f.P, f.P + CharPropCount, [](int32_t v) { return v == PropUndefined; });
        };
        int defined = -1;
        for (int k = 0; k < ListLevelCount && defined < 0; ++k)
            if (!unset(base[k]))
                defined = k;
        if (defined >= 0)
            for (int k = 0; k < ListLevelCount; ++k)
                if (unset(base[k]))
                    base[k] = base[defined];
    }
}

int32_t IndentPixels(const TListLevel& l, bool withFirstLine)
{
    const int32_t left = GetParAttr(l.ParFormat, ppLeftIndent);
    const int32_t first = GetParAttr(l.ParFormat, ppFirstIndent);
    int32_t x = left == PropUndefined ? 0 : TwipsToPixels(left) / 5;
    if (withFirstLine && first != PropUndefined)
        x += TwipsToPixels(first) / 5;
    return x;
}

struct TLevelLook {
    TCharFormat Format{};
    HFONT Font = nullptr;
    bool Picture = false;
    SIZE PictureSize{};
    int Height = 0;
};

} // namespace

TAutoList* MixedListValue() { return reinterpret_cast<TAutoList*>(uintptr_t(0x80000000u)); }

SIZE FitBulletPicture(int32_t width, int32_t height, int32_t labelHalfPoints, bool labelOnly, const RECT& box)
{
    if (width <= 0 || height <= 0)
        return SIZE{2, 2};
    int64_t h = PercentOf(FontPixels(labelHalfPoints), 85);
    int64_t w = int64_t(width) * h / height;
    int64_t maxW = PictureLimit, maxH = PictureLimit;
    if (labelOnly) {
        maxW = PercentOf(box.right - box.left, 90);
        maxH = PercentOf(box.bottom - box.top, 90);
    }
    if ((w > maxW || h > maxH) && maxW > 0 && maxH > 0) {
        // Both sides by the larger ratio, so the picture keeps its shape.
        if (w * maxH >= h * maxW) {
            h = h * maxW / w;
            w = maxW;
        } else {
            w = w * maxH / h;
            h = maxH;
        }
    }
    return SIZE{int32_t(std::max<int64_t>(2, w)), int32_t(std::max<int64_t>(2, h))};
}

TCharFormat ListLevelLabelFormat(const TAutoList& list, int level, const TCharFormat& base)
{
    const TListLevel& l = list.Levels[level];
    TCharFormat f = l.NumberFormat;
    const bool bullet = list.IsBulletLevel(level);
    for (int i = 0; i < CharPropCount; ++i) {
        if (f[i] != PropUndefined)
            continue;
        const bool off = bullet && (i == cpBold || i == cpItalic || i == cpStrike || i == cpDoubleStrike ||
                                    i == cpSmallCaps || i == cpAllCaps || i == cpVertScript || i == cpSpacing ||
                                    i == cpKerning);
        f[i] = off ? 0 : base[i];
    }
    return f;
}

std::u16string ListPreviewLabel(const TAutoList& list, int level, int32_t value, int32_t language)
{
    const TListLevel& l = list.Levels[level];
    std::u16string out;
    for (char16_t ch : l.LevelText) {
        if (ch >= ListLevelCount) {
            out += ch;
            continue;
        }
        const int k = ch;
        const int32_t number = k == level ? value : list.Levels[k].Start;
        int32_t style = list.Levels[k].NumberStyle;
        if (l.Legal && style != nsLeadingZero)
            style = nsDecimal;
        out += FormatListNumber(number, style, language);
    }
    return out;
}

TCharFormat ParagraphMarkFormat(TDoc& doc, int32_t par)
{
    TCharFormat f;
    SetCharFormatUndefined(f);
    if (par < 0 || par >= doc.ParCount())
        return f;
    GetCharFormatAt(doc, par, std::max(0, doc.GetParLength(par) - 1), f);
    return f;
}

void DrawListPreview(const TAutoList* list, int32_t selectedLevel, TDoc* doc, COLORREF background,
                     TListPreviewMetrics* metrics, const TGenerateListPreviewOptions* options, uint32_t mode,
                     int32_t rows, const RECT& rect, HDC dc)
{
    const int width = std::max<int>(1, rect.right - rect.left);
    const int height = std::max<int>(1, rect.bottom - rect.top);
    if (metrics) {
        const int32_t item = metrics->ItemIndex;
        *metrics = TListPreviewMetrics{};
        metrics->ItemIndex = item;
        metrics->NeededWidth = width;
        metrics->NeededHeight = height;
    }
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    const RECT all{0, 0, width, height};
    FillRectColor(mem, all, background);
    SetBkMode(mem, TRANSPARENT);
    const COLORREF textColor = ColorToRGB(clWindowText);
    const std::u16string uiFace = FontRegistry.InterfaceFace.empty() ? std::u16string(u"DejaVu Sans") : FontRegistry.InterfaceFace;

    auto finish = [&] {
        BitBlt(dc, rect.left, rect.top, width, height, mem, 0, 0, SRCCOPY);
        SelectObject(mem, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(mem);
    };

    if (!list || IsMixedList(list)) {
        HFONT f = MakeFont(uiFace, 20, false, false);
        HGDIOBJ old = SelectObject(mem, f);
        SetTextColor(mem, textColor);
        RECT r = all;
        const std::u16string text = list ? u"(None)" : u"(No list)";
        DrawTextW(mem, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(mem, old);
        DeleteObject(f);
        finish();
        return;
    }

    const bool labelOnly = mode & lpmLabelOnly;
    const bool simple = list->IsSimple();
    TCharFormat base[ListLevelCount];
    LevelBaseFormats(*list, doc, options, base);

    // The looks of the levels and the row height.
    TLevelLook looks[ListLevelCount];
    int rowHeight = FontPixels(20);
    for (int k = 0; k < list->UsedLevelCount(); ++k) {
        TLevelLook& look = looks[k];
        look.Format = ListLevelLabelFormat(*list, k, base[k]);
        const int32_t size = LabelHalfPoints(look.Format);
        int32_t pw = 0, ph = 0;
        if (list->Levels[k].PictureBullet && PictureSize(list->Levels[k].PictureBullet, pw, ph)) {
            look.Picture = true;
            look.PictureSize = FitBulletPicture(pw, ph, size, labelOnly, all);
            look.Height = look.PictureSize.cy;
        } else {
            look.Font = MakeFont(FontNameOf(look.Format), size, IsOn(look.Format[cpBold]),
                                 IsOn(look.Format[cpItalic]));
            look.Height = FontPixels(size);
        }
        rowHeight = std::max(rowHeight, look.Height);
    }
    const int32_t language =
        base[0][cpLanguage] != PropUndefined && base[0][cpLanguage] > 0 ? base[0][cpLanguage] : DefaultLanguage;

    auto labelText = [&](int k, int32_t value) {
        std::u16string s = ListPreviewLabel(*list, k, value, language);
        if (IsOn(looks[k].Format[cpAllCaps]) || IsOn(looks[k].Format[cpSmallCaps]))
            s = LanguageUpperCase(uint32_t(language), s);
        return s;
    };
    auto labelWidth = [&](int k, const std::u16string& text) {
        if (looks[k].Picture)
            return int(looks[k].PictureSize.cx);
        HGDIOBJ old = SelectObject(mem, looks[k].Font);
        SIZE size{};
        GetTextExtentPoint32W(mem, text.c_str(), int(text.size()), &size);
        SelectObject(mem, old);
        return int(size.cx);
    };
    auto drawLabel = [&](int k, const std::u16string& text, int x, int y) {
        const TLevelLook& look = looks[k];
        if (look.Picture) {
            DrawPicture(list->Levels[k].PictureBullet, mem,
                        RECT{x, y, x + look.PictureSize.cx, y + look.PictureSize.cy});
            return;
        }
        HGDIOBJ old = SelectObject(mem, look.Font);
        const int32_t c = look.Format[cpColor];
        SetTextColor(mem, c == PropUndefined || c == ColorAuto ? textColor
                                                               : MapColorToBackground(COLORREF(c), background));
        TextOutW(mem, x, y, text.c_str(), int(text.size()));
        SelectObject(mem, old);
    };

    const int level0 = selectedLevel == NoSelectedLevel ? 0 : std::clamp<int>(selectedLevel, 0, ListLevelCount - 1);
    if (labelOnly) {
        const int k = simple ? 0 : level0;
        const std::u16string text = labelText(k, list->Levels[k].Start);
        const int w = labelWidth(k, text);
        drawLabel(k, text, (width - w) / 2, (height - looks[k].Height) / 2);
    } else {
        bool compact = false;
        int R = rows;
        if (rows == AutomaticRows) {
            R = (height - 14) / std::max(1, 2 * rowHeight);
            compact = R <= 1;
            R = std::clamp(R, 2, ListLevelCount);
        }
        R = std::clamp(R, 1, ListLevelCount);
        const int E = std::max(0, (height - 2 * rowHeight * R - 14) / (2 * R));
        const int topMargin = E < 2 ? E : E - E / 2;
        const int bottomMargin = E < 2 ? 0 : E / 2;
        const int U = topMargin + rowHeight + bottomMargin;
        const int first = FirstShownLevel(*list, selectedLevel, R, compact);
        const int shown = simple ? R : std::min(ListLevelCount - 1, first + R - 1) - first + 1;

        HFONT nameFont = nullptr;
        const bool names = options && !options->HideStyleNames && !options->StyleNames.empty();
        if (names)
            nameFont = MakeFont(uiFace, 16, false, false);
        auto namesOf = [&](int k) {
            std::u16string s;
            if (names)
                for (const auto& [name, level] : options->StyleNames)
                    if (level == k)
                        s += (s.empty() ? u"" : u", ") + name;
            return s;
        };
        HBRUSH grey = CreateSolidBrush(MapColorToBackground(0xC0C0C0, background));
        HBRUSH black = CreateSolidBrush(MapColorToBackground(0x000000, background));
        for (int i = 0; i < shown; ++i) {
            const int k = simple ? 0 : first + i;
            const TListLevel& l = list->Levels[k];
            const int top = 2 * U * i + 7;
            const int x0 = IndentPixels(l, true);
            const std::u16string text = labelText(k, simple ? l.Start + i : l.Start);
            const int w = labelWidth(k, text);
            drawLabel(k, text, x0 + 7, top + topMargin + (rowHeight - looks[k].Height) / 2);
            int barStart = x0 + w + 7 + (l.Follow == lfNothing ? 0 : 7);
            const std::u16string styleNames = namesOf(k);
            if (!styleNames.empty()) {
                HGDIOBJ old = SelectObject(mem, nameFont);
                SetTextColor(mem, MapColorToBackground(0x808080, background));
                SIZE size{};
                GetTextExtentPoint32W(mem, styleNames.c_str(), int(styleNames.size()), &size);
                TextOutW(mem, barStart + 5, top + topMargin + (rowHeight - size.cy) / 2, styleNames.c_str(),
                         int(styleNames.size()));
                SelectObject(mem, old);
                barStart += 5 + size.cx + 3;
            }
            const bool selected = !simple && selectedLevel != NoSelectedLevel && k == selectedLevel;
            const int y1 = top + U / 2 - 1;
            if (barStart < width - 7) {
                const RECT bar{barStart, y1, width - 7, y1 + 3};
                FillRect(mem, &bar, selected ? black : grey);
            }
            const int x2 = IndentPixels(l, false) + 7;
            const int y2 = top + U + U / 2 - 1;
            if (x2 < width - 7) {
                const RECT bar{x2, y2, width - 7, y2 + 3};
                FillRect(mem, &bar, selected ? black : grey);
            }
        }
        DeleteObject(grey);
        DeleteObject(black);

        if (metrics) {
            int needed = width;
            for (int k = 0; k < list->UsedLevelCount(); ++k) {
                const std::u16string text = labelText(k, list->Levels[k].Start);
                int w = IndentPixels(list->Levels[k], true) + 14 + labelWidth(k, text);
                const std::u16string n = namesOf(k);
                if (!n.empty()) {
                    HGDIOBJ old = SelectObject(mem, nameFont);
                    SIZE size{};
                    GetTextExtentPoint32W(mem, n.c_str(), int(n.size()), &size);
                    SelectObject(mem, old);
                    w += size.cx + 8;
                }
                needed = std::max(needed, w);
            }
            metrics->NeededHeight = std::max(height, 2 * U * (simple ? std::max(2, R) : ListLevelCount) + 14);
            metrics->Offset = 2 * U * first;
            metrics->Truncated = needed > width || compact || (!simple && shown < ListLevelCount);
            metrics->NeededWidth = metrics->Truncated ? needed + 20 : needed;
        }
        if (nameFont)
            DeleteObject(nameFont);
    }

    if (mode & lpmDefaultMark) {
        HFONT f = MakeFont(u"Times New Roman", height < 120 ? 14 : 16, true, false);
        HGDIOBJ old = SelectObject(mem, f);
        static const COLORREF kindColors[3] = {0x0000FF, 0x008000, 0xFF0000};
        SetTextColor(mem, MapColorToBackground(kindColors[std::clamp(list->Kind(), 0, 2)], background));
        SIZE size{};
        GetTextExtentPoint32W(mem, u"D", 1, &size);
        TextOutW(mem, width - 3 - size.cx, 1, u"D", 1);
        SelectObject(mem, old);
        DeleteObject(f);
    }
    for (TLevelLook& look : looks)
        if (look.Font)
            DeleteObject(look.Font);
    finish();
}

TFullPreviewHooks& FullPreviewHooks()
{
    static TFullPreviewHooks hooks;
    return hooks;
}

TPreviewOwner BoxPreviewOwner(TControl* box, std::function<bool(POINT client, RECT& rect, TListPreviewMetrics& metrics)> at,
                              std::function<void(HDC dc, const RECT& rect, int index)> paint)
{
    TPreviewOwner owner;
    owner.Control = box;
    owner.Query = [box, at = std::move(at)](POINT p, POINT& button, SIZE& size, TPreviewItem& item) {
        RECT r{};
        TListPreviewMetrics m;
        if (!at(p, r, m) || !m.Truncated || m.NeededWidth <= 0 || m.NeededHeight <= 0)
            return false;
        const int gap = ScaleByDpi(32);
        button = box->ClientToScreen(POINT{r.right - gap, r.bottom - gap});
        size = SIZE{m.NeededWidth, m.NeededHeight};
        const POINT corner = box->ClientToScreen(POINT{r.left, r.bottom});
        item.Index = m.ItemIndex;
        item.Left = corner.x;
        item.Top = corner.y;
        return true;
    };
    owner.Paint = [paint = std::move(paint)](HDC dc, const RECT& r, const TPreviewItem& item) { paint(dc, r, item.Index); };
    return owner;
}
