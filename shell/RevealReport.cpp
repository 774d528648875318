// The Reveal formatting tool's report and the compare-formatting text.
#include "shell/RevealReport.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "commands/ObjectBand.h"
#include "commands/ToolbarImages.h"
#include "document/DescribeFormat.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "editing/HeaderFooter.h"
#include "formats/native/FontRefs.h"
#include "foundation/Constants.h"
#include "foundation/GuiColors.h"
#include "foundation/HyperBox.h"
#include "foundation/Languages.h"
#include "foundation/NameTables.h"
#include "foundation/Options.h"
#include "layout/FormattingCensus.h"
#include "layout/ViewState.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "proofing/Spellcheck.h"
#include "shell/RevealMarkup.h"

namespace {

// Marks a property without a value in a format. In a comparison it also tells that the parts of a
// fragment disagree on that property.
constexpr int32_t Unset = PropUndefined;
// Glyph numbers of the icon links.
constexpr int GlyphFind = 15, GlyphGo = 16, GlyphDelete = 17, GlyphClear = 18, GlyphClosed = 19, GlyphOpen = 20,
              GlyphWarning = 14;

std::u16string U(std::string_view s) { return zrv::platform::Utf8ToUtf16(s); }
std::u16string Text(const TConstStrings& table, size_t index) { return U(table[index]); }
std::u16string Num(int64_t n) { return Format(u"%d", {n}); }

std::u16string Link(int32_t id, std::u16string_view caption)
{
    std::u16string s;
    AppendLink(s, id, caption);
    return s;
}

std::u16string Bold(std::u16string_view text)
{
    std::u16string s;
    AppendBold(s, text);
    return s;
}

// Caption part of a link that carries a hidden key.
std::u16string Keyed(std::u16string_view key, std::u16string_view caption)
{
    // The key stands between two hbData codes ahead of the visible caption. The panel receives it
    // as the link's Data and looks it up in TRevealLinks::Fragments, so the two spellings of a key
    // must match exactly.
    std::u16string s(1, char16_t(hbData));
    s.append(key);
    s += char16_t(hbData);
    s.append(caption);
    return s;
}

std::u16string Glyph(int n) { return MarkupGlyph(n); }

// A no-break space and a link whose caption is a glyph.
std::u16string IconLink(int32_t id, int glyph, std::u16string_view key = {})
{
    return std::u16string(1, char16_t(hbNbsp)) + Link(id, key.empty() ? Glyph(glyph) : Keyed(key, Glyph(glyph)));
}

// The same with an argument: the property a formatting link acts on.
std::u16string IconLink2(int32_t id, int32_t arg, int glyph, std::u16string_view key)
{
    return std::u16string(1, char16_t(hbNbsp)) + FormatHyperLink2(id, arg, Keyed(key, Glyph(glyph)));
}

std::u16string Colored(COLORREF color, std::u16string_view text) { return MarkupColored(color, text); }

// Form 0 is the singular and form 1 the plural: a count of 1 takes the first, 0 and 2 take the
// second.
std::u16string FragmentWord(int count) { return Text(FragmentWordForms, count == 1 ? 0 : 1); }

std::u16string CharDescription(const TCharFormat& f)
{
    // The description is made as UTF-8, converted, and then cleared of control units, because it
    // may hold names that come from the document.
    std::string text;
    DescribeFormat(&f, nullptr, ", ", text, fdoNoBreakSpaces);
    return MarkupSafe(U(text));
}

std::u16string ParDescription(const TParFormat& f)
{
    // Works on a copy without the style, which the callers report by name in a place of its own;
    // the caller's format keeps it.
    TParFormat shown = f;
    SetParAttrUndefined(shown, ppStyle);
    std::string text;
    DescribeFormat(nullptr, &shown, ", ", text, fdoNoBreakSpaces);
    return MarkupSafe(U(text));
}

// Gives a name ready for markup, the display name where there is one. A missing style list or an
// index outside it gives "?", for example index 5 in a list of five styles.
std::u16string StyleName(TDoc& doc, int32_t style)
{
    if (!doc.StyleList || style < 0 || style >= doc.StyleList->Count())
        return u"?";
    TStyle* s = doc.StyleList->Style(style);
    return MarkupSafe(s->DisplayName.empty() ? s->Name : s->DisplayName);
}

std::u16string LanguageName(int32_t language) { return MarkupSafe(GetLanguageName(language)); }

// Copies the ranges, so the links don't depend on a census fragment that a later reset may drop.
std::vector<TDocRange> RangesOf(const TCompoundFragment& f)
{
    std::vector<TDocRange> out;
    for (int i = 0; i < f.Count(); ++i)
        out.push_back(f.GetRange(i));
    return out;
}

// Characters a fragment covers, paragraph marks left out.
int64_t FragmentLength(TDoc& doc, const TCompoundFragment& f)
{
    int64_t n = 0;
    for (int i = 0; i < f.Count(); ++i) {
        const TDocRange& r = f.GetRange(i);
        if (r.Start.Par == r.End.Par) {
            // A range whose end lies before its start counts as nothing instead of reducing the
            // sum.
            n += std::max(0, r.End.Offset - r.Start.Offset);
            continue;
        }
        // Over several paragraphs this takes the rest of the first and the covered part of the
        // last, and the loop adds the whole ones between. With lengths 10, 5 and 8, a range from
        // offset 4 of the first to offset 3 of the third gives 6 + 3 + 5 = 14.
        n += std::max(0, doc.GetParLength(r.Start.Par) - r.Start.Offset) + r.End.Offset;
        for (int32_t p = r.Start.Par + 1; p < r.End.Par && p < doc.ParCount(); ++p)
            n += doc.GetParLength(p);
    }
    return n;
}

// Characters of text a fragment covers, without the paragraph marks it takes in.
int64_t TextLength(TDoc& doc, const TCompoundFragment& f)
{
    int64_t n = 0;
    for (int i = 0; i < f.Count(); ++i) {
        const TDocRange& r = f.GetRange(i);
        for (const auto [p, from, to] : ParPartsOf(doc, r)) {
            const TPar* par = doc.Par(p);
            const int32_t length = par->Length;
            // The closing mark is cut off when the paragraph has one. With length 6 including the
            // mark, the part from 2 to 6 counts min(6, 5) - 2 = 3, and the part from 5 to 6, the
            // mark alone, counts 0.
            const int32_t text = length > 0 && par->CharAt(length - 1) == chParMark ? length - 1 : length;
            n += std::max(0, std::min(to, text) - from);
        }
    }
    return n;
}

// The document's use of its styles, kept until its text or formats change.
struct TStyleUse {
    // False in a fresh entry, so that the first request counts the styles.
    bool Valid = false;
    std::vector<bool> Used;
};
std::unordered_map<const TDoc*, TStyleUse>& StyleUses()
{
    // Keyed by the document's address, so an entry has to go when its document closes; a later
    // document at the same address would otherwise find it.
    static std::unordered_map<const TDoc*, TStyleUse> uses;
    return uses;
}

// Tells for each style whether a paragraph of the document has it, whatever the report's scope is.
// The answer is counted once and kept until the entry is erased; the returned reference is good
// only until then.
const std::vector<bool>& UsedStyles(TDoc& doc)
{
    TStyleUse& use = StyleUses()[&doc];
    const int count = doc.StyleList ? doc.StyleList->Count() : 0;
    // The size check catches a style list that has grown or shrunk since the count, which would
    // make the indexes wrong.
    if (!use.Valid || int(use.Used.size()) != count) {
        use.Used.assign(size_t(count), false);
        for (int32_t p = 0; p < doc.ParCount(); ++p) {
            const int32_t s = GetParAttr(doc.Par(p)->Format, ppStyle);
            // A paragraph with an undefined or out-of-range style marks nothing.
            if (s >= 0 && s < count)
                use.Used[size_t(s)] = true;
        }
        use.Valid = true;
    }
    return use.Used;
}

// Writes the report for one scope from the census already gathered for the document. It keeps
// references to the scope fragment and the set of open lists, so it must not outlive them. The
// category methods append to the same string, whose content decides about separators, and register
// the ranges behind their keys in Links, which may be null.
class TReport {
public:
    TReport(TDoc& doc, int scope, const TCompoundFragment& fragment, bool directOnly, uint8_t expanded,
            const std::set<std::u16string>& open, TRevealLinks* links)
        : Doc(doc), Scope(scope), ScopeFragment(fragment), DirectOnly(directOnly), Expanded(expanded), Open(open),
          Links(links)
    {
    }
    void Build(std::u16string& out);

private:
    // One census entry on its way to a line. Entry is its index in the census. Style is the
    // paragraph style at its first range, used to group the direct formatting, and 0 in the full
    // report.
    struct TRun {
        int Entry;
        int32_t Kind, Value;
        int32_t Style;
    };
    // One bit for each category: with 0x05, categories 0 and 2 are open.
    bool Expand(int category) const { return Expanded & (1u << category); }
    void Header(std::u16string& out, int category)
    {
        AppendCategoryHeader(out, category, Text(RevealCategoryNames, size_t(category)), Expand(category));
    }
    // Stores the ranges under the key a link carries. Without this entry a click on the link would
    // find no ranges.
    void Remember(const std::u16string& key, const TCompoundFragment& f)
    {
        if (Links)
            Links->Fragments[key] = RangesOf(f);
    }
    // The toggle of a list of several ranges and, when open, one link per range.
    void Occurrences(std::u16string& out, const std::u16string& key, const TCompoundFragment& f, int32_t goId,
                     int32_t clearId, int32_t kind = 0);
    void Formatting(std::u16string& out, bool paragraphs);
    void RunLine(std::u16string& out, const TRun& run, bool paragraphs);
    void Styles(std::u16string& out);
    // The paragraph styles of the scope with where they apply: the census's,
    // or, when it leaves out what the styles give, read from the paragraphs.
    std::map<int32_t, const TCompoundFragment*> StyleFragments();
    // Holds the fragments that StyleFragments points to in the direct report, so those pointers
    // last until its next call.
    std::map<int32_t, TCompoundFragment> OwnStyleFragments;
    void UnusedStyles(std::u16string& out);
    void Languages(std::u16string& out);
    void Objects(std::u16string& out);
    void Fields(std::u16string& out);
    void BrokenLinks(std::u16string& out);

    TDoc& Doc;
    int Scope;
    const TCompoundFragment& ScopeFragment;
    bool DirectOnly;
    uint8_t Expanded;
    const std::set<std::u16string>& Open;
    TRevealLinks* Links;
};

// Registers the key's ranges first, even when no list is drawn, so callers needn't do it
// themselves. A single range gets no toggle, since the link on the line already covers it.
void TReport::Occurrences(std::u16string& out, const std::u16string& key, const TCompoundFragment& f, int32_t goId,
                          int32_t clearId, int32_t kind)
{
    Remember(key, f);
    if (f.Count() < 2)
        return;
    const bool open = Open.count(key) > 0;
    out += IconLink(open ? rlListOpen : rlListClosed, open ? GlyphOpen : GlyphClosed, key);
    if (!open)
        return;
    out += u"\r      ";
    for (int i = 0; i < f.Count(); ++i) {
        // Each range has a key of its own: the second range of "obj/4" is "obj/4#2". The whole
        // list keeps the plain key, which is also the one remembered in Open.
        const std::u16string one = key + u"#" + Num(i + 1);
        if (Links)
            Links->Fragments[one] = {f.GetRange(i)};
        if (i > 0)
            out += u' ';
        out += Link(rlOccurrence, Keyed(one, u"#" + Bold(Num(i + 1))));
        // An id of 0 leaves the icon out. The second icon also needs the direct report.
        if (goId)
            out += IconLink(goId, GlyphGo, one);
        if (clearId && DirectOnly)
            out += IconLink2(clearId, kind, GlyphFind, one);
    }
}

// Writes the line of one property value. The property is set alone in an otherwise undefined
// format, so the description names just that one.
void TReport::RunLine(std::u16string& out, const TRun& run, bool paragraphs)
{
    const int record = paragraphs ? rfParagraphs : rfCharacters;
    TCompoundFragment& f = CensusFragment(Doc, record, run.Entry);
    std::u16string description;
    if (paragraphs) {
        TParFormat pf;
        SetParFormatUndefined(pf);
        SetParAttr(pf, run.Kind, run.Value);
        // Indents and line spacing read as pairs.
        const TDocRange& first = f.GetRange(0);
        // The census entry holds one value, so its partner is read from the first paragraph of the
        // run.
        if (run.Kind == ppLeftIndent)
            CopyParAttr(pf, ppFirstIndent, Doc.Par(first.Start.Par)->Format);
        else if (run.Kind == ppLineSpacing)
            CopyParAttr(pf, ppLineMultiple, Doc.Par(first.Start.Par)->Format);
        description = ParDescription(pf);
    } else {
        TCharFormat cf;
        SetCharFormatUndefined(cf);
        cf[run.Kind] = run.Value;
        description = CharDescription(cf);
    }
    // Kind, value and style name the run: kind 4, value 24 and style 2 in characters give
    // "font/4/24/2". The key doesn't depend on the entry's position in the census, so an open list
    // stays open when the report is rebuilt.
    const std::u16string key =
        (paragraphs ? u"par/" : u"font/") + Num(run.Kind) + u"/" + Num(run.Value) + u"/" + Num(run.Style);
    out += char16_t(hbLineBreak);
    // At the caret the direct report gives the bare description, without a count, icons or a list.
    if (Scope == rsCaret && DirectOnly) {
        Remember(key, f);
        out += Link(paragraphs ? rlPar : rlFont, description) + u".";
        return;
    }
    out += Link(rlFragment, Keyed(key, Bold(Num(f.Count())) + u" " + FragmentWord(f.Count())));
    out += u" formatted with ";
    out += Link(paragraphs ? rlPar : rlFont, Keyed(key, description));
    if (DirectOnly) {
        out += IconLink2(paragraphs ? rlParRunFind : rlFontRunFind, run.Kind, GlyphFind, key);
        out += IconLink2(paragraphs ? rlParRunClear : rlFontRunClear, run.Kind, GlyphClear, key);
    }
    // Comes last, because it puts the toggle at the end of the line and an open list below it.
    Occurrences(out, key, f, paragraphs ? rlParOccurrenceFind : rlFontOccurrenceFind,
                paragraphs ? rlParOccurrenceClear : rlFontOccurrenceClear, run.Kind);
}

// Collects the census entries of one record and writes them in one of two ways. The full report
// joins the properties common to the scope in one sentence and lists the others line by line; the
// direct report groups the runs by paragraph style.
void TReport::Formatting(std::u16string& out, bool paragraphs)
{
    const int record = paragraphs ? rfParagraphs : rfCharacters;
    const int entries = CensusEntryCount(Doc, record);
    std::vector<TRun> runs;
    // Counts the entries of each property: a font size that occurs with two values counts 2, so
    // neither value can be common to the scope.
    std::vector<int> perKind(size_t(paragraphs ? int(ParPropCount) : int(CharPropCount)), 0);
    for (int e = 0; e < entries; ++e) {
        const int32_t kind = CensusKind(Doc, record, e);
        // The character style and the language have their own categories.
        if (!paragraphs && (kind == cpCharStyle || kind == cpLanguage))
            continue;
        if (paragraphs && kind == ppStyle)
            continue;
        const TDocRange& first = CensusFragment(Doc, record, e).GetRange(0);
        // Outside the direct report each run gets style 0, so the sort below goes by kind and
        // value alone.
        const int32_t style = DirectOnly ? GetParAttr(Doc.Par(first.Start.Par)->Format, ppStyle) : 0;
        runs.push_back({e, kind, CensusValue(Doc, record, e), style});
        ++perKind[size_t(kind)];
    }
    // Sorting by style first puts the runs of one style side by side, which the grouping loop
    // further down depends on.
    std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) {
        return a.Style != b.Style ? a.Style < b.Style : a.Kind != b.Kind ? a.Kind < b.Kind : a.Value < b.Value;
    });
    if (!DirectOnly) {
        // A property with one value over the scope is common to it.
        TCharFormat cf;
        SetCharFormatUndefined(cf);
        TParFormat pf;
        SetParFormatUndefined(pf);
        bool any = false;
        std::vector<TRun> partial;
        // The measure for "common": a run has to reach this length to hold over the whole scope.
        const int64_t scopeLength = FragmentLength(Doc, ScopeFragment);
        for (const TRun& r : runs) {
            // One value isn't enough, it must also cover the scope: a property with a single value
            // on 40 of 100 characters is listed as partial.
            if (perKind[size_t(r.Kind)] != 1 ||
                FragmentLength(Doc, CensusFragment(Doc, record, r.Entry)) < scopeLength) {
                partial.push_back(r);
                continue;
            }
            if (paragraphs) {
                // A common value that equals the default is dropped, so a scope with nothing but
                // defaults gets no sentence.
                if (GetParAttr(DefaultParFormat, r.Kind) == r.Value)
                    continue;
                SetParAttr(pf, r.Kind, r.Value);
            } else {
                if (DefaultCharFormat[r.Kind] == r.Value)
                    continue;
                cf[r.Kind] = r.Value;
            }
            any = true;
        }
        if (any) {
            std::u16string note;
            // Only a font common to the scope can stand in cf here, so the note about a missing
            // font belongs to the sentence below. A font without a name gets the shorter wording.
            if (!paragraphs && cf[cpFont] != Unset && !IsRegFontInstalled(cf[cpFont])) {
                const std::u16string name = MarkupSafe(DescribedFontName(cf[cpFont]));
                note = u" " + Colored(GuiColors().Emphasis, name.empty() ? std::u16string(u"(unavailable on this system)")
                                                                    : u"(the \"" + name +
                                                                          u"\" font is unavailable on this system)");
            }
            // Scope is the index into the texts, so their order has to follow the scope constants.
            out += Format(Text(RevealFormattedWithTexts, size_t(Scope)),
                          {int32_t(paragraphs ? rlCommonPar : rlCommonFont), paragraphs ? ParDescription(pf) : CharDescription(cf),
                           note});
        }
        for (const TRun& r : partial)
            RunLine(out, r, paragraphs);
        return;
    }
    if (runs.empty()) {
        out += char16_t(hbGreyToggle);
        out += paragraphs ? u"\rNo direct paragraph formatting. " : u"\rNo direct font formatting. ";
        out += Text(paragraphs ? RevealNoDirectParagraphTexts : RevealNoDirectFontTexts, size_t(Scope));
        return;
    }
    // Grouped by paragraph style, the groups' rows on alternating backgrounds.
    const std::map<int32_t, const TCompoundFragment*> styles = StyleFragments();
    int group = 0;
    // The loop has no step of its own: the inner loop moves i past the runs of this style. It
    // takes at least one, since style was read from runs[i], so the loop comes to an end.
    for (size_t i = 0; i < runs.size();) {
        const int32_t style = runs[i].Style;
        // The first group takes the alternate colour, the second the panel's, and so on by turns.
        const COLORREF back = group++ % 2 ? PanelColor() : AlternateRowColor();
        out += MarkupRowBack(back);
        out += u"\rThe ";
        const std::u16string styleKey = u"style/" + Num(style);
        out += Bold(Link(rlStyleGroup, Keyed(styleKey, StyleName(Doc, style))));
        out += u" " + Link(rlStyleGroup, Keyed(styleKey, u"paragraphs"));
        // Runs over every paragraph of the style come first, as its entire formatting.
        const auto found = styles.find(style);
        // The key is registered here once for the whole group, as both links of the heading carry
        // it.
        if (found != styles.end())
            Remember(styleKey, *found->second);
        // This is -1 when the style has no fragment and 0 when its paragraphs hold no text. The
        // test for more than 0 below puts the runs of both cases among the partial ones.
        const int64_t styleLength = found == styles.end() ? -1 : TextLength(Doc, *found->second);
        std::vector<TRun> entire, partial;
        // A run is entire when it covers as much text as the style's paragraphs in the scope: 120
        // of 120 characters is entire, 119 is partial. Paragraph marks are left out on both sides,
        // so a mark without the formatting doesn't make a run partial.
        for (; i < runs.size() && runs[i].Style == style; ++i)
            (styleLength > 0 && TextLength(Doc, CensusFragment(Doc, record, runs[i].Entry)) >= styleLength ? entire
                                                                                                            : partial)
                .push_back(runs[i]);
        if (entire.empty()) {
            out += u" include fragments with direct formatting:";
        } else {
            out += u" are " + Colored(GuiColors().Emphasis, u"entirely formatted") +
                   u" with the following direct formatting:";
            for (const TRun& r : entire)
                RunLine(out, r, paragraphs);
            if (!partial.empty())
                out += u"\r\rThe " + Bold(StyleName(Doc, style)) +
                       u" paragraphs are also partially formatted with the following direct formatting:";
        }
        for (const TRun& r : partial)
            RunLine(out, r, paragraphs);
        // The pair without a number closes the background opened at the head of the group.
        out += std::u16string(1, char16_t(hbBackColor)) + char16_t(hbBackColor);
    }
}

// Gives the fragments by style number in ascending order. In the full report the pointers lead
// into the census, in the direct one into OwnStyleFragments.
std::map<int32_t, const TCompoundFragment*> TReport::StyleFragments()
{
    std::map<int32_t, const TCompoundFragment*> out;
    if (!DirectOnly) {
        for (int e = 0; e < CensusEntryCount(Doc, rfParagraphs); ++e)
            if (CensusKind(Doc, rfParagraphs, e) == ppStyle)
                out[CensusValue(Doc, rfParagraphs, e)] = &CensusFragment(Doc, rfParagraphs, e);
        return out;
    }
    // This ends the life of the pointers from an earlier call.
    OwnStyleFragments.clear();
    for (int i = 0; i < ScopeFragment.Count(); ++i) {
        const TDocRange& r = ScopeFragment.GetRange(i);
        for (const auto [p, from, to] : ParPartsOf(Doc, r)) {
            // A range that ends at offset 0 of a further paragraph covers nothing there, so that
            // paragraph's style isn't reported. A range within one paragraph is kept even when
            // empty, which lets the caret in an empty paragraph still show its style.
            if (to <= from && r.Start.Par != r.End.Par)
                continue;
            TCompoundFragment& f = OwnStyleFragments[GetParAttr(Doc.Par(p)->Format, ppStyle)];
            TDocRange piece{};
            SetDocRange(p, from, p, to, piece);
            // A new or collapsed fragment takes the piece as its first range. After that, a piece
            // from offset 0 in the paragraph right after the last one extends that range, so
            // paragraphs 3, 4 and 5 of one style count as one fragment; a gap starts a new one.
            if (f.Count() == 0 || IsCollapsedFragment(&f))
                f.SetSingleRange(p, from, p, to);
            else if (TDocRange& last = f.GetRange(f.Count() - 1); last.End.Par == p - 1 && from == 0)
                last.End = piece.End;
            else
                f.InsertRange(f.Count(), piece);
        }
    }
    // The loop variable refers to the map's own element, and elements of a std::map don't move, so
    // the address stays good after the loop.
    for (const auto& [style, f] : OwnStyleFragments)
        out[style] = &f;
    return out;
}

void TReport::Styles(std::u16string& out)
{
    if (Scope == rsCaret) {
        // The caret's scope lies within one paragraph, so the first style found is the one to
        // name.
        const auto styles = StyleFragments();
        if (!styles.empty()) {
            out += u"\rThe text at the current cursor position is formatted with the ";
            out += Bold(FormatHyperLink2(rlStyle, styles.begin()->first, StyleName(Doc, styles.begin()->first)));
            out += u" style.";
        }
    } else {
        // Scopes numbered above rsSelection share its text, hence the cap on the index.
        out += Text(RevealIncludesTexts, size_t(std::min(Scope, int(rsSelection))));
        bool first = true;
        for (const auto& [style, f] : StyleFragments()) {
            const std::u16string key = u"style/" + Num(style);
            if (!first)
                out += char16_t(hbLineBreak);
            first = false;
            out += Link(rlFragment, Keyed(key, Bold(Num(f->Count())) + u" " + FragmentWord(f->Count())));
            out += u" " + FormatHyperLink2(rlCompareStyle, style, Keyed(key, StyleName(Doc, style)));
            // The zeros leave out the icons: the entries of this list are plain numbers.
            Occurrences(out, key, *f, 0, 0);
        }
    }
    // Written for each scope, since it concerns the document as a whole and not the fragment.
    UnusedStyles(out);
}

// Lists the styles that neither a paragraph nor a used derived style needs. When B is based on A
// and only B is applied, A counts as used, because deleting it would take away B's base.
void TReport::UnusedStyles(std::u16string& out)
{
    if (!Doc.StyleList)
        return;
    const std::vector<bool>& used = UsedStyles(Doc);
    std::vector<int> unused;
    for (int s = 0; s < Doc.StyleList->Count(); ++s) {
        if (used[size_t(s)])
            continue;
        // The list returned is for the caller to free, which the unique_ptr does on each pass.
        std::unique_ptr<TList> derived(Doc.StyleList->GetDerivedStyles(s, nullptr, true));
        bool inherited = false;
        for (int i = 0; i < derived->Count() && !inherited; ++i) {
            const int d = int(derived->Int(i));
            // Indexes are checked against the size of used before they are looked up.
            inherited = d >= 0 && d < int(used.size()) && used[size_t(d)];
        }
        if (!inherited)
            unused.push_back(s);
    }
    if (unused.empty())
        return;
    out += u"\r\r   ";
    // The header of its own category, without a separator before it.
    std::u16string header;
    // AppendCategoryHeader writes its separator when the string already has text, so the header is
    // built in an empty one and then joined.
    AppendCategoryHeader(header, 6, Text(RevealCategoryNames, 6), Expand(6));
    out += header;
    if (!Expand(6))
        return;
    for (size_t i = 0; i < unused.size(); ++i) {
        const std::u16string key = u"style/" + Num(unused[i]);
        if (i > 0)
            out += char16_t(hbLineBreak);
        out += FormatHyperLink2(rlUnusedStyle, unused[i], Keyed(key, StyleName(Doc, unused[i])));
        // Style 0 is listed but gets no delete link and isn't put among the marked styles.
        if (unused[i] != 0) {
            out += char16_t(hbNbsp) + FormatHyperLink2(rlDeleteUnusedStyle, unused[i], Keyed(key, Glyph(GlyphDelete)));
            // This list is what the link for deleting all unused styles hands to the DeleteStyles
            // hook. It holds the style's Name, which can differ from the display name in the text,
            // and it is filled only while the category is open.
            if (Links)
                Links->MarkedStyles.push_back(Doc.StyleList->Style(unused[i])->Name);
        }
    }
    // The link is left out when style 0 is the only unused one, as there would be nothing to
    // delete: {0} gives no link, {4} and {0, 4} do.
    if (!(unused.size() == 1 && unused[0] == 0))
        out += u"\r\r" + Link(rlDeleteAllUnusedStyles, u"Delete all unused styles");
}

// Writes one sentence when the census found a single language, and otherwise a line for each
// language, sorted by name. The names are looked up once beforehand, so the sort needs only the
// strings.
void TReport::Languages(std::u16string& out)
{
    struct TLang {
        std::u16string Name;
        int Entry;
        int32_t Id;
    };
    std::vector<TLang> langs;
    for (int e = 0; e < CensusEntryCount(Doc, rfCharacters); ++e)
        if (CensusKind(Doc, rfCharacters, e) == cpLanguage) {
            const int32_t id = CensusValue(Doc, rfCharacters, e);
            langs.push_back({LanguageName(id), e, id});
        }
    std::sort(langs.begin(), langs.end(), [](const TLang& a, const TLang& b) { return a.Name < b.Name; });
    auto caption = [](const TLang& l) {
        std::u16string name = l.Name;
        // No-break spaces hold a name of several words together on one line. This happens in a
        // copy, so the key made from Name keeps its ordinary spaces.
        std::replace(name.begin(), name.end(), u' ', char16_t(hbNbsp));
        // The glyph in front of the name tells that there is no spellchecker for this language.
        if (!GetSpellcheckManager().HasSpellchecker(l.Id))
            name = Glyph(GlyphWarning) + char16_t(hbNbsp) + name;
        return name;
    };
    if (langs.size() == 1) {
        out += Format(Text(RevealLanguageTexts, size_t(Scope)), {int32_t(rlLanguage), caption(langs[0])});
        return;
    }
    if (langs.empty())
        return;
    out += Text(RevealIncludesTexts, size_t(std::min(Scope, int(rsSelection))));
    for (const TLang& l : langs) {
        TCompoundFragment& f = CensusFragment(Doc, rfCharacters, l.Entry);
        const std::u16string key = u"lang/" + l.Name;
        out += char16_t(hbLineBreak);
        out += Link(rlFragment, Keyed(key, Bold(Num(f.Count())) + u" " + FragmentWord(f.Count())));
        out += u" associated with the " + Link(rlOneOfLanguages, Keyed(key, caption(l))) + u" language";
        Occurrences(out, key, f, rlLanguageOccurrence, 0);
    }
}

// The object kind of a census special character; -1 for none.
int ObjectKindOf(int32_t special)
{
    // The results are positions in RevealObjectKindNames and offsets from rlObjectKind, so a
    // number can't be changed here alone. 14 and 16 aren't given out: Objects fills those places
    // with shapes and tables from the census extras.
    switch (special) {
    case chSectionEnd: return 0;
    case scColumnBreak: return 1;
    case scPageBreak: return 2;
    case scLineBreak: return 3;
    case scTab: return 4;
    case scNoBreakSpace: return 5;
    case scNoBreakHyphen: return 6;
    case 0x2014: return 7;
    case 0x2013: return 8;
    case 0x2003: return 9;
    case 0x2002: return 10;
    case 0x2005: return 11;
    case scOptHyphen: return 12;
    case chObject: return 13;
    case CensusHorizontalRule: return 15;
    default: return -1;
    }
}

// Counts the special characters, shapes, tables, notes, hyperlinks and drop caps of the scope.
// Everything goes through the line helper, which also notes that something was written; if nothing
// was, a sentence says so at the end.
void TReport::Objects(std::u16string& out)
{
    const TCensusExtras& x = CensusExtrasOf(Doc);
    // A slot for each kind from 0 to 16; -1 means that the scope has none of it. This turns the
    // census order into the fixed order of the report.
    std::vector<int> entryOfKind(17, -1);
    for (int e = 0; e < CensusEntryCount(Doc, rfSpecials); ++e) {
        const int kind = ObjectKindOf(CensusKind(Doc, rfSpecials, e));
        if (kind >= 0)
            entryOfKind[size_t(kind)] = e;
    }
    bool any = false;
    // The key carries the objects of the line to the panel.
    auto line = [&](int32_t id, const std::u16string& key, const std::u16string& name, int count) {
        out += u"\r   " + Link(id, Keyed(key, name + u": " + Bold(Num(count))));
        any = true;
    };
    for (int kind = 0; kind <= 16; ++kind) {
        if (kind == 14) {
            if (x.Shapes.empty())
                continue;
            line(rlShapes, u"shapes", Text(RevealObjectKindNames, 14), int(x.Shapes.size()));
            // Shapes are known by number and not by range, so their list is written here instead
            // of by Occurrences, and Fragments gets no entry for them. The caption shows the
            // position, the key the shape: a third shape numbered 57 reads "#3" and carries
            // "shape/57".
            if (x.Shapes.size() > 1) {
                const bool open = Open.count(u"shapes") > 0;
                out += IconLink(open ? rlListOpen : rlListClosed, open ? GlyphOpen : GlyphClosed, u"shapes");
                if (open) {
                    out += u"\r      ";
                    for (size_t i = 0; i < x.Shapes.size(); ++i)
                        out += (i ? u" " : u"") + Link(rlShape, Keyed(u"shape/" + Num(x.Shapes[i]), u"#" + Bold(Num(int64_t(i) + 1))));
                }
            }
            continue;
        }
        if (kind == 16) {
            // The cast is there because IsCollapsedFragment takes a pointer to a non-const
            // fragment. A collapsed fragment means no tables, just as an empty one does.
            if (IsCollapsedFragment(const_cast<TCompoundFragment*>(&x.Tables)) || x.Tables.Count() == 0)
                continue;
            line(rlObjectKind + 16, u"obj/16", Text(RevealObjectKindNames, 16), x.Tables.Count());
            Occurrences(out, u"obj/16", x.Tables, 0, 0);
            continue;
        }
        const int e = entryOfKind[size_t(kind)];
        if (e < 0)
            continue;
        TCompoundFragment& f = CensusFragment(Doc, rfSpecials, e);
        line(rlObjectKind + kind, u"obj/" + Num(kind), Text(RevealObjectKindNames, size_t(kind)), f.Count());
        Occurrences(out, u"obj/" + Num(kind), f, 0, 0);
    }
    // Note references, hyperlinks and drop caps from the markers met.
    TCompoundFragment found[4];
    // The places in these arrays are 0 for footnotes, 1 for endnotes, 2 for hyperlinks and 3 for
    // drop caps; ids, keys and names below follow the same order.
    int counts[4] = {};
    for (int32_t handle : x.Fields) {
        TField* field = FieldOfHandle(handle);
        // A handle from the census need not lead to a field, so a null result is passed over.
        if (!field)
            continue;
        int k = -1;
        if (field->Kind == mkNoteRef)
            k = field->NoteKind == ntEndnote ? 1 : 0;
        else if (field->Kind == mkField && field->FieldType == ftHyperlink)
            k = 2;
        else if (field->Kind == mkDropCap)
            k = 3;
        if (k < 0)
            continue;
        const TDocRange& r = GetFieldRange(Doc, *field);
        // The first range sets the fragment up and later ones are added behind it, as with the
        // other fragments here.
        if (counts[k]++ == 0)
            found[k].SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
        else
            found[k].InsertRange(found[k].Count(), r);
    }
    // Hyperlinks get the id of their field type, the same one the Fields category gives them, so a
    // click is handled alike in both places. Their key differs, so the two lists open and close
    // separately.
    const int32_t ids[4] = {rlObjectKind + 17, rlObjectKind + 18, int32_t(rlFieldType) + int32_t(ftHyperlink), rlObjectKind + 20};
    const char16_t* keys[4] = {u"obj/17", u"obj/18", u"hlinks", u"obj/20"};
    for (int k : {0, 1, 2, 3}) {
        if (counts[k] == 0)
            continue;
        line(ids[k], keys[k], Text(RevealNoteObjectKindNames, size_t(k)), counts[k]);
        Occurrences(out, keys[k], found[k], 0, 0);
    }
    if (!any)
        out += Text(RevealNoObjectsTexts, size_t(Scope));
}

// Groups the fields of the scope by type, in ascending order of the type number. The header is
// written here and not in Build, because the category appears only when there are fields.
void TReport::Fields(std::u16string& out)
{
    const TCensusExtras& x = CensusExtrasOf(Doc);
    std::map<int, std::vector<TField*>> byType;
    for (int32_t handle : x.Fields)
        if (TField* field = FieldOfHandle(handle); field && field->Kind == mkField)
            byType[field->FieldType].push_back(field);
    if (byType.empty())
        return;
    Header(out, 5);
    if (!Expand(5))
        return;
    bool first = true;
    for (const auto& [type, fields] : byType) {
        if (!first)
            out += char16_t(hbLineBreak);
        first = false;
        const std::u16string key = u"fld/" + Num(type);
        out += Link(rlFieldType + type, Keyed(key, U(WordFieldTypeName(type)) + u": " + Bold(Num(int64_t(fields.size())))));
        // Joins the ranges of this type in one fragment, so that the line's link stands for all of
        // them and Occurrences can number them.
        TCompoundFragment f;
        for (size_t i = 0; i < fields.size(); ++i) {
            const TDocRange& r = GetFieldRange(Doc, *fields[i]);
            if (i == 0)
                f.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            else
                f.InsertRange(f.Count(), r);
        }
        Occurrences(out, key, f, 0, 0);
    }
}

// Lists the references the census found broken, as numbered links in one row. As with the fields,
// the header appears only when there is something to list.
void TReport::BrokenLinks(std::u16string& out)
{
    const TCensusExtras& x = CensusExtrasOf(Doc);
    std::vector<TField*> broken;
    for (int32_t handle : x.BrokenRefs)
        if (TField* field = FieldOfHandle(handle))
            broken.push_back(field);
    if (broken.empty())
        return;
    Header(out, 7);
    if (!Expand(7))
        return;
    for (size_t i = 0; i < broken.size(); ++i) {
        // The numbers count the fields that could still be found, from 1, so they run without gaps
        // even when a handle led nowhere.
        const std::u16string key = u"broken/" + Num(int64_t(i) + 1);
        if (Links)
            Links->Fragments[key] = {GetFieldRange(Doc, *broken[i])};
        out += (i ? u" " : u"") + Link(rlOccurrence, Keyed(key, u"#" + Bold(Num(int64_t(i) + 1))));
    }
}

void TReport::Build(std::u16string& out)
{
    FieldIndexOf(Doc);
    // These five show their header even when closed or empty. Categories 5 and 7 write their own
    // below, and 6 is written by Styles, so it can be seen only while category 2 is open.
    for (int category : {0, 1, 2, 3, 4}) {
        Header(out, category);
        if (!Expand(category))
            continue;
        switch (category) {
        case 0: Formatting(out, false); break;
        case 1: Formatting(out, true); break;
        case 2: Styles(out); break;
        case 3: Languages(out); break;
        default: Objects(out); break;
        }
    }
    Fields(out);
    BrokenLinks(out);
}

// ---- comparison ----------------------------------------------------------------------------

// Properties that take no part in a comparison.
void UndefineIgnored(TCharFormat& cf, TParFormat& pf)
{
    cf[cpCharStyle] = Unset;
    cf[cpLanguage] = Unset;
    // Relies on the property numbers from ppList to ppCollapsed forming one unbroken block.
    for (int i = ppList; i <= ppCollapsed; ++i)
        SetParAttrUndefined(pf, i);
}

// Must skip just the properties that UndefineIgnored clears. They are unset on purpose, and
// counting them would make each fragment look mixed.
bool HasMixedParts(const TCharFormat& cf, const TParFormat& pf)
{
    for (int i = 0; i < CharPropCount; ++i)
        if (i != cpCharStyle && i != cpLanguage && cf[i] == Unset)
            return true;
    for (int i = 0; i < ParPropCount; ++i)
        if ((i < ppList || i > ppCollapsed) && IsParAttrUndefined(pf, i))
            return true;
    return false;
}

std::u16string FragmentCaption(int i, bool withSpace)
{
    return (withSpace ? std::u16string(u"fragment") + char16_t(hbNbsp) : std::u16string(u"fragment ")) + Bold(u"#" + Num(i));
}

std::u16string CompareLink(int i, std::u16string_view caption)
{
    // The keys "cmp/1" and "cmp/2" get their ranges in BuildRevealOrCompareText, so the numbering
    // has to agree with it.
    return Link(rlFragment, Keyed(u"cmp/" + Num(i), caption));
}

// Writes the centred row of buttons. With close set there is just one; otherwise OK stands before
// Cancel, as a link when it can be used and as grey text without a link when it can't.
void AppendButtons(std::u16string& out, bool okActive, bool close)
{
    out += u"\r\r\r";
    out += char16_t(hbCentre);
    out += char16_t(hbLineBreak);
    out += char16_t(hbBold);
    if (!close) {
        const std::u16string ok = u"[    OK    ]";
        if (okActive)
            out += Link(rlOk, ok);
        else
            out += char16_t(hbGreyToggle) + ok + char16_t(hbGreyToggle);
        out += u"   ";
    }
    // Close and Cancel share one id, since both end the comparison and release its fragments.
    out += Link(rlCancel, close ? u"[  Close  ]" : u"[  Cancel  ]");
    out += char16_t(hbBold);
}

} // namespace

// Moves the ranges into the document as it is now, changing the fragment itself. False means that
// there is no paragraph or no range. True doesn't promise that text is left: a range that lay
// behind the end comes back inside the last paragraph, perhaps empty.
bool ClipFragmentToDocument(TDoc& doc, TCompoundFragment& fragment)
{
    const int32_t pars = doc.ParCount();
    if (pars <= 0 || fragment.Count() == 0)
        return false;
    auto clip = [&](TDocPos& p) {
        // The paragraph is put right first, because the limit of the offset is the length of the
        // paragraph finally used.
        p.Par = std::clamp(p.Par, int32_t(0), pars - 1);
        p.Offset = std::clamp(p.Offset, int32_t(0), doc.GetParLength(p.Par));
    };
    for (int i = 0; i < fragment.Count(); ++i) {
        TDocRange& r = fragment.GetRange(i);
        clip(r.Start);
        clip(r.End);
        // Clipping can turn a range round. In a document of ten paragraphs, 12:3 to 14:0 becomes
        // 9:3 to 9:0 when the last one is long enough, and the swap restores the order.
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
    }
    return true;
}

// Looks for the edited story among the three footers of each section by its handle. False means a
// header or that neither is being edited, so callers have to rule out the second case themselves.
bool EditingFooter(TDoc& doc)
{
    TField* edited = ViewOf(doc).EditedHeaderFooter;
    if (!edited)
        return false;
    for (int i = 0; i < doc.Sections->Count(); ++i)
        for (int k : {hfEvenFooter, hfFooter, hfFirstFooter})
            if (doc.Sections.At(i)->HeadersFooters[k] == edited->Handle)
                return true;
    return false;
}

// Chooses what the report covers: the whole document when asked for, else the selection, else the
// surroundings of the caret. It fails only for a selection made of nothing but row ends in the
// narrow scope, and then leaves scope and fragment as they were.
bool RevealScopeOf(TDoc& doc, bool wholeDocument, int& scope, TCompoundFragment& fragment)
{
    const bool rowEndsOnly = HasSelection(doc) && IsRowEndOnlySelection(doc);
    if (wholeDocument || !rowEndsOnly) {
        TDocRange r{};
        if (wholeDocument) {
            // While a header or footer is edited, the wide scope is that story and not the body.
            if (GetHeaderFooterRange(doc, r)) {
                scope = EditingFooter(doc) ? rsFooter : rsHeader;
            } else {
                const int32_t last = doc.StoryLastParagraph(stEndnotes);
                SetDocRange(0, 0, last, doc.GetParLength(last), r);
                scope = rsDocument;
            }
            fragment.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            return true;
        }
        if (HasSelection(doc)) {
            fragment.AssignRanges(SelectionOf(doc));
            scope = rsSelection;
            return true;
        }
        const TDocPos caret = doc.Caret;
        const int32_t length = doc.GetParLength(caret.Par);
        // Takes the character on each side of the caret, kept within the paragraph: with length
        // 10, offset 5 gives 4 to 6 and offset 0 gives 0 to 1. An empty paragraph gives 0 to 0.
        fragment.SetSingleRange(caret.Par, std::max(0, caret.Offset - 1), caret.Par, std::min(length, caret.Offset + 1));
        scope = rsCaret;
        return true;
    }
    return false;
}

bool GatherRevealData(TDoc& doc, const TCompoundFragment& fragment) { return CollectFormatting(doc, fragment); }

// Reduces each fragment to its common formatting, removes what both share and describes the rest,
// with a link that applies it to the other one. Both fragments are clipped in place and must hold
// at least one range. What was found is stored in links for the apply action.
std::u16string BuildFormatComparison(TDoc& doc, TCompoundFragment& first, TCompoundFragment& second,
                                     TRevealLinks* links)
{
    TCompoundFragment* fragments[2] = {&first, &second};
    TCharFormat cf[2];
    TParFormat pf[2];
    bool mixed[2];
    for (int i = 0; i < 2; ++i) {
        ClipFragmentToDocument(doc, *fragments[i]);
        const TDocRange& r = fragments[i]->GetRange(0);
        GetCommonCharFormat(doc, fragments[i], r, cf[i]);
        GetCommonParFormat(doc, fragments[i], r, pf[i]);
        // Clearing the ignored properties before the comparison keeps a difference in language or
        // lists from making two fragments count as different.
        UndefineIgnored(cf[i], pf[i]);
        mixed[i] = HasMixedParts(cf[i], pf[i]);
    }
    std::u16string out;
    if (SameCharFormat(cf[0], cf[1]) && SameParFormat(pf[0], pf[1])) {
        out += u"\rThe selected " + CompareLink(1, FragmentCaption(1, true)) + u" and " +
               CompareLink(2, FragmentCaption(2, true)) + u" are identically formatted.";
    } else {
        out += u"\r" + Bold(u"Formatting differences:");
        for (int i = 0; i < 2; ++i) {
            // Works on copies: the full formats are needed again for the other fragment's turn and
            // for restoring the pairs.
            TCharFormat c = cf[i];
            TParFormat p = pf[i];
            // Only what differs stays: with bold 12 point text against plain 12 point text, the
            // size goes and the weight remains.
            UndefineEqualCharProps(c, cf[1 - i]);
            UndefineEqualParProps(p, pf[1 - i]);
            // Indents and line spacing compare as pairs.
            for (auto [a, b] : {std::pair{ppLeftIndent, ppFirstIndent}, std::pair{ppLineSpacing, ppLineMultiple}})
                if (!IsParAttrUndefined(p, a) || !IsParAttrUndefined(p, b)) {
                    // When just one half of a pair differs, both are put back from the full
                    // format, so the description and the stored formats have the complete pair.
                    CopyParAttr(p, a, pf[i]);
                    CopyParAttr(p, b, pf[i]);
                }
            // Stored after the pairs are restored and before the texts are made, so that applying
            // works on the same properties the report describes.
            if (links) {
                links->ComparedChars[i] = c;
                links->ComparedPars[i] = p;
            }
            const std::u16string font = CharDescription(c), par = ParDescription(p);
            const std::u16string style = IsParAttrUndefined(p, ppStyle)
                                             ? std::u16string()
                                             : u"the \"" + StyleName(doc, GetParAttr(p, ppStyle)) + u"\" style";
            // This side may have nothing to describe although the other has, so it is passed over
            // by itself.
            if (font.empty() && par.empty() && style.empty())
                continue;
            std::u16string parts;
            auto join = [&parts](const std::u16string& s) {
                if (!parts.empty())
                    parts += u", ";
                parts += s;
            };
            if (!font.empty())
                join(Link(rlFont, font));
            if (!par.empty())
                join(Link(rlPar, par));
            if (!style.empty())
                join(Link(rlCompareStyle, style));
            out += u"\r\rThe " + CompareLink(i + 1, FragmentCaption(i + 1, false)) + u" is formatted with " + parts + u".";
            out += char16_t(hbIndent1);
            out += u"\r";
            // The argument is the source and the caption names the target: for i = 0 the link
            // carries 1 and reads "fragment #2".
            out += FormatHyperLink2(rlApplyFormatting, i + 1,
                                    Bold(Format(u"Apply the above formatting to the fragment #%d.", {2 - i})));
            out += char16_t(hbIndent2);
        }
    }
    if (mixed[0] && mixed[1])
        out += u"\r\rNote that both selected fragments include differently formatted subfragments.";
    else
        for (int i = 0; i < 2; ++i)
            if (mixed[i])
                out += u"\r\rNote that the selected " + CompareLink(i + 1, Format(u"fragment #%d", {i + 1})) +
                       u" includes differently formatted subfragments.";
    return out;
}

// Chooses the text by the state of the comparison: 1 asks for the first fragment, 2 for the
// second, 3 shows the result, and otherwise the report is built. The order in the last case is
// fixed: scope, census, then TReport, which reads the census.
std::u16string BuildRevealOrCompareText(TDoc& doc, const std::set<std::u16string>& open, TRevealLinks* links)
{
    TFormatComparison& c = FormatComparisonOf(doc);
    std::u16string out;
    if (c.State == 1 || c.State == 2) {
        if (c.State == 1) {
            out += u"\rPlease select the " + Bold(u"first fragment") +
                   u" in the document whose formatting you would like to compare, then click the " + Bold(u"OK") +
                   u" button below.";
        } else {
            // The document may have been edited since the fragment was recorded, so it is clipped
            // again before its ranges become a link.
            if (links && c.Fragments[0] && ClipFragmentToDocument(doc, *c.Fragments[0]))
                links->Fragments[u"cmp/1"] = RangesOf(*c.Fragments[0]);
            out += u"\rThe " + CompareLink(1, u"first selection fragment") +
                   u" has been recorded.\r\rPlease select the " + Bold(u"second fragment") +
                   u" in the document whose formatting you would like to compare to the previously selected "
                   u"fragment, then click the " +
                   Bold(u"OK") + u" button below.";
        }
        out += u"\r\rOr click the " + Bold(u"Cancel") + u" button below to cancel comparing formatting.";
        // OK is live only while there is a selection that holds more than row ends, since that is
        // what would be recorded.
        AppendButtons(out, HasSelection(doc) && !IsRowEndOnlySelection(doc), false);
        return out;
    }
    if (c.State == 3) {
        if (c.Fragments[0] && c.Fragments[1]) {
            out += BuildFormatComparison(doc, *c.Fragments[0], *c.Fragments[1], links);
            // Done after the comparison text, whose builder clips both fragments in place, so the
            // links get ranges that fit the document.
            if (links)
                for (int i = 0; i < 2; ++i)
                    links->Fragments[u"cmp/" + Num(i + 1)] = RangesOf(*c.Fragments[i]);
        }
        AppendButtons(out, false, true);
        return out;
    }
    const bool directOnly = CensusOptions.StyleRelative;
    int scope = rsCaret;
    TCompoundFragment fragment;
    // Without a scope there is nothing to gather, so a grey sentence replaces the report, its
    // check line included.
    if (!RevealScopeOf(doc, CensusOptions.WholeDocument, scope, fragment)) {
        out += char16_t(hbGreyToggle);
        out += u"The formatting information is unavailable because the selected fragment in the active document "
               u"contains only \"end of row\" characters.";
        out += char16_t(hbGreyToggle);
        return out;
    }
    GatherRevealData(doc, fragment);
    AppendCheckLine(out, rlDirectOnly, directOnly,
                    u"Report only direct formatting (i.e. the formatting that doesn't match the formatting of the "
                    u"corresponding paragraph styles)");
    const TGeneralOptions* g = LiveOptions().General;
    // Without general options 0xFF opens all the categories, 0 to 7.
    TReport(doc, scope, fragment, directOnly, g ? g->CBCats[1] : 0xFF, open, links).Build(out);
    return out;
}

// Rises with changes of text, formats and selection, and so decides whether the panel builds its
// text again. A document not seen before starts at 0.
std::unordered_map<const TDoc*, uint32_t>& Versions()
{
    static std::unordered_map<const TDoc*, uint32_t> versions;
    return versions;
}

uint32_t RevealVersion(TDoc& doc) { return Versions()[&doc]; }

// Rises with text and format changes only. A moved caret thus asks for a new report through the
// other counter, while the ranges of the present one remain usable for hovering and clicking.
std::unordered_map<const TDoc*, uint32_t>& ContentVersions()
{
    static std::unordered_map<const TDoc*, uint32_t> versions;
    return versions;
}

uint32_t RevealContentVersion(TDoc& doc) { return ContentVersions()[&doc]; }

// Raises both counters and drops the census together, so that no new report is built from old
// counts.
void NoteRevealChanged(TDoc& doc)
{
    ++Versions()[&doc];
    ++ContentVersions()[&doc];
    ResetCensus(doc);
}

// Ties the counters and caches to the document events. Each call subscribes the handlers anew, so
// one call is enough.
void InstallRevealReport()
{
    // Whole-document reports read the cached census: a change starts it anew.
    DocEvents.TextChanged.Subscribe([](TDoc& doc, const TDocRange&) {
        // The style use is dropped as well, since an edit can apply a style or remove its last
        // paragraph.
        StyleUses().erase(&doc);
        NoteRevealChanged(doc);
    });
    DocEvents.FormatsChanged.Subscribe([](TDoc& doc, uint32_t) {
        StyleUses().erase(&doc);
        NoteRevealChanged(doc);
    });
    // A new selection leaves the census and the style use alone, as neither text nor formats have
    // changed.
    DocEvents.SelectionChanged.Subscribe([](TDoc& doc) { ++Versions()[&doc]; });
    // The maps are keyed by address, so the entries go with the document; another one created at
    // that address starts afresh.
    DocEvents.Closing.Subscribe([](TDoc& doc) {
        StyleUses().erase(&doc);
        Versions().erase(&doc);
        ContentVersions().erase(&doc);
    });
}
