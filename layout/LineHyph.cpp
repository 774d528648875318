// The hyphenation step of line building: which word at the end of a line
// is hyphenated, with which points, and what manual hyphenation records.
#include <algorithm>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/Formats.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "foundation/CharClasses.h"
#include "foundation/Languages.h"
#include "foundation/Lists.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"
#include "layout/ViewState.h"

namespace {

constexpr size_t MaxHyphenatedLetters = 48;
constexpr int32_t English = 9;

bool IsQuote(char16_t c)
{
    return QuoteChars && QuoteChars->Contains(c);
}

// Every letter upper case, and at least one letter.
bool AllCapitals(const std::u16string& word)
{
    bool letter = false;
    for (char16_t c : word) {
        if (u_islower(c))
            return false;
        letter = letter || u_isupper(c);
    }
    return letter;
}

// How many lines directly before this one in the paragraph end at a
// hyphenation point, counting no further than limit.
int32_t HyphenatedLinesBefore(TLine& line, int32_t limit)
{
    TList* lines = line.Paragraph->Lines;
    int32_t n = 0;
    for (int32_t i = line.LineIndex - 1; i >= 0 && n < limit && lines && i < lines->Count(); --i) {
        const TLine* prev = lines->Obj<TLine>(i);
        if (!prev || !(prev->Flags & lfHyphenated))
            break;
        ++n;
    }
    return n;
}

bool HasOptionalHyphen(const char16_t* text, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i)
        if (text[i] == scOptHyphen)
            return true;
    return false;
}

// The word lies inside a web or e-mail address or a file name.
bool InLink(TDoc& doc, int32_t par, int32_t start, int32_t end)
{
    TDocPos pos;
    SetDocPos(par, start, pos);
    const TDocPiece link = GetLinkAt(doc, pos);
    return link.Length > 0 && link.Offset <= start && link.Offset + link.Length >= end;
}

bool HasHyphenationData(int32_t language)
{
    std::vector<int32_t> none;
    return LineServices.HyphenationPoints(language, std::u16string(), none);
}

// The part of the word around pos that apostrophes do not split: the word
// as found again with apostrophes as separators.
void SplitAtApostrophes(const char16_t* text, int32_t pos, int32_t& start, int32_t& end)
{
    pos = std::clamp(pos, start, end);
    int32_t s = pos, e = pos;
    while (e < end && !IsSwitchableApostrophe(text[e]))
        ++e;
    while (s > start && !IsSwitchableApostrophe(text[s - 1]))
        --s;
    start = s;
    end = e;
}

// English possessives and dropped g's are looked up as the plain word.
void TrimEnglishQuote(std::u16string& w)
{
    const size_t n = w.size();
    if (n >= 2 && IsQuote(w[n - 2]) && (w[n - 1] == u's' || w[n - 1] == u'S')) {
        w.resize(n - 2);
    } else if (n >= 1 && IsQuote(w[n - 1])) {
        if (n >= 2 && (w[n - 2] == u'n' || w[n - 2] == u'N'))
            w[n - 1] = u'g';
        else
            w.pop_back();
    }
}

void SetCurrentWord(TDocView& view, int32_t par, int32_t start, int32_t length)
{
    view.HyphWordPar = par;
    view.HyphWordStart = start;
    view.HyphWordLength = length;
}

}

bool NoHyphenationPoints(int32_t, const std::u16string&, std::vector<int32_t>&)
{
    return false;
}

bool ManualHyphenationOn(TLine& line)
{
    return LineServices.ManualHyphenation(line);
}

bool CurrentHyphenationWord(TLine& line, int32_t& start, int32_t& length)
{
    TPar& p = *line.Paragraph;
    const TDocView& view = ViewOf(*p.Doc);
    if (view.HyphWordPar < 0 || view.HyphWordPar != p.GetIndex())
        return false;
    start = view.HyphWordStart;
    length = view.HyphWordLength;
    return true;
}

void RecordManualHyphenationBreak(TLine& line, const char16_t* text, int32_t pos)
{
    int32_t start, length;
    if (!CurrentHyphenationWord(line, start, length))
        return;
    int32_t letters = 0;
    for (int32_t i = start; i < pos; ++i)
        if (text[i] != scOptHyphen)
            ++letters;
    ViewOf(*line.Paragraph->Doc).ManualHyphBreak = letters;
}

bool TryLineHyphenation(TLine& line, const char16_t* text, int32_t breakCount, bool armedBefore, bool manual)
{
    TPar& p = *line.Paragraph;
    TDoc& doc = *p.Doc;
    if (GetParAttr(p.Format, ppNoHyphen) > 0 || (!doc.AutoHyphenate && !manual) || armedBefore)
        return false;
    TDocProps& props = DocPropsOf(doc);
    const int32_t limit = props.ConsecutiveHyphens;
    if (limit > 0 && HyphenatedLinesBefore(line, limit) >= limit)
        return false;
    // Without any hyphenation data only a manual candidate can arm: the words
    // at the line's end need not be looked at.
    if (!manual && LineServices.HyphenationPoints == NoHyphenationPoints)
        return false;
    const int32_t par = p.GetIndex();
    if (par < 0) // a paragraph outside the document (a list label) has no words to look up
        return false;

    TDocView& view = ViewOf(doc);
    const int32_t first = line.First;
    const int32_t end = first + line.Count;
    const int32_t breakPos = first + std::max(0, breakCount);
    const int32_t lastX = line.Pos(std::max(0, breakCount));
    const bool zoneRoom =
        doc.HyphenationZone <= 0 || doc.HyphenationZone < line.Width - LayoutPixelsToTwips(doc, lastX);

    int32_t pos = end;
    for (;;) {
        TDocPos at;
        SetDocPos(par, pos, at);
        const TDocPiece w = GetWordAt(doc, at);
        int32_t ws = w.Offset, we = w.Offset + w.Length;
        SetCurrentWord(view, par, ws, w.Length);
        bool armed = false;
        const bool lookUp = w.Length > 1 && ws < end && we > breakPos &&
                            (manual || !HasOptionalHyphen(text, std::max(first, ws + 1), std::min(we, end)));
        const int32_t language = lookUp ? p.LanguageAt(ws + 1) : NoLanguage;
        // Without data for the language only a manual candidate arms: the
        // word need not be examined at every line break.
        const bool hasData = language != NoLanguage && (manual || HasHyphenationData(language));
        if (hasData && !InLink(doc, par, ws, we)) {
            bool candidate = manual && w.Length > 3 && std::max(first, ws) + 1 < end && zoneRoom;
            const bool splits = LangSplitsWordsAtApostrophe(language);
            if (splits) {
                // The points count from the start of the part looked up.
                SplitAtApostrophes(text, pos, ws, we);
                SetCurrentWord(view, par, ws, we - ws);
            }
            std::u16string word;
            for (int32_t i = ws; i < we; ++i)
                if (text[i] != scOptHyphen)
                    word += text[i];
            if (!splits && (language & 0x3FF) == English)
                TrimEnglishQuote(word);
            view.HyphPoints.clear();
            view.HyphOptionalHyphens.clear();
            const bool fits = !word.empty() && word.size() <= MaxHyphenatedLetters;
            if (LineServices.HyphenationPoints(language, fits ? word : std::u16string(), view.HyphPoints)) {
                if (!fits) {
                    candidate = false;
                    view.HyphPoints.clear();
                } else if (!view.HyphPoints.empty() && (props.HyphenateCaps || !AllCapitals(word))) {
                    armed = true;
                }
            }
            if (armed || candidate)
                for (int32_t i = ws; i < we; ++i)
                    if (text[i] == scOptHyphen)
                        view.HyphOptionalHyphens.push_back(i);
            if (candidate) {
                armed = true;
                doc.SetFlag(dfHyphenationCandidate, true);
            }
        }
        if (armed)
            return true;
        if (manual || w.Offset <= breakPos || !IsWordSeparator(text[w.Offset - 1]))
            return false;
        int32_t i = w.Offset;
        while (i > breakPos && IsWordSeparator(text[i - 1]))
            --i;
        pos = i;
    }
}
