// The tables of a DOC document that define formatting: fonts, the style
// sheet, the list tables, the bin tables with their formatted disk pages,
// and the section table.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "foundation/Lists.h"
#include "formats/native/CodePageTables.h"
#include "formats/native/DocLoader.h"
#include "formats/native/WinWordReaderState.h"

namespace {

// Decodes the formatting tables of a Word binary document into the document's own fonts, styles,
// lists and section settings. The table readers copy a block out of the table stream at an offset
// from the file header and step through it by the sizes it states. Fonts have to be read before
// styles, because the style sheet takes its default font from r.Fonts. Formatting of text is
// looked up on demand: a bin table names a 512-byte page, the page names a run, and the decoded
// run stays cached until a position outside it is asked for. Section values are built in layers
// from defaults, the section's own entry and the current piece's modifiers, so r.Sed and the piece
// fields must be set first.
const char* const BuiltInStyleNames[91] = {
    "Normal", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5", "Heading 6", "Heading 7",
    "Heading 8", "Heading 9", "Index 1", "Index 2", "Index 3", "Index 4", "Index 5", "Index 6", "Index 7",
    "Index 8", "Index 9", "TOC 1", "TOC 2", "TOC 3", "TOC 4", "TOC 5", "TOC 6", "TOC 7", "TOC 8", "TOC 9",
    "Normal Indent", "Footnote Text", "Annotation Text", "Header", "Footer", "Index Heading", "Caption",
    "Table of Figures", "Envelope Address", "Envelope Return", "Footnote Reference", "Annotation Reference",
    "Line Number", "Page Number", "Endnote Reference", "Endnote Text", "Table of Authorities", "Macro Text",
    "TOA Heading", "List", "List 2", "List 3", "List 4", "List 5", "List Bullet", "List Bullet 2",
    "List Bullet 3", "List Bullet 4", "List Bullet 5", "List Number", "List Number 2", "List Number 3",
    "List Number 4", "List Number 5", "Title", "Closing", "Signature", "Default Paragraph Font", "Body Text",
    "Body Text Indent", "List Continue", "List Continue 2", "List Continue 3", "List Continue 4",
    "List Continue 5", "Message Header", "Subtitle", "Salutation", "Date", "Body Text First Indent",
    "Body Text First Indent 2", "Note Heading", "Body Text 2", "Body Text 3", "Body Text Indent 2",
    "Body Text Indent 3", "Block Text", "Hyperlink", "Followed Hyperlink", "Strong", "Emphasis",
    "Document Map", "Plain Text",
};

// The cast through uint8_t keeps a byte above 127 from being widened as a negative char.
std::u16string Ascii(const char* s)
{
    std::u16string out;
    while (*s) out.push_back(char16_t(uint8_t(*s++)));
    return out;
}

// Maps byte by byte, so the result has exactly n units with NULs kept; font names are cut
// afterwards by CutAtNul. A zero or negative n gives an empty string.
std::u16string Bytes8(const uint8_t* p, int32_t n, unsigned codePage)
{
    const auto& table = CodePageByteTable(codePage);
    std::u16string out;
    for (int32_t i = 0; i < n; ++i) out.push_back(table[p[i]]);
    return out;
}

std::u16string CutAtNul(std::u16string s)
{
    size_t z = s.find(u'\0');
    if (z != std::u16string::npos) s.resize(z);
    return s;
}

// The list is made on first use, so callers need no null test.
TStyleList* WwDocStyles(TDoc& doc)
{
    if (!doc.StyleList) doc.StyleList = new TStyleList(&doc);
    return doc.StyleList;
}

int32_t FindFont(const std::u16string& name, int32_t charset, bool* installed)
{
    return WwFindFont(name, charset, installed);
}

}

// ---- fonts ------------------------------------------------------------------------

void ReadDocFontTable(TWwReader& r)
{
    // Each entry read adds one element to r.Fonts, r.FontCharsets and r.FontNames alike, so a font
    // number of the file indexes all three.
    const int32_t fc = r.FibFc(0xD0, 0x112), lcb = r.FibLcb(0xD0, 0x112);
    if (lcb <= 0) return;
    std::vector<uint8_t> buf;
    r.ReadTableBlock(buf, fc, lcb);
    TWwBytes t{buf.data(), int32_t(buf.size())};
    int32_t at = r.Is97 ? 4 : 2;
    // Only the 97 form states a count at its start. For the older form INT32_MAX leaves it to the
    // end of the block to stop the loop.
    int32_t count = r.Is97 ? t.I32(0) : INT32_MAX;
    while (count-- > 0 && at < t.N) {
        // The size byte does not count itself, hence the 1, which also makes the loop advance on a
        // zero byte. An entry that runs past the block ends the table, since nothing after it can
        // be located.
        const int32_t size = t.U8(at) + 1;
        if (at + size > t.N) break;
        const int32_t chs = t.U8(at + 4);
        const int32_t alt = t.U8(at + 5);
        std::u16string name;
        if (r.Is97) {
            // The name starts 40 bytes into a 97 entry as UTF-16 units; testing i + 1 drops an odd
            // last byte.
            for (int32_t i = 40; i + 1 < size; i += 2) name.push_back(char16_t(t.U16(at + i)));
        } else if (size > 6) {
            name = Bytes8(t.P + at + 6, size - 6, 1252);
        }
        std::u16string main = CutAtNul(name);
        // alt counts characters from the start of the name field, where a second name can follow
        // the NUL of the first. For "Foo", NUL, "Bar" and alt 4, main is "Foo" and altName "Bar".
        // Zero, or an offset at or past the end, means there is no alternative.
        std::u16string altName = alt > 0 && size_t(alt) < name.size() ? CutAtNul(name.substr(size_t(alt))) : u"";
        int32_t charset = chs;
        if (r.Is97 && charset == 77) charset = 0;
        bool installed = true;
        int32_t font = FindFont(main, charset, &installed);
        // The alternative wins only when it is installed and the main name is not. If neither is,
        // the file's main name and its font number stay.
        if (!installed && !altName.empty()) {
            bool altInstalled = false;
            int32_t other = FindFont(altName, charset, &altInstalled);
            if (altInstalled) {
                font = other;
                main = altName;
            }
        }
        r.Fonts.push_back(font);
        r.FontCharsets.push_back(charset);
        r.FontNames.push_back(main);
        at += size;
    }
}

// ---- styles --------------------------------------------------------------------------

namespace {

// One usable entry of the style sheet, collected first so that ReadStyles can go over the entries
// once per kind.
struct TStdInfo {
    int32_t Istd;
    int32_t Offset;   // of the STD in the sheet
    int32_t Size;
    // Sgc is matched against the kind in ReadStyles: 1 carries paragraph and character formatting,
    // 2 character formatting only. Base and Next are still style numbers of the file, not list
    // indices.
    int32_t Sti, Sgc, Base, Next;
};

// Adds all styles of one kind to the list first and fills them in afterwards, so a base that comes
// later in the sheet already has an index. mine[i] and the list entry first + i have to stay the
// same style, so nothing may be inserted or reordered between the two steps.
void ReadStyles(TWwReader& r, const TWwBytes& sh, const std::vector<TStdInfo>& stds, TStyleList& list, int kind,
                int32_t cbBase)
{
    std::vector<const TStdInfo*> mine;
    for (const TStdInfo& s : stds)
        if (s.Sgc == kind) {
            auto* st = new TStyle(&list);
            st->FileStyleNumber = s.Istd;
            // Only 0 to 90 have a name in BuiltInStyleNames. Any other number makes a style that
            // keeps its name from the file.
            st->BuiltInId = s.Sti <= 90 && s.Sti != 4094 ? s.Sti : -1;
            list.AddStyle(st);
            mine.push_back(&s);
        }
    // The list may already hold styles, so the new ones are counted back from its end: 12 styles
    // after adding 5 gives first = 7.
    const int first = list.Count() - int(mine.size());
    // Paragraph styles are filled twice. On the second pass every base has had its formats read,
    // even one that stands later in the sheet than the style built on it.
    const int passes = kind == 1 ? 2 : 1;
    // The list index of the last style with each file number.
    std::vector<int> byNumber(65536, -1);
    for (int k = 0; k < list.Count(); ++k) {
        const int32_t number = list.Style(k)->FileStyleNumber;
        if (number >= 0 && number < 65536) byNumber[size_t(number)] = k;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (size_t i = 0; i < mine.size(); ++i) {
            const TStdInfo& s = *mine[i];
            TStyle* st = list.Style(first + int(i));
            const int32_t end = s.Offset + s.Size;
            if (s.Base == 4095) {
                st->BasedOn = -1;
            } else {
                // A base missing from this list falls back to entry 0, not to none. If the file
                // numbers 0, 10 and 11 are at indices 0, 1 and 2, base 10 becomes 1 and base 12
                // becomes 0.
                st->BasedOn = s.Base >= 0 && s.Base < 65536 && byNumber[size_t(s.Base)] >= 0 ? byNumber[size_t(s.Base)] : 0;
                // A style based on itself has no base.
                if (st->BasedOn == first + int(i)) st->BasedOn = -1;
            }
            r.CurrentBaseStyle = st->BasedOn;
            // Unlike BasedOn, which is a list index by now, NextStyle still holds the file's style
            // number here.
            st->NextStyle = s.Next;
            // Name.
            int32_t at = s.Offset + cbBase;
            std::u16string name;
            if (r.Is97) {
                const int32_t n = sh.U16(at);
                for (int32_t k = 0; k < n && at + 2 + 2 * k + 2 <= end; ++k) name.push_back(char16_t(sh.U16(at + 2 + 2 * k)));
                // Moves by the stored length even when fewer characters were copied: two bytes of
                // length, two per character and a closing two. A name of 6 characters takes 16
                // bytes.
                at += 2 + 2 * n + 2;
            } else {
                const int32_t n = sh.U8(at);
                const int32_t avail = std::max(0, std::min(n, end - at - 1));
                if (at + 1 + avail <= sh.N) name = Bytes8(sh.P + at + 1, avail, 1252);
                at += 1 + n + 1;
            }
            // The stored name has to be stepped over for built-in styles too, though the fixed
            // name replaces it.
            if (st->BuiltInId >= 0) {
                st->Name = Ascii(BuiltInStyleNames[st->BuiltInId]);
            } else {
                // What follows a comma is dropped, so "Quote,q" becomes "Quote". The search starts
                // at index 1, so a leading comma stays and the cut cannot leave an empty name.
                size_t comma = name.find(u',', 1);
                if (comma != std::u16string::npos && comma > 0) name.resize(comma);
                st->Name = name;
            }
            // UPXs at even offsets.
            auto even = [&](int32_t o) { return ((o - s.Offset) & 1) ? o + 1 : o; };
            // Evenness counts from the start of the entry, not of the sheet. With s.Offset 25 and
            // at 40 the distance is 15, so at becomes 41.
            at = even(at);
            if (kind == 1) {
                const int32_t n = sh.U16(at);
                // A block that overruns the entry leaves ParFormat as the constructor made it.
                // Since at still moves on by the stored length, the character block then fails its
                // own check and becomes undefined.
                if (at + 2 + n <= end && at + 2 + n <= sh.N) {
                    TWwParRecord rec;
                    ReadPapx(r, sh.P + at + 2, n, rec, true);
                    // The record's style index is the raw one; the list index is the style's own.
                    st->ParFormat = rec.F;
                    SetParAttr(st->ParFormat, ppStyle, first + int(i));
                }
                at = even(at + 2 + n);
            }
            const int32_t n = sh.U16(at);
            if (at + 2 <= end && at + 2 + n <= end && at + 2 + n <= sh.N) {
                TWwCharRun run;
                ReadChpx(r, sh.P + at + 2, n, run);
                for (int p = 0; p < CharPropCount; ++p) st->CharFormat[p] = run.V[p];
            } else {
                SetCharFormatUndefined(st->CharFormat);
            }
            // A paragraph style without a base has nothing to inherit a size from, so a missing
            // size gets a fixed value.
            if (kind == 1 && st->BasedOn < 0 && st->CharFormat[cpSize] == WwUndefined) st->CharFormat[cpSize] = 20;
        }
    // Character styles with a base are resolved in place. Going backwards, a style whose base
    // stands earlier is resolved while that base still holds its values as read.
    if (kind == 2)
        for (int i = list.Count() - 1; i >= first; --i) {
            TStyle* st = list.Style(i);
            if (st->BasedOn >= 0) ResolveStyleFormats(*st, &st->CharFormat, nullptr, rsKeepLanguage);
        }
    // The base style is shared reader state and must not stay set for property blocks read after
    // the styles.
    r.CurrentBaseStyle = -1;
}

}

// The sheet holds both kinds of style, but they go to separate lists: paragraph styles to the
// document, character styles to r.L.Styles. Ids and toggles are resolved last, when both lists are
// filled.
void ReadStyleSheet(TWwReader& r)
{
    TDoc& doc = *r.L.Doc;
    TStyleList* styles = WwDocStyles(doc);
    const int32_t fc = r.FibFc(0x60, 0xA2), lcb = r.FibLcb(0x60, 0xA2);
    if (lcb > 0) {
        std::vector<uint8_t> buf;
        r.ReadTableBlock(buf, fc, lcb);
        TWwBytes sh{buf.data(), int32_t(buf.size())};
        r.L.StylesAreRelative = false;
        const int32_t cbStshi = sh.U16(0);
        // Style numbers are 12 bits wide (4095 means none): no sheet holds more.
        const int32_t cstd = std::min<int32_t>(sh.U16(2), 4095);
        const int32_t cbBase = sh.U16(4);
        const int32_t ftcAsci = sh.U16(14);
        std::vector<TStdInfo> stds;
        // cbStshi does not count its own two bytes.
        int32_t at = 2 + cbStshi;
        for (int32_t istd = 0; istd < cstd && at + 2 <= sh.N; ++istd) {
            const int32_t size = sh.U16(at);
            at += 2;
            // A slot that is empty, or too short for the three words read below, is skipped but
            // still uses up a style number. Istd is therefore the position in the sheet, not in
            // stds.
            if (size > 0 && at + size <= sh.N && size >= 6) {
                TStdInfo s{};
                s.Istd = istd;
                s.Offset = at;
                s.Size = size;
                s.Sti = sh.U16(at) & 0xFFF;
                // One word holds the kind in its low four bits and the base in the other twelve:
                // 0x00A1 gives Sgc 1 and Base 10.
                s.Sgc = sh.U16(at + 2) & 0xF;
                s.Base = sh.U16(at + 2) >> 4;
                s.Next = sh.U16(at + 4) >> 4;
                stds.push_back(s);
            }
            at += size;
        }
        // Styles read from the file replace those the document had.
        styles->FreeStyles();
        ReadStyles(r, sh, stds, *styles, 1, cbBase);
        // ftcAsci is a font number of the file, so r.Fonts must be filled by now. Only styles
        // without a base take it, as the others inherit; a number past the end leaves the fonts
        // undefined.
        if (ftcAsci < int32_t(r.Fonts.size()))
            for (int i = 0; i < styles->Count(); ++i) {
                TStyle* st = styles->Style(i);
                if (st->BasedOn < 0 && st->CharFormat[cpFont] == WwUndefined) st->CharFormat[cpFont] = r.Fonts[size_t(ftcAsci)];
            }
        if (!r.L.Styles) r.L.Styles = new TStyleList(nullptr);
        ReadStyles(r, sh, stds, *static_cast<TStyleList*>(r.L.Styles), 2, cbBase);
        ResolveStyleIds(r.L);
        ResolveStyleToggles(r.L);
    }
    // Covers both a file without a style sheet and one with no usable paragraph style: the
    // document gets a copy of the first default style, if there is one.
    if (styles->Count() == 0 && StyleManager && StyleManager->DefaultStyles->Count() > 0)
        styles->AddStyle(new TStyle(styles, *StyleManager->DefaultStyles->Style(0)));
}

// ---- lists -------------------------------------------------------------------------

namespace {

// One LVL at at; returns the offset after it (or -1 when it does not fit).
int32_t ReadLevel(TWwReader& r, const TWwBytes& b, int32_t at, TListLevel& lv, bool whole)
{
    // All sizes are checked before lv is touched, so a level that does not fit keeps its former
    // values.
    if (at < 0 || at + 28 > b.N) return -1;
    const int32_t cbChpx = b.U8(at + 24), cbPapx = b.U8(at + 25);
    // After 28 fixed bytes come the paragraph properties, the character properties and the counted
    // text. With cbPapx 10, cbChpx 4 and 3 characters, a level at 100 has its parts at 128, 138
    // and 142 and ends at 150.
    const int32_t papxAt = at + 28, chpxAt = papxAt + cbPapx, textAt = chpxAt + cbChpx;
    if (textAt + 2 > b.N) return -1;
    const int32_t cch = b.U16(textAt);
    const int32_t end = textAt + 2 + 2 * cch;
    if (end > b.N) return -1;
    lv.Start = b.I32(at);
    lv.NumberStyle = b.U8(at + 4);
    const uint8_t flags = b.U8(at + 5);
    lv.Alignment = uint8_t(std::min(flags & 3, 2));
    lv.Legal = (flags >> 2) & 1;
    lv.NoRestart = (flags >> 3) & 1;
    lv.Follow = uint8_t(std::min<int>(b.U8(at + 15), 2));
    // Without whole the call serves to measure the level. It stops before the property readers,
    // which work on shared reader state.
    if (!whole) return end;
    // A picture bullet is reported through these reader fields and not through run. Without the
    // reset, the bullet of an earlier level would be taken for this one's.
    r.PictureBullet = false;
    r.PictureBulletIndex = 0;
    TWwCharRun run;
    ReadChpx(r, b.P + chpxAt, cbChpx, run);
    for (int p = 0; p < CharPropCount; ++p) lv.NumberFormat[p] = run.V[p];
    if (r.PictureBullet) lv.PictureIndex = r.PictureBulletIndex, lv.PicturePending = 1;
    // Tabs and borders are reader state too; clearing them keeps settings of an earlier paragraph
    // or level out of this one.
    r.Tabs.Clear();
    TWwParRecord rec;
    SetParRecordUndefined(rec);
    InitBorderSet(r.Borders);
    ApplyGrpprl(r, b.P + papxAt, cbPapx, &rec, nullptr, nullptr, true);
    lv.ParFormat = rec.F;
    if (GetParAttr(lv.ParFormat, ppTabs) == 0) SetParAttrUndefined(lv.ParFormat, ppTabs);
    lv.LevelText.clear();
    // At most 255 characters are kept, but end was computed from the full count, so the next level
    // is still found.
    for (int32_t k = 0; k < cch && k < 255; ++k) {
        char16_t c = char16_t(b.U16(textAt + 2 + 2 * k));
        // Units from U+F000 to U+F0FF are folded to their low byte: U+F0B7 becomes 0x00B7.
        if (c >= 0xF000 && c <= 0xF0FF) c = char16_t(c & 0xFF);
        lv.LevelText.push_back(c);
    }
    return end;
}

}

void ReadDocLists(TWwReader& r)
{
    const int32_t fcLst = r.Fib.I32(0x2E2), fcLfo = r.Fib.I32(0x2EA), lcbLfo = r.Fib.I32(0x2EE);
    const int32_t lcbLst = r.Fib.I32(0x2E6);
    r.L.HasListTable = true;
    // The LVLs follow the LSTFs beyond lcbPlfLst; the list table runs to the override table, but
    // never beyond the table stream.
    int64_t lstLength = int64_t(fcLfo) - fcLst;
    // When the override table does not lie behind the list table, the stated length is all there
    // is to go by.
    if (lstLength <= 0 || fcLst < 0) lstLength = lcbLst;
    lstLength = std::min<int64_t>(lstLength, int64_t(r.Table.N) - fcLst);
    if (lstLength <= 0 || lcbLfo <= 0 || lcbLst <= 0) return;
    std::vector<uint8_t> lstBuf, lfoBuf;
    r.ReadTableBlock(lstBuf, fcLst, lstLength);
    r.ReadTableBlock(lfoBuf, fcLfo, lcbLfo);
    TWwBytes lst{lstBuf.data(), int32_t(lstBuf.size())}, lfo{lfoBuf.data(), int32_t(lfoBuf.size())};
    // Word numbers list overrides 1..2047; no table holds more lists than overrides can name.
    const int32_t cLst = std::min<int32_t>(lst.U16(0), 4095);
    std::vector<TAutoList*> fileLists;
    // Levels are stored behind all list entries, so lvlAt runs on its own across the lists. With 3
    // lists the first level is at 2 + 84 = 86.
    int32_t lvlAt = 2 + 28 * cLst;
    for (int32_t i = 0; i < cLst && lvlAt >= 0; ++i) {
        const int32_t at = 2 + 28 * i;
        if (at + 28 > lst.N) break;
        TAutoList* list = NewAutoList();
        list->ListId = lst.I32(at);
        list->Simple = lst.U8(at + 26) & 1;
        r.L.FileLists->Add(list);
        fileLists.push_back(list);
        // A simple list stores one level, the others nine; a wrong number would shift the levels
        // of all later lists. A level that does not fit sets lvlAt to -1, which ends both loops.
        const int levels = list->Simple ? 1 : 9;
        for (int k = 0; k < levels && lvlAt >= 0; ++k) lvlAt = ReadLevel(r, lst, lvlAt, list->Levels[k], true);
    }
    const int32_t lfoMac = std::min<int32_t>(lfo.I32(0), 2047);
    // Override data follows the 16-byte entries, at 4 + 80 = 84 for 5 overrides. If the entries
    // themselves are cut short, the data offset is put at the end so that none is read.
    int32_t dataAt = 4 + 16 * int64_t(std::max(0, lfoMac)) > lfo.N ? lfo.N : 4 + 16 * std::max(0, lfoMac);
    TDoc& doc = *r.L.Doc;
    for (int32_t j = 0; j < lfoMac && 4 + 16 * j + 16 <= lfo.N; ++j) {
        const int32_t at = 4 + 16 * j;
        const int32_t lsid = lfo.I32(at);
        const int32_t clfolvl = lfo.U8(at + 12);
        // The LFO's data: a marker, then its LFOLVLs (each with an LVL when it formats).
        struct TOverride {
            int32_t StartAt;
            int Level;
            bool StartAtSet, Formatting;
            int32_t LvlAt;
        };
        std::vector<TOverride> overrides;
        if (clfolvl > 0 && dataAt + 4 <= lfo.N) {
            int32_t o = dataAt + 4;
            for (int k = 0; k < clfolvl && o + 8 <= lfo.N; ++k) {
                // The low four bits give the level, held to 8 because Levels is filled for nine;
                // 0x10 marks a start value and 0x20 formatting. A byte of 0x21 means level 1 with
                // formatting and no start value of its own.
                TOverride ov{lfo.I32(o), std::min(lfo.U8(o + 4) & 0xF, 8), (lfo.U8(o + 4) & 0x10) != 0,
                             (lfo.U8(o + 4) & 0x20) != 0, o + 8};
                o += 8;
                if (ov.Formatting) {
                    TListLevel scratch;
                    // Only the length is needed here. The level is read in full further down, from
                    // LvlAt, once the clone it goes into exists.
                    const int32_t next = ReadLevel(r, lfo, o, scratch, false);
                    if (next < 0) {
                        // Where the next override's data would start is now unknown, so this one
                        // and all later ones read no more.
                        o = lfo.N;
                        break;
                    }
                    o = next;
                }
                overrides.push_back(ov);
            }
            dataAt = o;
        }
        TAutoList* source = nullptr;
        // Searching from the back makes the last of several lists with the same id win.
        for (auto it = fileLists.rbegin(); it != fileLists.rend(); ++it)
            if ((*it)->ListId == lsid) {
                source = *it;
                break;
            }
        if (!source) continue;
        bool restarts = false;
        for (const TOverride& ov : overrides) restarts = restarts || ov.StartAtSet;
        // An override that sets no start value is first offered to a list through AddParToList.
        // One that does set a start value gets a clone, because it must count separately.
        if (!restarts && AddParToList(r.L, lsid, j)) continue;
        TAutoList* clone = CloneAutoList(*source);
        clone->ListId = lsid;
        clone->OverrideNumbers.push_back(j);
        for (const TOverride& ov : overrides) {
            TListLevel& lv = clone->Levels[ov.Level];
            if (ov.Formatting) {
                TListLevel read = lv;
                if (ReadLevel(r, lfo, ov.LvlAt, read, true) >= 0) {
                    lv.Start = read.Start;
                    lv.NumberStyle = read.NumberStyle;
                    lv.Alignment = read.Alignment;
                    lv.Legal = read.Legal;
                    lv.Follow = read.Follow;
                    lv.NumberFormat = read.NumberFormat;
                    lv.PictureIndex = read.PictureIndex;
                    lv.PicturePending = read.PicturePending;
                    lv.ParFormat = read.ParFormat;
                    lv.LevelText = read.LevelText;
                }
            } else if (ov.StartAtSet) {
                // The start value is used only without formatting, as a formatting level brings
                // its own start.
                lv.Start = ov.StartAt;
            }
        }
        doc.Lists->Add(clone);
    }
    // Which list each override names, the last list first.
    r.ListByLfo.assign(size_t(std::max(0, lfoMac)), nullptr);
    for (int i = 0; i < doc.Lists->Count(); ++i)
        for (int32_t k : doc.Lists.At(i)->OverrideNumbers)
            if (k >= 0 && k < lfoMac) r.ListByLfo[size_t(k)] = doc.Lists.At(i);
}

// ---- bin tables and FKPs ---------------------------------------------------------------

void ReadBinTable(TWwReader& r, int32_t fc, int32_t lcb, TWwBinTable& t)
{
    if (lcb <= 0) return;
    std::vector<uint8_t> buf;
    r.ReadTableBlock(buf, fc, lcb);
    TWwBytes b{buf.data(), int32_t(buf.size())};
    const int pn = r.Is97 ? 4 : 2;
    // n entries take n + 1 positions of four bytes and n page numbers of pn bytes. A 97 table of
    // 28 bytes gives (28 - 4) / 8 = 3.
    const int32_t n = (lcb - 4) / (4 + pn);
    if (n <= 0) return;
    t.Fcs.resize(size_t(n) + 1);
    t.Pages.resize(size_t(n));
    for (int32_t i = 0; i <= n; ++i) t.Fcs[size_t(i)] = b.I32(4 * i);
    for (int32_t i = 0; i < n; ++i)
        t.Pages[size_t(i)] = r.Is97 ? b.I32(4 * (n + 1) + 4 * i) : b.U16(4 * (n + 1) + 2 * i);
}

namespace {

// Takes the first entry that ends above fc, so a position before the first entry also gets the
// first page. Only one at or past the last end gives WwUndefined.
int32_t FindFkpPage(const TWwBinTable& t, int32_t fc)
{
    for (size_t i = 0; i < t.Pages.size(); ++i)
        if (fc < t.Fcs[i + 1]) return t.Pages[i];
    return WwUndefined;
}

bool LoadFkpPage(TWwReader& r, TWwBinTable& t, int32_t page)
{
    if (page == t.Page) return true;
    // The 64-bit product keeps a large page number from overflowing and slipping past the check.
    if (page < 0 || int64_t(page) * 512 + 512 > r.Word.N) return false;
    std::memcpy(t.PageBytes, r.Word.P + int64_t(page) * 512, 512);
    t.Page = page;
    // No run has offset -1, so the next LoadFkpRun decodes its properties anew even if the new
    // page uses the same offset as the old one.
    t.Offset = -1;
    return true;
}

bool LoadFkpRun(TWwReader& r, TWwBinTable& t, int32_t fc, int32_t page)
{
    if (!LoadFkpPage(r, t, page)) return false;
    const TWwBytes p{t.PageBytes, 512};
    const int32_t crun = p.U8(511);
    const int entrySize = t.Papx ? (r.Is97 ? 13 : 7) : 1;
    // Positions and entries have to end before the run count in byte 511. With 13-byte entries, 29
    // runs need 120 + 377 = 497 bytes and pass; 30 need 124 + 390 = 514 and do not.
    if (4 * (crun + 1) + crun * entrySize > 511) return false;
    int32_t run = -1;
    for (int32_t i = 0; i < crun; ++i)
        if (p.I32(4 * i) <= fc && fc < p.I32(4 * (i + 1))) {
            run = i;
            break;
        }
    if (run < 0) return false;
    // The entry's first byte counts in words, so 0x80 is byte 256 of the page. Zero means that the
    // run has no properties of its own.
    const int32_t offset = 2 * p.U8(4 * (crun + 1) + run * entrySize);
    // Runs can share one property block. If page and offset are unchanged, the decoded record is
    // kept and only the run's limits move.
    if (offset != t.Offset || page != t.Page) {
        if (t.Papx) {
            TWwParRecord& rec = t.Par;
            if (offset == 0) {
                ReadPapx(r, nullptr, 0, rec, false);
            } else if (r.Is97) {
                int32_t b = p.U8(offset), start = offset + 1;
                if (b == 0) {
                    // A zero first byte means that the length is in the next one, and the
                    // properties start a byte later.
                    b = p.U8(offset + 1);
                    start = offset + 2;
                }
                // The length is cut so that the block never reaches the run count in byte 511.
                const int32_t n = std::min(2 * b, 511 - start);
                ReadPapx(r, t.PageBytes + start, std::max(0, n), rec, false);
            } else {
                const int32_t n = std::min(2 * p.U8(offset), 511 - offset - 1);
                ReadPapx(r, t.PageBytes + offset + 1, std::max(0, n), rec, false);
            }
        } else if (offset == 0) {
            SetCharRunUndefined(t.Char);
        } else {
            const int32_t n = std::min<int32_t>(p.U8(offset), 511 - offset - 1);
            ReadChpx(r, t.PageBytes + offset + 1, std::max(0, n), t.Char);
        }
    }
    t.Offset = offset;
    t.RunFirst = p.I32(4 * run);
    t.RunLim = p.I32(4 * (run + 1));
    return true;
}

// True means that t now holds another run. False means either that fc is still in the current run
// or that none was found, in which case the earlier properties stay in force.
bool LookupFkp(TWwReader& r, TWwBinTable& t, int32_t fc)
{
    if (fc >= t.RunFirst && fc < t.RunLim) return false;
    if (!t.Sequential) {
        const int32_t page = FindFkpPage(t, fc);
        if (page != WwUndefined && LoadFkpRun(r, t, fc, page)) return true;
        // If the bin table leads nowhere, a file that is not complex goes over to trying the
        // current page and then the one after it. A complex file cannot, as its pieces may jump
        // about in the stream.
        if (r.Complex) return false;
        t.Sequential = true;
    }
    if (t.Page >= 0 && LoadFkpRun(r, t, fc, t.Page)) return true;
    return t.Page + 1 > 0 && LoadFkpRun(r, t, fc, t.Page + 1);
}

}

// Resolves a style once and keeps the result by list index. The cache is dropped only when the
// number of styles changes, so formats edited after the first call are not seen. False leaves both
// outputs untouched.
bool ResolvedStyle(TWwReader& r, int style, TParFormat* par, TCharFormat* charDiff)
{
    auto* list = r.L.Doc->StyleList;
    if (!list || style < 0 || style >= list->Count()) return false;
    if (r.StyleResolved.size() != size_t(list->Count())) {
        r.StyleResolved.assign(size_t(list->Count()), 0);
        r.StylePar.resize(size_t(list->Count()));
        r.StyleCharDiff.resize(size_t(list->Count()));
    }
    if (!r.StyleResolved[size_t(style)]) {
        const TStyle& st = *list->Style(style);
        ResolveStyleFormats(st, nullptr, &r.StylePar[size_t(style)], 0);
        ResolveStyleFormats(st, &r.StyleCharDiff[size_t(style)], nullptr, rsDifferencesOnly | rsKeepLanguage);
        r.StyleResolved[size_t(style)] = 1;
    }
    if (par) *par = r.StylePar[size_t(style)];
    if (charDiff) *charDiff = r.StyleCharDiff[size_t(style)];
    return true;
}

bool LookupPapx(TWwReader& r, int32_t fc)
{
    if (!LookupFkp(r, r.PapxBins, fc)) return false;
    const int32_t style = GetParAttr(r.PapxBins.Par.F, ppStyle);
    // A style index outside the list leaves no style character formatting behind from the
    // paragraph before.
    if (!ResolvedStyle(r, style, nullptr, &r.StyleChar)) SetCharFormatUndefined(r.StyleChar);
    return true;
}

bool LookupChpx(TWwReader& r, int32_t fc) { return LookupFkp(r, r.ChpxBins, fc); }

// ---- sections --------------------------------------------------------------------------

void ReadSectionProperties(TWwReader& r, int32_t* sep, int32_t cp)
{
    // Later layers win: defaults, then what the section states, then the piece's modifiers. Behind
    // the SepValueCount plain values lie the column pairs.
    for (int i = 0; i < DefaultSepCount; ++i) sep[i] = DefaultSep[i];
    for (int i = DefaultSepCount; i < SepValueCount; ++i) sep[i] = 0;
    for (int i = 0; i < 2 * WwMaxCells; ++i) sep[SepValueCount + i] = 0;
    const TWwBytes t{r.Sed.data(), int32_t(r.Sed.size())};
    const int32_t n = (t.N - 4) / 16;
    if (n >= 1) {
        int32_t i = -1;
        // -1 asks for the last section. For other positions it is the first section ending above
        // cp; if there is none, i stays -1 and the defaults hold.
        if (cp == -1) {
            i = n - 1;
        } else {
            for (int32_t k = 0; k < n; ++k)
                if (cp < t.I32(4 * (k + 1))) {
                    i = k;
                    break;
                }
        }
        if (i >= 0) {
            // n + 1 positions come before the 12-byte entries, and the offset sits two bytes into
            // its entry. With n = 3 and i = 1 it is at 16 + 12 + 2 = 30.
            const int32_t fcSepx = t.I32(4 * (n + 1) + 12 * i + 2);
            if (fcSepx != -1) {
                TWwBytes size = r.Block(r.Word, fcSepx, 2);
                TWwBytes body = r.Block(r.Word, int64_t(fcSepx) + 2, size.U16(0));
                int32_t read[SepValueCount + 2 * WwMaxCells];
                // Marking all values as undefined shows afterwards which ones the section really
                // states; only those replace defaults.
                for (int32_t& v : read) v = WwUndefined;
                ReadSepx(r, body.P, body.N, read);
                for (int k = 0; k < SepValueCount + 2 * WwMaxCells; ++k)
                    if (read[k] != WwUndefined) sep[k] = read[k];
            }
        }
    }
    if (r.PieceSprms && r.PieceSprmsLength > 0) {
        r.PieceSprmsActive = true;
        ApplyGrpprl(r, r.PieceSprms, r.PieceSprmsLength, nullptr, nullptr, sep, false);
        r.PieceSprmsActive = false;
    }
}

// The stored limit is one past the break character, so a break at 99 closes the section with limit
// 100. Position 0 of the table is a start and is not tested.
bool IsSectionEnd(const TWwReader& r, int32_t cp)
{
    const TWwBytes t{r.Sed.data(), int32_t(r.Sed.size())};
    const int32_t n = (t.N - 4) / 16;
    for (int32_t i = 1; i <= n; ++i)
        if (t.I32(4 * i) == cp + 1) return true;
    return false;
}

void ApplySectionProperties(TWwReader& r, TSection& sec, int32_t cp)
{
    int32_t sep[SepValueCount + 2 * WwMaxCells];
    ReadSectionProperties(r, sep, cp);
    TPageSetup& ps = sec.PageSetup;
    ps.Landscape = sep[sepOrientation] != 1;
    ps.Width = sep[sepPageWidth];
    ps.Height = sep[sepPageHeight];
    ps.LeftMargin = sep[sepLeft];
    ps.RightMargin = sep[sepRight];
    ps.TopMargin = sep[sepTop];
    ps.BottomMargin = sep[sepBottom];
    ps.HeaderDistance = sep[sepHeader];
    ps.FooterDistance = sep[sepFooter];
    ps.DifferentFirstPage = sep[sepTitlePage] != 0;
    ps.SuppressEndnotes = sep[sepEndnotesAtEnd] == 0;
    sec.Format.ColumnCount = std::clamp(sep[sepColumns] <= 0 ? 1 : sep[sepColumns], 1, MaxColumns);
    sec.Format.EqualWidth = sep[sepEvenlySpaced];
    sec.Format.Spacing = sep[sepColumnSpacing];
    for (int c = 0; c < MaxColumns; ++c) {
        // Width and gap lie side by side: column 2 uses SepValueCount + 4 and + 5.
        sec.Format.Columns[c].Width = sep[SepValueCount + 2 * c];
        sec.Format.Columns[c].SpaceAfter = sep[SepValueCount + 2 * c + 1];
    }
    sec.Format.LineBetween = sep[sepLineBetween];
    sec.PageNumberFormat = uint8_t(NfcToPageNumberFormat(sep[sepPageNumberFormat]));
    // -1 stands for numbering that does not restart in this section.
    sec.PageNumberStart = sep[sepPageNumberRestart] ? sep[sepPageNumberStart] : -1;
    TDoc& doc = *r.L.Doc;
    EnsureDefaultSection(doc);
    const TSection& first = *doc.Sections.At(0);
    // Later sections start from the first section's note settings and then apply what they state
    // themselves. This needs the first section to have been filled in before them.
    if (&first != &sec) {
        sec.Footnotes = first.Footnotes;
        sec.Endnotes = first.Endnotes;
    }
    if (sep[sepFootnotePos] != WwUndefined) sec.Footnotes.Position = sep[sepFootnotePos];
    if (sep[sepFootnoteFormat] != WwUndefined) sec.Footnotes.NumberFormat = sep[sepFootnoteFormat];
    if (sep[sepFootnoteStart] != WwUndefined) sec.Footnotes.StartNumber = std::clamp(sep[sepFootnoteStart], 1, 16383);
    if (sep[sepFootnoteRestart] != WwUndefined) sec.Footnotes.Restart = uint8_t(sep[sepFootnoteRestart]);
    if (sep[sepEndnoteFormat] != WwUndefined) sec.Endnotes.NumberFormat = sep[sepEndnoteFormat];
    if (sep[sepEndnoteStart] != WwUndefined) sec.Endnotes.StartNumber = std::clamp(sep[sepEndnoteStart], 1, 16383);
    if (sep[sepEndnoteRestart] != WwUndefined) sec.Endnotes.Restart = uint8_t(sep[sepEndnoteRestart]);
    const int32_t step = sep[sepLineStep];
    // A step out of range becomes 0, not the nearest limit; distance and start below fall back to
    // fixed values in the same way.
    ps.LineNumberCountBy = step >= 0 && step <= 100 ? step : 0;
    ps.LineNumberRestart = uint8_t(std::clamp(sep[sepLineRestart], 0, 2));
    const int32_t dist = sep[sepLineDistance];
    ps.LineNumberDistance = dist >= 0 && dist <= 31680 ? dist : 0;
    const int32_t start = sep[sepLineStart] + 1;
    ps.LineNumberStart = start >= 1 && start <= 32767 ? start : 1;
    // The header presence bits of the 6 form, kept for the header table.
    r.HeaderBits.emplace_back(&sec, sep[sepHeaderBits]);
}
