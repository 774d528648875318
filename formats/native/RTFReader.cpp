/*
 * Reads RTF by recursive descent over its groups and fills the loader's document. ReadRtf prepares
 * the input and enters the outermost group. ReadRtfGroup then decides whether a group is a
 * destination, which goes to ReadRtfDestination, or ordinary content, which goes to
 * ReadRtfGroupBody for its words, escapes and text bytes. They share one TRtfState with the input
 * cursor, the last token, the flags and a stack of formatting that PushRtfState and PopRtfState
 * keep in step with the groups. Text bytes are converted with a code page chosen from font and
 * document before they reach the current paragraph.
 */
#include "formats/native/RTFReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Sections.h"
#include "document/Par.h"
#include "formats/native/CodePageTables.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "formats/native/RTFReaderState.h"
#include "foundation/Lists.h"
#include "platform/CodePages.h"

namespace {

// Bytes wanted ahead of the cursor before a step is taken, so that a short look-ahead such as \'hh
// does not meet the end of the buffer while more input is waiting.
constexpr int32_t RefillMargin = 32;


// Take pointers from L.Cur after this call, not before it, because a refill works on the buffer
// they point into.
void Ensure(TRtfState& s)
{
    if (s.L.BufEnd - s.L.Cur < RefillMargin && !s.L.AtEof) FillInputBuffer(s.L);
}

// Tries a refill before it answers, so a used-up buffer is not mistaken for the end of the input.
bool AtEnd(TRtfState& s)
{
    Ensure(s);
    return s.L.Cur >= s.L.BufEnd;
}



// With rgMac set the document's Mac page decides, and 10000 is used when RtfMacCodePageReader
// knows no other: AnsiCodePage 10001 gives 932, while 10000 stays 10000. Without the flag
// RtfCodePage chooses by font.
UINT EffectiveCodePage(const TRtfState& s)
{
    if (!(s.Flags & rgMac)) return UINT(RtfCodePage(s));
    const UINT mac = RtfMacCodePageReader(s.AnsiCodePage);
    return mac ? mac : 10000;
}

bool IsDoubleByteCodePage(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361; }

// Text bytes in a double-byte code page: a lead byte and its trail byte are
// one character even when an escape run or a plain run ends between them.
void AppendDoubleBytes(const uint8_t* bytes, int32_t count, UINT cp, TRtfState& s)
{
    std::u16string w;
    // Converted text gathers in w and goes to the paragraph in one piece. It must be flushed
    // before a special character is added, or that character would land ahead of the text that
    // precedes it.
    auto flush = [&] {
        if (!w.empty()) s.L.CurPar->AppendText(w);
        w.clear();
    };
    auto pair = [&](uint8_t lead, uint8_t trail) {
        const char two[2] = {char(lead), char(trail)};
        w += zrv::platform::CodePageToUtf16(cp, std::string_view(two, 2));
    };
    int32_t i = 0;
    // A lead byte kept from the previous call takes the first byte of this one as its trail, so
    // the loop starts at 1.
    if (s.PendingLead && count > 0) {
        pair(s.PendingLead, bytes[0]);
        s.PendingLead = 0;
        i = 1;
    }
    while (i < count) {
        const uint8_t b = bytes[i];
        if (IsDBCSLeadByteEx(cp, b)) {
            // The trail may come with the next run, so the lead waits in PendingLead instead of
            // being converted alone.
            if (i + 1 == count) {
                s.PendingLead = b;
                break;
            }
            pair(b, bytes[i + 1]);
            i += 2;
            continue;
        }
        const char16_t ch = b < 0x80 ? char16_t(b) : RtfByteToWide(b, s);
        // The result of AppendRtfSpecialChar is not used here: a control byte it does not know is
        // dropped.
        if (b < 32 || ch == 0xA0) {
            flush();
            AppendRtfSpecialChar(ch, s);
        } else {
            w.push_back(ch);
        }
        ++i;
    }
    flush();
}

// A lead byte whose trail never came reads as an invalid byte.
void FlushPendingLead(TRtfState& s)
{
    // The pending byte is cleared even while text is skipped, so it cannot pair with a byte from
    // later, visible text.
    if (!s.PendingLead) return;
    s.PendingLead = 0;
    if (!Skipping(s)) AppendChar(s.L, char16_t(0xFFFD));
}

void AppendBytes(const uint8_t* bytes, int32_t count, TRtfState& s)
{
    if (count <= 0) return;
    UINT cp = EffectiveCodePage(s);
    TPar* par = s.L.CurPar;
    // The table is chosen again only when the code page differs from that of the last run. A null
    // RunTable means that bytes cannot be mapped one at a time and take a slower branch below.
    if (!s.RunCodePageKnown || s.RunCodePage != cp) {
        s.RunCodePage = cp;
        s.RunCodePageKnown = true;
        const bool doubleByte = IsDoubleByteCodePage(cp) && zrv::platform::IsCodePageSupported(cp);
        s.RunTable = !doubleByte && zrv::platform::IsSingleByteCodePage(cp) ? &CodePageByteTable(cp) : nullptr;
    }
    if (s.RunTable) {
        const auto& t = *s.RunTable;
        for (int32_t i = 0; i < count; ++i) {
            char16_t c = t[bytes[i]];
            // Table entries 0 and 1 add nothing to the text. Content and Length have to grow
            // together, and ContentChanged follows once for the whole run.
            if (c > 1) {
                par->Content.AddWord(c);
                ++par->Length;
            }
        }
        par->ContentChanged();
    } else if (IsDoubleByteCodePage(cp) && zrv::platform::IsCodePageSupported(cp)) {
        AppendDoubleBytes(bytes, count, cp, s);
    } else {
        std::u16string w;
        RtfBytesToWide(bytes, count, w, s);
        par->AppendText(w);
    }
}

// Raw bytes of \binN: never read as RTF; a count beyond the input ends at its end.
void SkipBinary(int32_t count, TRtfState& s)
{
    int64_t n = count > 0 ? count : 0;
    // The count may exceed what the buffer holds, so each pass takes what is there and AtEnd
    // fetches more. A negative count became 0 above and skips nothing.
    while (n > 0 && !AtEnd(s)) {
        int64_t take = std::min<int64_t>(n, s.L.BufEnd - s.L.Cur);
        s.L.Cur += take;
        n -= take;
    }
}

}

// Steps to the end of the group whose opening brace was consumed.
void SkipRtfRest(TRtfState& s)
{
    // Counts braces instead of recursing, so deeply nested content needs no stack. An escaped
    // brace is passed over together with its backslash and not counted, and the bytes of \bin are
    // stepped over unread. s.Token is overwritten on the way.
    int32_t level = 1;
    while (!AtEnd(s)) {
        uint8_t c = *s.L.Cur++;
        if (c == '\\') {
            if (s.L.Cur >= s.L.BufEnd) continue;
            if (RtfLetterClass[*s.L.Cur]) {
                ScanRtfControlWord(Mut(s.L.Cur), s.L.BufEnd, s.Token);
                s.L.Cur += s.Token.end;
                if (FindRtfKeyword(s.Token) == kw_bin) SkipBinary(RtfTokenParameter(s.Token), s);
            } else {
                ++s.L.Cur;
            }
        } else if (c == '{') {
            ++level;
        } else if (c == '}') {
            if (--level == 0) return;
        }
    }
}

void SkipRtfGroup(TRtfState& s)
{
    if (!AtEnd(s) && *s.L.Cur == '{') ++s.L.Cur;
    SkipRtfRest(s);
}

bool RtfAtEnd(TRtfState& s) { return AtEnd(s); }

// Loop condition of the group readers. It consumes the closing brace when it returns true for one,
// so a caller must not step over it again. The end of input also counts as the end of the group,
// which lets loops finish on a truncated file.
bool RtfGroupEnds(TRtfState& s)
{
    if (AtEnd(s)) return true;
    if (*s.L.Cur != '}') return false;
    ++s.L.Cur;
    return true;
}

void SkipRtfBinary(int32_t count, TRtfState& s) { SkipBinary(count, s); }

// After "{\word" or "{\*\word" at p: the destination keyword, else -1. The token is kept.
int32_t FindRtfDestination(TRtfState& s, int32_t* headerLength)
{
    // The cursor does not move. The header length runs from the brace to the end of the word with
    // its blank: for "{\*\sn x" it is 1 + 2 + 1 + 3 = 7. It is also set when the word is no
    // destination, which ReadRtfGroup depends on.
    const uint8_t* p = s.L.Cur + 1;
    const uint8_t* end = s.L.BufEnd;
    if (end - p >= 2 && p[0] == '\\' && p[1] == '*') {
        p += 2;
        while (p < end && (*p == '\r' || *p == '\n')) ++p;
    }
    if (!RtfWordAt(p, end)) return -1;
    ScanRtfControlWord(Mut(p + 1), end, s.Token);
    int32_t kw = FindRtfKeyword(s.Token);
    if (headerLength) *headerLength = int32_t(p + 1 + s.Token.end - s.L.Cur);
    return kw >= 0 && IsRtfDestinationWord(kw) ? kw : -1;
}

namespace {

void ReadColorTable(TRtfState& s)
{
    int32_t r = 0, g = 0, b = 0;
    bool any = false;
    while (!RtfGroupEnds(s)) {
        uint8_t c = *s.L.Cur;
        if (c == ';') {
            // Red sits in the low byte: 255, 128, 0 gives 255 + 128 * 256 = 33023. A semicolon
            // with no word before it, as the first entry of a table often has, gives ColorAuto.
            // The masks keep an oversized parameter out of the neighbouring colour.
            s.Colors.push_back(any ? int32_t((r & 255) | (g & 255) << 8 | (b & 255) << 16) : ColorAuto);
            r = g = b = 0;
            any = false;
            ++s.L.Cur;
        } else if (c == '{') {
            SkipRtfGroup(s);
        } else if (RtfWordAt(s.L.Cur, s.L.BufEnd)) {
            const int32_t kw = ScanRtfWord(s);
            // Any word makes the entry a colour of its own, not the automatic one.
            any = true;
            switch (kw) {
            case kw_red: r = RtfTokenParameter(s.Token); break;
            case kw_green: g = RtfTokenParameter(s.Token); break;
            case kw_blue: b = RtfTokenParameter(s.Token); break;
            default: break;
            }
        } else {
            // An escape is passed over as two bytes, so that an escaped brace does not end the
            // table.
            s.L.Cur += c == '\\' && s.L.BufEnd - s.L.Cur >= 2 ? 2 : 1;
        }
    }
}

}

// Input on '{' of a destination whose keyword and header length are known.
void ReadRtfDestination(int32_t keyword, int32_t headerLength, TRtfState& s)
{
    // From here the cursor is on the content. A branch has to consume everything up to and
    // including the closing brace, as SkipRtfRest and ReadRtfGroupBody do, because ReadRtfGroup
    // does nothing more for a destination.
    s.L.Cur += headerLength;
    switch (keyword) {
    case kw_aftnsep:
    case kw_ftnsep: ReadRtfNoteSeparator(keyword, s); break;
    case kw_author:
    case kw_category:
    case kw_company:
    case kw_doccomm:
    case kw_keywords:
    case kw_manager:
    case kw_subject:
    case kw_title:
    case kw_operator:
    case kw_autosavedorigname:
    case kw_autosavedorigfmt: ReadRtfInfoText(keyword, s); break;
    case kw_creatim:
    case kw_printim:
    case kw_revtim: ReadRtfDate(keyword, s); break;
    case kw_bkmkstart:
    case kw_bkmkend: ReadRtfBookmark(keyword == kw_bkmkstart, s); break;
    case kw_colortbl: ReadColorTable(s); break;
    case kw_fonttbl: ReadRtfFontTable(s); break;
    case kw_stylesheet: ReadRtfStyleSheet(s); break;
    case kw_listtable: ReadRtfListTable(s); break;
    case kw_listoverride: ReadRtfListOverride(s); break;
    case kw_listpicture: ReadRtfListPicture(s); break;
    case kw_pn: ReadRtfOldListNumbering(s); break;
    case kw_field:
        // A field is dropped whole while text is skipped or when it lies inside another field's
        // instruction.
        if (Skipping(s) || (s.Flags & rgFieldInst)) SkipRtfRest(s);
        else ReadRtfField(s);
        break;
    case kw_xe:
        if (Skipping(s) || (s.Flags & (rgFieldInst | rgHeader))) SkipRtfRest(s);
        else ReadRtfIndexEntry(s);
        break;
    case kw_fldinst: ReadRtfFieldInstruction(s); break;
    case kw_fldrslt: ReadRtfGroupBody(true, s); break;
    case kw_header:
    case kw_headerl:
    case kw_headerr:
    case kw_headerf:
    case kw_footer:
    case kw_footerl:
    case kw_footerr:
    case kw_footerf: ReadRtfHeaderFooter(keyword, s); break;
    case kw_footnote: ReadRtfFootnote(s); break;
    case kw_picprop: {
        // The old bit is kept and put back, so that a nested picprop group does not clear the flag
        // for the outer one.
        uint16_t saved = s.Flags & rgPicProp;
        s.Flags |= rgPicProp;
        ReadRtfGroupBody(false, s);
        s.Flags = uint16_t((s.Flags & ~rgPicProp) | saved);
        break;
    }
    // These groups are read without saving the state, so formatting set inside them stays in force
    // after their closing brace.
    case kw_info:
    case kw_listoverridetable:
    case kw_result:
    case kw_shpinst:
    case kw_shppict:
    case kw_sp: ReadRtfGroupBody(false, s); break;
    case kw_object:
        if (Skipping(s) || (s.Flags & rgFieldInst)) SkipRtfRest(s);
        else ReadRtfGroupBody(true, s);
        break;
    case kw_pict: ReadRtfPicture(s); break;
    case kw_shp: ReadRtfShape(s); break;
    case kw_shptxt: ReadRtfShapeText(s); break;
    case kw_sn: ReadRtfShapePropertyName(s); break;
    case kw_sv: ReadRtfShapePropertyValue(s); break;
    case kw_ud: {
        // Only control words count here; the \uN words supply the text.
        PushRtfState(s);
        uint16_t saved = s.Flags;
        while (!RtfGroupEnds(s)) {
            uint8_t c = *s.L.Cur;
            if (c == '{') {
                ReadRtfGroup(true, s);
            } else if (RtfWordAt(s.L.Cur, s.L.BufEnd)) {
                HandleRtfControlWord(s);
            } else {
                // Plain bytes and symbol escapes are stepped over without being added.
                s.L.Cur += c == '\\' && s.L.BufEnd - s.L.Cur >= 2 ? 2 : 1;
            }
        }
        s.Flags = uint16_t((s.Flags & ~rgSkipText) | (saved & rgSkipText));
        PopRtfState(s);
        break;
    }
    case kw_upr: {
        // The 8-bit form is skipped in favour of the Unicode one that follows.
        while (!AtEnd(s) && *s.L.Cur != '{' && *s.L.Cur != '}') ++s.L.Cur;
        if (!AtEnd(s) && *s.L.Cur == '{') SkipRtfGroup(s);
        while (!AtEnd(s) && (*s.L.Cur == ' ' || *s.L.Cur == '\r' || *s.L.Cur == '\n' || *s.L.Cur == '\t')) ++s.L.Cur;
        if (!AtEnd(s) && *s.L.Cur == '{') ReadRtfSubGroup(s);
        // Takes the cursor past the closing brace of the upr group itself, also when one or both
        // inner groups were absent.
        SkipRtfRest(s);
        break;
    }
    default: SkipRtfRest(s); break;
    }
}

// Steps over the fallback of \uN. Escapes, text bytes and the words that
// stand for one character count; a brace or any other word ends the
// fallback unread, so it keeps its effect and groups stay balanced.
void SkipRtfUnicodeFallback(TRtfState& s)
{
    int32_t n = s.UnicodeSkip;
    while (n > 0 && !AtEnd(s)) {
        const uint8_t* p = s.L.Cur;
        uint8_t c = *p;
        if (c == '{' || c == '}') return;
        if (c < 32) {
            ++s.L.Cur;
            continue;
        }
        if (c != '\\') {
            ++s.L.Cur;
            --n;
            continue;
        }
        if (s.L.BufEnd - p < 2) return;
        uint8_t d = p[1];
        if (d == '\'') {
            s.L.Cur += s.L.BufEnd - p >= 4 ? 4 : s.L.BufEnd - p;
            --n;
        } else if (RtfLetterClass[d]) {
            // The word is scanned into a local token, so s.Token keeps the word the caller is
            // working on.
            TRtfToken t;
            ScanRtfControlWord(Mut(p + 1), s.L.BufEnd, t);
            switch (FindRtfKeyword(t)) {
            case kw_bullet: case kw_emdash: case kw_endash: case kw_lquote: case kw_rquote:
            case kw_ldblquote: case kw_rdblquote:
                s.L.Cur += 1 + t.end;
                --n;
                break;
            // The cursor is still on the backslash, so the main loop will read this word and carry
            // it out.
            default: return;
            }
        } else if (d == '\\' || d == '{' || d == '}' || d == '~' || d == '-' || d == '_') {
            s.L.Cur += 2;
            --n;
        } else {
            return;
        }
    }
}

namespace {

void AppendUnicode(int32_t value, TRtfState& s)
{
    // The cast folds a negative parameter back into its 16-bit unit: -4064 becomes 0xF020.
    char16_t ch = char16_t(uint16_t(value));
    // The fallback has to be consumed before the test for skipped text; otherwise its characters
    // would be read as ordinary content.
    SkipRtfUnicodeFallback(s);
    if (Skipping(s)) return;
    if (AppendRtfSpecialChar(ch, s)) return;
    if (ch < 32) return;
    // Charset 2 is the symbol charset, whose characters are often written in the private area from
    // 0xF000; 0xF020 becomes 0x20.
    if (s.FontCharset == 2 && ch > 0xF000) ch = char16_t(ch - 0xF000);
    AppendChar(s.L, ch);
}

// The byte after the backslash at p, where the cursor stands; a backslash
// that ends the input is passed over (-1).
int EscapeByteAt(TRtfState& s, const uint8_t* p)
{
    if (s.L.BufEnd - p < 2) {
        ++s.L.Cur;
        return -1;
    }
    return p[1];
}

// Converts the run of \'hh escapes at the cursor in place and moves past it;
// buf is where the bytes now stand. 0 for a truncated escape at the very end,
// which moves the cursor to the end.
int32_t TakeHexEscapes(TRtfState& s, uint8_t*& buf)
{
    // Rounded down to a multiple of 4, as the conversion requires. With 10 bytes left, two escapes
    // and two letters, avail is 8, nothing remains unconverted, count is 2 and the cursor moves by
    // 8.
    int32_t avail = int32_t(s.L.BufEnd - s.L.Cur) / 4 * 4;
    buf = Mut(s.L.Cur);
    int32_t remaining = RtfHexEscapesToBytes(buf, avail);
    int32_t count = (avail - remaining) / 4;
    s.L.Cur = count == 0 ? s.L.BufEnd : s.L.Cur + (avail - remaining);
    return count;
}

// Runs of \'hh escapes, converted in place.
void ReadHexEscapes(TRtfState& s)
{
    uint8_t* buf = nullptr;
    int32_t count = TakeHexEscapes(s, buf);
    // Tested after the escapes were taken, so the cursor has moved past them even when their text
    // is not wanted.
    if (count == 0 || Skipping(s)) return;
    const UINT cp = EffectiveCodePage(s);
    if (IsDoubleByteCodePage(cp) && zrv::platform::IsCodePageSupported(cp)) {
        AppendDoubleBytes(buf, count, cp, s);
        return;
    }
    if (cp == CP_UTF8) { // a character's bytes are one run of escapes
        for (char16_t ch :
             zrv::platform::CodePageToUtf16(cp, std::string_view(reinterpret_cast<const char*>(buf), size_t(count))))
            if (!AppendRtfSpecialChar(ch, s) && ch >= 32) AppendChar(s.L, ch);
        return;
    }
    int32_t i = 0;
    while (i < count) {
        // Plain bytes go through the quick path in runs. A byte at which the run stops is handled
        // singly below, as a special character, as a normal one, or not at all when it is under
        // 32.
        int32_t run = CountPlainTextBytes(buf + i, count - i);
        if (run > 0) {
            AppendBytes(buf + i, run, s);
            i += run;
            continue;
        }
        char16_t ch = RtfByteToWide(buf[i], s);
        if (!AppendRtfSpecialChar(ch, s) && buf[i] >= 32) AppendChar(s.L, ch);
        ++i;
    }
}

}

int32_t ScanRtfWord(TRtfState& s)
{
    // The cursor must be on a backslash with a letter behind it, which callers check first.
    // Afterwards it is past the word, its parameter and one blank.
    ScanRtfControlWord(Mut(s.L.Cur + 1), s.L.BufEnd, s.Token);
    s.L.Cur += 1 + s.Token.end;
    return FindRtfKeyword(s.Token);
}

void HandleRtfControlWord(TRtfState& s)
{
    int32_t kw = ScanRtfWord(s);
    TRtfToken t = s.Token;
    if (kw == kw_u) {
        AppendUnicode(RtfTokenParameter(t), s);
        return;
    }
    if (kw == kw_bin) {
        SkipBinary(RtfTokenParameter(t), s);
        return;
    }
    ApplyRtfControlWordHere(t, kw, s);
}

void ReadRtfGroupBody(bool push, TRtfState& s)
{
    // With push the formatting in force now returns at the closing brace. A caller that has
    // already saved the state, or wants changes to last, passes false.
    if (push) PushRtfState(s);
    while (!RtfGroupEnds(s)) {
        const uint8_t* p = s.L.Cur;
        uint8_t c = *p;
        // Only an escape or a plain byte can be the trail of a pending lead byte.
        if (s.PendingLead && c != '\r' && c != '\n' &&
            (c == '{' || c < 32 || (c == '\\' && (s.L.BufEnd - p < 2 || p[1] != '\''))))
            FlushPendingLead(s);
        if (c == '{') {
            // ReadRtfGroup does its own depth counting. Only a group that opens directly with text
            // or another brace is entered here, and it counts one level by hand.
            if (IsRtfStarGroup(p) || RtfWordAt(p + 1, s.L.BufEnd)) {
                ReadRtfGroup(true, s);
            } else if (s.Depth >= RtfMaxGroupDepth) {
                // Each level uses real call stack, so groups beyond the limit are skipped by the
                // loop in SkipRtfGroup instead of being entered.
                SkipRtfGroup(s);
            } else {
                ++s.Depth;
                ++s.L.Cur;
                ReadRtfGroupBody(true, s);
                --s.Depth;
            }
            continue;
        }
        if (c == '\\') {
            const int d = EscapeByteAt(s, p);
            if (d < 0) continue;
            if (RtfLetterClass[d]) {
                HandleRtfControlWord(s);
            } else if (d == '\n' || d == '\r') {
                s.L.Cur += 2;
                // A backslash before a line end means the same as \par.
                ApplyRtfControlWordHere(RtfParToken, kw_par, s);
            } else if (d == '\'') {
                ReadHexEscapes(s);
            } else {
                s.L.Cur += 2;
                if (Skipping(s)) continue;
                switch (d) {
                case '-': AppendSpecialChar(s.L, scOptHyphen); break;
                case '_': AppendSpecialChar(s.L, scNoBreakHyphen); break;
                case '~': AppendSpecialChar(s.L, scNoBreakSpace); break;
                case '\\':
                case '{':
                case '}': AppendChar(s.L, char16_t(d)); break;
                default: break;
                }
            }
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == 0xA0) {
            ++s.L.Cur;
            if (!Skipping(s)) AppendRtfSpecialChar(char16_t(c), s);
            continue;
        }
        if (c < 32) {
            ++s.L.Cur;
            continue;
        }
        int32_t run = CountPlainTextBytes(p, int32_t(s.L.BufEnd - p));
        // At least one byte is taken, or the loop would stay on the same byte for good.
        if (run < 1) run = 1;
        s.L.Cur += run;
        if (!Skipping(s)) AppendBytes(p, run, s);
    }
    // Must come before the state is restored: an unfinished character belongs to this group, and
    // text after the brace may use another code page.
    FlushPendingLead(s);
    if (push) PopRtfState(s);
}

void ReadRtfGroup(bool push, TRtfState& s)
{
    Ensure(s);
    // Without an opening brace nothing is read and the cursor stays, which covers input that holds
    // no group at all.
    if (s.L.Cur >= s.L.BufEnd || *s.L.Cur != '{') return;
    if (s.Depth >= RtfMaxGroupDepth) {
        SkipRtfGroup(s);
        return;
    }
    ++s.Depth;
    const uint8_t* p = s.L.Cur;
    int32_t header = 0;
    if (IsRtfStarGroup(p)) {
        // The star marks a destination that a reader may ignore, so an unknown one is skipped with
        // all its text.
        int32_t kw = FindRtfDestination(s, &header);
        if (kw >= 0) ReadRtfDestination(kw, header, s);
        else SkipRtfGroup(s);
    } else if (RtfWordAt(p + 1, s.L.BufEnd)) {
        int32_t kw = FindRtfDestination(s, &header);
        if (kw >= 0) {
            ReadRtfDestination(kw, header, s);
        } else {
            // The state is saved before the first word is applied, so that in "{\b text}" the bold
            // ends with the group. The body is then read with false, since a second save would be
            // redundant.
            if (push) PushRtfState(s);
            s.L.Cur += header;
            // FindRtfDestination has already scanned this word, and header covers it, so it is
            // applied from the token and not read twice.
            TRtfToken t = s.Token;
            int32_t word = FindRtfKeyword(t);
            if (word == kw_u) AppendUnicode(RtfTokenParameter(t), s);
            else if (word == kw_bin) SkipBinary(RtfTokenParameter(t), s);
            else ApplyRtfControlWordHere(t, word, s);
            ReadRtfGroupBody(false, s);
            if (push) PopRtfState(s);
        }
    } else {
        ++s.L.Cur;
        ReadRtfGroupBody(push, s);
    }
    --s.Depth;
}

void PushRtfState(TRtfState& s)
{
    // Pending paragraph settings are written into the format first; otherwise the saved copy would
    // lack them and PopRtfState would lose them.
    CommitRtfPendingParState(s, s.L.CurPar->Format);
    s.Stack.push_back(
        {s.Char, s.FontCharset, s.FontCodePage, s.FontNamesCharset, s.L.CurPar->Format, s.UnicodeSkip, Skipping(s)});
}

void PopRtfState(TRtfState& s)
{
    // An unmatched call changes nothing.
    if (s.Stack.empty()) return;
    TRtfSavedState saved = s.Stack.back();
    s.Stack.pop_back();
    s.FontCharset = saved.FontCharset;
    s.FontCodePage = saved.FontCodePage;
    s.FontNamesCharset = saved.FontNamesCharset;
    s.UnicodeSkip = saved.UnicodeSkip;
    // Of the flags only rgSkipText belongs to a group. The others keep the value they have now.
    s.Flags = uint16_t(saved.SkipText ? (s.Flags | rgSkipText) : (s.Flags & ~rgSkipText));
    // The format goes to the paragraph that is current now, which may be a later one than when the
    // state was saved.
    s.L.CurPar->Format = saved.Par;
    for (int i = CharPropCount - 1; i >= 0; --i)
        if (s.Char[i] != saved.Char[i]) {
            // Character formatting stands in the paragraph as codes between the text, so each
            // property that differs needs a code that sets the old value for what follows. Equal
            // ones add none.
            s.Char[i] = saved.Char[i];
            s.L.CurPar->AppendCode(uint8_t(i), saved.Char[i]);
        }
}

int32_t CodePageOfCharset(int32_t charset)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 1252;   // the user locale's ANSI code page
    }
}

// Takes over the three font values that RtfCodePage consults. PushRtfState saves them too, so a
// font chosen inside a saved group stops affecting the bytes after it.
void SelectRtfFontCodePage(TRtfState& s, const TRtfFontInfo& f)
{
    s.FontCharset = f.Charset;
    s.FontCodePage = f.CodePage;
    s.FontNamesCharset = f.NamesCharset;
}

int32_t RtfCodePage(const TRtfState& s)
{
    // Collected texts such as names and instructions follow the document's code page, not the font
    // that happens to be selected.
    if (s.Flags & rgDestText) return s.AnsiCodePage;
    // A font's own code page wins over the one its charset implies.
    if (s.FontCodePage) return s.FontCodePage;
    if (s.FontCharset != 2) {
        // A document in a double-byte or Mac code page whose fonts name no
        // charset of their own is read in that page; a font that names the
        // Western charset keeps single bytes.
        const int32_t doc = s.AnsiCodePage;
        if (s.FontCharset == 0 || s.FontCharset == 1) {
            // With document page 932, a font with charset 0 that does not name it reads as 932,
            // while one that names it falls through to 1252. Charset 1 is never taken as Western
            // here.
            const bool western = s.FontCharset == 0 && s.FontNamesCharset;
            if (!western && (doc == 932 || doc == 936 || doc == 949 || doc == 950)) return doc;
            if (const UINT mac = RtfMacCodePageReader(doc)) return int32_t(mac);
        }
        int32_t cp = CodePageOfCharset(s.FontCharset);
        if (cp >= 1250 && cp < 10000) return cp;
        // Double-byte charsets read their own code page as the system does.
        if (cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361) return cp;
    }
    return 1252;
}

uint32_t RtfMacCodePageReader(int32_t codePage)
{
    switch (codePage) {
    // The Mac CJK pages encode the character sets of these Windows pages.
    case 10001: return 932;
    case 10002: return 950;
    case 10003: return 949;
    case 10008: return 936;
    default:
        // Zero tells the caller that this is no Mac page to be used as such. That includes 10000,
        // which EffectiveCodePage supplies itself.
        return codePage > 10000 && codePage <= 10008 && zrv::platform::IsCodePageSupported(UINT(codePage))
                   ? UINT(codePage)
                   : 0;
    }
}

char16_t RtfByteToWide(uint8_t byte, const TRtfState& s) { return CodePageByteTable(EffectiveCodePage(s))[byte]; }

char16_t RtfAnsiToWide(uint8_t byte, int32_t codePage)
{
    // One byte cannot stand for a character in a multi-byte page, so such pages are read as 1252
    // here.
    UINT cp = zrv::platform::IsSingleByteCodePage(UINT(codePage)) ? UINT(codePage) : 1252;
    return CodePageByteTable(cp)[byte];
}

void RtfDecodeBytes(const uint8_t* bytes, int32_t count, int32_t codePage, std::u16string& out)
{
    out.clear();
    if (count <= 0) return;
    UINT cp = UINT(codePage);
    // Multi-byte pages need the whole run at once, as a character may span several bytes; the rest
    // are mapped byte by byte.
    if (zrv::platform::IsSingleByteCodePage(cp) || !zrv::platform::IsCodePageSupported(cp)) {
        for (int32_t i = 0; i < count; ++i) out.push_back(RtfAnsiToWide(bytes[i], codePage));
        return;
    }
    out = zrv::platform::CodePageToUtf16(cp, std::string_view(reinterpret_cast<const char*>(bytes), size_t(count)));
}

void RtfBytesToWide(const uint8_t* bytes, int32_t count, std::u16string& out, const TRtfState& s)
{
    out.clear();
    if (count <= 0) return;
    UINT cp = EffectiveCodePage(s);
    if (zrv::platform::IsSingleByteCodePage(cp) || !zrv::platform::IsCodePageSupported(cp)) {
        // A page the system lacks is read as 1252 instead of losing the text.
        const auto& t = CodePageByteTable(zrv::platform::IsCodePageSupported(cp) ? cp : 1252);
        out.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) out.push_back(t[bytes[i]]);
        return;
    }
    out = zrv::platform::CodePageToUtf16(cp, std::string_view(reinterpret_cast<const char*>(bytes), size_t(count)));
}

// True means that the character is dealt with and must not be added again; on false the caller
// decides whether to append or drop it. Skipping is not tested here, so callers have to do it
// first.
bool AppendRtfSpecialChar(char16_t ch, TRtfState& s)
{
    int32_t kind;
    switch (ch) {
    case 9: kind = scTab; break;
    case 11: kind = scLineBreak; break;
    case 12: kind = scPageBreak; break;
    case 15: kind = scColumnBreak; break;
    case 16:
    case 0x2011: kind = scNoBreakHyphen; break;
    case 31:
    case 0x00AD: kind = scOptHyphen; break;
    case 0x00A0: kind = scNoBreakSpace; break;
    case 10:
    case 13: return true;   // raw line ends add nothing
    default: return false;
    }
    AppendSpecialChar(s.L, kind);
    return true;
}

namespace {

void CollectText(std::u16string* wide, std::string* bytes, TRtfState& s);

// Returns 0 for other words, which CollectText uses directly as a false condition.
char16_t RtfCharOfWord(int32_t kw)
{
    switch (kw) {
    case kw_bullet: return 0x2022;
    case kw_emdash: return 0x2014;
    case kw_endash: return 0x2013;
    case kw_lquote: return 0x2018;
    case kw_rquote: return 0x2019;
    case kw_ldblquote: return 0x201C;
    case kw_rdblquote: return 0x201D;
    default: return 0;
    }
}

bool RtfWordEndsOrBreaks(int32_t kw)
{
    switch (kw) {
    case kw_par: case kw_sect: case kw_cell: case kw_row: case kw_line: case kw_page: case kw_column:
    case kw_chftn: return true;
    default: return false;
    }
}

void AddBytesTo(const uint8_t* p, int32_t n, std::u16string* wide, std::string* bytes, TRtfState& s)
{
    if (n <= 0) return;
    // When bytes is given it wins and receives the raw input bytes, with no code page applied;
    // wide is used only without it, so one of the two must be set.
    if (bytes) {
        bytes->append(reinterpret_cast<const char*>(p), size_t(n));
        return;
    }
    std::u16string w;
    std::string mapped;
    if (s.Flags & rgMac) {
        mapped.assign(reinterpret_cast<const char*>(p), size_t(n));
        RtfBytesToWide(reinterpret_cast<const uint8_t*>(mapped.data()), n, w, s);
    } else {
        RtfBytesToWide(p, n, w, s);
    }
    wide->append(w);
}

void AddUnitTo(char16_t c, std::u16string* wide, std::string* bytes)
{
    // A unit that does not fit one byte becomes a question mark in the byte form: 0x2022 gives
    // '?', 0xE9 is kept.
    if (bytes) bytes->push_back(char(c < 256 ? c : '?'));
    else wide->push_back(c);
}

// Up to the closing brace of the current level, which is left unread.
void CollectText(std::u16string* wide, std::string* bytes, TRtfState& s)
{
    while (!AtEnd(s)) {
        const uint8_t* p = s.L.Cur;
        uint8_t c = *p;
        if (c == '}') return;
        if (c == '{') {
            bool star = IsRtfStarGroup(p);
            int32_t header = 0;
            bool dest = !star && RtfWordAt(p + 1, s.L.BufEnd) &&
                        FindRtfDestination(s, &header) >= 0;
            bool nestedField = dest && FindRtfKeyword(s.Token) == kw_field;
            // Starred groups add nothing to a collected text. Inside a field instruction
            // destinations are left out as well, while elsewhere their content is read like that
            // of a plain group.
            if (star || ((s.Flags & rgFieldInst) && (dest || nestedField)) || s.Depth >= RtfMaxGroupDepth) {
                SkipRtfGroup(s);
                continue;
            }
            ++s.Depth;
            ++s.L.Cur;
            PushRtfState(s);
            CollectText(wide, bytes, s);
            // The inner call leaves its closing brace unread, so it is consumed here, before the
            // saved state comes back.
            if (!AtEnd(s)) ++s.L.Cur;
            PopRtfState(s);
            --s.Depth;
            continue;
        }
        if (c == '\\') {
            const int d = EscapeByteAt(s, p);
            if (d < 0) continue;
            if (RtfLetterClass[d]) {
                int32_t kw = ScanRtfWord(s);
                TRtfToken t = s.Token;
                if (kw == kw_u) {
                    char16_t ch = char16_t(uint16_t(RtfTokenParameter(t)));
                    // The unit was taken from the token beforehand, because the skip may refill
                    // the buffer the token points into.
                    SkipRtfUnicodeFallback(s);
                    AddUnitTo(ch, wide, bytes);
                } else if (kw == kw_bin) {
                    SkipBinary(RtfTokenParameter(t), s);
                } else if (kw == kw_tab) {
                    if (s.Flags & rgFieldInst) AddUnitTo(u'\t', wide, bytes);
                } else if (char16_t ch = RtfCharOfWord(kw)) {
                    AddUnitTo(ch, wide, bytes);
                } else if (!RtfWordEndsOrBreaks(kw)) {
                    // Words that end paragraphs or add breaks have no place in a collected text.
                    ApplyRtfControlWordHere(t, kw, s);
                }
            } else if (d == '\'') {
                uint8_t* buf = nullptr;
                if (int32_t count = TakeHexEscapes(s, buf)) AddBytesTo(buf, count, wide, bytes, s);
            } else {
                s.L.Cur += 2;
                // Other symbol escapes, such as an optional hyphen, are passed over without a
                // trace.
                if (d == '\\' || d == '{' || d == '}') AddUnitTo(char16_t(d), wide, bytes);
            }
            continue;
        }
        if (c < 32) {
            ++s.L.Cur;
            continue;
        }
        // The run ends at a control byte, a backslash, a brace or the end of the buffer; in the
        // last case the next pass goes on after a refill.
        int32_t run = 1;
        while (run < s.L.BufEnd - p && p[run] >= 32 && p[run] != '\\' && p[run] != '{' && p[run] != '}') ++run;
        s.L.Cur += run;
        AddBytesTo(p, run, wide, bytes, s);
    }
}

}

void ReadRtfText(std::u16string* wide, std::string* bytes, TRtfState& s)
{
    if (wide) wide->clear();
    if (bytes) bytes->clear();
    // Remembers whether the flag was already set, so a nested call does not switch off the
    // document code page for the outer one.
    uint16_t saved = s.Flags & rgDestText;
    s.Flags |= rgDestText;
    CollectText(wide, bytes, s);
    s.Flags = uint16_t((s.Flags & ~rgDestText) | saved);
}

void ReadRtfTextInto(std::u16string* wide, std::string* bytes, TRtfState& s)
{
    ReadRtfText(wide, bytes, s);
    // Unlike ReadRtfText, this also takes the closing brace, so the cursor ends up behind the
    // group.
    if (!AtEnd(s) && *s.L.Cur == '}') ++s.L.Cur;
}

void ReadRtfSubGroup(TRtfState& s)
{
    int32_t header = 0;
    int32_t kw = FindRtfDestination(s, &header);
    // A group that is no destination is skipped, not read as text. Depth is counted here because
    // ReadRtfDestination does not do it.
    if (kw >= 0 && s.Depth < RtfMaxGroupDepth) {
        ++s.Depth;
        ReadRtfDestination(kw, header, s);
        --s.Depth;
    } else {
        SkipRtfGroup(s);
    }
}

void FreeRtfState(TRtfState& s)
{
    FreeRtfRowState(s);
}

bool ReadRtf(TDocLoader& loader)
{
    BuildRtfKeywordIndex();
    TRtfState s(loader);
    bool result = false;
    try {
        if (loader.Options.Source == 1) {
            // The lexer lower-cases words in place: work on a private copy.
            size_t n = size_t(loader.BufEnd - loader.Cur);
            // The copy belongs to s and lasts as long as it does. Four zero bytes follow the
            // input, so that a look-ahead at the very end, such as the three bytes of
            // IsRtfStarGroup, reads zeros.
            s.OwnInput.reset(new uint8_t[n + 4]());
            if (n) std::memcpy(s.OwnInput.get(), loader.Cur, n);
            loader.Cur = s.OwnInput.get();
            loader.BufEnd = loader.Cur + n;
        }
        // The minimum keeps the cursor from passing the end when fewer than 42 bytes are there.
        if (loader.Options.Format == dfmtCod) loader.Cur += std::min<ptrdiff_t>(42, loader.BufEnd - loader.Cur);
        BeginRtfReading(s);
        Ensure(s);
        while (s.L.Cur < s.L.BufEnd && *s.L.Cur != '{') ++s.L.Cur;
        // Called with false, so the outermost group does not put back the formatting from before
        // it.
        ReadRtfGroup(false, s);
        // A text box anchored in the last paragraph: that paragraph ends before its text.
        if (!s.PendingShapeText.empty()) EndRtfParagraph(s, kw_par);
        CloseOpenMarkers(loader);
        result = true;
    } catch (const std::exception&) {
        // An exception derived from std::exception ends the reading and is reported as false.
        // FreeRtfState below runs on both paths.
        result = false;
    }
    FreeRtfState(s);
    return result;
}

void RegisterRtfReader() { DocIOHooks.ReadRtf = ReadRtf; }
