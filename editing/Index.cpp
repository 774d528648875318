/*
 * Builds a document's index from its entry fields, and locks or unlocks ranges of text. BuildIndex
 * gathers the entries with their pages and starts a registered operation, whose main step, Build,
 * filters, sorts and groups them, writes styled paragraphs and puts an INDEX field over them. A
 * second step then paginates again and, if entries changed page, runs another round chained to the
 * first, up to a limit. RegisterIndexOperations has to run before BuildIndex or LockSelection,
 * since both only start operations registered there. The collators are the one state kept between
 * calls.
 */
#include "editing/Index.h"

#include <algorithm>
#include <map>
#include <memory>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoStyleRecords.h"
#include "document/UndoText.h"
#include "editing/Bookmarks.h"
#include "editing/BookmarksInternal.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Format.h"
#include "editing/OpsCommon.h"
#include "editing/Sections.h"
#include "editing/StyleImport.h"
#include "editing/StylesLists.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Lists.h"
#include "foundation/NameTables.h"
#include "foundation/Utils.h"

using namespace bookmarks;
using editops::At;

namespace {

constexpr int BuiltInIndex1 = bsIndex1;
constexpr int BuiltInIndexHeading = bsIndexHeading;
constexpr int32_t ErrorColor = 0x0000C0;
constexpr int PrimaryEnglish = 9, PrimaryFrench = 12;

// ---- collation -------------------------------------------------------------------------------

struct TCollatorClose {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// Opens one collator per language id and keeps it for later calls. A failed open is cached as
// null, so it is not tried again; callers must accept null, as CompareLevelText does.
UCollator* CollatorOf(int32_t language)
{
    static std::map<int32_t, std::unique_ptr<UCollator, TCollatorClose>> cache;
    auto it = cache.find(language);
    if (it == cache.end()) {
        std::string name = language ? LocaleIdToName(language) : std::string();
        std::replace(name.begin(), name.end(), '-', '_');
        // A name that does not start with a lower-case ASCII letter is dropped, and the collator
        // is then opened without a language of its own.
        if (!name.empty() && (name[0] < 'a' || name[0] > 'z'))
            name.clear();
        UErrorCode e = U_ZERO_ERROR;
        UCollator* c = ucol_open(name.empty() ? "" : name.c_str(), &e);
        it = cache.emplace(language, std::unique_ptr<UCollator, TCollatorClose>(U_FAILURE(e) ? nullptr : c)).first;
    }
    return it->second.get();
}

// The collator decides first, and texts it calls equal are ordered by their UTF-16 code units. So
// 0 comes back only for identical strings, which Build needs to have equal entries stand side by
// side after its sort.
int CompareLevelText(UCollator* c, std::u16string_view a, std::u16string_view b)
{
    if (c) {
        const UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                                reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
        if (r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    const int u = a.compare(b);
    return u < 0 ? -1 : u > 0 ? 1 : 0;
}

std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        c = char16_t(u_tolower(c));
    return s;
}

// The first letter upper-cased and without its accents.
char16_t HeadingLetter(const std::u16string& text)
{
    if (text.empty())
        return 0;
    // For "élan" the letter becomes É, which decomposes into E and a combining accent, and the
    // first of the two is kept. A letter without a decomposition stays as upper-cased.
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(e);
    char16_t c = char16_t(u_toupper(text[0]));
    if (nfd && U_SUCCESS(e)) {
        icu::UnicodeString d;
        if (nfd->getDecomposition(c, d) && d.length() > 0)
            c = d.charAt(0);
    }
    return c;
}

// ---- the index's paragraphs ------------------------------------------------------------------

struct TSpan {
    // Half-open range in UTF-16 units, counted from the start of the text the span belongs to, not
    // from the start of the document's paragraph.
    int32_t From, To;
    int Prop;
    int32_t Value;
};

struct TIndexPar {
    // 0 stands for no index style: Build then uses Normal, as for the message that no entries were
    // found.
    int BuiltIn;
    std::u16string Text;
    std::vector<TSpan> Spans;
    bool Tab = false; // a right tab for the page numbers
};

// One reference of an entry. Start and End are zero-based page indexes, equal for a single page.
// At is the place of the entry field, even when the pages come from a bookmark; it orders equal
// ranges and picks the section whose numbering is used.
struct TPageRec {
    int32_t Start, End;
    TDocPos At;
    uint8_t Bold, Italic;
};

// The entries that share one text, its levels parted by colons as in "Fruit:Apple". Pages and
// CrossRefs are gathered first; BuildPageText then turns them into PageText and PageSpans, which
// the two writers read.
struct TGroup {
    std::u16string Text;
    std::vector<TPageRec> Pages;
    std::vector<std::pair<std::u16string, std::vector<TSpan>>> CrossRefs;
    std::u16string PageText;
    std::vector<TSpan> PageSpans;
};

using TEntryIn = TIndexEntryPage;

std::u16string PageNumberText(TDoc& doc, int32_t pageIndex, int32_t par)
{
    TSection* s = SectionOfParagraph(doc, par);
    return NumberToText(PageNumberInSection(doc, pageIndex, par), s ? s->PageNumberFormat : 0);
}

void Append(std::u16string& text, std::vector<TSpan>& spans, const std::u16string& add, const std::vector<TSpan>& addSpans)
{
    // The length before the text is added shifts the spans: onto "Apple, " (7 units) a span from 0
    // to 1 lands at 7 to 8.
    const int32_t base = int32_t(text.size());
    for (TSpan s : addSpans)
        spans.push_back({s.From + base, s.To + base, s.Prop, s.Value});
    text += add;
}

// Turns the references into the printed tail of the entry, pages first and cross-references after.
// Page indexes 3-3, 1-4, 1-1 and 3-3 sort to 1-1, 1-4, 3-3, 3-3, lose the repeat and, where pages
// are numbered plainly from 1, give "2, 2-5, 4".
void BuildPageText(TDoc& doc, TGroup& g)
{
    std::sort(g.Pages.begin(), g.Pages.end(), [](const TPageRec& a, const TPageRec& b) {
        if (a.Start != b.Start)
            return a.Start < b.Start;
        if (a.End != b.End)
            return a.End < b.End;
        return CompareDocPos(a.At, b.At) < 0;
    });
    // Ranges equal at both ends are neighbours after the sort, so comparing with the last one kept
    // is enough. The earliest in the document survives, and its bold and italic decide how the
    // number looks.
    std::vector<TPageRec> kept;
    for (const TPageRec& r : g.Pages)
        if (kept.empty() || kept.back().Start != r.Start || kept.back().End != r.End)
            kept.push_back(r);
    for (const TPageRec& r : kept) {
        if (!g.PageText.empty())
            g.PageText += u", ";
        std::u16string n = PageNumberText(doc, r.Start, r.At.Par);
        if (r.End != r.Start)
            n += u"-" + PageNumberText(doc, r.End, r.At.Par);
        // Measured after the separator is added, so bold and italic cover the number or range but
        // not the comma before it.
        const int32_t from = int32_t(g.PageText.size()), to = from + int32_t(n.size());
        if (r.Bold)
            g.PageSpans.push_back({from, to, cpBold, 1});
        if (r.Italic)
            g.PageSpans.push_back({from, to, cpItalic, 1});
        g.PageText += n;
    }
    std::sort(g.CrossRefs.begin(), g.CrossRefs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, spans] : g.CrossRefs) {
        if (!g.PageText.empty())
            g.PageText += u". ";
        Append(g.PageText, g.PageSpans, text, spans);
    }
}

struct TIndexBuild {
    TDoc& Doc;
    TIndexOptions O;
    bool French = false;
    std::vector<TIndexPar> Pars;
    int Depth = 0;
};

// Puts groups with the same first level into one paragraph: "Apple" on page 1, "Apple:Green" on 2
// and "Apple:Red" on 3 become "Apple, 1; Green, 2; Red, 3". It looks only at neighbours, so the
// groups must come sorted.
void WriteRunIn(TIndexBuild& b, const std::vector<TGroup>& groups)
{
    for (size_t i = 0; i < groups.size();) {
        std::u16string key = groups[i].Text + (b.French ? u" " : u"") + u":";
        // Cut after its first colon, the key for "Apple:Green" is "Apple:". The colon keeps
        // "Apples" from being taken in as well.
        key.resize(key.find(u':') + 1);
        TIndexPar par{BuiltInIndex1, {}, {}, false};
        size_t j = i;
        // The first group is taken whatever the key says, so each pass moves on by at least one
        // group.
        for (; j < groups.size() && (j == i || (groups[j].Text + u":").rfind(key, 0) == 0); ++j) {
            const std::vector<std::u16string> parts = SplitAt(groups[j].Text, u":");
            if (j == i) {
                par.Text = parts[0];
                for (size_t k = 1; k < parts.size(); ++k)
                    par.Text += (b.French ? u" : " : u": ") + parts[k];
            } else
                for (size_t k = 1; k < parts.size(); ++k)
                    par.Text += u"; " + parts[k];
            if (!groups[j].PageText.empty()) {
                par.Text += u", ";
                Append(par.Text, par.Spans, groups[j].PageText, groups[j].PageSpans);
            }
        }
        b.Pars.push_back(std::move(par));
        i = j;
    }
}

// Gives each level its own paragraph in the style of its depth, leaving out the leading levels the
// group before already wrote. After "Fruit:Apple", the group "Fruit:Pear" adds only "Pear", in the
// second level's style.
void WriteIndented(TIndexBuild& b, const std::vector<TGroup>& groups)
{
    std::vector<std::u16string> previous;
    for (const TGroup& g : groups) {
        const std::vector<std::u16string> parts = SplitAt(g.Text, u":");
        size_t k = 0;
        // Stops short of the last level even if it matches, so the page numbers have a paragraph
        // to go to.
        while (k + 1 < parts.size() && k < previous.size() && parts[k] == previous[k])
            ++k;
        for (; k < parts.size(); ++k) {
            // k counts from 0 and is held at 8, so levels past the ninth share the ninth style.
            TIndexPar par{BuiltInIndex1 + int(std::min<size_t>(k, 8)), parts[k], {}, false};
            if (k + 1 == parts.size() && !g.PageText.empty()) {
                par.Tab = b.O.TabSeparator != 0;
                par.Text += par.Tab ? u"\t" : u", ";
                Append(par.Text, par.Spans, g.PageText, g.PageSpans);
            }
            b.Pars.push_back(std::move(par));
        }
        previous = parts;
    }
}

// Where the page numbers' right tab goes: the inner width of the table
// cell, else the width of the (first) column the index will stand in.
int32_t AvailableWidth(TDoc& doc, int32_t par, int32_t columns)
{
    if (ParInTable(doc, par)) {
        int32_t left = 0, right = 0;
        GetCellBounds(doc, par, left, right);
        const TTableRow* row = GetRowData(doc, par);
        const int32_t cell = GetCellIndex(doc, par);
        // Without usable cell bounds or a valid cell index, the width comes from the page and
        // columns below.
        if (row && left != NoCellBound && cell >= 0 && cell < MaxTableCells) {
            auto padding = [](int32_t own, int32_t rowDefault) {
                return own != PropUndefined ? own : rowDefault != PropUndefined ? rowDefault : 0;
            };
            return std::max(right - left - padding(row->Cells[cell].PaddingLeft, row->PaddingLeft) -
                                padding(row->Cells[cell].PaddingRight, row->PaddingRight),
                            0);
        }
    }
    TSection* setup = PageSetupSectionOf(doc, par);
    TSection* own = SectionOfParagraph(doc, par);
    if (!setup || !own)
        return 9360;
    const TPageSetup& ps = setup->PageSetup;
    // Works on a copy: the width is needed before the index's own section exists, so its columns
    // are tried out here without touching the current section.
    TSectionFormat f = own->Format;
    if (columns > 0) {
        f.ColumnCount = columns;
        f.EqualWidth = 1;
    }
    if (f.ColumnCount <= 1)
        return ps.Width - ps.LeftMargin - ps.RightMargin;
    TColumnRec first{};
    GetColumnGeometry(f, ps, 0, first);
    return first.Width;
}

// Every index style of levels 1..levels gets one right tab at the width.
void SetIndexStyleTabs(TDoc& doc, int levels, int32_t width, int leader)
{
    auto request = std::make_unique<TFormatStyleListInfo>(&doc);
    TTabTable tabs;
    AddTabStop(tabs, width, tkRight, leader);
    const int32_t table = TabManager().FindOrAdd(tabs);
    bool any = false;
    for (int k = 0; k < levels; ++k) {
        // A style that is not found is skipped, which is why Build calls EnsureBuiltInStyle for
        // these levels beforehand.
        const int s = FindBuiltInStyle(*request->Styles, BuiltInIndex1 + k);
        if (s < 0)
            continue;
        SetParAttr(request->Styles->Style(s)->ParFormat, ppTabs, table);
        request->MarkStyleChanged(s);
        any = true;
    }
    // The Styles panel's remembered choice may name a style that just changed.
    doc.PanelStyle.clear();
    if (!any)
        return;
    doc.PushFlagOn(dfKeepView);
    // Ownership of the request is given up here; on the early return above, the unique_ptr still
    // frees it.
    ApplyStyleListChanges(doc, nullptr, nullptr, request.release());
    doc.PopFlag();
}

// The index's own section: the one its paragraphs now stand in gets the
// columns, equal widths.
void GiveIndexColumns(TDoc& doc, int32_t par, int32_t columns)
{
    // The section breaks have just been inserted, so the ranges are brought up to date before the
    // section is looked up by paragraph.
    UpdateSectionRanges(doc);
    TSection* s = SectionOfParagraph(doc, par);
    if (!s)
        return;
    TSectionFormat f = s->Format;
    f.ColumnCount = columns;
    f.EqualWidth = 1;
    TDocRange r{};
    SetDocRange(s->FirstPar, 0, s->LastPar, 0, r);
    SetSectionFormats(doc, r, f);
}

// The order of steps matters. Pages are turned into text while the old index and the layout still
// stand; then the old index is deleted, the styles are readied, the new text goes in as one
// insertion, and formats, columns and the field marker follow once the paragraphs are in place.
void Build(TDoc& doc, const std::u16string& instruction, const std::vector<TEntryIn>& entries)
{
    // 1. Where the index goes; an INDEX field there is replaced.
    TDocPos pos = CaretOf(doc);
    if (HasSelection(doc)) {
        const TDocRange r = SelectionRanges(doc).GetRange(0);
        pos = CompareDocPos(r.Start, r.End) <= 0 ? r.Start : r.End;
    }
    // Keeps the position before the paragraph's closing mark: in a paragraph of length 6, offset 6
    // becomes 5.
    pos.Offset = std::min(pos.Offset, std::max(doc.GetParLength(pos.Par) - 1, 0));
    RebuildFieldIndex(doc);
    TDocRange oldRange{};
    // An index found around the position makes its own start the insertion point, so the table
    // test and the default language below are taken there.
    TField* old = FindEnclosingField(doc, pos, &oldRange, TFieldTypeSet{}, ftIndex, mkField);
    if (old)
        pos = oldRange.Start;
    // 2. Options; the language of the position when none is given.
    const bool inTable = ParInTable(doc, pos.Par);
    TIndexBuild b{doc, {}, false, {}, 0};
    ParseIndexInstruction(instruction, b.O, UserDefaultLanguage());
    if (b.O.Language == 0)
        b.O.Language = doc.Par(pos.Par)->LanguageAt(pos.Offset);
    // The low ten bits of a Windows language id are the primary language: 0x080C, Belgian French,
    // gives 0x0C, which is 12.
    b.French = (b.O.Language & 0x3FF) == PrimaryFrench;
    const bool english = (b.O.Language & 0x3FF) == PrimaryEnglish;
    // 3-4. The entries taken, by type and bookmark.
    TField* within = b.O.Bookmark.empty() ? nullptr : FindBookmark(doc, b.O.Bookmark);
    // Case does not matter, and the type "i." counts as no type, so entries marked either way go
    // into an index without a type.
    auto typeKey = [](std::u16string t) {
        t = Lower(t);
        return t == u"i." ? std::u16string() : t;
    };
    const std::u16string indexType = typeKey(b.O.EntryType);
    struct TTaken {
        std::u16string Text;
        TXEOptions O;
        TEntryIn In;
    };
    std::vector<TTaken> taken;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        TXEOptions xo;
        ParseXeInstruction(it->Field->Text, xo);
        if (typeKey(xo.EntryType) != indexType)
            continue;
        // The bookmark's range is half-open: an entry at its start is in, one at its end is out.
        if (within && (CompareDocPos(it->Field->Range.Start, within->Range.Start) < 0 ||
                       CompareDocPos(it->Field->Range.Start, within->Range.End) >= 0))
            continue;
        // Stray colons would make empty levels, so "Fruit::Apple:" becomes "Fruit:Apple". A text
        // of just one colon ends up empty and is left out.
        std::u16string text = xo.EntryText;
        for (size_t k = text.find(u"::"); k != std::u16string::npos; k = text.find(u"::", k + 1))
            text.replace(k, 2, u":");
        while (!text.empty() && text.front() == u':')
            text.erase(text.begin());
        while (!text.empty() && text.back() == u':')
            text.pop_back();
        if (text.empty())
            continue;
        // Depth is the largest number of colons, so "Fruit:Apple:Red" gives 2. A run-in index uses
        // only the first level's style and leaves it at 0.
        if (!b.O.RunIn)
            b.Depth = std::max(b.Depth, int(std::count(text.begin(), text.end(), u':')));
        taken.push_back({text, xo, *it});
    }
    // 5. Sorted level by level in the language's collation.
    UCollator* coll = CollatorOf(b.O.Language);
    // The comparison gives 0 only for the same text, so the grouping below can rely on equal texts
    // being neighbours.
    std::stable_sort(taken.begin(), taken.end(), [&](const TTaken& x, const TTaken& y) {
        return CompareIndexTexts(b.O.Language, x.Text, y.Text) < 0;
    });
    (void)coll;
    // 6. Groups of equal texts.
    std::vector<TGroup> groups;
    for (size_t i = 0; i < taken.size();) {
        TGroup g;
        g.Text = taken[i].Text;
        size_t j = i;
        for (; j < taken.size() && taken[j].Text == g.Text; ++j) {
            const TTaken& t = taken[j];
            if (!t.O.CrossReference.empty()) {
                std::u16string x = t.O.CrossReference;
                std::vector<TSpan> spans;
                // The leading word turns italic only when it fits the index's language: "See"
                // covers 0 to 3, "Voir" 0 to 4.
                const bool see = english && x.rfind(u"See ", 0) == 0;
                const bool voir = b.French && x.rfind(u"Voir ", 0) == 0;
                if (see || voir)
                    spans.push_back({0, see ? 3 : 4, cpItalic, 1});
                if (std::none_of(g.CrossRefs.begin(), g.CrossRefs.end(), [&](const auto& c) { return c.first == x; }))
                    g.CrossRefs.emplace_back(x, spans);
                continue;
            }
            const TDocPos at = t.In.Field->Range.Start;
            // A bookmark turns the entry into a page range, from the page of the bookmark's start
            // to that of its end. If it can't be found, a message joins the cross-references and
            // so prints after the page numbers.
            if (!t.O.Bookmark.empty()) {
                TField* bm = FindBookmark(doc, t.O.Bookmark);
                if (!bm) {
                    const std::u16string err = u"Error: invalid bookmark \"" + t.O.Bookmark + u"\" in entry on page " +
                                               NumberToText(t.In.Page + 1, 0) + u"!";
                    const int32_t n = int32_t(err.size());
                    g.CrossRefs.emplace_back(err, std::vector<TSpan>{{0, n, cpBold, 1}, {0, n, cpColor, ErrorColor}});
                    continue;
                }
                g.Pages.push_back({std::max(PageIndexOfPos(doc, bm->Range.Start), 0), std::max(PageIndexOfPos(doc, bm->Range.End), 0),
                                   at, t.O.Bold, t.O.Italic});
            } else
                g.Pages.push_back({t.In.Page, t.In.Page, at, t.O.Bold, t.O.Italic});
        }
        BuildPageText(doc, g);
        groups.push_back(std::move(g));
        i = j;
    }
    // 7. The old index goes.
    if (old) {
        // The range is read before the marker is removed, as it is taken from the field.
        const TDocRange r = GetFieldRange(doc, *old);
        RemoveFieldMarker(doc, old);
        // Deleting up to the start of the next paragraph in the same story takes the last
        // paragraph's mark along; for an index with its own columns, that paragraph is the closing
        // section break. At the story's end the final mark stays.
        const TDocPos to = r.End.Par + 1 < doc.ParCount() && doc.StoryOfParagraph(r.End.Par + 1) == doc.StoryOfParagraph(r.End.Par)
                               ? At(r.End.Par + 1, 0)
                               : At(r.End.Par, doc.GetParLength(r.End.Par) - 1);
        DeleteFragments(doc, nullptr, At(r.Start.Par, r.Start.Offset), 0, to);
        pos = r.Start;
    }
    // 9. The paragraphs.
    char16_t letter = 0;
    if (groups.empty()) {
        // The message takes the index's place and gets the same field over it, so a later build
        // finds and replaces it.
        const std::u16string none = u"No index entries found.";
        const int32_t n = int32_t(none.size());
        b.Pars.push_back({0, none, {{0, n, cpBold, 1}, {0, n, cpColor, ErrorColor}}, false});
    } else {
        // A run of entries under one heading letter (an empty run writes nothing).
        auto write = [&](const std::vector<TGroup>& run) {
            if (b.O.RunIn)
                WriteRunIn(b, run);
            else
                WriteIndented(b, run);
        };
        std::vector<TGroup> run;
        for (TGroup& g : groups) {
            // Read before the group is moved into the run below. Accents are dropped, so "élan"
            // and "end" share the heading E.
            const char16_t l = HeadingLetter(g.Text);
            if (b.O.Headings && l != letter) {
                write(run);
                run.clear();
                b.Pars.push_back({BuiltInIndexHeading, std::u16string(1, l), {}, false});
                letter = l;
            }
            run.push_back(std::move(g));
        }
        write(run);
    }
    // 8. The styles the index uses.
    const bool hasEntries = !groups.empty();
    // A Depth of 2 needs three styles; 8 or more needs all nine.
    const int levels = std::min(8, b.Depth) + 1;
    if (hasEntries) {
        for (int k = 0; k < levels; ++k)
            EnsureBuiltInStyle(doc, BuiltInIndex1 + k);
        if (b.O.Headings)
            EnsureBuiltInStyle(doc, BuiltInIndexHeading);
    }
    // Section breaks go in only around real entries and outside tables; otherwise the column count
    // is left unused.
    const bool columnSection = hasEntries && b.O.Columns > 0 && !inTable;
    if (hasEntries && !b.O.RunIn && b.O.TabSeparator)
        SetIndexStyleTabs(doc, levels, AvailableWidth(doc, pos.Par, columnSection ? b.O.Columns : 0),
                          std::clamp<int>(b.O.Level, 0, 3));
    // 9. One insertion: [section break] the paragraphs [section break].
    TMemory all;
    auto addText = [&all](const std::u16string& t) {
        for (char16_t c : t)
            all.AddWord(uint16_t(c));
    };
    if (columnSection)
        AddSectionBreakText(all, 0);
    for (const TIndexPar& p : b.Pars)
        addText(p.Text + u"\r");
    if (columnSection)
        AddSectionBreakText(all, 0);
    doc.PushFlagOn(dfKeepTypingLanguage);
    InsertPlainText(doc, TPlainText(all), pos, 0);
    doc.PopFlag();
    // The opening break ends the paragraph at pos, so the index starts one later. With pos in
    // paragraph 5 and three index paragraphs, the break closes 5, the index fills 6 to 8 and the
    // closing break is 9.
    const int32_t first = pos.Par + (columnSection ? 1 : 0);
    const int32_t normal = std::max(EnsureBuiltInStyle(doc, bsNormal), 0);
    auto normalFormats = [&](int32_t par) {
        TDocRange r{};
        SetDocRange(par, 0, par, doc.GetParLength(par), r);
        ApplyStyle(doc, nullptr, &r, nullptr, nullptr, true, normal);
        ResetToStyleFormat(doc, nullptr, &r, true);
    };
    for (size_t i = 0; i < b.Pars.size(); ++i) {
        const TIndexPar& p = b.Pars[i];
        const int32_t par = first + int32_t(i);
        // Built inside a paragraph, the first one's text follows what stood before the caret.
        const int32_t from = i == 0 && !columnSection ? pos.Offset : 0;
        const int32_t style = p.BuiltIn ? std::max(EnsureBuiltInStyle(doc, p.BuiltIn), 0) : normal;
        TDocRange r{};
        SetDocRange(par, from, par, from + int32_t(p.Text.size()), r);
        // Style and reset come first; the language and the spans are then laid over them as direct
        // formats.
        ApplyStyle(doc, nullptr, &r, nullptr, nullptr, true, style);
        ResetToStyleFormat(doc, nullptr, &r, true);
        if (b.O.Language) {
            TCharFormat lang;
            SetCharFormatUndefined(lang);
            lang[cpLanguage] = b.O.Language;
            if (!p.Text.empty())
                ExecuteRecord(&doc, new TFormatFontOperation(&doc, r.Start, r.End, lang));
        }
        // Spans count from the index text, so from moves them past whatever stood before the caret
        // in the first paragraph.
        for (const TSpan& s : p.Spans) {
            TCharFormat f;
            SetCharFormatUndefined(f);
            f[s.Prop] = s.Value;
            ExecuteRecord(&doc, new TFormatFontOperation(&doc, At(par, from + s.From), At(par, from + s.To), f));
        }
    }
    int32_t last = first + int32_t(b.Pars.size()) - 1;
    TDocPos end = At(last, doc.GetParLength(last) - 1);
    if (columnSection) {
        // The paragraph the first break ends keeps its text; the break and
        // the closing break paragraph take Normal's formats.
        normalFormats(last + 1);
        if (pos.Offset == 0)
            normalFormats(pos.Par);
        GiveIndexColumns(doc, first, b.O.Columns);
        // The field reaches into the closing break's paragraph, so that replacing the index later
        // removes both breaks with it instead of piling up sections.
        ++last;
        end = At(last, 0);
    }
    TField* index = NewFieldOfType(ftIndex);
    index->Text = instruction;
    NewMarkerOver(doc, index, pos, 0, end, AfterAllMarkers);
    CaretOf(doc) = end;
    ResetPostActionSelection(doc);
    SetPostActionCaret(doc, CaretOf(doc));
}

// ---- the dispatcher's part --------------------------------------------------------------------

std::vector<TEntryIn> CurrentEntries(TDoc& doc)
{
    // The page lookups below need a finished layout, so the whole document is paginated first.
    PaginateWhole(doc);
    RebuildIndexEntryList(doc);
    const TList& list = IndexEntriesOf(doc);
    std::vector<TEntryIn> out;
    for (int i = 0; i < list.Count(); ++i) {
        TField* f = list.Obj<TField>(i);
        out.push_back({f, std::max(PageIndexOfPos(doc, f->Range.Start), 0)});
    }
    // Ordered by field address, not by place in the document, so the lists of two rounds can be
    // compared item by item. Build sorts by text itself.
    std::sort(out.begin(), out.end(), [](const TEntryIn& a, const TEntryIn& b) { return a.Field < b.Field; });
    return out;
}

// The arguments hold only pointers to the instruction and the entries, so both must stay alive
// until the operation is done.
void RunIndex(TDoc& doc, const std::u16string& instruction, int round)
{
    const std::vector<TEntryIn> entries = CurrentEntries(doc);
    const TOpBuildIndex args{&instruction, &entries, round};
    if (round == 0)
        PerformOperation(&doc, args);
    else
        RunChainedOperation(&doc, 63, args);
}

// Given a list, removes those fields' markers and returns; without one, locks the selected ranges.
void Lock(TDoc& doc, const std::vector<TField*>* unlock)
{
    if (unlock) {
        for (auto it = unlock->rbegin(); it != unlock->rend(); ++it)
            RemoveFieldMarker(doc, *it);
        KeepSelectionAfter(doc);
        return;
    }
    const std::vector<TDocRange> ranges = RangesOrCaret(doc);
    // Copied before new markers are added, so the test below sees the locks that stood at the
    // start.
    const TCompoundFragment& locked = LockedRanges(doc);
    std::vector<TDocRange> existing;
    for (int i = 0; i < locked.Count(); ++i)
        existing.push_back(locked.GetRange(i));
    // Empty ranges and ranges already locked with the same bounds are passed over; one that merely
    // overlaps a lock gets its own marker.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        if (IsDocRangeEmpty(*it) ||
            std::any_of(existing.begin(), existing.end(), [&](const TDocRange& r) { return SameDocRange(r, *it); }))
            continue;
        NewMarkerOver(doc, NewFieldOfKind(mkLocked), it->Start, 0, it->End, AfterAllMarkers);
    }
    // The caret stays where it is when inside a range or at its edge, and otherwise goes to the
    // start of the first. This needs at least one range from RangesOrCaret.
    const TDocPos caret = CaretOf(doc);
    const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const TDocRange& r) {
        return CompareDocPos(r.Start, caret) <= 0 && CompareDocPos(caret, r.End) <= 0;
    });
    ResetPostActionSelection(doc);
    SetPostActionCaret(doc, inside ? caret : ranges.front().Start);
}

} // namespace

// Compares level by level, so the colon itself takes no part in the collation. When the shared
// levels are equal the shorter path comes first: "Fruit" stands before "Fruit:Apple".
int CompareIndexTexts(int32_t language, std::u16string_view a, std::u16string_view b)
{
    UCollator* c = CollatorOf(language);
    const std::vector<std::u16string> pa = SplitAt(a, u":"), pb = SplitAt(b, u":");
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i)
        if (const int r = CompareLevelText(c, pa[i], pb[i]); r != 0)
            return r;
    return pa.size() < pb.size() ? -1 : pa.size() > pb.size() ? 1 : 0;
}

void BuildIndex(TDoc& doc, const std::u16string& instruction) { RunIndex(doc, instruction, 0); }

// Null locks the selection; a list unlocks the fields in it. The list is passed on by pointer and
// must last until the operation is done.
void LockSelection(TDoc& doc, const std::vector<TField*>* unlock)
{
    PerformOperation(&doc, TOpLockSelection{unlock});
}

void RegisterIndexOperations()
{
    RegisterOperation(opBuildIndex,
                      {[](TDoc* doc, TOperationCall& call) {
                           const TOpBuildIndex& args = call.Args<TOpBuildIndex>();
                           if (args.Instruction && args.Entries)
                               Build(*doc, *args.Instruction, *args.Entries);
                       },
                       [](TDoc* doc, TOperationCall& call) {
                           const TOpBuildIndex* args = &call.Args<TOpBuildIndex>();
                           // Rounds count from 0, so at most MaxIndexRounds builds are made: with
                           // a limit of 3, round 2 stops here. Without it, an index that keeps
                           // shifting its entries could be rebuilt endlessly.
                           if (!args->Instruction || !args->Entries || args->Round + 1 >= MaxIndexRounds)
                               return;
                           // The new index may have pushed entries to other pages and so outdated
                           // its own numbers; a changed field or page calls for another round.
                           const std::vector<TEntryIn> now = CurrentEntries(*doc);
                           const bool moved = now.size() != args->Entries->size() ||
                                              !std::equal(now.begin(), now.end(), args->Entries->begin(), [](const TEntryIn& a, const TEntryIn& b) {
                                                  return a.Field == b.Field && a.Page == b.Page;
                                              });
                           if (!moved)
                               return;
                           // Again from the paragraph before the caret, inside the index.
                           const TDocPos c = CaretOf(*doc);
                           const int32_t par = std::max(c.Par - 1, 0);
                           CaretOf(*doc) = At(par, std::max(doc->GetParLength(par) - 1, 0));
                           // Build prefers a selection to the caret, so the selection is collapsed
                           // to make the next round start from the caret set above.
                           SelectionRanges(*doc).SetSingleRange(CaretOf(*doc).Par, CaretOf(*doc).Offset, CaretOf(*doc).Par,
                                                                CaretOf(*doc).Offset);
                           const std::u16string instruction = *args->Instruction;
                           RunIndex(*doc, instruction, args->Round + 1);
                       },
                       nullptr});
    RegisterOperation(opLockSelection, {[](TDoc* doc, TOperationCall& call) {
                               Lock(*doc, call.Args<TOpLockSelection>().Unlock);
                           },
                           nullptr, nullptr});
}
