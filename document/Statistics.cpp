/*
 * Counts the text of a document or of its selection and words the result for a message box.
 * ComputeStatistics turns the selection, or else the whole text, into ranges, splits these into
 * paragraph parts and feeds them to a TCounter, whose sets keep an item met in several parts from
 * counting twice. Page and line numbers come from StatisticsServices, asked after pagination.
 * StatisticsText formats the totals and ShowStatistics runs both steps. CountParagraphPart uses
 * the same character and word helpers for a single paragraph, without the sets.
 */
#include "document/Statistics.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include <unicode/uchar.h>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/MsgBox.h"
#include "foundation/Sounds.h"
#include "platform/Format.h"
#include "platform/Unicode.h"

TStatisticsServices StatisticsServices;

namespace {

constexpr int SoundStatistics = 2160;

// Both ranges exclude their end, so 0 to 5 and 5 to 8 do not overlap. An empty range strictly
// inside the other does pass, which is why ForEachWord tests the word length itself.
bool Overlaps(int32_t a0, int32_t a1, int32_t b0, int32_t b1)
{
    return a0 < b1 && b0 < a1;
}

// Copies the text, so that callers can keep it after ReleaseText.
std::u16string ParText(TPar& par)
{
    const char16_t* text = par.GetText();
    std::u16string t(text, size_t(par.Length));
    par.ReleaseText();
    return t;
}

// Counts UTF-16 units, so a surrogate pair counts as two. The range is cut to the text; a null
// pictures pointer skips the picture count.
void CountCharacters(const std::u16string& t, int32_t from, int32_t to, TTextCounts& c, int32_t* pictures)
{
    for (int32_t i = std::max(from, 0); i < to && i < int32_t(t.size()); ++i) {
        const char16_t ch = t[size_t(i)];
        if (ch == 10 && pictures)
            ++*pictures;
        // Of the control codes only 11 and 12 count as characters; a tab (9) or a picture (10)
        // adds nothing to either total.
        if (ch >= 32 || ch == 11 || ch == 12) {
            ++c.CharsWithSpaces;
            if (!SpaceChars->Contains(ch))
                ++c.CharsNoSpaces;
        }
    }
}

// Calls each(offset) once for every word that overlaps [from, to) of the
// paragraph, walking from word to word.
template <class F>
void ForEachWord(TDoc& doc, int32_t p, int32_t from, int32_t to, F each)
{
    TDocPos pos{p, from, 0, 0};
    int32_t last = -1;
    // Each round must move forward, and guard limits the rounds to at most to + 1 as a second
    // stop. A word only partly inside the range is still reported, once.
    for (int guard = 0; pos.Par == p && pos.Offset < to && guard <= to; ++guard) {
        const TDocPiece w = GetWordAt(doc, pos);
        // The walk stops at the paragraph mark, where the word before it is
        // found a second time.
        if (w.Length > 0 && w.Offset != last && Overlaps(w.Offset, w.Offset + w.Length, from, to)) {
            last = w.Offset;
            each(w.Offset);
        }
        const TDocPos next = NextWordStart(doc, pos);
        if (next.Par != p || next.Offset <= pos.Offset)
            break;
        pos = next;
    }
}

// Running totals for one ComputeStatistics call. Characters, pictures, words and sentences are
// added straight to S, while pages, paragraphs, lines and tables are only collected in sets, whose
// sizes the caller copies at the end. Characters and pictures have no duplicate check, so the
// parts passed in must not overlap.
struct TCounter {
    TDoc& Doc;
    TDocStatistics& S;
    bool Quick;
    bool Structure;
    std::set<int32_t> Pages, Pars, Tables;
    std::set<std::pair<int32_t, int32_t>> Lines, Words, Sentences;

    void Part(int32_t p, int32_t from, int32_t to)
    {
        TPar& par = *Doc.Par(p);
        // These paragraphs add nothing to any total, not even to the paragraph count.
        if (IsRowEndMark(Doc, p) || IsMergedCellContinuation(Doc, p))
            return;
        if (Structure) {
            Pars.insert(p);
            int32_t first, last, page;
            StatisticsServices.PlaceOf(Doc, p, from, first, page);
            // The end is exclusive, so the last line is that of the character before it; an empty
            // part uses its start for both.
            StatisticsServices.PlaceOf(Doc, p, std::max(to - 1, from), last, page);
            // Lines are keyed by paragraph and number, so two selected pieces on one line give one
            // entry. A negative first line records none.
            for (int32_t l = first; first >= 0 && l <= last; ++l)
                Lines.insert({p, l});
            if (ParInTable(Doc, p)) {
                TDocRange t;
                GetTableRange(Doc, p, t);
                // The first paragraph of a table identifies it, so its many cell paragraphs add
                // one entry.
                Tables.insert(t.Start.Par);
            }
        }
        const std::u16string t = ParText(par);
        TTextCounts chars;
        CountCharacters(t, from, to, chars, &S.Pictures);
        S.CharsWithSpaces += chars.CharsWithSpaces;
        S.CharsNoSpaces += chars.CharsNoSpaces;
        ForEachWord(Doc, p, from, to, [&](int32_t offset) {
            // A word split between two ranges counts once here. Quick mode skips the set, and the
            // word then counts in each range.
            if (Quick || Words.insert({p, offset}).second)
                ++S.Words;
        });
        if (Structure)
            CountSentences(p, from, to, t);
    }

    // Counts the sentences that touch the part and hold at least one letter, so "12." alone adds
    // nothing. The set keeps a sentence reached from two ranges from counting twice.
    void CountSentences(int32_t p, int32_t from, int32_t to, const std::u16string& t)
    {
        // Index of the last unit, which the walk leaves out. Empty text gives 0, and the loop does
        // not run.
        const int32_t mark = std::max(int32_t(t.size()) - 1, 0);
        int32_t at = from;
        while (at < to && at < mark) {
            TDocRange r;
            GetSentenceRange(Doc, TDocPos{p, at, 0, 0}, r);
            // An empty sentence range is treated as one unit long for the overlap test.
            if (Overlaps(r.Start.Offset, std::max(r.End.Offset, r.Start.Offset + 1), from, to) &&
                Sentences.find({p, r.Start.Offset}) == Sentences.end()) {
                bool alpha = false;
                for (int32_t i = r.Start.Offset; i < r.End.Offset && !alpha; ++i)
                    alpha = u_isalpha(t[size_t(i)]);
                if (alpha) {
                    Sentences.insert({p, r.Start.Offset});
                    ++S.Sentences;
                }
            }
            // Moves on by at least one unit, so the loop ends even if the sentence range does not
            // reach past the current position.
            at = std::max(r.End.Offset, at + 1);
            // Skips spaces and codes 2 to 8, so the next lookup starts at the following sentence's
            // own text.
            while (at < mark && (SpaceChars->Contains(t[size_t(at)]) || (t[size_t(at)] >= 2 && t[size_t(at)] <= 8)))
                ++at;
        }
    }
};

}

// Counts words and characters of one paragraph part. An end past the paragraph is cut to its
// length, and an empty part returns zeros. Unlike TCounter::Part it does not leave out row end
// marks or merged cells.
TTextCounts CountParagraphPart(TDoc& doc, int32_t p, int32_t from, int32_t to)
{
    TTextCounts c;
    TPar& par = *doc.Par(p);
    to = std::min(to, par.Length);
    if (from >= to)
        return c;
    CountCharacters(ParText(par), from, to, c, nullptr);
    ForEachWord(doc, p, from, to, [&](int32_t) { ++c.Words; });
    return c;
}

// Asks the open handle first, then the file name, and answers 0 when neither gives a size.
int64_t DocumentFileSize(TDoc& doc)
{
    struct stat st {};
    if (doc.FileHandle >= 0 && ::fstat(doc.FileHandle, &st) == 0)
        return st.st_size;
    if (!doc.FileName.empty() && ::stat(zrv::platform::Utf16ToUtf8(doc.FileName).c_str(), &st) == 0)
        return st.st_size;
    return 0;
}

std::u16string Grouped(int64_t v)
{
    return Format(u"%.0n", {double(v)});
}

// An unknown code gives an empty string, not null, because StatisticsText builds a std::u16string
// from the result.
const char16_t* FormatName(int32_t code)
{
    static const char16_t* const Names[] = {u"Rich Text Format", u"MS Word DOC",   u"MS Word DOCX",
                                            u"OpenDocument ODF", u"Encrypted Document", u"Windows Write",
                                            u"Plain Text"};
    return code >= 0 && code < 7 ? Names[code] : u"";
}

namespace {

const char16_t* EncodingName(int32_t code)
{
    static const char16_t* const Names[] = {
        u"UTF-8 (without BOM)",           u"UTF-8 (with BOM)",          u"Unicode",
        u"Unicode (Big-Endian)",          u"Windows-1250 (Central European)", u"Windows-1251 (Cyrillic)",
        u"Windows-1252 (Western European)", u"Windows-1253 (Greek)",     u"Windows-1254 (Turkish)",
        u"Windows-1255 (Hebrew)",         u"Windows-1256 (Arabic)",     u"Windows-1257 (Baltic)"};
    return code >= 0 && code < 12 ? Names[code] : u"";
}

std::u16string Date(TDateTime t)
{
    return FormatDateTime(u"c", t);
}

} // namespace

void ComputeStatistics(TDoc& doc, bool showProgress, TDocStatistics& out)
{
    out = TDocStatistics{};
    const bool quick = doc.Flag(dfStatsQuick);
    // Quick mode also turns structure off, so sentences, paragraphs, lines, tables and pages all
    // stay 0. With only dfStatsSkipStructure set, pages are still counted.
    const bool structure = !quick && !doc.Flag(dfStatsSkipStructure);
    // Has to come before the PlaceOf calls below, which ask for lines and pages.
    if (!quick)
        SelectionServices.Paginate(doc);
    // The selection is cloned so that the fragment is owned here in both cases and can be released
    // the same way at the end.
    TCompoundFragment* ranges = HasSelection(doc) ? CloneCompoundFragment(SelectionOf(doc)) : nullptr;
    if (!ranges) {
        TDocRange all;
        // Main text, footnotes and endnotes are counted, other stories not: sizes 10, 2 and 1 give
        // 12 as the last index. The clamp needs at least one paragraph in the document.
        const int32_t last = std::clamp(doc.StorySize[stMain] + doc.StorySize[stFootnotes] +
                                            doc.StorySize[stEndnotes] - 1,
                                        0, doc.ParCount() - 1);
        SetDocRange(0, 0, last, doc.GetParLength(last), all);
        ranges = NewCompoundFragmentFromRange(all);
    }
    TCounter c{doc, out, quick, structure, {}, {}, {}, {}, {}, {}};
    const bool progress = showProgress;
    if (progress)
        DocServices.BeginProgress(u"Preparing statistics...", ranges->Active().End.Par + 1);
    for (int i = 0; i < ranges->Count(); ++i) {
        const TDocRange& r = ranges->GetRange(i);
        if (!quick) {
            int32_t line, a, b;
            StatisticsServices.PlaceOf(doc, r.Start.Par, r.Start.Offset, line, a);
            StatisticsServices.PlaceOf(doc, r.End.Par, r.End.Offset, line, b);
            // Both end pages are included; a negative start page records none.
            for (int32_t pg = a; a >= 0 && pg <= b; ++pg)
                c.Pages.insert(pg);
        }
        for (const TParPart part : ParPartsOf(doc, r)) {
            if (progress)
                DocServices.Progress(part.Par);
            c.Part(part.Par, part.From, part.To);
        }
    }
    TList refs;
    CollectFieldsInRange(doc, ranges, TDocRange{}, refs, 255, mkNoteRef);
    for (int i = 0; i < refs.Count(); ++i) {
        const TField* f = refs.Obj<TField>(i);
        // A reference with a partner takes its kind from there. Whatever is not an endnote counts
        // as a footnote.
        const uint8_t kind = f->Partner ? f->Partner->NoteKind : f->NoteKind;
        ++(kind == ntEndnote ? out.Endnotes : out.Footnotes);
    }
    if (progress)
        DocServices.EndProgress(false);
    ReleaseCompoundFragment(ranges);
    out.Pages = int32_t(c.Pages.size());
    out.Paragraphs = int32_t(c.Pars.size());
    out.Lines = int32_t(c.Lines.size());
    out.Tables = int32_t(c.Tables.size());
    // Limited to what 32 bits hold: a 3 GB file is reported as 2147483647 bytes.
    out.FileSize = int32_t(std::min<int64_t>(DocumentFileSize(doc), INT32_MAX));
    out.FormatCode = doc.FileFormat;
}

std::u16string StatisticsText(TDoc& doc, const TDocStatistics& s, std::u16string& caption)
{
    std::u16string format = FormatName(s.FormatCode);
    if (s.FormatCode == dfmtText)
        format = Format(u"%s / %s", {format, std::u16string(EncodingName(doc.SaveEncoding))});
    const bool neverSaved = doc.Flag(dfNewNeverSaved);
    const bool restored = doc.RestoredCopy;
    const std::u16string size =
        neverSaved || restored ? std::u16string(u"(unsaved document)") : Format(u"%s bytes", {Grouped(s.FileSize)});
    // The arguments must follow the order of the placeholders: grouped numbers are already text
    // and use %s, the plain counts use %d.
    std::u16string text = Format(u"Words: %s\rSentences: %s\rChar. (without spaces): %s\rChar. (with spaces): %s\r"
                                 u"Paragraphs: %s\rLines: %s\rFootnotes: %d\rEndnotes: %d\rTables: %d\r"
                                 u"Pictures: %d\r\r\rFile size: %s\rFormat: %s",
                                 {Grouped(s.Words), Grouped(s.Sentences), Grouped(s.CharsNoSpaces),
                                  Grouped(s.CharsWithSpaces), Grouped(s.Paragraphs), Grouped(s.Lines), s.Footnotes,
                                  s.Endnotes, s.Tables, s.Pictures, size, format});
    // Pages are given only in view kind 0, ahead of the other lines.
    if (doc.ViewKind == 0)
        text = Format(u"Pages: %s\r", {Grouped(s.Pages)}) + text;

    std::u16string dates;
    // Puts the separator between lines only, so the block can be appended after one blank line, or
    // left out when empty.
    const auto line = [&](const std::u16string& l) {
        if (!dates.empty())
            dates += u'\r';
        dates += l;
    };
    if (doc.CreationTime != 0)
        line(Format(u"Created: %s", {Date(doc.CreationTime)}));
    // Left out when it equals the creation time, which is already shown.
    if (doc.RevisionTime != 0 && doc.RevisionTime != doc.CreationTime)
        line(Format(u"Modified: %s", {Date(doc.RevisionTime)}));
    if (!neverSaved) {
        const std::u16string& by = doc.LastAuthor.empty() ? doc.Author : doc.LastAuthor;
        line(Format(u"Last saved by: %s", {by}));
    }
    const TDateTime printed = DocPropsOf(doc).PrintTime;
    if (printed != 0)
        line(Format(u"Last printed: %s", {Date(printed)}));
    if (!dates.empty())
        text += u"\r\r" + dates;
    const int32_t revision = DocPropsOf(doc).Version;
    if (s.FormatCode != dfmtText && revision > 0)
        text += Format(u"\rRevision number: %d", {revision});

    TDocRange hf;
    // A selection takes precedence over a header or footer. Its line is put in front last, so it
    // stands above the page count.
    if (HasSelection(doc)) {
        text = Format(u"Selected fragments: %d\r", {SelectionOf(doc).Count()}) + text;
        caption = u"Selection Statistics";
    } else if (GetHeaderFooterRange(doc, hf)) {
        caption = u"Header/Footer Statistics";
    } else {
        caption = u"Document Statistics";
    }
    return text;
}

void ShowStatistics(TDoc& doc)
{
    TDocStatistics s;
    ComputeStatistics(doc, true, s);
    std::u16string caption;
    const std::u16string text = StatisticsText(doc, s, caption);
    PlayEventSound(SoundStatistics);
    // Set before the box is shown, which takes its caption from here.
    MessageDlgInfo().Caption = zrv::platform::Utf16ToUtf8(caption);
    ShowInfoBox(zrv::platform::Utf16ToUtf8(text));
    // A suppressed box never takes the caption; the next box must not inherit it.
    MessageDlgInfo().Caption.clear();
}

bool IsMouseOperationActive(TDoc& doc)
{
    return StatisticsServices.MouseBusy(doc, 0x0F0506A1u);
}

// Asks the same question as IsMouseOperationActive with a value that differs only in lacking bit
// 0x20.
bool IsMouseDragActive(TDoc& doc)
{
    return StatisticsServices.MouseBusy(doc, 0x0F050681u);
}
