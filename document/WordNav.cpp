// Word-wise movement, the word, address or file name at a position, and
// sentences, all read from a paragraph's text view.
#include <algorithm>
#include <memory>
#include <vector>

#include <unicode/uchar.h>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/HiddenText.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/ParQueries.h"
#include "document/Selection.h"
#include "document/WordList.h"
#include "foundation/CharClasses.h"
#include "foundation/Languages.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Utils.h"
#include "platform/CodePages.h"
#include "platform/CharType.h"

// Finds where words, web addresses, file names and sentences begin and end by scanning the text of
// one paragraph from a given position. The inner helpers work on offsets in a borrowed text view;
// the outward functions add the steps between paragraphs, hidden paragraphs and the widening to
// whole addresses. Sentences rest on words: the sentence range grows outward one word step at a
// time until the sentence-start test agrees. An offset of length - 1 is the paragraph mark, and a
// piece of length 0 means nothing was found.
bool WebAddressesAsWords()
{
    const TEditOptions* edit = LiveOptions().Edit;
    return edit && (edit->Flags & eoWebAddressesAsWords);
}

// Compares lengths first, then one UTF-16 unit at a time through u_tolower, so "TXT" matches a
// listed "txt". Without options, or for an empty extension, the answer is false.
bool IsSupportedFileExtension(std::u16string_view extension)
{
    const TOptionsHolder* options = GetOptionsHolder();
    if (!options || extension.empty())
        return false;
    const auto lower = [](char16_t c) { return char16_t(u_tolower(c)); };
    for (const std::u16string& item : SplitBarList(options->AutocorrectFileExts))
        if (item.size() == extension.size() &&
            std::equal(item.begin(), item.end(), extension.begin(),
                       [&](char16_t a, char16_t b) { return lower(a) == lower(b); }))
            return true;
    return false;
}

namespace {

// The text view of one paragraph with its symbol-font characters. The text
// stays borrowed while the view lives (views are locals, so they give their
// buffers back in the order borrowed).
class TParView {
public:
    TParView(TDoc& doc, int32_t par) : Par(par), FPar(doc.Par(par))
    {
        // A negative length is raised to 0 first; cast to size_t it would become a huge view.
        Text = std::u16string_view(FPar->GetText(), size_t(std::max(FPar->Length, 0)));
        if (FPar->Flags & pfSymbol)
            Symbols.reset(FPar->GetSymbolCharIndexes());
    }
    // Pairs with the GetText of the constructor. Copying is deleted because a copy would release
    // the same text a second time.
    ~TParView() { FPar->ReleaseText(); }
    TParView(const TParView&) = delete;
    TParView& operator=(const TParView&) = delete;

    int32_t Par;
    std::u16string_view Text;

    // Counts the paragraph mark too.
    int32_t Len() const { return int32_t(Text.size()); }
    // Offset of the paragraph mark (the last offset before it).
    int32_t MarkAt() const { return std::max(Len() - 1, 0); }
    // Gives 0 outside the text, so scans may look one character before the start or past the end
    // without a check of their own.
    char16_t At(int32_t i) const { return i >= 0 && i < Len() ? Text[size_t(i)] : char16_t(0); }
    // The lookup relies on the index list being sorted. Symbols stays null in a paragraph without
    // pfSymbol, and then no character counts as a symbol.
    bool Symbol(int32_t i) const { return Symbols && Symbols->FindSortedInt(i) >= 0; }
    // A symbol-font character separates words whatever its code is, even when that code is a
    // letter.
    bool Sep(int32_t i) const { return IsWordSeparator(At(i)) || Symbol(i); }
    bool Punct(int32_t i) const { return IsPunctuationSeparator(At(i)) || Symbol(i); }

private:
    TPar* FPar;
    std::unique_ptr<TList> Symbols;
};

bool IsWhite(char16_t c)
{
    return SpaceChars->Contains(c);
}

bool IsBreak(char16_t c)
{
    return c >= 2 && c <= 8;
}

bool IsQuoteChar(char16_t c)
{
    return QuoteChars->Contains(c);
}

bool IsAlnum(char16_t c)
{
    return IsCharAlphaNumericW(c) != 0;
}

// Under a collapsed heading, or a note whose reference is there.
bool Hidden(TDoc& doc, int32_t par)
{
    return ParagraphInCollapsedHeading(doc, par) || IsInHiddenNote(doc, par);
}

// Steps back over white space, then over either a run of punctuation or a word, and returns the
// offset where that begins. In "foo bar" from 7 it goes 6, 5, 4 and stops, as the character at 3
// is a space. start must be above 0, since the scan begins at start - 1.
int32_t PrevWordStartIn(const TParView& v, int32_t start, bool extraLetters)
{
    const auto alnum = [&](int32_t i) {
        const char16_t c = v.At(i);
        return IsAlnum(c) || (extraLetters && (c == 12 || c == u'-' || c == u'.'));
    };
    int32_t off = start - 1;
    while (off > 0 && IsWhite(v.At(off)))
        --off;
    const bool punct = v.Punct(off);
    // Punctuation in a row is one step, so "..." is crossed at once. A break character ends the
    // run as soon as it is reached.
    while (off > 0 && v.Punct(off) && v.Punct(off - 1) && !IsBreak(v.At(off)))
        --off;
    if (!punct)
        while (off > 0 && !v.Sep(off) && alnum(off - 1))
            --off;
    // The loop above tests the character before with alnum but the current one with Sep, so it can
    // step onto a character that is both, such as a symbol-font letter. The word then starts one
    // further on.
    if (start - off > 1 && v.Sep(off) && !v.Sep(off + 1))
        ++off;
    return off;
}

// Returns where the next word starts: past the word at off, past punctuation that closes it, then
// past white space, but not beyond the paragraph mark. In "foo, bar" from 0 the word ends at 3,
// the comma moves p to 4, the space there confirms it, and the result is 5.
int32_t NextWordEndIn(const TParView& v, int32_t off)
{
    const int32_t mark = v.MarkAt();
    const int32_t from = off;
    while (off < mark && !v.Sep(off)) {
        ++off;
        // A character that neither separates nor is alphanumeric is still taken, but the word step
        // ends right after it.
        if (!IsAlnum(v.At(off - 1)))
            break;
    }
    // Punctuation runs on their own, or closing a word when white space follows.
    int32_t p = off;
    while (p < mark && v.Punct(p)) {
        // A break is a step of its own: it is passed only when the scan began on it, and otherwise
        // stops the punctuation run in front of it.
        if (IsBreak(v.At(p))) {
            if (p == off && off == from)
                ++p;
            break;
        }
        ++p;
    }
    // Punctuation with text directly after it is left for the next step: in "foo.bar" the step
    // from 0 stops at 3.
    if (off == from || (p > off && (p >= mark || IsWhite(v.At(p)))))
        off = p;
    while (off < mark && IsWhite(v.At(off)))
        ++off;
    return off;
}

// Returns last even when that paragraph is hidden, so callers pass a last that lies after par.
int32_t NextVisiblePar(TDoc& doc, int32_t par, int32_t last)
{
    int32_t q = par + 1;
    while (q < last && Hidden(doc, q))
        ++q;
    return q;
}

TDocPos NextWordStartImpl(TDoc& doc, const TDocPos& pos, bool web)
{
    TDocRange range;
    GetNavigationRange(doc, range);
    if (CompareDocPos(pos, DocPosAt(range.End.Par, doc.GetParLength(range.End.Par))) >= 0)
        return pos;
    int32_t par = pos.Par;
    int32_t off = pos.Offset;
    const int32_t len = doc.GetParLength(par);
    // On the paragraph mark the step goes to the next visible paragraph, or behind the mark in the
    // last one.
    if (off == len - 1) {
        if (par < range.End.Par)
            return DocPosAt(NextVisiblePar(doc, par, range.End.Par), 0);
        return DocPosAt(par, len);
    }
    if (off >= len) {
        par = NextVisiblePar(doc, par, range.End.Par);
        off = 0;
    }
    const TParView v(doc, par);
    TDocPos result = DocPosAt(par, NextWordEndIn(v, off));
    if (web) {
        const TDocPiece a = GetWebAddressAt(doc, DocPosAt(par, off));
        // Steps again from the last character of the address, so what follows it is passed by the
        // ordinary rules. Passing false for web keeps this to one extra call.
        if (a.Length > 0 && a.Offset + a.Length > result.Offset)
            result = NextWordStartImpl(doc, DocPosAt(par, a.Offset + a.Length - 1), false);
    }
    return result;
}

// Takes the characters between the nearest separators, without the paragraph mark. A position
// directly behind a word still gives that word: offset 3 in "foo bar" gives start 0, length 3.
// Between two separators the length is 0.
TDocPiece WordAt(TDoc& doc, const TDocPos& pos, bool web)
{
    if (web) {
        const TDocPiece a = GetWebAddressAt(doc, pos);
        if (a.Length > 0)
            return a;
    }
    const TParView v(doc, pos.Par);
    int32_t start = std::clamp(pos.Offset, 0, v.MarkAt());
    int32_t end = start;
    while (end < v.MarkAt() && !v.Sep(end))
        ++end;
    while (start > 0 && !v.Sep(start - 1))
        --start;
    return {pos.Par, start, end - start};
}

// Tests the letters only, not their order or value, so "mix" passes as well as "xiv".
bool IsRoman(std::u16string_view w)
{
    if (w.empty())
        return false;
    for (char16_t c : w) {
        const char16_t u = char16_t(u_toupper(c));
        if (u != u'I' && u != u'V' && u != u'X' && u != u'L' && u != u'C' && u != u'D' && u != u'M')
            return false;
    }
    return true;
}

bool IsNumber(std::u16string_view w)
{
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// A word of alternating non-digits and full stops, ending in a full stop, with two stops or more.
bool IsDottedAbbreviation(std::u16string_view w)
{
    // Four characters are the least that hold two stops, as in "e.g.".
    if (w.size() < 4 || w.back() != u'.')
        return false;
    for (size_t i = 0; i < w.size(); ++i) {
        const bool stop = w[i] == u'.';
        // Stops must stand at exactly the odd indexes: "U.S." has them at 1 and 3 and passes,
        // while "Ph.D." fails at index 1.
        if (stop != (i % 2 == 1) || (!stop && w[i] >= u'0' && w[i] <= u'9'))
            return false;
    }
    return true;
}

bool IsSentenceEnd(char16_t c)
{
    return c == u'!' || c == u'.' || c == u'?';
}

std::string AnsiText(TDoc& doc, int32_t par, int32_t from, int32_t to)
{
    TPar* p = doc.Par(par);
    std::string out;
    const TParView v(doc, par);
    for (int32_t i = std::max(from, 0); i < std::min(to, v.Len()); ++i) {
        const char16_t c = v.At(i);
        if (c == 6 || c == 7 || c == 8 || c == 9 || IsWhite(c)) {
            // Code 15 is kept out of the dash test so that it falls to the control test below and
            // is dropped. White space is tested earlier still, so a white character below 32
            // becomes a space rather than vanishing.
            out += ' ';
        } else if (c != 15 && DashChars->Contains(c)) {
            out += '-';
        } else if (c < 32) {
            continue;
        } else {
            bool unmapped = false;
            // The code page follows the language of each character, so one result can mix bytes of
            // several code pages. A character that is unmapped or needs more than one byte becomes
            // a single space.
            const std::string b = zrv::platform::Utf16ToCodePage(
                LanguageCodePage(p->LanguageAt(i)),
                std::u16string_view(&c, 1), ' ', &unmapped);
            out += unmapped || b.size() != 1 ? std::string(" ") : b;
        }
    }
    return out;
}

} // namespace

void GetNavigationRange(TDoc& doc, TDocRange& range)
{
    if (doc.Flag(dfNavigateTextAndNotes))
        GetTextAndNotesRange(doc, range);
    else
        GetCurrentStoryRange(doc, range);
    // An end inside a hidden paragraph is pulled back to the end of its visible heading; when no
    // valid heading is found, the range stays as it was.
    if (Hidden(doc, range.End.Par)) {
        const int32_t h = VisibleHeadingOf(doc, range.End.Par);
        if (h >= 0 && h < doc.ParCount())
            range.End = DocPosAt(h, doc.GetParLength(h));
    }
}

TDocPos PrevWordStart(TDoc& doc, const TDocPos& pos, bool webWords)
{
    // From the start of a paragraph the step goes to the mark of the nearest visible one before
    // it. The first paragraph of the range is accepted without a test for being hidden.
    if (pos.Offset <= 0) {
        TDocRange range;
        GetNavigationRange(doc, range);
        if (range.Start.Par >= pos.Par)
            return pos;
        int32_t q = pos.Par - 1;
        while (q > range.Start.Par && Hidden(doc, q))
            --q;
        return DocPosAt(q, doc.GetParLength(q) - 1);
    }
    const TParView v(doc, pos.Par);
    TDocPos result = DocPosAt(pos.Par, PrevWordStartIn(v, std::min(pos.Offset, v.Len()), false));
    if (webWords) {
        // A word step can land inside an address; the result then moves on to where the address
        // starts.
        const TDocPiece a = GetWebAddressAt(doc, result);
        if (a.Length > 0 && a.Offset < result.Offset)
            result.Offset = a.Offset;
    }
    return result;
}

TDocPos NextWordStart(TDoc& doc, const TDocPos& pos, bool webWords)
{
    return NextWordStartImpl(doc, pos, webWords);
}

TDocPiece GetWordAt(TDoc& doc, const TDocPos& pos, bool webWords)
{
    return WordAt(doc, pos, webWords);
}

TDocPiece GetWebAddressAt(TDoc& doc, const TDocPos& pos)
{
    const TParView v(doc, pos.Par);
    const auto part = [&](int32_t i) { return IsAlnum(v.At(i)) || UrlChars->Contains(v.At(i)); };
    int32_t start = std::clamp(pos.Offset, 0, v.MarkAt());
    int32_t end = start;
    while (end < v.MarkAt() && part(end))
        ++end;
    while (start > 0 && part(start - 1))
        --start;
    while (end > start && UrlEndChars->Contains(v.At(end - 1)))
        --end;
    // A leading plus sign is kept even if it is among the end characters.
    while (start < end && v.At(start) != u'+' && UrlEndChars->Contains(v.At(start)))
        ++start;
    const TDocPiece none{pos.Par, pos.Offset, 0};
    // The trimming may have left the position outside the address, which then does not count. A
    // position directly behind its last character does.
    if (start >= end || pos.Offset < start || pos.Offset > end)
        return none;
    // No address without a full stop; most words end here.
    if (v.Text.substr(size_t(start), size_t(end - start)).find(u'.') == std::u16string_view::npos)
        return none;
    if (!IsUrlLike(GetPieceText(&doc, {pos.Par, start, end - start}, ptControlsAsSpaces)))
        return none;
    return {pos.Par, start, end - start};
}

TDocPiece GetFileNameAt(TDoc& doc, const TDocPos& pos)
{
    TDocPiece w;
    {
        // The block ends this scope right after WordAt, so the scans below run without it.
        TExplicitSeparatorScope explicitMode;
        w = WordAt(doc, pos, false);
    }
    const TParView v(doc, pos.Par);
    // Slash, backslash, underscore and tilde are not in these ranges and stay at the ends of a
    // name. A word "(notes.txt)," is cut to "notes.txt".
    const auto trimmed = [&](char16_t c) {
        return (c >= 0x21 && c <= 0x2E) || (c >= 0x3A && c <= 0x40) || c == 0x5B || c == 0x5D || c == 0x5E ||
               c == 0x60 || c == 0x7B || c == 0x7C || c == 0x7D || IsQuoteChar(c);
    };
    int32_t start = w.Offset, end = w.Offset + w.Length;
    while (end > start && trimmed(v.At(end - 1)))
        --end;
    while (start < end && trimmed(v.At(start)))
        ++start;
    const TDocPiece none{pos.Par, pos.Offset, 0};
    if (start >= end || pos.Offset < start || pos.Offset > end)
        return none;
    const std::u16string text = GetPieceText(&doc, {pos.Par, start, end - start}, ptControlsAsSpaces);
    if (!IsFileNameLike(text, IsSupportedFileExtension))
        return none;
    return {pos.Par, start, end - start};
}

TDocPiece GetLinkAt(TDoc& doc, const TDocPos& pos)
{
    const TDocPiece a = GetWebAddressAt(doc, pos);
    return a.Length > 0 ? a : GetFileNameAt(doc, pos);
}

TDocPiece GetLinkOrWordAt(TDoc& doc, const TDocPos& pos)
{
    const TDocPiece a = GetLinkAt(doc, pos);
    return a.Length > 0 ? a : GetWordAt(doc, pos);
}

std::string GetPieceAnsiText(TDoc& doc, const TDocPiece& piece)
{
    if (piece.Par < 0 || piece.Par >= doc.ParCount())
        return {};
    return AnsiText(doc, piece.Par, piece.Offset, piece.Offset + std::max(piece.Length, 0));
}

std::string GetRangeAnsiText(TDoc& doc, const TDocRange& range)
{
    // A range over several paragraphs gives only the text of its first one, up to the mark.
    const int32_t end = range.Start.Par == range.End.Par ? range.End.Offset : doc.GetParLength(range.Start.Par) - 1;
    return GetPieceAnsiText(doc, {range.Start.Par, range.Start.Offset, end - range.Start.Offset});
}

// Accepts a single letter, digits or Roman letters at the start of the paragraph or after a break,
// followed by a closing parenthesis or full stop: "a)", "12.", "iv)". The piece must not include
// that punctuation.
bool IsListNumberWord(TDoc& doc, const TDocPiece& word)
{
    if (word.Length <= 0)
        return false;
    const TParView v(doc, word.Par);
    if (word.Offset > 0 && !IsBreak(v.At(word.Offset - 1)))
        return false;
    const char16_t after = v.At(word.Offset + word.Length);
    if (after != u')' && after != u'.')
        return false;
    const std::u16string_view w = v.Text.substr(size_t(word.Offset), size_t(word.Length));
    return (w.size() == 1 && u_isalpha(w[0])) || IsNumber(w) || IsRoman(w);
}

// Walks back over quotes and white space to the end of the preceding text, then judges the word
// there. The order of the tests matters: the cases that need no sentence punctuation return true
// before the punctuation is looked at.
bool IsSentenceStart(TDoc& doc, const TDocPos& pos, bool webWords)
{
    const TParView v(doc, pos.Par);
    int32_t off = std::clamp(pos.Offset, 0, v.Len());
    while (off > 0 && (IsQuoteChar(v.At(off - 1)) || v.At(off - 1) == 0xA1 || v.At(off - 1) == 0xBF))
        --off;
    if (off == 0)
        return true;
    // A star or symbol with a space or tab after it at the start of the paragraph is a typed
    // bullet, so the text at offset 2 starts a sentence.
    if (off == 2 && (v.At(0) == u'*' || v.Symbol(0)) && (v.At(1) == u' ' || v.At(1) == u'\t'))
        return true;
    if (!IsWhite(v.At(off - 1)) && !IsBreak(v.At(off - 1)))
        return false;
    while (off > 0 && (IsWhite(v.At(off - 1)) || IsBreak(v.At(off - 1)) || IsQuoteChar(v.At(off - 1))))
        --off;
    if (off == 0)
        return true;
    const TDocPos prev = PrevWordStart(doc, DocPosAt(pos.Par, off), webWords);
    if (prev.Par != pos.Par || prev.Offset == off)
        return true;

    int32_t ws;
    {
        // With these three as letters, an abbreviation such as "e.g." is crossed as one word
        // instead of stopping at its last stop.
        TWordClassScope letters(u"\x0C-.");
        ws = PrevWordStartIn(v, off, true);
    }
    // The word with '.', '-' and code 12 as letters, then what follows it up
    // to white space, a break or sentence punctuation, then that punctuation.
    int32_t we = ws;
    // The scope above has ended, so the three extra letters must be allowed again here beside the
    // ordinary separator test.
    const auto letter = [&](int32_t i) {
        const char16_t c = v.At(i);
        return !v.Sep(i) || c == 12 || c == u'-' || c == u'.';
    };
    while (we < v.MarkAt() && letter(we))
        ++we;
    while (we < v.MarkAt() && !IsWhite(v.At(we)) && !IsBreak(v.At(we)) && !IsSentenceEnd(v.At(we)))
        ++we;
    while (we < v.MarkAt() && IsSentenceEnd(v.At(we)))
        ++we;
    if (we <= ws)
        return true;
    // Must come before the abbreviation tests: in "A. Text" the stop belongs to the list number,
    // and the text after it starts a sentence.
    if (IsListNumberWord(doc, WordAt(doc, DocPosAt(pos.Par, ws), false)))
        return true;
    // In a paragraph that opens with code 16, what follows the first word starts a sentence even
    // without sentence punctuation.
    if (v.At(0) == 16) {
        int32_t first = 1;
        while (first < v.MarkAt() && v.Sep(first))
            ++first;
        if (ws <= first)
            return true;
    }
    // The character before the white space (and the quotes stepped over with it).
    const char16_t last = v.At(off - 1);
    if (!IsSentenceEnd(last))
        return false;
    // In "Go!" he said, the quote after the exclamation mark keeps "he" from starting a sentence.
    // After a full stop the quote does not matter.
    if (IsQuoteChar(v.At(we)) && last != u'.')
        return false;
    if (off >= 3 && v.At(off - 1) == u'.' && v.At(off - 2) == u'.' && v.At(off - 3) == u'.')
        return false;
    // The low ten bits of a Windows language id are the primary language, and 9 is English, so the
    // spaced ellipsis counts in its regional variants too.
    if (off >= 5 && v.Text.substr(size_t(off - 5), 5) == u". . ." &&
        (doc.Par(pos.Par)->LanguageAt(off - 1) & 0x3FF) == 9)
        return false;
    const std::u16string_view word = v.Text.substr(size_t(ws), size_t(we - ws));
    // In "See e.g. x" at offset 9, off goes back to 8, ws is 4 and we is 8; the word "e.g." means
    // that x goes on with the sentence.
    if (IsDottedAbbreviation(word))
        return false;
    // The list is asked only about a word at the paragraph start or after white space or a break,
    // and gets it with its closing stop.
    if ((ws == 0 || IsWhite(v.At(ws - 1)) || IsBreak(v.At(ws - 1))) &&
        WordListServices.IsAbbreviation(doc.Par(pos.Par)->LanguageAt(ws), word))
        return false;
    return true;
}

// Starts from the word at the position, moves start back and end forward by word steps until
// IsSentenceStart holds, and trims white space and breaks off the end. The range stays inside the
// one paragraph.
void GetSentenceRange(TDoc& doc, const TDocPos& position, TDocRange& range)
{
    TDocPos pos = position;
    const TParView v(doc, pos.Par);
    const int32_t mark = v.MarkAt();
    TDocPiece w = WordAt(doc, pos, false);
    if (IsListNumberWord(doc, w)) {
        // On a list number the search moves past it and the one character after it, so the
        // sentence found is the one the number introduces.
        pos.Offset = std::min(w.Offset + w.Length + 1, mark);
        w = WordAt(doc, pos, false);
    }
    int32_t start, end;
    if (w.Length > 0) {
        start = w.Offset;
        end = w.Offset + w.Length;
    } else {
        const TDocPos next = NextWordStart(doc, pos);
        start = end = next.Par == pos.Par ? std::min(next.Offset, mark) : mark;
    }
    end = std::min(end + 1, v.Len());
    while (start > 0 && !IsSentenceStart(doc, DocPosAt(pos.Par, start))) {
        const TDocPos p = PrevWordStart(doc, DocPosAt(pos.Par, start));
        // A step that leaves the paragraph or does not move back ends the loop, which could
        // otherwise run forever.
        if (p.Par != pos.Par || p.Offset >= start)
            break;
        start = p.Offset;
    }
    // Takes a list number before the sentence into the range. In "1. Text" start is 3, the step
    // back lands on the stop at 1, WordAt gives the "1" there, and start becomes 0.
    if (start > 0) {
        const TDocPos p = PrevWordStart(doc, DocPosAt(pos.Par, start));
        const TDocPiece number = WordAt(doc, p, false);
        if (p.Par == pos.Par && p.Offset < start && IsListNumberWord(doc, number))
            start = number.Offset;
    }
    if (start >= end)
        end = start + 1;
    const auto opening = [&](int32_t i) { return IsQuoteChar(v.At(i)) || v.At(i) == 0xA1 || v.At(i) == 0xBF; };
    while (start > 0 && opening(start - 1))
        --start;
    while (end < mark && opening(end - 1))
        ++end;
    while (end < mark && !IsSentenceStart(doc, DocPosAt(pos.Par, end))) {
        const TDocPos n = NextWordStart(doc, DocPosAt(pos.Par, end));
        // A step that leaves the paragraph or makes no progress sets end to the mark, which ends
        // the loop.
        end = n.Par == pos.Par && n.Offset > end ? std::min(n.Offset, mark) : mark;
    }
    while (end > start && (IsWhite(v.At(end - 1)) || IsBreak(v.At(end - 1))))
        --end;
    SetDocRange(pos.Par, start, pos.Par, end, range);
}

std::u16string GetParTextWithLabel(TDoc& doc, int32_t par)
{
    TPar* p = doc.Par(par);
    // Length - 1 leaves the paragraph mark out of the text.
    std::u16string text = GetPieceText(&doc, {par, 0, p->Length - 1}, ptControlsAsSpaces | ptSymbolsAsStars);
    TCharFormat f;
    TDocRange r;
    SetDocRange(par, 0, par, p->Length, r);
    GetCommonCharFormat(doc, nullptr, r, f);
    // Capitals apply only when the format common to the whole paragraph has a defined value other
    // than 0.
    const auto on = [](int32_t v) { return v != 0 && v != PropUndefined; };
    if (on(f[cpSmallCaps]) || on(f[cpAllCaps]))
        for (char16_t& c : text)
            c = char16_t(u_toupper(c));
    // Added after the capitals were applied, so the number keeps its own case. Its control
    // characters become spaces, which the trimming below can then remove at the ends.
    std::u16string number = GetListNumberText(doc, *p);
    for (char16_t& c : number)
        if (c < 32)
            c = u' ';
    text = number + text;
    const auto space = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    size_t i = 0;
    while (i < text.size() && space(text[i]))
        ++i;
    return text.substr(i);
}
