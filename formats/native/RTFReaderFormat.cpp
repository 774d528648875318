// Character and paragraph words, tab stops, borders, shading and paragraph ends.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "foundation/Lists.h"
#include "formats/native/DocLoader.h"
#include "formats/native/RTFReaderState.h"
#include "formats/native/TextBoxBlock.h"

namespace {


// Keeps the format record and the paragraph's content in step: the property's index doubles as the
// kind of the inline code.
void StoreChar(int index, int32_t value, TCharFormat& ct, TRtfState& s)
{
    ct[index] = value;
    s.L.CurPar->AppendCode(uint8_t(index), value);
}

// Inside a table of contents, direct formatting that only repeats the
// look of the Hyperlink character style is dropped.
bool IsHyperlinkStyleValue(int index, int32_t value, const TCharFormat& ct, const TRtfState& s)
{
    // Applies only in a table of contents result, where ReadRtfFieldInstruction set the flag, and
    // only while a character style is in force.
    if (!(s.Flags & rgTocResult) || ct[cpCharStyle] == -1 || !s.L.Styles) return false;
    const auto* styles = static_cast<const TStyleList*>(s.L.Styles);
    for (int i = styles->Count() - 1; i >= 0; --i) {
        const TStyle* st = styles->Style(i);
        if (st->FileStyleNumber != ct[cpCharStyle]) continue;
        // The first style from the end with the current file number decides. The value is dropped
        // only if that style is called Hyperlink and already holds the same value.
        return st->CharFormat[index] == value && SameStyleName(st->Name, u"Hyperlink");
    }
    return false;
}

// For on/off words: \b and \b1 give 1, \b0 gives 0. A code is written only when the value changes.
void SetRtfCharProp(int index, const TRtfToken& t, TCharFormat& ct, TRtfState& s)
{
    int32_t v = RtfTokenParameterOrOne(t);
    if (ct[index] != v && !IsHyperlinkStyleValue(index, v, ct, s)) StoreChar(index, v, ct, s);
}

// Without targets StoreBorder ignores widths, styles, colours and spacings until a side is
// selected again.
void ClearBorderTargets(TRtfState& s)
{
    for (auto& t : s.BorderTarget) t = nullptr;
}

// Points the four slots (0 width, 1 style, 2 colour, 3 spacing) at one side of the pending set.
// For \brdrt\brdrs\brdrw15 the top side gets style 1 and width 15.
void SelectBorder(int which, TRtfState& s)
{
    s.Flags |= rgBordersPending;
    TBorder& b = s.Borders.B[which];
    s.BorderTarget[0] = &b.Width;
    s.BorderTarget[1] = &b.Style;
    s.BorderTarget[2] = &b.Color;
    s.BorderTarget[3] = &b.Spacing;
}

void StoreBorder(int target, int32_t value, TRtfState& s)
{
    // No side selected, or this value was already given for it: the word has no effect.
    if (!s.BorderTarget[target]) return;
    *s.BorderTarget[target] = value;
    s.BorderTarget[target] = nullptr;   // each value once per selector
}

// Returns -1 for a word that is no border style. \brdrnone gives 255 and not a negative value, so
// it is stored like the other styles.
int32_t BorderStyleOf(int32_t keyword)
{
    switch (keyword) {
    case kw_brdrs: return 1;
    case kw_brdrth: return 2;
    case kw_brdrdb: return 3;
    case kw_brdrhair: return 5;
    case kw_brdrdot: return 6;
    case kw_brdrdash: return 7;
    case kw_brdrdashd: return 8;
    case kw_brdrdashdd: return 9;
    case kw_brdrtriple: return 10;
    case kw_brdrtnthsg: return 11;
    case kw_brdrthtnsg: return 12;
    case kw_brdrtnthtnsg: return 13;
    case kw_brdrtnthmg: return 14;
    case kw_brdrthtnmg: return 15;
    case kw_brdrtnthtnmg: return 16;
    case kw_brdrtnthlg: return 17;
    case kw_brdrthtnlg: return 18;
    case kw_brdrtnthtnlg: return 19;
    case kw_brdrwavy: return 20;
    case kw_brdrwavydb: return 21;
    case kw_brdrdashsm: return 22;
    case kw_brdrdashdotstr: return 23;
    case kw_brdremboss: return 24;
    case kw_brdrengrave: return 25;
    case kw_brdroutset: return 26;
    case kw_brdrinset: return 27;
    case kw_brdrnone: return 255;
    default: return -1;
    }
}

int32_t UnderlineOf(int32_t keyword)
{
    switch (keyword) {
    case kw_ulnone: return ulNone;
    case kw_uldb: return ulDouble;
    case kw_ulw: return ulWords;
    case kw_uld: return ulDotted;
    case kw_ulth: return ulThick;
    case kw_uldash: return ulDash;
    case kw_uldashd: return ulDashDot;
    case kw_uldashdd: return ulDashDotDot;
    case kw_ulwave: return ulWave;
    case kw_ulthd: return ulThickDotted;
    case kw_ulthdash: return ulThickDash;
    case kw_ulthdashd: return ulThickDashDot;
    case kw_ulthdashdd: return ulThickDashDotDot;
    case kw_ulhwave: return ulHeavyWave;
    case kw_ulldash: return ulLongDash;
    case kw_ululdbwave: return ulDoubleWave;
    case kw_ulthldash: return ulThickLongDash;
    default: return -1;
    }
}

// Lists the words that share the on/off handling of SetRtfCharProp; -1 sends the word on to the
// next test.
int32_t CharPropOfToggle(int32_t keyword)
{
    switch (keyword) {
    case kw_b: return cpBold;
    case kw_i: return cpItalic;
    case kw_strike: return cpStrike;
    case kw_scaps: return cpSmallCaps;
    case kw_caps: return cpAllCaps;
    case kw_shad: return cpShadow;
    case kw_outl: return cpOutline;
    case kw_embo: return cpEmboss;
    case kw_impr: return cpEngrave;
    default: return -1;
    }
}

void AppendCharWord(char16_t ch, TRtfState& s)
{
    if (!Skipping(s)) AppendChar(s.L, ch);
}

// \page and \column inside a table, or in content for a note, header or
// cell, become line breaks.
void AppendBreakWord(int32_t kind, TRtfState& s)
{
    // A break is dropped in skipped text and has no meaning in a field instruction.
    if (Skipping(s) || (s.Flags & rgFieldInst)) return;
    if (GetParAttr(s.L.CurPar->Format, ppInTable) > 0 || RtfTargetIsStoryOrCell(s)) kind = scLineBreak;
    AppendSpecialChar(s.L, kind);
}

}

// With three colours in the table, indexes 0 to 2 are valid; 3 or -1 gives the automatic colour.
int32_t RtfColorFromTable(int32_t index, const TRtfState& s)
{
    if (index < 0 || size_t(index) >= s.Colors.size()) return ColorAuto;
    return s.Colors[size_t(index)];
}

// Tab stops and borders arrive as several words each, so they are gathered in the reader state and
// written to a paragraph format as whole sets here. If nothing is pending, the format keeps the
// tabs and borders it has.
void CommitRtfPendingParState(TRtfState& s, TParFormat& format)
{
    if (s.Tabs.Count() > 0) {
        // The file may give the stops in any order; they are sorted before the set is looked up,
        // so equal sets compare alike.
        SortTabStops(s.Tabs);
        SetParAttr(format, ppTabs, TabManager().FindOrAdd(s.Tabs));
        // Emptied so that the same stops aren't committed again and don't mix with those of a
        // later paragraph.
        s.Tabs.Clear();
    }
    if (s.Flags & rgBordersPending) {
        SetParAttr(format, ppBorders, FindOrAddBorderSet(s.Borders));
        InitBorderSet(s.Borders);
        // The targets point into the set just reset; clearing them keeps a stray \brdrw from
        // writing into it.
        ClearBorderTargets(s);
        s.Flags &= uint16_t(~rgBordersPending);
    }
}

void EndRtfParagraph(TRtfState& s, int32_t keyword)
{
    TPar* ending = s.L.CurPar;
    // Cell, row and section ends appended their own mark.
    if (keyword == kw_par) AppendSpecialChar(s.L, scParMark);
    // Must come before the new paragraph is started, because that one is given the ending
    // paragraph's format and should receive its tabs and borders too.
    CommitRtfPendingParState(s, ending->Format);
    PlaceShapeText(s.L, s.PendingShapeText);
    TPar* par = StartNewParagraph(s.L, ending->Format);
    // Character formatting runs on across paragraph ends in RTF. The new paragraph gets a code for
    // each property in which the current state differs from the default.
    for (int i = CharPropCount - 1; i >= 0; --i)
        if (s.Char[i] != s.L.DefaultCharFormat[i]) par->AppendCode(uint8_t(i), s.Char[i]);
}

// Tries on/off words, underlines and border styles first, since each group shares one handling,
// and then the switch. Formatting goes into ct and pt, which may belong to a style; breaks, text
// and \intbl act on the current paragraph directly.
void ApplyRtfControlWord(const TRtfToken& t, int32_t kw, TCharFormat& ct, TParFormat& pt, TRtfState& s)
{
    // A negative number means that the keyword is not known; such words are ignored.
    if (kw < 0) return;
    int32_t toggle = CharPropOfToggle(kw);
    if (toggle >= 0) {
        SetRtfCharProp(toggle, t, ct, s);
        return;
    }
    int32_t ul = UnderlineOf(kw);
    if (ul >= 0) {
        if (!IsHyperlinkStyleValue(cpUnderline, ul, ct, s)) StoreChar(cpUnderline, ul, ct, s);
        return;
    }
    int32_t bs = BorderStyleOf(kw);
    if (bs >= 0) {
        // Slot 1 is the style of the side chosen last, so a style word without a selector before
        // it does nothing.
        StoreBorder(1, bs, s);
        return;
    }
    const int32_t n = RtfTokenParameter(t);
    const int32_t n1 = RtfTokenParameterOrOne(t);
    switch (kw) {
    // ---- text and reader state ----
    case kw_uc: s.UnicodeSkip = std::clamp(n, 0, 255); break;
    case kw_ansicpg: s.AnsiCodePage = n; break;
    case kw_mac: s.Flags |= rgMac; break;
    case kw_deleted:
        // \deleted starts skipped text and \deleted0 ends it.
        s.Flags = uint16_t(n1 != 0 ? (s.Flags | rgSkipText) : (s.Flags & ~rgSkipText));
        break;
    case kw_tab:
        // An instruction is kept as plain text, so it takes a tab character instead of the special
        // code.
        if (s.Flags & rgFieldInst) AppendChar(s.L, u'\t');
        else if (!Skipping(s)) AppendSpecialChar(s.L, scTab);
        break;
    case kw_line:
        if (!Skipping(s)) AppendSpecialChar(s.L, scLineBreak);
        break;
    case kw_page: AppendBreakWord(scPageBreak, s); break;
    case kw_column: AppendBreakWord(scColumnBreak, s); break;
    case kw_chftn: AppendSpecialChar(s.L, scNoteRef); break;
    case kw_bullet: AppendCharWord(0x2022, s); break;
    case kw_emdash: AppendCharWord(0x2014, s); break;
    case kw_endash: AppendCharWord(0x2013, s); break;
    case kw_lquote: AppendCharWord(0x2018, s); break;
    case kw_rquote: AppendCharWord(0x2019, s); break;
    case kw_ldblquote: AppendCharWord(0x201C, s); break;
    case kw_rdblquote: AppendCharWord(0x201D, s); break;
    case kw_par:
        if ((s.Flags & rgFieldInst) || Skipping(s)) break;
        // After a drop cap the \par only separates the letter from its text, so the paragraph goes
        // on.
        if (!CloseRtfDropCap(s)) EndRtfParagraph(s, kw_par);
        break;
    case kw_cell:
        if ((s.Flags & rgFieldInst) || Skipping(s)) break;
        EndRtfCell(s);
        break;
    case kw_row:
        if ((s.Flags & rgFieldInst) || Skipping(s)) break;
        EndRtfRow(s);
        break;
    case kw_sect:
        if (s.Flags & rgFieldInst) break;
        EndRtfSection(s);
        break;

    // ---- character formatting ----
    case kw_plain: {
        if (ct[cpFont] != s.DefaultFont.Font) StoreChar(cpFont, s.DefaultFont.Font, ct, s);
        // The bytes that follow are decoded by the font's code page, so it has to change together
        // with the font.
        SelectRtfFontCodePage(s, s.DefaultFont);
        // Only properties that differ from the document default get a code, which keeps a repeated
        // \plain from filling the paragraph.
        for (int i = cpSize; i <= cpKerning; ++i)
            if (ct[i] != s.L.DefaultCharFormat[i]) StoreChar(i, s.L.DefaultCharFormat[i], ct, s);
        StoreChar(cpLanguage, s.DefaultLanguage, ct, s);
        // The shading state is reset as well, since a later \chcbpat depends on it.
        s.CharShading = 0;
        s.CharPatternColor = ColorAuto;
        break;
    }
    case kw_f: {
        const TRtfFontInfo& f = FindRtfFont(n, s);
        // Selected even if the font code itself is dropped below, because the text is still
        // encoded for this font.
        SelectRtfFontCodePage(s, f);
        if (!IsHyperlinkStyleValue(cpFont, f.Font, ct, s)) StoreChar(cpFont, f.Font, ct, s);
        break;
    }
    case kw_fs:
        // Sizes are in half-points, so \fs24 is 12 points. A value outside 2 to 2000 leaves the
        // current size as it is.
        if (n > 1 && n <= 2000) StoreChar(cpSize, n, ct, s);
        break;
    case kw_striked: StoreChar(cpDoubleStrike, n != 0 ? 1 : 0, ct, s); break;
    case kw_ul:
        if (!IsHyperlinkStyleValue(cpUnderline, n1 != 0 ? 1 : 0, ct, s)) StoreChar(cpUnderline, n1 != 0 ? 1 : 0, ct, s);
        break;
    case kw_ulc: StoreChar(cpUnderlineColor, RtfColorFromTable(n, s), ct, s); break;
    case kw_cf: StoreChar(cpColor, RtfColorFromTable(n, s), ct, s); break;
    case kw_highlight: StoreChar(cpHighlight, RtfColorFromTable(n, s), ct, s); break;
    case kw_chcbpat:
        // The background colour becomes the highlight only if neither a shading nor a pattern
        // colour came before it in the current state.
        if (s.CharShading == 0 && s.CharPatternColor == ColorAuto)
            StoreChar(cpHighlight, RtfColorFromTable(n, s), ct, s);
        break;
    case kw_chcfpat: s.CharPatternColor = RtfColorFromTable(n, s); break;
    case kw_chshdng: s.CharShading = n; break;
    case kw_charscalex:
        if (n > 0 && n <= 600) StoreChar(cpScale, n, ct, s);
        break;
    // \expnd counts quarter-points and \expndtw twips; one quarter-point is 5 twips, so \expnd4
    // gives 20. The 64-bit product can't overflow.
    case kw_expnd: StoreChar(cpSpacing, int32_t(int64_t(n) * 5), ct, s); break;
    case kw_expndtw: StoreChar(cpSpacing, n, ct, s); break;
    case kw_up: StoreChar(cpVertOffset, n / 2, ct, s); break;
    case kw_dn: StoreChar(cpVertOffset, -(n / 2), ct, s); break;
    case kw_kerning:
        // Zero turns kerning off and is allowed; 1 and other values outside the range are ignored.
        if (n == 0 || (n >= 2 && n <= 2000)) StoreChar(cpKerning, n, ct, s);
        break;
    case kw_nosupersub: StoreChar(cpVertScript, 0, ct, s); break;
    case kw_super: StoreChar(cpVertScript, 1, ct, s); break;
    case kw_sub: StoreChar(cpVertScript, 2, ct, s); break;
    case kw_cs: StoreChar(cpCharStyle, n, ct, s); break;
    case kw_lang: StoreChar(cpLanguage, NormalizeLanguageId(n, s.DefaultLanguage), ct, s); break;
    case kw_deflang:
        // Changes the default first: \plain returns to this language from now on.
        s.DefaultLanguage = NormalizeLanguageId(n, s.DefaultLanguage);
        StoreChar(cpLanguage, s.DefaultLanguage, ct, s);
        break;

    // ---- paragraph formatting ----
    case kw_pard: {
        // Tabs and borders given before \pard but not yet committed are discarded with the rest of
        // the paragraph formatting.
        s.Tabs.Clear();
        s.TabKind = s.TabLeader = 0;
        s.ListTab = false;
        InitBorderSet(s.Borders);
        ClearBorderTargets(s);
        s.Flags &= uint16_t(~rgBordersPending);
        int32_t pageBreak = GetParAttr(pt, ppPageBreakBefore);
        // A page break before the paragraph survives \pard once the paragraph holds characters.
        // The value is read before the defaults overwrite it.
        bool keepBreak = s.L.CurPar->Length > 0;
        SetParFormatDefault(pt);
        if (keepBreak) SetParAttr(pt, ppPageBreakBefore, pageBreak);
        // The default for widow control is a document setting, made by \widowctrl.
        SetParAttr(pt, ppWidowControl, s.DocWidowControl ? 1 : 0);
        s.ParShading = 0;
        s.ParPatternColor = ColorAuto;
        s.DropCapPos = s.DropCapLines = s.DropCapHeight = s.DropCapDistance = 0;
        break;
    }
    case kw_fi: SetParAttr(pt, ppFirstIndent, int16_t(n)); break;
    case kw_li: SetParAttr(pt, ppLeftIndent, int16_t(n)); break;
    case kw_ri: SetParAttr(pt, ppRightIndent, int16_t(n)); break;
    case kw_sl:
        // Both 0 and 1000 stand for single spacing, stored as 240. The multiple is cleared too, so
        // \slmult has an effect only after \sl.
        SetParAttr(pt, ppLineSpacing, n == 0 || n == 1000 ? 240 : int16_t(n));
        SetParAttr(pt, ppLineMultiple, 0);
        break;
    case kw_slmult:
        SetParAttr(pt, ppLineMultiple, int16_t(n));
        // A negative line spacing is an exact height in RTF and can't be a multiple of a line.
        if (n != 0 && !IsParAttrUndefined(pt, ppLineSpacing) && GetParAttr(pt, ppLineSpacing) < 0)
            SetParAttr(pt, ppLineMultiple, 0);
        break;
    case kw_sb: SetParAttr(pt, ppSpaceBefore, int16_t(n)); break;
    case kw_sa: SetParAttr(pt, ppSpaceAfter, int16_t(n)); break;
    case kw_sbauto:
    case kw_saauto: {
        int prop = kw == kw_sbauto ? ppSpaceBefore : ppSpaceAfter;
        if (n == 1) SetParAttr(pt, prop, SpaceAuto);
        else if (GetParAttr(pt, prop) == SpaceAuto) SetParAttr(pt, prop, 0);
        break;
    }
    case kw_ql: SetParAttr(pt, ppAlign, paLeft); break;
    case kw_qc: SetParAttr(pt, ppAlign, paCenter); break;
    case kw_qr: SetParAttr(pt, ppAlign, paRight); break;
    case kw_qj: SetParAttr(pt, ppAlign, paJustify); break;
    case kw_keepn: SetParAttr(pt, ppKeepNext, 1); break;
    case kw_keepnoff: SetParAttr(pt, ppKeepNext, 0); break;
    case kw_keep: SetParAttr(pt, ppKeepTogether, 1); break;
    case kw_keepoff: SetParAttr(pt, ppKeepTogether, 0); break;
    case kw_pagebb: SetParAttr(pt, ppPageBreakBefore, 1); break;
    case kw_pagebboff: SetParAttr(pt, ppPageBreakBefore, 0); break;
    case kw_widctlpar: SetParAttr(pt, ppWidowControl, 1); break;
    case kw_nowidctlpar: SetParAttr(pt, ppWidowControl, 0); break;
    // The word says "hyphenate" and the property "don't", so the lowest bit is flipped: \hyphpar
    // gives 0 and \hyphpar0 gives 1.
    case kw_hyphpar: SetParAttr(pt, ppNoHyphen, (n1 ^ 1) & 0xFF); break;
    case kw_contextualspace: SetParAttr(pt, ppContextualSpacing, n1 & 0xFF); break;
    case kw_noline: SetParAttr(pt, ppNoLineNumbers, n1 & 0xFF); break;
    // Levels outside 0 to 9 make the paragraph body text.
    case kw_outlinelevel: SetParAttr(pt, ppOutlineLevel, n < 0 || n > 9 ? OutlineBodyText : n); break;
    case kw_ilvl: SetParAttr(pt, ppListLevel, std::clamp(n, 0, 8)); break;
    case kw_intbl:
        if (RtfTablesRefused(s)) break;
        // Written to the current paragraph, not to pt, so the mark doesn't end up in a style.
        SetParAttr(s.L.CurPar->Format, ppInTable, 1);
        DocPropsOf(*s.L.Doc).HasTables = 1;
        break;
    case kw_s:
        // Inside the style sheet the file's own number is kept; in text it is translated into a
        // position in the document's style list.
        if (s.Flags & rgStyleSheet) {
            SetParAttr(pt, ppStyle, n);
        } else {
            // The position of the style whose file number is n; 0 when none.
            int32_t at = 0;
            if (auto* styles = s.L.Doc->StyleList)
                for (int i = styles->Count() - 1; i >= 0; --i)
                    if (styles->Style(i)->FileStyleNumber == n && styles->Style(i)->FileStyleNumber >= 0) {
                        at = i;
                        break;
                    }
            SetParAttr(pt, ppStyle, at);
        }
        break;
    case kw_ls:
        if (s.Flags & rgStyleSheet) {
            SetParAttr(pt, ppList, n);
        } else if (s.Flags & rgListOverride) {
            // Inside the override table \ls names the override being defined, and 1 is the lowest
            // number accepted.
            s.OverrideNumber = std::max(n, 1);
        } else {
            TList* lists = s.L.Doc->Lists;
            for (int i = lists->Count() - 1; i >= 0; --i) {
                const auto& numbers = lists->Obj<TAutoList>(i)->OverrideNumbers;
                // In text the number is looked up among the overrides of each list, and the
                // paragraph gets that list's handle. If no list has it, the paragraph's list stays
                // unchanged.
                if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) {
                    SetParAttr(pt, ppList, lists->Obj<TAutoList>(i)->Handle);
                    break;
                }
            }
        }
        break;
    case kw_collapsedh:
        if (RtfTargetIsStoryOrCell(s)) break;
        SetParAttr(pt, ppCollapsed, 1);
        DocPropsOf(*s.L.Doc).HasCollapsedHeadings = 1;
        break;
    // Only remembered here; CloseRtfDropCap uses the drop cap values at the next \par, and \pard
    // clears them.
    case kw_dropcapt: s.DropCapPos = n; break;
    case kw_dropcapli: s.DropCapLines = std::clamp(n, 0, 10); break;
    case kw_dxfrtext: s.DropCapDistance = std::clamp(n, 0, 31680); break;
    case kw_ftnalt:
        // Outside a note the word is ignored; inside one, ReadRtfFootnote reads the flag after the
        // body.
        if (s.Flags & rgNote) s.Flags |= rgEndnote;
        break;
    case kw_widowctrl:
        s.DocWidowControl = true;
        // The first paragraph may exist before this word is read and so missed the setting; later
        // ones get it through \pard.
        if (s.L.Doc->ParCount() > 0) SetParAttr(s.L.Doc->Par(0)->Format, ppWidowControl, 1);
        break;

    // ---- tab stops ----
    case kw_tqc: s.TabKind = tkCenter; break;
    case kw_tqr: s.TabKind = tkRight; break;
    case kw_tqdec: s.TabKind = tkDecimal; break;
    case kw_tldot: s.TabLeader = tlDots; break;
    case kw_tlhyph: s.TabLeader = tlHyphens; break;
    case kw_tlul: s.TabLeader = tlUnderline; break;
    case kw_jclisttab: s.ListTab = true; break;
    case kw_tx:
    case kw_tb:
        // Kind and leader words come before the position and hold for one stop: \tqr\tldot\tx9000
        // gives a right tab with dots at 9000. \tb ignores the kind and makes a bar tab.
        if (!s.ListTab && s.Tabs.Count() < MaxTabStops && n >= 0 && n < NoTabPosition)
            AddTabStop(s.Tabs, n, kw == kw_tb ? tkBar : s.TabKind, s.TabLeader);
        // Reset even if the stop was refused, so its kind and leader don't pass to the next one.
        s.ListTab = false;
        s.TabKind = s.TabLeader = 0;
        break;

    // ---- borders and shading ----
    case kw_brdrl: SelectBorder(bdLeft, s); break;
    case kw_brdrt: SelectBorder(bdTop, s); break;
    case kw_brdrr: SelectBorder(bdRight, s); break;
    case kw_brdrb: SelectBorder(bdBottom, s); break;
    case kw_brdrbtw: SelectBorder(bdBetween, s); break;
    case kw_brdrw: StoreBorder(0, n, s); break;
    case kw_brdrcf: StoreBorder(2, RtfColorFromTable(n, s), s); break;
    case kw_brsp: StoreBorder(3, n, s); break;
    case kw_shading: s.ParShading = n; break;
    case kw_cfpat: s.ParPatternColor = RtfColorFromTable(n, s); break;
    case kw_cbpat: {
        int32_t color = RtfColorFromTable(n, s);
        // The background becomes the paragraph shading only without an earlier \shading or \cfpat,
        // and an automatic colour leaves the shading unset.
        if (s.ParShading == 0 && s.ParPatternColor == ColorAuto && color != ColorAuto)
            SetParAttr(pt, ppShading, color);
        break;
    }
    default:
        // Each group of words is asked in turn until one accepts the word; shape words come last,
        // and their result isn't needed.
        if (!ApplyRtfTableWord(t, kw, s) && !ApplyRtfDocumentWord(t, kw, s)) ApplyRtfShapeWord(t, kw, s);
        break;
    }
}

// Picks where formatting lands: in the style being defined while the style sheet is read,
// otherwise in the running character state and the current paragraph.
void ApplyRtfControlWordHere(const TRtfToken& t, int32_t kw, TRtfState& s)
{
    if ((s.Flags & rgStyleSheet) && s.CurStyle)
        ApplyRtfControlWord(t, kw, s.CurStyle->CharFormat, s.CurStyle->ParFormat, s);
    else
        ApplyRtfControlWord(t, kw, s.Char, s.L.CurPar->Format, s);
}
