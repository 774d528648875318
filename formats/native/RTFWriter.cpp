// RTF writer: output primitives, header (fonts, colours, styles), info group,
// document settings, the body walk and the paragraph writer.
#include "formats/native/RTFWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/native/CodePageTables.h"
#include "formats/native/DocSaver.h"
#include "formats/native/RTFWriterState.h"
#include "formats/native/FontRefs.h"
#include "foundation/Fonts.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Program.h"
#include "platform/CodePages.h"
#include "platform/Format.h"
#include "document/TabStops.h"

// Shared by all writes in the process. UsesCompact, UsesNativePictures and WriteRtf combine the
// options with the save format, and the hooks are called directly, with no test for an empty one.
TRtfWriterOptions RtfWriterOptions;
TRtfWriterHooks RtfWriterHooks;

// ---- charset groups ------------------------------------------------------------------

namespace {

// Both arrays are indexed by charset group and must stay in step: group 2 is code page 1251 with
// charset 204, the Western group is 1252 with charset 0. Group 0 is for symbol fonts and has no
// code page.
constexpr UINT GroupCodePage[RtfCharsetGroupCount] = {0, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257};
constexpr int32_t GroupCharset[RtfCharsetGroupCount] = {2, 238, 204, 0, 161, 162, 177, 178, 186};

// Two lookups built from the same code pages: one gives a character its preferred group, the other
// gives its byte in each page that has it. The letter é is in both 1250 and 1252, so it has a byte
// in both maps but belongs to the Western group.
struct TGroupTables {
    // The parentheses zero the array, and 0 means that none of the pages contains the character.
    std::unique_ptr<uint8_t[]> GroupOf{new uint8_t[65536]()};
    // Per group: the byte of each character from 128 up that the code page encodes.
    std::unordered_map<char16_t, uint8_t> Bytes[RtfCharsetGroupCount];

    TGroupTables()
    {
        // The Western page takes precedence, then the others in order.
        static const int order[] = {3, 1, 2, 4, 5, 6, 7, 8};
        for (int g : order) {
            const auto& table = CodePageByteTable(GroupCodePage[g]);
            for (int b = 128; b < 256; ++b) {
                const char16_t wc = table[size_t(b)];
                if (wc == 0xFFFD || wc < 128) continue;
                // Bytes that map to C1 controls are undefined in these pages.
                if (wc >= 0x80 && wc < 0xA0) continue;
                Bytes[g].emplace(char16_t(wc), uint8_t(b));
                // The first page to claim a character keeps it, so the order of the loop decides
                // the preferred group.
                if (!GroupOf[wc]) GroupOf[wc] = uint8_t(g);
            }
        }
    }
};

const TGroupTables& GroupTables()
{
    // Built on first use, with initialisation guarded by the language, and only read afterwards.
    static const TGroupTables tables;
    return tables;
}

}

// ASCII is the same in these pages and counts as Western without a table lookup. The result is 0
// for a character that none of the pages holds, and the caller then writes it as Unicode.
int32_t CharsetGroupOf(char16_t ch)
{
    if (ch < 128) return RtfWesternGroup;
    return GroupTables().GroupOf[ch];
}

int32_t CharsetOfGroup(int32_t group)
{
    return group >= 0 && group < RtfCharsetGroupCount ? GroupCharset[group] : 0;
}

// Returns 0 when the group cannot encode the character. U+0416 gives 0xC6 in group 2 and 0 in the
// Western group. Without a valid code page group, a code below 256 passes through unchanged.
uint8_t EncodeInGroup(char16_t ch, int32_t group)
{
    if (ch < 128) return uint8_t(ch);
    if (group <= 0 || group >= RtfCharsetGroupCount) return ch < 256 ? uint8_t(ch) : 0;
    const auto& m = GroupTables().Bytes[group];
    auto it = m.find(ch);
    return it == m.end() ? 0 : it->second;
}

// ---- state and primitives ----------------------------------------------------------------

TRtfWriteState::TRtfWriteState(TDocSaver& saver) : S(saver), Doc(saver.Doc)
{
    // Twice the size at which Word flushes, so that ordinary output rarely makes the buffer grow.
    Out.reserve(16384);
    StateStack.reserve(2);
    PictureScratch = new TMemory;
}

TRtfWriteState::~TRtfWriteState() { delete PictureScratch; }

// Code that hands data to WriteBlock directly has to call this first, or its bytes would overtake
// text still waiting in the buffer. NeedDelimiter is left alone, as it describes the stream and
// not the buffer.
void TRtfWriteState::Flush()
{
    if (!Out.empty()) WriteBlock(S, Out.data(), int32_t(Out.size()));
    Out.clear();
}

// For text that ends in something other than a control word, such as a brace or a space. It clears
// NeedDelimiter, so text that follows gets no extra space.
void TRtfWriteState::Raw(std::string_view text)
{
    Put(text);
    S.NeedDelimiter = false;
}

// For text that ends in a control word. A letter or digit written next would be read as part of
// that word, so the delimiter is noted as owed and TextChar adds it.
void TRtfWriteState::RawWord(std::string_view text)
{
    Put(text);
    S.NeedDelimiter = true;
}

// The delimiter is only noted, not written, because a number, a backslash or a brace may follow
// and needs none. A par word followed by the letter a comes out as "\par a".
void TRtfWriteState::Word(int32_t k)
{
    Out.push_back('\\');
    Out.append(RtfKeywords[k]);
    S.NeedDelimiter = true;
    if (Out.size() >= 8192) Flush();
}

void TRtfWriteState::OpenWord(int32_t k)
{
    Out.push_back('{');
    Word(k);
}

// The \* prefix tells a reader to skip the whole group if it does not know the destination.
void TRtfWriteState::OpenDestination(int32_t k)
{
    Out.append("{\\*");
    Word(k);
}

// A bare word switches the property on and a trailing 0 switches it off, as in \b and \b0.
void TRtfWriteState::Toggle(int32_t k, bool on)
{
    Word(k);
    if (!on) Out.push_back('0');
}

// The digits belong to the word, so the delimiter noted by Word is still owed after them. The
// buffer has room for the longest 64-bit number with its sign.
void TRtfWriteState::Number(int32_t k, int64_t n)
{
    Word(k);
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    Out.append(buf, r.ptr);
}

void TRtfWriteState::NumberGroup(int32_t k, int64_t n)
{
    Out.push_back('{');
    Number(k, n);
    Raw("}");
}

void TRtfWriteState::Unicode(char16_t ch)
{
    Number(kw_u, int16_t(ch));
}

// The two hex digits have a fixed length, so text can follow without a delimiter.
void TRtfWriteState::HexByte(uint8_t b)
{
    static const char digits[] = "0123456789abcdef";
    char buf[4] = {'\\', '\'', digits[b >> 4], digits[b & 15]};
    Put(std::string_view(buf, 4));
    S.NeedDelimiter = false;
}

// The owed space goes out first, and readers swallow it as part of the control word. Backslash and
// braces are then escaped, since they would otherwise be taken as syntax.
void TRtfWriteState::TextChar(char c)
{
    if (S.NeedDelimiter) Out.push_back(' ');
    S.NeedDelimiter = false;
    if (c == '\\' || c == '{' || c == '}') Out.push_back('\\');
    PutChar(c);
}

void TRtfWriteState::EscapedText(std::u16string_view text)
{
    for (char16_t c : text) {
        if (c >= 128) {
            Unicode(c);
        } else if (c == '\t') {
            // Inside the list table a tab is written as a hex byte, because the \tab word is not
            // plain text of a level there.
            if (InListTable) HexByte(9);
            else Raw("\\tab "), S.NeedDelimiter = false;
        } else if (c < 32) {
            HexByte(uint8_t(c));
        } else {
            TextChar(char(c));
        }
    }
}

void TRtfWriteState::EscapedAnsi(std::string_view text)
{
    for (char ch : text) {
        uint8_t c = uint8_t(ch);
        if (c == '\t') {
            if (InListTable) HexByte(9);
            else Raw("\\tab ");
        } else if (c < 32 || (c >= 128 && !Compact)) {
            // High bytes go out unescaped only in compact mode; otherwise the output stays pure
            // ASCII.
            HexByte(c);
        } else {
            TextChar(char(c));
        }
    }
}

// Writes the data as hex digits, or as raw bytes after \bin when BinaryPictures is set. Both paths
// flush first because they pass the output buffer by. An empty block writes nothing at all.
void TRtfWriteState::BinaryData(const uint8_t* bytes, int32_t n)
{
    if (n <= 0) return;
    if (BinaryPictures <= 0) {
        static const char digits[] = "0123456789abcdef";
        Flush();
        char buf[4096];
        int32_t i = 0;
        while (i < n) {
            // Each input byte takes two digits, so one round covers at most 2048 bytes.
            int32_t take = std::min<int32_t>(n - i, int32_t(sizeof buf / 2));
            for (int32_t k = 0; k < take; ++k) {
                buf[2 * k] = digits[bytes[i + k] >> 4];
                buf[2 * k + 1] = digits[bytes[i + k] & 15];
            }
            WriteBlock(S, buf, 2 * take);
            i += take;
        }
        S.NeedDelimiter = false;
        return;
    }
    Number(kw_bin, n);
    // Exactly one space ends the \bin word. The announced number of bytes starts right after it,
    // so nothing else may be written in between.
    Out.push_back(' ');
    Flush();
    WriteBlock(S, bytes, n);
    S.NeedDelimiter = false;
}

void TRtfWriteState::InfoText(int32_t k, std::u16string_view text, bool unicodeAware)
{
    if (text.empty()) return;
    bool wide = unicodeAware && std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 127; });
    if (wide) {
        Raw("{");
        Word(kw_upr);
        OpenWord(k);
        Raw(" ");
        EscapedAnsi(zrv::platform::Utf16ToCodePage(1252, text));
        Raw("}");
        OpenDestination(kw_ud);
        OpenWord(k);
        Raw(" ");
        EscapedText(text);
        Raw("}}}");
        return;
    }
    OpenWord(k);
    Raw(" ");
    EscapedText(text);
    Raw("}");
}

void TRtfWriteState::DestinationText(int32_t k, std::u16string_view text)
{
    if (text.empty()) return;
    OpenDestination(k);
    Raw(" ");
    EscapedText(text);
    Raw("}");
}

// A backslash directly before a carriage return means the same as \par in RTF and needs no
// delimiter, which makes it shorter in compact mode.
void TRtfWriteState::ParagraphEnd()
{
    if (Compact) Raw("\\\r");
    else Word(kw_par);
}

// Entry 0 is the automatic colour, so undefined colours and ones not in the table also end up
// there. WriteColorTable must have run, since it fills the index.
int32_t TRtfWriteState::ColorNumber(int32_t color) const
{
    if (color == ColorAuto || color == PropUndefined) return 0;
    auto it = ColorIndex.find(color);
    return it == ColorIndex.end() ? 0 : it->second;
}

// A font can have a separate number for each charset group. An invalid group uses the Western
// number, and a font that was not marked as used gives 0.
int32_t TRtfWriteState::FontNumber(int32_t handle, int32_t group) const
{
    auto it = FontIndex.find(handle);
    if (it == FontIndex.end()) return 0;
    if (group < 0 || group >= RtfCharsetGroupCount) group = RtfWesternGroup;
    return Fonts[size_t(it->second)].Numbers[group];
}

bool TRtfWriteState::IsSymbolFont(int32_t handle) const
{
    auto it = FontIndex.find(handle);
    return it != FontIndex.end() && Fonts[size_t(it->second)].Symbol;
}

int32_t TRtfWriteState::ListNumber(int32_t handle) const
{
    auto it = ListNumbers.find(handle);
    return it == ListNumbers.end() ? 0 : it->second;
}

// ---- paragraph streams -------------------------------------------------------------------

void RtfCharFormatBefore(const TPar& par, int32_t byteOffset, TCharFormat& out)
{
    out = DefaultCharFormat;
    const uint8_t* d = par.Content.Data();
    const int32_t n = std::min(byteOffset, par.Content.Length());
    // The stream mixes 16-bit characters with inline codes of InlineCodeSize bytes. Codes below
    // CharPropCount set a property, and a later one replaces an earlier one, so stopping at the
    // offset leaves the format in force there.
    for (int32_t i = 0; i + 1 < n;) {
        if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= par.Content.Length()) {
            uint8_t code = TPar::CodeOf(d + i);
            if (code < CharPropCount) out[code] = TPar::ArgOf(d + i);
            i += InlineCodeSize;
        } else {
            i += 2;
        }
    }
}

// Here the position counts characters, including the codes that stand for one. The walk stops only
// on reaching the character itself, so properties set just before it are included: in "a", bold
// on, "b", offset 1 gives bold.
void RtfCharFormatOfChar(const TPar& par, int32_t charOffset, TCharFormat& out)
{
    out = DefaultCharFormat;
    const uint8_t* d = par.Content.Data();
    const int32_t n = par.Content.Length();
    int32_t ci = 0;
    for (int32_t i = 0; i + 1 < n;) {
        if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
            uint8_t code = TPar::CodeOf(d + i);
            if (code < CharPropCount) {
                out[code] = TPar::ArgOf(d + i);
            } else if (TPar::IsCharCode(code)) {
                if (ci >= charOffset) return;
                ++ci;
            }
            i += InlineCodeSize;
        } else {
            if (ci >= charOffset) return;
            ++ci;
            i += 2;
        }
    }
}

// Takes the end of the active range of the first selection, or 0 and 0 if there is none. The info
// group writes neither number when it is 0.
void GetSavedCaret(TDoc* doc, int32_t& par, int32_t& offset)
{
    par = offset = 0;
    TCompoundFragment* sel = doc->Selections[0];
    if (sel && sel->Count() > 0) {
        par = sel->Active().End.Par;
        offset = sel->Active().End.Offset;
    }
}

namespace {

bool HasFlag(const TRtfWriteState& w, uint8_t flag) { return (w.S.Options.Flags & flag) != 0; }

// Folds ASCII letters only, so the order of the font table does not depend on the system's
// language.
char16_t FoldCase(char16_t c) { return c < 128 ? char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c) : c; }

bool NameLess(std::u16string_view a, std::u16string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

// ---- used fonts and lists ----------------------------------------------------------------

// The fonts and lists the saver's pre-save pass marked; a write outside the
// frame runs that pass first. Every font also gets its Western entry.
void TakeUsedFontsAndLists(TRtfWriteState& w)
{
    // The pass fills the tables of fonts, lists and colours in the saver, so it has to come before
    // they are read below.
    if (!w.S.ResourcesMarked) MarkUsedResources(w.S);
    w.Fonts.reserve(w.S.UsedFonts.size());
    for (const auto& [handle, mask] : w.S.UsedFonts) {
        TRtfFontEntry e;
        e.Handle = handle;
        if (!GetRegFontInfo(handle, e.Name, e.Symbol)) e.Name = u"Times New Roman";
        if (!e.Symbol) e.Symbol = IsSymbolFontHandle(handle);
        e.Mask = uint16_t(mask | 1u << RtfWesternGroup);
        w.FontIndex.emplace(handle, int32_t(w.Fonts.size()));
        w.Fonts.push_back(std::move(e));
    }
    // Goes through the document's lists rather than the marked ones, so the output follows
    // document order. The numbers were given out by the marking pass and are only copied here.
    for (int i = 0; i < w.Doc->Lists->Count(); ++i) {
        auto* list = w.Doc->Lists.At(i);
        const auto it = w.S.UsedLists.find(list->Handle);
        if (it == w.S.UsedLists.end()) continue;
        w.UsedLists.push_back(list);
        w.ListNumbers.emplace(list->Handle, it->second);
    }
}

// Writes one entry for each charset group a font uses, since an RTF font number also implies a
// charset. A font used for Cyrillic and Western text might become \f0 with charset 204 and \f1
// with charset 0.
void WriteFontTable(TRtfWriteState& w)
{
    // Registry order: names without regard to case.
    std::vector<int32_t> order(w.Fonts.size());
    // Indexes are sorted instead of the fonts, because FontIndex already refers to their
    // positions.
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return NameLess(w.Fonts[size_t(a)].Name, w.Fonts[size_t(b)].Name);
    });
    w.Raw("{");
    w.Word(kw_fonttbl);
    int32_t number = 0;
    for (int32_t idx : order) {
        TRtfFontEntry& f = w.Fonts[size_t(idx)];
        // All groups first get the number of the font's first entry, so FontNumber has a valid
        // answer even for a group without an entry of its own.
        for (int32_t& n : f.Numbers) n = number;
        uint16_t mask = f.Mask;
        // A symbol font has the single entry of group 0. Other fonts lose that bit and fall back
        // to Western if nothing else is left.
        if (f.Symbol) {
            mask = 1;
        } else {
            mask &= uint16_t(~1u);
            if (!mask) mask = 1u << RtfWesternGroup;
        }
        for (int g = 0; g < RtfCharsetGroupCount; ++g) {
            if (!(mask & (1u << g))) continue;
            w.Raw("{");
            w.Number(kw_f, number);
            w.Number(kw_fcharset, GroupCharset[g]);
            w.Raw(" ");
            w.EscapedText(f.Name);
            w.Raw(";}");
            f.Numbers[g] = number++;
        }
    }
    w.Raw("}");
}

void WriteColorTable(TRtfWriteState& w)
{
    w.Raw("{");
    w.Word(kw_colortbl);
    // The lone semicolon is entry 0, the automatic colour. That is why the loop starts at 1 and
    // the numbers match positions in UsedColors.
    w.Raw(";");
    const auto& colors = w.S.UsedColors;
    for (size_t i = 1; i < colors.size(); ++i) {
        // Red is in the lowest byte, so 0x0000FF becomes \red255\green0\blue0.
        uint32_t c = uint32_t(colors[i]);
        w.ColorIndex.emplace(colors[i], int32_t(i));
        w.Number(kw_red, c & 255);
        w.Number(kw_green, (c >> 8) & 255);
        w.Number(kw_blue, (c >> 16) & 255);
        w.Raw(";");
    }
    w.Raw("}");
}

void WriteHotKey(TRtfWriteState& w, int32_t hotKey)
{
    if (hotKey == 0) return;
    // As the hot-key manager keeps it: the modifier bits below the key.
    const int32_t mods = hotKey & 0xFF;
    // For 0x7005 the low byte 5 means shift and ctrl, and the key 0x70 is written as \fn1. Keys
    // from 0x70 to 0x87 are function keys 1 to 24; others are written as a character.
    const int32_t key = (hotKey >> 8) & 0xFF;
    w.OpenDestination(kw_keycode);
    w.Raw(" ");
    if (mods & 1) w.Word(kw_shift);
    if (mods & 4) w.Word(kw_ctrl);
    if (mods & 2) w.Word(kw_alt);
    w.Raw(" ");
    if (key >= 0x70 && key <= 0x87) w.Number(kw_fn, key - 0x70 + 1);
    else w.EscapedText(std::u16string(1, char16_t(key)));
    w.Raw("}");
}

bool LowerCasedBuiltIn(int32_t id) { return (id >= 1 && id <= 27) || (id >= 29 && id <= 44) || id == 46; }

void WriteStyleSheet(TRtfWriteState& w)
{
    auto* styles = w.Doc->StyleList;
    const int32_t count = styles ? styles->Count() : 0;
    // Character styles are numbered after the paragraph styles. With 10 of those, 10 is the
    // default paragraph font, 11 the footnote reference and 12 the endnote reference.
    w.DefaultFontStyle = count;
    w.InStyleSheet = true;
    w.Raw("{");
    w.Word(kw_stylesheet);
    for (int32_t i = 0; i < count; ++i) {
        const TStyle* s = styles->Style(i);
        w.Raw("{");
        // The first style is written without a number, as an entry without \s counts as style 0.
        if (i > 0) w.Number(kw_s, i);
        WriteHotKey(w, s->HotKey);
        if (s->BasedOn != -1) w.Number(kw_sbasedon, s->BasedOn);
        w.Number(kw_snext, s->NextStyle);
        TCharFormat cf;
        TParFormat pf;
        // The entry holds the complete format with inherited values included, for readers that do
        // not follow \sbasedon. Whatever equals the reference formats is left out.
        ResolveStyleFormats(*s, &cf, &pf, 0);
        UndefineEqualCharProps(cf, RefCharFormat);
        UndefineEqualParProps(pf, RtfRefParFormat);
        if (GetParAttr(pf, ppOutlineLevel) == OutlineBodyText || s->IsHeading())
            SetParAttr(pf, ppOutlineLevel, GetParAttr(DefaultParFormat, ppOutlineLevel));
        SetParAttrUndefined(pf, ppStyle);
        // Saved because the properties written in this group describe the style and must not count
        // as the state of the text that follows. It is put back once the overrides are written.
        TCharFormat saved = w.CharState;
        for (int k = 0; k < CharPropCount; ++k)
            if (cf[k] != PropUndefined) RtfWriteCharProperty(w, k, cf[k]);
        RtfWriteParDiff(w, pf, DefaultParFormat);
        // Lists just the style's own values, so that a reader can tell them from the inherited
        // ones in the complete format above.
        w.OpenDestination(kw_stloverrides);
        for (int k = 0; k < CharPropCount; ++k)
            if (s->CharFormat[k] != PropUndefined) RtfWriteCharProperty(w, k, s->CharFormat[k]);
        // Every own value, also one equal to the default: it overrides the based-on style.
        TParFormat own = s->ParFormat;
        SetParAttrUndefined(own, ppStyle);
        RtfWriteParDiff(w, own, UndefinedParFormat);
        w.Raw("} ");
        w.CharState = saved;
        std::u16string name = LowerCasedBuiltIn(s->BuiltInId) ? ChangeCase(s->Name, 2) : s->Name;
        w.EscapedText(name);
        w.Raw(";}");
    }
    if (!HasFlag(w, sfFragment)) {
        auto fmt = [](const char* f, int32_t a, int32_t b = 0) {
            return Format(f, {a, b});
        };
        for (int note = 0; note < 2; ++note) {
            w.RawWord(fmt("{\\*\\cs%d\\additive\\sbasedon%d", count + 1 + note, count));
            TCharFormat saved = w.CharState;
            const TCharFormat& f = w.Doc->NoteMarkFormat[note];
            for (int k = 0; k < CharPropCount; ++k)
                if (f[k] != PropUndefined) RtfWriteCharProperty(w, k, f[k]);
            // The same as the style's own properties, as for the paragraph styles: a reader that
            // takes the sheet as relative must not make the format complete.
            w.OpenDestination(kw_stloverrides);
            for (int k = 0; k < CharPropCount; ++k)
                if (f[k] != PropUndefined) RtfWriteCharProperty(w, k, f[k]);
            w.Raw("}");
            w.CharState = saved;
            w.Raw(note == 0 ? " Footnote Reference;}" : " Endnote Reference;}");
        }
        // Last: a reader that takes every \* entry for style 0, and applies style 0 at each
        // \pard, then ends on this plain one rather than on the references' superscript.
        w.RawWord(fmt("{\\*\\cs%d\\additive Default Paragraph Font;}", count));
        // Writes nothing, but clears the delimiter flag: RawWord set it, although its text ended
        // in a closing brace.
        w.Raw("");
    }
    w.Raw("}");
    w.InStyleSheet = false;
}

void WriteTime(TRtfWriteState& w, int32_t k, TDateTime t)
{
    // Zero stands for a time that was never set and leaves the group out.
    if (t == 0) return;
    int y, mo, d, h, mi, s, ms;
    DecodeDate(t, y, mo, d);
    DecodeTime(t, h, mi, s, ms);
    w.OpenWord(k);
    w.Number(kw_yr, y);
    w.Number(kw_mo, mo);
    w.Number(kw_dy, d);
    w.Number(kw_hr, h);
    w.Number(kw_min, mi);
    w.Number(kw_sec, s);
    w.Raw("}");
}

void WriteInfo(TRtfWriteState& w)
{
    TDoc* doc = w.Doc;
    TDocFileState& state = DocFileState(doc);
    const TDocProps& props = DocPropsOf(*doc);
    w.DestinationText(kw_generator, u"Scrivora Word Processor 4.4.1.2;");
    w.OpenWord(kw_info);
    if (state.WritingSafeCopy) {
        static const char16_t* const fmtNames[] = {u"RTF", u"DOC", u"DOCX", u"ODT", u"COD", u"WRI"};
        w.DestinationText(kw_autosavedorigname, w.S.Options.FileName.empty() ? doc->FileName : w.S.Options.FileName);
        // The range test keeps the format number inside the six names of the array.
        if (doc->FileFormat >= 0 && doc->FileFormat <= 5) w.DestinationText(kw_autosavedorigfmt, fmtNames[doc->FileFormat]);
    }
    w.InfoText(kw_operator, doc->LastAuthor.empty() ? doc->Author : doc->LastAuthor, true);
    WriteTime(w, kw_creatim, doc->CreationTime);
    if (doc->RevisionTime != doc->CreationTime) WriteTime(w, kw_revtim, doc->RevisionTime);
    WriteTime(w, kw_printim, props.PrintTime);
    w.InfoText(kw_title, props.Title, true);
    w.InfoText(kw_subject, props.Subject, true);
    w.InfoText(kw_author, doc->Author, true);
    w.DestinationText(kw_manager, props.Manager);
    w.DestinationText(kw_company, props.Company);
    w.DestinationText(kw_category, props.Category);
    w.InfoText(kw_keywords, props.Keywords, true);
    w.InfoText(kw_doccomm, props.Comments, true);
    if (props.CharsWithSpaces > 0) w.NumberGroup(kw_nofcharsws, props.CharsWithSpaces);
    if (props.Chars > 0) w.NumberGroup(kw_nofchars, props.Chars);
    if (props.Words > 0) w.NumberGroup(kw_nofwords, props.Words);
    if (props.Pages > 0) w.NumberGroup(kw_nofpages, props.Pages);
    if (!state.SelectionCopy) w.NumberGroup(kw_version, props.Version);
    const bool bank = RtfWriterHooks.IsClipboardBank(doc);
    if (bank && state.WritingSafeCopy) w.Word(kw_clippybank);
    // The caret is stored in safe copies, in clipboard banks saved to file, and in normal saves
    // when the option is on. An extra copy made by the user does not get it through that option.
    if (state.WritingSafeCopy || (bank && w.S.Options.Destination == 0) ||
        (DocIOOptions.SaveCursorPosition && !HasFlag(w, sfSaveCopy))) {
        int32_t par, offset;
        GetSavedCaret(doc, par, offset);
        if (par > 0) w.Number(kw_dskparnr, par);
        if (offset > 0) w.Number(kw_dskcharnr, offset);
    }
    const bool targetSet = props.WritingTarget[1] != 0 && props.WritingTarget[2] != INT32_MAX;
    if (targetSet && (!HasFlag(w, sfSaveCopy) || state.WritingSafeCopy || state.WritingBackup || bank)) {
        w.Number(kw_wrttargtype, props.WritingTarget[0]);
        w.Number(kw_wrttarg, props.WritingTarget[1]);
        w.Number(kw_wrttargrelto, props.WritingTarget[2]);
    }
    if (const int32_t kind = RtfWriterHooks.TableSelectionType(); ProgramState().ClipboardCopyRunning && kind >= 0)
        w.Number(kw_tblseltype, kind);
    w.Raw("}");
}

// Writes settings mainly where they differ from the default a reader assumes, such as a tab width
// of 720, a hyphenation zone of 360 or a note start of 1.
void WriteDocumentSettings(TRtfWriteState& w)
{
    TDoc* doc = w.Doc;
    const int32_t zoom = RtfWriterHooks.Zoom(doc);
    if (zoom != 100) w.Number(kw_viewscale, zoom);
    {
        switch (RtfWriterHooks.ZoomMode(doc)) {
        case 1: w.Number(kw_viewzk, 2); break;
        case 2: w.Number(kw_viewzk, 3); break;
        case 3:
        case 4: w.Number(kw_viewzk, 1); break;
        default: break;
        }
    }
    if (doc->DefaultTab != 720) w.Number(kw_deftab, doc->DefaultTab);
    w.Word(kw_htmautsp);
    w.Word(kw_useltbaln);
    w.Word(kw_alntblind);
    TSection* first = doc->Sections && doc->Sections->Count() > 0 ? doc->Sections.At(0) : nullptr;
    if (first) {
        // Document-level note words come from the first section, which is also where the reader
        // stores them.
        const TNoteSettings& fn = first->Footnotes;
        if (fn.Position == 1) w.Word(kw_ftnbj);
        else if (fn.Position == 2) w.Word(kw_ftntj);
        static const int32_t fnWords[6] = {kw_ftnnar, kw_ftnnruc, kw_ftnnrlc, kw_ftnnauc, kw_ftnnalc, kw_ftnnchi};
        RtfWriteNoteNumbering(w, fn.NumberFormat, fnWords);
        if (fn.StartNumber != 1) w.Number(kw_ftnstart, fn.StartNumber);
        if (fn.Restart == 1) w.Word(kw_ftnrestart);
        else if (fn.Restart == 2) w.Word(kw_ftnrstpg);
    }
    if (doc->AutoHyphenate) w.Number(kw_hyphauto, 1);
    if (!DocPropsOf(*doc).HyphenateCaps) w.Number(kw_hyphcaps, 0);
    if (doc->HyphenationZone != 360) w.Number(kw_hyphhotz, doc->HyphenationZone);
    if (DocPropsOf(*doc).ConsecutiveHyphens != 0) w.Number(kw_hyphconsec, DocPropsOf(*doc).ConsecutiveHyphens);
    if (first) {
        const TNoteSettings& en = first->Endnotes;
        if (en.Position == 0) w.Word(kw_aendnotes);
        else if (en.Position == 3) w.Word(kw_aenddoc);
        static const int32_t enWords[6] = {kw_aftnnar, kw_aftnnruc, kw_aftnnrlc, kw_aftnnauc, kw_aftnnalc, kw_aftnnchi};
        RtfWriteNoteNumbering(w, en.NumberFormat, enWords);
        if (en.StartNumber != 1) w.Number(kw_aftnstart, en.StartNumber);
        if (en.Restart == 1) w.Word(kw_aftnrestart);
    }
}

// The note kind may be recorded on the field or on its partner, so both are checked.
bool IsEndnoteRef(const TField* f)
{
    return f->NoteKind == ntEndnote || (f->Partner && f->Partner->NoteKind == ntEndnote);
}

void FindNotesInRange(TRtfWriteState& w, const TDocRange& r)
{
    TDoc* doc = w.Doc;
    for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
        const TPar* par = doc->Par(p);
        // A paragraph is skipped only if it is flagged as tidy and has no marker flag. Without
        // pfTidy the marker flag is not relied on, and the content is scanned.
        if (!(par->Flags & pfMarkers) && (par->Flags & pfTidy)) continue;
        const uint8_t* d = par->Content.Data();
        const int32_t n = par->Content.Length();
        for (int32_t i = 0; i + 1 < n;) {
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
                if (TPar::CodeOf(d + i) == icMarkStart) {
                    TField* f = FieldOfHandle(TPar::ArgOf(d + i));
                    if (f && f->Kind == mkNoteRef) (IsEndnoteRef(f) ? w.S.EndnotesInRange : w.S.FootnotesInRange) = true;
                }
                i += InlineCodeSize;
            } else {
                i += 2;
            }
        }
    }
}

// Writes four destinations: footnote separator and continuation, then the same pair for endnotes.
// With a separator switched off its destination still appears, holding an empty paragraph, so the
// reader does not use its own line instead.
void WriteSeparators(TRtfWriteState& w)
{
    static const int32_t words[4] = {kw_ftnsep, kw_ftnsepc, kw_aftnsep, kw_aftnsepc};
    const TDocProps& props = DocPropsOf(*w.Doc);
    for (int k = 0; k < 4; ++k) {
        w.OpenDestination(words[k]);
        w.Word(kw_pard);
        w.Word(kw_plain);
        if (k < 2 ? props.FootnoteSeparator : props.EndnoteSeparator) w.Word(k % 2 == 0 ? kw_chftnsep : kw_chftnsepc);
        w.ParagraphEnd();
        w.Raw("}");
    }
}


void WriteBody(TRtfWriteState& w)
{
    TDoc* doc = w.Doc;
    TDocRange r = w.S.Options.Range;
    const int32_t parCount = doc->ParCount();
    if (parCount == 0) return;
    // The start is clamped first because the end is then clamped against it, which keeps the range
    // in order and within the document.
    r.Start.Par = std::clamp(r.Start.Par, 0, parCount - 1);
    r.End.Par = std::clamp(r.End.Par, r.Start.Par, parCount - 1);
    const bool clipLibrary = RtfWriterHooks.ClipLibraryCopyRunning();
    FindNotesInRange(w, r);
    if (!HasFlag(w, sfFragment)) {
        if (doc->StoryOfParagraph(r.Start.Par) == stMain && !clipLibrary) {
            UpdateSectionRanges(*doc);
            TSection* sec = SectionOfParagraph(*doc, r.Start.Par);
            // Section properties are written up front only if the section also ends in the range;
            // part of a section is written without them.
            if (sec && sec->EndsWithinRange(r)) RtfWriteSectionProps(w, *sec);
        }
        w.Number(kw_fet, w.S.EndnotesInRange ? 1 : 0);
        const TDocProps& props = DocPropsOf(*doc);
        // Also needed when no notes are in the range but a separator is switched off, or that
        // setting would not reach the file.
        if (w.S.FootnotesInRange || w.S.EndnotesInRange || !props.FootnoteSeparator || !props.EndnoteSeparator)
            WriteSeparators(w);
    }
    RtfWriteDefaultPlain(w);
    // The default format has just been written, so the tracked state is set to match. From here on
    // only differences from it are written.
    w.CharState = DefaultCharFormat;
    w.ParState = DefaultParFormat;
    // A single paragraph takes both offsets. Otherwise the first runs to its end, given as -1, the
    // middle ones are whole and the last stops at the end offset.
    if (r.Start.Par == r.End.Par) {
        RtfWriteParagraph(w, r.Start.Par, r.Start.Offset, r.End.Offset);
    } else {
        RtfWriteParagraph(w, r.Start.Par, r.Start.Offset, -1);
        // Text box text is written with its box.
        auto after = [&](int32_t q) { return std::max(q, LastShapeTextAfter(*doc, q)) + 1; };
        // If the text of a shape anchored at paragraph 5 runs to paragraph 8, the walk goes on at
        // 9. It can therefore jump past the end of the range, which is why the last paragraph is
        // tested for equality.
        int32_t p = after(r.Start.Par);
        for (; p < r.End.Par; p = after(p)) {
            ++w.S.ParCounter;
            UpdateSaveProgress(w.S);
            RtfWriteParagraph(w, p, 0, -1);
        }
        if (p == r.End.Par) RtfWriteParagraph(w, r.End.Par, 0, r.End.Offset);
    }
    // The range may end inside a field, so groups opened for markers are closed before the file's
    // own closing brace.
    RtfCloseOpenMarkers(w);
    if (w.S.Options.Destination == 0) {
        bool partial = r.End.Offset < doc->Par(r.End.Par)->Length;
        if (partial || (clipLibrary && !ParInTable(*doc, r.End.Par))) w.Word(kw_par);
    }
}

// Estimates the output for a memory target so that the block is enlarged once instead of many
// times. The guess is 256 bytes a paragraph and 65536 an embedded object: 100 paragraphs with 2
// objects give 156672.
void PresizeMemory(TRtfWriteState& w)
{
    TMemory* m = w.S.Options.Memory;
    if (w.S.Options.Destination != 1 || !m) return;
    int64_t size;
    if (HasFlag(w, sfShapesOnly)) {
        size = int64_t(w.Doc->Shapes ? w.Doc->Shapes->Count() : 0) * 65536;
    } else {
        const TDocRange& r = w.S.Options.Range;
        int32_t first = std::max(0, r.Start.Par), last = std::min(r.End.Par, w.Doc->ParCount() - 1);
        size = 0;
        for (int32_t p = first; p <= last; ++p) {
            size += 256;
            const TPar* par = w.Doc->Par(p);
            if (par->Flags & pfInlineObject) {
                const uint8_t* d = par->Content.Data();
                for (int32_t i = 0; i + InlineCodeSize <= par->Content.Length();) {
                    if (TPar::IsCodeAt(d + i)) {
                        if (TPar::CodeOf(d + i) == icObject) size += 65536;
                        i += InlineCodeSize;
                    } else {
                        i += 2;
                    }
                }
            }
        }
    }
    // Capped at 256 MB, which also keeps the conversion to 32 bits within range. Going back to
    // length 0 makes writing start at the beginning.
    size = std::min<int64_t>(size, 256 << 20);
    m->SetLength(int32_t(size));
    m->SetLength(0);
}

bool UsesCompact(const TRtfWriteState& w)
{
    TDocFileState& state = DocFileState(w.Doc);
    if (RtfWriterHooks.IsSettingDocument(w.Doc)) return true;
    return w.S.Options.Destination == 0 &&
           (RtfWriterOptions.SaveCompact || w.S.Options.Format == dfmtCod || state.WritingSafeCopy);
}

// Looks at BinaryPictures, so WriteRtf has to set that before calling this.
bool UsesNativePictures(const TRtfWriteState& w)
{
    TDocFileState& state = DocFileState(w.Doc);
    return RtfWriterOptions.SaveCompact ||
           RtfWriterHooks.IsSettingDocument(w.Doc) ||
           w.S.Options.Format == dfmtCod || state.WritingSafeCopy || w.BinaryPictures > 0;
}

}

void RtfWriteParContent(TRtfWriteState& w, TPar* par, int32_t index, int32_t startOffset, int32_t endOffset,
                        bool whole);

// ---- paragraphs ---------------------------------------------------------------------------

namespace {

// N can be smaller than Len when only part of the paragraph is written. Whether a code fits is
// judged against Len, and where to stop against N.
struct TParWalk {
    const uint8_t* D;
    int32_t N;      // end byte of the walk
    int32_t Len;    // bytes of the stream
};

// The properties a run of property codes from byte i sets, and the byte after the run.
int32_t ReadPropRun(const TParWalk& p, int32_t i, int32_t* values, uint32_t& mask)
{
    // One bit per property code, so this needs CharPropCount to be no more than 32. If a property
    // occurs twice in the run, the later value stays.
    mask = 0;
    while (i + InlineCodeSize <= p.Len && i < p.N && TPar::IsCodeAt(p.D + i) && TPar::CodeOf(p.D + i) < CharPropCount) {
        uint8_t code = TPar::CodeOf(p.D + i);
        mask |= 1u << code;
        values[code] = TPar::ArgOf(p.D + i);
        i += InlineCodeSize;
    }
    return i;
}

void WriteTextUnit(TRtfWriteState& w, char16_t c)
{
    if (c < 128) {
        w.TextChar(char(c));
        return;
    }
    int32_t value = c;
    // Text in a symbol font is not converted, because its codes pick glyphs directly and belong to
    // no code page.
    if (!w.IsSymbolFont(w.CharState[cpFont])) {
        int32_t group = CharsetGroupOf(c);
        if (group != 0 && group != w.Charset) {
            // A Western character that the current charset can also encode stays there and saves a
            // font change. Within Cyrillic text the quote « has a byte in 1251, so no \f is
            // written for it.
            bool keep = group == RtfWesternGroup && w.Charset != 0 && EncodeInGroup(c, w.Charset) != 0;
            if (!keep) {
                w.Charset = group;
                w.Number(kw_f, w.FontNumber(w.CharState[cpFont], w.Charset));
            }
        }
        uint8_t b = EncodeInGroup(c, w.Charset);
        if (b != 0) value = b;
    }
    if (value > 255) {
        w.Unicode(c);
    } else if (w.Compact) {
        if (w.S.NeedDelimiter) w.Out.push_back(' ');
        w.S.NeedDelimiter = false;
        w.PutChar(char(uint8_t(value)));
    } else {
        w.HexByte(uint8_t(value));
    }
}

void WriteSpecial(TRtfWriteState& w, int32_t kind)
{
    switch (kind) {
    case scParMark: w.ParagraphEnd(); break;
    case scColumnBreak: w.Word(kw_column); break;
    case scLineBreak: w.Word(kw_line); break;
    case scPageBreak: w.Word(kw_page); break;
    case scTab: w.Word(kw_tab); break;
    // These are control symbols, a backslash with one sign, and need no delimiter after them.
    // Hence Raw and not Word.
    case scNoBreakSpace: w.Raw("\\~"); break;
    case scNoBreakHyphen: w.Raw("\\_"); break;
    case scOptHyphen: w.Raw("\\-"); break;
    case scNoteRef: w.Word(kw_chftn); break;
    default: break;
    }
}

constexpr char16_t PictureBulletFallback = 0x2022;

// Writes the list label as plain text for readers that do not number lists themselves. It goes
// through the normal content writer, so the character state, charset and current paragraph are
// saved and put back around it.
void WriteListText(TRtfWriteState& w, TPar* par)
{
    TPar* label = par->LabelPar;
    w.OpenWord(kw_listtext);
    TCharFormat savedChar = w.CharState;
    int32_t savedCharset = w.Charset;
    bool savedInListText = w.InListText;
    w.InListText = true;
    RtfWriteDefaultPlain(w);
    w.CharState = DefaultCharFormat;
    // The label's stream, with a picture bullet shown as a bullet character for this writing.
    TMemory saved;
    bool replaced = false;
    if (label->Flags & pfInlineObject) {
        // The original stream is kept in full because the label is changed only for the length of
        // the call. Each object becomes one bullet character, while other codes and text are
        // copied as they are.
        saved.Assign(&label->Content);
        const uint8_t* d = saved.Data();
        TMemory copy;
        for (int32_t i = 0; i + 1 < saved.Length();) {
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= saved.Length()) {
                if (TPar::CodeOf(d + i) == icObject) {
                    copy.AddWord(PictureBulletFallback);
                    replaced = true;
                } else {
                    copy.AddData(d + i, InlineCodeSize);
                }
                i += InlineCodeSize;
            } else {
                copy.AddData(d + i, 2);
                i += 2;
            }
        }
        if (replaced) label->Content.Assign(&copy);
    }
    const int32_t curPar = w.CurrentPar;
    // The index -1 says that this is a label and not a document paragraph; markers are then not
    // written.
    RtfWriteParContent(w, label, -1, 0, -1, false);
    if (replaced) label->Content.Assign(&saved);
    w.CurrentPar = curPar;
    w.CharState = savedChar;
    w.Charset = savedCharset;
    w.InListText = savedInListText;
    w.Raw("}");
}

}

// The format to write for a list paragraph: a list tab stop at the left indent when it needs one.
TParFormat FormatWithListTab(const TPar& par)
{
    TParFormat f = par.Format;
    if (IsParAttrUndefined(f, ppList) || GetParAttr(f, ppList) <= 0) return f;
    int32_t first = GetParAttr(f, ppFirstIndent), left = GetParAttr(f, ppLeftIndent);
    // Only a hanging indent needs the stop. With a left indent of 720 and a first indent of -360,
    // the tab after the number has to reach 720 to line up with the text.
    if (first >= 0 || left <= 0) return f;
    int32_t tabIndex = IsParAttrUndefined(f, ppTabs) ? 0 : GetParAttr(f, ppTabs);
    TTabTable copy;
    // Works on a copy, because tab tables are shared by number and other paragraphs may use the
    // same one. FindOrAdd then supplies the number for the changed table.
    if (tabIndex > 0 && tabIndex < TabManager().Count()) copy.Assign(TabManager().Table(tabIndex));
    if (HasTabStop(copy, left)) return f;
    AddTabStop(copy, left, 6, tlNone);
    SortTabStops(copy);
    SetParAttr(f, ppTabs, TabManager().FindOrAdd(copy));
    return f;
}

void RtfWriteParagraph(TRtfWriteState& w, int32_t index, int32_t startOffset, int32_t endOffset)
{
    TDoc* doc = w.Doc;
    TPar* par = doc->Par(index);
    // Has to come before Length is read and offsets are compared with it, since normalising may
    // change the stream.
    par->Normalize();
    const int32_t len = par->Length;
    if (endOffset < 0 || endOffset > len) endOffset = len;
    if (startOffset < 0) startOffset = 0;
    const bool whole = startOffset == 0;
    w.CurrentPar = index;

    // When the drop cap frame has been written, the row definition, paragraph format and list
    // label below are skipped and only the content follows.
    bool dropCap = whole && (par->Flags & pfDropCap) && RtfWriteDropCapFrame(w, index);
    if (!dropCap) {
        if (w.S.TablesWithStructure && !w.InListText && GetParAttr(par->Format, ppInTable) > 0) {
            TDocRange row;
            GetRowRange(*doc, index, row);
            // The row definition goes before the row's first paragraph. If the range starts in the
            // middle of a row, it goes before the first paragraph written, so the cells still have
            // one.
            if (row.Start.Par == index || index == w.S.Options.Range.Start.Par) RtfWriteRowDefinition(w, index);
        }
        const bool listNumber = whole && par->HasListNumber() && !w.InListText;
        TParFormat f = listNumber ? FormatWithListTab(*par) : par->Format;
        // The tracked state changes only if the format was really written; otherwise later
        // differences would be taken against the wrong base.
        if (RtfWriteParFormat(w, f, w.ParState)) w.ParState = f;
        if (listNumber) WriteListText(w, par);
    }
    RtfWriteParContent(w, par, index, startOffset, endOffset, whole);
    if (!w.Compact) w.Raw("\r\n");
}

// Works in three steps: collect the format in force at the start offset, turn the end offset into
// a byte position, then write the items in between. A negative end offset means up to the end of
// the paragraph.
void RtfWriteParContent(TRtfWriteState& w, TPar* par, int32_t index, int32_t startOffset, int32_t endOffset,
                        bool whole)
{
    const int32_t len = par->Length;
    if (endOffset < 0 || endOffset > len) endOffset = len;
    const bool fullPar = whole && endOffset == len;
    TParWalk p{par->Content.Data(), par->Content.Length(), par->Content.Length()};
    const uint8_t* d = p.D;
    TCharFormat work = DefaultCharFormat;
    int32_t i = 0;
    int32_t ci = 0;

    // Leading codes.
    if (!whole) {
        // Nothing is written while skipping to the start; only properties are gathered. The loop
        // stops before the first character wanted, or before a start marker standing at that
        // point, so that the main loop writes the marker.
        while (i + 1 < p.Len) {
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= p.Len) {
                uint8_t code = TPar::CodeOf(d + i);
                if (code < CharPropCount) {
                    work[code] = TPar::ArgOf(d + i);
                } else if (TPar::IsCharCode(code)) {
                    if (ci >= startOffset) break;
                    ++ci;
                } else if (code == icMarkStart && ci >= startOffset) {
                    break;
                }
                i += InlineCodeSize;
            } else {
                if (ci >= startOffset) break;
                ++ci;
                i += 2;
            }
        }
    } else {
        // Start markers at the head of a whole paragraph are written here, each after the
        // properties that precede it. A shape anchor is left out unless the full paragraph is
        // written.
        while (i + InlineCodeSize <= p.Len && TPar::IsCodeAt(d + i)) {
            uint8_t code = TPar::CodeOf(d + i);
            if (code < CharPropCount) {
                work[code] = TPar::ArgOf(d + i);
            } else if (code == icMarkStart && index >= 0) {
                RtfWriteCharDiff(w, work);
                TField* f = FieldOfHandle(TPar::ArgOf(d + i));
                if (!(f && f->Kind == mkShapeAnchor && !fullPar))
                    RtfWriteMarker(w, icMarkStart, TPar::ArgOf(d + i), index, 0);
            } else {
                break;
            }
            i += InlineCodeSize;
        }
    }
    RtfWriteCharDiff(w, work);

    // The end of the walk: after the last character, over the end markers that follow it.
    int32_t endByte = p.Len;
    if (endOffset < len) {
        int32_t k = 0, c = 0;
        endByte = 0;
        // Offsets count characters but the walk needs bytes, so characters and character-like
        // codes are counted until the end offset is reached.
        while (k + 1 < p.Len && c < endOffset) {
            if (TPar::IsCodeAt(d + k) && k + InlineCodeSize <= p.Len) {
                if (TPar::IsCharCode(TPar::CodeOf(d + k))) ++c;
                k += InlineCodeSize;
            } else {
                ++c;
                k += 2;
            }
        }
        if (c < endOffset) k = p.Len;
        // An empty range starts at the point the leading walk reached. In either case end markers
        // directly after the last character are taken in, so a field that ends there is closed.
        if (endOffset <= startOffset) k = i;
        while (k + InlineCodeSize <= p.Len && TPar::IsCodeAt(d + k) && TPar::CodeOf(d + k) == icMarkEnd) k += InlineCodeSize;
        endByte = std::max(k, i);
    }
    p.N = endByte;

    bool groupOpen = false;
    int32_t groupCloseAt = -1;
    TRtfSavedWriteState groupSaved{};
    bool afterContent = true;   // a property run here may be temporary
    int32_t values[CharPropCount];
    int32_t nextValues[CharPropCount];

    // Called after a character or special code, so a pending note is written directly behind its
    // reference mark.
    auto noteCheck = [&] {
        if (w.PendingNote && !w.InSymbolResult) RtfWriteNote(w);
    };

    while (i < endByte && i + 1 < p.Len) {
        if (!(TPar::IsCodeAt(d + i) && i + InlineCodeSize <= p.Len)) {
            char16_t c = char16_t(d[i] | d[i + 1] << 8);
            i += 2;
            // The fast path writes a whole stretch of ASCII with one delimiter check. It is not
            // used while a note is pending, as the note must follow the next single character.
            if (c < 128 && !w.InSymbolResult && !w.PendingNote) {
                // A run of plain characters in one go.
                if (w.S.NeedDelimiter) w.Out.push_back(' ');
                w.S.NeedDelimiter = false;
                while (true) {
                    if (c == '\\' || c == '{' || c == '}') w.Out.push_back('\\');
                    w.Out.push_back(char(c));
                    if (i + 1 >= endByte || (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= p.Len)) break;
                    char16_t next = char16_t(d[i] | d[i + 1] << 8);
                    if (next >= 128) break;
                    c = next;
                    i += 2;
                }
                if (w.Out.size() >= 8192) w.Flush();
                afterContent = true;
                continue;
            }
            if (!w.InSymbolResult) WriteTextUnit(w, c);
            noteCheck();
            afterContent = true;
            continue;
        }
        const uint8_t code = TPar::CodeOf(d + i);
        const int32_t arg = TPar::ArgOf(d + i);
        if (code < CharPropCount) {
            uint32_t mask;
            int32_t runEnd = ReadPropRun(p, i, values, mask);
            // The run here only sets the temporary properties back, and the closing brace does the
            // same for the reader. So the saved state returns and the run itself is not written.
            if (groupOpen && i == groupCloseAt) {
                // The run that sets the temporary properties back.
                w.Raw("}");
                w.CharState = groupSaved.Char;
                w.Charset = groupSaved.Charset;
                groupOpen = false;
                i = runEnd;
                afterContent = false;
                continue;
            }
            bool temporary = false;
            int32_t closeAt = -1;
            // Looks ahead to see whether the change is undone by the next run. Bold on, a word,
            // bold off can then be written as "{\b word}" instead of two separate switches.
            if (afterContent && !groupOpen) {
                // Skip text and characters, then compare the next property run.
                int32_t k = runEnd;
                bool sawContent = false;
                while (k + 1 < endByte) {
                    if (TPar::IsCodeAt(d + k) && k + InlineCodeSize <= p.Len) {
                        uint8_t c2 = TPar::CodeOf(d + k);
                        if (!TPar::IsCharCode(c2)) break;
                        k += InlineCodeSize;
                    } else {
                        k += 2;
                    }
                    sawContent = true;
                }
                if (sawContent && k + InlineCodeSize <= endByte && TPar::IsCodeAt(d + k) &&
                    TPar::CodeOf(d + k) < CharPropCount) {
                    uint32_t nextMask;
                    ReadPropRun(p, k, nextValues, nextMask);
                    // Both runs must set the same properties. Each one has to change now and
                    // return to its present value later, or the closing brace would restore
                    // something the text does not say.
                    if (nextMask == mask) {
                        temporary = true;
                        for (int b = 0; b < CharPropCount && temporary; ++b)
                            if ((mask >> b) & 1)
                                temporary = nextValues[b] == w.CharState[b] && values[b] != w.CharState[b];
                        closeAt = k;
                    }
                }
            }
            if (temporary) {
                groupSaved.Char = w.CharState;
                groupSaved.Charset = w.Charset;
                w.Raw("{");
                groupOpen = true;
                groupCloseAt = closeAt;
            }
            // In stream order, so that a reader rebuilds the same codes.
            for (int32_t k = i; k < runEnd; k += InlineCodeSize) {
                const int b = TPar::CodeOf(d + k);
                // Skips values already in force. If the run sets a property more than once, only a
                // code with the final value is written, and just once, because the state is
                // updated straight away.
                if (values[b] != w.CharState[b] && TPar::ArgOf(d + k) == values[b]) {
                    RtfWriteCharProperty(w, b, values[b]);
                    w.CharState[b] = values[b];
                }
            }
            i = runEnd;
            afterContent = false;
            continue;
        }
        // Moves past the code before it is handled, so MarkerEndByte below is the byte after the
        // end marker.
        i += InlineCodeSize;
        switch (code) {
        case icSpecial:
            WriteSpecial(w, arg);
            noteCheck();
            afterContent = true;
            break;
        // After \sect the properties of the following section are written, as RTF puts them at its
        // start. The break kind comes from the section that ends, the reverse of what the reader
        // does with it.
        case icSectionEnd: {
            w.Word(kw_sect);
            w.Word(kw_sectd);
            if (index >= 0 && index + 1 < w.Doc->ParCount()) {
                UpdateSectionRanges(*w.Doc);
                if (TSection* next = SectionOfParagraph(*w.Doc, index + 1)) RtfWriteSectionProps(w, *next);
            }
            if (TSection* ending = SectionOfHandle(arg)) RtfWriteSectionBreakKind(w, *ending);
            afterContent = true;
            break;
        }
        case icCellEnd:
            w.Word(kw_cell);
            // When the range ends at this cell, the row end code lies outside it, so the row is
            // closed here to leave the table complete.
            if (index == w.S.Options.Range.End.Par && !HasFlag(w, sfNoParAfterRow)) {
                w.Word(kw_row);
                w.Word(kw_pard);
                if (!HasFlag(w, sfNoRowClose) && !ProgramState().ClipboardCopyRunning) w.ParagraphEnd();
            }
            afterContent = true;
            break;
        case icRowEnd:
            w.Word(kw_row);
            afterContent = true;
            break;
        case icObject:
            RtfWriteInlineObject(w, arg);
            afterContent = true;
            break;
        case icMarkStart:
        case icMarkEnd: {
            if (index < 0) break;
            TField* f = FieldOfHandle(arg);
            if (f && f->Kind == mkShapeAnchor && !fullPar) break;
            if (f && f->Kind == mkDropCap) {
                if (code == icMarkEnd && whole && (par->Flags & pfDropCap)) RtfWriteDropCapEnd(w, index);
                break;
            }
            w.MarkerEndByte = code == icMarkEnd ? i : -1;
            RtfWriteMarker(w, code, arg, index, ci);
            w.MarkerEndByte = -1;
            afterContent = false;
            break;
        }
        default: break;
        }
    }
    // If the walk ends with the temporary group still open, it is closed here, so the braces
    // balance and the tracked state matches what the reader has.
    if (groupOpen) {
        w.Raw("}");
        w.CharState = groupSaved.Char;
        w.Charset = groupSaved.Charset;
    }
}

void RtfWriteStoryRange(TRtfWriteState& w, int32_t first, int32_t last, bool dropFinalMark)
{
    for (int32_t p = first; p <= last && p < w.Doc->ParCount(); ++p) {
        int32_t end = -1;
        if (p == last && dropFinalMark) {
            TPar* par = w.Doc->Par(p);
            // Leaves out the last character of the story, meant to be its closing paragraph mark.
            // An empty paragraph stays at 0, since a negative offset would mean its full length.
            end = std::max(0, par->Length - 1);
        }
        RtfWriteParagraph(w, p, 0, end);
    }
}

// ---- entry -----------------------------------------------------------------------------------

uint8_t WriteRtf(TDocSaver& saver)
{
    uint8_t result = 0;
    const bool toFile = saver.Options.Destination == 0;
    // Any standard exception ends the write with result 2, and 0 means success. The state lives
    // inside the block, so it is already cleaned up when the result is set.
    try {
        TRtfWriteState w(saver);
        // Comes before UsesNativePictures is asked, as that also depends on the binary setting.
        if (toFile && RtfWriterOptions.SaveCompact && RtfWriterOptions.SaveBinaryPictures) w.BinaryPictures = 1;
        if (saver.Options.Format == dfmtCod) RtfWriteEncryptedHeader(w);
        w.Compact = UsesCompact(w);
        w.NativePictures = UsesNativePictures(w);
        PresizeMemory(w);
        w.Raw("{");
        w.RawWord("\\rtf1\\ansi\\uc0");
        if (saver.Options.Flags & sfShapesOnly) {
            RtfWriteShapesOnly(w);
        } else {
            // The order matters: fonts, colours and lists are collected and numbered first,
            // because the style sheet and the body refer to those numbers.
            TakeUsedFontsAndLists(w);
            w.Number(kw_deflang, DefaultCharFormat[cpLanguage]);
            if (DocPropsOf(*w.Doc).DefaultLanguage != 0) w.Number(kw_deflangcoding, DocPropsOf(*w.Doc).DefaultLanguage);
            WriteFontTable(w);
            WriteColorTable(w);
            WriteStyleSheet(w);
            if (!w.UsedLists.empty()) RtfWriteListTable(w);
            if (!(saver.Options.Flags & sfFragment)) {
                WriteInfo(w);
                WriteDocumentSettings(w);
            }
            if (!w.Compact) w.Raw("\r\n");
            WriteBody(w);
        }
        w.Raw("}");
        // The writer's own buffer goes to the saver before the saver's output is flushed, and the
        // trailer for the encrypted format comes after both.
        w.Flush();
        if (toFile) {
            FlushOutput(saver);
            if (saver.Options.Format == dfmtCod) RtfWriteEncryptedTrailer(w);
        }
    } catch (const std::exception&) {
        result = 2;
    }
    return result;
}

int32_t DocumentZoom(TDoc* doc) { return doc->Zoom; }
int32_t DocumentZoomMode(TDoc* doc) { return DocPropsOf(*doc).ZoomMode; }

void RegisterRtfWriter()
{
    DocIOHooks.WriteRtf = WriteRtf;
}
