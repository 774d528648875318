/*
 * Gathers the matches of a find text in short time slices and builds the line shown for each. A
 * collecting step compiles the text into the shared FindPattern(), narrows the document's own
 * search scope to the part not yet searched, and calls FindFrom from one hit to the next. Where it
 * stopped goes into the document's search state, so the next step resumes there. The scope, its
 * kind and the option flags are borrowed for the step and put back at its end.
 */
#include "services/find_clip/FindPanel.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "services/find_clip/FindCommands.h"
#include "platform/CharType.h"
#include "platform/WinBase.h"

namespace {

// The fewest characters a cut at a word may leave; below this CutDisplayPart cuts at
// DisplayPartLength, in the middle of a word if need be.
constexpr size_t ShortestCut = 9;

bool IsWordChar(char16_t c) { return IsCharAlphaNumericW(c); }

// The paragraph's text without its mark, special characters as spaces.
std::u16string DisplayParText(TDoc& doc, int32_t par, int32_t from = 0, int32_t to = -1)
{
    const std::u16string& t = SearchTextOf(doc, par);
    int32_t end = int32_t(t.size());
    if (end > 0 && t[size_t(end - 1)] < 32)
        --end;
    if (to >= 0)
        end = std::min(end, to);
    std::u16string out;
    // Only the tab survives among the control codes, so the parts cannot contain the marks that
    // MatchDisplayText puts around them.
    for (int32_t i = std::max(from, 0); i < end; ++i)
        out.push_back(t[size_t(i)] < 32 && t[size_t(i)] != fcTab ? u' ' : t[size_t(i)]);
    return out;
}

std::u16string WithoutLeadingSpaces(const std::u16string& s)
{
    const size_t a = s.find_first_not_of(u' ');
    return a == std::u16string::npos ? std::u16string() : s.substr(a);
}

bool SameStory(TDoc& doc, int32_t a, int32_t b)
{
    return b >= 0 && b < doc.ParCount() && doc.StoryOfParagraph(a) == doc.StoryOfParagraph(b);
}

} // namespace

// Drops one word, or one other character, per pass until the rest fits. 35 characters ending in "
// gamma" become the first 29 plus the dots. The five characters of " ... " come on top of the
// limit.
std::u16string CutDisplayPart(const std::u16string& text, bool fromFront)
{
    if (text.size() <= DisplayPartLength)
        return text;
    std::u16string s = text;
    while (s.size() > DisplayPartLength) {
        size_t cut;
        if (!fromFront) {
            size_t i = s.size();
            if (IsWordChar(s[i - 1])) {
                while (i > 0 && IsWordChar(s[i - 1]))
                    --i;
                if (i > 0)
                    --i; // with the character before the word
            } else {
                --i;
            }
            cut = i;
            // One 40-letter word would leave nothing, so its first 32 letters are kept instead.
            if (cut < ShortestCut) {
                s.resize(DisplayPartLength);
                break;
            }
            s.resize(cut);
        } else {
            size_t i = 0;
            if (IsWordChar(s[0])) {
                while (i < s.size() && IsWordChar(s[i]))
                    ++i;
                if (i < s.size())
                    ++i; // with the character after the word
            } else {
                ++i;
            }
            // The length that would remain, not a position: s is cut at i below.
            cut = s.size() - i;
            if (cut < ShortestCut) {
                s = s.substr(s.size() - DisplayPartLength);
                break;
            }
            s = s.substr(i);
        }
    }
    return fromFront ? u" ... " + s : s + u" ... ";
}

std::u16string MatchDisplayText(TDoc& doc, const TSearchPos& start, const TSearchPos& end)
{
    // The matched text, running into the next paragraph when short.
    std::u16string matched =
        DisplayParText(doc, start.Par, start.Offset, end.Par == start.Par ? end.Offset : -1);
    // At most one further paragraph is added, so a match over three paragraphs shows text from its
    // first two.
    if (end.Par > start.Par && matched.size() <= DisplayPartLength)
        matched += u"\r" + WithoutLeadingSpaces(DisplayParText(doc, start.Par + 1, 0,
                                                               end.Par == start.Par + 1 ? end.Offset : -1));
    // Before: the paragraph up to the match, with the paragraph before it when short.
    std::u16string before = DisplayParText(doc, start.Par, 0, start.Offset);
    if (before.size() <= DisplayPartLength && SameStory(doc, start.Par, start.Par - 1))
        before = WithoutLeadingSpaces(DisplayParText(doc, start.Par - 1)) + u"\r" + before;
    // After: the rest of the paragraph, or the next one when the match ends at its last character.
    std::u16string after;
    int32_t afterPar = end.Par;
    // In a paragraph of length 12 a match ending at offset 11 or later leaves nothing worth
    // showing, so the following paragraph of the same story stands in.
    const int32_t lastChar = doc.GetParLength(end.Par) - 1;
    if (end.Offset >= lastChar && SameStory(doc, end.Par, end.Par + 1)) {
        afterPar = end.Par + 1;
        after = DisplayParText(doc, afterPar);
    } else {
        after = DisplayParText(doc, end.Par, end.Offset);
    }
    if (after.size() <= DisplayPartLength && SameStory(doc, afterPar, afterPar + 1))
        after += u"\r" + DisplayParText(doc, afterPar + 1);
    return u"\x0F" + CutDisplayPart(before, true) + u"\x0F\x0C" + CutDisplayPart(matched, false) + u"\x0C\x0F" +
           CutDisplayPart(after, false) + u"\x0F";
}

std::u16string CheckPanelPattern(const std::u16string& text, bool wildcards)
{
    // An empty text is compiled too: a format-only search must not run on
    // the text part of an earlier pattern.
    if (CompilePattern(FindPattern(), text, wildcards, pmFind))
        return {};
    std::u16string m = u"The \"Find what\" pattern is invalid.";
    if (!FindPattern().ErrorText.empty())
        m += u"\r\r" + FindPattern().ErrorText;
    return m;
}

void ResetFindResults(TDoc& doc)
{
    // PanelValid becomes true with an empty list: it says the state is usable, not that matches
    // exist.
    TSearchState& s = SearchStateOf(doc);
    s.PanelValid = true;
    s.PanelNextPar = 0;
    s.PanelNextOffset = 0;
    s.PanelResults.clear();
}

bool CollectFindResults(TDoc& doc, const std::u16string& text, bool wildcards)
{
    TSearchState& s = SearchStateOf(doc);
    if (!s.PanelValid)
        ResetFindResults(doc);
    if (s.PanelNextPar < 0)
        return true;
    const bool formatOnly = FindWindowState().More && SearchOptions.UseFind && !SearchOptions.Find.Empty();
    // Compiled again at each step, because FindPattern() is shared and another search may have
    // replaced it. An empty text passes only when a find format is in use.
    if ((text.empty() && !formatOnly) || !CheckPanelPattern(text, wildcards).empty())
        return false;
    const uint8_t keptFlags = SearchOptions.Flags;
    SearchOptions.Flags &= uint8_t(~foBackwards);
    const uint8_t keptKind = s.ScopeKind;
    // ScopeOf gives the fragment the document itself uses, so its ranges are copied before they
    // are overwritten. From here on a return must pass the restoring lines at the end.
    TCompoundFragment* keptScope = CloneCompoundFragment(ScopeOf(doc));
    // The text and notes from where the last step stopped; headers and footers are not listed.
    TDocRange all{};
    GetTextAndNotesRange(doc, all);
    s.ScopeKind = 1;
    TCompoundFragment& scope = ScopeOf(doc);
    scope.SetSingleRange(s.PanelNextPar, 0, all.End.Par, all.End.Offset);
    RemoveHiddenText(doc, scope);
    TSearchContext c;
    c.Doc = &doc;
    TSearchTexts texts(doc);
    c.Texts = &texts;
    c.Messages = false;
    c.Exact = (keptFlags & foExact) != 0;
    c.Deadline = GetTickCount() + 100;
    // A deadline of 0 means none, so a tick sum that wraps to exactly 0 is moved to 1.
    if (c.Deadline == 0)
        c.Deadline = 1;
    TSearchPos from{s.PanelNextPar, s.PanelNextOffset};
    bool complete = false;
    for (;;) {
        if (scope.Count() == 0) {
            complete = true;
            break;
        }
        const TMatchResult r = FindFrom(c, from);
        if (!r.Found) {
            // Without a hit, only a timeout leaves work for the next step; otherwise the rest of
            // the document has been searched.
            if (c.TimedOut) {
                s.PanelNextPar = r.Next.Par;
                s.PanelNextOffset = r.Next.Offset;
            } else {
                complete = true;
            }
            break;
        }
        TPanelMatch m;
        SetDocRange(r.FoundStart.Par, r.FoundStart.Offset, r.FoundEnd.Par, r.FoundEnd.Offset, m.Found);
        m.Whole = s.LastMatch;
        m.Display = MatchDisplayText(doc, r.FoundStart, r.FoundEnd);
        s.PanelResults.push_back(std::move(m));
        from = r.FoundEnd;
        // FindFrom may return hit after hit without timing out, so the time is checked here too.
        // The signed difference survives the wrap of the tick count: deadline 50 and tick
        // 0xFFFFFFF0 give -66, still in time.
        if (int32_t(GetTickCount() - c.Deadline) >= 0) {
            s.PanelNextPar = from.Par;
            s.PanelNextOffset = from.Offset;
            break;
        }
    }
    if (complete) {
        s.PanelNextPar = -1;
        s.PanelNextOffset = 0;
    }
    // The copy is assigned back into the same fragment before it is released.
    scope.AssignRanges(*keptScope);
    ReleaseCompoundFragment(keptScope);
    s.ScopeKind = keptKind;
    SearchOptions.Flags = keptFlags;
    return true;
}
