// The EPUB writer: topic planning, the package (container, OPF, NCX), the
// size rule and the book written beside its target, then renamed over it.
#include "formats/markup/Ebook.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Navigation.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "formats/markup/EbookState.h"
#include "formats/markup/XML.h"
#include "formats/markup/Zip.h"
#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Utils.h"
#include "platform/Launch.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// Primary language id and code; the first match wins (26 gives "sh").
const struct {
    int32_t Id;
    const char* Code;
} kEbookLanguages[] = {
    {3, "ca"},  {6, "da"},  {41, "fa"}, {17, "ja"}, {55, "ka"}, {118, "la"}, {79, "sa"}, {73, "ta"}, {33, "id"},
    {89, "sd"}, {35, "be"}, {7, "de"},  {13, "he"}, {97, "ne"}, {74, "te"},  {54, "af"}, {2, "bg"},  {26, "sh"},
    {30, "th"}, {4, "zh"},  {11, "fi"}, {57, "hi"}, {42, "vi"}, {63, "kk"},  {47, "mk"}, {27, "sk"}, {34, "uk"},
    {8, "el"},  {86, "gl"}, {76, "ml"}, {19, "nl"}, {21, "pl"}, {36, "sl"},  {69, "bn"}, {9, "en"},  {75, "kn"},
    {80, "mn"}, {56, "fo"}, {18, "ko"}, {20, "no"}, {24, "ro"}, {28, "sq"},  {1, "ar"},  {12, "fr"}, {26, "hr"},
    {78, "mr"}, {72, "or"}, {31, "tr"}, {32, "ur"}, {77, "as"}, {5, "cs"},   {10, "es"}, {15, "is"}, {96, "ks"},
    {62, "ms"}, {37, "et"}, {16, "it"}, {39, "lt"}, {22, "pt"}, {68, "tt"},  {45, "eu"}, {71, "gu"}, {14, "hu"},
    {25, "ru"}, {38, "lv"}, {29, "sv"}, {65, "sw"}, {43, "hy"}, {64, "ky"},  {44, "az"}, {67, "uz"},
};
// Fails the build when an entry is lost or added by accident; a deliberate change has to adjust
// the number.
static_assert(sizeof kEbookLanguages / sizeof kEbookLanguages[0] == 71);

std::u16string EbUpper(std::u16string_view s)
{
    // Only ASCII letters are raised, which is enough for the name parts it is compared with.
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return out;
}

// The first character item of a paragraph.
bool EbFirstCharIs(const TPar& par, uint8_t code, int32_t arg)
{
    // Formatting codes before the text are passed over, and the first character item alone
    // decides. A negative arg accepts any argument. A paragraph without characters gives false.
    for (const TContentItem& it : par.Items()) {
        if (!it.IsChar()) continue;
        return it.IsCode() && it.Code() == code && (arg < 0 || it.Arg() == arg);
    }
    return false;
}

} // namespace

std::string EbookLanguageCode(int32_t languageId)
{
    // The low ten bits of a Windows language id are the primary language; the rest is the region.
    // 1031 is 0x407 and gives 7, "de". An id not in the table gives "en".
    const int32_t primary = languageId & 0x3FF;
    for (const auto& l : kEbookLanguages)
        if (l.Id == primary) return l.Code;
    return "en";
}

// Turns an author into the sorting form, surname first. "Ann Mary Smith" becomes "Smith, Ann
// Mary", and "John Smith Jr." becomes "Smith, John Jr.". A single word is returned as it is, and a
// text of only spaces and commas gives an empty one.
std::u16string FileAsName(std::u16string_view author)
{
    std::vector<std::u16string> words;
    std::u16string word;
    // Runs one step past the end so that the last word is stored as well. Neighbouring separators
    // add nothing, since empty words are skipped.
    for (size_t i = 0; i <= author.size(); ++i) {
        if (i == author.size() || author[i] == u' ' || author[i] == u',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(author[i]);
        }
    }
    if (words.empty()) return {};
    if (words.size() == 1) return words[0];
    // More than two words are needed, so that a first name remains after the joining. "Anne La
    // Salle" becomes two words and then "La Salle, Anne".
    if (words.size() > 2) {
        const std::u16string u = EbUpper(words[words.size() - 2]);
        if (u == u"LA" || u == u"LE") {
            words[words.size() - 2] += u" " + words.back();
            words.pop_back();
        }
    }
    size_t surname = words.size() - 1;
    const std::u16string last = EbUpper(words.back());
    if ((last == u"JR" || last == u"JR." || last == u"II" || last == u"III") && words.size() > 1) surname = words.size() - 2;
    // With "Smith Jr" the surname is word 0, so word 1 has to follow the comma. Otherwise word 0
    // is the first name.
    const size_t first = surname == 0 ? 1 : 0;
    std::u16string out = words[surname] + u", " + words[first];
    for (size_t i = 0; i < words.size(); ++i)
        if (i != surname && i != first) out += u" " + words[i];
    return out;
}

bool IsWellFormedXmlContent(std::u16string_view text)
{
    // The wrapper gives the text a single root, so plain text or several elements side by side are
    // accepted.
    const std::string wrapped = "<zrv-metadata>" + Utf16ToUtf8(text) + "</zrv-metadata>";
    // The parser of the XML unit takes what it can; a strict check pairs the tags first.
    std::vector<std::string> open;
    for (size_t i = 0; i < wrapped.size(); ++i) {
        if (wrapped[i] == '&') {
            // A reference needs its semicolon within ten characters. Its name is not looked up
            // here.
            const size_t semi = wrapped.find(';', i);
            if (semi == std::string::npos || semi - i > 10) return false;
            continue;
        }
        if (wrapped[i] != '<') continue;
        if (wrapped.compare(i, 4, "<!--") == 0) {
            const size_t end = wrapped.find("-->", i + 4);
            if (end == std::string::npos) return false;
            // Lands on the comment's closing bracket, and the loop's step then passes it. Nothing
            // inside a comment is checked as a tag.
            i = end + 2;
            continue;
        }
        const size_t end = wrapped.find('>', i);
        if (end == std::string::npos) return false;
        const std::string tag = wrapped.substr(i + 1, end - i - 1);
        // Empty tags, processing instructions, document types and CDATA sections are refused.
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') return false;
        // Quotes balanced inside the tag.
        if (std::count(tag.begin(), tag.end(), '"') % 2 || std::count(tag.begin(), tag.end(), '\'') % 2) return false;
        // For a closing tag the search starts after its slash, which would otherwise end the name
        // at once. With no delimiter the name runs to the end of the tag.
        const size_t nameEnd = std::min(tag.find_first_of(" \t\r\n/", tag[0] == '/' ? 1 : 0), tag.size());
        if (tag[0] == '/') {
            // A closing tag must match the innermost open one. Elements that close themselves are
            // not pushed.
            if (open.empty() || open.back() != tag.substr(1, nameEnd - 1)) return false;
            open.pop_back();
        } else if (tag.back() != '/') {
            if (nameEnd == 0) return false;
            open.push_back(tag.substr(0, nameEnd));
        }
        i = end;
    }
    if (!open.empty()) return false;
    // Balanced tags alone are not enough: the parser must also return the wrapper as root. The
    // tree is released whatever the answer.
    TXmlAttrStore attrs;
    TXML* root = ParseXmlData(wrapped, attrs);
    const bool ok = root != NullXmlNode && root->Name == "zrv-metadata";
    if (root != NullXmlNode) ReleaseXmlTree(root);
    return ok;
}

// ---- planning ---------------------------------------------------------------------

TEbookPlanner::TEbookPlanner(TDoc& doc) : Doc(doc)
{
    MainFirst = doc.StoryFirstParagraph(stMain);
    MainLast = doc.StoryLastParagraph(stMain);
    // Footnotes and endnotes are treated as one range from the first kind present to the last.
    // Both ends are -1 when the document has no notes, and other methods test for that.
    NotesFirst = doc.StorySize[stFootnotes] > 0 ? doc.StoryFirstParagraph(stFootnotes)
                                                 : (doc.StorySize[stEndnotes] > 0 ? doc.StoryFirstParagraph(stEndnotes) : -1);
    NotesLast = doc.StorySize[stEndnotes] > 0 ? doc.StoryLastParagraph(stEndnotes)
                                               : (doc.StorySize[stFootnotes] > 0 ? doc.StoryLastParagraph(stFootnotes) : -1);
    // Ends up one below the smallest heading number among the styles, so the highest heading in
    // the style list becomes level 0. If the headings start at 2, the base is 1, heading 2 gets
    // level 0 and heading 3 level 1.
    HeadingBase = 9;
    if (doc.StyleList)
        for (int i = 0; i < doc.StyleList->Count(); ++i)
            if (const TStyle* s = doc.StyleList->Style(i); s && s->IsHeading()) HeadingBase = std::min(HeadingBase, s->BuiltInId);
    HeadingBase = std::max(0, HeadingBase - 1);
    FindCover();
}

int32_t TEbookPlanner::HeadingNumber(int32_t par) const
{
    // Zero means no heading, also for a number outside the document. Callers can therefore ask
    // about a neighbouring paragraph without checking first.
    if (par < 0 || par >= Doc.ParCount() || !Doc.StyleList) return 0;
    const TParFormat& f = Doc.Par(par)->Format;
    if (IsParAttrUndefined(f, ppStyle)) return 0;
    const int32_t index = GetParAttr(f, ppStyle);
    if (index < 0 || index >= Doc.StyleList->Count()) return 0;
    const TStyle* s = Doc.StyleList->Style(index);
    return s && s->IsHeading() ? s->BuiltInId : 0;
}

int32_t TEbookPlanner::TopicLevel(int32_t par) const
{
    // Headings give 0 to 8 and body text gives 9. Plan relies on 9 to tell whether a paragraph may
    // be added to the running topic.
    const int32_t h = HeadingNumber(par);
    return h ? std::clamp(h - 1 - HeadingBase, 0, 8) : 9;
}

bool TEbookPlanner::OnlyPageBreak(int32_t par) const
{
    const TPar& p = *Doc.Par(par);
    // Length counts the paragraph's end, so 2 means the break and nothing else. A paragraph that
    // anchors shapes does not count, since dropping it would lose them.
    return p.Length == 2 && EbFirstCharIs(p, icSpecial, scPageBreak) && !(p.Flags & pfShapeAnchors);
}

bool TEbookPlanner::IsDropped(int32_t par) const
{
    if (par < 0 || par >= Doc.ParCount()) return false;
    const bool note = par >= NotesFirst && NotesFirst >= 0;
    // Notes and body paragraphs are dropped only when they hold nothing but a page break. A
    // heading goes on to the test of its formatting below.
    if ((note || HeadingNumber(par) == 0) && OnlyPageBreak(par)) return true;
    if (note || HeadingNumber(par) == 0) return false;
    // A heading struck through (after a leading page break) is left out.
    TCharFormat f = DefaultCharFormat;
    // Walks the items, gathering character formatting on the way, up to the first character that
    // counts. A single page break in front is passed over, and the strike setting in force at the
    // next character decides for the whole heading.
    bool skippedBreak = false;
    for (const TContentItem& it : Doc.Par(par)->Items()) {
        if (it.IsCode() && it.Code() < CharPropCount) {
            f[it.Code()] = it.Arg();
            continue;
        }
        if (!it.IsChar()) continue;
        if (!skippedBreak && it.IsCode() && it.Code() == icSpecial && it.Arg() == scPageBreak) {
            skippedBreak = true;
            continue;
        }
        return f[cpStrike] > 0 && f[cpStrike] != PropUndefined;
    }
    return false;
}

bool TEbookPlanner::IsForcedBreak(int32_t par) const
{
    if (par <= 0 || par >= Doc.ParCount()) return false;
    const int story = Doc.StoryOfParagraph(par);
    const TPar& p = *Doc.Par(par);
    // Inside a table only its first paragraph can force a break by its own formatting, as a new
    // file must not begin in the middle of a table.
    bool tableOk = !ParInTable(Doc, par);
    if (!tableOk) {
        TDocRange t{};
        GetTableRange(Doc, par, t);
        tableOk = t.Start.Par == par;
    }
    if (tableOk) {
        if (!IsParAttrUndefined(p.Format, ppPageBreakBefore) && GetParAttr(p.Format, ppPageBreakBefore) > 0) return true;
        if (EbFirstCharIs(p, icSpecial, scColumnBreak)) return true;
        // A paragraph holding only a page break does not start the topic itself; the next
        // paragraph does, through the test below. The exception is the last paragraph of a story,
        // which has no follower.
        if (EbFirstCharIs(p, icSpecial, scPageBreak) && (p.Length > 2 || par == Doc.StoryLastParagraph(story))) return true;
        if (Doc.StoryOfParagraph(par - 1) == story && OnlyPageBreak(par - 1)) return true;
    }
    // The paragraph before ends a section that starts the next on a new page.
    if (Doc.StoryOfParagraph(par - 1) == stMain && Doc.Par(par - 1)->LastChar() == chSectionEnd)
        if (TSection* s = SectionOfParagraph(Doc, par - 1); s && s->Format.BreakKind >= 1 && s->Format.BreakKind <= 3)
            return true;
    // With notes present, a heading at the very end of the main text starts its own topic. Plan
    // can then move it to the front of the notes files.
    if (NotesFirst >= 0 && par == MainLast && HeadingNumber(par) > 0) return true;
    return false;
}

bool TEbookPlanner::IsPicturePage(int32_t par) const
{
    // The first character alone decides: it must be a picture that is fitted to the page or is the
    // fitted cover. The cover fields must already be set, which the constructor does through
    // FindCover.
    if (par < MainFirst || par > MainLast || ParInTable(Doc, par)) return false;
    for (const TContentItem& it : Doc.Par(par)->Items()) {
        if (!it.IsChar()) continue;
        if (!it.IsCode() || it.Code() != icObject) return false;
        const TShape* s = ShapeOfHandle(it.Arg());
        return s && s->Picture && !s->IsHorizontalRule() && ((s->Props && s->Props->FitMark) || (s == Cover && CoverFits));
    }
    return false;
}

void TEbookPlanner::FindCover()
{
    Cover = nullptr;
    CoverPar = -1;
    CoverFits = false;
    for (const TAvailableCover& c : ListCoverCandidates(Doc))
        if (c.Chosen) {
            Cover = c.Picture;
            CoverPar = c.Par;
        }
    // The cover also counts as fitted without the mark, when it is the picture that CoverPage
    // finds standing alone.
    if (Cover) CoverFits = (Cover->Props && Cover->Props->FitMark) || Cover == CoverPage();
}

TShape* TEbookPlanner::CoverPage() const
{
    // The picture of a main-text paragraph outside tables that holds nothing else.
    auto alone = [&](int32_t par) -> TShape* {
        // Length 2 is the picture and the paragraph's end.
        if (par < MainFirst || par > MainLast || Doc.Par(par)->Length != 2 || ParInTable(Doc, par)) return nullptr;
        for (const TContentItem& it : Doc.Par(par)->Items()) {
            if (!it.IsChar()) continue;
            if (!it.IsCode() || it.Code() != icObject) return nullptr;
            TShape* s = ShapeOfHandle(it.Arg());
            return s && s->Picture && !s->IsHorizontalRule() ? s : nullptr;
        }
        return nullptr;
    };
    if (TField* mark = FindBookmark(Doc, EbookCoverBookmark)) {
        // An empty bookmark means a book without cover.
        const TDocRange r = GetFieldRange(Doc, *mark);
        if (r.Start.Par == r.End.Par && r.Start.Offset == r.End.Offset) return nullptr;
        // Once the bookmark exists it decides alone. It must begin its paragraph and the picture
        // must stand alone there; the search below is not tried.
        return r.Start.Offset == 0 ? alone(r.Start.Par) : nullptr;
    }
    int32_t par = MainFirst;
    // A leading heading that is left out of the book does not hide a cover in the second
    // paragraph.
    if (HeadingNumber(par) > 0 && IsDropped(par) && par < MainLast) ++par;
    TShape* s = alone(par);
    return s && IsCoverCandidate(*s) ? s : nullptr;
}

int32_t TEbookPlanner::TableEnd(int32_t par) const
{
    TDocRange t{};
    GetTableRange(Doc, par, t);
    // The result is not below par even if the table range comes back empty, so Plan can use it as
    // a loop end.
    return std::max(par, t.End.Par);
}

// Divides the text into topics, merges them by size, then names them. While planning, a "#" in
// Name marks a topic merged into the file before it. On return Name is either a file such as
// "003.html" or a place in one such as "003.html#ncx57". The target counts characters, and
// unforced receives the number of topic starts the document did not ask for.
std::vector<TEbookTopic> TEbookPlanner::Plan(int32_t target, int32_t& unforced, const std::u16string& bookTitle,
                                             const std::string& language)
{
    std::vector<TEbookTopic> topics;
    auto title = [&](int32_t par) { return HeadingNumber(par) ? GetParTextWithLabel(Doc, par) : std::u16string(); };
    // Trailing spaces and control characters are cut and inner control characters become spaces,
    // so a title stays on one line.
    auto trimmed = [](std::u16string t) {
        while (!t.empty() && (t.back() == u'\r' || t.back() == u' ' || t.back() < 0x20)) t.pop_back();
        std::u16string out;
        for (char16_t c : t) out.push_back(c < 0x20 ? u' ' : c);
        return out;
    };
    // 1. Initial topics over the main text.
    int32_t j = MainFirst;
    // Each round takes at least paragraph j, so the loop ends even if a single paragraph exceeds
    // the target.
    while (j <= MainLast) {
        TEbookTopic t;
        t.FirstPar = j;
        t.Forced = IsForcedBreak(j);
        int32_t size = Doc.Par(j)->Length;
        int32_t k = j + 1;
        if (IsPicturePage(j)) {
            t.PicturePage = true;
        } else {
            t.Title = trimmed(title(j));
            if (ParInTable(Doc, j)) {
                // A table that opens the topic is taken whole, whatever its size.
                const int32_t end = TableEnd(j);
                for (; k <= end; ++k) size += Doc.Par(k)->Length;
            }
            while (k <= MainLast && TopicLevel(k) == 9) {
                // True when the table began in an earlier paragraph. Such a paragraph is exempt
                // from the size test, so a table that has been started is not split.
                const bool insideTable = ParInTable(Doc, k) && !IsForcedBreak(k) && [&] {
                    TDocRange r{};
                    GetTableRange(Doc, k, r);
                    return r.Start.Par < k;
                }();
                if (IsForcedBreak(k) || IsPicturePage(k)) break;
                // With a target of 1000 and 900 characters gathered, a paragraph of 150 starts a
                // new topic.
                if (!insideTable && size + Doc.Par(k)->Length > target) break;
                size += Doc.Par(k)->Length;
                ++k;
            }
            // A dropped paragraph before a picture page belongs to it.
            if (k == j + 1 && k <= MainLast && IsDropped(j) && IsPicturePage(k)) {
                size += Doc.Par(k)->Length;
                ++k;
                t.PicturePage = true;
                t.Title.clear();
            }
        }
        t.Size = size;
        topics.push_back(t);
        j = k;
    }
    // 3. A heading directly followed by its subheading stays with it.
    for (size_t i = topics.size(); i-- > 1;) {
        const int32_t e = topics[i].FirstPar;
        if (topics[i].Forced || topics[i].PicturePage || topics[i - 1].PicturePage) continue;
        if (HeadingNumber(e) == 0 || HeadingNumber(e - 1) == 0) continue;
        // The topic before must be just that one heading, as its first paragraph directly precedes
        // this one.
        if (HeadingNumber(e) > HeadingNumber(e - 1) && topics[i - 1].FirstPar == e - 1) {
            // Merged into the topic before: its heading keeps an entry there.
            topics[i].Name = "#";
        }
    }
    // 4. Merging by size.
    MergeBySize(topics, target);
    // 5-7. Names, unforced boundaries, merged names.
    int number = 0;
    std::string lastFile;
    unforced = 0;
    for (size_t i = 0; i < topics.size(); ++i) {
        TEbookTopic& t = topics[i];
        // Counts before looking at the name, so merged topics count too. ExportEbook uses the
        // number to decide whether a second pass without limit is worthwhile.
        if (i > 0 && !t.Forced && !t.PicturePage) ++unforced;
        if (t.Name.find('#') == std::string::npos) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.3d.html", ++number);
            // The first topic is not marked by any merging step, so lastFile is set before a
            // merged topic needs it.
            t.Name = lastFile = buf;
        } else {
            // The paragraph number keeps the anchors within a file apart.
            t.Name = lastFile + "#ncx" + std::to_string(t.FirstPar);
        }
    }
    // 8. The first topic's title.
    if (!topics.empty() && topics[0].Title.empty() && !IsDropped(topics[0].FirstPar)) {
        // A book that fits one file takes the book's own title; otherwise the opening part is
        // called a title page in the book's language, with English as the fallback.
        if (number <= 1) {
            topics[0].Title = bookTitle;
        } else {
            static const struct {
                const char* Code;
                const char16_t* Text;
            } pages[] = {{"de", u"Titelblatt"},   {"es", u"Título página"},    {"fr", u"Page titre"},
                         {"it", u"Titolo pagina"}, {"nl", u"Titelblad"},        {"no", u"Tittelblad"},
                         {"pt", u"Página de título"}, {"sv", u"Titel siden"}};
            topics[0].Title = u"Title page";
            for (const auto& p : pages)
                if (language == p.Code) topics[0].Title = p.Text;
        }
    }
    // 9. Notes files.
    if (NotesFirst >= 0 && NotesLast >= NotesFirst) {
        int32_t start = NotesFirst;
        std::u16string notesTitle;
        if (!topics.empty()) {
            const TEbookTopic& last = topics.back();
            // Looks for a final topic of headings only, such as the title over the notes. It
            // leaves the main text and opens the notes files with its title, unless it is merged
            // into another file or is the only topic.
            bool allHeadings = last.Name.find('#') == std::string::npos;
            for (int32_t p = last.FirstPar; p <= MainLast && allHeadings; ++p) allHeadings = HeadingNumber(p) > 0;
            if (allHeadings && topics.size() > 1) {
                start = last.FirstPar;
                notesTitle = last.Title;
                topics.pop_back();
            }
        }
        int group = 0;
        int32_t p = start;
        while (p <= NotesLast) {
            TEbookTopic t;
            t.FirstPar = p;
            t.Notes = true;
            int32_t size = 0;
            // Takes one paragraph before testing the size, so a note longer than the target still
            // gets a file and the loop moves on.
            do {
                size += Doc.Par(p)->Length;
                ++p;
            } while (p <= NotesLast && size + Doc.Par(p)->Length <= target);
            t.Size = size;
            ++group;
            t.Name = group == 1 ? "notes.html" : "notes" + std::to_string(group) + ".html";
            if (group == 1) t.Title = notesTitle;
            topics.push_back(t);
        }
    }
    return topics;
}

// Tries the coarsest division first. If each run between forced breaks fits the limit, every run
// becomes one file; if not, the same is tried with chapters; if that fails too, the topics within
// each chapter are filled up one after another. The first two steps apply to the whole book or not
// at all.
void TEbookPlanner::MergeBySize(std::vector<TEbookTopic>& topics, int32_t limit)
{
    auto merged = [&](size_t i) { return topics[i].Name.find('#') != std::string::npos; };
    // Runs: a topic and those after it up to the next forced break; a
    // picture page is a run of its own.
    auto boundary = [&](size_t k) { return topics[k].Forced || topics[k].PicturePage; };
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < topics.size();) {
        size_t k = i + 1;
        if (!topics[i].PicturePage)
            while (k < topics.size() && !boundary(k)) ++k;
        runs.push_back({i, k});
        i = k;
    }
    auto total = [&](size_t a, size_t b) {
        int64_t s = 0;
        // Summed in 64 bits, since the topics of a long book are added together here.
        for (size_t i = a; i < b; ++i) s += topics[i].Size;
        return s;
    };
    bool all = true;
    for (auto [a, b] : runs) all = all && total(a, b) <= limit;
    if (all) {
        for (auto [a, b] : runs)
            for (size_t i = a + 1; i < b; ++i) topics[i].Name = "#";
        return;
    }
    // Chapters: a heading topic and the deeper topics after it.
    std::vector<std::pair<size_t, size_t>> chapters;
    // A chapter ends before the next heading of level 0, a forced break or a picture page. Body
    // text has level 9 and stays with the chapter. Topics that do not start with a heading stand
    // alone.
    for (size_t i = 0; i < topics.size();) {
        size_t k = i + 1;
        if (HeadingNumber(topics[i].FirstPar) > 0 && !topics[i].PicturePage)
            while (k < topics.size() && !boundary(k) && TopicLevel(topics[k].FirstPar) >= 1) ++k;
        chapters.push_back({i, k});
        i = k;
    }
    all = true;
    for (auto [a, b] : chapters) all = all && total(a, b) <= limit;
    if (all) {
        for (auto [a, b] : chapters)
            for (size_t i = a + 1; i < b; ++i) topics[i].Name = "#";
        return;
    }
    // Fills files greedily. With a limit of 100 and topics of 40, 50, 30 and 60, the first two
    // share a file at 90, the third starts a new one because 120 is too much, and the fourth joins
    // it at 90.
    for (auto [a, b] : chapters) {
        size_t head = a;
        int64_t running = topics[a].Size;
        for (size_t i = a + 1; i < b; ++i) {
            // A subheading already tied to its heading stays there even past the limit, but its
            // size still counts towards the file.
            if (merged(i)) {
                running += topics[i].Size;
                continue;
            }
            if (running + topics[i].Size <= limit) {
                running += topics[i].Size;
                topics[i].Name = "#";
            } else {
                head = i;
                running = topics[i].Size;
            }
        }
        (void)head;
    }
}

std::vector<TEbookTopic> PlanEbookTopics(TDoc& doc, int32_t targetChars, int32_t& unforced, const std::u16string& bookTitle)
{
    // Plans with English as language, so an untitled opening topic in a book of several files is
    // called "Title page".
    TEbookPlanner planner(doc);
    return planner.Plan(targetChars, unforced, bookTitle, "en");
}

// ---- preparing the document ------------------------------------------------------------

std::vector<TDocPos> EbookParagraphCuts(TDoc& doc)
{
    // Lists where paragraphs must be split so that page breaks, rules and fitted pictures begin or
    // stand in paragraphs of their own. The places come in document order and refer to the
    // undivided text. Splitting from the front would shift the later offsets of the same
    // paragraph, so it is best done from the end.
    std::vector<TDocPos> cuts;
    const int32_t mainFirst = doc.StoryFirstParagraph(stMain), mainLast = doc.StoryLastParagraph(stMain);
    for (int32_t i = 0; i < doc.ParCount(); ++i) {
        const TPar& par = *doc.Par(i);
        const bool opensStory = i == doc.StoryFirstParagraph(doc.StoryOfParagraph(i));
        // Fitted pictures are separated only in the main text outside tables, the same places
        // where IsPicturePage accepts them. Rules are separated everywhere.
        const bool pages = par.Length > 2 && i >= mainFirst && i <= mainLast && !ParInTable(doc, i);
        const int32_t chars = par.Length - 1; // without the paragraph's end
        auto cut = [&](int32_t offset) {
            // Two neighbouring objects ask for the same place, one behind itself and one before
            // itself; it is kept once. Comparing with the last entry is enough, because the
            // offsets rise.
            if (cuts.empty() || cuts.back().Par != i || cuts.back().Offset != offset) cuts.push_back({i, offset, 0, 0});
        };
        int32_t offset = 0;
        for (const TContentItem& it : par.Items()) {
            if (!it.IsChar()) continue;
            if (it.IsCode() && it.Code() == icSpecial && it.Arg() == scPageBreak) {
                // A break inside the text is cut off before it. One at the very start needs a cut
                // only where the paragraph opens its story.
                if (offset > 0 ? par.Length > 2 : opensStory) cut(offset);
            } else if (par.Length > 2 && it.IsCode() && it.Code() == icObject) {
                const TShape* s = ShapeOfHandle(it.Arg());
                if (s && (s->IsHorizontalRule() || (pages && s->Picture && s->Props && s->Props->FitMark))) {
                    // No cut is made at the paragraph's start or before its end, as that would
                    // leave an empty paragraph. For "ab", a rule and "cd", the offset is 2 and
                    // chars is 5, so the cuts are at 2 and 3.
                    if (offset > 0) cut(offset);
                    if (offset + 1 < chars) cut(offset + 1);
                }
            }
            ++offset;
        }
    }
    return cuts;
}

// Builds a whole planner for the answer, which scans the styles and the cover candidates on each
// call. The result is null when the book has no cover page.
TShape* EbookCoverPicture(TDoc& doc) { return TEbookPlanner(doc).CoverPage(); }

namespace {

bool EbBefore(const TDocPos& a, const TDocPos& b) { return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset); }

} // namespace

TField* FirstContentsField(TDoc& doc, TDocRange& range)
{
    TField* toc = nullptr;
    for (int i = 0; doc.Markers && i < doc.Markers->Count(); ++i) {
        TField* m = doc.Markers.At(i);
        if (!m || m->Kind != mkField || m->FieldType != ftToc) continue;
        const TDocRange r = GetFieldRange(doc, *m);
        // Compares positions, so the order of the marker list does not matter. When there is no
        // contents field, range keeps what the caller put in.
        if (!toc || EbBefore(r.Start, range.Start)) toc = m, range = r;
    }
    return toc;
}

TField* InnermostBookmarkAt(TDoc& doc, const TDocPos& pos)
{
    TField* holder = nullptr;
    TDocRange holderRange{};
    for (int i = 0; doc.Markers && i < doc.Markers->Count(); ++i) {
        TField* m = doc.Markers.At(i);
        if (!m || m->Kind != mkBookmark) continue;
        const TDocRange r = GetFieldRange(doc, *m);
        // Both ends of a bookmark count as inside. Of those around pos the one that starts last
        // wins; with equal starts the one earlier in the list stays.
        if (!EbBefore(pos, r.Start) && !EbBefore(r.End, pos) && (!holder || EbBefore(holderRange.Start, r.Start)))
            holder = m, holderRange = r;
    }
    return holder;
}

// One set for the whole program. ExportEbook enters its view and prepares the document through it
// without testing the members, so they must be in place before the first export.
TEbookHooks EbookHooks;

// ---- export ---------------------------------------------------------------------------

namespace {

// The book language: the one most paragraphs use.
int32_t DominantLanguage(TDoc& doc)
{
    std::vector<std::pair<int32_t, int32_t>> counts;
    // The range ends with the endnotes, else the footnotes, else the main text.
    const int32_t last = doc.StorySize[stEndnotes] > 0 ? doc.StoryLastParagraph(stEndnotes)
                         : doc.StorySize[stFootnotes] > 0 ? doc.StoryLastParagraph(stFootnotes)
                                                          : doc.StoryLastParagraph(stMain);
    for (int32_t i = doc.StoryFirstParagraph(stMain); i <= last && i < doc.ParCount(); ++i) {
        // The paragraph counts for the language set before its first character, or for the default
        // if none is. Its length plays no part, and a change of language further on is not seen.
        int32_t lang = DefaultCharFormat[cpLanguage];
        for (const TContentItem& it : doc.Par(i)->Items())
            if (it.IsCode() && it.Code() == cpLanguage) {
                lang = it.Arg();
                break;
            } else if (it.IsChar()) {
                break;
            }
        auto at = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == lang; });
        if (at == counts.end()) counts.push_back({lang, 1});
        else ++at->second;
    }
    int32_t best = 1033, most = 0;
    for (auto& [lang, n] : counts)
        if (n > most && lang != PropUndefined) best = lang, most = n;
    return best;
}

} // namespace

TEbookSettings EbookSettingsFromOptions()
{
    // A missing option group leaves the defaults of TEbookSettings in place.
    TEbookSettings s;
    const TGlobalDynamicOptions& o = LiveOptions();
    if (const TGeneralOptions* g = o.General) {
        s.NumberNotesContinuously = g->FlagsDOn & dnEbookNumberNotesContinuously;
        s.LimitTopicFileSize = g->FlagsDOn & dnEbookLimitTopicFileSize;
        s.SavePageMargins = g->FlagsDOff & dofEbookSavePageMargins;
        s.EncloseNoteRefsInBraces = g->FlagsDOff & dofEbookEncloseNoteRefsInBraces;
        s.SaveManualLists = g->FlagsDOff & dofEbookSaveManualLists;
    }
    if (const TLoadSaveOptions* l = o.LoadSave) {
        // Stored options may hold any number, so both choices are brought into their range before
        // use.
        s.FontSave = std::clamp(l->EbookFntSave, 0, 2);
        s.FontExceptions = l->EbookFntEmbedEx;
        s.MarginUnit = std::clamp(l->EbookMargUnit, 0, 5);
        for (int i = 0; i < 4; ++i) s.Margins[i] = l->EbookMarg[i];
    }
    return s;
}

TEbookResult ExportEbook(TDoc& doc, const std::u16string& path, const TEbookMetadata& meta)
{
    return ExportEbook(doc, path, meta, EbookSettingsFromOptions());
}

TEbookMetadata DefaultEbookMetadata(TDoc& doc, const std::u16string& target)
{
    const TDocProps& props = DocPropsOf(doc);
    TEbookMetadata meta;
    // Without a slash find_last_of gives npos, and adding one wraps to 0, so the whole text is the
    // name. A dot in first place is kept as part of the name and not cut off as an extension.
    std::u16string name = target.substr(target.find_last_of(u'/') + 1);
    if (const size_t dot = name.find_last_of(u'.'); dot != std::u16string::npos && dot > 0) name.resize(dot);
    meta.Field[TEbookMetadata::emTitle] = !props.Title.empty() ? props.Title : name;
    std::u16string author = props.Author;
    // The author falls back from the document's properties to the user name in the options and
    // then to that of the system.
    if (author.empty()) author = OptionUserName();
    if (author.empty()) author = GetWindowsUserName();
    meta.Field[TEbookMetadata::emAuthor] = author;
    meta.Field[TEbookMetadata::emSubject] = props.Subject;
    meta.Field[TEbookMetadata::emDescription] = props.Comments;
    // The first ten characters are the date as year, month and day, a form IsValidPublicationDate
    // accepts.
    meta.Field[TEbookMetadata::emDate] = Utf8ToUtf16(FormatIsoDateTime(Now()).substr(0, 10));
    return meta;
}

namespace {

// Indexed by the metadata field number, so the order must follow that enumeration. Packed records
// name their fields by these tags; changing one makes older records lose that field.
constexpr char kEbookRecordTags[TEbookMetadata::emCount][4] = {"TTL", "AUT", "SUB", "DSC", "PBL", "IDN",
                                                               "CVR", "RHT", "PRC", "DAT", "CUS"};

} // namespace

// Each field becomes a three-letter tag, its length in bytes as four bytes with the lowest first,
// and the text as UTF-16 in the same byte order. The title "Ab" gives TTL, then 04 00 00 00, then
// 41 00 62 00. Empty fields are left out.
std::string PackEbookRecord(const TEbookMetadata& meta)
{
    std::string out;
    for (int i = 0; i < TEbookMetadata::emCount; ++i) {
        const std::u16string& text = meta.Field[i];
        if (text.empty()) continue;
        out.append(kEbookRecordTags[i], 3);
        const uint32_t n = uint32_t(text.size() * 2);
        for (int b = 0; b < 4; ++b) out.push_back(char((n >> (8 * b)) & 0xFF));
        for (char16_t c : text) {
            out.push_back(char(c & 0xFF));
            out.push_back(char(c >> 8));
        }
    }
    return out;
}

// Fields missing from the record keep what meta already holds, and unknown tags are skipped by
// their length. On a cut-off record the result is false, but the fields read before that point
// have already been stored.
bool UnpackEbookRecord(std::string_view record, TEbookMetadata& meta)
{
    size_t at = 0;
    while (at < record.size()) {
        // Tag and length take seven bytes together.
        if (record.size() - at < 7) return false;
        const std::string_view tag = record.substr(at, 3);
        uint32_t n = 0;
        for (int b = 0; b < 4; ++b) n |= uint32_t(uint8_t(record[at + 3 + size_t(b)])) << (8 * b);
        at += 7;
        // Compared with what is left rather than by adding to the position, so a huge length
        // cannot overflow.
        if (n > record.size() - at) return false;
        for (int i = 0; i < TEbookMetadata::emCount; ++i)
            if (tag == std::string_view(kEbookRecordTags[i], 3)) {
                std::u16string text;
                // Reads whole pairs of bytes; an odd last byte is left out of the text, but the
                // position still moves past it.
                for (uint32_t k = 0; k + 1 < n; k += 2)
                    text.push_back(char16_t(uint8_t(record[at + k]) | uint8_t(record[at + k + 1]) << 8));
                meta.Field[i] = text;
            }
        at += n;
    }
    return true;
}

bool IsValidPublicationDate(std::u16string_view text)
{
    // A shortened date is filled up with first days and months: "2024" becomes "2024-01-01" and
    // "2024-05" becomes "2024-05-01".
    std::u16string t(text);
    while (t.size() <= 9) t += u"-01";
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-') return false;
    auto number = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) {
            // A character that is no digit gives -1, which fails the lower bounds below.
            if (t[i] < u'0' || t[i] > u'9') return -1;
            v = v * 10 + (t[i] - u'0');
        }
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsCoverCandidate(const TShape& shape)
{
    if (!shape.Props) return false;
    const TShapeProps& p = *shape.Props;
    // A picture fitted to the page qualifies whatever its size.
    if (p.FitMark) return true;
    if (!shape.Picture || shape.IsHorizontalRule()) return false;
    // A scale of zero or less counts as 100 percent.
    const int64_t sx = p.ScaleX > 0 ? p.ScaleX : 100, sy = p.ScaleY > 0 ? p.ScaleY : 100;
    // Twips to pixels at 96 to the inch: 3000 twips at full scale give 200, just enough. Both
    // sides must reach that.
    const int64_t w = int64_t(p.NaturalWidth) * sx / 100 * 96 / 1440, h = int64_t(p.NaturalHeight) * sy / 100 * 96 / 1440;
    return w >= 200 && h >= 200;
}

// Collects up to ten pictures from the main text outside tables, then marks the chosen one.
// Without a bookmark that is the first; with one it is the picture at the bookmark's start, and
// with an empty bookmark none.
std::vector<TAvailableCover> ListCoverCandidates(TDoc& doc)
{
    std::vector<TAvailableCover> list;
    const int32_t last = doc.StoryLastParagraph(stMain);
    for (int32_t i = doc.StoryFirstParagraph(stMain); i <= last && list.size() < 10; ++i) {
        TPar& par = *doc.Par(i);
        // The object flag is not kept up to date without layout: the items tell.
        if (ParInTable(doc, i)) continue;
        int32_t offset = 0;
        for (const TContentItem& it : par.Items()) {
            if (!it.IsChar()) continue;
            if (it.IsCode() && it.Code() == icObject)
                if (TShape* s = ShapeOfHandle(it.Arg()); s && IsCoverCandidate(*s)) {
                    list.push_back({false, s, i, offset, {}});
                    // Leaves only this paragraph; the outer loop tests the size again and ends as
                    // well.
                    if (list.size() == 10) break;
                }
            ++offset;
        }
    }
    TField* mark = FindBookmark(doc, EbookCoverBookmark);
    if (!mark) {
        if (!list.empty()) list[0].Chosen = true;
        return list;
    }
    const TDocRange r = GetFieldRange(doc, *mark);
    if (r.Start.Par == r.End.Par && r.Start.Offset == r.End.Offset) return list;
    int32_t offset = 0;
    for (const TContentItem& it : doc.Par(r.Start.Par)->Items()) {
        if (!it.IsChar()) continue;
        // The offset counts characters and not formatting codes, as positions in the document do,
        // and has to advance for the skipped ones too.
        if (offset++ != r.Start.Offset) continue;
        if (!it.IsCode() || it.Code() != icObject) break;
        TShape* s = ShapeOfHandle(it.Arg());
        if (!s) break;
        const auto at = std::find_if(list.begin(), list.end(), [&](const TAvailableCover& c) { return c.Picture == s; });
        if (at != list.end()) at->Chosen = true;
        else list.push_back({false, s, r.Start.Par, r.Start.Offset, {}}); // listed, not chosen
        break;
    }
    return list;
}

// Checks the metadata, prepares the document, writes the book in one or more passes and only then
// touches the target. The preparation changes the caller's document, so it is undone by guards
// rather than at each return.
TEbookResult ExportEbook(TDoc& doc, const std::u16string& path, const TEbookMetadata& metaIn, const TEbookSettings& settings)
{
    TEbookResult result;
    TEbookMetadata meta = metaIn;
    // Tested before the document is touched, so bad custom data costs nothing.
    if (!meta.Field[TEbookMetadata::emCustom].empty() && !IsWellFormedXmlContent(meta.Field[TEbookMetadata::emCustom])) {
        result.Error = "The custom data is not well-formed XML.";
        return result;
    }
    // One identifier for every pass of the size rule.
    if (meta.Field[TEbookMetadata::emIdentifier].empty()) {
        std::u16string guid = NewGuidText();
        std::u16string plain;
        for (char16_t c : guid)
            if (c != u'{' && c != u'}') plain.push_back(c);
        meta.Field[TEbookMetadata::emIdentifier] = u"ZRV-" + plain;
    }
    if (meta.Field[TEbookMetadata::emTitle].empty()) {
        std::u16string name = doc.FileName.substr(doc.FileName.find_last_of(u'/') + 1);
        if (const size_t dot = name.find_last_of(u'.'); dot != std::u16string::npos && dot > 0) name.resize(dot);
        meta.Field[TEbookMetadata::emTitle] = name.empty() ? u"Untitled" : name;
    }
    // Labels of notes numbered by page or section come from a full
    // pagination; the export then reads the document in Draft view, left on
    // every way out after the preparation is undone.
    std::unordered_map<int32_t, std::u16string> labels;
    struct TExportView {
        TDoc& Doc;
        bool Held;
        ~TExportView()
        {
            if (Held) EbookHooks.EndExportView(Doc);
        }
    } view{doc, EbookHooks.BeginExportView(doc, settings.NumberNotesContinuously ? nullptr : &labels)};
    // The preparation is undone on every way out, a throw included.
    struct TPreparedStep {
        TDoc& Doc;
        bool Made;
        ~TPreparedStep()
        {
            if (!Made) return;
            // Since step is declared after view, it is destroyed first and the undo still runs in
            // the export view. Clearing the redo part keeps the user from redoing the preparation.
            UndoStep(&Doc, true);
            ClearRedoPart(&Doc);
        }
    } step{doc, EbookHooks.PrepareDocument(doc)};
    // The labels and numbers of lists as they stand now.
    RenumberLists(doc, true);
    // Created after the preparation and the renumbering, so the language and everything the
    // package reads come from the prepared document.
    TEbookPackage package(doc, meta, settings, EbookLanguageCode(DominantLanguage(doc)));
    package.NoteLabels = std::move(labels);
    // Every pass overwrites the sizes, so the result describes the last one, while Targets keeps
    // the target of each.
    auto pass = [&](int32_t target) {
        TEbookPassResult r = package.Write(target);
        ++result.Passes;
        result.Targets.push_back(target);
        result.UnforcedBreaks = r.Unforced;
        result.TotalBytes = r.TotalBytes;
        result.LargestBytes = r.LargestBytes;
        return r.Ok;
    };
    constexpr int32_t NoLimit = 2147483647;
    bool ok = true;
    if (!settings.LimitTopicFileSize) {
        ok = pass(NoLimit);
    } else {
        int32_t target = 245000;
        ok = pass(target);
        // A book of at most 250000 bytes in all fits one file, so breaks made only for size are
        // removed by writing it again without a limit.
        if (ok && result.TotalBytes <= 250000 && result.UnforcedBreaks >= 2) {
            ok = pass(NoLimit);
        } else {
            // The target shrinks in proportion; a pass that changes nothing ends it.
            for (int guard = 0; ok && result.LargestBytes > 250000 && guard < 8; ++guard) {
                const int64_t before = result.LargestBytes;
                // Topics are measured in characters but the limit applies to bytes, so the target
                // is adjusted by the size actually reached. From 245000 with a largest file of
                // 300000 bytes it falls to 203350. Aiming at 249000 leaves a little room, and the
                // floor of 1000 keeps the target from vanishing.
                target = int32_t(std::max<int64_t>(1000, int64_t(target) * 249000 / std::max<int64_t>(1, before)));
                ok = pass(target);
                // The same largest size again means that smaller targets no longer divide that
                // file.
                if (result.LargestBytes == before) break;
            }
        }
    }
    if (!ok) {
        result.Error = package.Error;
        return result;
    }
    // The book goes beside the target, then over it.
    const fs::path target(Utf16ToUtf8(path));
    // Kept in the target's folder, so the rename stays on one file system and replaces the old
    // book in a single step. The process number keeps two running programs apart.
    const fs::path temp = target.parent_path() / (target.filename().string() + ".~" + std::to_string(::getpid()) + ".tmp");
    std::error_code ec;
    fs::remove(temp, ec);
    if (!package.Zip(Utf8ToUtf16(temp.string()))) {
        fs::remove(temp, ec);
        result.Error = "The e-book could not be written to \"" + target.string() + "\".";
        return result;
    }
    // Up to here an existing book at the target is untouched; if the rename fails it stays, and
    // only the temporary file is removed.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        result.Error = "The e-book could not be written to \"" + target.string() + "\".";
        return result;
    }
    result.Ok = true;
    return result;
}

// ---- MOBI -----------------------------------------------------------------------------

std::u16string FindKindleGen()
{
    auto runnable = [](const std::string& path) {
        struct stat st{};
        // The file type is tested as well, because a folder can also pass the test for execute
        // permission.
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    // The program's own folder and the user's folder come before PATH. The file name is appended
    // directly, so both folders must end in a slash.
    for (const std::u16string& folder : {ProgramLocation().ProgramFolder, GetProgramFolder(pfUserFolder)})
        if (!folder.empty() && runnable(Utf16ToUtf8(folder) + "kindlegen")) return folder + u"kindlegen";
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        for (size_t from = 0; from <= list.size();) {
            // The last entry has no colon and ends at the list's size; from then passes the size
            // and the loop stops.
            const size_t colon = std::min(list.find(':', from), list.size());
            const std::string dir = list.substr(from, colon - from);
            // Only absolute folders: a relative one would depend on where the program happens to run.
            if (!dir.empty() && dir[0] == '/' && runnable(dir + "/kindlegen")) return Utf8ToUtf16(dir + "/kindlegen");
            from = colon + 1;
        }
    }
    return {};
}

// True means only that the tool was started. The conversion goes on by itself, so the EPUB must
// stay in place, and a later failure is not reported here.
bool CreateMobiWithKindleGen(const std::u16string& epubPath)
{
    const std::u16string tool = FindKindleGen();
    if (tool.empty()) return false;
    std::vector<std::string> argv{Utf16ToUtf8(tool)};
    const TOptionsHolder* options = GetOptionsHolder();
    // Without an options holder the tool gets just the book's path.
    std::vector<std::string> args = options ? options->KindleGenArguments(epubPath)
                                            : std::vector<std::string>{Utf16ToUtf8(epubPath)};
    argv.insert(argv.end(), args.begin(), args.end());
    return zrv::platform::LaunchDetached(argv) == 0;
}
