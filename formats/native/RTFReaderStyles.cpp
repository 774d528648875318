// The font table, the style sheet, list tables and overrides, old-style
// numbering and the document information and settings.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "foundation/Lists.h"
#include "formats/native/DocLoader.h"
#include "formats/native/RTFReaderState.h"
#include "platform/CodePages.h"
#include "platform/Format.h"

namespace {



// The word that opens the group at the input ('{'), with or without "\*";
// -1 when none. header gets the length up to the end of that word.
int32_t GroupWord(TRtfState& s, int32_t& header, bool& star)
{
    // The cursor is meant to stay on the '{': callers either add header to step past the opening
    // word, or pass the whole group to SkipRtfGroup or ReadRtfSubGroup, which start from the
    // brace.
    star = IsRtfStarGroup(s.L.Cur);
    FindRtfDestination(s, &header);
    const uint8_t* p = s.L.Cur + 1;
    if (star) p += 2;
    while (p < s.L.BufEnd && (*p == '\r' || *p == '\n')) ++p;
    // The result of FindRtfDestination above is dropped, as it is called for the header length.
    // The keyword comes from the token, and only when a word really stands here, so text or a
    // nested brace at the start gives -1.
    if (!RtfWordAt(p, s.L.BufEnd)) return -1;
    return FindRtfKeyword(s.Token);
}

// Reads the group the input is in (its '{' consumed) word by word: onWord
// for each control word, onGroup for each nested group (input on its '{'),
// onText for each other byte outside a control symbol; the closing brace is consumed.
template <class Word, class Group, class Text = std::nullptr_t>
void ReadWords(TRtfState& s, Word onWord, Group onGroup, Text onText = nullptr)
{
    // RtfGroupEnds is also true at the end of input, so a group that is never closed ends the loop
    // as well.
    while (!RtfGroupEnds(s)) {
        uint8_t c = *s.L.Cur;
        if (c == '{') {
            // Handlers for nested groups may call ReadWords again, so the depth is checked and
            // counted here. At the limit of 256 the group is stepped over without calling onGroup,
            // which bounds the recursion.
            if (s.Depth >= RtfMaxGroupDepth) {
                SkipRtfGroup(s);
                continue;
            }
            ++s.Depth;
            onGroup();
            --s.Depth;
            continue;
        }
        if (RtfWordAt(s.L.Cur, s.L.BufEnd)) {
            int32_t kw = ScanRtfWord(s);
            // The token is copied because a handler may scan further words, and each scan writes
            // to s.Token.
            TRtfToken t = s.Token;
            if (kw == kw_bin) {
                // Raw bytes are never read as words.
                SkipRtfBinary(RtfTokenParameter(t), s);
                continue;
            }
            onWord(t, kw);
            continue;
        }
        // Without an onText handler this test is compiled out and plain bytes are simply passed
        // over.
        if constexpr (!std::is_null_pointer_v<Text>)
            if (c != '\\') onText(c);
        // A control symbol is stepped over as two bytes, so the brace in "\{" or "\}" is not taken
        // for the start or end of a group. A lone backslash as the last byte moves the cursor by
        // one, which keeps it within the buffer.
        s.L.Cur += c == '\\' && s.L.BufEnd - s.L.Cur >= 2 ? 2 : 1;
    }
}

void ReadPlainWords(TRtfState& s, auto onWord)
{
    // Nested groups are skipped whole, so their words never reach onWord.
    ReadWords(s, onWord, [&] { SkipRtfGroup(s); });
}

TStyleList* DocStyles(TDoc& doc)
{
    // The style list is made on first use; both the style sheet reader and its entry reader come
    // through here and get the same list.
    if (!doc.StyleList) doc.StyleList = new TStyleList(&doc);
    return doc.StyleList;
}

std::u16string Widen(const std::string& bytes, int32_t codePage)
{
    std::u16string w;
    w.reserve(bytes.size());
    for (char b : bytes) {
        // Each byte is converted on its own and gives one wide character, so the result has as
        // many units as the input has bytes.
        char16_t c = RtfAnsiToWide(uint8_t(b), codePage);
        w.push_back(c);
    }
    return w;
}

// ---- font table ----

void ReadFontEntry(TRtfState& s, bool braced)
{
    // Reads one font entry and appends it to s.Fonts. A braced entry has had its '{' consumed and
    // runs to the matching '}'; an unbraced one ends after its ';' or just before the table's
    // closing brace. The charset starts as undefined and becomes 0 at the end if no \fcharset was
    // met.
    TRtfFontInfo info;
    info.Charset = PropUndefined;
    std::u16string name;
    // Name bytes wait here undecoded until flush, because the \cpg or \fcharset that tells how to
    // read them may come later, and because a double-byte character has to be decoded from both
    // its bytes together.
    std::string pending;
    bool ended = false;
    int32_t depth = 0;
    auto codePage = [&] {
        // A supported \cpg wins over the charset. Without one, charset 2 is read as code page
        // 1252, and an undefined charset counts as 0.
        if (info.CodePage) return info.CodePage;
        int32_t cs = info.Charset == PropUndefined ? 0 : info.Charset;
        return cs == 2 ? 1252 : CodePageOfCharset(cs);
    };
    auto flush = [&] {
        if (pending.empty()) return;
        std::u16string w;
        RtfDecodeBytes(reinterpret_cast<const uint8_t*>(pending.data()), int32_t(pending.size()), codePage(), w);
        name += w;
        pending.clear();
    };
    while (!RtfAtEnd(s)) {
        uint8_t c = *s.L.Cur;
        if (c == '}') {
            // The brace is not consumed here, so that RtfGroupEnds in ReadRtfFontTable still finds
            // it and ends the table.
            if (!braced) break;   // the table's end; the entry had no ';'
            ++s.L.Cur;
            // At depth 0 this brace closes the entry itself; otherwise it closes an inner group
            // and reading goes on.
            if (depth == 0) break;
            --depth;
            continue;
        }
        if (c == '{') {
            // Starred groups are left out, so their text does not get into the name. Plain inner
            // groups are read as part of the entry, by counting braces instead of recursing, down
            // to eight levels; deeper ones are skipped.
            if (IsRtfStarGroup(s.L.Cur) || depth >= 8) {
                SkipRtfGroup(s);
            } else {
                ++s.L.Cur;
                ++depth;
            }
            continue;
        }
        if (c == '\\' && s.L.BufEnd - s.L.Cur >= 2) {
            uint8_t d = s.L.Cur[1];
            if (RtfLetterClass[d]) {
                int32_t kw = ScanRtfWord(s);
                int32_t n = RtfTokenParameter(s.Token);
                if (kw == kw_f) {
                    info.Number = n;
                } else if (kw == kw_fcharset) {
                    // Charset 77 is stored as 0, but NamesCharset is still set, since the file did
                    // give a charset.
                    info.Charset = n == 77 ? 0 : n;
                    info.NamesCharset = true;
                } else if (kw == kw_cpg) {
                    // The test for n > 0 comes before the conversion to UINT, which would turn a
                    // negative number into a large one. A page the platform cannot convert becomes
                    // 0, so the charset decides instead.
                    info.CodePage = n > 0 && zrv::platform::IsCodePageSupported(UINT(n)) ? n : 0;
                } else if (kw == kw_u && !ended) {
                    flush();
                    if (name.size() < 256) name.push_back(char16_t(uint16_t(n)));
                    // One fallback character follows for each \uc unit; '?' is the usual one.
                    for (int32_t k = 0; k < s.UnicodeSkip && !RtfAtEnd(s); ++k) {
                        // An escape such as \'3f counts as one fallback character though it is
                        // four bytes long. Braces, a ';' and other backslashes end the skipping
                        // early, so a missing fallback does not swallow the structure of the
                        // entry.
                        if (*s.L.Cur == '\\' && s.L.BufEnd - s.L.Cur >= 4 && s.L.Cur[1] == '\'') s.L.Cur += 4;
                        else if (*s.L.Cur >= 32 && *s.L.Cur != '\\' && *s.L.Cur != '{' && *s.L.Cur != '}' &&
                                 *s.L.Cur != ';')
                            ++s.L.Cur;
                        else break;
                    }
                }
                continue;
            }
            if (d == '\'' && s.L.BufEnd - s.L.Cur >= 4) {
                // The two hex digits make one byte: \'e4 gives 14 << 4 | 4 = 0xE4. The mask with
                // 15 keeps each half within four bits whatever the table holds for a character
                // that is no hex digit.
                if (!ended && pending.size() < 256)
                    pending.push_back(char((RtfHexValue[s.L.Cur[2]] & 15) << 4 | (RtfHexValue[s.L.Cur[3]] & 15)));
                s.L.Cur += 4;
                continue;
            }
            s.L.Cur += 2;
            continue;
        }
        ++s.L.Cur;
        if (c == ';') {
            // In a braced entry the ';' ends the name only. Control words after it still count,
            // while later text is ignored until the closing brace.
            ended = true;
            if (!braced) break;
            continue;
        }
        // Bytes below 32, such as line breaks within the entry, are not part of the name. Pending
        // bytes are capped at 256 between flushes.
        if (c >= 32 && !ended && pending.size() < 256) pending.push_back(char(c));
    }
    flush();
    while (!name.empty() && (name.back() <= 13 || name.back() == u' ' || name.back() == u';')) name.pop_back();
    // An entry without a name is not added, so FindRtfFont answers its number with the default
    // font, unless another entry has the same number.
    if (name.empty()) return;
    info.Name = name;
    if (info.Charset == PropUndefined) info.Charset = 0;
    s.Fonts.push_back(info);
}

// ---- style sheet ----

constexpr int32_t StyleNumberSelf = INT32_MIN;

void ReadKeyCode(TRtfState& s, TStyle& style)
{
    int32_t key = 0, modifiers = 0;
    ReadWords(
        s,
        [&](const TRtfToken& t, int32_t kw) {
            switch (kw) {
            case kw_shift: modifiers |= 1; break;
            case kw_alt: modifiers |= 2; break;
            case kw_ctrl: modifiers |= 4; break;
            // Function keys 1 to 24 become key codes 112 to 135. For example, \ctrl\fn12 gives
            // modifiers 4 and key 123, and the value stored below is 4 | 123 << 8 = 0x7B04.
            case kw_fn: key = std::clamp(RtfTokenParameter(t), 1, 24) + 111; break;
            default: break;
            }
        },
        [&] { SkipRtfGroup(s); }, [&](uint8_t c) {
            // Blanks and control bytes are passed over. If several characters follow, the last one
            // is the key.
            if (c > 32) key = c;
        });
    // As the hot-key manager keeps it: the modifier bits (1 Shift, 2 Alt,
    // 4 Ctrl) in the low byte, the key above them.
    style.HotKey = key ? (modifiers | (key & 0xFF) << 8) : 0;
}

// The default style heads the paragraph styles of the sheet; a sheet of
// character styles only leaves the list to the repairs after loading.
TStyle* SheetNormal(TRtfState& s, TStyleList& list)
{
    // Made at most once for each sheet: ReadRtfStyleSheet clears the flag at its start. Both an
    // entry named "Normal" and the first other paragraph style kept lead here, so the default
    // style stands before the sheet's other styles whatever their order in the file.
    if (!s.SheetNormalAdded) {
        TStyle* normal;
        // The application's first default style is copied when there is one; otherwise a plain
        // style is built from the loader's default character format.
        if (StyleManager && StyleManager->DefaultStyles->Count() > 0) {
            normal = new TStyle(&list, *StyleManager->DefaultStyles->Style(0));
        } else {
            normal = new TStyle(&list);
            normal->Name = u"Normal";
            normal->BuiltInId = 0;
            normal->CharFormat = s.L.DefaultCharFormat;
            SetParFormatDefault(normal->ParFormat);
        }
        normal->FileStyleNumber = 0;
        // -1 means based on nothing, and StyleNumberSelf means the style follows itself;
        // ReadRtfStyleSheet turns both into the final links.
        normal->ReaderValues[0] = -1;
        normal->ReaderValues[1] = StyleNumberSelf;
        list.AddStyle(normal);
        s.SheetNormalAdded = true;
        s.SheetNormal = list.Count() - 1;
    }
    return list.Style(s.SheetNormal);
}

void ReadStyleEntry(TRtfState& s)
{
    // Reads one entry whose '{' was consumed. The new style belongs to this function until one of
    // the ends below hands it to a list, merges it into the default style, or deletes it.
    TDoc& doc = *s.L.Doc;
    TStyleList* list = DocStyles(doc);
    auto* style = new TStyle(list);
    // The sheet holds complete formats; the file's own position comes with \s.
    style->CharFormat = s.L.DefaultCharFormat;
    SetParFormatDefault(style->ParFormat);
    // Left undefined so that an entry without \s can be told from one with \s0 after reading.
    SetParAttrUndefined(style->ParFormat, ppStyle);
    style->ReaderValues[0] = -1;               // based-on, as a file number
    style->ReaderValues[1] = StyleNumberSelf;  // next style, as a file number
    style->ReaderValues[2] = -1;               // character-style number
    style->ReaderFlag = 0;                     // 1: dropped
    TStyle* savedStyle = s.CurStyle;
    // While this is set, the readers called for the entry put their results into the style.
    // ReadRtfOldListNumbering, for one, picks its target by it. The previous value comes back on
    // both the normal and the exceptional way out.
    s.CurStyle = style;
    bool named = false;
    try {
        while (!RtfGroupEnds(s)) {
            uint8_t c = *s.L.Cur;
            if (c == '{') {
                int32_t header = 0;
                bool star = false;
                int32_t word = GroupWord(s, header, star);
                if (word == kw_keycode) {
                    s.L.Cur += header;
                    ReadKeyCode(s, *style);
                } else if (word == kw_pn && star) {
                    s.L.Cur += header;
                    ReadRtfOldListNumbering(s);
                } else if (word == kw_stloverrides) {
                    s.L.Cur += header;
                    // The group lists only what differs from the base style. The complete defaults
                    // set at the start are therefore cleared to undefined, and only words inside
                    // the group define anything; the style's own number is carried across the
                    // clearing.
                    s.L.StylesAreRelative = true;
                    int32_t own = GetParAttr(style->ParFormat, ppStyle);
                    bool ownUndefined = IsParAttrUndefined(style->ParFormat, ppStyle);
                    SetCharFormatUndefined(style->CharFormat);
                    SetParFormatUndefined(style->ParFormat);
                    if (!ownUndefined) SetParAttr(style->ParFormat, ppStyle, own);
                    ReadPlainWords(s, [&](const TRtfToken& t, int32_t kw) {
                        ApplyRtfControlWord(t, kw, style->CharFormat, style->ParFormat, s);
                    });
                } else {
                    SkipRtfGroup(s);
                }
                continue;
            }
            if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
                ++s.L.Cur;
                continue;
            }
            if (RtfWordAt(s.L.Cur, s.L.BufEnd)) {
                const uint8_t* at = s.L.Cur;
                int32_t kw = ScanRtfWord(s);
                TRtfToken t = s.Token;
                int32_t n = RtfTokenParameter(t);
                switch (kw) {
                case kw_cs: style->ReaderValues[2] = n; break;
                case kw_ds: style->ReaderFlag = 1; break;
                case kw_sbasedon: style->ReaderValues[0] = n; break;
                case kw_snext: style->ReaderValues[1] = n; break;
                case kw_s: SetParAttr(style->ParFormat, ppStyle, n); break;
                case kw_u:
                    s.L.Cur = at;   // a Unicode character starts the name
                    goto name;
                default: ApplyRtfControlWord(t, kw, style->CharFormat, style->ParFormat, s); break;
                }
                continue;
            }
        name:
            // The name runs to the entry's closing brace.
            if (!named) {
                std::u16string text;
                // ReadRtfText stops in front of the closing brace, which RtfGroupEnds then
                // consumes to end the loop.
                ReadRtfText(&text, nullptr, s);
                if (!text.empty() && text.back() == u';') text.pop_back();
                while (!text.empty() && (text.back() == u' ' || text.back() == u';')) text.pop_back();
                if (text.size() > 255) text.resize(255);
                style->Name = text;
                named = true;
            } else {
                // Once the name is read, further plain bytes are stepped over one at a time;
                // without this the loop would not advance.
                ++s.L.Cur;
            }
        }
    } catch (...) {
        s.CurStyle = savedStyle;
        delete style;
        throw;
    }
    s.CurStyle = savedStyle;

    int32_t number = GetParAttr(style->ParFormat, ppStyle);
    // A paragraph style named "Normal" is merged into the shared default entry instead of being
    // added beside it. A character style of that name, which has a \cs number, is not.
    if (style->Name == u"Normal" && style->ReaderValues[2] < 0) {
        TStyle* normal = SheetNormal(s, *list);
        // The built-in id is held across Assign, which copies from an entry read out of the file,
        // so the default style keeps its identity.
        int32_t builtIn = normal->BuiltInId;
        normal->Assign(*style);
        normal->BuiltInId = builtIn;
        normal->FileStyleNumber = IsParAttrUndefined(style->ParFormat, ppStyle) ? 0 : number;
        normal->ReaderValues[0] = -1;
        normal->ReaderValues[1] = style->ReaderValues[1];
        SetParAttr(normal->ParFormat, ppStyle, 0);
        CommitRtfPendingParState(s, normal->ParFormat);
        delete style;
        return;
    }
    // An entry with \cs goes to the loader's own list and never to the document's style list. It
    // is found there by its \cs number.
    if (style->ReaderValues[2] >= 0) {
        // Character styles serve the reading only.
        if (!s.L.Styles) s.L.Styles = new TStyleList(&doc);
        style->FileStyleNumber = style->ReaderValues[2];
        CommitRtfPendingParState(s, style->ParFormat);
        static_cast<TStyleList*>(s.L.Styles)->Add(style);
        return;
    }
    // Entries marked by \ds, and those that gave no \s number, are dropped, since nothing in the
    // paragraph style list could refer to them by number.
    if (style->ReaderFlag || IsParAttrUndefined(style->ParFormat, ppStyle)) {
        delete style;
        return;
    }
    style->FileStyleNumber = number;
    CommitRtfPendingParState(s, style->ParFormat);
    // The default style must be in the list before this one is added, or it would not head the
    // sheet's styles.
    SheetNormal(s, *list);
    list->AddStyle(style);
}

// ---- lists ----

void ReadLevelText(TRtfState& s, TListLevel& level)
{
    std::u16string text;
    ReadRtfTextInto(&text, nullptr, s);
    if (!text.empty() && text.back() == u';') text.pop_back();
    // The first character tells the length and is not part of the text. Read as 0x02, 0x00, '.',
    // ';', the text first loses its ';' and then the 0x02, which leaves 0x00 and '.'.
    if (!text.empty()) text.erase(0, 1);   // the length unit
    if (text.size() > 255) text.resize(255);
    level.LevelText = text;
}

void ReadListLevelInto(TRtfState& s, TListLevel& level)
{
    ReadWords(
        s,
        [&](const TRtfToken& t, int32_t kw) {
            int32_t n = RtfTokenParameter(t);
            // The switches use this form, in which a word without a parameter counts as 1;
            // \levellegal alone turns the setting on and \levellegal0 turns it off.
            int32_t n1 = RtfTokenParameterOrOne(t);
            switch (kw) {
            case kw_levelstartat: level.Start = n; break;
            case kw_levelnfc: level.NumberStyle = n; break;
            // Clamped before the cast, so a large or negative number cannot wrap round. It also
            // keeps the result apart from 255, which marks a value not given in override levels.
            case kw_leveljc: level.Alignment = uint8_t(std::clamp(n, 0, 2)); break;
            case kw_levelfollow: level.Follow = uint8_t(std::clamp(n, 0, 2)); break;
            case kw_levellegal: level.Legal = n1 ? 1 : 0; break;
            case kw_levelnorestart: level.NoRestart = n1 ? 1 : 0; break;
            case kw_levelpicture:
                // With the pictures already read, the index becomes a handle at once, and an index
                // out of range is ignored. With none read yet, the index is kept and marked
                // pending, and ReadRtfListPicture fills in the handle later.
                if (!s.ListPictures.empty()) {
                    if (n >= 0 && size_t(n) < s.ListPictures.size()) level.PictureBullet = s.ListPictures[size_t(n)];
                } else {
                    level.PictureIndex = n;
                    level.PicturePending = 1;
                }
                break;
            default:
                if (IsRtfListLevelWord(kw)) ApplyRtfControlWord(t, kw, level.NumberFormat, level.ParFormat, s);
                break;
            }
        },
        [&] {
            int32_t header = 0;
            bool star = false;
            int32_t word = GroupWord(s, header, star);
            if (word == kw_leveltext) {
                s.L.Cur += header;
                ReadLevelText(s, level);
            } else if (word == kw_levelnumbers) {
                // The level's numbers group is skipped whole and nothing from it is kept.
                SkipRtfGroup(s);
            } else {
                ReadRtfSubGroup(s);
            }
        });
    // Tab stops of a level belong to the level.
    CommitRtfPendingParState(s, level.ParFormat);
}

void ReadList(TRtfState& s)
{
    auto* list = new TAutoList();
    // The list joins FileLists before its body is read, so it is still held there if reading
    // throws.
    s.L.FileLists->Add(list);
    ReadWords(
        s,
        [&](const TRtfToken& t, int32_t kw) {
            switch (kw) {
            case kw_listid: list->ListId = RtfTokenParameter(t); break;
            case kw_listsimple: list->Simple = RtfTokenParameterOrOne(t) ? 1 : 0; break;
            case kw_listhybrid: list->Simple = 0; break;
            default: break;
            }
        },
        [&] {
            int32_t header = 0;
            bool star = false;
            if (GroupWord(s, header, star) == kw_listlevel) {
                s.L.Cur += header;
                // Levels fill the array in file order. Those beyond its end overwrite the last
                // place, and LevelsRead stops at ListLevelCount.
                ReadListLevelInto(s, list->Levels[std::min(list->LevelsRead, ListLevelCount - 1)]);
                list->LevelsRead = std::min(list->LevelsRead + 1, ListLevelCount);
            } else {
                SkipRtfGroup(s);
            }
        });
}

void ResetOverrideLevel(TListLevel& l)
{
    l = TListLevel();
    // These marks mean "not given". ReadRtfListOverride copies only fields that differ from them,
    // so an override changes just what the file states. The byte fields use 255, which
    // ReadListLevelInto cannot produce, as it stores 0 to 2 there.
    l.Start = PropUndefined;
    l.NumberStyle = PropUndefined;
    l.Alignment = l.Follow = l.NoRestart = l.Legal = 255;
    SetCharFormatUndefined(l.NumberFormat);
    SetParFormatUndefined(l.ParFormat);
}

// The date parts as a date and time; 0 when they make none.
TDateTime DateOfParts(const int32_t* p)
{
    TDateTime date = 0, time = 0;
    // A date that does not exist, such as 30 February, gives 0. A bad time alone costs only the
    // time: hour 25 on a good day gives that day at midnight.
    if (!TryEncodeDate(p[0], p[1], p[2], date)) return 0;
    if (!TryEncodeTime(p[3], p[4], p[5], 0, time)) time = 0;
    return date + time;
}

}

const TRtfFontInfo& FindRtfFont(int32_t number, const TRtfState& s)
{
    const auto& f = s.Fonts;
    // Once the table is sorted the search is binary; before that it is linear. Both return the
    // first of several entries with one number, since the sort is stable. The result refers into
    // s.Fonts or to the default font, so it must not be kept while fonts are being added.
    if (s.FontsSorted) {
        auto it = std::lower_bound(f.begin(), f.end(), number,
                                   [](const TRtfFontInfo& a, int32_t n) { return a.Number < n; });
        if (it != f.end() && it->Number == number) return *it;
        return s.DefaultFont;
    }
    for (const auto& e : f)
        if (e.Number == number) return e;
    return s.DefaultFont;
}

void ReadRtfFontTable(TRtfState& s)
{
    const int32_t savedCodePage = s.AnsiCodePage;
    // A document may hold more than one font table; entries add up in s.Fonts, and this marks
    // where the new ones start.
    const size_t before = s.Fonts.size();
    while (!RtfGroupEnds(s)) {
        uint8_t c = *s.L.Cur;
        if (c == '\r' || c == '\n' || c == ' ' || c == ';') {
            ++s.L.Cur;
            continue;
        }
        if (c == '{') {
            if (IsRtfStarGroup(s.L.Cur)) {
                SkipRtfGroup(s);
                continue;
            }
            ++s.L.Cur;
            ReadFontEntry(s, true);
            continue;
        }
        // Entries without braces follow each other directly, as in "\f0 Arial;\f1 Symbol;", and
        // each call reads one of them.
        ReadFontEntry(s, false);
    }
    if (s.Fonts.size() > before) {
        for (auto& e : s.Fonts) e.Font = RtfFontHandle(e.Name, e.Charset);
        // The default is the first font of this table in file order, so it is copied before the
        // sort moves it, and after the loop above so that the copy has its handle.
        s.DefaultFont = s.Fonts[before];
        std::stable_sort(s.Fonts.begin(), s.Fonts.end(),
                         [](const TRtfFontInfo& a, const TRtfFontInfo& b) { return a.Number < b.Number; });
        s.FontsSorted = true;
        // The default font becomes current in three places that must agree: the character state,
        // the code page used for text bytes, and the codes of the current paragraph.
        s.Char[cpFont] = s.DefaultFont.Font;
        SelectRtfFontCodePage(s, s.DefaultFont);
        s.L.CurPar->AppendCode(cpFont, s.DefaultFont.Font);
    }
    s.AnsiCodePage = savedCodePage;
}

void ReadRtfStyleSheet(TRtfState& s)
{
    TDoc& doc = *s.L.Doc;
    TStyleList* list = DocStyles(doc);
    s.Flags |= rgStyleSheet;
    s.L.StylesAreRelative = false;
    TPar* par = s.L.CurPar;
    // Formatting words in the sheet may append codes to the current paragraph. Its content size
    // and length are noted here and cut back after the sheet, so the sheet leaves no trace in the
    // text.
    const int32_t savedBytes = par->Content.Length();
    const int32_t savedLength = par->Length;
    const int firstNew = list->Count();
    s.SheetNormalAdded = false;
    try {
        while (!RtfGroupEnds(s)) {
            uint8_t c = *s.L.Cur;
            if (c != '{') {
                ++s.L.Cur;
                continue;
            }
            if (s.Depth >= RtfMaxGroupDepth) {
                SkipRtfGroup(s);
                continue;
            }
            ++s.L.Cur;
            // The star is passed over, so an entry like {\*\cs10 ...} is read like the others
            // instead of being skipped as an unknown destination.
            if (s.L.BufEnd - s.L.Cur >= 2 && s.L.Cur[0] == '\\' && s.L.Cur[1] == '*') s.L.Cur += 2;
            ++s.Depth;
            ReadStyleEntry(s);
            --s.Depth;
        }
    } catch (...) {
        s.Flags &= uint16_t(~rgStyleSheet);
        throw;
    }
    // File numbers become positions.
    for (int i = firstNew; i < list->Count(); ++i) {
        TStyle* st = list->Style(i);
        // Without \snext a style is followed by itself, so its own file number is used.
        st->NextStyle = st->ReaderValues[1] == StyleNumberSelf ? st->FileStyleNumber : st->ReaderValues[1];
    }
    ResolveStyleIds(s.L);
    for (int i = firstNew; i < list->Count(); ++i) {
        TStyle* st = list->Style(i);
        int32_t based = st->ReaderValues[0];
        // Both -1 and 222 mean no base style. Other values are file numbers that are looked up in
        // the finished list, so a style may be based on one defined after it.
        st->BasedOn = based == -1 || based == 222 ? -1 : FindStyleById(list, based);
        // A style based on itself would make following its bases endless.
        if (st->BasedOn == i) st->BasedOn = -1;
    }
    if (StyleManager) StyleManager->MapBuiltInStyles(*list);
    ResolveStyleToggles(s.L);
    // The smaller of the two lengths is used, so this only ever shortens the content.
    par->Content.SetLength(std::min(savedBytes, par->Content.Length()));
    par->Length = savedLength;
    par->ContentChanged();
    s.Flags &= uint16_t(~rgStyleSheet);
}

void ReadRtfListTable(TRtfState& s)
{
    TDoc& doc = *s.L.Doc;
    TPar* saved = s.L.CurPar;
    // A scratch paragraph stands in as the current one while the lists are read, so formatting
    // words inside them do not touch the document's text. It is removed on both ways out.
    TPar* scratch = NewParagraph(&doc);
    s.L.CurPar = scratch;
    try {
        ReadWords(
            s, [](const TRtfToken&, int32_t) {},
            [&] {
                int32_t header = 0;
                bool star = false;
                int32_t word = GroupWord(s, header, star);
                if (word == kw_list) {
                    s.L.Cur += header;
                    ReadList(s);
                } else {
                    ReadRtfSubGroup(s);
                }
            });
    } catch (...) {
        s.L.CurPar = saved;
        delete scratch;
        throw;
    }
    s.L.CurPar = saved;
    delete scratch;
    s.L.HasListTable = true;
}

void ReadRtfListPicture(TRtfState& s)
{
    // Only this one flag is saved, so changes that the body makes to other flags survive.
    uint16_t saved = s.Flags & rgListPicture;
    s.Flags |= rgListPicture;
    ReadRtfGroupBody(false, s);
    s.Flags = uint16_t((s.Flags & ~rgListPicture) | saved);
    // Levels read before their pictures take them now.
    for (int i = 0; i < s.L.FileLists->Count(); ++i)
        for (TListLevel& l : s.L.FileLists->Obj<TAutoList>(i)->Levels)
            if (l.PicturePending && l.PictureIndex >= 0 && size_t(l.PictureIndex) < s.ListPictures.size()) {
                l.PictureBullet = s.ListPictures[size_t(l.PictureIndex)];
                l.PicturePending = 0;
            }
}

void ReadRtfListOverride(TRtfState& s)
{
    TDoc& doc = *s.L.Doc;
    s.OverrideListId = PropUndefined;
    s.OverrideNumber = 0;
    s.OverrideLevel = 0;
    for (TListLevel& l : s.OverrideLevels) ResetOverrideLevel(l);
    // Both flags are saved and restored around the override. The restart flag begins cleared, so
    // that only a \listoverridestartat met within this group sets it.
    const uint16_t savedFlags = s.Flags & (rgListOverride | rgOverrideStartAt);
    s.Flags = uint16_t((s.Flags | rgListOverride) & ~rgOverrideStartAt);
    TPar* saved = s.L.CurPar;
    TPar* scratch = NewParagraph(&doc);
    s.L.CurPar = scratch;
    try {
        ReadWords(
            s,
            [&](const TRtfToken& t, int32_t kw) {
                if (kw == kw_listid) s.OverrideListId = RtfTokenParameter(t);
                else if (kw == kw_ls) s.OverrideNumber = std::max(RtfTokenParameter(t), 1);
                else if (kw == kw_listoverridestartat) s.Flags |= rgOverrideStartAt;
            },
            [&] {
                int32_t header = 0;
                bool star = false;
                if (GroupWord(s, header, star) != kw_lfolevel) {
                    SkipRtfGroup(s);
                    return;
                }
                s.L.Cur += header;
                // The index stops at the last element, so surplus \lfolevel groups write to the
                // last level again instead of running past the array.
                TListLevel& level = s.OverrideLevels[s.OverrideLevel];
                ReadWords(
                    s,
                    [&](const TRtfToken& t, int32_t kw) {
                        if (kw == kw_levelstartat) level.Start = RtfTokenParameter(t);
                        else if (kw == kw_listoverridestartat) s.Flags |= rgOverrideStartAt;
                    },
                    [&] {
                        int32_t h = 0;
                        bool st = false;
                        if (GroupWord(s, h, st) == kw_listlevel) {
                            s.L.Cur += h;
                            ReadListLevelInto(s, level);
                        } else {
                            SkipRtfGroup(s);
                        }
                    });
                s.OverrideLevel = std::min(s.OverrideLevel + 1, ListLevelCount - 1);
            });
    } catch (...) {
        s.L.CurPar = saved;
        delete scratch;
        s.Flags = uint16_t((s.Flags & ~(rgListOverride | rgOverrideStartAt)) | savedFlags);
        throw;
    }
    s.L.CurPar = saved;
    delete scratch;
    // Read before the next line puts the saved flags back, which would lose it.
    const bool restarts = (s.Flags & rgOverrideStartAt) != 0;
    s.Flags = uint16_t((s.Flags & ~(rgListOverride | rgOverrideStartAt)) | savedFlags);

    // The placeholder first definition never binds.
    TAutoList* found = nullptr;
    // The search runs from the end, so the latest definition with this id is taken.
    for (int i = s.L.FileLists->Count() - 1; i >= 1; --i)
        if (s.L.FileLists->Obj<TAutoList>(i)->ListId == s.OverrideListId) {
            found = s.L.FileLists->Obj<TAutoList>(i);
            break;
        }
    if (!found) return;
    // An override without a restart shares a list the document already has; one with a restart
    // needs its own copy to count separately. With overrides 1 and 2 of one list, the first makes
    // a copy holding {1}; the second turns that into {1, 2}, or with a restart makes another copy
    // holding {2}.
    if (!restarts)
        for (int i = 0; i < doc.Lists->Count(); ++i) {
            TAutoList* l = doc.Lists.At(i);
            if (l->ListId == s.OverrideListId) {
                l->OverrideNumbers.push_back(s.OverrideNumber);
                return;
            }
        }
    TAutoList* copy = CloneAutoList(*found);
    copy->ListId = s.OverrideListId;
    copy->OverrideNumbers = {s.OverrideNumber};
    copy->LevelsRead = found->LevelsRead;
    // Only fields the override gave replace those of the cloned level. The definition in FileLists
    // stays as it was, so later overrides start from it unchanged.
    for (int i = 0; i < copy->UsedLevelCount(); ++i) {
        const TListLevel& o = s.OverrideLevels[i];
        TListLevel& l = copy->Levels[i];
        if (o.Start != PropUndefined) l.Start = o.Start;
        if (o.NumberStyle != PropUndefined) l.NumberStyle = o.NumberStyle;
        if (o.Alignment != 255) l.Alignment = o.Alignment;
        if (o.Follow != 255) l.Follow = o.Follow;
        if (o.NoRestart != 255) l.NoRestart = o.NoRestart;
        if (!o.LevelText.empty()) l.LevelText = o.LevelText;
        OverrideCharProps(l.NumberFormat, o.NumberFormat);
        OverrideParProps(l.ParFormat, o.ParFormat);
    }
    doc.Lists->Add(copy);
}

void ReadRtfOldListNumbering(TRtfState& s)
{
    TDoc& doc = *s.L.Doc;
    TListLevel level;
    level.Start = 0;
    level.NumberStyle = 0;
    level.Follow = 0;
    SetCharFormatUndefined(level.NumberFormat);
    SetParFormatUndefined(level.ParFormat);
    // Inside the style sheet the numbering belongs to the style being read, elsewhere to the
    // current paragraph.
    TParFormat& target = (s.Flags & rgStyleSheet) && s.CurStyle ? s.CurStyle->ParFormat : s.L.CurPar->Format;
    s.PnTextBefore.clear();
    s.PnTextAfter.clear();
    ReadWords(
        s,
        [&](const TRtfToken& t, int32_t kw) {
            int32_t n = RtfTokenParameter(t);
            switch (kw) {
            case kw_pnf: level.NumberFormat[cpFont] = FindRtfFont(n, s).Font; break;
            // The file counts levels from 1 and the format from 0: \pnlvl1 gives 0 and \pnlvl9
            // gives 8.
            case kw_pnlvl: SetParAttr(target, ppListLevel, std::clamp(n - 1, 0, 8)); break;
            case kw_pnlvlblt:
                level.NumberStyle = nsBullet;
                SetParAttr(target, ppListLevel, 0);
                break;
            case kw_pnprev: level.IncludePrevious = RtfTokenParameterOrOne(t) ? 1 : 0; break;
            case kw_pnstart: level.Start = n; break;
            default: break;
            }
        },
        [&] {
            int32_t header = 0;
            bool star = false;
            int32_t word = GroupWord(s, header, star);
            if (word == kw_pntxtb || word == kw_pntxta) {
                s.L.Cur += header;
                std::string text;
                ReadRtfTextInto(nullptr, &text, s);
                if (text.size() > 255) text.resize(255);
                (word == kw_pntxtb ? s.PnTextBefore : s.PnTextAfter) = text;
            } else {
                SkipRtfGroup(s);
            }
        });
    int32_t lvl = IsParAttrUndefined(target, ppListLevel) ? 0 : GetParAttr(target, ppListLevel);
    // Without text before or after the number no list is made, though a level set above stays in
    // the target.
    if ((s.PnTextBefore.empty() && s.PnTextAfter.empty()) || lvl < 0) return;
    lvl = std::min(lvl, ListLevelCount - 1);
    // The indents are taken from the current paragraph, even when the numbering itself goes to a
    // style.
    CopyParAttr(level.ParFormat, ppFirstIndent, s.L.CurPar->Format);
    CopyParAttr(level.ParFormat, ppLeftIndent, s.L.CurPar->Format);
    level.WriterText1 = s.PnTextBefore;
    level.WriterText2 = s.PnTextAfter;
    level.LevelText = Widen(s.PnTextBefore + s.PnTextAfter, s.AnsiCodePage);
    auto* list = NewAutoList();
    list->Simple = 1;
    list->Levels[lvl] = level;
    doc.Lists->Add(list);
    // The paragraph or style refers to its list by handle, so the link is set once the list
    // exists.
    SetParAttr(target, ppList, list->Handle);
}

void ReadRtfInfoText(int32_t keyword, TRtfState& s)
{
    TDoc& doc = *s.L.Doc;
    std::u16string text;
    // The text is read before the keyword is looked at, so the group is consumed whatever the
    // keyword is.
    ReadRtfTextInto(&text, nullptr, s);
    TDocProps& p = DocPropsOf(doc);
    switch (keyword) {
    case kw_title: p.Title = text; break;
    case kw_subject: p.Subject = text; break;
    case kw_author:
        p.Author = text;
        doc.Author = text;
        break;
    case kw_manager: p.Manager = text; break;
    case kw_company: p.Company = text; break;
    case kw_category: p.Category = text; break;
    case kw_keywords: p.Keywords = text; break;
    case kw_doccomm: p.Comments = text; break;
    case kw_operator:
        p.Operator = text;
        doc.LastAuthor = text;
        break;
    case kw_autosavedorigname: doc.FileName = text; break;
    case kw_autosavedorigfmt: {
        static const char16_t* const names[] = {u"RTF", u"DOC", u"DOCX", u"ODT", u"COD", u"WRI"};
        // Stays undefined unless the text is exactly one of the names; otherwise it is the
        // position in the table, so "DOCX" gives 2.
        s.L.SafeCopyFormat = PropUndefined;
        for (int i = 0; i < 6; ++i)
            if (text == names[i]) s.L.SafeCopyFormat = i;
        break;
    }
    default: break;
    }
}

void ReadRtfDate(int32_t keyword, TRtfState& s)
{
    // Parts from an earlier date are cleared first. A missing hour, minute or second then counts
    // as 0, while a missing month or day makes the date invalid.
    for (int32_t& v : s.Date) v = 0;
    ReadPlainWords(s, [&](const TRtfToken& t, int32_t kw) {
        int32_t n = RtfTokenParameter(t);
        switch (kw) {
        case kw_yr: s.Date[0] = n; break;
        case kw_mo: s.Date[1] = n; break;
        case kw_dy: s.Date[2] = n; break;
        case kw_hr: s.Date[3] = n; break;
        case kw_min: s.Date[4] = n; break;
        case kw_sec: s.Date[5] = n; break;
        default: break;
        }
    });
    TDateTime when = DateOfParts(s.Date);
    // A date that could not be built comes back as 0, and the current time takes its place.
    if (when < 1) when = Now();
    TDoc& doc = *s.L.Doc;
    switch (keyword) {
    case kw_creatim: doc.CreationTime = when; break;
    case kw_revtim: doc.RevisionTime = when; break;
    default: DocPropsOf(doc).PrintTime = when; break;
    }
}

bool ApplyRtfDocumentWord(const TRtfToken& t, int32_t kw, TRtfState& s)
{
    // Returns true when the word was one of those below and false otherwise, so the caller can try
    // other handlers.
    TDoc& doc = *s.L.Doc;
    const int32_t n = RtfTokenParameter(t);
    const int32_t n1 = RtfTokenParameterOrOne(t);
    switch (kw) {
    case kw_version: DocPropsOf(doc).Version = n; break;
    case kw_nofpages: DocPropsOf(doc).Pages = n; break;
    case kw_nofwords: DocPropsOf(doc).Words = n; break;
    case kw_nofchars: DocPropsOf(doc).Chars = n; break;
    case kw_nofcharsws: DocPropsOf(doc).CharsWithSpaces = n; break;
    case kw_viewscale: doc.Zoom = std::clamp(n, 10, 500); break;
    case kw_viewzk:
        // The file's numbering differs from the document's: 1 becomes 3, 2 becomes 1 and 3 becomes
        // 2. Other values leave the mode as it was.
        switch (n) {
        case 0: DocPropsOf(doc).ZoomMode = 0; break;
        case 1: DocPropsOf(doc).ZoomMode = 3; break;
        case 2: DocPropsOf(doc).ZoomMode = 1; break;
        case 3: DocPropsOf(doc).ZoomMode = 2; break;
        default: break;
        }
        break;
    // Zero or a negative distance falls back to 720 twips, half an inch; large ones are capped at
    // 31680 twips, 22 inches.
    case kw_deftab: doc.SetDefaultTab(n < 1 ? 720 : std::min(n, 31680)); break;
    case kw_hyphauto: doc.AutoHyphenate = n1 ? 1 : 0; break;
    case kw_hyphcaps: DocPropsOf(doc).HyphenateCaps = n1 ? 1 : 0; break;
    case kw_hyphconsec: DocPropsOf(doc).ConsecutiveHyphens = std::clamp(n, 0, 32767); break;
    case kw_hyphhotz: doc.HyphenationZone = std::clamp(n, 0, 31680); break;
    case kw_dskparnr: s.L.CaretPar = std::max(n, 0); break;
    case kw_dskcharnr: s.L.CaretOffset = std::max(n, 0); break;
    case kw_wrttargtype: DocPropsOf(doc).WritingTarget[0] = n; break;
    case kw_wrttarg: DocPropsOf(doc).WritingTarget[1] = n; break;
    case kw_wrttargrelto: DocPropsOf(doc).WritingTarget[2] = n; break;
    case kw_tblseltype: DocPropsOf(doc).TableSelectionKind = uint8_t(n); break;
    case kw_deflangcoding: DocPropsOf(doc).DefaultLanguage = n; break;
    case kw_clippybank: doc.IsDaridoZoda = true; break;
    case kw_shpsel: DocPropsOf(doc).ShapeSelection = RtfInNoteContext(s) ? 0 : 1; break;
    default: return false;
    }
    return true;
}
