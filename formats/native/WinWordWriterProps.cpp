// DOC writer: the style sheet, character and paragraph properties (CHPX,
// PAPX), table rows (TAP) and the font table.
#include <algorithm>
#include <cstring>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "formats/native/DocSaver.h"
#include "formats/native/FontRefs.h"
#include "formats/native/RTFWriter.h"
#include "formats/native/WinWordWriterState.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"

namespace {

constexpr int32_t MaxBrcSpacePoints = 31;
constexpr int32_t MaxFontNameLength = 64;
constexpr int32_t HugePapxLimit = 480;

void Sprm8(TWwBuf& b, uint16_t op, uint32_t v)
{
    WwPut16(b, op);
    WwPut8(b, v);
}
void Sprm16(TWwBuf& b, uint16_t op, uint32_t v)
{
    WwPut16(b, op);
    WwPut16(b, v);
}
void Sprm32(TWwBuf& b, uint16_t op, uint32_t v)
{
    WwPut16(b, op);
    WwPut32(b, v);
}

// SHD: automatic foreground, the colour as background, clear pattern.
void PutShd(TWwBuf& b, int32_t color)
{
    WwPut32(b, 0xFF000000u);
    WwPut32(b, uint32_t(color));
    WwPut16(b, 0);
}

uint8_t BrcType(int32_t style) { return uint8_t(style == bsOutset ? 14 : style == bsInset ? 15 : style); }

bool HasLine(const TBorder& b) { return b.Style != 255 && b.Style != 0 && b.Style != BorderStyleUnset; }

void PutBrc(TWwBuf& b, const TBorder& brc)
{
    WwPut32(b, uint32_t(brc.Color));
    WwPut16(b, uint32_t(std::clamp(brc.Width * 8 / 20, 0, 255)) | uint32_t(std::clamp(brc.Style, 0, 255)) << 8);
    WwPut16(b, uint32_t(std::clamp(brc.Spacing / 20, 0, MaxBrcSpacePoints)));
}

const TTabTable* TabsOf(const TParFormat& f)
{
    if (IsParAttrUndefined(f, ppTabs)) return nullptr;
    const int32_t index = GetParAttr(f, ppTabs);
    if (index <= 0 || index >= TabManager().Count()) return nullptr;
    return TabManager().Table(index);
}

// sprmPChgTabs with the deletions and additions; split in two when one would pass 255 bytes.
void PutTabs(TWwBuf& out, const std::vector<int32_t>& dels, const std::vector<uint32_t>& adds)
{
    const size_t nd = std::min<size_t>(dels.size(), 64), na = std::min<size_t>(adds.size(), 64);
    auto put = [&](size_t d, size_t a) {
        WwPut16(out, 0xC60D);
        WwPut8(out, uint32_t(2 + 2 * d + 3 * a));
        WwPut8(out, uint32_t(d));
        for (size_t i = 0; i < d; ++i) WwPut16(out, uint32_t(dels[i]));
        WwPut8(out, uint32_t(a));
        for (size_t i = 0; i < a; ++i) WwPut16(out, uint32_t(TabPosition(adds[i])));
        for (size_t i = 0; i < a; ++i) WwPut8(out, uint32_t(TabKind(adds[i]) & 7) | uint32_t(TabLeader(adds[i]) & 7) << 3);
    };
    if (2 + 2 * nd + 3 * na <= 255) {
        put(nd, na);
    } else {
        put(nd, 0);
        put(0, na);
    }
}

void StyleChainTabs(TDocWriteState& w, int32_t style, std::vector<int32_t>& positions, int depth = 0)
{
    TStyleList* styles = w.Doc->StyleList;
    if (!styles || style < 0 || style >= styles->Count() || depth > 32) return;
    const TStyle* s = styles->Style(style);
    if (const TTabTable* t = TabsOf(s->ParFormat))
        for (int i = 0; i < t->Count(); ++i) positions.push_back(TabPosition(t->Stop(i)));
    StyleChainTabs(w, s->BasedOn, positions, depth + 1);
}

bool IsHeadingStyle(TDocWriteState& w, int32_t style)
{
    TStyleList* styles = w.Doc->StyleList;
    return styles && style >= 0 && style < styles->Count() && styles->Style(style)->IsHeading();
}

}

int WwIco(int32_t color) { return NearestIcoColorIndex(uint32_t(color)); }

bool WwExactColor(int32_t color) { return IcoPalette[WwIco(color)] == uint32_t(color); }

uint32_t WwBrc80(const TBorder& b)
{
    if (b.Style == 255) return 0xFFFFFFFFu;
    if (!HasLine(b)) return 0;
    return uint32_t(std::clamp(b.Width * 8 / 20, 0, 255)) | uint32_t(BrcType(b.Style)) << 8 |
           uint32_t(b.Color == ColorAuto ? 0 : WwIco(b.Color)) << 16 |
           uint32_t(std::clamp(b.Spacing / 20, 0, MaxBrcSpacePoints)) << 24;
}

// ---- character properties ------------------------------------------------------------------

void WwEncodeChpx(TDocWriteState& w, const TCharFormat& f, TWwBuf& out)
{
    if (w.InNoteRef) Sprm16(out, 0x4A30, uint32_t(w.NoteRefIsEndnote ? 12 : 11));
    auto def = [&](int i) { return f[i] != PropUndefined; };
    if (def(cpFont)) {
        auto it = w.FontNumbers.find(f[cpFont]);
        const uint32_t n = it == w.FontNumbers.end() ? 0 : uint32_t(it->second);
        Sprm16(out, 0x4A4F, n);
        Sprm16(out, 0x4A51, n);
    }
    if (def(cpSize)) Sprm16(out, 0x4A43, uint32_t(f[cpSize]));
    if (def(cpBold)) Sprm8(out, 0x0835, uint32_t(f[cpBold]));
    if (def(cpItalic)) Sprm8(out, 0x0836, uint32_t(f[cpItalic]));
    if (def(cpStrike)) Sprm8(out, 0x0837, uint32_t(f[cpStrike]));
    if (def(cpDoubleStrike)) Sprm8(out, 0x2A53, uint32_t(f[cpDoubleStrike]));
    if (def(cpUnderline)) Sprm8(out, 0x2A3E, uint32_t(f[cpUnderline]));
    if (def(cpUnderlineColor)) Sprm32(out, 0x6877, uint32_t(f[cpUnderlineColor]));
    if (def(cpSmallCaps)) Sprm8(out, 0x083A, uint32_t(f[cpSmallCaps]));
    if (def(cpAllCaps)) Sprm8(out, 0x083B, uint32_t(f[cpAllCaps]));
    if (def(cpShadow)) Sprm8(out, 0x0839, uint32_t(f[cpShadow]));
    if (def(cpOutline)) Sprm8(out, 0x0838, uint32_t(f[cpOutline]));
    if (def(cpEmboss)) Sprm8(out, 0x0858, uint32_t(f[cpEmboss]));
    if (def(cpEngrave)) Sprm8(out, 0x0854, uint32_t(f[cpEngrave]));
    if (def(cpColor)) {
        Sprm8(out, 0x2A42, uint32_t(f[cpColor] == ColorAuto ? 0 : WwIco(f[cpColor])));
        Sprm32(out, 0x6870, uint32_t(f[cpColor]));
    }
    if (def(cpHighlight)) {
        const int32_t c = f[cpHighlight];
        if (c == ColorAuto) {
            Sprm8(out, 0x2A0C, 0);
        } else if (WwExactColor(c)) {
            Sprm8(out, 0x2A0C, uint32_t(WwIco(c)));
        } else {
            WwPut16(out, 0xCA71);
            WwPut8(out, 10);
            PutShd(out, c);
        }
    }
    if (def(cpVertScript)) Sprm8(out, 0x2A48, uint32_t(f[cpVertScript]));
    if (def(cpScale)) Sprm16(out, 0x4852, uint32_t(f[cpScale]));
    if (def(cpSpacing)) Sprm16(out, 0x8840, uint32_t(f[cpSpacing]));
    if (def(cpVertOffset)) Sprm16(out, 0x4845, uint32_t(f[cpVertOffset] * 2));
    if (def(cpKerning)) Sprm16(out, 0x484B, uint32_t(f[cpKerning]));
    if (def(cpLanguage)) {
        Sprm16(out, 0x486D, uint32_t(f[cpLanguage]));
        Sprm16(out, 0x4873, uint32_t(f[cpLanguage]));
    }
}

// ---- paragraph properties ------------------------------------------------------------------

void WwEncodePapx(TDocWriteState& w, const TParFormat& f, TWwBuf& out, bool isStyle, const TParFormat* styleFormat,
                  int32_t styleIndex)
{
    auto def = [&](int p) { return !IsParAttrUndefined(f, p); };
    auto v = [&](int p) { return uint32_t(GetParAttr(f, p)); };
    if (def(ppListLevel) && def(ppList) && GetParAttr(f, ppList) > 0) Sprm8(out, 0x260A, v(ppListLevel));
    if (def(ppList) && GetParAttr(f, ppList) > 0) {
        auto it = w.ListNumbers.find(GetParAttr(f, ppList));
        if (it != w.ListNumbers.end()) Sprm16(out, 0x460B, uint32_t(it->second));
    }
    if (def(ppFirstIndent)) Sprm16(out, 0x8411, v(ppFirstIndent)), Sprm16(out, 0x8460, v(ppFirstIndent));
    if (def(ppLeftIndent)) Sprm16(out, 0x840F, v(ppLeftIndent)), Sprm16(out, 0x845E, v(ppLeftIndent));
    if (def(ppLineSpacing)) {
        WwPut16(out, 0x6412);
        WwPut16(out, v(ppLineSpacing));
        WwPut16(out, def(ppLineMultiple) ? v(ppLineMultiple) : 1);
    }
    if (def(ppRightIndent)) Sprm16(out, 0x840E, v(ppRightIndent)), Sprm16(out, 0x845D, v(ppRightIndent));
    if (def(ppAlign)) Sprm8(out, 0x2403, v(ppAlign)), Sprm8(out, 0x2461, v(ppAlign));
    if (def(ppKeepNext)) Sprm8(out, 0x2406, v(ppKeepNext));
    if (def(ppKeepTogether)) Sprm8(out, 0x2405, v(ppKeepTogether));
    if (def(ppPageBreakBefore)) Sprm8(out, 0x2407, v(ppPageBreakBefore));
    if (def(ppWidowControl)) Sprm8(out, 0x2431, v(ppWidowControl));
    if (def(ppNoHyphen)) Sprm8(out, 0x242A, v(ppNoHyphen));
    for (int p : {ppSpaceBefore, ppSpaceAfter}) {
        if (!def(p)) continue;
        const bool automatic = GetParAttr(f, p) == SpaceAuto;
        Sprm16(out, p == ppSpaceBefore ? 0xA413 : 0xA414, automatic ? 280 : v(p));
        Sprm8(out, p == ppSpaceBefore ? 0x245B : 0x245C, automatic ? 1 : 0);
    }
    if (def(ppContextualSpacing)) Sprm8(out, 0x246D, v(ppContextualSpacing));
    if (def(ppNoLineNumbers)) Sprm8(out, 0x240C, v(ppNoLineNumbers));
    if (def(ppOutlineLevel) && !IsHeadingStyle(w, styleIndex)) Sprm8(out, 0x2640, v(ppOutlineLevel));
    // Tabs.
    {
        std::vector<int32_t> dels;
        std::vector<uint32_t> adds;
        const TTabTable* own = TabsOf(f);
        if (isStyle) {
            TStyleList* styles = w.Doc->StyleList;
            if (styles && styleIndex >= 0 && styleIndex < styles->Count())
                StyleChainTabs(w, styles->Style(styleIndex)->BasedOn, dels);
            std::sort(dels.begin(), dels.end());
            dels.erase(std::unique(dels.begin(), dels.end()), dels.end());
            if (own)
                for (int i = 0; i < own->Count(); ++i) adds.push_back(own->Stop(i));
            if (own && own->Count() > 0) PutTabs(out, dels, adds);
        } else {
            const TTabTable* base = styleFormat ? TabsOf(*styleFormat) : nullptr;
            if (own || base) {
                if (base)
                    for (int i = 0; i < base->Count(); ++i)
                        if (!own || !HasTabStop(*own, TabPosition(base->Stop(i)))) dels.push_back(TabPosition(base->Stop(i)));
                if (own)
                    for (int i = 0; i < own->Count(); ++i)
                        if (!base || FindTabStop(*base, TabPosition(own->Stop(i))) < 0 ||
                            base->Stop(FindTabStop(*base, TabPosition(own->Stop(i)))) != own->Stop(i))
                            adds.push_back(own->Stop(i));
                if (!dels.empty() || !adds.empty()) PutTabs(out, dels, adds);
            }
        }
    }
    if (def(ppInTable) && GetParAttr(f, ppInTable) > 0 && w.S.TablesWithStructure) Sprm8(out, 0x2416, 1);
    if (def(ppBorders)) {
        const TBorderSet& set = GetBorderSet(GetParAttr(f, ppBorders));
        static const int Order[5] = {bdTop, bdLeft, bdBottom, bdRight, bdBetween};
        bool exact = true;
        for (int k = 0; k < 5; ++k) {
            const TBorder& b = set.B[Order[k]];
            Sprm32(out, uint16_t(0x6424 + k), WwBrc80(b));
            if (HasLine(b) && b.Color != ColorAuto && !WwExactColor(b.Color)) exact = false;
        }
        if (!exact)
            for (int k = 0; k < 5; ++k) {
                const TBorder& b = set.B[Order[k]];
                if (!HasLine(b)) continue;
                WwPut16(out, uint16_t(0xC64E + k));
                WwPut8(out, 8);
                PutBrc(out, b);
            }
    }
    if (def(ppShading)) {
        WwPut16(out, 0xC64D);
        WwPut8(out, 10);
        PutShd(out, GetParAttr(f, ppShading));
    }
}

// ---- table rows --------------------------------------------------------------------------

namespace {

// Shading sprms of more than 22 cells continue in the 2nd and 3rd forms.
void PutCellShading(TWwBuf& out, uint16_t first, uint16_t second, uint16_t third, const TTableRow& row, int from, int lim)
{
    int last = -1;
    for (int c = from; c < lim; ++c)
        if (row.Cells[c].Shading != ColorAuto) last = c;
    if (last < 0) return;
    const int count = last + 1 - from;
    static const int Chunk = 22;
    const uint16_t ops[3] = {first, second, third};
    for (int part = 0; part * Chunk < count && part < 3; ++part) {
        const int a = part * Chunk, b = std::min(count, a + Chunk);
        WwPut16(out, ops[part]);
        WwPut8(out, uint32_t(10 * (b - a)));
        for (int c = a; c < b; ++c) PutShd(out, row.Cells[from + c].Shading);
    }
}

void WriteTap(TDocWriteState& w, int32_t par, TTableRow& row, TWwBuf& out)
{
    TRowCells cells;
    cells.Last = std::clamp(row.CellCount, 1, MaxTableCells) - 1;
    if (!w.WritingSubStories) cells = RowCellsInRange(*w.Doc, par, row, w.S.Options.Range);
    const int from = cells.First, lim = cells.Last + 1;
    const int32_t offset = cells.Offset;
    Sprm8(out, 0x2417, 1);
    Sprm16(out, 0x9602, uint32_t(row.PaddingLeft == PropUndefined ? 0 : row.PaddingLeft));
    // Cell edges and TC80s.
    WwPut16(out, 0xD608);
    WwPut16(out, uint32_t(22 * (lim - from) + 4));
    WwPut8(out, uint32_t(lim - from));
    WwPut16(out, uint32_t(row.Left));
    for (int c = from; c < lim; ++c) WwPut16(out, uint32_t(row.Cells[c].RightEdge - offset));
    static const int Sides[4] = {cbTop, cbLeft, cbBottom, cbRight};
    for (int c = from; c < lim; ++c) {
        const TTableCell& cell = row.Cells[c];
        uint32_t flags = uint32_t(cell.VerticalAlign & 3) << 7 | uint32_t(cell.MergeStart ? 1 : 0) << 6 |
                         uint32_t(cell.Merged ? 1 : 0) << 5;
        if (cell.RelativeWidth) flags |= 1u << 14;
        WwPut16(out, flags);
        WwPut16(out, 0);
        for (int s : Sides) WwPut32(out, WwBrc80(cell.Borders[s]));
    }
    Sprm16(out, 0x9407, uint32_t(row.Height));
    if (cells.Whole && row.PreferredWidth > 0) {
        WwPut16(out, 0xF614);
        WwPut8(out, 2);
        WwPut16(out, uint32_t(row.PreferredWidth));
    }
    if (row.KeepTogether) Sprm8(out, 0x3403, 1);
    if (row.HeaderRow) Sprm8(out, 0x3404, 1);
    Sprm16(out, 0x5400, uint32_t(row.Alignment));
    Sprm16(out, 0x548A, uint32_t(row.Alignment));
    {
        int last = -1;
        for (int c = from; c < lim; ++c)
            if (row.Cells[c].Shading != ColorAuto) last = c;
        if (last >= 0) {
            WwPut16(out, 0xD609);
            WwPut8(out, uint32_t(2 * (last + 1 - from)));
            for (int c = from; c <= last; ++c) {
                const int32_t color = row.Cells[c].Shading;
                WwPut16(out, uint32_t(color == ColorAuto ? 0 : WwIco(color)) << 5);
            }
        }
    }
    if (row.Shading != ColorAuto && row.Shading != 0 && row.Shading != PropUndefined) {
        WwPut16(out, 0xD660);
        WwPut8(out, 10);
        PutShd(out, row.Shading);
    }
    for (int c = from; c < lim; ++c) {
        const TTableCell& cell = row.Cells[c];
        // Side bits 1 top, 2 left, 4 bottom, 8 right, with the cell's padding words.
        const int32_t values[4] = {cell.PaddingTop, cell.PaddingLeft, cell.PaddingBottom, cell.PaddingRight};
        for (int k = 0; k < 4; ++k) {
            if (values[k] == PropUndefined) continue;
            WwPut16(out, 0xD632);
            WwPut8(out, 6);
            WwPut8(out, uint32_t(c - from));
            WwPut8(out, uint32_t(c - from + 1));
            WwPut32(out, uint32_t(1 << k) | 0x0300u | uint32_t(values[k]) << 16);
        }
    }
    {
        const int32_t pads[4] = {row.PaddingTop, row.PaddingLeft, row.PaddingBottom, row.PaddingRight};
        static const int Bits[4] = {1, 2, 4, 8};
        for (int k = 0; k < 4; ++k) {
            if (pads[k] == 0 || pads[k] == PropUndefined) continue;
            WwPut16(out, 0xD634);
            WwPut8(out, 6);
            WwPut8(out, 0);
            WwPut8(out, 1);
            WwPut32(out, uint32_t(Bits[k]) | 0x0300u | uint32_t(pads[k]) << 16);
        }
    }
    {
        const int32_t firstPad = row.Cells[0].PaddingLeft;
        const int32_t indent = row.Left + (firstPad == PropUndefined ? row.PaddingLeft : firstPad);
        WwPut16(out, 0xF661);
        WwPut8(out, 3);
        WwPut16(out, uint32_t(indent));
    }
    bool special = false, inexact = false;
    for (int c = from; c < lim; ++c)
        for (int s : Sides) {
            const TBorder& b = row.Cells[c].Borders[s];
            if (b.Style == bsOutset || b.Style == bsInset) special = true;
            // A side without a line keeps its colour only in the colour sprms.
            if (b.Color != ColorAuto && (HasLine(b) ? !WwExactColor(b.Color) : b.Style != 0)) inexact = true;
        }
    if (special) {
        WwPut16(out, 0xD662);
        WwPut8(out, uint32_t(4 * (lim - from)));
        for (int c = from; c < lim; ++c)
            for (int s : Sides) WwPut8(out, uint32_t(std::clamp(row.Cells[c].Borders[s].Style, 0, 255)));
    }
    if (inexact)
        for (int k = 0; k < 4; ++k) {
            WwPut16(out, uint16_t(0xD61A + k));
            WwPut8(out, uint32_t(4 * (lim - from)));
            for (int c = from; c < lim; ++c) WwPut32(out, uint32_t(row.Cells[c].Borders[Sides[k]].Color));
        }
    PutCellShading(out, 0xD612, 0xD616, 0xD60C, row, from, lim);
    PutCellShading(out, 0xD670, 0xD671, 0xD672, row, from, lim);
    WwPut8(out, 6);
}

TTableRow* RowOfPar(const TPar& par)
{
    const uint8_t* d = par.Content.Data();
    const int32_t n = par.Content.Length();
    for (int32_t i = 0; i + 1 < n;) {
        if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
            if (TPar::CodeOf(d + i) == icRowEnd) return TableRowOfHandle(TPar::ArgOf(d + i));
            i += InlineCodeSize;
        } else {
            i += 2;
        }
    }
    return nullptr;
}

int32_t IstdOf(TDocWriteState& w, int32_t style)
{
    return style >= 0 && style < int32_t(w.Istd.size()) ? w.Istd[size_t(style)] : 0;
}

}

void WwEndParagraph(TDocWriteState& w, int32_t par, bool rowEnd, int32_t endFc)
{
    if (endFc <= w.ParStart) return;
    TPar* p = w.Doc->Par(par);
    TParFormat f = FormatWithListTab(*p);
    if (rowEnd) SetParAttr(f, ppInTable, 1);
    // The frame paragraph of the drop cap carries the page break.
    if (w.AfterDropCap) SetParAttr(f, ppPageBreakBefore, 0);
    w.AfterDropCap = false;
    const int32_t style = IsParAttrUndefined(f, ppStyle) ? 0 : GetParAttr(f, ppStyle);
    TParFormat written = f;
    // Values equal to the style's are left out, unless the list level defines them.
    const TParFormat* levelFormat = nullptr;
    if (!IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList) > 0) {
        for (TAutoList* list : w.Lists)
            if (list->Handle == GetParAttr(f, ppList)) {
                const int32_t level = IsParAttrUndefined(f, ppListLevel) ? 0 : std::clamp(GetParAttr(f, ppListLevel), 0, 8);
                levelFormat = &list->Levels[level].ParFormat;
            }
    }
    for (int k = 0; k < ParPropCount; ++k) {
        if (k == ppStyle || k == ppList || k == ppListLevel || k == ppTabs) continue;
        if (levelFormat && !IsParAttrUndefined(*levelFormat, k)) continue;
        if (!IsParAttrUndefined(written, k) && !IsParAttrUndefined(w.StyleParFormat, k) &&
            GetParAttr(written, k) == GetParAttr(w.StyleParFormat, k))
            SetParAttrUndefined(written, k);
    }
    if (!IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList) <= 0 && IsParAttrUndefined(w.StyleParFormat, ppList))
        SetParAttrUndefined(written, ppList);
    TWwBuf grpprl;
    WwPut16(grpprl, uint32_t(IstdOf(w, style)));
    WwEncodePapx(w, written, grpprl, false, &w.StyleParFormat, style);
    if (rowEnd && w.S.TablesWithStructure)
        if (TTableRow* row = RowOfPar(*p)) WriteTap(w, par, *row, grpprl);
    if (int32_t(grpprl.size()) > HugePapxLimit) {
        const std::u16string key(reinterpret_cast<const char16_t*>(grpprl.data() + 2), (grpprl.size() - 2) / 2);
        const std::u16string fullKey = key + (grpprl.size() & 1 ? std::u16string(1, char16_t(grpprl.back() | 0x100)) : u"");
        int32_t at;
        auto it = w.HugePapx.find(fullKey);
        if (it != w.HugePapx.end()) {
            at = it->second;
        } else {
            at = int32_t(w.Data.size());
            WwPut16(w.Data, uint32_t(grpprl.size() - 2));
            w.Data.insert(w.Data.end(), grpprl.begin() + 2, grpprl.end());
            w.HugePapx.emplace(fullKey, at);
        }
        grpprl.resize(2);
        Sprm32(grpprl, 0x6646, uint32_t(at));
    }
    w.Papx.Add(w.ParStart, endFc, grpprl);
    w.ParStart = endFc;
}

void WwWriteDropCapEnd(TDocWriteState& w, int32_t par)
{
    TRtfDropCap cap;
    if (!RtfDropCapOfModel(w.Doc, par, cap)) return;
    WwWriteChar(w, 0x0D);
    const TParFormat& f = w.Doc->Par(par)->Format;
    TParFormat frame;
    SetParFormatUndefined(frame);
    SetParAttr(frame, ppLineSpacing, cap.LineHeight);
    SetParAttr(frame, ppLineMultiple, 0);
    CopyParAttr(frame, ppLeftIndent, f);
    CopyParAttr(frame, ppPageBreakBefore, f);
    SetParAttr(frame, ppKeepNext, 1);
    const int32_t style = IsParAttrUndefined(f, ppStyle) ? 0 : GetParAttr(f, ppStyle);
    TWwBuf grpprl;
    WwPut16(grpprl, uint32_t(IstdOf(w, style)));
    WwEncodePapx(w, frame, grpprl, false, nullptr, style);
    Sprm8(grpprl, 0x261B, cap.Type == 2 ? 160 : 32);
    Sprm16(grpprl, 0x442C, uint32_t(cap.Type & 7) | uint32_t(cap.Lines) << 3);
    if (cap.Distance > 0) Sprm16(grpprl, 0x842F, uint32_t(cap.Distance));
    w.Papx.Add(w.ParStart, w.Fc(), grpprl);
    w.ParStart = w.Fc();
    w.AfterDropCap = true;
}

// ---- styles --------------------------------------------------------------------------------

void WwAssignStyleNumbers(TDocWriteState& w)
{
    TStyleList* styles = w.Doc->StyleList;
    const int count = styles ? styles->Count() : 0;
    w.Istd.assign(size_t(count), 0);
    int32_t running = 15;
    bool taken[10] = {};
    int32_t highest = 12;
    for (int i = 0; i < count; ++i) {
        const int32_t id = styles->Style(i)->BuiltInId;
        int32_t istd;
        if (id >= 0 && id <= 9 && !taken[id]) {
            istd = id;
            taken[id] = true;
        } else {
            istd = running++;
        }
        w.Istd[size_t(i)] = istd;
        highest = std::max(highest, istd);
    }
    w.Cstd = std::max(15, highest + 1);
}

namespace {

void PutName(TWwBuf& b, std::u16string_view name)
{
    WwPut16(b, uint32_t(name.size()));
    for (char16_t c : name) WwPut16(b, c);
    WwPut16(b, 0);
}

void PadEven(TWwBuf& b)
{
    if (b.size() & 1) b.push_back(0);
}

// LPStd: cbStd, the STDF base, the name and the UPXs.
TWwBuf BuildStd(uint32_t sti, uint32_t stk, uint32_t istdBase, uint32_t cupx, uint32_t istdNext, std::u16string_view name,
                const TWwBuf* papx, const TWwBuf& chpx)
{
    TWwBuf b;
    WwPut16(b, 0);
    WwPut16(b, sti);
    WwPut16(b, stk | istdBase << 4);
    WwPut16(b, cupx | istdNext << 4);
    WwPut16(b, 0);
    WwPut16(b, 0);
    PutName(b, name);
    if (papx) {
        PadEven(b);
        WwPut16(b, uint32_t(papx->size()));
        b.insert(b.end(), papx->begin(), papx->end());
    }
    PadEven(b);
    WwPut16(b, uint32_t(chpx.size()));
    b.insert(b.end(), chpx.begin(), chpx.end());
    PadEven(b);
    WwSet16(b, 0, uint32_t(b.size() - 2));
    WwSet16(b, 8, uint32_t(b.size() - 2));
    return b;
}

}

void WwWriteStyleSheet(TDocWriteState& w)
{
    TStyleList* styles = w.Doc->StyleList;
    const int count = styles ? styles->Count() : 0;
    std::vector<TWwBuf> entries(size_t(w.Cstd));
    for (int i = 0; i < count; ++i) {
        const TStyle& s = *styles->Style(i);
        // The style's own values: what it sets over its base, also a value equal to the base's.
        TCharFormat cf = s.CharFormat;
        TParFormat pf = s.ParFormat;
        if (s.BasedOn < 0 || s.BasedOn >= count || s.BasedOn == i) {
            // A reader starts a style without base from the reference formats: what the style
            // has from the defaults and differs from them is written too.
            TCharFormat rcf;
            TParFormat rpf;
            ResolveStyleFormats(s, &rcf, &rpf, 0);
            for (int k = 0; k < CharPropCount; ++k)
                if (cf[k] == PropUndefined && rcf[k] != PropUndefined && rcf[k] != RefCharFormat[k]) cf[k] = rcf[k];
            for (int k = 0; k < ParPropCount; ++k) {
                if (k == ppStyle || k == ppList || k == ppListLevel || k == ppTabs || !IsParAttrUndefined(pf, k)) continue;
                if (!IsParAttrUndefined(rpf, k) && (IsParAttrUndefined(DocRefParFormat, k) ||
                                                    GetParAttr(rpf, k) != GetParAttr(DocRefParFormat, k)))
                    CopyParAttr(pf, k, rpf);
            }
        }
        cf[cpCharStyle] = PropUndefined;
        SetParAttrUndefined(pf, ppStyle);
        TWwBuf papx, chpx;
        const int32_t istd = w.Istd[size_t(i)];
        WwPut16(papx, uint32_t(istd));
        WwEncodePapx(w, pf, papx, true, nullptr, i);
        WwEncodeChpx(w, cf, chpx);
        const uint32_t sti = s.BuiltInId >= 0 && s.BuiltInId <= 90 ? uint32_t(s.BuiltInId) | 0x4000u : 0x0FFEu;
        const uint32_t base = s.BasedOn >= 0 && s.BasedOn < count && s.BasedOn != i ? uint32_t(w.Istd[size_t(s.BasedOn)]) : 0x0FFFu;
        const uint32_t next = s.NextStyle >= 0 && s.NextStyle < count ? uint32_t(w.Istd[size_t(s.NextStyle)]) : uint32_t(istd);
        entries[size_t(istd)] = BuildStd(sti, 1, base, 2, next, s.Name, &papx, chpx);
    }
    // The temporary character styles.
    {
        TWwBuf none;
        entries[10] = BuildStd(65 | 0x4000u, 2, 0x0FFF, 1, 10, u"Default Paragraph Font", nullptr, none);
        for (int note = 0; note < 2; ++note) {
            TWwBuf chpx;
            const bool saved = w.InNoteRef;
            w.InNoteRef = false;
            WwEncodeChpx(w, w.Doc->NoteMarkFormat[note], chpx);
            w.InNoteRef = saved;
            entries[size_t(11 + note)] = BuildStd(uint32_t(note == 0 ? 38 : 42) | 0x4000u, 2, 10, 1, uint32_t(11 + note),
                                                  note == 0 ? u"Footnote Reference" : u"Endnote Reference", nullptr, chpx);
        }
    }
    TWwBuf& t = w.Table;
    const int32_t at = int32_t(t.size());
    WwPut16(t, 20);
    WwPut16(t, uint32_t(w.Cstd));
    WwPut16(t, 10);
    WwPut16(t, 1);
    WwPut16(t, 105);
    WwPut16(t, 15);
    WwPut16(t, 3);
    WwPut16(t, 0), WwPut16(t, 0), WwPut16(t, 0);
    WwPut16(t, 0);
    for (const TWwBuf& e : entries) {
        if (e.empty()) {
            if (t.size() & 1) t.push_back(0);
            WwPut16(t, 0);
        } else {
            t.insert(t.end(), e.begin(), e.end());
        }
    }
    w.SetFibPair(1, at, int32_t(t.size()) - at);
}

// ---- fonts ---------------------------------------------------------------------------------

namespace {

// The font a SYMBOL field names with \f.
std::u16string SymbolFieldFont(const std::u16string& instruction)
{
    const size_t f = instruction.find(u"\\f");
    if (f == std::u16string::npos) return {};
    size_t i = f + 2;
    while (i < instruction.size() && instruction[i] == u' ') ++i;
    if (i < instruction.size() && instruction[i] == u'"') {
        const size_t end = instruction.find(u'"', i + 1);
        return instruction.substr(i + 1, end == std::u16string::npos ? std::u16string::npos : end - i - 1);
    }
    size_t end = instruction.find(u' ', i);
    return instruction.substr(i, end == std::u16string::npos ? std::u16string::npos : end - i);
}

}

void WwAssignFontNumbers(TDocWriteState& w)
{
    if (!w.S.ResourcesMarked) MarkUsedResources(w.S);
    auto add = [&](int32_t handle) {
        if (handle < 0 || w.FontNumbers.count(handle)) return;
        w.FontNumbers.emplace(handle, int32_t(w.FontOrder.size()));
        w.FontOrder.push_back(handle);
    };
    add(FindRegFontHandle(u"Times New Roman", 0));
    add(FindRegFontHandle(u"Symbol", 0));
    for (int32_t p = 0; p < w.Doc->ParCount(); ++p) {
        const TPar* par = w.Doc->Par(p);
        if (!(par->Flags & pfMarkers) && (par->Flags & pfTidy)) continue;
        const uint8_t* d = par->Content.Data();
        const int32_t n = par->Content.Length();
        for (int32_t i = 0; i + 1 < n;) {
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
                if (TPar::CodeOf(d + i) == icMarkStart)
                    if (TField* f = FieldOfHandle(TPar::ArgOf(d + i)); f && f->Kind == mkField && f->FieldType == ftSymbol) {
                        const std::u16string name = SymbolFieldFont(f->Text);
                        if (!name.empty()) add(FindRegFontHandle(name, -1));
                    }
                i += InlineCodeSize;
            } else {
                i += 2;
            }
        }
    }
    for (const auto& [handle, mask] : w.S.UsedFonts) add(handle);
}

void WwWriteFontTable(TDocWriteState& w)
{
    TWwBuf& t = w.Table;
    const int32_t at = int32_t(t.size());
    WwPut16(t, uint32_t(w.FontOrder.size()));
    WwPut16(t, 0);
    for (int32_t handle : w.FontOrder) {
        std::u16string name;
        bool symbol = false;
        if (!GetRegFontInfo(handle, name, symbol)) name = u"Times New Roman";
        if (int32_t(name.size()) > MaxFontNameLength) name.resize(size_t(MaxFontNameLength));
        WwPut8(t, uint32_t(41 + 2 * name.size()));
        WwPut8(t, 0);
        WwPut16(t, 0);
        WwPut8(t, symbol ? 2 : 0);
        WwPut8(t, 0);
        t.insert(t.end(), 10 + 24, 0);
        for (char16_t c : name) WwPut16(t, c);
        WwPut16(t, 0);
    }
    w.SetFibPair(15, at, int32_t(t.size()) - at);
}
