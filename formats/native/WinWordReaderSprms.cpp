// Sprms of both generations decoded into the reader's paragraph, row,
// character and section records. Word 6 opcodes are first translated to
// their Word 97 counterparts, so one decoder serves both; where the operand
// differs between the generations the form is tested where it is read.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "foundation/Lists.h"
#include "formats/native/DocLoader.h"
#include "formats/native/WinWordReaderState.h"

namespace {

// Word 6 opcode -> Word 97 opcode of the same meaning (0: none). Opcodes that exist only in
// the 6 form map to 0x1000 + the 6 opcode.
uint16_t Map6To97(uint8_t op)
{
    switch (op) {
    case 2: return 0x4600;
    case 5: return 0x2403;
    case 7: return 0x2405;
    case 8: return 0x2406;
    case 9: return 0x2407;
    case 12: return 0x1000 + 12;
    case 13: return 0x1000 + 13;
    case 14: return 0x240C;
    case 15: return 0xC60D;
    case 16: return 0x840E;
    case 17: return 0x840F;
    case 19: return 0x8411;
    case 20: return 0x6412;
    case 21: return 0xA413;
    case 22: return 0xA414;
    case 23: return 0xC615;
    case 24: return 0x2416;
    case 25: return 0x2417;
    // These Word 6 forms have no shared decoder, so they stay apart above 0x1000: 38 becomes
    // 0x1026 and is read there with DecodeBrc6.
    case 38: case 39: case 40: case 41: case 42: return uint16_t(0x1000 + op);
    case 44: return 0x242A;
    case 46: return 0x442C;
    case 47: return 0x1000 + 47;
    case 49: return 0x842F;
    case 51: return 0x2431;
    case 65: return 0x0800;
    case 68: return 0x6A03;
    case 71: return 0x0806;
    case 74: return 0x6A09;
    case 75: return 0x080A;
    case 80: return 0x4A30;
    // Seven consecutive opcodes land on seven consecutive ones, so 88 gives 0x0835 + 3 = 0x0838,
    // the outline toggle.
    case 85: case 86: case 87: case 88: case 89: case 90: case 91: return uint16_t(0x0835 + (op - 85));
    case 93: return 0x4A4F;
    case 94: return 0x2A3E;
    case 96: return 0x8840;
    case 97: return 0x486D;
    case 98: return 0x2A42;
    case 99: return 0x4A43;
    case 101: return 0x4845;
    case 104: return 0x2A48;
    case 107: return 0x484B;
    case 117: return 0x0855;
    case 118: return 0x0856;
    case 120: return 0xCE01;
    case 136: return 0xF203;
    case 137: return 0xF204;
    case 138: return 0x3005;
    case 142: return 0x3009;
    case 143: return 0x300A;
    case 144: return 0x500B;
    case 145: return 0x900C;
    case 147: return 0x300E;
    case 150: return 0x3011;
    case 151: return 0x3012;
    case 152: return 0x3013;
    case 153: return 0x1000 + 153;
    case 154: return 0x5015;
    case 155: return 0x9016;
    case 156: return 0xB017;
    case 157: return 0xB018;
    case 158: return 0x3019;
    case 160: return 0x501B;
    case 161: return 0x501C;
    case 162: return 0x301D;
    case 164: return 0xB01F;
    case 165: return 0xB020;
    case 166: return 0xB021;
    case 167: return 0xB022;
    case 168: return 0x9023;
    case 169: return 0x9024;
    case 182: return 0x5400;
    case 183: return 0x9601;
    case 184: return 0x9602;
    case 185: return 0x3403;
    case 186: return 0x3404;
    case 187: return 0xD605;
    case 189: return 0x9407;
    case 190: return 0xD608;
    case 191: return 0xD609;
    case 194: return 0x7621;
    case 195: return 0x5622;
    case 196: return 0x7623;
    // Zero makes ApplyGrpprl step over the sprm by its length without applying it.
    default: return 0;
    }
}

// One sprm: its opcode (97 numbering) and operand.
struct TSprm {
    uint16_t Op = 0;
    const uint8_t* A = nullptr;   // operand (after the count of variable sprms)
    int32_t N = 0;                // operand bytes
    // A read past the operand yields 0, so the decoders may ask for any offset of a short sprm. A
    // field that matters when absent needs its own test of N.
    uint8_t U8(int i) const { return i >= 0 && i < N ? A[i] : 0; }
    uint16_t U16(int i) const { return i >= 0 && i + 2 <= N ? uint16_t(A[i] | A[i + 1] << 8) : 0; }
    int16_t I16(int i) const { return int16_t(U16(i)); }
    // The two halves are checked separately: with only two bytes present the low half is kept and
    // the high half reads as 0.
    uint32_t U32(int i) const { return uint32_t(U16(i)) | uint32_t(U16(i + 2)) << 16; }
    // The operand of a fixed-size sprm as a signed value of its width.
    int32_t Value() const
    {
        // The width comes from the operand size, so FF is -1 in one byte and FF FF is -1 in two.
        // Sizes other than 1 to 4 give 0.
        switch (N) {
        case 1: return int8_t(A[0]);
        case 2: return I16(0);
        case 3: return int32_t(A[0] | A[1] << 8 | A[2] << 16);
        case 4: return int32_t(U32(0));
        default: return 0;
        }
    }
    int32_t UValue() const
    {
        // Differs from Value only for one and two bytes: FF FF is 65535 here and -1 there.
        switch (N) {
        case 1: return A[0];
        case 2: return U16(0);
        default: return Value();
        }
    }
};


// ---- paragraph -----------------------------------------------------------------------

TStyleList* DocStyleList(TWwReader& r)
{
    // The list is created on first use and stored in the document, so later callers share the same
    // one and need no null test.
    TDoc& doc = *r.L.Doc;
    if (!doc.StyleList) doc.StyleList = new TStyleList(&doc);
    return doc.StyleList;
}

// Only the low byte of the operand takes part in the toggle mapping.
void SetToggleParAttr(TParFormat& f, int prop, int32_t v) { SetParAttr(f, prop, MapToggleValue(v & 0xFF)); }

void SetParBorder(TWwReader& r, int sprmIndex, const TBorder& b)
{
    // Order of the sprms: top, left, bottom, right, between.
    static const int Slot[5] = {bdTop, bdLeft, bdBottom, bdRight, bdBetween};
    // One side is filled per sprm. The paragraph gets its border index in ReadPapx after the whole
    // grpprl has been walked, which is why the sides gather in r.Borders and BordersSeen records
    // that there is something to convert.
    TBorder& t = r.Borders.B[Slot[sprmIndex]];
    t.Width = b.Width;
    t.Style = b.Style;
    t.Color = b.Color;
    t.Spacing = b.Spacing;
    r.BordersSeen = true;
}

// Tab stops of a paragraph or style record (sprmPChgTabsPapx and sprmPChgTabs).
void ApplyTabs(TWwReader& r, const TSprm& s, TParFormat& f, bool styleMode, bool withClose)
{
    // The reader's table is scratch space: it is loaded with the inherited stops, edited by the
    // sprm's deletions and additions, and then exchanged for an index in the tab manager. Nothing
    // may rely on its contents between calls.
    TTabTable& tabs = r.Tabs;
    auto copyTable = [&](int index) {
        tabs.Clear();
        // Index 0 and indexes outside the manager mean no stops, so the table is left empty.
        if (index <= 0 || index >= TabManager().Count()) return;
        const TTabTable* t = TabManager().Table(index);
        for (int i = 0; i < t->Count(); ++i) AddTabStopWord(tabs, t->Stop(i));
    };
    // A style record changes the stops of its base style, so r.CurrentBaseStyle must be set before
    // the style's sprms are applied. Without a valid base the edit starts from an empty table.
    if (styleMode) {
        TStyleList* list = DocStyleList(r);
        int index = 0;
        if (r.CurrentBaseStyle >= 0 && r.CurrentBaseStyle < list->Count())
            index = GetParAttr(list->Style(r.CurrentBaseStyle)->ParFormat, ppTabs);
        copyTable(WwDefined(index) ? index : 0);
    } else if (!withClose) {
        // The stops of the paragraph's style are the starting point here. Those already in f serve
        // only when the style has none of its own, and an undefined style starts from nothing.
        int32_t style = GetParAttr(f, ppStyle);
        if (!WwDefined(style)) {
            tabs.Clear();
        } else {
            TStyleList* list = DocStyleList(r);
            int32_t own = style >= 0 && style < list->Count() ? GetParAttr(list->Style(style)->ParFormat, ppTabs) : 0;
            if (WwDefined(own) && own > 0) copyTable(own);
            else copyTable(WwDefined(GetParAttr(f, ppTabs)) ? GetParAttr(f, ppTabs) : 0);
        }
    } else {
        // The form with tolerances edits whatever stops the paragraph has at this moment, so its
        // place among the sprms matters.
        copyTable(WwDefined(GetParAttr(f, ppTabs)) ? GetParAttr(f, ppTabs) : 0);
    }
    int at = 0;
    // Layout: a deletion count, the positions to delete, with withClose as many tolerances, an
    // addition count, the positions to add, and one descriptor byte for each. Without tolerances,
    // one deletion and two additions take 1 + 2 + 1 + 4 + 2 = 10 bytes, with the descriptors at
    // offset 8.
    const int cDel = s.U8(at++);
    const int delAt = at;
    at += 2 * cDel;
    const int closeAt = at;
    if (withClose) at += 2 * cDel;
    for (int i = 0; i < cDel; ++i) {
        const int32_t d = s.I16(delAt + 2 * i);
        if (withClose) {
            const int32_t c = s.I16(closeAt + 2 * i);
            // Runs backwards because Delete moves the later stops down.
            for (int k = tabs.Count() - 1; k >= 0; --k) {
                int32_t pos = TabPosition(tabs.Stop(k));
                // Both ends count: position 720 with tolerance 25 removes the stops from 695 to
                // 745.
                if (pos >= d - c && pos <= d + c) tabs.Delete(k);
            }
        } else {
            // Clamped like the positions added below, so that a stop stored at the minimum can
            // still be found and removed.
            RemoveTabStop(tabs, std::max(d, MinTabPosition));
        }
    }
    const int cAdd = s.U8(at++);
    const int addAt = at, tbdAt = at + 2 * cAdd;
    // The descriptors come last, so testing their offset also proves that the position was
    // present; a cut-off operand ends the additions.
    for (int i = 0; i < cAdd && tbdAt + i < s.N; ++i) {
        const int32_t pos = std::max<int32_t>(s.I16(addAt + 2 * i), MinTabPosition);
        const uint8_t tbd = s.U8(tbdAt + i);
        int kind = tbd & 7;
        // Kind 6 adds no stop and leaves one already at that position alone, because the removal
        // comes after this test.
        if (kind == 6) continue;
        // Kinds 5 and 7 become 0.
        if (kind > 4) kind = 0;
        // The low three bits are the kind and the next three the leader: 0x0A is kind 2 with
        // leader 1. Leader values of 4 and up, which have bit 0x20 set, become 3.
        const int leader = (tbd & 0x20) ? 3 : (tbd >> 3) & 7;
        // Removing first lets the new kind and leader replace an old stop at the same place
        // instead of doubling it.
        RemoveTabStop(tabs, pos);
        if (tabs.Count() < 50) AddTabStop(tabs, std::min(pos, TabRightLimit), kind, std::min(leader, 3));
    }
    SortTabStops(tabs);
    // The paragraph holds only an index into the shared tables, so a table is not edited in place
    // but looked up or added anew.
    SetParAttr(f, ppTabs, TabManager().FindOrAdd(tabs));
}

// sprmPIlfo: the list whose override numbers name ilfo - 1.
void ApplyListToParagraph(TWwReader& r, int32_t ilfo, TParFormat& f)
{
    // The number counts from 1: ilfo 3 uses ListByLfo[2]. Zero or a number past the table leaves
    // the paragraph as it is.
    if (ilfo <= 0 || ilfo > int32_t(r.ListByLfo.size())) return;
    {
        auto* list = static_cast<TAutoList*>(r.ListByLfo[size_t(ilfo - 1)]);
        if (!list) return;
        // The level is read from what earlier sprms stored, so a level sprm has to come before the
        // list sprm to choose the formats copied here. An undefined level counts as 0.
        int32_t level = GetParAttr(f, ppListLevel);
        if (!WwDefined(level) || level < 0) level = 0;
        level = std::min(level, ListLevelCount - 1);
        const TParFormat& lf = list->Levels[level].ParFormat;
        for (int p = 0; p < ParPropCount; ++p) {
            // Attributes the level defines overwrite the paragraph's, and sprms later in the
            // grpprl can overwrite them again. Level and table membership belong to the paragraph,
            // and tabs are merged separately below.
            if (p == ppListLevel || p == ppInTable || p == ppTabs || IsParAttrUndefined(lf, p)) continue;
            CopyParAttr(f, p, lf);
        }
        // The paragraph's stops go in first and HasTabStop refuses a second one at the same
        // position, so the paragraph wins over the list level where both have a stop.
        if (!IsParAttrUndefined(lf, ppTabs) && GetParAttr(lf, ppTabs) > 0) {
            TTabTable tabs;
            auto add = [&](int index) {
                if (index <= 0 || index >= TabManager().Count()) return;
                const TTabTable* t = TabManager().Table(index);
                for (int k = 0; k < t->Count(); ++k)
                    if (!HasTabStop(tabs, TabPosition(t->Stop(k)))) AddTabStopWord(tabs, t->Stop(k));
            };
            int32_t own = GetParAttr(f, ppTabs);
            if (WwDefined(own)) add(own);
            add(GetParAttr(lf, ppTabs));
            SortTabStops(tabs);
            SetParAttr(f, ppTabs, TabManager().FindOrAdd(tabs));
        }
        SetParAttr(f, ppList, list->Handle);
        return;
    }
}

// Word 6 numbering (sprmPAnld): a one-level list made from the ANLD.
void ApplyAnld(TWwReader& r, const TSprm& s, TParFormat& f)
{
    // SkipNextNumbering is set by opcode 13 with value 12. Twelve bytes are the least that reach
    // through the start number at offset 10.
    if (r.SkipNextNumbering || s.N < 12) return;
    // Each numbered paragraph record that gets here makes its own list; no search is made for an
    // equal one.
    auto* list = NewAutoList();
    int32_t level = GetParAttr(f, ppListLevel);
    if (!WwDefined(level) || level < 0 || level >= ListLevelCount) level = 0;
    TListLevel& lv = list->Levels[level];
    // ANLD: nfc, text lengths, two flag bytes, underline and colour, ftc, hps, iStartAt.
    lv.NumberStyle = s.U8(0);
    const uint8_t cxchBefore = s.U8(1), cxchAfter = s.U8(2);
    const uint8_t flags = s.U8(3), flags2 = s.U8(4), kulIco = s.U8(5);
    // Two bits allow 3, which is brought down to 2.
    lv.Alignment = uint8_t(std::min(flags & 3, 2));
    lv.IncludePrevious = (flags >> 2) & 1;
    // One bit says whether an attribute is given and a bit in flags2 gives its value. With flags
    // 0x10, a flags2 of 0x08 turns bold on and a flags2 of 0 turns it off explicitly; without 0x10
    // bold stays undefined and is left to the surrounding format.
    SetCharFormatUndefined(lv.NumberFormat);
    if (flags & 0x10) lv.NumberFormat[cpBold] = (flags2 >> 3) & 1;
    if (flags & 0x20) lv.NumberFormat[cpItalic] = (flags2 >> 4) & 1;
    if (flags & 0x40) lv.NumberFormat[cpSmallCaps] = (flags2 >> 5) & 1;
    if (flags & 0x80) lv.NumberFormat[cpAllCaps] = (flags2 >> 6) & 1;
    if (flags2 & 0x01) lv.NumberFormat[cpStrike] = (flags2 >> 7) & 1;
    // The byte is shared: the low three bits are the underline, the upper five the colour, so 0x31
    // is underline 1 and colour 6.
    if (flags2 & 0x02) lv.NumberFormat[cpUnderline] = kulIco & 7;
    const int ico = kulIco >> 3;
    // Colour numbers above 16 leave the colour undefined, as an unknown font index or a zero size
    // does for those properties below.
    if (ico < 17) lv.NumberFormat[cpColor] = IcoColor(ico);
    const int32_t ftc = s.U16(6);
    if (ftc < int32_t(r.Fonts.size())) lv.NumberFormat[cpFont] = r.Fonts[size_t(ftc)];
    const int32_t hps = s.U16(8);
    if (hps != 0) lv.NumberFormat[cpSize] = hps;
    lv.Start = s.U16(10);
    // rgxch: 32 characters after 20 bytes of settings.
    const int textAt = 20;
    // The two texts adjoin: with lengths 1 and 1 the text before the number is byte 20 and the
    // text after it byte 21. A length larger than the operand stops at its end.
    for (int i = 0; i < cxchBefore && textAt + i < s.N; ++i) lv.WriterText1.push_back(char(s.U8(textAt + i)));
    for (int i = 0; i < cxchAfter && textAt + cxchBefore + i < s.N; ++i)
        lv.WriterText2.push_back(char(s.U8(textAt + cxchBefore + i)));
    // A lone zero character as the text after the number is replaced by a full stop.
    if (lv.WriterText2.size() == 1 && lv.WriterText2[0] == 0) lv.WriterText2 = ".";
    // The level takes over the indents the paragraph has at this point; indent sprms that follow
    // change the paragraph but not the list.
    SetParFormatUndefined(lv.ParFormat);
    CopyParAttr(lv.ParFormat, ppFirstIndent, f);
    CopyParAttr(lv.ParFormat, ppLeftIndent, f);
    list->Simple = level == 0 ? 1 : 0;
    // The list joins the document's collection first, and the paragraph then refers to it by
    // handle alone.
    r.L.Doc->Lists->Add(list);
    SetParAttr(f, ppList, list->Handle);
}

// The range is half-open. Clamping lim is enough to keep the callers' indexes inside the cell
// arrays, since a first at or beyond it makes their loops empty.
void CellRange(const TSprm& s, int& first, int& lim, const TWwTap& t)
{
    first = s.U8(0);
    lim = std::min<int>(s.U8(1), WwMaxCells);
    (void)t;
}

// The size picks the border form: 2 bytes for Word 6, 4 for the older Word 97 form, otherwise 8.
// Bytes missing from the operand are read as 0.
TBorder BrcAt(const TWwReader& r, const TSprm& s, int at, int size)
{
    if (size == 2) return DecodeBrc6(s.U16(at));
    if (size == 4) return DecodeBrc80(s.U32(at));
    uint8_t b[8] = {};
    for (int i = 0; i < 8; ++i) b[i] = s.U8(at + i);
    (void)r;
    return DecodeBrc(b);
}

// The low five bits are the foreground, the next five the background and the rest the pattern.
// Pattern 1 is solid and shows the foreground, so 0x0406 gives colour 6; other patterns are
// reduced to the background, so 0x00C0 also gives colour 6.
int32_t ShdColor(uint16_t shd)
{
    const int ipat = shd >> 10;
    return IcoColor(ipat == 1 ? (shd & 0x1F) : ((shd >> 5) & 0x1F));
}

// A non-zero top byte means automatic colour; otherwise the low 24 bits are the colour itself.
int32_t Colorref(uint32_t cv) { return (cv & 0xFF000000u) ? ColorAuto : int32_t(cv & 0xFFFFFF); }

// Cell boundaries stay within what twips of a page can mean, however many sprms move them.
int32_t Shifted(int32_t v, int64_t delta) { return int32_t(std::clamp<int64_t>(v + delta, -0x3FFFFFFF, 0x3FFFFFFF)); }

// Sprms edit the row record in the order they occur, each on top of the last. Cell i lies between
// Bound[i] and Bound[i + 1], so a row of n cells has n + 1 boundaries. The helpers read an
// undefined gap or count as 0, and the count is clamped so that it can index the arrays.
void ApplyTableSprm(TWwReader& r, const TSprm& s, TWwTap& t)
{
    auto gap = [&] { return WwDefined(t.GapHalf) ? t.GapHalf : 0; };
    auto count = [&] { return WwDefined(t.CellCount) ? std::clamp(t.CellCount, 0, WwMaxCells) : 0; };
    switch (s.Op) {
    case 0x5400: t.Jc = s.U8(0); break;
    // The operand is where the text of the first cell starts, half a gap inside its boundary. With
    // Bound[0] at -108, a half gap of 108 and the value 720, the whole row moves by 720 and
    // Bound[0] becomes 612, so that 612 + 108 = 720.
    case 0x9601: {
        const int32_t b0 = WwDefined(t.Bound[0]) ? t.Bound[0] : 0;
        const int64_t delta = int64_t(s.Value()) - gap() - b0;
        for (int i = 0; i <= count(); ++i)
            if (WwDefined(t.Bound[i])) t.Bound[i] = Shifted(t.Bound[i], delta);
        break;
    }
    // Only the first boundary moves, so that its text edge stays put: when the half gap goes from
    // 108 to 70, a Bound[0] of -108 becomes -70 and the sum remains 0.
    case 0x9602: {
        const int32_t old = gap();
        t.GapHalf = s.Value();
        if (WwDefined(t.Bound[0])) t.Bound[0] = Shifted(t.Bound[0], int64_t(old) - t.GapHalf);
        break;
    }
    case 0x3403: t.CantSplit = s.U8(0); break;
    case 0x3404: t.Header = s.U8(0); break;
    case 0x9407: t.Height = s.Value(); break;
    // The operand holds the cell count, one boundary more than that, and then the cell
    // descriptors. For two cells the boundaries are at offsets 1, 3 and 5 and the descriptors
    // begin at 7. A boundary that is cut off becomes undefined.
    case 0xD608: {
        const int n = std::min<int>(s.U8(0), WwMaxCells);
        t.CellCount = n;
        int at = 1;
        for (int i = 0; i <= n; ++i, at += 2) t.Bound[i] = at + 2 <= s.N ? s.I16(at) : WwUndefined;
        const int tcSize = r.Is97 ? 20 : 10;
        // Descriptors may be fewer than the cells; a cell without a complete one keeps what it
        // had.
        for (int i = 0; i < n && at + tcSize <= s.N; ++i, at += tcSize) {
            TWwCell& c = t.Cells[i];
            if (r.Is97) {
                const uint16_t grf = s.U16(at);
                c.Merged = (grf >> 5) & 1;
                c.MergeStart = (grf >> 6) & 1;
                c.VertAlign = (grf >> 7) & 3;
                c.RelWidth = ((grf >> 14) & 3) == 1;
                // The four borders follow 4 bytes of other settings in Word 97 and 2 bytes in Word
                // 6, which makes up the 20 and 10 bytes of a descriptor.
                for (int k = 0; k < 4; ++k) c.Brc[k] = BrcAt(r, s, at + 4 + 4 * k, 4);
            } else {
                for (int k = 0; k < 4; ++k) c.Brc[k] = BrcAt(r, s, at + 2 + 2 * k, 2);
            }
        }
        break;
    }
    case 0xD605:
        for (int k = 0; k < 6; ++k) t.RowBrc[k] = r.Is97 ? BrcAt(r, s, 4 * k, 4) : BrcAt(r, s, 2 * k, 2);
        break;
    // The same six row borders in the 8-byte form; when both sprms occur, the later one wins.
    case 0xD613:
        for (int k = 0; k < 6; ++k) t.RowBrc[k] = BrcAt(r, s, 8 * k, 8);
        break;
    case 0xD609:
        for (int i = 0; i < std::min(s.N / 2, WwMaxCells); ++i) t.CellShading[i] = ShdColor(s.U16(2 * i));
        break;
    // Ten bytes per cell: two colours and a pattern. As in ShdColor, pattern 1 takes the first
    // colour and others the second. Cells beyond the operand keep their shading.
    case 0xD612:
        for (int i = 0; i < std::min(s.N / 10, WwMaxCells); ++i) {
            const int at = 10 * i;
            t.CellShading[i] = Colorref(s.U16(at + 8) == 1 ? s.U32(at) : s.U32(at + 4));
        }
        break;
    case 0xD660:
        if (s.N >= 10) t.Shading = Colorref(s.U16(8) == 1 ? s.U32(0) : s.U32(4));
        break;
    // The four opcodes are consecutive, so their distance from 0xD61A is the border index. Only
    // the colour changes; width and style stay as an earlier 0xD608 left them.
    case 0xD61A: case 0xD61B: case 0xD61C: case 0xD61D: {
        const int side = s.Op - 0xD61A;
        for (int i = 0; i < std::min(s.N / 4, WwMaxCells); ++i) t.Cells[i].Brc[side].Color = Colorref(s.U32(4 * i));
        break;
    }
    case 0xD662:
        for (int i = 0; i < std::min(s.N / 4, WwMaxCells); ++i)
            for (int k = 0; k < 4; ++k) {
                // One byte for each side of each cell; border styles above 27 are replaced by
                // style 1.
                int32_t style = s.U8(4 * i + k);
                t.Cells[i].Brc[k].Style = style > 27 ? 1 : style;
            }
        break;
    case 0xD62B: {
        const int i = s.U8(0);
        const int flags = s.U8(1);
        // The index is a byte from the file and can exceed the cell arrays.
        if (i >= WwMaxCells) break;
        // Both marks together mean the first cell of a merged group, Merged alone a cell that
        // continues it. A flag value of 2 changes nothing.
        if (flags == 0) t.Cells[i].Merged = t.Cells[i].MergeStart = 0;
        else if (flags == 1) t.Cells[i].Merged = 1, t.Cells[i].MergeStart = 0;
        else if (flags == 3) t.Cells[i].Merged = t.Cells[i].MergeStart = 1;
        break;
    }
    case 0xD62C: {
        int first, lim;
        CellRange(s, first, lim, t);
        for (int i = first; i < lim; ++i) t.Cells[i].VertAlign = s.U8(2);
        break;
    }
    case 0xD632:
    case 0xD634: {
        int first, lim;
        CellRange(s, first, lim, t);
        const uint8_t grf = s.U8(2);
        const int32_t w = s.I16(4);
        // Bits 1 top, 2 left, 4 bottom, 8 right; the record keeps left, top, right, bottom.
        static const int Slot[4] = {1, 0, 3, 2};
        // The row default ignores the cell range, while 0xD632 sets the cells from first up to
        // lim. A mask of 0x0A has bits 1 and 3 set and so writes slots 0 and 2, left and right.
        if (s.Op == 0xD634) {
            for (int k = 0; k < 4; ++k)
                if (grf & (1 << k)) t.DefPadding[Slot[k]] = w;
        } else {
            for (int i = first; i < lim; ++i)
                for (int k = 0; k < 4; ++k)
                    if (grf & (1 << k)) t.Padding[i][Slot[k]] = w;
        }
        break;
    }
    // The number counts as a width only when the first byte is 2. Other values store 0, which,
    // unlike undefined, records that the sprm was there.
    case 0xF614: t.Width = s.U8(0) == 2 ? s.I16(1) : 0; break;
    // Inserts ctc cells of width w before cell at. With boundaries 0, 1000, 2000, one cell of
    // width 500 inserted at 1 gives 0, 1000, 1500, 2500.
    case 0x7621: {
        const int at = s.U8(0), ctc = s.U8(1);
        const int32_t w = s.I16(2);
        const int n = count();
        // An index equal to the cell count appends at the end of the row; a larger one is ignored.
        if (at > n || ctc == 0) break;
        const int add = std::min(ctc, WwMaxCells - n);
        if (add <= 0) break;
        // Goes from the right end down so that no boundary or cell is overwritten before it has
        // been moved.
        for (int i = n; i >= at; --i) {
            if (i + add <= WwMaxCells) t.Bound[i + add] = WwDefined(t.Bound[i]) ? Shifted(t.Bound[i], int64_t(add) * w) : WwUndefined;
            if (i < n && i + add < WwMaxCells) t.Cells[i + add] = t.Cells[i];
        }
        const int32_t start = WwDefined(t.Bound[at]) ? t.Bound[at] : 0;
        for (int k = 0; k < add; ++k) {
            t.Bound[at + k + 1] = Shifted(start, int64_t(k + 1) * w);
            TWwCell& c = t.Cells[at + k];
            c = TWwCell{};
            // New cells are marked undefined as in SetParRecordUndefined, because a
            // default-constructed cell does not by itself say that nothing was set.
            c.Merged = c.MergeStart = c.VertAlign = c.RelWidth = WwUndefined;
        }
        t.CellCount = n + add;
        break;
    }
    // Deletes the cells from first up to lim and closes the gap. With boundaries 0, 1000, 1500,
    // 2500, deleting cell 1 removes a width of 500 and leaves 0, 1000, 2000.
    case 0x5622: {
        const int n = count();
        const int first = std::min<int>(s.U8(0), n), lim = std::clamp<int>(s.U8(1), first, n);
        const int del = lim - first;
        if (del <= 0) break;
        const int64_t width = WwDefined(t.Bound[lim]) && WwDefined(t.Bound[first]) ? int64_t(t.Bound[lim]) - t.Bound[first] : 0;
        // Goes upwards, since each source lies to the right of its target.
        for (int i = first; i + del <= n; ++i) {
            t.Bound[i] = WwDefined(t.Bound[i + del]) ? Shifted(t.Bound[i + del], -width) : WwUndefined;
            if (i + del < n) t.Cells[i] = t.Cells[i + del];
        }
        t.Bound[first] = first > 0 || WwDefined(t.Bound[first]) ? t.Bound[first] : WwUndefined;
        t.CellCount = n - del;
        break;
    }
    // Gives each cell from first up to lim the width w and moves the rest of the row along. With
    // boundaries 0, 1000, 2000, 3000 and width 600 for cells 0 and 1, the result is 0, 600, 1200,
    // 2200; cell 2 keeps its width of 1000.
    case 0x7623: {
        const int n = count();
        const int first = std::min<int>(s.U8(0), n), lim = std::clamp<int>(s.U8(1), first, n);
        const int32_t w = s.I16(2);
        int64_t shift = 0;
        for (int i = first; i < lim; ++i) {
            const int32_t left = WwDefined(t.Bound[i]) ? t.Bound[i] : 0;
            const int32_t old = WwDefined(t.Bound[i + 1]) ? t.Bound[i + 1] : left;
            t.Bound[i + 1] = Shifted(left, w);
            // Left is the boundary already moved by the previous pass, so the last difference is
            // the total shift: 1200 - 2000 = -800 in that example.
            shift = int64_t(t.Bound[i + 1]) - old;
        }
        for (int i = lim + 1; i <= n; ++i)
            if (WwDefined(t.Bound[i])) t.Bound[i] = Shifted(t.Bound[i], shift);
        break;
    }
    default: break;
    }
}

// Replaces the character codes of the paragraph in progress by those of a style (sprmPIstd).
void ReplaceParagraphCharCodes(TWwReader& r, int style)
{
    // An index outside the list leaves the paragraph untouched. Past that test r.L.CurPar has to
    // be set.
    TStyleList* list = DocStyleList(r);
    if (style < 0 || style >= list->Count()) return;
    TPar* par = r.L.CurPar;
    TMemory kept;
    // This points into the buffer that is cleared further down, so what survives is copied to kept
    // before that.
    const uint8_t* d = par->Content.Data();
    const int32_t n = par->Content.Length();
    for (int32_t o = 0; o < n;) {
        const int32_t size = TPar::ItemSize(d, n, o);
        if (size == 0) break;
        // Codes for properties below cpLanguage are dropped; text, language codes and other items
        // keep their order.
        const bool drop = size == InlineCodeSize && TPar::CodeOf(d + o) < cpLanguage;
        if (!drop) kept.AddData(d + o, size);
        o += size;
    }
    TCharFormat cf;
    ResolveStyleFormats(*list->Style(style), &cf, nullptr, rsKeepLanguage);
    TMemory head;
    // The style's codes cover the same range of properties as those dropped, and they go in front
    // so that they apply from the first character.
    for (int p = 0; p < cpLanguage; ++p)
        if (WwDefined(cf[p])) AppendFormatCode(head, uint8_t(p), cf[p]);
    head.AddMemory(&kept);
    par->Content.Clear();
    par->Content.AddMemory(&head);
    // The bytes were changed directly, so the paragraph is told once the new content is complete.
    par->ContentChanged();
}

// Results go to three places: attributes to rec.F, borders to r.Borders until ReadPapx stores
// them, and row data to rec.Tap. An opcode without a case here is offered to ApplyTableSprm, which
// ignores those it does not know.
void ApplyParagraphSprm(TWwReader& r, const TSprm& s, TWwParRecord& rec, bool styleMode)
{
    TParFormat& f = rec.F;
    switch (s.Op) {
    case 0x4600: {
        const int32_t id = r.Is97 ? s.U16(0) : s.U8(0);
        if (styleMode) {
            // A style record keeps the file's style id, whereas a paragraph gets the index in the
            // document's style list. Code that reads ppStyle has to know which of the two it
            // holds.
            SetParAttr(f, ppStyle, id);
        } else {
            const int style = FindStyleById(r.L.Doc->StyleList, id);
            SetParAttr(f, ppStyle, style);
            // While a piece's sprms are being applied the paragraph's content is left alone.
            if (!r.PieceSprmsActive) ReplaceParagraphCharCodes(r, style);
        }
        break;
    }
    case 0x2403:
    case 0x2461: {
        int32_t v = s.U8(0);
        // Word 97 alignments above 3 fall back to 0; the Word 6 value is stored as it comes.
        if (r.Is97 && v > 3) v = 0;
        SetParAttr(f, ppAlign, v);
        break;
    }
    case 0x2405: SetToggleParAttr(f, ppKeepTogether, s.U8(0)); break;
    case 0x2406: SetToggleParAttr(f, ppKeepNext, s.U8(0)); break;
    case 0x2407: SetToggleParAttr(f, ppPageBreakBefore, s.U8(0)); break;
    case 0x240C: SetToggleParAttr(f, ppNoLineNumbers, s.U8(0)); break;
    case 0x242A: SetToggleParAttr(f, ppNoHyphen, s.U8(0)); break;
    case 0x246D: SetToggleParAttr(f, ppContextualSpacing, s.U8(0)); break;
    case 0x2431: SetParAttr(f, ppWidowControl, s.U8(0)); break;
    case 0x260A: SetParAttr(f, ppListLevel, s.U8(0) <= 8 ? s.U8(0) : 0); break;
    case 0x460B: ApplyListToParagraph(r, s.U16(0), f); break;
    // Values 1 to 9 become levels 0 to 8 and others level 0. Value 12 suppresses the ANLD that
    // follows and any other value allows it again, so this sprm must be applied before opcode 12.
    case 0x1000 + 13: {
        const int v = s.U8(0);
        SetParAttr(f, ppListLevel, v >= 1 && v <= 9 ? v - 1 : 0);
        r.SkipNextNumbering = v == 12;
        break;
    }
    case 0x1000 + 12: ApplyAnld(r, s, f); break;
    case 0xC60D: ApplyTabs(r, s, f, styleMode, false); break;
    case 0xC615: ApplyTabs(r, s, f, styleMode, true); break;
    // Paired opcodes for one indent write the same attribute, so the last one in the grpprl
    // decides.
    case 0x840E:
    case 0x845D: SetParAttr(f, ppRightIndent, s.I16(0)); break;
    case 0x840F:
    case 0x845E: SetParAttr(f, ppLeftIndent, s.I16(0)); break;
    case 0x8411:
    case 0x8460: SetParAttr(f, ppFirstIndent, s.I16(0)); break;
    case 0x6412:
        SetParAttr(f, ppLineSpacing, s.I16(0));
        SetParAttr(f, ppLineMultiple, s.I16(2));
        break;
    case 0xA413: SetParAttr(f, ppSpaceBefore, s.U16(0)); break;
    case 0xA414: SetParAttr(f, ppSpaceAfter, s.U16(0)); break;
    case 0x245B:
    case 0x245C: {
        const int prop = s.Op == 0x245B ? ppSpaceBefore : ppSpaceAfter;
        // Turning automatic spacing off resets the attribute only if it was automatic; a distance
        // set by another sprm survives.
        if (s.U8(0) == 1) SetParAttr(f, prop, SpaceAuto);
        else if (GetParAttr(f, prop) == SpaceAuto) SetParAttr(f, prop, 0);
        break;
    }
    case 0x2416:
        // When the reader refuses tables, the paragraph is not marked as lying in one and the
        // document does not report having any.
        if (r.TablesRefused()) break;
        SetParAttr(f, ppInTable, s.U8(0));
        DocPropsOf(*r.L.Doc).HasTables = 1;
        break;
    case 0x2417: rec.Tap.Ttp = s.U8(0); break;
    case 0x2640: SetParAttr(f, ppOutlineLevel, s.U8(0)); break;
    case 0x442C: rec.Tap.Dcs = s.U16(0); break;
    case 0x842F: rec.Tap.DcsDistance = s.I16(0); break;
    case 0x6424: case 0x6425: case 0x6426: case 0x6427: case 0x6428:
        SetParBorder(r, s.Op - 0x6424, DecodeBrc80(s.U32(0)));
        break;
    case 0xC64E: case 0xC64F: case 0xC650: case 0xC651: case 0xC652: {
        uint8_t b[8] = {};
        for (int i = 0; i < 8; ++i) b[i] = s.U8(i);
        SetParBorder(r, s.Op - 0xC64E, DecodeBrc(b));
        break;
    }
    case 0x1000 + 38: case 0x1000 + 39: case 0x1000 + 40: case 0x1000 + 41: case 0x1000 + 42:
        SetParBorder(r, s.Op - (0x1000 + 38), DecodeBrc6(s.U16(0)));
        break;
    case 0xC64D:
        // Only plain background shading is taken: no pattern and an automatic foreground. Other
        // combinations leave the paragraph's shading as it was.
        if (s.N >= 10 && s.U16(8) == 0 && s.U32(0) == 0xFF000000u) SetParAttr(f, ppShading, Colorref(s.U32(4)));
        break;
    case 0x1000 + 47: {
        const uint16_t shd = s.U16(0);
        // The Word 6 form of the same rule: 0x00C0 has foreground 0 and pattern 0 and gives
        // background colour 6.
        if ((shd & 0x1F) == 0 && (shd >> 10) == 0) SetParAttr(f, ppShading, IcoColor((shd >> 5) & 0x1F));
        break;
    }
    case 0x6645:
    case 0x6646: {
        // The grpprl lives in the data stream.
        const uint32_t at = s.U32(0);
        // The operand is an offset into the data stream, where a 16-bit length stands before the
        // sprms themselves.
        TWwBytes len = r.Block(r.Data, at, 2);
        const int32_t n = len.U16(0);
        TWwBytes body = r.Block(r.Data, int64_t(at) + 2, n);
        // Sprms reached this way can contain another such reference, even to the same place. The
        // jumps are counted in the reader, and past 100000 no further one is followed.
        if (++r.Steps > 100000) break;
        // Applied to the same record in place, so sprms after this one still override what it
        // brought. A null or empty block changes nothing.
        ApplyGrpprl(r, body.P, body.N, &rec, nullptr, nullptr, styleMode);
        break;
    }
    default: ApplyTableSprm(r, s, rec.Tap); break;
    }
}

// ---- character ----------------------------------------------------------------------

void SetCharToggle(TWwCharRun& run, int prop, int32_t v)
{
    // 129 asks for the opposite of the style, which MergeCharProps resolves later. Two of them
    // cancel out and leave the property undefined; any other value, 128 included, replaces what
    // was there.
    if (v == 129) {
        run.V[prop] = run.V[prop] == 129 ? WwUndefined : 129;
        return;
    }
    run.V[prop] = v;
}

bool KeptUnderline(int32_t v)
{
    // Underline values that are not listed, such as 5, are turned into a single underline by the
    // caller.
    static const int Kept[] = {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55};
    return std::find(std::begin(Kept), std::end(Kept), v) != std::end(Kept);
}

void SetRunFont(TWwReader& r, TWwCharRun& run, int32_t index)
{
    // Font and charset are set together because BeginRun derives the code page from the charset.
    // FontCharsets runs parallel to Fonts; an index outside them gives the default font with
    // charset 0.
    if (index >= 0 && index < int32_t(r.Fonts.size())) {
        run.V[cpFont] = r.Fonts[size_t(index)];
        run.V[crCharset] = r.FontCharsets[size_t(index)];
    } else {
        run.V[cpFont] = DefaultCharFormat[cpFont];
        run.V[crCharset] = 0;
    }
}

// sprmCIstd: the character style's properties with the toggle rule.
void ApplyCharacterStyle(TWwReader& r, TWwCharRun& run, int32_t id)
{
    auto* chars = static_cast<TStyleList*>(r.L.Styles);
    // Without styles the run does not even record the style id.
    if (!chars || chars->Count() == 0) return;
    const int index = FindStyleById(chars, id);
    TStyle* st = chars->Style(index);
    bool tocOpen = false;
    // While a field of type 13 and Kind 0 is open, the style with built-in id 85 contributes no
    // formatting, though its id is still stored below.
    for (TField* f : r.FieldStack)
        if (f && f->Kind == 0 && f->FieldType == 13) tocOpen = true;
    if (!(st->BuiltInId == 85 && tocOpen)) {
        TCharFormat cf = st->CharFormat;
        TStyleList* pars = DocStyleList(r);
        // ResolveStyleFormats writes the paragraph style's properties into cf, so the character
        // style's own values are laid over them again afterwards. BeginRun sets CharStyleBase
        // before the piece's sprms are applied.
        if (r.CharStyleBase >= 0 && r.CharStyleBase < pars->Count()) {
            ResolveStyleFormats(*pars->Style(r.CharStyleBase), &cf, nullptr, rsKeepLanguage);
            for (int p = 0; p < CharPropCount; ++p)
                if (WwDefined(st->CharFormat[p])) cf[p] = st->CharFormat[p];
        }
        for (int p = 0; p < CharPropCount; ++p) {
            if (!WwDefined(cf[p])) continue;
            // Toggles are combined with what the run already holds: a 129 from the style meets an
            // earlier 129 and both vanish. Other properties simply overwrite.
            if ((p >= cpBold && p <= cpDoubleStrike) || (p >= cpSmallCaps && p <= cpEngrave)) SetCharToggle(run, p, cf[p]);
            else run.V[p] = cf[p];
        }
    }
    // This is the id from the file, not the index found above.
    run.V[cpCharStyle] = id;
}

// Values are only collected here, with 128 and 129 unresolved; MergeCharProps turns them into a
// format. The cr slots carry facts about the run, such as its charset or picture location, that
// are not character properties.
void ApplyCharacterSprm(TWwReader& r, const TSprm& s, TWwCharRun& run)
{
    switch (s.Op) {
    case 0x0835: SetCharToggle(run, cpBold, s.U8(0)); break;
    case 0x0836: SetCharToggle(run, cpItalic, s.U8(0)); break;
    case 0x0837: SetCharToggle(run, cpStrike, s.U8(0)); break;
    case 0x0838: SetCharToggle(run, cpOutline, s.U8(0)); break;
    case 0x0839: SetCharToggle(run, cpShadow, s.U8(0)); break;
    case 0x083A: SetCharToggle(run, cpSmallCaps, s.U8(0)); break;
    case 0x083B: SetCharToggle(run, cpAllCaps, s.U8(0)); break;
    case 0x2A53: SetCharToggle(run, cpDoubleStrike, s.U8(0)); break;
    case 0x0858: SetCharToggle(run, cpEmboss, s.U8(0)); break;
    case 0x0854: SetCharToggle(run, cpEngrave, s.U8(0)); break;
    case 0x2A3E: run.V[cpUnderline] = KeptUnderline(s.U8(0)) ? int32_t(s.U8(0)) : int32_t(ulSingle); break;
    case 0x6877: run.V[cpUnderlineColor] = Colorref(s.U32(0)); break;
    case 0x2A42: run.V[cpColor] = IcoColor(s.U8(0)); break;
    case 0x6870: run.V[cpColor] = Colorref(s.U32(0)); break;
    case 0x2A0C: {
        const int ico = s.U8(0) & 0x1F;
        run.V[cpHighlight] = ico > 16 ? ColorAuto : IcoColor(ico);
        break;
    }
    case 0xCA71:
        // Shading becomes highlight only when it is a plain background, under the same test as for
        // paragraphs.
        if (s.N >= 10 && s.U32(0) == 0xFF000000u && s.U16(8) == 0) run.V[cpHighlight] = Colorref(s.U32(4));
        break;
    case 0x2A48: run.V[cpVertScript] = s.U8(0); break;
    case 0x4852:
        // Values outside 1 to 600 leave the scale as it was.
        if (s.U16(0) >= 1 && s.U16(0) <= 600) run.V[cpScale] = s.U16(0);
        break;
    case 0x8840: run.V[cpSpacing] = s.Value(); break;
    // The division rounds towards zero, so -3 becomes -1.
    case 0x4845: run.V[cpVertOffset] = s.Value() / 2; break;
    case 0x484B: {
        const int32_t v = s.UValue();
        // Zero is accepted because it switches kerning off; a font size of zero below is not.
        if (v == 0 || (v >= 2 && v <= 2000)) run.V[cpKerning] = v;
        break;
    }
    case 0x4A43: {
        const int32_t v = s.UValue();
        if (v >= 2 && v <= 2000) run.V[cpSize] = v;
        break;
    }
    case 0x486D: run.V[cpLanguage] = NormalizeLanguageId(s.U16(0), r.L.DefaultCharFormat[cpLanguage]); break;
    case 0x4A4F: SetRunFont(r, run, s.U16(0)); break;
    case 0x4A50: {
        const int32_t i = s.U16(0);
        run.V[crEastAsianFont] = i < int32_t(r.Fonts.size()) ? r.Fonts[size_t(i)] : DefaultCharFormat[cpFont];
        break;
    }
    case 0x286F: run.V[crFontHint] = s.U8(0); break;
    case 0x4A30: ApplyCharacterStyle(r, run, s.U16(0)); break;
    case 0x0855: run.V[crSpec] = s.U8(0); break;
    case 0x0856: run.V[crObj] = s.U8(0); break;
    case 0x0806: run.V[crData] = s.U8(0); break;
    case 0x080A: run.V[crOle2] = s.U8(0); break;
    case 0x0800: run.V[crDeleted] = s.U8(0); break;
    case 0x6A03:
        // A picture location also marks the run as special, as a symbol does, even if no separate
        // sprm 0x0855 is present.
        run.V[crPicLocation] = int32_t(s.U32(0));
        run.V[crSpec] = 1;
        break;
    case 0x680E: run.V[crObjLocation] = int32_t(s.U32(0)); break;
    case 0x6A09: {
        const int32_t font = s.U16(0);
        const int32_t ch = r.Is97 ? s.U16(2) : s.U8(2);
        // Font index in the low half, character in the high half: font 3 with character 0xB7 is
        // stored as 0x00B70003.
        run.V[crSymbol] = int32_t(uint32_t(font) | uint32_t(ch) << 16);
        run.V[crSpec] = 1;
        // Tested here so that an unknown font keeps the run's present one; SetRunFont alone would
        // put in the default.
        if (font < int32_t(r.Fonts.size())) SetRunFont(r, run, font);
        break;
    }
    // The picture bullet's data goes to the reader, not the run, and so is not cleared by
    // SetCharRunUndefined.
    case 0x6887: r.PictureBulletIndex = int32_t(s.U32(0)); break;
    case 0x4888: r.PictureBullet = (s.U16(0) & 1) != 0; break;
    default: break;
    }
}

// ---- section ----------------------------------------------------------------------

void ApplySectionSprm(const TSprm& s, int32_t* sep)
{
    auto set = [&](int i, int32_t v) { sep[i] = v; };
    switch (s.Op) {
    case 0x301D: set(sepOrientation, s.U8(0)); break;
    case 0xB01F: set(sepPageWidth, s.U16(0)); break;
    case 0xB020: set(sepPageHeight, s.U16(0)); break;
    case 0xB021: set(sepLeft, s.I16(0)); break;
    case 0xB022: set(sepRight, s.I16(0)); break;
    case 0x9023: set(sepTop, s.I16(0)); break;
    case 0x9024: set(sepBottom, s.I16(0)); break;
    case 0xB017: set(sepHeader, s.U16(0)); break;
    case 0xB018: set(sepFooter, s.U16(0)); break;
    case 0x300A: set(sepTitlePage, s.U8(0)); break;
    case 0x1000 + 153: set(sepHeaderBits, s.U8(0)); break;
    // The file stores one less than the number of columns, so 1 means two columns.
    case 0x500B: set(sepColumns, s.U16(0) + 1); break;
    case 0x3009: set(sepBreak, s.U8(0)); break;
    case 0x3005: set(sepEvenlySpaced, s.U8(0)); break;
    case 0x900C: set(sepColumnSpacing, s.I16(0)); break;
    case 0x3019: set(sepLineBetween, s.U8(0)); break;
    case 0x300E: set(sepPageNumberFormat, s.U8(0)); break;
    case 0x501C: set(sepPageNumberStart, s.U16(0)); break;
    case 0x3011: set(sepPageNumberRestart, s.U8(0)); break;
    case 0x303B: set(sepFootnotePos, s.U8(0)); break;
    case 0x5040: set(sepFootnoteFormat, s.U16(0)); break;
    case 0x503F: set(sepFootnoteStart, s.U16(0)); break;
    case 0x303C: set(sepFootnoteRestart, s.U8(0)); break;
    case 0x5042: set(sepEndnoteFormat, s.U16(0)); break;
    case 0x5041: set(sepEndnoteStart, s.U16(0)); break;
    case 0x303E: set(sepEndnoteRestart, s.U8(0)); break;
    case 0x3012: set(sepEndnotesAtEnd, s.U8(0)); break;
    case 0x3013: set(sepLineRestart, s.U8(0)); break;
    case 0x5015: set(sepLineStep, s.I16(0)); break;
    case 0x9016: set(sepLineDistance, s.I16(0)); break;
    case 0x501B: set(sepLineStart, s.I16(0)); break;
    case 0xF203:
    case 0xF204: {
        const int col = s.U8(0);
        // Pairs for the single columns follow the fixed values: 0xF204 for column 2 goes to
        // SepValueCount + 5. The caller's array therefore needs SepValueCount + 2 * WwMaxCells
        // entries.
        if (col < WwMaxCells) sep[SepValueCount + 2 * col + (s.Op == 0xF204 ? 1 : 0)] = s.I16(1);
        break;
    }
    default: break;
    }
}

// Decodes the sprm at p (avail bytes); false when it does not fit.
bool NextSprm(const TWwReader& r, const uint8_t* p, int32_t avail, TSprm& s, int32_t& length)
{
    length = r.Is97 ? SprmLength97(p, avail) : SprmLength6(p, avail);
    // The length covers opcode and operand. Refusing zero or less guarantees that the walk in
    // ApplyGrpprl moves forward.
    if (length <= 0 || length > avail) return false;
    if (r.Is97) {
        s.Op = uint16_t(p[0] | p[1] << 8);
        // The top three bits of the opcode give the operand size, and 6 means a count is stored
        // before it: 0xC60D >> 13 is 6.
        const int spra = s.Op >> 13;
        if (spra == 6) {
            // These opcodes have a 16-bit count, so their operand starts after 4 bytes instead of
            // 3.
            const bool wideCount = s.Op == 0xD606 || s.Op == 0xD608;
            const int head = wideCount ? 4 : 3;
            // sprmPChgTabs keeps its whole operand after the count byte.
            s.A = p + head;
            s.N = length - head;
            if (wideCount) {
                // The 16-bit count counts one byte more than what follows it.
                s.A = p + 4;
                s.N = length - 4;
            }
        } else {
            s.A = p + 2;
            s.N = length - 2;
        }
    } else {
        const uint8_t op = p[0];
        s.Op = Map6To97(op);
        // The count of these two takes 16 bits: one opcode byte and two count bytes come before
        // the operand.
        if (op == 188 || op == 190) {
            s.A = p + 3;
            s.N = length - 3;
        } else if (length >= 2 && (SprmLength6(p, 1) == 0 || op == 23)) {
            s.A = p + 2;
            s.N = length - 2;
        } else {
            s.A = p + 1;
            s.N = length - 1;
        }
    }
    // With N at 0 the bounded accessors return 0 instead of reading.
    if (s.N < 0) s.N = 0;
    return true;
}

}

// Undefined is different from 0: merging code can then tell an attribute that no sprm set from one
// set to 0. Borders are reset to their default-constructed state instead.
void SetParRecordUndefined(TWwParRecord& r)
{
    SetParFormatUndefined(r.F);
    TWwTap& t = r.Tap;
    t.Ttp = t.Jc = t.GapHalf = t.Height = t.CantSplit = t.Header = t.Shading = t.CellCount = WwUndefined;
    for (int32_t& b : t.Bound) b = WwUndefined;
    for (TWwCell& c : t.Cells) {
        c.Merged = c.MergeStart = c.VertAlign = c.RelWidth = WwUndefined;
        for (TBorder& b : c.Brc) b = TBorder{};
    }
    for (int32_t& c : t.CellShading) c = WwUndefined;
    for (TBorder& b : t.RowBrc) b = TBorder{};
    for (auto& p : t.Padding)
        for (int32_t& v : p) v = WwUndefined;
    for (int32_t& v : t.DefPadding) v = WwUndefined;
    t.Width = t.Dcs = t.DcsDistance = WwUndefined;
}

// Clears the cr slots as well as the character properties, so the next merge sees only what the
// sprms set.
void SetCharRunUndefined(TWwCharRun& r)
{
    for (int32_t& v : r.V) v = WwUndefined;
}

void ApplyGrpprl(TWwReader& r, const uint8_t* p, int32_t n, TWwParRecord* par, TWwCharRun* run, int32_t* sep,
                 bool styleMode)
{
    if (!p || n <= 0) return;
    // A Word 97 opcode takes two bytes, so a single byte left at the end is padding and not a
    // sprm.
    const int32_t limit = r.Is97 ? n - 1 : n;
    int32_t at = 0;
    while (at < limit) {
        TSprm s;
        int32_t length = 0;
        // A sprm that runs past its grpprl ends the walk.
        if (!NextSprm(r, p + at, n - at, s, length)) break;
        if (s.Op != 0) {
            // Paragraph, run and section are independent targets, and BeginRun passes the first
            // two together. Each decoder ignores opcodes that belong to another.
            if (par) ApplyParagraphSprm(r, s, *par, styleMode);
            if (run) ApplyCharacterSprm(r, s, *run);
            if (sep) ApplySectionSprm(s, sep);
            // Picture scaling is taken over only from a piece's sprms; BeginRun clears it
            // beforehand when flag 4 is given.
            if (s.Op == 0xCE01 && r.PieceSprmsActive) {
                r.PicScale[0] = s.U16(0);
                r.PicScale[1] = s.U16(2);
            }
        }
        at += length;
    }
}

void ReadPapx(TWwReader& r, const uint8_t* p, int32_t n, TWwParRecord& out, bool styleMode)
{
    SetParRecordUndefined(out);
    // A style starts undefined and takes only the tabs of its base, so the record holds what the
    // style itself sets. Without a base, widow control starts as on.
    if (styleMode) {
        TStyleList* list = DocStyleList(r);
        if (r.CurrentBaseStyle >= 0 && r.CurrentBaseStyle < list->Count())
            CopyParAttr(out.F, ppTabs, list->Style(r.CurrentBaseStyle)->ParFormat);
        else
            SetParAttr(out.F, ppWidowControl, 1);
    } else {
        // The style id takes two bytes in Word 97 and one in Word 6, yet the sprms begin at offset
        // 2 in both. A record too short to hold it uses id 0.
        const int32_t id = n >= 2 ? (r.Is97 ? int32_t(p[0] | p[1] << 8) : p[0]) : 0;
        const int style = FindStyleById(r.L.Doc->StyleList, id);
        // The resolved style goes in first so that the sprms of the paragraph override it, and the
        // style index is written after it.
        ResolvedStyle(r, style, &out.F, nullptr);
        SetParAttr(out.F, ppStyle, style);
    }
    // Borders are gathered in the reader, so those of the previous paragraph have to be cleared
    // before the sprms are applied.
    InitBorderSet(r.Borders);
    r.BordersSeen = false;
    if (n > 2) ApplyGrpprl(r, p + 2, n - 2, &out, nullptr, nullptr, styleMode);
    // A paragraph that ends up with a first-line indent also gets a defined left indent, 0 if
    // nothing gave one.
    if (!styleMode && !IsParAttrUndefined(out.F, ppFirstIndent) && IsParAttrUndefined(out.F, ppLeftIndent))
        SetParAttr(out.F, ppLeftIndent, 0);
    // Without a border sprm the attribute inherited from the style stays; a set of sides is looked
    // up or added only once all of them are known.
    if (r.BordersSeen) {
        if (r.Borders.B[bdLeft].Style == 0) SetParAttr(out.F, ppBorders, 0);
        else SetParAttr(out.F, ppBorders, FindOrAddBorderSet(r.Borders));
    }
}

void ReadChpx(TWwReader& r, const uint8_t* p, int32_t n, TWwCharRun& out)
{
    // The result holds just what this record sets, with toggles unresolved, so that it can be
    // merged later over any style.
    SetCharRunUndefined(out);
    ApplyGrpprl(r, p, n, nullptr, &out, nullptr, false);
}

void ReadSepx(TWwReader& r, const uint8_t* p, int32_t n, int32_t* sep)
{
    // Only the fixed values are reset. The column pairs behind them keep what the caller put
    // there, so the caller has to initialise them.
    for (int i = 0; i < SepValueCount; ++i) sep[i] = WwUndefined;
    ApplyGrpprl(r, p, n, nullptr, nullptr, sep, false);
}

// Lays the defined values of run over target. For toggles, 128 takes the style's value and 129
// flips what target holds, so the style must already be merged into target: bold 1 from the style
// and 129 here give 0.
void MergeCharProps(TCharFormat& target, const TWwCharRun& run, const TCharFormat& styleFormat)
{
    for (int p = 0; p < CharPropCount; ++p) {
        const int32_t v = run.V[p];
        if (!WwDefined(v)) continue;
        const bool toggle = (p >= cpBold && p <= cpDoubleStrike) || (p >= cpSmallCaps && p <= cpEngrave);
        if (toggle && v == 128) target[p] = WwDefined(styleFormat[p]) ? styleFormat[p] : 0;
        else if (toggle && v == 129) target[p] = ((WwDefined(target[p]) ? target[p] : 0) ^ 1) & 0x7F;
        else target[p] = v;
    }
}

int32_t FontOfIndex(const TWwReader& r, int32_t index)
{
    return index >= 0 && index < int32_t(r.Fonts.size()) ? r.Fonts[size_t(index)] : DefaultCharFormat[cpFont];
}

// The flags choose what is rebuilt: 1 the paragraph record, 2 the character format and run state,
// 4 the picture scale. The layers go on in the order defaults, style, the record from the bins,
// sprms of the piece, so PapxBins, ChpxBins and StyleChar must be current before the call.
void BeginRun(TWwReader& r, int flags)
{
    if (flags & 1) {
        SetParRecordUndefined(r.ParRec);
        r.ParRec.F = r.L.DefaultParFormat;
        OverrideParProps(r.ParRec.F, r.PapxBins.Par.F);
        r.ParRec.Tap = r.PapxBins.Par.Tap;
    }
    TWwCharRun style;
    SetCharRunUndefined(style);
    // The style is put in the form of a run so that MergeCharProps can apply it like the other
    // layers.
    for (int p = 0; p < CharPropCount; ++p) style.V[p] = r.StyleChar[p];
    if (flags & 2) {
        r.Cur = DefaultCharFormat;
        r.Cur[cpSize] = 20;
        r.Cur[cpLanguage] = NormalizeLanguageId(r.Lid, r.L.DefaultCharFormat[cpLanguage]);
        MergeCharProps(r.Cur, style, r.StyleChar);
        // Comes after the style, because a 129 in this record flips the value that the style has
        // just put into r.Cur.
        MergeCharProps(r.Cur, r.ChpxBins.Char, r.StyleChar);
        for (int i = crSpec; i < CharRunCount; ++i) r.Run.V[i] = 0;
        // Zero is a valid location and may be a valid font, so -1 stands for none in these two
        // slots.
        r.Run.V[crPicLocation] = -1;
        r.Run.V[crEastAsianFont] = -1;
        r.Run.V[crSymbol] = WwUndefined;
        for (int i = crSpec; i < CharRunCount; ++i)
            if (WwDefined(r.ChpxBins.Char.V[i])) r.Run.V[i] = r.ChpxBins.Char.V[i];
        // The charset follows the font that the run ends up with.
        if (!WwDefined(r.ChpxBins.Char.V[crCharset])) {
            // The record named no font, so the charset is looked up through the font in r.Cur, and
            // the first match counts. Without a match it stays 0.
            r.Run.V[crCharset] = 0;
            for (size_t i = 0; i < r.Fonts.size(); ++i)
                if (r.Fonts[i] == r.Cur[cpFont]) {
                    r.Run.V[crCharset] = r.FontCharsets[i];
                    break;
                }
        }
    }
    if (flags & 4) r.PicScale[0] = r.PicScale[1] = 0;
    if (r.PieceSprms && r.PieceSprmsLength > 0) {
        // While this is set, a style sprm leaves the paragraph's content alone and picture scaling
        // is accepted, so it must be cleared again right after the walk.
        r.PieceSprmsActive = true;
        r.CharStyleBase = GetParAttr(r.ParRec.F, ppStyle);
        // The piece gets a run of its own, so its toggles are resolved against the style and the
        // format built so far, not mixed with those of the record.
        TWwCharRun pieceRun;
        SetCharRunUndefined(pieceRun);
        ApplyGrpprl(r, r.PieceSprms, r.PieceSprmsLength, (flags & 1) ? &r.ParRec : nullptr,
                    (flags & 2) ? &pieceRun : nullptr, nullptr, false);
        if (flags & 2) {
            MergeCharProps(r.Cur, pieceRun, r.StyleChar);
            for (int i = crSpec; i < CharRunCount; ++i)
                if (WwDefined(pieceRun.V[i])) r.Run.V[i] = pieceRun.V[i];
        }
        r.PieceSprmsActive = false;
    }
    if (flags & 2) {
        const int32_t charset = r.Run.V[crCharset];
        // Charset 2 gives code page 0 and an undefined charset 1252. The font may still change
        // below, but the code page keeps following the run's own charset.
        r.CodePage = charset == 2 ? 0 : unsigned(WwDefined(charset) ? CodePageOfCharset(charset) : 1252);
        // With this hint the East Asian font named for the run is used. If none is named and the
        // run's charset is not already 128, 134 or 136, the first font in the table with one of
        // these takes over; without such a font nothing changes.
        if (r.Run.V[crFontHint] == 1) {
            if (WwDefined(r.Run.V[crEastAsianFont]) && r.Run.V[crEastAsianFont] != -1) {
                r.Cur[cpFont] = r.Run.V[crEastAsianFont];
            } else if (charset != 128 && charset != 134 && charset != 136) {
                for (size_t i = 0; i < r.FontCharsets.size(); ++i) {
                    const int32_t c = r.FontCharsets[i];
                    if (c == 128 || c == 134 || c == 136) {
                        r.Cur[cpFont] = r.Fonts[i];
                        break;
                    }
                }
            }
        }
    }
}
