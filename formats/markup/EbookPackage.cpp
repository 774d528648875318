// One pass of the EPUB writer: format classes and style.css, the XHTML 1.1
// topic files, content.opf, toc.ncx and container.xml in a temporary folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <cwctype>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/markup/EbookState.h"
#include "formats/markup/HTML.h"
#include "formats/markup/XML.h"
#include "formats/markup/Zip.h"
#include "formats/native/FontRefs.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Lists.h"
#include "foundation/Utils.h"
#include "platform/Jpeg.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// Text as XML character data: "&", "<" and ">" (and in attributes the
// quotation mark) escaped; control characters dropped; pairs of surrogates
// as one 4-byte character.
void EbAppendXmlText(std::string& out, std::u16string_view s, bool attribute)
{
    // Works on UTF-16 units. A high surrogate followed by a low one is joined and the second unit
    // skipped: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which goes out as one
    // 4-byte UTF-8 character.
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner is no character and has no valid UTF-8 form, so
            // U+FFFD stands in for it and the file stays well-formed.
            c = 0xFFFD;
        }
        // XML 1.0 allows only tab, line feed and carriage return below 0x20, and excludes U+FFFE
        // and U+FFFF. Even an escaped form is not allowed, so they are dropped; one of them would
        // make a reader reject the whole file.
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) continue;
        if (c == u'&') out += "&amp;";
        else if (c == u'<') out += "&lt;";
        else if (c == u'>') out += "&gt;";
        else if (c == u'"' && attribute) out += "&quot;";
        else zrv::platform::AppendUtf8(out, c);
    }
}

std::string EbXml(std::u16string_view s, bool attribute = false)
{
    std::string out;
    EbAppendXmlText(out, s, attribute);
    return out;
}

// Lengths in em of a font size in half-points: 120 twips at 12 pt is ".5em".
std::string EbEmLength(int32_t twips, int32_t baseHalfPoints)
{
    if (twips == 0) return "0";
    // A half-point is 10 twips, so twips / (10 * half-points) is the length in em. 360 twips at 22
    // half-points gives 1.636. The lower bound of 1 keeps a zero size from dividing by zero.
    const double x = twips / double(std::max(1, baseHalfPoints)) * 0.1;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", x);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // After the zeros are stripped a whole number still ends in its point: "1.000" has become "1."
    // and now becomes "1". Tiny lengths end as "0" or "-0" and are returned without a unit by the
    // next test.
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "0" || s == "-0" || s.empty()) return "0";
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s + "em";
}

// Only style and colour count, because these are what EbBorderCss writes. Borders that differ in
// width alone count as equal.
bool EbSameBorder(const TBorder& a, const TBorder& b) { return a.Style == b.Style && a.Color == b.Color; }

// Has the signature BorderSidesCss expects of its callback; name is the CSS property to set. Many
// border styles fold into the few CSS line styles, and numbers not listed become solid. No width
// is written, so the reader's default applies.
std::string EbBorderCss(const char* name, const TBorder& b)
{
    std::string out = name;
    if (b.Style == bsNone || b.Style == BorderStyleUnset) return out + ":none;";
    switch (b.Style) {
    case 3: case 10: case 21: out += ":double"; break;
    case 6: case 9: out += ":dotted"; break;
    case 7: case 8: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 22: case 23:
        out += ":dashed";
        break;
    case 24: out += ":ridge"; break;
    case 25: out += ":groove"; break;
    case 26: out += ":outset"; break;
    case 27: out += ":inset"; break;
    default: out += ":solid"; break;
    }
    // An automatic colour is left out, and CSS then draws the border in the text colour of the
    // element.
    if (b.Color != ColorAuto) out += " " + ColorToHTML(b.Color);
    return out + ";";
}

std::string EbBordersCss(const TBorder& l, const TBorder& r, const TBorder& t, const TBorder& b)
{
    return BorderSidesCss(l, r, t, b, EbBorderCss, EbSameBorder);
}

// The parameters run left, top, right, bottom, while CSS wants top, right, bottom, left; keep both
// orders in mind when changing a call. The em is taken at 22 half-points whatever the font size of
// the content.
std::string EbookPaddingCss(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (left == top && left == right && left == bottom) return "padding:" + EbEmLength(left, 22) + ";";
    return "padding:" + EbEmLength(top, 22) + " " + EbEmLength(right, 22) + " " + EbEmLength(bottom, 22) + " " +
           EbEmLength(left, 22) + ";";
}

bool EbDefined(int32_t v) { return v != PropUndefined; }

// A font name in quotes, with the characters a quoted CSS string cannot
// hold left out.
std::string EbCssQuoted(std::u16string_view name)
{
    std::string quoted = "\"";
    for (char16_t c : name)
        if (c != u'"' && c != u'\\' && c >= 0x20 && c != u'<' && c != u'>' && c != u'&') quoted += EbXml(std::u16string(1, c));
    return quoted + "\"";
}

bool EbWriteFile(const std::u16string& path, const std::string& bytes)
{
    const fs::path p(Utf16ToUtf8(path));
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the stream does not open
    // and the function returns false through its state.
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

// ---- the package ----------------------------------------------------------------------

TEbookPackage::TEbookPackage(TDoc& doc, const TEbookMetadata& meta, const TEbookSettings& settings, std::string language)
    : Doc(doc), Meta(meta), Settings(settings), Language(std::move(language)), Planner(doc)
{
    // The same string goes into dtb:uid of toc.ncx and into dc:identifier of content.opf. EPUB 2
    // requires the two to be equal, so both writers take it from here.
    Identifier = Utf16ToUtf8(Meta.Field[TEbookMetadata::emIdentifier]);
}

// The temporary folder lives as long as this object, so Zip has to be called before it is
// destroyed. The error_code form of remove_all reports a failure instead of throwing, which a
// destructor must not do.
TEbookPackage::~TEbookPackage()
{
    if (!Folder.empty()) {
        std::error_code ec;
        fs::remove_all(fs::path(Utf16ToUtf8(Folder)), ec);
    }
}

// The clamp keeps the result usable as an index into the ten entries of Levels: 0 is body text, 1
// to 9 are headings.
int TEbookPackage::LevelOf(int32_t par) const { return std::clamp(Planner.HeadingNumber(par), 0, 9); }

// Reduces a paragraph's format to the attributes the style sheet can express. All others stay
// undefined, so paragraphs that differ only in, say, borders or shading compare equal and share a
// class; WriteParagraph writes those two inline. CollectClasses and WriteParagraph must both go
// through here, or the class lookup finds no match.
TParFormat TEbookPackage::ClassParFormat(int32_t par) const
{
    const TParFormat& src = Doc.Par(par)->Format;
    TParFormat f;
    SetParFormatUndefined(f);
    for (int p : {int(ppFirstIndent), int(ppLeftIndent), int(ppLineSpacing), int(ppLineMultiple), int(ppRightIndent),
                  int(ppAlign), int(ppKeepNext), int(ppKeepTogether), int(ppWidowControl), int(ppSpaceBefore),
                  int(ppSpaceAfter)})
        CopyParAttr(f, p, src);
    if (Planner.IsPicturePage(par)) {
        // A full-page picture stands centred without space around it.
        SetParAttr(f, ppSpaceBefore, 0);
        SetParAttr(f, ppSpaceAfter, 0);
        SetParAttr(f, ppAlign, 1);
        return f;
    }
    // Both spacings end up with a definite value, so margin-top and margin-bottom are written even
    // when they are 0; otherwise the reader's own paragraph margins would show. Automatic spacing
    // takes the value the layout used, but 0 at the start of a story or when the paragraph has not
    // been laid out.
    for (int p : {int(ppSpaceBefore), int(ppSpaceAfter)}) {
        if (IsParAttrUndefined(f, p)) SetParAttr(f, p, 0);
        else if (GetParAttr(f, p) == SpaceAuto) {
            const int story = Doc.StoryOfParagraph(par);
            const TPar& pp = *Doc.Par(par);
            SetParAttr(f, p, par == Doc.StoryFirstParagraph(story) || !(pp.Flags & pfLaidOut)
                                 ? 0
                                 : (p == ppSpaceBefore ? pp.SpaceBeforeUsed : pp.SpaceAfterUsed));
        }
    }
    return f;
}

// Turns a character format into a record that can be compared byte by byte. CollectClasses
// registers these records and FlushRun looks them up again, so equal input must give equal records
// in both places. AllSingleSpaced has to be settled before the first call.
TEbookCharRecord TEbookPackage::PrepareCharRecord(const TCharFormat& in, int32_t par) const
{
    TEbookCharRecord r;
    std::memcpy(r.P, in.P, sizeof in.P);
    if (Settings.FontSave == 0) r.P[cpFont] = PropUndefined;
    // Effects without a rule of their own in CharacterCss are folded into ones that have one:
    // double strike into strike, shadow into bold, emboss, engrave and automatic colour into
    // black.
    if (EbDefined(r.P[cpDoubleStrike]) && r.P[cpDoubleStrike] > 0) r.P[cpStrike] = 1;
    if (EbDefined(r.P[cpShadow]) && r.P[cpShadow] > 0) r.P[cpBold] = 1;
    if (r.P[cpColor] == ColorAuto || (EbDefined(r.P[cpEmboss]) && r.P[cpEmboss] > 0) ||
        (EbDefined(r.P[cpEngrave]) && r.P[cpEngrave] > 0))
        r.P[cpColor] = 0;
    // These properties are blanked only after the folding above has read them. Left in, they would
    // split the text into classes whose CSS is the same. Capitals need no class because FlushRun
    // changes the letters themselves.
    for (int p : {int(cpDoubleStrike), int(cpUnderlineColor), int(cpCharStyle), int(cpSmallCaps), int(cpAllCaps),
                  int(cpShadow), int(cpOutline), int(cpEmboss), int(cpEngrave), int(cpScale), int(cpKerning),
                  int(cpLanguage)})
        r.P[p] = PropUndefined;
    // The slot after the last character property carries the line spacing of the paragraph. It is
    // filled only when some paragraph is not single spaced and this one uses a multiple, so that a
    // span can repeat the line height.
    r.P[CharPropCount] = PropUndefined;
    if (!AllSingleSpaced && par >= 0) {
        const TParFormat& f = Doc.Par(par)->Format;
        if (!IsParAttrUndefined(f, ppLineMultiple) && GetParAttr(f, ppLineMultiple) && !IsParAttrUndefined(f, ppLineSpacing))
            r.P[CharPropCount] = GetParAttr(f, ppLineSpacing);
    }
    return r;
}

// Returns 0 both for a match at the first entry and for no match. The writer can use the result as
// it is, but CollectClasses needs a second comparison to tell the two apart.
int TEbookPackage::ParClass(int level, const TParFormat& f) const
{
    const auto& list = Levels[level].ParFormats;
    for (size_t i = 0; i < list.size(); ++i)
        if (std::memcmp(&list[i], &f, sizeof f) == 0) return int(i);
    return 0;
}

// Returns -1 for an unknown record, and FlushRun then writes the text without a span. If equal
// records exist, the lowest index wins, which matters after CollectClasses has inserted a base at
// the front.
int TEbookPackage::CharClass(int level, const TEbookCharRecord& r) const
{
    const auto& list = Levels[level].CharRecords;
    for (size_t i = 0; i < list.size(); ++i)
        if (std::memcmp(&list[i], &r, sizeof r) == 0) return int(i);
    return -1;
}

namespace {

// The list and level of a list paragraph; false for others.
bool EbListOf(TPar& par, TAutoList*& list, int32_t& level)
{
    if (!par.HasListNumber() || IsParAttrUndefined(par.Format, ppList)) return false;
    list = ListOfHandle(GetParAttr(par.Format, ppList));
    // A missing level counts as the first, and the clamp keeps a stored value inside the level
    // array. A simple list has one level, so the next line resets it to 0.
    level = IsParAttrUndefined(par.Format, ppListLevel) ? 0 : std::clamp(GetParAttr(par.Format, ppListLevel), 0, ListLevelCount - 1);
    if (list && list->IsSimple()) level = 0;
    return list != nullptr;
}

} // namespace

// Decides for each numbered list as a whole whether it can become an HTML ol. One unsuitable
// paragraph anywhere refuses the list, because a reader numbers the items itself and a list
// written half as items and half as text would count wrongly.
void TEbookPackage::CollectHtmlLists()
{
    HtmlLists.clear();
    if (Settings.SaveManualLists) return;
    // Numbered lists of "1.", a tab and hanging indents, starting at 1.
    std::vector<int32_t> candidates, refused;
    // With notes present the walk runs on to the last note paragraph, so lists inside notes are
    // judged too. The other collecting passes use the same range.
    const int32_t last = Planner.NotesLast >= 0 ? Planner.NotesLast : Planner.MainLast;
    TAutoList* previous = nullptr;
    for (int32_t i = Planner.MainFirst; i <= last; ++i) {
        TPar& par = *Doc.Par(i);
        TAutoList* list = nullptr;
        int32_t level = 0;
        if (!EbListOf(par, list, level)) {
            // A paragraph outside any list ends the neighbourhood, so the next list item is not
            // compared with a list further up.
            previous = nullptr;
            continue;
        }
        const TListLevel& first = list->Levels[0];
        const int32_t style = first.NumberStyle;
        // The level text must be the number placeholder (character 0) followed by a point, since
        // that is how HTML draws a decimal marker. A list labelled "1)" fails here and its labels
        // are written as text.
        const bool qualifies = ((style >= nsDecimal && style <= nsLowerLetter) || style == nsLeadingZero) &&
                               first.LevelText == std::u16string{char16_t(0), u'.'} && first.Follow == lfTab && first.Start == 1;
        const int32_t indent = IsParAttrUndefined(par.Format, ppFirstIndent) ? 0 : GetParAttr(par.Format, ppFirstIndent);
        // Refuses deeper levels, items without a hanging indent, and an item numbered above 1 that
        // directly follows an item of another list. If list B shows 3 right after an item of list
        // A, a fresh ol would print 1.
        const bool fits = level == 0 && indent < 0 && !(ListNumberOf(Doc, &par) > 1 && previous && previous != list);
        if (!qualifies || !fits) {
            if (std::find(refused.begin(), refused.end(), list->Handle) == refused.end()) refused.push_back(list->Handle);
        } else if (std::find(candidates.begin(), candidates.end(), list->Handle) == candidates.end()) {
            candidates.push_back(list->Handle);
        }
        previous = list;
    }
    // Refusals are applied only after the walk, because a list may become a candidate at its first
    // item and be refused at a later one.
    for (int32_t h : candidates)
        if (std::find(refused.begin(), refused.end(), h) == refused.end()) HtmlLists.push_back(h);
}

// Tells whether a paragraph becomes an li, whose marker the reader draws, or a paragraph with its
// label as text. The answer depends on HtmlLists, so CollectHtmlLists must have run. Class
// collection and the topic writer both ask here and so agree.
bool TEbookPackage::IsHtmlListItem(int32_t par) const
{
    if (Settings.SaveManualLists || Planner.HeadingNumber(par) > 0 || Planner.IsPicturePage(par)) return false;
    TPar& p = *Doc.Par(par);
    TAutoList* list = nullptr;
    int32_t level = 0;
    if (!EbListOf(p, list, level)) return false;
    if (std::find(HtmlLists.begin(), HtmlLists.end(), list->Handle) != HtmlLists.end()) return true;
    // Bullets of one picture or symbol character.
    const TListLevel& l = list->Levels[level];
    // Bullets of more than one character, and single ones in an ordinary text font, keep their
    // label as text. Only a picture bullet or a character of a symbol font is replaced by an HTML
    // bullet.
    if (!list->IsBulletLevel(level) || l.LevelText.size() != 1) return false;
    if (l.PictureBullet != 0) return true;
    std::u16string name;
    bool symbol = false;
    return l.NumberFormat[cpFont] != PropUndefined && GetRegFontInfo(l.NumberFormat[cpFont], name, symbol) && symbol;
}

TEbookPackage::TListItemRecord TEbookPackage::ListItemOf(int32_t par) const
{
    TListItemRecord r;
    r.Format = ClassParFormat(par);
    // The marker of an HTML list hangs beside the text by itself. The hanging indent of the
    // paragraph is therefore taken out, or it would pull the first line to the left a second time.
    SetParAttrUndefined(r.Format, ppFirstIndent);
    TAutoList* list = nullptr;
    int32_t level = 0;
    if (EbListOf(*Doc.Par(par), list, level)) {
        r.NumberStyle = list->Levels[level].NumberStyle;
        r.Nesting = level;
    }
    return r;
}

// Compares the format by bytes and the two numbers one by one. The position in ListItems is the
// number in the class name .li0, .li1 and so on, so entries must keep their order once topics are
// written; -1 means the record is not registered.
int TEbookPackage::FindListItem(const TListItemRecord& r) const
{
    for (size_t i = 0; i < ListItems.size(); ++i)
        if (std::memcmp(&ListItems[i].Format, &r.Format, sizeof r.Format) == 0 && ListItems[i].NumberStyle == r.NumberStyle &&
            ListItems[i].Nesting == r.Nesting)
            return int(i);
    return -1;
}

// Gathers every class before a topic is written. The order inside matters: HtmlLists first, since
// list items are treated differently, then AllSingleSpaced, which PrepareCharRecord reads, then
// the walk that registers records. The topic writer later only looks them up.
void TEbookPackage::CollectClasses()
{
    CollectHtmlLists();
    ListItems.clear();
    for (TEbookLevel& l : Levels) l = TEbookLevel{};
    NoteNumbers.clear();
    const int32_t last = Planner.NotesLast >= 0 ? Planner.NotesLast : Planner.MainLast;
    AllSingleSpaced = true;
    for (int32_t i = Planner.MainFirst; i <= last; ++i) {
        const TParFormat& f = Doc.Par(i)->Format;
        const bool multiple = !IsParAttrUndefined(f, ppLineMultiple) && GetParAttr(f, ppLineMultiple);
        const int32_t spacing = IsParAttrUndefined(f, ppLineSpacing) ? 240 : GetParAttr(f, ppLineSpacing);
        // A defined spacing that is not a multiple of 240, the value for 100%, ends the
        // single-spaced state. Paragraphs without a defined spacing do not count against it.
        if (!(multiple && spacing == 240) && !IsParAttrUndefined(f, ppLineSpacing)) AllSingleSpaced = false;
    }
    MarkerPar.clear();
    for (int32_t i = Planner.MainFirst; i <= last; ++i)
        for (const TContentItem& it : Doc.Par(i)->Items())
            if (it.IsCode() && it.Code() == icMarkStart) MarkerPar.emplace(it.Arg(), i);
    // The counters stand outside the loop, so they carry on from one paragraph to the next through
    // the whole document.
    int32_t noteCount[2] = {0, 0};
    for (int32_t i = Planner.MainFirst; i <= last; ++i) {
        // Dropped paragraphs write no text, so they need no classes; WriteParagraph only takes
        // over their anchors.
        if (Planner.IsDropped(i)) continue;
        const int level = LevelOf(i);
        TEbookLevel& L = Levels[level];
        const TParFormat pf = ClassParFormat(i);
        // ParClass gives 0 for "not found" as well, so the first entry is compared again before a
        // new format is added.
        if (ParClass(level, pf) == 0 && (L.ParFormats.empty() || std::memcmp(&L.ParFormats[0], &pf, sizeof pf) != 0))
            L.ParFormats.push_back(pf);
        // Adds weight to the record of a format, or registers it with that weight. The heaviest
        // record of a level later becomes its base, which is the text that needs no span.
        auto count = [&](const TCharFormat& f, int64_t weight) {
            const TEbookCharRecord r = PrepareCharRecord(f, i);
            const int at = CharClass(level, r);
            if (at >= 0) {
                L.CharWeights[size_t(at)] += weight;
            } else {
                L.CharRecords.push_back(r);
                L.CharWeights.push_back(weight);
            }
        };
        auto walk = [&](TPar& par, TCharFormat& cur) {
            auto value = [](uint8_t, int32_t arg) { return arg; };
            // At least 1 is added even for an empty paragraph, so each level in use gets a record
            // and a valid base. cur is passed by reference, and count therefore sees the format as
            // it stands after CountFormatRuns.
            count(cur, std::max<int64_t>(CountFormatRuns(par, cur, value, count, NoteNumbers, noteCount), 1));
        };
        TPar& par = *Doc.Par(i);
        if (IsHtmlListItem(i)) {
            const TListItemRecord r = ListItemOf(i);
            // The reader draws the marker of an HTML list item, so its label is not counted. The
            // label of any other numbered paragraph is written as text, and its formats need
            // classes as well.
            if (FindListItem(r) < 0) ListItems.push_back(r);
        } else if (par.HasListNumber()) {
            TCharFormat label = DefaultCharFormat;
            walk(*par.LabelPar, label);
        }
        TCharFormat cur = DefaultCharFormat;
        walk(par, cur);
    }
    // The base of a level carries no decoration or background.
    for (TEbookLevel& L : Levels) {
        if (L.CharRecords.empty()) continue;
        size_t best = 0;
        // The strict comparison lets the earliest record win when weights are equal.
        for (size_t i = 1; i < L.CharRecords.size(); ++i)
            if (L.CharWeights[i] > L.CharWeights[best]) best = i;
        TEbookCharRecord base = L.CharRecords[best];
        // CSS draws the text decoration of an element through all its children, and a child cannot
        // switch it off. If the commonest text of a level is underlined and the base kept that,
        // plain spans inside would be underlined too.
        const bool decorated = (EbDefined(base.P[cpUnderline]) && base.P[cpUnderline]) ||
                               (EbDefined(base.P[cpStrike]) && base.P[cpStrike]) ||
                               (EbDefined(base.P[cpHighlight]) && base.P[cpHighlight] != ColorAuto);
        if (decorated) {
            base.P[cpUnderline] = 0;
            base.P[cpStrike] = 0;
            base.P[cpHighlight] = ColorAuto;
            // The plain copy goes to the front with weight 0, which moves the other indices up by
            // one: an underlined record at 2 becomes 3 and gets its own class. That is harmless
            // only because no class number has been written yet. The copy may equal a later
            // record; CharClass then returns 0.
            L.CharRecords.insert(L.CharRecords.begin(), base);
            L.CharWeights.insert(L.CharWeights.begin(), 0);
            L.Base = 0;
        } else {
            L.Base = int(best);
        }
    }
}

// The size, in half-points, that one em stands for in the rules of a level. Without a base or a
// defined size the document default counts, and failing that 24, which is 12 pt.
int32_t TEbookPackage::LevelBaseSize(int level) const
{
    const TEbookLevel& L = Levels[level];
    if (L.Base >= 0 && EbDefined(L.CharRecords[size_t(L.Base)].P[cpSize])) return L.CharRecords[size_t(L.Base)].P[cpSize];
    return DefaultCharFormat[cpSize] == PropUndefined ? 24 : DefaultCharFormat[cpSize];
}

std::string TEbookPackage::FontFamily(int32_t handle) const
{
    std::u16string name;
    bool symbol = false;
    if (!GetRegFontInfo(handle, name, symbol) || name.empty()) return {};
    return EbCssQuoted(name);
}

std::string TEbookPackage::ParagraphCss(const TParFormat& f, int level) const
{
    const int32_t base = LevelBaseSize(level);
    std::string css;
    // Undefined attributes write nothing, so the value comes from the element rule or the reader.
    auto len = [&](const char* name, int p) {
        if (!IsParAttrUndefined(f, p)) css += std::string(name) + ":" + EbEmLength(GetParAttr(f, p), base) + ";";
    };
    len("text-indent", ppFirstIndent);
    len("margin-left", ppLeftIndent);
    if (!IsParAttrUndefined(f, ppLineSpacing)) {
        const int32_t v = GetParAttr(f, ppLineSpacing);
        const bool multiple = !IsParAttrUndefined(f, ppLineMultiple) && GetParAttr(f, ppLineMultiple);
        // A multiple is stored in 240ths: 360 gives 360 * 100 / 240 = 150%. A negative value is an
        // exact height written in em, so -240 at a base of 24 half-points gives 1em. A positive
        // value without the multiple flag becomes plain 1.
        if (multiple) css += "line-height:" + std::to_string(v * 100 / 240) + "%;";
        else if (v < 0) css += "line-height:" + EbEmLength(-v, base) + ";";
        else css += "line-height:1;";
    }
    len("margin-right", ppRightIndent);
    if (!IsParAttrUndefined(f, ppAlign)) {
        const int32_t a = GetParAttr(f, ppAlign);
        // An alignment outside 0 to 3 falls back to entry 0, which keeps the index inside the name
        // table.
        css += std::string("text-align:") + CssAlignNames[a >= 0 && a <= 3 ? a : 0] + ";";
    }
    if (!IsParAttrUndefined(f, ppKeepNext))
        css += std::string("page-break-after:") + (GetParAttr(f, ppKeepNext) ? "avoid" : "auto") + ";";
    if (!IsParAttrUndefined(f, ppKeepTogether))
        css += std::string("page-break-inside:") + (GetParAttr(f, ppKeepTogether) ? "avoid" : "auto") + ";";
    if (!IsParAttrUndefined(f, ppWidowControl)) {
        // The attribute is a switch and CSS wants a count of lines: off gives 1, which has no
        // effect, and on gives 2.
        const std::string n = std::to_string(GetParAttr(f, ppWidowControl) + 1);
        css += "widows:" + n + ";orphans:" + n + ";";
    }
    len("margin-top", ppSpaceBefore);
    len("margin-bottom", ppSpaceAfter);
    return css;
}

// Serves two kinds of rule. With percent set and no base it describes the base record of a level
// for the p, h1 to h6 or li rule; with a base it writes only what differs, for a span class that
// inherits the rest.
std::string TEbookPackage::CharacterCss(const TEbookCharRecord& r, int level, bool percent,
                                        const TEbookCharRecord* base) const
{
    auto differs = [&](int p) { return EbDefined(r.P[p]) && (!base || r.P[p] != base->P[p]); };
    std::string css;
    const int32_t size = EbDefined(r.P[cpSize]) ? r.P[cpSize] : LevelBaseSize(level);
    if (differs(cpFont) && Settings.FontSave > 0) {
        const std::string family = FontFamily(r.P[cpFont]);
        if (!family.empty()) css += "font-family:" + family + ";";
    }
    const bool script = EbDefined(r.P[cpVertScript]) && r.P[cpVertScript] != 0;
    // A super- or subscript needs a size even when its own equals the base, because it is shown at
    // 65%. At 24 half-points that is 24 * 10 * 65 / 100 = 156 twips, or .65em. In the element rule
    // the size is a percentage of 22 half-points: 24 gives 109%.
    if (differs(cpSize) || (base && script)) {
        if (percent) css += "font-size:" + std::to_string(size * 100 / 22) + "%;";
        else css += "font-size:" + EbEmLength(size * 10 * (script ? 65 : 100) / 100, LevelBaseSize(level)) + ";";
    }
    // The element rule leaves the line height out, as the paragraph classes set it; only spans
    // repeat it.
    if (differs(CharPropCount) && !percent) css += "line-height:" + std::to_string(r.P[CharPropCount] * 100 / 240) + "%;";
    if (differs(cpBold)) css += std::string("font-weight:") + (r.P[cpBold] ? "bold" : "normal") + ";";
    if (differs(cpItalic)) css += std::string("font-style:") + (r.P[cpItalic] ? "italic" : "normal") + ";";
    // Black is not written in an element rule, so ordinary text keeps the reader's own text
    // colour. A span still states black when its base has another colour.
    if (differs(cpColor) && !(percent && r.P[cpColor] == 0))
        css += "color:" + ColorToHTML(r.P[cpColor] == ColorAuto ? 0 : r.P[cpColor]) + ";";
    if (differs(cpHighlight))
        css += "background:" + (r.P[cpHighlight] == ColorAuto ? std::string("transparent") : ColorToHTML(r.P[cpHighlight])) + ";";
    if (differs(cpVertScript) && !percent)
        css += std::string("vertical-align:") + (r.P[cpVertScript] == 1 ? "super" : r.P[cpVertScript] == 2 ? "sub" : "baseline") + ";";
    // Lengths are divided by the size of the run itself, not by that of the level, since em in any
    // property but font-size refers to the element's own font.
    if (differs(cpSpacing)) css += "letter-spacing:" + EbEmLength(r.P[cpSpacing], size) + ";";
    // This sets the same CSS property as the script rule before it. When both are written the
    // later declaration wins, so the order of the two statements matters.
    if (differs(cpVertOffset) && !percent)
        css += "vertical-align:" + (r.P[cpVertOffset] == 0 ? std::string("baseline") : EbEmLength(r.P[cpVertOffset] * 20, size)) + ";";
    // Underline and strike share one CSS property. If either differs both have to be stated, or a
    // span that adds strike to underlined text would lose the underline.
    if (differs(cpUnderline) || differs(cpStrike)) {
        const bool u = EbDefined(r.P[cpUnderline]) && r.P[cpUnderline];
        const bool s = EbDefined(r.P[cpStrike]) && r.P[cpStrike];
        css += std::string("text-decoration:") + (u && s ? "underline line-through" : u ? "underline" : s ? "line-through" : "none") + ";";
    }
    return css;
}

// Builds style.css from what the rest of the pass has collected. It must come after the topics are
// written, because the table cell and rule classes at its end are registered only while they are
// being written.
std::string TEbookPackage::StyleSheet() const
{
    std::string css;
    auto rule = [&](const std::string& selector, std::string body) {
        if (!body.empty() && body.back() == ';') body.pop_back();
        css += selector + "{" + body + "}\r\n";
    };
    for (const TEmbeddedFace& e : EmbeddedFaces) {
        rule("@font-face", "font-family:" + EbCssQuoted(e.Family) + ";font-style:" + (e.Style & 2 ? "italic" : "normal") +
                               ";font-weight:" + (e.Style & 1 ? "bold" : "normal") + ";src:url(fonts/" + e.File + ")");
    }
    if (Settings.SavePageMargins) {
        static const char* const units[] = {"%", "in", "cm", "em", "pt", "px"};
        // The clamp keeps the setting inside the table of six units.
        const char* unit = units[std::clamp(Settings.MarginUnit, 0, 5)];
        // Turns a margin typed by the user into a CSS number: a comma becomes a point, and
        // everything except digits and points is removed. "1,5 cm" gives "1.5", to which the
        // chosen unit is added; an empty field counts as 0.
        auto m = [&](int i) {
            std::string s = Settings.Margins[i];
            std::replace(s.begin(), s.end(), ',', '.');
            s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return !(std::isdigit(uint8_t(c)) || c == '.'); }), s.end());
            return (s.empty() ? std::string("0") : s) + unit;
        };
        // CSS takes top, right, bottom, left, while Margins holds left, right, top, bottom at 0 to
        // 3; hence the order 2, 1, 3, 0.
        rule("@page", "margin:" + m(2) + " " + m(1) + " " + m(3) + " " + m(0));
        rule("body", "margin:0");
    }
    rule("a", "text-decoration:inherit;color:inherit");
    for (int level = 0; level < 10; ++level) {
        const TEbookLevel& L = Levels[level];
        // No records means that no paragraph of this level is written. Where there are some,
        // CollectClasses has set Base, so the index below is valid.
        if (L.CharRecords.empty()) continue;
        // HTML ends at h6, so levels 7 to 9 use that element, while the prefix keeps the true
        // level and with it separate classes: level 8 is written as an h6 with a class such as
        // h80.
        const std::string element = level == 0 ? "p" : "h" + std::to_string(std::min(level, 6));
        const std::string prefix = level == 0 ? "p" : "h" + std::to_string(level);
        TEbookCharRecord base = L.CharRecords[size_t(L.Base)];
        std::string elementCss = CharacterCss(base, level, true, nullptr);
        // Readers show headings in bold by default, so a heading whose base is not bold has to say
        // so.
        if (level > 0 && !(EbDefined(base.P[cpBold]) && base.P[cpBold]) && elementCss.find("font-weight") == std::string::npos)
            elementCss += "font-weight:normal;";
        // Levels 7-9 share h6: their rules go on their classes only.
        rule(level <= 6 ? element : "." + prefix + "x", elementCss);
        // A list item holds its text directly, without a p inside, so li repeats the rule of body
        // text. The class linone hides the marker of an li that only wraps a nested list.
        if (level == 0 && !ListItems.empty()) {
            rule("ol,ul", "margin:0");
            rule("li", elementCss);
            rule(".linone", "list-style-type:none");
        }
        for (size_t i = 0; i < L.ParFormats.size(); ++i) {
            std::string body = ParagraphCss(L.ParFormats[i], level);
            // The h6 rule describes level 6. For levels 7 to 9 the base CSS goes into every
            // paragraph class, where it overrides that of h6.
            if (level > 6) body = elementCss + body;
            rule("." + prefix + std::to_string(i), body);
        }
    }
    for (size_t i = 0; i < ListItems.size(); ++i) {
        const TListItemRecord& r = ListItems[i];
        static const char* const numbered[] = {"decimal", "upper-roman", "lower-roman", "upper-alpha", "lower-alpha"};
        static const char* const bullets[] = {"disc", "circle", "square"};
        // Styles 1 to 4 index the table, and 0 and unknown ones end as decimal. Bullets change
        // with depth and repeat after three levels: nesting 4 gives entry 1, circle.
        const char* type = r.NumberStyle >= 1 && r.NumberStyle <= 4 ? numbered[r.NumberStyle]
                           : r.NumberStyle == nsLeadingZero          ? "decimal-leading-zero"
                           : IsBulletNumberStyle(r.NumberStyle)      ? bullets[r.Nesting % 3]
                                                                     : "decimal";
        rule(".li" + std::to_string(i), std::string("list-style-type:") + type + ";" + ParagraphCss(r.Format, 0));
    }
    for (int level = 0; level < 10; ++level) {
        const TEbookLevel& L = Levels[level];
        if (L.CharRecords.empty()) continue;
        const TEbookCharRecord base = L.CharRecords[size_t(L.Base)];
        const std::string t = level == 0 ? "t" : "th" + std::to_string(level);
        for (size_t i = 0; i < L.CharRecords.size(); ++i) {
            // The base and records equal to it get no class. FlushRun makes the same comparison
            // before it opens a span, so both have to change together.
            if (int(i) == L.Base || std::memcmp(&L.CharRecords[i], &base, sizeof base) == 0) continue;
            rule("." + t + std::to_string(i), CharacterCss(L.CharRecords[i], level, false, &base));
        }
    }
    for (size_t i = 0; i < CellStyles.size(); ++i) rule(".td" + std::to_string(i), CellStyles[i]);
    for (size_t i = 0; i < RuleStyles.size(); ++i) rule(".hr" + std::to_string(i), RuleStyles[i]);
    return css;
}

// Returns the number of a style text and adds it when new, so equal cells or rules share a class.
// Trailing semicolons are cut first, or the same style with and without one would count as two.
// Positions are already in the written files, so entries must not be moved.
int TEbookPackage::ClassOfText(std::vector<std::string>& list, std::string text)
{
    while (!text.empty() && text.back() == ';') text.pop_back();
    const auto at = std::find(list.begin(), list.end(), text);
    if (at != list.end()) return int(at - list.begin());
    list.push_back(text);
    return int(list.size()) - 1;
}

// Finds the last topic with a file of its own that starts at or before the paragraph. This relies
// on Topics being in paragraph order. Names with "#" are places inside a file already passed and
// are skipped; a paragraph before the first topic is placed in the first file.
std::string TEbookPackage::FileOfParagraph(int32_t par) const
{
    std::string file;
    for (const TEbookTopic& t : Topics) {
        if (t.FirstPar > par) break;
        if (t.Name.find('#') == std::string::npos) file = t.Name;
    }
    return file.empty() && !Topics.empty() ? Topics[0].Name : file;
}

// Finds the targets for the guide of content.opf. It reads MarkerPar and Topics, so it can run
// only after the plan and CollectClasses. Bookmarks named "toc" and "start" or "text" replace what
// is found through the contents field.
void TEbookPackage::FindGuideTargets()
{
    ContentsTarget.clear();
    StartTarget.clear();
    auto before = [](const TDocPos& a, const TDocPos& b) { return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset); };
    auto link = [&](TField* bookmark) {
        const auto at = MarkerPar.find(bookmark->Handle);
        if (at == MarkerPar.end()) return std::string();
        return FileOfParagraph(at->second) + "#a" + std::to_string(bookmark->Handle);
    };
    // The first table of contents, and the first heading it links to.
    TDocRange tocRange{};
    if (FirstContentsField(Doc, tocRange)) {
        TField* holder = InnermostBookmarkAt(Doc, tocRange.Start);
        TField* firstLink = nullptr;
        TDocRange linkRange{};
        for (int i = 0; Doc.Markers && i < Doc.Markers->Count(); ++i) {
            TField* m = Doc.Markers.At(i);
            if (!m || m->Kind != mkField || m->FieldType != ftHyperlink) continue;
            const TDocRange r = GetFieldRange(Doc, *m);
            // Keeps the link nearest to the start of the contents, since the order of the marker
            // list need not be that of the text.
            if (!before(r.Start, tocRange.Start) && !before(tocRange.End, r.Start) &&
                (!firstLink || before(r.Start, linkRange.Start)))
                firstLink = m, linkRange = r;
        }
        // With a bookmark around the contents the target is its anchor; without one it is the file
        // that holds them.
        ContentsTarget = holder ? link(holder) : FileOfParagraph(tocRange.Start.Par);
        if (firstLink) {
            std::u16string address, bookmark, tip;
            ParseHyperlinkInstruction(firstLink->Text, address, bookmark, &tip);
            if (TField* b = bookmark.empty() ? nullptr : FindBookmark(Doc, bookmark)) StartTarget = link(b);
        }
    }
    if (TField* b = FindBookmark(Doc, u"toc")) ContentsTarget = link(b);
    TField* start = FindBookmark(Doc, u"start");
    if (!start) start = FindBookmark(Doc, u"text");
    if (start) StartTarget = link(start);
}

namespace {

// The font's licence bits (OS/2 fsType) forbid embedding: restricted
// licence without the preview, editable or installable bits.
bool EbEmbeddingRestricted(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    auto be = [&](uint64_t at, int bytes) -> int64_t {
        uint8_t b[4] = {};
        // A read past the end leaves the stream in a failed state in which seeking does nothing,
        // so the state is cleared before each access. Values are big-endian; -1 reports a failure
        // and cannot be mistaken for a value, since at most four bytes are read into 64 bits.
        in.clear();
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(b), bytes)) return -1;
        int64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
        return v;
    };
    int64_t base = 0;
    if (be(0, 4) == 0x74746366) base = be(12, 4); // "ttcf": the first face
    const int64_t tables = be(uint64_t(base) + 4, 2);
    for (int64_t i = 0; base >= 0 && i < tables && i < 512; ++i) {
        // The directory begins 12 bytes after the start of the face with 16 bytes per table; the
        // table's offset is at byte 8 of its record. A failed read of the table count gives -1 and
        // the loop does not run, and 512 bounds it when the count is damaged.
        const uint64_t record = uint64_t(base) + 12 + uint64_t(i) * 16;
        if (be(record, 4) != 0x4F532F32) continue; // "OS/2"
        const int64_t fsType = be(uint64_t(be(record + 8, 4)) + 8, 2);
        // Only the low four bits are compared, and they must be exactly 2. 0x0102 is restricted,
        // while 0x0006 also carries the preview bit and is not.
        return fsType >= 0 && (fsType & 0x000F) == 0x0002;
    }
    return false;
}

} // namespace

// Copies the font files that the collected character records need and notes a face for each, from
// which StyleSheet writes its @font-face rules. It has to follow CollectClasses. Fonts that are
// excepted, not installed or restricted are still named in the CSS but get no file.
void TEbookPackage::EmbedFonts()
{
    EmbeddedFaces.clear();
    FontFiles.clear();
    if (Settings.FontSave != 2) return;
    // Listing the installed fonts is done once per object; later passes of the same export reuse
    // the result.
    if (!FontsListed) {
        ListFontFiles(InstalledNames, InstalledFiles);
        FontsListed = true;
    }
    const std::vector<std::u16string> exceptions = SplitBarList(Settings.FontExceptions);
    for (const TEbookLevel& L : Levels)
        for (const TEbookCharRecord& r : L.CharRecords) {
            if (!EbDefined(r.P[cpFont])) continue;
            std::u16string family;
            bool symbol = false;
            if (!GetRegFontInfo(r.P[cpFont], family, symbol) || family.empty()) continue;
            if (std::find(exceptions.begin(), exceptions.end(), family) != exceptions.end()) continue;
            const int32_t style = (EbDefined(r.P[cpBold]) && r.P[cpBold] ? 1 : 0) | (EbDefined(r.P[cpItalic]) && r.P[cpItalic] ? 2 : 0);
            // Many records share family and style and differ only in size or colour, so a face
            // already embedded is not looked up again.
            if (std::any_of(EmbeddedFaces.begin(), EmbeddedFaces.end(),
                            [&](const TEmbeddedFace& e) { return e.Family == family && e.Style == style; }))
                continue;
            for (const auto& [name, index] : InstalledNames) {
                if (name != family || index < 0 || size_t(index) >= InstalledFiles.size()) continue;
                // The two low bits of the style, 1 for bold and 2 for italic, must match exactly.
                // A bold record is not served by the regular file.
                if ((InstalledFiles[size_t(index)].second & 3) != style) continue;
                const std::string path = Utf16ToUtf8(InstalledFiles[size_t(index)].first);
                // A font whose licence forbids embedding is named, not copied.
                if (EbEmbeddingRestricted(path)) break;
                std::string file = fs::path(path).filename().string();
                // The name is used without quotes in url() of the style sheet and as an href in
                // the manifest, where spaces would be invalid.
                file.erase(std::remove(file.begin(), file.end(), ' '), file.end());
                // One file can serve several faces; it is copied and listed in the manifest once.
                if (std::find(FontFiles.begin(), FontFiles.end(), file) == FontFiles.end()) {
                    std::error_code ec;
                    fs::create_directories(fs::path(Utf16ToUtf8(Folder)) / "Ops" / "fonts", ec);
                    // When the copy fails no face is recorded, so the style sheet does not refer
                    // to a file that is absent from the package.
                    if (!fs::copy_file(path, fs::path(Utf16ToUtf8(Folder)) / "Ops" / "fonts" / file,
                                       fs::copy_options::overwrite_existing, ec))
                        break;
                    FontFiles.push_back(file);
                }
                EmbeddedFaces.push_back({family, style, file});
                break;
            }
        }
}

// Writes the whole package for one target size and can be called again with another. Each call
// starts with a new folder and clears what belongs to a pass; encoded pictures, the cover bytes
// and the font lists are kept, as they do not depend on the split. Ok is set only when every file
// is written.
TEbookPassResult TEbookPackage::Write(int32_t target)
{
    TEbookPassResult result;
    if (!Folder.empty()) {
        std::error_code ec;
        fs::remove_all(fs::path(Utf16ToUtf8(Folder)), ec);
    }
    Folder = CreateTempSubfolder();
    if (Folder.empty()) {
        Error = "No temporary folder could be made for the e-book.";
        return result;
    }
    Pictures.clear();
    PictureFiles.clear();
    PictureOfShape.clear();
    Glyphs.clear();
    PictureCounter = 0;
    CellStyles.clear();
    RuleStyles.clear();
    CoverPageFile.clear();
    CoverWritten = false;
    Topics = Planner.Plan(target, result.Unforced, Meta.Field[TEbookMetadata::emTitle], Language);
    // Without any topic there would be neither a spine nor a file for links to point to, so the
    // whole text becomes one topic under the book's title.
    if (Topics.empty()) {
        TEbookTopic t;
        t.Name = "001.html";
        t.FirstPar = Planner.MainFirst;
        t.Title = Meta.Field[TEbookMetadata::emTitle];
        Topics.push_back(t);
    }
    // These three depend on each other: the fonts come from the collected records, and the guide
    // targets need the marker map as well as the topics.
    CollectClasses();
    EmbedFonts();
    FindGuideTargets();
    for (size_t i = 0; i < Topics.size(); ++i) {
        // A topic named with "#" is only an anchor; the writer of the file it lies in sets it.
        if (Topics[i].Name.find('#') != std::string::npos) continue;
        const int64_t bytes = WriteTopic(i);
        if (bytes < 0) {
            Error = "The e-book's files could not be written.";
            return result;
        }
        result.TotalBytes += bytes;
        // Both sizes count the XHTML text alone, without pictures, fonts and style sheet.
        result.LargestBytes = std::max(result.LargestBytes, bytes);
    }
    const std::u16string ops = Folder + u"Ops/";
    // The remaining files follow the topics because they list what those have produced: the td and
    // hr classes here, the pictures, the cover page and its style sheet in content.opf. After a
    // failed write the later ones are skipped.
    bool ok = EbWriteFile(ops + u"style.css", StyleSheet());
    if (!CoverPageFile.empty())
        ok = ok && EbWriteFile(ops + u"cover.css", "body{margin:0}\r\n.p0{text-indent:0;margin:0;text-align:center}\r\n");
    ok = ok && EbWriteFile(Folder + u"META-INF/container.xml",
                         "<?xml version=\"1.0\"?><container version=\"1.0\" "
                         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                         "full-path=\"Ops/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
                         "</container>");
    ok = ok && EbWriteFile(ops + u"toc.ncx", WriteNcx());
    ok = ok && EbWriteFile(ops + u"content.opf", WriteOpf());
    if (!ok) {
        Error = "The e-book's files could not be written.";
        return result;
    }
    result.Ok = true;
    return result;
}

bool TEbookPackage::Zip(const std::u16string& file)
{
    TZipFolderOptions options;
    // The media type an EPUB archive has to declare in its mimetype entry, by which readers
    // recognise the format.
    options.MimetypeText = "application/epub+zip";
    return !Folder.empty() && ZipFolder(Folder, file, options);
}

// Builds the nested table of contents. All entries go into points first, because the head before
// them must state the depth reached.
std::string TEbookPackage::WriteNcx()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
                      "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\r\n";
    std::string points;
    int playOrder = 1, depthReached = 1;
    // Shared by all levels of the recursion: each call takes one topic and moves on, so every
    // topic is visited once.
    size_t walk = 0;
    // One call takes the topic at walk and, while the next is deeper, its children.
    std::function<void(int)> navPoints = [&](int depth) {
        const TEbookTopic& t = Topics[walk];
        const int32_t level = t.Notes ? 0 : Planner.TopicLevel(t.FirstPar);
        ++walk;
        // A topic without a title gets no entry, but its deeper topics are still visited and stand
        // at the depth it would have had.
        const bool entry = !t.Title.empty();
        if (entry) {
            depthReached = std::max(depthReached, depth);
            const int n = playOrder++;
            points += std::string(size_t(depth) * 2, ' ') + "<navPoint id=\"navpoint-" + std::to_string(n) +
                      "\" playOrder=\"" + std::to_string(n) + "\"><navLabel><text>" + EbXml(t.Title) +
                      "</text></navLabel><content src=\"" + EbXml(Utf8ToUtf16(t.Name), true) + "\"/>\r\n";
        }
        // Deeper topics are nested before this entry is closed. Levels 1, 2, 2, 1 give an entry
        // with two children and then a second entry at the top. Topics of notes neither take
        // children nor become one.
        while (walk < Topics.size() && !Topics[walk].Notes && !t.Notes && Planner.TopicLevel(Topics[walk].FirstPar) > level)
            navPoints(entry ? depth + 1 : depth);
        if (entry) points += std::string(size_t(depth) * 2, ' ') + "</navPoint>\r\n";
    };
    while (walk < Topics.size()) navPoints(1);
    // The counter still at 1 means that no topic had a title. An empty navMap is not valid, so one
    // entry with the book's title leads to the first file.
    if (playOrder == 1) {
        // A table of contents holds at least the book.
        points = "  <navPoint id=\"navpoint-1\" playOrder=\"1\"><navLabel><text>" +
                 EbXml(Meta.Field[TEbookMetadata::emTitle]) + "</text></navLabel><content src=\"" + Topics[0].Name +
                 "\"/></navPoint>\r\n";
    }
    out += "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" xml:lang=\"" + Language + "\" version=\"2005-1\">\r\n";
    out += "<head>\r\n<meta name=\"dtb:uid\" content=\"" + EbXml(Utf8ToUtf16(Identifier), true) + "\"/>\r\n";
    out += "<meta name=\"dtb:depth\" content=\"" + std::to_string(depthReached) + "\"/>\r\n";
    out += "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\r\n<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\r\n";
    out += "</head>\r\n<docTitle><text>" + EbXml(Meta.Field[TEbookMetadata::emTitle]) + "</text></docTitle>\r\n";
    out += "<navMap>\r\n" + points + "</navMap>\r\n</ncx>\r\n";
    return out;
}

// Writes metadata, manifest, spine and guide. It reads Pictures, FontFiles, CoverPageFile and
// CoverWritten, which are complete only after all topics have been written.
std::string TEbookPackage::WriteOpf()
{
    const auto& f = Meta.Field;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    out += "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"BookId\">\r\n";
    out += "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\r\n";
    out += "<dc:title>" + EbXml(f[TEbookMetadata::emTitle]) + "</dc:title>\r\n";
    const std::u16string author = f[TEbookMetadata::emAuthor].empty() ? u"Anonymous" : f[TEbookMetadata::emAuthor];
    out += "<dc:creator opf:file-as=\"" + EbXml(FileAsName(author), true) + "\" opf:role=\"aut\">" + EbXml(author) +
           "</dc:creator>\r\n";
    // An empty field leaves its element out altogether instead of writing an empty one.
    auto optional = [&](const char* element, int field) {
        if (!f[field].empty()) out += std::string("<") + element + ">" + EbXml(f[field]) + "</" + element + ">\r\n";
    };
    optional("dc:subject", TEbookMetadata::emSubject);
    optional("dc:description", TEbookMetadata::emDescription);
    optional("dc:publisher", TEbookMetadata::emPublisher);
    optional("dc:date", TEbookMetadata::emDate);
    out += "<dc:identifier id=\"BookId\">" + EbXml(Utf8ToUtf16(Identifier)) + "</dc:identifier>\r\n";
    out += "<dc:language>" + Language + "</dc:language>\r\n";
    optional("dc:coverage", TEbookMetadata::emCoverage);
    optional("dc:rights", TEbookMetadata::emRights);
    if (!f[TEbookMetadata::emPrice].empty())
        out += "<meta name=\"price\" content=\"" + EbXml(f[TEbookMetadata::emPrice], true) + "\"/>\r\n";
    // The content names a manifest id, the "cover" that PictureFile gives to the cover picture;
    // the two must stay equal.
    if (CoverWritten) out += "<meta name=\"cover\" content=\"cover\"/>\r\n";
    // The user's own elements, verbatim (checked to be well-formed before).
    if (!f[TEbookMetadata::emCustom].empty()) out += Utf16ToUtf8(f[TEbookMetadata::emCustom]) + "\r\n";
    out += "</metadata>\r\n<manifest>\r\n";
    out += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\r\n";
    out += "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\r\n";
    if (!CoverPageFile.empty()) out += "<item id=\"coverstyle\" href=\"cover.css\" media-type=\"text/css\"/>\r\n";
    // An XML id may not start with a digit, so the file name up to its point gets a prefix:
    // "001.html" becomes "id001". Manifest and spine both use this function and therefore match.
    auto idOf = [](const std::string& name) { return "id" + name.substr(0, name.find('.')); };
    for (const TEbookTopic& t : Topics)
        if (t.Name.find('#') == std::string::npos)
            out += "<item id=\"" + idOf(t.Name) + "\" href=\"" + t.Name + "\" media-type=\"application/xhtml+xml\"/>\r\n";
    for (size_t i = 0; i < FontFiles.size(); ++i)
        out += "<item id=\"idfont" + std::to_string(i + 1) + "\" href=\"fonts/" + FontFiles[i] +
               "\" media-type=\"application/vnd.ms-opentype\"/>\r\n";
    for (const TManifestItem& m : Pictures)
        out += "<item id=\"" + m.Id + "\" href=\"" + m.Href + "\" media-type=\"" + m.Type + "\"/>\r\n";
    out += "</manifest>\r\n<spine toc=\"ncx\">\r\n";
    for (const TEbookTopic& t : Topics)
        if (t.Name.find('#') == std::string::npos)
            out += "<itemref idref=\"" + idOf(t.Name) + (t.Name == CoverPageFile ? "\" linear=\"no" : "") + "\"/>\r\n";
    out += "</spine>\r\n";
    if (!CoverPageFile.empty() || !ContentsTarget.empty()) {
        out += "<guide>\r\n";
        if (!CoverPageFile.empty())
            out += "<reference type=\"cover\" title=\"Cover\" href=\"" + CoverPageFile + "\"/>\r\n";
        if (!ContentsTarget.empty())
            out += "<reference type=\"toc\" title=\"Table of Contents\" href=\"" + ContentsTarget + "\"/>\r\n";
        if (!StartTarget.empty())
            out += "<reference type=\"text\" title=\"Beginning\" href=\"" + StartTarget + "\"/>\r\n";
        out += "</guide>\r\n";
    }
    out += "</package>\r\n";
    return out;
}

// ---- topic files ----------------------------------------------------------------------

class TEbookTopicWriter {
public:
    // Works out which paragraphs the file covers. The next topic with a file of its own ends it,
    // and the "#" topics before that become anchors. With a file at 10, a "#" topic at 14 and the
    // next file at 20, Last is 19 and NavAnchors holds 14.
    TEbookTopicWriter(TEbookPackage& p, size_t topic) : P(p), Doc(p.Doc), Topic(p.Topics[topic])
    {
        File = Topic.Name;
        Notes = Topic.Notes;
        Last = p.Planner.NotesLast >= 0 ? p.Planner.NotesLast : p.Planner.MainLast;
        for (size_t i = topic + 1; i < p.Topics.size(); ++i) {
            if (p.Topics[i].Name.find('#') == std::string::npos) {
                Last = p.Topics[i].FirstPar - 1;
                break;
            }
            NavAnchors.push_back(p.Topics[i].FirstPar);
        }
        // A topic of the main text stops before the notes, yet keeps at least its first paragraph.
        if (!Notes && p.Planner.NotesFirst >= 0) Last = std::min(Last, std::max(Topic.FirstPar, p.Planner.NotesFirst - 1));
        const TEbookPlanner& plan = p.Planner;
        const int32_t first = Topic.FirstPar;
        // The cover page is the topic that starts with the cover's paragraph, or with a dropped
        // paragraph directly before it. It uses cover.css and the fixed class p0 instead of the
        // collected classes.
        CoverPage = !Notes && plan.Cover && plan.CoverFits && !ParInTable(Doc, plan.CoverPar) &&
                    (first == plan.CoverPar || (plan.IsDropped(first) && first + 1 == plan.CoverPar));
        PicturePage = Topic.PicturePage;
        Braces[0] = p.Settings.EncloseNoteRefsInBraces ? u"{" : u"";
        Braces[1] = p.Settings.EncloseNoteRefsInBraces ? u"}" : u"";
    }

    // Paragraphs and tables append to Body, and the head is put in front at the end. The loop
    // alternates between tables and the stretches of paragraphs between them; WriteTable returns
    // the paragraph at which to go on.
    std::string Write()
    {
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                          "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"" + P.Language + "\">\r\n<head>\r\n"
                          "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>\r\n"
                          "<meta name=\"Generator\" content=\"Scrivora Word Processor 4.4.1.2\"/>\r\n"
                          "<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                          (CoverPage ? "cover.css" : "style.css") + "\"/>\r\n<title>" +
                          EbXml(Topic.Title, true) + "</title>\r\n</head>\r\n<body>\r\n";
        int32_t i = Topic.FirstPar;
        while (i <= Last && i < Doc.ParCount()) {
            if (ParInTable(Doc, i)) {
                i = WriteTable(i);
                continue;
            }
            // Neighbouring paragraphs are handed over as one stretch, because WriteParagraphs
            // closes all lists at its end; one by one, each item would start a new list.
            int32_t upTo = i;
            while (upTo < Last && !ParInTable(Doc, upTo + 1)) ++upTo;
            WriteParagraphs(i, upTo);
            i = upTo + 1;
        }
        // Anchors of dropped paragraphs at the end have no later paragraph to carry them. They get
        // one of their own, so that links to them still lead somewhere.
        if (!Pending.empty()) {
            Body += "<p>";
            for (const std::string& a : Pending) Body += "<a id=\"" + a + "\"></a>";
            Body += "</p>\r\n";
        } else if (!Wrote) {
            // XHTML 1.1 does not allow an empty body, so a topic that wrote nothing gets an empty
            // paragraph.
            Body += "<p></p>\r\n";
        }
        return out + Body + "</body>\r\n</html>\r\n";
    }

private:
    void WriteParagraphs(int32_t from, int32_t to)
    {
        for (int32_t i = from; i <= to && i < Doc.ParCount(); ++i) WriteParagraph(i);
        // Also used for the contents of table cells, where closing the lists keeps a list from
        // running across the end of a cell.
        CloseLists(0);
    }

    // Closes the open list levels down to keep levels.
    void CloseLists(size_t keep)
    {
        while (OpenLists.size() > keep) {
            Body += OpenLists.back() ? "</ul>\r\n" : "</ol>\r\n";
            OpenLists.pop_back();
            // A nested list stands inside an li of class linone, which stays open until its list
            // is closed. With three levels open and keep at 1, two lists and their two wrapping
            // items are closed.
            if (!OpenLists.empty()) Body += "</li>\r\n";
        }
    }

    // Opens the list levels an item needs; false when it is no list item.
    bool OpenListItem(int32_t index)
    {
        if (!P.IsHtmlListItem(index) || CoverPage || PicturePage) {
            CloseLists(0);
            return false;
        }
        const TEbookPackage::TListItemRecord r = P.ListItemOf(index);
        const bool bullet = IsBulletNumberStyle(r.NumberStyle);
        const int32_t number = ListNumberOf(Doc, Doc.Par(index));
        // A list cannot go on when its number style changes or the number is not the next one:
        // after 3 only 4 continues it. Bullets have no number to check. Everything is then closed
        // and a new list begins.
        if (!OpenLists.empty() && (r.NumberStyle != ListStyle || (!bullet && number != PreviousNumber + 1))) CloseLists(0);
        CloseLists(size_t(r.Nesting) + 1);
        // An item may start deeper than what is open. Nesting 1 with nothing open writes a list,
        // an li without a marker, and in it the list that takes the item.
        while (OpenLists.size() < size_t(r.Nesting) + 1) {
            if (!OpenLists.empty()) Body += "<li class=\"linone\">";
            Body += bullet ? "<ul>\r\n" : "<ol>\r\n";
            OpenLists.push_back(bullet);
        }
        ListStyle = r.NumberStyle;
        PreviousNumber = number;
        Body += "<li class=\"li" + std::to_string(std::max(0, P.FindListItem(r))) + "\">";
        return true;
    }

    // Anchors that wait for the next written paragraph.
    void CollectAnchors(int32_t par)
    {
        if (std::find(NavAnchors.begin(), NavAnchors.end(), par) != NavAnchors.end())
            Pending.push_back("ncx" + std::to_string(par));
        for (const TContentItem& it : Doc.Par(par)->Items())
            if (it.IsCode() && it.Code() == icMarkStart)
                if (TField* m = FieldOfHandle(it.Arg()); m && (m->Kind == mkBookmark || m->Kind == mkNoteRef || m->Kind == mkNoteBody))
                    Pending.push_back("a" + std::to_string(m->Handle));
    }

    void WriteParagraph(int32_t index)
    {
        TPar& par = *Doc.Par(index);
        par.Normalize();
        if (P.Planner.IsDropped(index)) {
            CollectAnchors(index);
            return;
        }
        Wrote = true;
        Index = index;
        Level = P.LevelOf(index);
        // Called before any frame is opened, since it may close lists of earlier items, and their
        // end tags must not fall inside this paragraph's div.
        const bool item = OpenListItem(index);
        const TParFormat& F = par.Format;
        const int32_t borders = IsParAttrUndefined(F, ppBorders) ? 0 : GetParAttr(F, ppBorders);
        std::string close;
        // Inside a list only items may stand: no frames there.
        if (borders > 0 && !item) {
            const TBorderSet& set = GetBorderSet(borders);
            Body += "<div style=\"" + EbBordersCss(set.B[bdLeft], set.B[bdRight], set.B[bdTop], set.B[bdBottom]) +
                    EbookPaddingCss(set.B[bdLeft].Spacing, set.B[bdTop].Spacing, set.B[bdRight].Spacing,
                                    set.B[bdBottom].Spacing) +
                    "\">\r\n";
            close = "</div>\r\n";
        }
        const int32_t shading = IsParAttrUndefined(F, ppShading) ? ColorAuto : GetParAttr(F, ppShading);
        if (shading != ColorAuto && !item) {
            Body += "<div style=\"background:" + ColorToHTML(shading) + "\">\r\n";
            // The background div stands inside the border div, so its end tag is put in front of
            // the one already noted.
            close = "</div>\r\n" + close;
        }
        // A rule that starts the paragraph stands for all of it.
        for (const TContentItem& it : par.Items()) {
            // Codes that are no characters, such as format changes and marks, are passed over. The
            // first real character decides: if it is a horizontal rule, the paragraph becomes an
            // hr, and otherwise the loop ends.
            if (!it.IsChar()) continue;
            if (it.IsCode() && it.Code() == icObject)
                if (TShape* s = ShapeOfHandle(it.Arg()); s && s->IsHorizontalRule()) {
                    // WriteContent is not reached on this path, so the anchors are collected here.
                    // They are written as empty div elements before the rule, because hr can hold
                    // no content.
                    CollectAnchors(index);
                    for (const std::string& a : Pending) Body += "<div id=\"" + a + "\"></div>";
                    Pending.clear();
                    Body += "<hr class=\"hr" + std::to_string(P.ClassOfText(P.RuleStyles, RuleCss(*s, F))) + "\"/>" +
                            (item ? "</li>" : "") + "\r\n" + close;
                    return;
                }
            break;
        }
        const int heading = Level;
        Element = heading == 0 ? "p" : "h" + std::to_string(std::min(heading, 6));
        Prefix = heading == 0 ? "p" : "h" + std::to_string(heading);
        // The format is reduced in the same way as in CollectClasses, which has registered it, so
        // the number found is that of its rule in style.css.
        const int cls = P.ParClass(Level, P.ClassParFormat(index));
        if (!item)
            Body += "<" + Element + " class=\"" + (CoverPage ? std::string("p0") : Prefix + std::to_string(cls)) + "\">";
        for (const std::string& a : Pending) Body += "<a id=\"" + a + "\"></a>";
        Pending.clear();
        if (std::find(NavAnchors.begin(), NavAnchors.end(), index) != NavAnchors.end())
            Body += "<a id=\"ncx" + std::to_string(index) + "\"></a>";
        // Noted after the waiting anchors, so a paragraph that holds only those still counts as
        // empty below and gets its no-break space.
        const size_t start = Body.size();
        AfterBreak = true;
        // The label of a numbered paragraph that is no HTML list item is written as ordinary text.
        // It is flushed before Cur is reset, because a run takes its format at the time it is
        // flushed.
        if (!item && par.HasListNumber() && par.LabelPar->Content.Length() > 0) {
            Cur = DefaultCharFormat;
            WriteContent(*par.LabelPar);
            FlushRun();
        }
        Cur = DefaultCharFormat;
        WriteContent(par);
        FlushRun();
        // A link still open at the end of the paragraph is closed here, as an a element may not
        // reach across blocks.
        if (OpenLink) {
            Body += "</a>";
            OpenLink = nullptr;
        }
        if (Body.size() == start) Body += "\xC2\xA0"; // an empty paragraph keeps its height
        Body += (item ? std::string("</li>") : "</" + Element + ">") + "\r\n" + close;
    }

    // Style of a horizontal rule, which becomes an hr class. Lengths are in em at 22 half-points,
    // and the spacing of the paragraph is added as margins, since the rule replaces the paragraph.
    std::string RuleCss(TShape& shape, const TParFormat& f)
    {
        const TShapeProps* p = shape.Props;
        auto value = [&](int32_t n) { return p ? p->GetValue(n) : ShapeUndefined; };
        const int32_t pct = value(spPctHR), widthHR = value(spWidthHR), align = value(spAlignHR);
        std::string width;
        // The width is stored in tenths of a percent. 500 gives 50% with margins of (100 - 50) / 2
        // = 25% on both sides, which centres the rule.
        if (pct >= 10 && pct <= 1000) {
            const int pc = pct / 10, margin = std::max(0, (100 - pc) / 2);
            width = std::to_string(pc) + "%;margin-left:" + std::to_string(margin) + "%;margin-right:" + std::to_string(margin) + "%;";
        } else {
            width = widthHR != ShapeUndefined && widthHR >= 1 ? EbEmLength(widthHR, 22) + ";" : "100%;";
        }
        int32_t height = value(spHeightHR);
        // An undefined or unusable height becomes 30 twips, that is 1.5 pt.
        if (height == ShapeUndefined || height < 2 || height > 31680) height = 30;
        const int32_t fill = value(spFillColor);
        std::string css = "width:" + width + "height:" + EbEmLength(height, 22) + ";background:" +
                          ColorToHTML(fill == ShapeUndefined || fill == ColorAuto ? 0 : fill) + ";border:0";
        // Written after the centring margins, so margin-left:0 or margin-right:0 overrides the
        // earlier value and moves the rule to that side. An undefined alignment counts as left.
        if (align == 0 || align == ShapeUndefined) css += ";text-align:left;margin-left:0";
        else if (align == 2) css += ";text-align:right;margin-right:0";
        css += ";";
        TParFormat spacing;
        SetParFormatUndefined(spacing);
        CopyParAttr(spacing, ppSpaceBefore, f);
        CopyParAttr(spacing, ppSpaceAfter, f);
        for (int q : {int(ppSpaceBefore), int(ppSpaceAfter)})
            if (!IsParAttrUndefined(spacing, q) && GetParAttr(spacing, q) < 0) SetParAttr(spacing, q, 0);
        return css + P.ParagraphCss(spacing, Level);
    }

    // Goes through the codes and characters of a paragraph or label. Characters gather in Run, and
    // whatever changes their format or writes a tag first calls FlushRun, so that text and tags
    // keep their order.
    void WriteContent(TPar& par)
    {
        const uint8_t* d = static_cast<const uint8_t*>(par.Content.Data());
        const TContentItems items(d, par.Content.Length(), 0);
        for (auto it = items.begin(); it != items.end(); ++it) {
            const TContentItem& item = *it;
            if (!item.IsCode()) {
                const char16_t c = item.Unit();
                const TCharFormat f = RunFormat();
                // A space after a break does not take this path; it is only indentation and
                // becomes a no-break space like any other.
                if (!(c == u' ' && AfterBreak) && f[cpFont] != PropUndefined && P.IsSymbolFont(f[cpFont])) {
                    // Readers have no symbol fonts: each character is a picture of itself.
                    FlushRun();
                    AfterBreak = false;
                    if (SuppressText) continue;
                    const std::string file = P.SymbolGlyph(f, c);
                    // A glyph that could not be drawn gives no file name, and the character is
                    // then left out.
                    if (!file.empty()) Body += "<img src=\"images/" + file + "\" alt=\"" + file + "\"/>";
                    continue;
                }
                // HTML drops spaces at the start of a line, so leading ones become no-break spaces
                // until a visible character follows.
                if (c == u' ' && AfterBreak) Run.push_back(0xA0);
                else Run.push_back(c);
                if (c != u' ') AfterBreak = false;
                continue;
            }
            const uint8_t code = item.Code();
            const int32_t arg = item.Arg();
            if (code < CharPropCount) {
                // Run is written with the format in Cur, so it has to be flushed before Cur
                // changes. A code that repeats the current value leaves the run whole and saves a
                // span.
                if (Cur[code] != arg) FlushRun();
                Cur[code] = arg;
                continue;
            }
            if (code == icMarkStart || code == icMarkEnd) {
                if (TField* f = FieldOfHandle(arg)) Marker(f, code == icMarkStart);
                continue;
            }
            if (code == icObject) {
                if (TShape* s = ShapeOfHandle(arg)) Picture(*s);
                AfterBreak = false;
                continue;
            }
            if (code == icSpecial) {
                switch (arg) {
                case scLineBreak: {
                    FlushRun();
                    Body += "<br/>";
                    auto next = it;
                    // Looks ahead over codes that are no characters. If another break or the end
                    // of the paragraph follows, the line would be empty and collapse in the
                    // reader, so a no-break space is added to it.
                    ++next;
                    while (next != items.end() && (*next).IsCode() && !TPar::IsCharCode((*next).Code())) ++next;
                    if (next != items.end() && (*next).IsCode() && (*next).Code() == icSpecial &&
                        ((*next).Arg() == scLineBreak || (*next).Arg() == scParMark || (*next).Arg() == scPageBreak))
                        Body += "\xC2\xA0";
                    AfterBreak = true;
                    break;
                }
                case scTab: Run.push_back(u' '); break;
                case scNoBreakSpace: Run.push_back(0xA0); break;
                // U+2011, the non-breaking hyphen of Unicode.
                case scNoBreakHyphen: Run.push_back(0x2011); break;
                case scPageBreak:
                case scColumnBreak: AfterBreak = true; break;
                default: break;
                }
                continue;
            }
            if (code == icSectionEnd || code == icCellEnd || code == icRowEnd) AfterBreak = true;
        }
    }

    // The current format, with the font of an open SYMBOL field.
    TCharFormat RunFormat() const
    {
        TCharFormat f = Cur;
        if (SymbolFieldFont != PropUndefined) f[cpFont] = SymbolFieldFont;
        return f;
    }

    // Writes the gathered text in the current format, in a span if it differs from the base of the
    // level. Callers rely on Run being empty afterwards, even when the text was suppressed.
    void FlushRun()
    {
        if (Run.empty()) return;
        // The stored result of a note reference field is thrown away here, because Marker has
        // already written the number itself.
        if (SuppressText) {
            Run.clear();
            return;
        }
        TCharFormat f = RunFormat();
        if (OpenLink && OpenLink->Kind == mkField && OpenLink->FieldType == ftNoteRef) f[cpVertScript] = 0;
        const TEbookCharRecord r = P.PrepareCharRecord(f, Index);
        const TEbookLevel& L = P.Levels[Level];
        const int cls = P.CharClass(Level, r);
        // A span is needed only for a registered record that really differs from the base; an
        // inserted base can have an equal twin further on, hence the byte comparison. The cover
        // page uses cover.css, which has no such classes.
        const bool span = !CoverPage && cls >= 0 && cls != L.Base && L.Base >= 0 &&
                          std::memcmp(&L.CharRecords[size_t(cls)], &L.CharRecords[size_t(L.Base)], sizeof r) != 0;
        std::u16string text = Run;
        Run.clear();
        const bool caps = (Cur[cpAllCaps] > 0 && Cur[cpAllCaps] != PropUndefined) ||
                          (Cur[cpSmallCaps] > 0 && Cur[cpSmallCaps] != PropUndefined);
        if (caps)
            for (char16_t& c : text) c = char16_t(std::towupper(wint_t(c)));
        // Of two adjacent spaces the first keeps its width.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == u' ' && text[i + 1] == u' ') text[i] = 0xA0;
        // The class name must match the one StyleSheet builds: "t3" in body text, and "th23" for
        // record 3 of heading level 2.
        if (span) Body += "<span class=\"t" + std::string(Level == 0 ? "" : Prefix) + std::to_string(cls) + "\">";
        EbAppendXmlText(Body, text, false);
        if (span) Body += "</span>";
    }

    std::string LinkToBookmark(const std::u16string& name)
    {
        for (int i = 0; Doc.Markers && i < Doc.Markers->Count(); ++i) {
            TField* m = Doc.Markers.At(i);
            if (!m || m->Kind != mkBookmark || m->Text != name) continue;
            const std::string file = FileOfMarker(m);
            // Within the same file the fragment alone is enough. If no bookmark has the name, the
            // result is empty, and Marker then writes no link.
            return (file == File ? std::string() : file) + "#a" + std::to_string(m->Handle);
        }
        return {};
    }

    std::string FileOfMarker(TField* m)
    {
        const auto it = P.MarkerPar.find(m->Handle);
        // Markers without a start code in the collected paragraphs are placed by the start of
        // their range.
        return P.FileOfParagraph(it == P.MarkerPar.end() ? m->Range.Start.Par : it->second);
    }

    // A link to target around the note number of ref; without an automatic
    // number the link stays open (held by marker) over the mark's own text.
    void OpenNoteLink(TField* target, TField* ref, TField* marker)
    {
        Body += "<a href=\"" + FileOfMarker(target) + "#a" + std::to_string(target->Handle) + "\">";
        // Callers flush before this, so Run holds only the number here. An automatic number is
        // complete and the link is closed at once; otherwise the mark's own text follows, and the
        // end of marker closes the link.
        if (ref->Flags & mfAutoNumber) {
            Run += Braces[0] + NoteNumber(ref) + Braces[1];
            FlushRun();
            Body += "</a>";
        } else {
            Run += Braces[0];
            OpenLink = marker;
        }
    }

    std::u16string NoteNumber(TField* ref)
    {
        const bool endnote = ref->Partner && ref->Partner->NoteKind == ntEndnote;
        int32_t format = 0;
        if (Doc.Sections && Doc.Sections->Count() > 0) {
            // The number format is taken from the first section for the whole document.
            const TSection* s = Doc.Sections.At(0);
            format = endnote ? s->Endnotes.NumberFormat : s->Footnotes.NumberFormat;
        }
        if (P.Settings.NumberNotesContinuously) {
            const auto it = P.NoteNumbers.find(ref->Handle);
            return FormatNumberByWordCode(it == P.NoteNumbers.end() ? ref->Number : it->second, format);
        }
        // Numbers that restart come from the collected labels, then from the text of the mark, and
        // last from the stored number in the section's format.
        if (const auto it = P.NoteLabels.find(ref->Handle); it != P.NoteLabels.end() && !it->second.empty())
            return it->second;
        return ref->MarkText.empty() ? FormatNumberByWordCode(ref->Number, format) : ref->MarkText;
    }

    // Handles the start and end of fields, bookmarks and note marks. At most one link is open at a
    // time: OpenLink remembers the marker that opened it, and only the end of that marker, or of
    // the paragraph, closes it.
    void Marker(TField* f, bool start)
    {
        if (f->Kind == mkField && f->FieldType == ftSymbol) {
            // The font of the field applies when a run is flushed, so the text before it has to go
            // out before SymbolFieldFont changes, and the text inside it before the font is reset.
            FlushRun();
            std::u16string name;
            ParseSymbolInstruction(f->Text, name);
            SymbolFieldFont = start && !name.empty() ? FindRegFontHandle(name, PropUndefined) : PropUndefined;
            return;
        }
        if (!start) {
            if (f->Kind == mkField && (f->FieldType == ftHyperlink || f->FieldType == ftPageRef || f->FieldType == ftNoteRef)) {
                // Must come before the suppression ends: the field's stored text is still in Run
                // and is discarded only while SuppressText is set.
                FlushRun();
                if (SuppressFor == f) {
                    SuppressText = false;
                    SuppressFor = nullptr;
                }
                if (OpenLink == f) {
                    Body += "</a>";
                    OpenLink = nullptr;
                }
            } else if ((f->Kind == mkNoteRef || f->Kind == mkNoteMark) && OpenLink == f) {
                FlushRun();
                Run += Braces[1];
                FlushRun();
                Body += "</a>";
                OpenLink = nullptr;
            }
            return;
        }
        switch (f->Kind) {
        case mkBookmark:
        case mkNoteBody:
            FlushRun();
            // XHTML does not allow an a element inside another, so within an open link a span
            // carries the id.
            Body += OpenLink ? "<span id=\"a" + std::to_string(f->Handle) + "\"></span>"
                             : "<a id=\"a" + std::to_string(f->Handle) + "\"></a>";
            break;
        case mkField: {
            const int type = f->FieldType;
            // Page and note references become links only with the hyperlink switch; without it
            // their text is written as it stands.
            const bool link = type == ftHyperlink || ((type == ftPageRef || type == ftNoteRef) && f->HasHyperlinkSwitch());
            if (!link) break;
            FlushRun();
            std::string target;
            TField* note = nullptr;
            if (type == ftHyperlink) {
                std::u16string address, bookmark, tip;
                ParseHyperlinkInstruction(f->Text, address, bookmark, &tip);
                if (address.empty() && !bookmark.empty()) {
                    target = LinkToBookmark(bookmark);
                } else {
                    std::u16string t = address;
                    if (!bookmark.empty()) t += u"#" + bookmark;
                    std::u16string lower;
                    // Seven characters are enough to recognise "mailto:", the longest prefix
                    // tested. Lower case is used for the tests only, and the address itself keeps
                    // its letters.
                    for (char16_t c : t.substr(0, 7)) lower.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
                    if (lower.rfind(u"www.", 0) == 0) t = u"http://" + t, lower = u"http";
                    if (lower.rfind(u"http", 0) == 0 || lower.rfind(u"mailto:", 0) == 0) target = UriText(t);
                    else if (t.find(u'@') != std::u16string::npos) target = UriText(u"mailto:" + t);
                }
            } else if (type == ftPageRef) {
                // The first part that is neither the field name nor a switch is the bookmark.
                for (const std::u16string& a : SplitFieldInstruction(f->Text))
                    if (!a.empty() && a[0] != u'\\' && a != u"PAGEREF") {
                        target = LinkToBookmark(a);
                        break;
                    }
            } else {
                TField* ref = f->FindNoteRefTarget(Doc);
                if (ref && ref->Partner) {
                    note = ref;
                    target = FileOfMarker(ref->Partner) + "#a" + std::to_string(ref->Partner->Handle);
                }
            }
            // No link is opened without a target or inside another link; the field's text is then
            // written as plain text.
            if (target.empty() || OpenLink) break;
            Body += "<a href=\"" + target + "\">";
            OpenLink = f;
            if (note) {
                if (note->Flags & mfAutoNumber) {
                    Run += Braces[0] + NoteNumber(note) + Braces[1];
                    FlushRun();
                    // The number has just been written, so the result stored in the field is held
                    // back until the end of this field, or it would appear twice.
                    SuppressText = true;
                    SuppressFor = f;
                } else {
                    Run += Braces[0];
                }
            }
            break;
        }
        case mkNoteRef: {
            FlushRun();
            if (OpenLink) {
                Body += "<span id=\"a" + std::to_string(f->Handle) + "\"></span>";
                break;
            }
            // The id is what the note links back to; it is written even if the reference has no
            // partner and gets no link.
            Body += "<a id=\"a" + std::to_string(f->Handle) + "\"></a>";
            if (!f->Partner) break;
            OpenNoteLink(f->Partner, f, f);
            break;
        }
        case mkNoteMark: {
            // The mark inside a note links back to its reference in the main text. That is wanted
            // only in the notes' own topic, and not inside another link.
            if (!Notes || OpenLink) break;
            // The note's body marker precedes its mark in the note's text.
            TField* body = LastBody;
            TField* ref = body ? body->Partner : nullptr;
            if (!ref) break;
            FlushRun();
            OpenNoteLink(ref, ref, f);
            break;
        }
        default: break;
        }
        // Set after the switch, so a following mark finds the body it belongs to.
        if (f->Kind == mkNoteBody) LastBody = f;
    }

    // A link address as an attribute: spaces as %20, escaped.
    static std::string UriText(const std::u16string& s)
    {
        std::u16string t;
        for (char16_t c : s) {
            if (c == u' ') t += u"%20";
            else if (c == u'\\') t += u'/';
            else if (c == u'"' || c == u'<' || c == u'>') continue;
            else t.push_back(c);
        }
        return EbXml(t, true);
    }

    void Picture(TShape& shape)
    {
        // A rule becomes an hr in WriteParagraph when it starts its paragraph, and is never
        // written as a picture.
        if (shape.IsHorizontalRule() || !shape.Picture) return;
        const std::string file = P.PictureFile(shape);
        if (file.empty()) return;
        FlushRun();
        const TShapeProps* p = shape.Props;
        std::string tag = "<img src=\"images/" + file + "\"";
        int32_t w = 0, h = 0;
        if (p && p->NaturalWidth > 0 && p->NaturalHeight > 0) {
            // Scales are percentages, and 0 or less counts as 100. A width of 2880 twips at 50
            // gives 1440, which is 96 pixels at 96 per inch.
            const int32_t sx = p->ScaleX > 0 ? p->ScaleX : 100, sy = p->ScaleY > 0 ? p->ScaleY : 100;
            w = MulDiv(96, p->NaturalWidth * sx / 100, 1440);
            h = MulDiv(96, p->NaturalHeight * sy / 100, 1440);
        }
        if (PicturePage) {
            // The page holds the picture whole, whichever side is longer.
            tag += w < h ? " style=\"height:100%;max-width:100%\"" : " style=\"width:100%;max-height:100%\"";
            // The name is set only when the cover has really been written on its page, so
            // cover.css, the guide entry and linear="no" appear only then.
            if (&shape == P.Planner.Cover) P.CoverPageFile = File;
        } else if (p && p->FitMark && ParInTable(Doc, Index)) {
            tag += " style=\"width:100%;max-height:100%\"";
        } else {
            if (p && p->WrapMode != wmInline) {
                const int32_t posH = p->GetValue(spPosH);
                tag += std::string(" style=\"float:") + (posH == 3 ? "right" : "left") + "\"";
            }
            // Only a scaled picture states its size; an unscaled one is shown by the reader from
            // its file. The lower bound of 1 keeps strongly reduced pictures visible.
            if (p && p->NaturalWidth > 0 && ((p->ScaleX > 0 && p->ScaleX != 100) || (p->ScaleY > 0 && p->ScaleY != 100)))
                tag += " width=\"" + std::to_string(std::max(1, w)) + "\" height=\"" + std::to_string(std::max(1, h)) + "\"";
        }
        // XHTML requires alt, so the file name without its extension is used: "img3.png" gives
        // "img3".
        tag += " alt=\"" + file.substr(0, file.find('.')) + "\"/>";
        Body += tag;
    }

    // Writes a table and returns the index of the first paragraph after it. The grid collects the
    // cell edges of all rows into common columns, and colspan and rowspan are counted in these.
    // WalkCells drives the three functions below.
    int32_t WriteTable(int32_t first)
    {
        TList rows;
        TDocRange range;
        GetTableRows(Doc, first, rows, range);
        const int32_t end = std::max(first, std::min(range.End.Par, Doc.ParCount() - 1));
        const TWebTableGrid grid(Doc, first, rows);
        const std::vector<int32_t>& bounds = grid.Bounds;
        // Two bounds are needed for one column; with fewer there is nothing to lay out.
        if (bounds.size() < 2) {
            // Not a table the writer can lay out: its paragraphs as they are.
            WriteParagraphs(first, end);
            return end + 1;
        }
        const std::string none = std::to_string(P.ClassOfText(P.CellStyles, "border:none"));
        Body += "<table style=\"border-spacing:0;border-collapse:collapse\">\r\n";
        Wrote = true;
        bool cells = false;
        auto rowStart = [&](int r) {
            const TTableRow& row = *rows.Obj<TTableRow>(r);
            Body += row.Height != 0 ? "<tr style=\"height:" + EbEmLength(std::abs(row.Height), 22) + "\">\r\n" : std::string("<tr>\r\n");
            cells = false;
            // A row that starts further right than the table gets an empty cell without borders
            // over the columns it leaves free, so its own cells stand in the right columns.
            if (const int skip = grid.ColumnOf(row.Left); skip > 0) {
                Body += "<td colspan=\"" + std::to_string(skip) + "\" class=\"td" + none + "\"></td>\r\n";
                cells = true;
            }
        };
        auto writeCell = [&](const TWebCell& at) {
            if (at.MergedAway) {
                // This cell is covered by the rowspan of the one above and gets no td, but its
                // anchors must stay reachable.
                for (int32_t q = at.First; q <= at.Last; ++q) CollectAnchors(q);
                return;
            }
            const TTableRow& row = at.Row;
            const TTableCell& cell = row.Cells[at.Index];
            // Only the cell that starts a vertical merge counts the rows it covers; all others
            // span one.
            const int span = cell.MergeStart && cell.Merged ? TWebTableGrid::MergedRows(rows, at.RowIndex, at.Index) : 1;
            const auto pad = TWebTableGrid::Padding;
            std::string css = EbookPaddingCss(pad(cell.PaddingLeft, row.PaddingLeft), pad(cell.PaddingTop, row.PaddingTop),
                                              pad(cell.PaddingRight, row.PaddingRight), pad(cell.PaddingBottom, row.PaddingBottom));
            if (cell.Shading != ColorAuto) css += "background:" + ColorToHTML(cell.Shading) + ";";
            css += EbBordersCss(cell.Borders[cbLeft], cell.Borders[cbRight], cell.Borders[cbTop], cell.Borders[cbBottom]);
            static const char* const valign[] = {"top", "middle", "bottom"};
            Body += std::string("<td valign=\"") + valign[cell.VerticalAlign <= 2 ? cell.VerticalAlign : 2] + "\"";
            if (span > 1) Body += " rowspan=\"" + std::to_string(span) + "\"";
            // A cell can cross column edges that come from other rows, so it spans as many columns
            // as lie between its sides.
            if (at.Right - at.Left > 1) Body += " colspan=\"" + std::to_string(at.Right - at.Left) + "\"";
            Body += " class=\"td" + std::to_string(P.ClassOfText(P.CellStyles, css)) + "\">\r\n";
            WriteParagraphs(at.First, at.Last);
            Body += "</td>\r\n";
            cells = true;
        };
        auto rowEnd = [&](int, int column) {
            // Fills a row that ends early: with 5 bounds there are 4 columns, and a row that stops
            // at column 3 gets an empty cell with colspan 1.
            if (column < int(bounds.size()) - 1) {
                Body += "<td colspan=\"" + std::to_string(int(bounds.size()) - 1 - column) + "\" class=\"td" + none + "\"></td>\r\n";
                cells = true;
            }
            // XHTML requires at least one cell in a row, so a row whose cells are all merged away
            // gets an empty one.
            if (!cells) Body += "<td class=\"td" + none + "\"></td>\r\n";
            Body += "</tr>\r\n";
        };
        const int32_t index = grid.WalkCells(Doc, rows, first, end, rowStart, writeCell, rowEnd);
        Body += "</table>\r\n";
        // The larger value makes sure that the caller goes on behind the table, even if the walk
        // stopped earlier.
        return std::max(index, range.End.Par + 1);
    }

    TEbookPackage& P;
    TDoc& Doc;
    // Refers into Topics of the package, which must not change while a writer exists.
    const TEbookTopic& Topic;
    std::string File;
    bool Notes = false;
    // The last paragraph of this file, inclusive.
    int32_t Last = 0;
    std::vector<int32_t> NavAnchors;
    // Ids that wait for the next written paragraph; Write puts any that are left into a paragraph
    // at the end.
    std::vector<std::string> Pending;
    std::string Body;
    // Characters not yet written, all in the format of Cur. Change Cur, SymbolFieldFont or
    // SuppressText only after a FlushRun.
    std::u16string Run;
    TCharFormat Cur{};
    int32_t SymbolFieldFont = PropUndefined; // the font a SYMBOL field names, inside it
    int32_t Index = 0;
    int Level = 0;
    std::string Element, Prefix;
    // True while nothing visible stands on the current line, so that leading spaces are kept.
    bool AfterBreak = true;
    bool Wrote = false;
    bool CoverPage = false;
    bool PicturePage = false;
    std::vector<bool> OpenLists; // per open level: a bullet list
    int32_t ListStyle = -1;
    int32_t PreviousNumber = 0;
    bool SuppressText = false;
    TField* SuppressFor = nullptr;
    TField* OpenLink = nullptr;
    // The note body opened last, through whose partner a note mark finds its reference.
    TField* LastBody = nullptr;
    std::u16string Braces[2];
};

int64_t TEbookPackage::WriteTopic(size_t topic)
{
    TEbookTopicWriter w(*this, topic);
    const std::string text = w.Write();
    if (!EbWriteFile(Folder + u"Ops/" + Utf8ToUtf16(Topics[topic].Name), text)) return -1;
    return int64_t(text.size());
}

// The answer is kept for each handle, since WriteContent asks for every character, and it is not
// cleared between passes.
bool TEbookPackage::IsSymbolFont(int32_t handle)
{
    const auto known = SymbolFonts.find(handle);
    if (known != SymbolFonts.end()) return known->second;
    std::u16string name;
    bool symbol = false;
    const bool registered = GetRegFontInfo(handle, name, symbol);
    symbol = (registered && symbol) || IsSymbolFontHandle(handle);
    SymbolFonts.emplace(handle, symbol);
    return symbol;
}

std::string TEbookPackage::SymbolGlyph(const TCharFormat& format, char16_t ch)
{
    const int32_t color = format[cpColor] == PropUndefined || format[cpColor] == ColorAuto ? 0 : format[cpColor];
    const int32_t size = format[cpSize] == PropUndefined ? 24 : format[cpSize];
    const bool bold = format[cpBold] > 0 && format[cpBold] != PropUndefined;
    const bool italic = format[cpItalic] > 0 && format[cpItalic] != PropUndefined;
    // Everything that changes the look of the glyph is part of the key, so equal characters share
    // one picture. Font 5 at 24, bold and black, gives "5|24|10|0|" and then the character.
    const std::u16string key = Utf8ToUtf16(std::to_string(format[cpFont]) + "|" + std::to_string(size) + "|" +
                                           std::to_string(int(bold)) + std::to_string(int(italic)) + "|" +
                                           std::to_string(color) + "|") + ch;
    if (const auto it = Glyphs.find(key); it != Glyphs.end()) return it->second;
    std::u16string face;
    bool symbol = false;
    GetRegFontInfo(format[cpFont], face, symbol);
    // The counter is shared with PictureFile, so ids and file names do not clash. It moves on only
    // after the picture has been saved, and a failed attempt leaves the number free.
    const std::string id = "img" + std::to_string(PictureCounter + 1);
    const std::string file = id + ".png";
    std::error_code ec;
    fs::create_directories(fs::path(Utf16ToUtf8(Folder) + "Ops/images"), ec);
    if (!SaveSymbolGlyphPng(face, size, bold, italic, color, ch, Utf16ToUtf8(Folder) + "Ops/images/" + file)) return {};
    ++PictureCounter;
    Pictures.push_back({id, "images/" + file, "image/png"});
    Glyphs[key] = file;
    return file;
}

// Returns the name of the shape's file in the images folder, and writes the file when the pass
// first needs it. An empty result means there is no data or the write failed; the caller then
// leaves the picture out.
std::string TEbookPackage::PictureFile(TShape& shape)
{
    // The cover is always a JPEG of its own, encoded once per export.
    if (&shape == Planner.Cover) {
        if (CoverJpeg.Bytes.empty()) {
            TDocGraphic& g = *shape.Picture;
            if (g.Kind == gkJpeg) {
                // A JPEG source is taken over byte for byte, which avoids a second loss of
                // quality; other kinds are drawn to a bitmap and encoded at quality 90.
                CoverJpeg.Bytes = g.ReadSource();
            } else {
                const bool loaded = g.IsLoaded();
                if (TBitmap* b = g.CreateBitmap()) {
                    CoverJpeg.Bytes = zrv::platform::EncodeJpeg(*b, 90);
                    delete b;
                }
                // A picture is released again only if it was loaded for this purpose and memory is
                // short; one that was loaded before stays as it was.
                if (!loaded && IsPictureMemoryHigh()) g.SetUnloaded(true);
            }
        }
        if (CoverJpeg.Bytes.empty()) return {};
        // CoverJpeg outlives a pass, but each pass has a new folder, so the file and its manifest
        // entry are written once in each.
        if (!CoverWritten) {
            if (!EbWriteFile(Folder + u"Ops/images/cover.jpg",
                             std::string(reinterpret_cast<const char*>(CoverJpeg.Bytes.data()), CoverJpeg.Bytes.size())))
                return {};
            Pictures.push_back({"cover", "images/cover.jpg", "image/jpeg"});
            CoverWritten = true;
        }
        return "cover.jpg";
    }
    // PictureOfShape belongs to the pass: the same shape met again gives the file already written.
    if (auto it = PictureOfShape.find(shape.Handle); it != PictureOfShape.end()) return it->second;
    TDocGraphic& g = *shape.Picture;
    // Encoded once per export: the size rule's passes reuse the bytes.
    auto cached = Encoded.find(shape.Handle);
    if (cached == Encoded.end()) {
        TEncodedPicture e;
        // JPEG and PNG data go into the package unchanged; other kinds are converted to PNG.
        if (g.Kind == gkJpeg) {
            e.Bytes = g.ReadSource();
            e.Jpeg = true;
        } else if (g.Kind == gkPng) {
            e.Bytes = g.ReadSource();
        } else {
            const bool loaded = g.IsLoaded();
            g.MakePngData();
            e.Bytes = g.PngData;
            if (!loaded && IsPictureMemoryHigh()) g.SetUnloaded(true);
        }
        e.Hash = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(e.Bytes.data()), e.Bytes.size()));
        cached = Encoded.emplace(shape.Handle, std::move(e)).first;
    }
    const TEncodedPicture& e = cached->second;
    if (e.Bytes.empty()) return {};
    // A picture equal to one written before shares its file.
    for (const auto& [handle, file] : PictureOfShape) {
        const auto other = Encoded.find(handle);
        // The hash sorts out most candidates cheaply; the full comparison decides, since different
        // pictures can have the same hash.
        if (other != Encoded.end() && other->second.Hash == e.Hash && other->second.Bytes == e.Bytes) {
            // The function returns directly after this insertion, so the loop does not go on over
            // a map it has changed.
            PictureOfShape[shape.Handle] = file;
            return file;
        }
    }
    const std::string id = "img" + std::to_string(++PictureCounter);
    const std::string file = id + (e.Jpeg ? ".jpg" : ".png");
    if (!EbWriteFile(Folder + u"Ops/images/" + Utf8ToUtf16(file),
                   std::string(reinterpret_cast<const char*>(e.Bytes.data()), e.Bytes.size())))
        return {};
    Pictures.push_back({id, "images/" + file, e.Jpeg ? "image/jpeg" : "image/png"});
    PictureOfShape[shape.Handle] = file;
    return file;
}
