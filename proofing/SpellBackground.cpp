// Background and as-you-type spell checking: the walk of RunSpellcheck's
// modes 1 to 4, the typed word, the timer step and the next problem.
#include "proofing/SpellBackground.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/CharClasses.h"
#include "foundation/Languages.h"
#include "foundation/Lists.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "platform/Unicode.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/PaintLine.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/LocaleInfo.h"
#include "platform/WinBase.h"
#include "proofing/ProofingData.h"
#include "proofing/ProofingSession.h"
#include "proofing/SpellWalk.h"
#include "proofing/Completion.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckFrm.h"
#include "proofing/Languages.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"

namespace {

// Runs when a document closes. The records are found by the document's address, so one left behind
// would be handed to a later document made at the same address.
void ForgetSpellState(TDoc& doc)
{
    std::erase_if(ProofingSession.Background.States, [&](const TSpellStateEntry& e) { return e.Doc == &doc; });
}

// The order is strict: equal positions are not before each other, so a walk over an empty range
// ends at once and ranges that merely touch are merged by NormalizeCheckRanges.
bool PosBefore(const TDocPos& a, const TDocPos& b)
{
    return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset);
}

// The last paragraph of the text and notes (the walk's end).
int32_t LastTextParagraph(TDoc& doc)
{
    return doc.StoryLastParagraph(stEndnotes);
}

int32_t ParEnd(TDoc& doc, int32_t par)
{
    // The last position of a paragraph lies outside the text to check. A paragraph of length 1 or
    // 0 gives 0, so the walk moves straight on to the next one.
    return std::max(doc.GetParLength(par) - 1, 0);
}

bool IsSpaceOrBreak(char16_t c)
{
    // CodeSpaceChars may be null; then just the codes 2 to 9 and the blank separate words.
    return (c >= 2 && c <= 9) || (CodeSpaceChars && CodeSpaceChars->Contains(c)) || c == u' ';
}

// A typed list label: one letter, a number or a Roman numeral at the
// paragraph's start (or after a break code) followed directly by ")" or ".".
bool IsTypedListLabel(const std::u16string& text, int32_t start, int32_t end)
{
    // Code 9 counts as a separator in IsSpaceOrBreak but not here: a word after it is no label.
    if (start > 0 && !(text[size_t(start - 1)] >= 2 && text[size_t(start - 1)] <= 8))
        return false;
    if (size_t(end) >= text.size() || (text[size_t(end)] != u')' && text[size_t(end)] != u'.'))
        return false;
    const std::u16string word = text.substr(size_t(start), size_t(end - start));
    // One character of whatever kind is enough, so "b)" and "7." at a paragraph's start both pass
    // as labels.
    if (word.size() == 1)
        return true;
    if (std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return true;
    // The numeral is tested in upper case, so "iv." is looked up as "IV". A character outside
    // ASCII becomes "?" rather than being cut to a byte that might look like a numeral's letter.
    std::string upper;
    for (char16_t c : word)
        upper.push_back(c < 0x80 ? char(c >= u'a' && c <= u'z' ? c - 32 : c) : '?');
    return RomanToInt(upper) != 0;
}

// One RunSpellcheck call's walk.
struct TSpellWalk {
    // TypedCheck is read once, here: CheckTypedWord must set TypedWordCheck before the run that
    // creates the walk, and clearing it later does not change a walk under way.
    TSpellWalk(TDoc& doc, TSpellcheckManager& m, int mode, TSpellDocState& st)
        : Doc(doc), M(m), Mode(mode), St(st), TypedCheck(st.TypedWordCheck)
    {
    }
    TDoc& Doc;
    TSpellcheckManager& M;
    int Mode;
    TSpellDocState& St;
    bool TypedCheck;
    int Problems = 0, Words = 0, NoLanguageWords = 0;
    bool Stop = false, Found = false, Unknown = false;
    // Findings taken over from paragraphs whose checked range was passed.
    bool SeenProblems = false, SeenUnknown = false;
    // Languages found without a spell checker, each held once. In the dialog check the list is
    // handed from one walk to the next through the run's counts, so the user is told once per
    // language.
    std::vector<int32_t> Reported;
    // The last word that reached a spell checker, and that checker. After the check of a typed
    // word they say what CollectTypedWord gets.
    TWordSpan LastWord{0, 0, 0};
    TSpellchecker* LastChecker = nullptr;
    TDocPos Caret{};
    int32_t TextPar = -1;
    std::u16string Text;
    // The language analysis counts problems with the override spell checker
    // and leaves the paragraphs' own records alone.
    bool CountOnly = false;
    // The dialog check: its counts, and the ranges a change shifts.
    TDialogRunCounts* Dialog = nullptr;
    // Set while WalkShifting runs and null otherwise; Replace moves the positions in it from
    // RangeIndex on.
    std::vector<TDocRange>* Ranges = nullptr;
    size_t RangeIndex = 0;

    // The returned reference is to the one cached text: asking for another paragraph, or for the
    // same one after Replace has reset TextPar, overwrites it.
    const std::u16string& ParText(int32_t par)
    {
        if (par != TextPar) {
            Text = ProofingParText(Doc, par);
            TextPar = par;
        }
        return Text;
    }
    void Report(int32_t language)
    {
        if (std::find(Reported.begin(), Reported.end(), language) == Reported.end())
            Reported.push_back(language);
    }
    // Mode 3 and 4 stop with the caret at a position.
    void StopAt(int32_t par, int32_t offset)
    {
        TDocPos p;
        SetDocPos(par, offset, p);
        SetCaretPos(Doc, p, cpfCancelSelection);
        // Stop ends the walk and Found becomes the result of RunBackgroundSpellcheck.
        Stop = Found = true;
    }
    void CheckNextWord(TDocPos& pos);
    void Walk(const std::vector<TDocRange>& ranges);
    void WalkShifting(std::vector<TDocRange>& ranges);
    // Mode 0: a misspelt word, a doubled pair, a word without spell checker.
    bool DialogWord(TDocPos& pos, TSpellchecker& sc, const TWordSpan& span, const std::string& word, int32_t language);
    void DialogDoubled(TDocPos& pos, TSpellchecker& sc, const TWordSpan& span, const std::string& word,
                       int32_t language);
    void DialogNoSpellchecker(const TWordSpan& span, int32_t language);
    // The word before span, apart from it by spaces only, when the two make a
    // doubled word: that word, its text and the text of the pair.
    bool DoubledBefore(TSpellchecker& sc, const std::u16string& text, const TWordSpan& span, const std::string& word,
                       TProofWord& prev, std::string& prevText, std::string& doubled);
    void Select(int32_t par, int32_t start, int32_t stop);
    void Replace(TDocPos& pos, TSpellchecker& sc, int32_t par, int32_t start, int32_t stop, const std::string& with);
};

// Takes one step of the walk, handling at most one word. The position is moved past the word
// before the tests that may return early, so none of them can leave the walk standing on the same
// word; in the dialog check Replace sets it again after a change.
void TSpellWalk::CheckNextWord(TDocPos& pos)
{
    TPar* par = Doc.Par(pos.Par);
    const int32_t end = ParEnd(Doc, pos.Par);
    if (!par || pos.Offset >= end) {
        SetDocPos(pos.Par + 1, 0, pos);
        return;
    }
    // 1. A part checked in this generation is passed with its findings.
    if ((Mode == rsSlice || Mode == rsRange) && !TypedCheck && !CountOnly &&
        par->IsRangeSpellChecked(pos.Offset, pos.Offset + 1)) {
        // The jump goes to the end of the checked range, and the paragraph's flag bits stand in
        // for the words passed. Without taking them over, a pass that skips checked text would end
        // as if that text had no findings.
        pos.Offset = par->CheckedTo;
        if (pos.Offset >= end)
            SetDocPos(pos.Par + 1, 0, pos);
        if (!M.Override) {
            SeenProblems = SeenProblems || (par->SpellMarkCount & SpellMarkOtherAdded);
            SeenUnknown = SeenUnknown || (par->SpellMarkCount & SpellMarkMainAdded);
        }
        return;
    }
    // 2. The word there.
    const std::u16string& text = ParText(pos.Par);
    TProofWord w;
    int32_t language = 0;
    M.FindWordAt(Doc, pos, w, language, &text);
    if (w.Span.Length <= 0) {
        // No word here, so the walk tries the next character.
        ++pos.Offset;
        return;
    }
    const int32_t start = w.Span.Offset, stop = w.Span.Offset + w.Span.Length;
    if (start < pos.Offset) {
        // The word began before the position, so it is passed unchecked. At position 7 in a word
        // from 5 to 9 the walk goes on at 9; if the word ended at 6 it goes on at 8, so it moves
        // in either case. NormalizeCheckRanges widens ranges to whole words so that their first
        // word is not lost this way.
        pos.Offset = std::max(pos.Offset + 1, stop);
        return;
    }
    // 3. Addresses are passed; the word's spell checker.
    if (w.Address) {
        pos.Offset = stop + 1;
        return;
    }
    pos.Offset = stop;
    ++Words;
    TSpellchecker* sc = nullptr;
    // A word marked with no language gets no spell checker, not even the override one; it is
    // counted apart and treated as unknown below.
    if (language == NoLanguage)
        ++NoLanguageWords;
    else
        sc = M.Override ? M.Override : M.GetSpellchecker(language, true);
    // 4. A language without spell checker.
    if (!sc) {
        Unknown = true;
        if (Mode == rsDialog) {
            // Words without a language raise no message in the dialog check; they show up in its
            // NoLanguage count.
            if (language != NoLanguage)
                DialogNoSpellchecker(w.Span, language);
            return;
        }
        if ((Mode == rsSlice || Mode == rsRange) && !CountOnly) {
            // The stamp is refreshed before any mark is added, here and below, because
            // OwnMarkCount counts a paragraph's marks only while its stamp equals the current
            // generation.
            par->RefreshSpellStamp();
            // Without a language just the paragraph's flag is set and the word's span gets no
            // mark; the flag is what a later pass takes over when it skips the paragraph.
            if (language == NoLanguage)
                par->SpellMarkCount |= SpellMarkMainAdded;
            else
                par->AddSpellMark(start, stop, SpellMarkKindMain);
        }
        if (Mode == rsNextUnknown)
            StopAt(w.Span.Par, start);
        Report(language);
        return;
    }
    // 5, 6. Words that are not checked.
    const std::string word = sc->WideToAnsi(CheckedWordText(std::u16string_view(text).substr(size_t(start), size_t(stop - start))));
    if (word.empty() || IsTypedListLabel(text, start, stop) || ProofingData().IsOrdinalNumber(language, word))
        return;
    // The word typed last is left alone until CheckTypedWord takes it; that method clears
    // TypedWordPending first, or its own run would be turned away here.
    if (St.TypedWordPending && St.PendingWord.Par == w.Span.Par && St.PendingWord.Offset == start &&
        St.PendingWord.Length == stop - start)
        return;
    // While a character goes in, the word touching the caret is unfinished; both of its ends count
    // as touching.
    if (St.TypingInWord && Doc.Caret.Par == w.Span.Par && Doc.Caret.Offset >= start && Doc.Caret.Offset <= stop)
        return;
    if (Mode == rsDialog) {
        // The doubled pair is looked at only when the word itself stayed as it was. After a
        // replacement the span no longer fits the text.
        if (DialogWord(pos, *sc, w.Span, word, language))
            DialogDoubled(pos, *sc, w.Span, word, language);
        return;
    }
    // 7. The word itself.
    TDocPos wordPos;
    SetDocPos(w.Span.Par, start, wordPos);
    // The manager's current document and span are put back after the check, so a check that this
    // one interrupts finds its own values again.
    TDoc* savedDoc = M.CheckDoc;
    const TWordSpan savedSpan = M.CheckSpan;
    M.CheckDoc = &Doc;
    M.CheckSpan = w.Span;
    uint8_t r = sc->CheckWord(word, &wordPos, !TypedCheck, nullptr, language);
    // A word misspelt on its own may still be right as part of a phrase, so the phrase test has
    // the last say. A verdict of crReplace skips it and counts as a problem below.
    if (r == crMisspelled)
        r = sc->CheckPhrase(Doc, w.Span.Par, start, stop - start, language, nullptr, word, &text);
    M.CheckDoc = savedDoc;
    M.CheckSpan = savedSpan;
    LastWord = w.Span;
    LastChecker = sc;
    // A word ending right at the caret, with nothing selected, is where the previous jump stopped.
    // Without this test the next jump, which starts from the word at the caret, would find the
    // same problem again.
    const bool atCaret = Doc.Caret.Par == w.Span.Par && Doc.Caret.Offset == stop && !HasSelection(Doc);
    if (r != crCorrect) {
        if (Mode == rsNextProblem) {
            if (!atCaret)
                StopAt(w.Span.Par, stop);
        } else if (Mode == rsSlice || Mode == rsRange) {
            if (!CountOnly) {
                par->RefreshSpellStamp();
                par->AddSpellMark(start, stop, SpellMarkRed);
            }
            ++Problems;
        }
        return;
    }
    // 8. A doubled word.
    if (!(M.Options & soDoubledWords) || Mode == rsNextUnknown || Stop)
        return;
    TProofWord prev;
    std::string prevText, doubled;
    // Equal neighbours are not enough: the pair's text must be rejected by the word lookup and by
    // the phrase test too, so a pair that either of them accepts goes unmarked.
    if (!DoubledBefore(*sc, text, w.Span, word, prev, prevText, doubled) ||
        sc->LookupWord(doubled, nullptr, nullptr, language) != crMisspelled ||
        sc->CheckPhrase(Doc, w.Span.Par, prev.Span.Offset, stop - prev.Span.Offset, language, nullptr, doubled, &text) !=
            crMisspelled)
        return;
    if (Mode == rsNextProblem) {
        if (!atCaret)
            StopAt(w.Span.Par, stop);
    } else {
        if (!CountOnly) {
            par->RefreshSpellStamp();
            // The mark covers the second word alone, while the phrase test above took in the whole
            // pair.
            par->AddSpellMark(start, stop, SpellMarkRed);
        }
        ++Problems;
    }
}

bool TSpellWalk::DoubledBefore(TSpellchecker& sc, const std::u16string& text, const TWordSpan& span,
                               const std::string& word, TProofWord& prev, std::string& prevText, std::string& doubled)
{
    // Steps back over blanks and asks for the word that ends there. In "the  the" the second word
    // starts at 5, the blanks lead back to 3, and the word found at character 2 must end at
    // exactly 3. Another separator, such as a tab, leaves the words unpaired.
    int32_t at = span.Offset;
    while (at > 0 && text[size_t(at - 1)] == u' ')
        --at;
    if (at == span.Offset || at == 0)
        return false;
    TDocPos before;
    SetDocPos(span.Par, at - 1, before);
    int32_t prevLanguage = 0;
    M.FindWordAt(Doc, before, prev, prevLanguage, &text);
    // A word that ends short of the blanks has some other character, such as a comma, between the
    // two; then they are no pair.
    if (prev.Span.Length <= 0 || prev.Address || prev.Span.Offset + prev.Span.Length != at)
        return false;
    prevText = sc.WideToAnsi(CheckedWordText(std::u16string_view(text).substr(size_t(prev.Span.Offset), size_t(prev.Span.Length))));
    return IsDoubledWord(prev.Span, span, prevText, word, Doc, doubled);
}

void TSpellWalk::Select(int32_t par, int32_t start, int32_t stop)
{
    SetSelection(Doc, par, start, 0, stop, par);
    ScrollToCaret(Doc, smPlain);
}

void TSpellWalk::DialogNoSpellchecker(const TWordSpan& span, int32_t language)
{
    if (std::find(Reported.begin(), Reported.end(), language) != Reported.end())
        return;
    Select(span.Par, span.Offset, span.Offset + span.Length);
    // While the list of missing languages still has an entry at its cursor, the download is
    // offered, and a true answer ends the whole run. Once the cursor has passed the list a plain
    // warning is shown and the walk goes on.
    const TMissingLanguages& missing = MissingProofingLanguages();
    if (missing.Cursor >= missing.Ids.size())
        AskMessageBox("No spellchecker is installed for language " + zrv::platform::Utf16ToUtf8(GetLanguageName(language)) + ".", mkWarning, mbOK);
    else if (OfferProofingModuleDownload(false))
        Stop = Dialog->Stopped = true;
    Report(language);
}

// Types the new text over [start, stop) as an undoable operation, then brings everything that
// holds positions in the paragraph into line: the remaining ranges, the cached text and the walk's
// position.
void TSpellWalk::Replace(TDocPos& pos, TSpellchecker& sc, int32_t par, int32_t start, int32_t stop,
                         const std::string& with)
{
    const std::u16string text = sc.AnsiToWide(with);
    SetSelection(Doc, par, start, 0, stop, par);
    TMemory m;
    for (char16_t c : text)
        m.AddWord(c);
    // An unchanged operation id means that nothing was done to the text. The ranges and the walk's
    // position must then stay as they are.
    const uint32_t before = GetLastOperationId(&Doc);
    Doc.NameOverride = onSpellcheck;
    PerformOperation(&Doc, TOpTypeText{.Text = &m, .Flags = 0});
    Doc.NameOverride = NoNameOverride;
    if (GetLastOperationId(&Doc) == before)
        return;
    // The second and later changes of a run are chained to the operation before them.
    if (++Dialog->Changes > 1)
        ChainLastOperation(&Doc);
    // The rest of the fragment follows the new length.
    const int32_t delta = int32_t(text.size()) - (stop - start);
    if (Ranges)
        for (size_t i = RangeIndex; i < Ranges->size(); ++i)
            for (TDocPos* p : {&(*Ranges)[i].Start, &(*Ranges)[i].End})
                if (p->Par == par && p->Offset >= stop)
                    p->Offset += delta;
    // The cached text is out of date even though the paragraph number is the same, so it is marked
    // as not loaded.
    TextPar = -1;
    pos.Par = par;
    // The walk goes on behind the new text and does not check what was just put in.
    pos.Offset = start + int32_t(text.size());
}

// Returns true when the word stays in the text and the walk goes on, so the caller may look for a
// doubled pair; false after a replacement or when the user ended the run.
bool TSpellWalk::DialogWord(TDocPos& pos, TSpellchecker& sc, const TWordSpan& span, const std::string& word,
                            int32_t language)
{
    const std::u16string& text = ParText(span.Par);
    const int32_t start = span.Offset, stop = span.Offset + span.Length;
    TDocPos wordPos;
    SetDocPos(span.Par, start, wordPos);
    TSuggestions list;
    M.CheckDoc = &Doc;
    M.CheckSpan = span;
    uint8_t r = sc.CheckWord(word, &wordPos, true, &list, language);
    if (r == crMisspelled)
        r = sc.CheckPhrase(Doc, span.Par, start, stop - start, language, &list, word, &text);
    M.CheckDoc = nullptr;
    // The first suggestion is the default replacement. It is also what crReplace puts in without
    // asking; an empty list gives an empty text.
    std::string replacement = list.empty() ? std::string() : list.front();
    if (r == crCorrect)
        return true;
    if (r == crReplace) {
        Replace(pos, sc, span.Par, start, stop, replacement);
        return false;
    }
    SetDocPos(span.Par, start, Doc.Caret);
    Select(span.Par, start, stop);
    const int action = ShowSpellcheckDialog(sc, word, replacement, list, false);
    // A negative action ends the run, 1 replaces the word with the text the dialog left in
    // replacement, and the others leave the word standing.
    if (action < 0) {
        Stop = Dialog->Stopped = true;
        return false;
    }
    if (action == 1) {
        Replace(pos, sc, span.Par, start, stop, replacement);
        return false;
    }
    return true;
}

void TSpellWalk::DialogDoubled(TDocPos& pos, TSpellchecker& sc, const TWordSpan& span, const std::string& word,
                               int32_t language)
{
    if (!(M.Options & soDoubledWords) || Stop)
        return;
    const std::u16string& text = ParText(span.Par);
    TProofWord prev;
    std::string prevText, doubled;
    if (!DoubledBefore(sc, text, span, word, prev, prevText, doubled))
        return;
    // Unlike in the background check, the span runs from the start of the first word to the end of
    // the second, so a replacement swallows the blanks between them.
    const int32_t start = prev.Span.Offset, stop = span.Offset + span.Length;
    TSuggestions list;
    const uint8_t r = sc.LookupWord(doubled, nullptr, &list, language);
    if (r == crReplace) {
        // Without a suggestion the pair shrinks to its first word: "the the" becomes "the". The
        // dialog below offers the same text as its default.
        Replace(pos, sc, span.Par, start, stop, list.empty() ? prevText : list.front());
        return;
    }
    if (r != crMisspelled ||
        sc.CheckPhrase(Doc, span.Par, start, stop - start, language, nullptr, doubled, &text) != crMisspelled)
        return;
    SetDocPos(span.Par, start, Doc.Caret);
    Select(span.Par, start, stop);
    std::string replacement = prevText;
    const int action = ShowSpellcheckDialog(sc, doubled, replacement, {prevText}, true);
    if (action < 0)
        Stop = Dialog->Stopped = true;
    else if (action == 1)
        Replace(pos, sc, span.Par, start, stop, replacement);
}

// Walks ranges that may change under way. Dialog must be set before the call, as its counters are
// used without a test.
void TSpellWalk::WalkShifting(std::vector<TDocRange>& ranges)
{
    Ranges = &ranges;
    for (RangeIndex = 0; RangeIndex < ranges.size() && !Stop; ++RangeIndex) {
        TDocPos pos = ranges[RangeIndex].Start;
        int32_t lastPar = -1;
        // The end is read from the vector at each turn and not copied, since Replace shifts it
        // when the text grows or shrinks.
        while (!Stop && PosBefore(pos, ranges[RangeIndex].End) && pos.Par < Doc.ParCount()) {
            if (pos.Par != lastPar) {
                lastPar = pos.Par;
                ++Dialog->ParagraphsReached;
                DocServices.Progress(Dialog->ParagraphsReached);
            }
            CheckNextWord(pos);
        }
    }
    // The walk's counts are added to the run's totals and reset, so a second call on the same walk
    // would not add them twice.
    Dialog->Words += Words;
    Dialog->NoLanguage += NoLanguageWords;
    Words = NoLanguageWords = 0;
    Ranges = nullptr;
}

void TSpellWalk::Walk(const std::vector<TDocRange>& ranges)
{
    for (const TDocRange& r : ranges) {
        TDocPos pos = r.Start;
        // A word that starts before the range's end is checked whole, so the position can finish
        // beyond the end.
        while (!Stop && PosBefore(pos, r.End) && pos.Par < Doc.ParCount())
            CheckNextWord(pos);
        if (Stop)
            break;
    }
}

// Lends the manager another spell checker for one short range and puts the previous one back; left
// in place, it would judge the words of all languages in later checks. Doubled words count as well
// when their option is on.
int32_t CountProblemsWith(TDoc& doc, TSpellchecker& sc, int32_t par, int32_t from, int32_t& to)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    TSpellchecker* saved = m.Override;
    m.Override = &sc;
    std::vector<TDocRange> ranges(1);
    SetDocRange(par, from, par, to, ranges[0]);
    NormalizeCheckRanges(doc, ranges);
    TSpellWalk walk(doc, m, rsRange, SpellStateOf(doc));
    walk.CountOnly = true;
    walk.Walk(ranges);
    m.Override = saved;
    if (!ranges.empty() && ranges[0].End.Par == par)
        to = std::max(to, ranges[0].End.Offset);
    return walk.Problems;
}

// The checked ranges of the paragraphs of a walked range grow by it.
void ExtendCheckedRanges(TDoc& doc, const TDocRange& r)
{
    for (const auto [p, from, to] : ParPartsOf(doc, r))
        if (to > from)
            doc.Par(p)->AddSpellCheckedRange(from, to);
}

// The first paragraph of the header or footer being edited, else 0.
int32_t WalkStartParagraph(TDoc& doc)
{
    TDocRange edited;
    if (GetHeaderFooterRange(doc, edited))
        return edited.Start.Par;
    return 0;
}

bool EditingHeaderFooter(TDoc& doc)
{
    TDocRange edited;
    return GetHeaderFooterRange(doc, edited);
}

bool InPrintPreview(TDoc& doc)
{
    return doc.View && ViewOf(doc).PrintPreview;
}

int64_t OwnMarkCount(TDoc& doc, int32_t par)
{
    TPar* p = doc.Par(par);
    // Marks under an older stamp belong to an earlier generation and count as 0. The mask leaves
    // out the flag bits that share the field with the count.
    return p->SpellStamp == DocServices.SpellCheckState().Generation ? int64_t(p->SpellMarkCount & SpellMarkCountMask) : 0;
}

// At the end of a pass: many problems may mean text marked with a wrong language.
void StartLanguageTest(TDoc& doc, TSpellDocState& st)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    const size_t checkers = m.Spellcheckers.size();
    // The test needs a spell checker to compare with: one is enough when the text was unknown, but
    // two are needed when it had problems, since one of them already made those marks.
    if (st.LanguageAsked || EditingHeaderFooter(doc) || doc.ParCount() >= 32768 ||
        !((st.Status == bsCompleteUnknown && checkers >= 1) || (st.Status == bsCompleteProblems && checkers >= 2)))
        return;
    // Message 41 is the one AskWrongLanguageBox shows. An answer that has bit 0x80 and at least
    // one lower bit set makes the test unnecessary.
    const uint8_t answer = OptionalMessageAnswer(41);
    if ((answer & 0x80) && (answer & 0x7F))
        return;
    int64_t sum = 0;
    for (int32_t p = doc.StoryLastParagraph(stMain); p >= 0; --p) {
        sum += OwnMarkCount(doc, p);
        // Ten marks are enough to request the analysis, so the count stops there rather than going
        // through the rest of the text.
        if (sum > 9) {
            st.LanguageCheckRequest = true;
            st.AnalysisPos = AnalysisPrepare;
            return;
        }
    }
}

// The problems a spell checker finds in characters [from, to) of a
// paragraph, without marking; to becomes the widened end.
int32_t CountProblemsWith(TDoc& doc, TSpellchecker& sc, int32_t par, int32_t from, int32_t& to);

// One step of the analysis that runs while the document is complete.
void LanguageAnalysisStep(TDoc& doc, TSpellDocState& st)
{
    // Works as a small state machine on AnalysisPos. AnalysisPrepare loads the spell checkers,
    // values from 0 up are the paragraph being counted, from the last to the first, and running
    // below 0 leads to the decision. Each call does a little and returns, and the record carries
    // the state to the next call.
    TSpellcheckManager& m = GetSpellcheckManager();
    const int32_t n = int32_t(m.Spellcheckers.size());
    if (st.AnalysisPos == AnalysisPrepare) {
        if (!ProofingServices.UserIdleFor(5000))
            return;
        if (n == 0) {
            st.LanguageCheckRequest = false;
            return;
        }
        // One spell checker is loaded per step.
        for (size_t k = 0; k < m.Spellcheckers.size(); ++k) {
            TSpellchecker& sc = *m.Spellcheckers[k];
            // A spell checker that could not be made active is remembered as tried; otherwise each
            // step would try it again and the counting would not begin.
            if (sc.Active || st.AnalysisTried.count(&sc))
                continue;
            st.AnalysisTried.insert(&sc);
            if ((sc.SettingsRead || sc.ReadSettingsFile()) && sc.Language != 0)
                m.GetSpellchecker(sc.Language, true);
            return;
        }
        st.AnalysisTried.clear();
        st.AnalysisPos = doc.StoryLastParagraph(stMain);
        st.AnalysisChecker = n - 1;
        st.AnalysisOffset = 0;
        st.AnalysisSums.assign(size_t(n), 0);
        return;
    }
    if (st.AnalysisPos >= 0) {
        // The sums are indexed by the spell checker's place in the manager's list. If the number
        // of checkers changed since they were set up, the sums no longer match and the analysis is
        // given up.
        if (int32_t(st.AnalysisSums.size()) != n) {
            st.LanguageCheckRequest = false;
            return;
        }
        const uint32_t started = ProofingServices.SpellClock();
        while (st.AnalysisPos >= 0 && ProofingServices.SpellClock() - started < 10) {
            // All spell checkers are done with this paragraph, so the one before it starts with
            // the last checker again.
            if (st.AnalysisChecker < 0) {
                --st.AnalysisPos;
                st.AnalysisChecker = n - 1;
                st.AnalysisOffset = 0;
                continue;
            }
            const int32_t end = ParEnd(doc, st.AnalysisPos);
            TSpellchecker& sc = *m.Spellcheckers[size_t(st.AnalysisChecker)];
            if (st.AnalysisOffset >= end || !sc.Active) {
                --st.AnalysisChecker;
                st.AnalysisOffset = 0;
                continue;
            }
            int32_t to = std::min(st.AnalysisOffset + 32, end);
            st.AnalysisSums[size_t(st.AnalysisChecker)] += CountProblemsWith(doc, sc, st.AnalysisPos, st.AnalysisOffset, to);
            // The next piece starts at the widened end, and at least one character on, so the loop
            // moves even if nothing was widened. From 0 in a long paragraph the piece is [0, 32);
            // if a word runs on to 35, the next one starts at 35.
            st.AnalysisOffset = std::max(to, st.AnalysisOffset + 1);
        }
        return;
    }
    if (!ProofingServices.UserIdleFor(5000))
        return;
    // Cleared before the decision, so whatever comes out of it, the analysis does not run again
    // until a later pass requests it.
    st.LanguageCheckRequest = false;
    int64_t current = 0, length = 0;
    for (int32_t p = 0; p <= doc.StoryLastParagraph(stMain); ++p) {
        current += OwnMarkCount(doc, p);
        length += doc.GetParLength(p) - 1;
    }
    int best = -1;
    const int32_t preferred = ProofingLanguageOf(int32_t(GetUserDefaultLangID()));
    for (int k = 0; k < n && k < int(st.AnalysisSums.size()); ++k) {
        if (!m.Spellcheckers[size_t(k)]->Active)
            continue;
        const int64_t sum = st.AnalysisSums[size_t(k)];
        // The fewest problems win. On a tie the checker of the user's default language takes the
        // place of an earlier one, and otherwise the earlier one stays.
        if (best < 0 || sum < st.AnalysisSums[size_t(best)] ||
            (sum == st.AnalysisSums[size_t(best)] && m.Spellcheckers[size_t(k)]->Language == preferred))
            best = k;
    }
    if (best < 0)
        return;
    const int64_t fewest = st.AnalysisSums[size_t(best)];
    // All three limits must hold. With 60 marks now and 7000 characters they are 60 - 10 = 50, 60
    // * 9 / 10 = 54 and 7000 / 7 / 10 = 100, so the best checker may find at most 49 problems. A
    // short text fails on the last limit: 600 characters allow fewer than 8.
    if (!(fewest < current - 10 && fewest < current * 9 / 10 && fewest < length / 7 / 10))
        return;
    // Set whatever the answer will be, so StartLanguageTest does not raise the question again for
    // this document's record.
    st.LanguageAsked = true;
    const int32_t language = m.Spellcheckers[size_t(best)]->Language;
    if (ProofingServices.AskWrongLanguage(doc, language))
        ApplyLanguageToText(doc, language);
}

} // namespace

// The tick count wraps to 0 after about 49.7 days; an unsigned difference of two readings stays
// right across one wrap.
uint32_t SpellTickClock() { return GetTickCount(); }

bool AskWrongLanguageBox(TDoc&, int32_t language)
{
    std::string text = "This document contains text that is potentially marked as belonging to a wrong language or "
                       "dialect. As a result, the Scrivora AutoCorrect, spellchecker, and various tools might work "
                       "incorrectly regarding this document.\r\rDoes this document contain text belonging "
                       "exclusively to the following language/dialect:\r\r";
    text += zrv::platform::Utf16ToUtf8(GetLanguageName(language));
    // Anything but an explicit yes leaves the text's language alone.
    return AskOptionalMessage(text, mkConfirmation, 41) == mrYes;
}

// The earlier value is kept rather than assumed to be false, so scopes can nest and the inner one
// does not end the outer one's busy state.
TSpellBusyScope::TSpellBusyScope() : FWas(ProofingSession.Background.Busy)
{
    ProofingSession.Background.Busy = true;
}

TSpellBusyScope::~TSpellBusyScope()
{
    ProofingSession.Background.Busy = FWas;
}

void WalkDialogRanges(TDoc& doc, std::vector<TDocRange>& ranges, TDialogRunCounts& counts)
{
    TSpellWalk walk(doc, GetSpellcheckManager(), rsDialog, SpellStateOf(doc));
    walk.Dialog = &counts;
    // The languages already reported go in and come back out, so a check made in several calls
    // does not repeat its messages.
    walk.Reported = counts.Reported;
    walk.WalkShifting(ranges);
    counts.Reported = walk.Reported;
}

// Makes the record on first use. Each record has its own allocation, so references held by callers
// stay valid when the list grows; they end when the document closes.
TSpellDocState& SpellStateOf(TDoc& doc)
{
    for (TSpellStateEntry& e : ProofingSession.Background.States)
        if (e.Doc == &doc)
            return *e.State;
    ProofingSession.Background.States.push_back({&doc, std::make_unique<TSpellDocState>()});
    return *ProofingSession.Background.States.back().State;
}

bool SpellcheckBusy() { return ProofingSession.Background.Busy; }

bool SpellcheckAsYouTypeOn() { return LinePaintOptions.BackgroundSpellcheck; }

bool SpellcheckHeld() { return ProofingSession.Background.Held; }

// Puts each range the right way round, widens it to whole words, sorts the ranges and merges those
// that overlap or touch. In "one two three" the range 5 to 6 becomes 4 to 7, the whole of "two".
void NormalizeCheckRanges(TDoc& doc, std::vector<TDocRange>& ranges)
{
    for (TDocRange& r : ranges) {
        if (PosBefore(r.End, r.Start))
            std::swap(r.Start, r.End);
        if (TPar* p = r.Start.Par < doc.ParCount() ? doc.Par(r.Start.Par) : nullptr) {
            while (r.Start.Offset > 0 && !IsSpaceOrBreak(p->CharAt(r.Start.Offset - 1)))
                --r.Start.Offset;
        }
        if (TPar* p = r.End.Par < doc.ParCount() ? doc.Par(r.End.Par) : nullptr) {
            const int32_t end = ParEnd(doc, r.End.Par);
            while (r.End.Offset < end && !IsSpaceOrBreak(p->CharAt(r.End.Offset)))
                ++r.End.Offset;
        }
    }
    std::sort(ranges.begin(), ranges.end(), [](const TDocRange& a, const TDocRange& b) { return PosBefore(a.Start, b.Start); });
    std::vector<TDocRange> merged;
    for (const TDocRange& r : ranges) {
        if (!merged.empty() && !PosBefore(merged.back().End, r.Start)) {
            if (PosBefore(merged.back().End, r.End))
                merged.back().End = r.End;
            continue;
        }
        merged.push_back(r);
    }
    // Empty ranges are dropped from the back, so the indices still to come stay right. The last
    // remaining range is kept even if empty, so a non-empty list does not become empty and callers
    // can still read its first entry.
    for (size_t i = merged.size(); i-- > 0 && merged.size() > 1;)
        if (!PosBefore(merged[i].Start, merged[i].End))
            merged.erase(merged.begin() + ptrdiff_t(i));
    ranges = std::move(merged);
}

// Runs one walk in the given mode. A slice repeats in small pieces until its time is used up or
// the text ends, the range mode checks the range it is given, and the two jump modes search from
// the caret. The result is true only when a jump stopped at a word.
bool RunBackgroundSpellcheck(TDoc& doc, int mode, const TDocRange* range)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    TSpellDocState& st = SpellStateOf(doc);
    // Restored at the end rather than cleared, because this may run inside another check.
    const bool wasBusy = ProofingSession.Background.Busy;
    ProofingSession.Background.Busy = true;
    st.CheckRunning = true;
    const uint32_t started = ProofingServices.SpellClock();
    const int32_t last = LastTextParagraph(doc);
    TSpellWalk walk(doc, m, mode, st);
    bool found = false;
    for (;;) {
        std::vector<TDocRange> ranges;
        TDocPos walkStart{};
        if (mode == rsSlice) {
            TDocPos p = st.Progress;
            const TDocPos from = p;
            // Takes up to 32 characters from the stored position on, across paragraph ends, which
            // do not count. With 20 characters left in one paragraph, the piece ends 12 characters
            // into the next if that is long enough.
            for (int taken = 0; taken < 32 && p.Par <= last;) {
                if (p.Offset >= ParEnd(doc, p.Par)) {
                    SetDocPos(p.Par + 1, 0, p);
                    continue;
                }
                ++p.Offset;
                ++taken;
            }
            st.Progress = p;
            ranges.push_back({from, p});
        } else if (mode == rsRange) {
            if (!range)
                break;
            ranges.push_back(*range);
        } else {
            // From the start of the word at the caret to the end of the text and notes.
            TDocPos caret = doc.Caret;
            SetCaretPos(doc, caret, cpfCancelSelection);
            walk.Caret = doc.Caret;
            TProofWord w;
            int32_t language = 0;
            m.FindWordAt(doc, doc.Caret, w, language);
            // The walk starts at the beginning of the word at the caret, since CheckNextWord
            // passes a word it enters in the middle.
            walkStart = doc.Caret;
            if (w.Span.Length > 0 && w.Span.Offset < walkStart.Offset)
                walkStart.Offset = w.Span.Offset;
            TDocPos end;
            SetDocPos(last, ParEnd(doc, last), end);
            ranges.push_back({walkStart, end});
        }
        if (mode != rsNextProblem && mode != rsNextUnknown) {
            NormalizeCheckRanges(doc, ranges);
            // The piece was widened to the end of a word, so the next one has to start behind that
            // word too.
            if (mode == rsSlice && !ranges.empty() && ranges[0].End.Par == st.Progress.Par &&
                st.Progress.Offset < ranges[0].End.Offset)
                st.Progress.Offset = ranges[0].End.Offset;
        }
        walk.Walk(ranges);
        // Nothing was found down to the end, so the search goes on from the start of the text to
        // where it began.
        if ((mode == rsNextProblem || mode == rsNextUnknown) && !walk.Found && (walkStart.Par > 0 || walkStart.Offset > 0)) {
            walk.Walk({TDocRange{TDocPos{}, walkStart}});
        }
        found = walk.Found;
        if (mode == rsSlice || mode == rsRange) {
            if (mode == rsSlice) {
                // The findings go into the record here, since they are reset before the next piece
                // and the pass's final status is made from the record.
                if (walk.Problems || walk.SeenProblems)
                    st.MisspellingsSeen = true;
                if (walk.Unknown || walk.NoLanguageWords || walk.SeenUnknown)
                    st.UnknownSeen = true;
            }
            // Slice and range mode put exactly one range in the list, so the first entry is all
            // that was walked. Marking it as checked lets later passes skip it.
            if (!ranges.empty())
                ExtendCheckedRanges(doc, ranges[0]);
        }
        if (mode != rsSlice || ProofingServices.SpellClock() - started >= 10 || st.Progress.Par > last)
            break;
        walk.Problems = walk.NoLanguageWords = 0;
        walk.Unknown = walk.SeenProblems = walk.SeenUnknown = false;
    }
    // The typed word is collected only if the whole walked part, which may start before the word,
    // had no problem.
    if (walk.TypedCheck && walk.Problems == 0 && walk.LastChecker && walk.LastWord.Length > 0) {
        TDocRange typed;
        SetDocRange(walk.LastWord.Par, walk.LastWord.Offset, walk.LastWord.Par,
                    walk.LastWord.Offset + walk.LastWord.Length, typed);
        CollectTypedWord(doc, typed, *walk.LastChecker);
    }
    st.CheckRunning = false;
    ProofingSession.Background.Busy = wasBusy;
    return found;
}

// Starts a new pass from the top after a change. This costs little, because paragraphs whose
// checked ranges still hold are skipped quickly by BackgroundProofingStep.
void RestartBackgroundSpellcheck(TDoc& doc)
{
    if (doc.Flag(dfHoldViewUpdates))
        return;
    const std::vector<TDoc*> docs = ProofingServices.OpenDocuments();
    // A document that is not among the open ones is left alone, and no record is made for it.
    if (docs.empty() || std::find(docs.begin(), docs.end(), &doc) == docs.end())
        return;
    TSpellDocState& st = SpellStateOf(doc);
    st.MisspellingsSeen = st.UnknownSeen = false;
    if (st.Status == bsNotStarted)
        st.RepaintPending = true;
    st.Status = bsRunning;
    SetDocPos(WalkStartParagraph(doc), 0, st.Progress);
    st.TypedWordPending = false;
    // Other than a word character going in, a change may let the walk mark the word.
    if (!st.TypingInWord)
        st.WrappedPartRepainted = TWordSpan{0, 0, 0};
    DocEvents.ViewChanged.Raise(doc, vcMainWindow);
}

void RepaintAfterSpellcheck(TDoc& doc)
{
    TSpellDocState& st = SpellStateOf(doc);
    // The early return leaves RepaintPending set, so a later background step tries again.
    if (st.Status == bsNotStarted || TypingAnimationState(doc) > 3)
        return;
    st.RepaintPending = false;
    ProofingServices.RepaintDocument(doc);
}

namespace {

void RememberWord(TDoc& doc, const TProofWord& w, bool repaintPrevious)
{
    TSpellDocState& st = SpellStateOf(doc);
    // The last repainted part is taken out and cleared first. It is stored again only if the word
    // is still split over two lines, so a word that no longer is leaves nothing old behind.
    const TWordSpan repainted = st.WrappedPartRepainted;
    st.WrappedPartRepainted = TWordSpan{0, 0, 0};
    st.PendingWord = w.Span;
    // An empty span means that there is no word at the caret, and nothing waits for a check.
    st.TypedWordPending = w.Span.Length > 0;
    if (st.TypedWordPending && repaintPrevious && w.Span.Par == doc.Caret.Par) {
        // The word wrapped while it was typed: its start is still drawn on the line before.
        TPar* par = doc.Par(w.Span.Par);
        if (par && par->Lines && par->Lines->Count() > 1) {
            const int32_t caretLine = LineIndexOfChar(*par, doc.Caret.Offset, 0, false);
            const int32_t wordLine = LineIndexOfChar(*par, w.Span.Offset, 0, false);
            if (wordLine < caretLine && caretLine > 0) {
                TLine* before = par->Lines->Obj<TLine>(caretLine - 1);
                // The part of the word on the line before the caret's. If that line starts at 40
                // with 35 characters, it ends at 75, and a word starting at 70 has a part of 5
                // characters there.
                const TWordSpan part{w.Span.Par, w.Span.Offset, before->First + before->Count - w.Span.Offset};
                // A key typed after the same part leaves it as the last repaint
                // drew it, unless a check came between (which forgets that
                // repaint); a word longer than a line would have all its lines
                // repainted at every key.
                if (part.Length != repainted.Length || part.Par != repainted.Par || part.Offset != repainted.Offset) {
                    TDocRange r;
                    SetDocRange(part.Par, part.Offset, part.Par, part.Offset + part.Length, r);
                    RepaintRange(doc, r);
                }
                st.WrappedPartRepainted = part;
            }
        }
    }
    // Each remembered word restarts the wait after which BackgroundProofingStep checks it without
    // a further key.
    st.RememberedAt = ProofingServices.SpellClock();
}

}

void RememberTypedWord(TDoc& doc, bool repaintPrevious)
{
    if (!SpellcheckAsYouTypeOn())
        return;
    TSpellDocState& st = SpellStateOf(doc);
    // While the flag is set, the CaretServices answer in InstallSpellBackground reports no pending
    // word, and the walk passes the word at the caret. It has to be cleared again right after the
    // search.
    st.TypingInWord = true;
    TProofWord w;
    int32_t language = 0;
    // After a separator the word is the one it just ended.
    TDocPos at = doc.Caret;
    if (!repaintPrevious && at.Offset > 0)
        --at.Offset;
    GetSpellcheckManager().FindWordAt(doc, at, w, language);
    st.TypingInWord = false;
    RememberWord(doc, w, repaintPrevious);
}

void RememberTypedWordAtCaret(TDoc& doc, const TProofWord& atCaret)
{
    if (SpellcheckAsYouTypeOn())
        RememberWord(doc, atCaret, true);
}

// Checks the pending word at once, optionally repaints it, and restarts the background pass, even
// when no word was pending.
void CheckTypedWord(TDoc& doc, bool repaint)
{
    TSpellDocState& st = SpellStateOf(doc);
    st.WrappedPartRepainted = TWordSpan{0, 0, 0};
    if (st.TypedWordPending) {
        const TWordSpan w = st.PendingWord;
        TPar* par = doc.Par(w.Par);
        // The caret may have moved to another story, such as a note; then the word is not checked
        // here and is left to the restarted pass.
        if (par && doc.StoryOfParagraph(w.Par) == doc.StoryOfParagraph(doc.Caret.Par)) {
            // The text may have become shorter since the word was remembered, so its end is held
            // within the paragraph.
            const int32_t end = std::min(w.Offset + w.Length, ParEnd(doc, w.Par));
            int32_t lineStart = 0;
            if (par->Lines && par->Lines->Count() > 0 && w.Offset > 0) {
                // The check starts with the line that holds the character before the word. For a
                // word that begins a line this is the previous line, so the word before it is in
                // the range as well.
                const int32_t li = LineIndexOfChar(*par, std::min(w.Offset - 1, end), 0, false);
                if (li >= 0 && li < par->Lines->Count())
                    lineStart = par->Lines->Obj<TLine>(li)->First;
            }
            TDocRange r;
            SetDocRange(w.Par, std::min(lineStart, end), w.Par, end, r);
            // Cleared before the run, because CheckNextWord leaves a pending word out.
            // TypedWordCheck in turn makes the walk look at the text even where it is already
            // recorded as checked.
            st.TypedWordPending = false;
            st.TypedWordCheck = true;
            RunBackgroundSpellcheck(doc, rsRange, &r);
            st.TypedWordCheck = false;
            if (repaint) {
                const int32_t li = par->Lines && par->Lines->Count() > 0 ? LineIndexOfChar(*par, end, 0, false) : -1;
                // The repaint reaches to the start of the next line. On the paragraph's last line
                // it goes one character into the next paragraph, if that is in the same story and
                // placed, and otherwise to the end of this one.
                if (li >= 0 && li + 1 < par->Lines->Count()) {
                    r.End.Offset = par->Lines->Obj<TLine>(li + 1)->First;
                } else if (w.Par + 1 < doc.ParCount() &&
                           doc.StoryOfParagraph(w.Par + 1) == doc.StoryOfParagraph(w.Par) && IsPlaced(*doc.Par(w.Par + 1))) {
                    SetDocPos(w.Par + 1, 1, r.End);
                } else {
                    r.End.Offset = doc.GetParLength(w.Par);
                }
                RepaintRange(doc, r);
            }
        }
    }
    RestartBackgroundSpellcheck(doc);
}

bool GoToNextProblem()
{
    TDoc* doc = ProofingServices.ActiveDocument();
    if (!doc)
        return false;
    TSpellDocState& st = SpellStateOf(*doc);
    // The word typed last is checked first; without one the walk's findings stand.
    if (st.TypedWordPending)
        CheckTypedWord(*doc, true);
    TSpellcheckManager& m = GetSpellcheckManager();
    // Says which result of CheckWordAtCaret must hold below for the pop-up to open: a misspelling,
    // or a missing spell checker.
    bool TSpellcheckManager::* flag = nullptr;
    if (st.Status == bsCompleteProblems || (st.Status == bsRunning && st.MisspellingsSeen)) {
        RunBackgroundSpellcheck(*doc, rsNextProblem);
        flag = &TSpellcheckManager::Misspelled;
    } else if (st.Status == bsCompleteUnknown) {
        RunBackgroundSpellcheck(*doc, rsNextUnknown);
        flag = &TSpellcheckManager::NoSpellchecker;
    } else {
        // A document not yet checked has its pass started here, but there is nothing to jump to
        // yet.
        if (st.Status == bsNotStarted)
            RestartBackgroundSpellcheck(*doc);
        return false;
    }
    // The result of the search is not used; the word at the caret decides. So when the only
    // problem is the word at the caret, which the search passes over, the pop-up still opens for
    // it.
    m.CheckWordAtCaret(*doc);
    if (m.CaretWord.Span.Length > 0 && m.*flag) {
        ScrollToCaret(*doc, smPlain);
        ProofingServices.ShowSpellingPopup(*doc);
        return true;
    }
    return false;
}

// Gives the new language to all runs of the main text that have one, and then makes it the
// document's default. Runs marked with no language keep that mark.
void ApplyLanguageToText(TDoc& doc, int32_t language)
{
    // The runs of the text story that carry a language other than <none>.
    std::vector<TDocRange> runs;
    for (int32_t p = 0; p <= doc.StoryLastParagraph(stMain); ++p) {
        TPar* par = doc.Par(p);
        int32_t current = par->LanguageAt(0);
        int32_t at = 0, runStart = 0;
        // Ends a run at the given position and keeps it unless it is empty or has no language. It
        // must be called before current changes, as it tests the language of the run being closed.
        auto close = [&](int32_t end) {
            if (current != NoLanguage && end > runStart) {
                TDocRange r;
                SetDocRange(p, runStart, p, end, r);
                runs.push_back(r);
            }
        };
        for (const TContentItem& it : par->Items()) {
            if (!it.IsCode()) {
                ++at;
                continue;
            }
            // Only a code that really changes the language splits a run. Formatting codes take no
            // position, while text and character codes take one each, so at counts positions as
            // the ranges do.
            if (it.Code() == cpLanguage && it.Arg() != current) {
                close(at);
                current = it.Arg();
                runStart = at;
            } else if (TPar::IsCharCode(it.Code())) {
                ++at;
            }
        }
        // The last run stops short of the paragraph's final position, as ParEnd does.
        close(std::min(at, std::max(par->Length - 1, 0)));
    }
    TCharFormat format;
    // Everything but the language is left undefined, so the operation does not touch the other
    // formatting of the runs.
    SetCharFormatUndefined(format);
    format[cpLanguage] = language;
    doc.NameOverride = onChangeDefaultLanguage;
    if (!runs.empty()) {
        TCompoundFragment* f = NewCompoundFragment();
        f->SetCount(int(runs.size()));
        for (size_t i = 0; i < runs.size(); ++i)
            f->GetRange(int(i)) = runs[i];
        PerformOperation(&doc, TOpFormatCharacters{.Fragment = f, .Range = nullptr, .Format = &format, .Flags = 0});
        ReleaseCompoundFragment(f);
        // Chained to the formatting above, since the two belong to one change of language. Without
        // runs the default language is set as an operation of its own.
        RunChainedOperation(&doc, onChangeDefaultLanguage, TOpSetDefaultLanguage{.Language = language});
    } else {
        PerformOperation(&doc, TOpSetDefaultLanguage{.Language = language});
    }
    doc.NameOverride = NoNameOverride;
}

void RequestNextProblem()
{
    ProofingSession.Background.NextProblemPending = true;
}

uint8_t SpellStatusShown(TDoc& doc)
{
    if (!SpellcheckAsYouTypeOn() || InPrintPreview(doc))
        return bsDisabled;
    return SpellStateOf(doc).Status;
}

// One turn of the background work. It serves a waiting jump first, then the language analysis if
// no pass is running, and otherwise moves the pass on by skipping checked paragraphs or checking
// one slice. When the end is reached it settles the status.
void BackgroundProofingStep(TDoc* doc)
{
    TBackgroundCheck& check = ProofingSession.Background;
    // The busy test keeps a step from starting inside a running check, for instance from the loop
    // of a box opened by it.
    if (!doc || !SpellcheckAsYouTypeOn() || MemoryInUse() >= 966367638u || InPrintPreview(*doc) || check.Busy)
        return;
    TSpellDocState& st = SpellStateOf(*doc);
    // The pop-up runs its own loop, in which this step runs again: the
    // request is taken before it opens.
    if (check.NextProblemPending) {
        check.NextProblemPending = false;
        if (GoToNextProblem())
            return;
        // The request lives on only while the pass can still find something; once the pass is over
        // it is dropped.
        check.NextProblemPending = st.Status == bsRunning;
    }
    if (st.Status != bsRunning) {
        if (st.LanguageCheckRequest)
            LanguageAnalysisStep(*doc, st);
        return;
    }
    st.LanguageCheckRequest = false;
    // A word left standing for 5000 ticks is checked without waiting for a separator. This
    // restarts the pass, so the position read below may be back at the start.
    if (st.TypedWordPending && ProofingServices.SpellClock() - st.RememberedAt > 4999)
        CheckTypedWord(*doc, true);
    const int32_t last = LastTextParagraph(*doc);
    while (st.Progress.Par <= last && IsParHidden(*doc, st.Progress.Par))
        SetDocPos(st.Progress.Par + 1, 0, st.Progress);
    if (st.Progress.Par <= last) {
        int skipped = 0;
        // Skipping whole paragraphs makes sense only from the start of one. Up to 1025 are passed
        // in one step, and their flags are taken over so that the final status covers them.
        if (st.Progress.Offset == 0 && !EditingHeaderFooter(*doc)) {
            while (skipped <= 1024 && st.Progress.Par <= last) {
                const int32_t p = st.Progress.Par;
                // The paragraph holding the pending word stops the skipping even if its record
                // says that it is checked.
                if (st.TypedWordPending && st.PendingWord.Par == p)
                    break;
                TPar* par = doc->Par(p);
                if (!par->IsRangeSpellChecked(0, ParEnd(*doc, p)))
                    break;
                if (!IsParHidden(*doc, p)) {
                    st.MisspellingsSeen = st.MisspellingsSeen || (par->SpellMarkCount & SpellMarkOtherAdded);
                    st.UnknownSeen = st.UnknownSeen || (par->SpellMarkCount & SpellMarkMainAdded);
                }
                SetDocPos(p + 1, 0, st.Progress);
                ++skipped;
            }
        }
        // A step either skips or checks; after skipping, the slice is left to the next step.
        if (skipped == 0) {
            TPar* par = doc->Par(st.Progress.Par);
            // A checked range that does not begin at the paragraph's start is discarded, and the
            // paragraph is checked again from offset 0.
            if (par->SpellStamp == DocServices.SpellCheckState().Generation && par->CheckedFrom != 0) {
                par->SpellStamp = 0;
                par->RefreshSpellStamp();
                st.Progress.Offset = 0;
            }
            RunBackgroundSpellcheck(*doc, rsSlice);
        }
    }
    // A pending word keeps the pass open at the end of the text, as its finding could still change
    // the status.
    if (st.Progress.Par > last && !st.TypedWordPending) {
        // Misspellings outrank words without a spell checker, and GoToNextProblem uses the status
        // to choose what to look for.
        st.Status = st.MisspellingsSeen ? bsCompleteProblems : st.UnknownSeen ? bsCompleteUnknown : bsComplete;
        StartLanguageTest(*doc, st);
        DocEvents.ViewChanged.Raise(*doc, vcMainWindow);
    }
    if (st.RepaintPending)
        RepaintAfterSpellcheck(*doc);
}

bool HoldSpellingForBox()
{
    // Returns false and changes nothing when the check was already off. ResumeSpellingAfterBox
    // switches it on without a test, so it belongs only after a true answer here.
    if (!LinePaintOptions.BackgroundSpellcheck)
        return false;
    LinePaintOptions.BackgroundSpellcheck = false;
    ProofingSession.Background.Held = true;
    if (TSpellcheckManager* m = SpellcheckManagerIfAny())
        m->Flags |= smHeld;
    return true;
}

void ResumeSpellingAfterBox()
{
    LinePaintOptions.BackgroundSpellcheck = true;
    ProofingSession.Background.Held = false;
    if (TSpellcheckManager* m = SpellcheckManagerIfAny())
        m->Flags &= uint8_t(~smHeld);
}

// Connects the background check to the document events, the caret, the line painting and the
// message boxes, through which the functions above are reached.
void InstallSpellBackground()
{
    DocEvents.Closing.Subscribe(ForgetSpellState);
    // An opened document waits for its first change before it is checked.
    DocEvents.Opened.Subscribe([](TDoc& doc) { SpellStateOf(doc) = TSpellDocState(); });
    // Every completed step restarts the walk over what it left unchecked.
    DocEvents.TextChanged.Subscribe([](TDoc& doc, const TDocRange&) { RestartBackgroundSpellcheck(doc); });
    DocEvents.FormatsChanged.Subscribe([](TDoc& doc, uint32_t) { RestartBackgroundSpellcheck(doc); });
    CollapsedHeadingServices.RestartSpellCheck = [](TDoc& doc) {
        // Collapsing or expanding a heading is no change of the text, so it does not start the
        // check of a document that still waits for its first one.
        if (SpellStateOf(doc).Status != bsNotStarted)
            RestartBackgroundSpellcheck(doc);
    };
    CaretServices.TypedWordPending = [](TDoc& doc, TDocPos& start, int32_t& length) {
        TSpellDocState& st = SpellStateOf(doc);
        // While a word character goes in, the caret is still in the word.
        if (!st.TypedWordPending || st.TypingInWord)
            return false;
        SetDocPos(st.PendingWord.Par, st.PendingWord.Offset, start);
        length = st.PendingWord.Length;
        return true;
    };
    CaretServices.CheckTypedWord = [](TDoc& doc) { CheckTypedWord(doc, true); };
    LinePaintServices.SpellcheckRunning = [] {
        const TBackgroundCheck& check = ProofingSession.Background;
        return check.Busy || check.Held;
    };
    LinePaintServices.SpellcheckState = [](TDoc& doc) { return int(SpellStateOf(doc).Status); };
    LinePaintServices.CheckSpelling = [](TDoc& doc, TPar& par, int32_t from, int32_t to) {
        TDocRange r;
        // The end is cut to the paragraph's length, since the caller's end may lie beyond it.
        SetDocRange(par.GetIndex(), from, par.GetIndex(), std::min(to, doc.GetParLength(par.GetIndex())), r);
        RunBackgroundSpellcheck(doc, rsRange, &r);
    };
    MsgBoxHooks().HoldSpelling = HoldSpellingForBox;
    MsgBoxHooks().ResumeSpelling = ResumeSpellingAfterBox;
}
