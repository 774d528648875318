/*
 * Runs the find, replace, replace-all, select-all and mark-word commands on a document. A command
 * compiles the shared pattern first, then DecideScope and PrepareScope settle where to look, and a
 * loop around FindFrom selects, replaces or collects matches, asking WrapPrompt whether to go on
 * when it runs out. Texts, histories and the last action live in one window state; scope kind,
 * found flag and anchor live in the document's search state and carry over between commands.
 * MarkWordOccurrences borrows the same pattern, options and scope, so a command has to compile its
 * own pattern before it searches.
 */
#include "services/find_clip/FindCommands.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/StylesLists.h"
#include "layout/Caret.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "document/DocDeps.h"

using zrv::platform::Utf16ToUtf8;

TFindCommandServices FindCommandServices;

TFindWindowState& FindWindowState()
{
    // A local static is built on the first call, so code that runs during start-up may use it
    // regardless of the order in which files are initialised.
    static TFindWindowState state;
    return state;
}

namespace {

TFindWindowState& W() { return FindWindowState(); }

// The Esc watch of a running command pauses while a box asks the user.
struct TBoxShown {
    // Read once at construction, so the destructor turns the watch back on only if this box turned
    // it off. A box shown outside a command leaves the watch alone.
    bool Watching = FindWindowState().Busy;
    TBoxShown()
    {
        if (Watching)
            FindCommandServices.WatchEsc(false);
    }
    ~TBoxShown()
    {
        if (Watching)
            FindCommandServices.WatchEsc(true);
    }
};

void Inform(const std::string& text)
{
    TBoxShown shown;
    AskMessageBox(text, mkInformation, mbOK);
}

std::string WithCount(const char* format, int32_t n)
{
    std::string s = format;
    // The format must contain a %d: without it find returns npos and replace throws. Only the
    // first one is filled, so "Replaced %d" with 12 gives "Replaced 12".
    s.replace(s.find("%d"), 2, std::to_string(n));
    return s;
}

TSearchPos PosOf(const TDocPos& p) { return {p.Par, p.Offset}; }

TDocPos DocPosOf(const TSearchPos& p)
{
    TDocPos d{};
    SetDocPos(p.Par, p.Offset, d);
    return d;
}

bool Backwards() { return (SearchOptions.Flags & foBackwards) != 0; }

TSearchContext NewContext(TDoc& doc)
{
    TSearchContext c;
    c.Doc = &doc;
    c.Exact = (SearchOptions.Flags & foExact) != 0;
    c.Backwards = Backwards();
    return c;
}

// The anchor ends up at a and the caret at b, so for a match the caret stands behind the found
// text.
void SelectRange(TDoc& doc, const TSearchPos& a, const TSearchPos& b)
{
    if (doc.View) {
        // Through the caret code, so that the view and the status bar follow.
        MoveCaretWithSelection(doc, DocPosOf(a), 1, 0);
        MoveCaretWithSelection(doc, DocPosOf(b), 0, 0);
    }
    // Set directly as well, because without a view the caret code above has not run; either way
    // the selection, anchor and caret end up exactly at a and b.
    SelectionRanges(doc).SetSingleRange(a.Par, a.Offset, b.Par, b.Offset);
    SetDocPos(a.Par, a.Offset, doc.SelAnchor);
    SetDocPos(b.Par, b.Offset, CaretOf(doc));
    UpdateCurrentFormat(doc, CaretOf(doc), true);
}

void PlaceCaretAt(TDoc& doc, const TDocPos& p)
{
    SelectionRanges(doc).SetSingleRange(p.Par, p.Offset, p.Par, p.Offset);
    doc.SelAnchor = p;
    CaretOf(doc) = p;
}

// The caret back at the anchor, through the caret code when there is a view
// so that the drawn caret follows.
void ReturnCaretTo(TDoc& doc, const TDocPos& p)
{
    if (doc.View)
        MoveCaretWithSelection(doc, p, 1, 0);
    PlaceCaretAt(doc, p);
}

// The text range's first and last positions.
void TextRange(TDoc& doc, TDocRange& r) { GetSearchTextRange(doc, r); }

bool InHeaderFooter(TDoc& doc)
{
    TDocRange r{};
    return GetHeaderFooterRange(doc, r);
}

// The range written as a pattern (for the scope decision).
std::u16string RangeAsPattern(TDoc& doc, const TDocRange& r)
{
    // Only the start paragraph is read, so the range must lie within one paragraph; DecideScope
    // checks that before it calls.
    const std::u16string& t = SearchTextOf(doc, r.Start.Par);
    const int32_t a = std::clamp(r.Start.Offset, 0, int32_t(t.size()));
    // The lower bound is a, not 0, so the length given to substr cannot go negative. With a text
    // of 10 characters, a range from 4 to 15 is cut to 4 to 10.
    const int32_t b = std::clamp(r.End.Offset, a, int32_t(t.size()));
    return EscapeForPattern(WriteAsPattern(std::u16string_view(t).substr(size_t(a), size_t(b - a))),
                            (SearchOptions.Flags & foWildcards) != 0);
}

int CountWords(const std::u16string& text)
{
    int words = 0;
    bool in = false;
    for (char16_t c : text) {
        // Spaces, tabs and control codes below 32 separate words. A word is counted where a run of
        // other characters begins, so two spaces in a row do not add one: "one  two" gives 2.
        const bool w = !IsSearchWhiteSpace(c) && c != u' ' && c != fcTab && c >= 32;
        if (w && !in)
            ++words;
        in = w;
    }
    return words;
}

// Asks whether to go on from the other end; the selection comes back on No.
bool WrapPrompt(TDoc& doc, bool fromBrowse, bool escaped)
{
    TSearchState& s = SearchStateOf(doc);
    // Only wraps over the whole text are counted, and each command starts again from 0. The
    // sixteenth Yes brings the count to 16, and from then on the answer is No without a question.
    if (W().WrapCount > 15 || fromBrowse || escaped)
        return false;
    // This copy belongs to the function and is released at the end for both answers. On No it is
    // written back together with the caret, anchor and found flag.
    TCompoundFragment* kept = CloneCompoundFragment(SelectionRanges(doc));
    const TDocPos keptCaret = CaretOf(doc), keptAnchor = doc.SelAnchor;
    const bool keptFound = s.Found;
    TDocRange text{};
    TextRange(doc, text);
    const bool hf = InHeaderFooter(doc);
    const std::string where = hf ? "the Header/Footer" : "this document";
    std::string question;
    int number;
    // Scope kind 1 is the selection, 2 the rest of the text outside it, and 0 the whole text.
    // Kinds 0 and 2 share the second question.
    if (s.ScopeKind == 1) {
        question = "Scrivora has finished searching the selection.\rWould you like to search the remainder of " + where + "?";
        number = omWrapSelection;
    } else {
        question = std::string("Scrivora has reached one end of ") + (hf ? "the Header/Footer" : "the document") +
                   ".\rWould you like to relaunch searching from the other end of " + where + "?";
        number = omWrapDocument;
    }
    // A nearly empty text is not worth a question, and unasked counts as No. Two paragraphs whose
    // first has length 1 give a count of 2, below 3, so no box appears.
    const bool worthAsking = text.End.Par - text.Start.Par + 1 >= 3 || doc.GetParLength(text.Start.Par) > 1;
    bool yes = false;
    if (worthAsking) {
        TBoxShown shown;
        yes = AskOptionalMessage(question, mkConfirmation, number) == mrYes;
    }
    if (yes) {
        // The caret goes to the end of the text from which the next pass starts: the beginning
        // when searching forwards, the last position of the last paragraph when searching
        // backwards. The max keeps an empty paragraph at offset 0.
        if (!Backwards())
            PlaceCaretAt(doc, text.Start);
        else {
            TDocPos last{};
            SetDocPos(text.End.Par, std::max(doc.GetParLength(text.End.Par) - 1, 0), last);
            PlaceCaretAt(doc, last);
        }
        // Each Yes moves the scope on: the selection gives way to the remainder, and the remainder
        // to the whole text. With a text of paragraphs 0 to 9 and a selection of 3 to 5, the
        // remainder is what lies before 3 and after 5.
        if (s.ScopeKind == 1) {
            s.ScopeKind = 2;
            TCompoundFragment& scope = ScopeOf(doc);
            TCompoundFragment* rest = NewCompoundFragmentFromRange(text);
            rest->Subtract(scope);
            scope.AssignRanges(*rest);
            ReleaseCompoundFragment(rest);
        } else if (s.ScopeKind == 2) {
            s.ScopeKind = 0;
        } else {
            ++W().WrapCount;
        }
    } else {
        SelectionRanges(doc).AssignRanges(*kept);
        CaretOf(doc) = keptCaret;
        doc.SelAnchor = keptAnchor;
        s.Found = keptFound;
        UpdateCurrentFormat(doc, keptCaret, true);
    }
    ReleaseCompoundFragment(kept);
    FindCommandServices.Repaint(doc);
    FindCommandServices.RefreshScopeLabel();
    return yes;
}

// The last paragraph mark of a story, or of a note, lies in the range.
bool RangeTakesFinalMark(TDoc& doc, const TSearchPos& a, const TSearchPos& b, bool& noteMark)
{
    TDocRange r{};
    SetDocRange(a.Par, a.Offset, b.Par, b.Offset, r);
    // Reported apart from the return value, because a note's end mark gets its own message;
    // callers have to look at both.
    noteMark = RangeHasNoteEndMark(doc, r);
    const int story = doc.StoryOfParagraph(a.Par);
    const int32_t last = doc.StoryLastParagraph(story);
    // The end must lie behind the mark to take it. If the last paragraph is 7 with length 12, an
    // end at offset 12 takes the mark and one at 11 does not.
    return b.Par > last || (b.Par == last && b.Offset >= doc.GetParLength(last));
}

// Holds the state of a running command for as long as the block lasts, so leaving it by any path
// ends the Esc watch and enables the other windows again. Busy is what TBoxShown reads, which is
// why a message shown inside the block pauses the watch. The callers close the block before they
// move the focus.
struct TCommandScope {
    TDoc& Doc;
    explicit TCommandScope(TDoc& doc) : Doc(doc)
    {
        FindCommandServices.EnableOtherWindows(false);
        FindCommandServices.WatchEsc(true);
        W().Busy = true;
    }
    ~TCommandScope()
    {
        FindCommandServices.WatchEsc(false);
        W().Busy = false;
        FindCommandServices.EnableOtherWindows(true);
    }
};

// After a command: the document gets the focus unless the window was the active one.
void FocusAfter(TDoc& doc, bool windowWasActive)
{
    if (!FindCommandServices.WindowVisible() || !windowWasActive)
        FindCommandServices.FocusDocument(doc);
}

} // namespace

// Puts the text at the top of the list and drops earlier equal entries, so that a repeated search
// does not fill it with copies. The text must not be a reference into the same list, since the
// erase moves the elements before the insert reads it.
void MoveToHistory(std::vector<std::u16string>& history, const std::u16string& text)
{
    if (text.empty())
        return;
    const bool exact = (SearchOptions.Flags & foExact) != 0;
    history.erase(std::remove_if(history.begin(), history.end(),
                                 [&](const std::u16string& h) {
                                     if (exact)
                                         return h == text;
                                     return h.size() == text.size() &&
                                            std::equal(h.begin(), h.end(), text.begin(), [](char16_t x, char16_t y) {
                                                // Asked in both directions, so two entries count as
                                                // equal only if each character matches the other
                                                // whichever of them is the pattern.
                                                return CompareSearchChar(x, y, false) && CompareSearchChar(y, x, false);
                                            });
                                 }),
                  history.end());
    history.insert(history.begin(), text);
    // Trimming drops the oldest entries, which are at the end, and is put off while the window is
    // starting. A negative length is treated as 0 and empties the list.
    if (!W().Starting && int(history.size()) > W().HistoryLength)
        history.resize(size_t(std::max(W().HistoryLength, 0)));
}

// On success the shared find pattern is compiled for the current text, which the searches that
// follow depend on. An empty text passes only when a find format is in use. On failure the find
// box gets the focus even in quiet mode; quiet suppresses only the message.
bool CheckFindPattern(bool quiet)
{
    const std::u16string& text = W().FindText;
    if (text.empty() && !(SearchOptions.UseFind && !SearchOptions.Find.Empty())) {
        FindCommandServices.FocusBox(false);
        if (!quiet) {
            if (!W().More)
                Inform("Please specify text to find.");
            else if (SearchOptions.UseFind)
                Inform("Please either specify text to find, or use the buttons below the \"Find what\" box to specify "
                       "a format pattern to search for.");
            else
                Inform("Please either specify text to find, or check \"Format\" below the \"Find what\" box and "
                       "specify a format pattern to search for.");
        }
        return false;
    }
    if (!CompilePattern(FindPattern(), text, (SearchOptions.Flags & foWildcards) != 0, pmFind)) {
        FindCommandServices.FocusBox(false);
        if (!quiet) {
            std::string m = "The \"Find what\" pattern is invalid.";
            if (!FindPattern().ErrorText.empty())
                m += "\r\r" + Utf16ToUtf8(FindPattern().ErrorText);
            Inform(m);
        }
        return false;
    }
    return true;
}

bool CheckReplacePattern()
{
    if (!CompilePattern(ReplacePattern(), W().ReplaceText, (SearchOptions.Flags & foWildcards) != 0, pmReplace)) {
        FindCommandServices.FocusBox(true);
        std::string m = "The \"Replace with\" pattern is invalid.";
        if (!ReplacePattern().ErrorText.empty())
            m += "\r\r" + Utf16ToUtf8(ReplacePattern().ErrorText);
        Inform(m);
        return false;
    }
    // This needs both patterns compiled, so callers run CheckFindPattern first and come here only
    // if it succeeded.
    SetReferencedFlags(FindPattern(), ReplacePattern());
    return true;
}

// Chooses between searching the whole text (0) and the selection (1). The short-selection rule
// exists because a few selected words are more likely the thing looked for than the area to look
// in.
void DecideScope(TDoc& doc)
{
    TSearchState& s = SearchStateOf(doc);
    // A scope already in progress is kept. Otherwise the next Find Next would judge the selection
    // afresh and lose the area being searched.
    if (s.ScopeKind == 1 || s.ScopeKind == 2)
        return;
    s.ScopeKind = 0;
    // A selection left by a successful search is a match, not an area chosen by the user, so it
    // does not limit the search.
    if (HasSelection(doc) && !s.Found) {
        TCompoundFragment& sel = SelectionRanges(doc);
        TDocRange text{};
        TextRange(doc, text);
        if (sel.Count() == 1) {
            TDocRange r = sel.GetRange(0);
            // The end may come before the start, so the range is put in order before its ends are
            // compared with the text's.
            if (CompareDocPos(r.End, r.Start) < 0)
                std::swap(r.Start, r.End);
            if (SameDocPos(r.Start, text.Start) && CompareDocPos(r.End, text.End) >= 0) {
                s.ScopeKind = 0;
            } else if (r.Start.Par != r.End.Par) {
                s.ScopeKind = 1;
            } else {
                const std::u16string& t = SearchTextOf(doc, r.Start.Par);
                const int32_t a = std::clamp(r.Start.Offset, 0, int32_t(t.size()));
                const int32_t b = std::clamp(r.End.Offset, a, int32_t(t.size()));
                const std::u16string piece = t.substr(size_t(a), size_t(b - a));
                // Within one paragraph, a piece under 128 characters and under 6 words does not
                // become the scope: "quick brown fox" has 15 characters and 3 words, so the whole
                // text is searched. A longer piece becomes the scope unless, written as a pattern,
                // it equals the text to find.
                if (b - a < 128 && CountWords(piece) < 6)
                    s.ScopeKind = 0;
                else
                    s.ScopeKind = RangeAsPattern(doc, r) == W().FindText ? 0 : 1;
            }
        } else {
            s.ScopeKind = 1;
        }
    }
    // The choice made in the window overrides the guess above, but the selection can be forced
    // only if there is one. A scope in progress has already returned and is not affected.
    if (W().ScopeChoice == 2)
        s.ScopeKind = 0;
    else if (W().ScopeChoice == 1 && HasSelection(doc))
        s.ScopeKind = 1;
}

void PrepareScope(TDoc& doc)
{
    TSearchState& s = SearchStateOf(doc);
    TCompoundFragment& scope = ScopeOf(doc);
    if (s.ScopeKind == 1) {
        // The selection is copied only into an empty or collapsed scope. Later calls keep the
        // filled scope, because by then the selection is usually the last match.
        if (scope.Count() == 0 || IsCollapsedFragment(&scope)) {
            scope.AssignRanges(SelectionRanges(doc));
            // Normalised before the first and last ranges are read, because those two are taken as
            // the outer ends of the scope and the caret is set to the one where the search begins.
            scope.Normalize();
            const TDocRange& first = scope.GetRange(0);
            const TDocRange& last = scope.GetRange(scope.Count() - 1);
            CaretOf(doc) = Backwards() ? last.End : first.Start;
        }
    } else if (s.ScopeKind == 0) {
        // For the whole text the scope is rebuilt on every call, so edits since the last command
        // are taken in and hidden text is left out again. Kind 2 is not handled here, as
        // WrapPrompt has already built it.
        TDocRange text{};
        TextRange(doc, text);
        scope.SetSingleRange(text.Start.Par, text.Start.Offset, text.End.Par, text.End.Offset);
        RemoveHiddenText(doc, scope);
        if (SelectionRanges(doc).Count() == 1 && !s.Found && HasSelection(doc)) {
            TDocRange r = SelectionRanges(doc).GetRange(0);
            if (SameDocRange(r, text))
                CaretOf(doc) = r.Start;
        }
    }
    FindCommandServices.RefreshScopeLabel();
}

// Finds one match, selects it and records it as found. The selection, caret and anchor are saved
// before DecideScope and PrepareScope run, since PrepareScope may move the caret; they come back
// if nothing is found and the user's own selection has changed.
void FindNext(TDoc& doc, bool fromBrowse)
{
    if (!CheckFindPattern(false))
        return;
    TSearchState& s = SearchStateOf(doc);
    SetSearchAnchorAtCaret(doc);
    TCompoundFragment* keptSel = CloneCompoundFragment(SelectionRanges(doc));
    const TDocPos keptCaret = CaretOf(doc), keptAnchor = doc.SelAnchor;
    const bool keptFound = s.Found;
    const bool hadSelection = HasSelection(doc);
    W().WrapCount = 0;
    MoveToHistory(W().FindHistory, W().FindText);
    const uint8_t kindBefore = s.ScopeKind;
    DecideScope(doc);
    PrepareScope(doc);
    // A selection that just became the scope is searched from its start.
    const bool newScope = kindBefore == 0 && s.ScopeKind == 1;
    // Taken before the command scope starts switching windows, so that the focus afterwards
    // depends on how things stood when the user gave the command.
    const bool windowActive = FindCommandServices.WindowActive();
    bool found = false;
    TSearchContext c = NewContext(doc);
    {
        TCommandScope scope(doc);
        // Start position.
        TSearchPos start;
        TDocRange bounds{};
        const bool selected = HasSelection(doc) && !newScope;
        if (selected)
            SelectionRanges(doc).GetBounds(bounds);
        // Starting behind the selection forwards, or one step before it backwards, keeps the
        // current match from being found again.
        if (!Backwards()) {
            start = PosOf(selected ? bounds.End : CaretOf(doc));
        } else {
            start = PosOf(selected ? bounds.Start : CaretOf(doc));
            --start.Offset;
        }
        TDocRange scopeBounds{};
        ScopeOf(doc).GetBounds(scopeBounds);
        // True when the search starts at the edge of the scope, so that a failed pass has covered
        // all of it. Backwards the start was already moved back by one, hence the - 1: with the
        // scope ending at offset 30, a caret there starts at 29 and still counts as the edge.
        bool fromEdge = !Backwards() ? start == PosOf(scopeBounds.Start)
                                     : start.Par == scopeBounds.End.Par && start.Offset >= scopeBounds.End.Offset - 1;
        c.HasLimit = true;
        c.Limit = PosOf(selected ? bounds.Start : CaretOf(doc));
        for (;;) {
            // Stepping back from offset 0 gives -1, which becomes the last position of the
            // paragraph before: {4,-1} turns into {3,19} if paragraph 3 has length 20. In
            // paragraph 0 there is nothing to move to, and the offset stays -1.
            if (Backwards() && start.Offset < 0 && start.Par > 0) {
                start.Par -= 1;
                start.Offset = doc.GetParLength(start.Par) - 1;
            }
            const TMatchResult r = FindFrom(c, start);
            if (r.Found) {
                SelectRange(doc, r.FoundStart, r.FoundEnd);
                s.Found = true;
                FindCommandServices.ShowSelection(doc, FindCommandServices.WindowVisible() ? 1 : 4);
                FindCommandServices.FoundSound();
                found = true;
                break;
            }
            // A whole text searched from its edge needs no second pass. A failed selection can
            // lead to two questions: Yes to the first searches the remainder, Yes to the second
            // the whole text, and after that pass fails the loop ends here.
            if ((fromEdge && s.ScopeKind == 0) || !WrapPrompt(doc, fromBrowse, c.Escaped))
                break;
            TDocRange text{};
            TextRange(doc, text);
            start = !Backwards() ? PosOf(text.Start) : TSearchPos{text.End.Par, doc.GetParLength(text.End.Par) - 1};
            // The limit belonged to the first start position, and the new pass begins at the end
            // of the text, so it is dropped.
            c.HasLimit = false;
            fromEdge = true;
        }
        if (!found) {
            if (!keptFound && hadSelection && !SelectionRanges(doc).SameRanges(*keptSel)) {
                SelectionRanges(doc).AssignRanges(*keptSel);
                CaretOf(doc) = keptCaret;
                doc.SelAnchor = keptAnchor;
                FindCommandServices.Repaint(doc);
            }
            if (!fromBrowse) {
                TDocRange text{};
                TextRange(doc, text);
                TDocPos a = s.Anchor.Start;
                // NoBar means no anchor was set. A set one is first brought inside the text range,
                // then takes the caret only if nothing is selected, so a restored selection
                // survives.
                if (a.Par != NoBar) {
                    if (CompareDocPos(a, text.End) > 0)
                        a = text.End;
                    if (CompareDocPos(a, text.Start) < 0)
                        a = text.Start;
                    if (!HasSelection(doc))
                        ReturnCaretTo(doc, a);
                }
                if (!c.Escaped)
                    Inform("No (other) instance of the search item could be found.");
            }
        }
    }
    ReleaseCompoundFragment(keptSel);
    FocusAfter(doc, windowActive);
    W().FindDone = true;
    W().LastAction = faFindNext;
    FindCommandServices.RefreshScopeLabel();
}

// Replaces one match by the replacement text, its format, or both, and leaves the caret behind the
// result. It must directly follow the search that found the match, because the group positions are
// read from the find pattern, where another search would change them.
void ApplyReplacement(TDoc& doc, TSearchPos start, TSearchPos end)
{
    TSearchState& s = SearchStateOf(doc);
    doc.EnterCriticalEdit();
    TOperation* op = OpenOperation(&doc);
    const int recordsBefore = op ? op->Count() : 0;
    // An empty replacement with a format keeps the found text and only formats it. An empty
    // replacement without a format deletes the match.
    const bool formatOnly = W().ReplaceText.empty() && SearchOptions.UseReplace && !SearchOptions.Replace.Empty();
    TDocRange newRange{};
    SetDocRange(start.Par, start.Offset, end.Par, end.Offset, newRange);
    if (!formatOnly) {
        s.Replacing = true;
        // The replacement text: literal runs, found parts and ^c.
        const TToken& find = FindPattern();
        std::u16string text;
        for (const TToken* it : ReplacePattern().Items) {
            // The text is put together before the edit, while the found parts can still be read
            // from the document. With the items "<", the whole match and ">", a found "cat"
            // becomes "<cat>". A group with a count of 0 adds nothing.
            if (it->Kind == tkBackRef) {
                if (it->GroupNumber == WholeMatchGroup)
                    text += SearchTextBetween(doc, start, end);
                else if (size_t(it->GroupNumber) < find.Groups.size()) {
                    const TToken& g = *find.Groups[size_t(it->GroupNumber)];
                    if (g.Count > 0)
                        text += SearchTextBetween(doc, g.Start, g.End);
                }
            } else if (it->Code == fcClipboard) {
                text += FindCommandServices.ClipboardText();
            } else {
                text.push_back(it->Code);
            }
        }
        // Search codes back to the characters plain-text insertion turns into breaks.
        for (char16_t& ch : text) {
            // This runs over the finished text, so codes that came in with found parts or the
            // clipboard are converted too, not just those typed in the replacement.
            switch (ch) {
            case fcParMark: ch = u'\r'; break;
            case fcColumnBreak: ch = 15; break;
            case fcLineBreak: ch = 11; break;
            case fcPageBreak: ch = 12; break;
            case fcNoBreakSpace: ch = 0xA0; break;
            case fcNoBreakHyphen: ch = 16; break;
            case fcOptHyphen: ch = 31; break;
            default: break;
            }
        }
        const TDocPos a = DocPosOf(start), b = DocPosOf(end);
        TDocRange deleted{a, b};
        ReplaceRangeWithText(doc, a, b, 0, TPlainText(text));
        TDocPos after = CaretOf(doc);
        // Text ending in a paragraph break leaves the caret at the start of the next paragraph.
        // The end is pulled back so that the paragraph after the insertion is not formatted or
        // taken into the scope: {5,0} becomes the end of paragraph 4 when the match began there.
        if (after.Offset == 0 && after.Par > a.Par)
            SetDocPos(after.Par - 1, doc.GetParLength(after.Par - 1), after);
        TDocRange inserted{a, after};
        // A whole-text scope is left out because PrepareScope builds it anew for the next command.
        if (s.Scope && s.ScopeKind != 0) {
            s.Scope->AdjustForEdit(deleted, inserted);
            s.Scope->Normalize();
        }
        // An anchor behind the match in the same paragraph moves by the change in length. If the
        // match ended at 7 and the new text ends at 9, an anchor at 20 goes to 22. An edit that
        // spans or adds paragraphs leaves it as it was.
        if (s.Anchor.Start.Par != NoBar && CompareDocPos(s.Anchor.Start, b) >= 0 && a.Par == b.Par &&
            a.Par == after.Par && s.Anchor.Start.Par == b.Par)
            s.Anchor.Start.Offset += after.Offset - b.Offset;
        newRange.Start = a;
        newRange.End = after;
        s.Replacing = false;
    }
    if (SearchOptions.UseReplace && !SearchOptions.Replace.Empty() && !IsDocRangeEmpty(newRange)) {
        // The style is applied first, so that the explicit paragraph and character formats are
        // laid over it. An unknown style name is skipped, and the other formats still apply.
        if (!SearchOptions.Replace.Style.empty() && doc.StyleList) {
            const int style = doc.StyleList->FindStyle(SearchOptions.Replace.Style);
            if (style >= 0)
                ApplyStyle(doc, nullptr, &newRange, nullptr, nullptr, true, style);
        }
        if (!IsParFormatUndefined(SearchOptions.Replace.Par))
            FormatParagraphs(doc, nullptr, &newRange, SearchOptions.Replace.Par);
        if (!IsCharFormatUndefined(SearchOptions.Replace.Char))
            FormatCharacters(doc, nullptr, &newRange, 1, SearchOptions.Replace.Char);
        // In a format-only replacement no insertion has moved the caret. Without this line
        // ReplaceAll would go on from an old position instead of from behind the match.
        CaretOf(doc) = newRange.End;
    }
    (void)recordsBefore;
    PlaceCaretAt(doc, CaretOf(doc));
    SetPostActionCaret(doc, CaretOf(doc));
    doc.LeaveCriticalEdit();
}

// Replaces the selection only if it is exactly a match, then looks for the next one. With no match
// selected, the first call therefore only finds, and the second replaces what was found.
void ReplaceOne(TDoc& doc, bool noFindAfter)
{
    if (!CheckFindPattern(false) || !CheckReplacePattern())
        return;
    TSearchState& s = SearchStateOf(doc);
    SetSearchAnchorAtCaret(doc);
    W().WrapCount = 0;
    MoveToHistory(W().FindHistory, W().FindText);
    MoveToHistory(W().ReplaceHistory, W().ReplaceText);
    if (SelectionRanges(doc).Count() == 1 && HasSelection(doc)) {
        TDocRange sel = SelectionRanges(doc).GetRange(0);
        if (CompareDocPos(sel.End, sel.Start) < 0)
            std::swap(sel.Start, sel.End);
        TSearchContext c = NewContext(doc);
        TSearchPos from = PosOf(sel.Start);
        // A selection that came from a search is checked again from where that match began, and
        // forwards, so that the same match is met whichever way the user is searching.
        if (s.Found) {
            from = PosOf(s.LastMatch.Start);
            c.Backwards = false;
        }
        const uint8_t keptKind = s.ScopeKind;
        // The scope is suspended for this check, so that it cannot hide the selected text from the
        // comparison; the kind is put back right after.
        s.ScopeKind = 0;
        const TMatchResult r = FindFrom(c, from);
        s.ScopeKind = keptKind;
        if (r.Found && r.FoundStart == PosOf(sel.Start) && r.FoundEnd == PosOf(sel.End)) {
            const bool formatOnly = W().ReplaceText.empty() && SearchOptions.UseReplace && !SearchOptions.Replace.Empty();
            bool noteMark = false;
            const bool finalMark = RangeTakesFinalMark(doc, r.FoundStart, r.FoundEnd, noteMark);
            // The note's mark is tested first, as it has the more precise message. Formatting
            // alone keeps the marks in place, so it is allowed on them.
            if (!formatOnly && noteMark)
                Inform("This operation is not possible when the selection includes the last paragraph mark of a "
                       "footnote/endnote.");
            else if (!formatOnly && finalMark)
                Inform("The selected paragraph end marks cannot be replaced.");
            else {
                doc.PushFlagOn(dfKeepFindState);
                TOperation* op = BeginOperation(&doc, onFindReplace);
                ApplyReplacement(doc, r.FoundStart, r.FoundEnd);
                PopOperation(&doc);
                ApplyPostActions(&doc);
                EndOperation(&doc, op);
                doc.PopFlag();
                // The match has been used up, so what is selected from now on can count as a
                // selection made by the user.
                s.Found = false;
            }
        }
    }
    if (!noFindAfter)
        FindNext(doc);
    W().ReplaceDone = true;
    // Set after FindNext, which records itself as the last action. The other way round, repeating
    // the last action would only search.
    W().LastAction = faReplace;
}

// Replaces every match it can, or with replace false selects them all. It returns false only when
// the user pressed Esc; a pattern that fails its check returns true and leaves count untouched. In
// quiet mode it stays within one pass, since it may not ask about the other end.
bool ReplaceAll(TDoc& doc, bool replace, bool quiet, int32_t* count)
{
    if (!CheckFindPattern(quiet) || (replace && !CheckReplacePattern()))
        return true;
    TSearchState& s = SearchStateOf(doc);
    SetSearchAnchorAtCaret(doc);
    TCompoundFragment* keptSel = CloneCompoundFragment(SelectionRanges(doc));
    const TDocPos keptCaret = CaretOf(doc), keptAnchor = doc.SelAnchor;
    DecideScope(doc);
    PrepareScope(doc);
    const bool wasVisible = FindCommandServices.WindowVisible();
    const bool windowActive = FindCommandServices.WindowActive();
    // Hidden so that it does not cover the document during the run. A replacing run shows it again
    // at the end; a selecting run leaves it hidden.
    if (wasVisible && !quiet)
        FindCommandServices.ShowWindow(false);
    int32_t total = 0;
    bool escaped = false;
    {
        TCommandScope scope(doc);
        MoveToHistory(W().FindHistory, W().FindText);
        doc.PushFlagOn(dfKeepFindState);
        doc.PushFlagOn(dfScrollOriginOnly);
        doc.PushFlagOn(dfNoSelectionRepaint);
        TDocRange bounds{};
        ScopeOf(doc).GetBounds(bounds);
        // Replacing begins at the edge of the selection, or at the caret if there is none, so the
        // first pass may cover only part of the text. Selecting begins at the edge of the scope
        // and needs no second pass.
        if (replace) {
            if (HasSelection(doc)) {
                TDocRange sel{};
                SelectionRanges(doc).GetBounds(sel);
                CaretOf(doc) = Backwards() ? sel.End : sel.Start;
            }
        } else {
            CaretOf(doc) = Backwards() ? bounds.End : bounds.Start;
        }
        TSearchPos caret = PosOf(CaretOf(doc));
        bool fromEdge = !Backwards() ? caret <= PosOf(bounds.Start)
                                     : caret.Par == bounds.End.Par && caret.Offset >= bounds.End.Offset - 1;
        const bool formatOnly = W().ReplaceText.empty() && SearchOptions.UseReplace && !SearchOptions.Replace.Empty();
        TOperation* op = nullptr;
        if (replace) {
            MoveToHistory(W().ReplaceHistory, W().ReplaceText);
            op = BeginOperation(&doc, onFindReplace);
        } else {
            SelectionRanges(doc).SetCount(0);
        }
        W().WrapCount = 0;
        int32_t pass = 0;
        // Paragraphs 0 to 100 differ by exactly 100 and show no progress; 0 to 101 do, with a
        // total of 102.
        const bool progress = bounds.End.Par - bounds.Start.Par > 100;
        if (progress)
            DocServices.BeginProgress(std::u16string(), bounds.End.Par - bounds.Start.Par + 1);
        TSearchContext c = NewContext(doc);
        c.Progress = progress;
        TSearchTexts texts(doc);
        // Given to the search only when selecting, because replacing changes the paragraphs
        // between one search and the next.
        if (!replace)
            c.Texts = &texts;
        TSearchPos limit = caret;
        TSearchPos from = caret;
        bool chained = false;
        for (;;) {
            // Backwards, each round starts one step before the last match, going over to the
            // paragraph before when needed: {3,0} becomes {2,14} if paragraph 2 has length 15. At
            // the very start of the text the offset becomes -1, which skips the search below and
            // ends the pass as not found.
            if (Backwards()) {
                c.HasLimit = true;
                c.Limit = limit;
                from = limit;
                if (from.Offset > 0)
                    --from.Offset;
                else if (from.Par > 0)
                    from = {from.Par - 1, doc.GetParLength(from.Par - 1) - 1};
                else
                    from.Offset = -1;
            }
            TMatchResult r;
            const bool full = !replace && SelectionRanges(doc).Count() >= MaxSelectedMatches;
            if (!full && from.Offset >= 0)
                r = FindFrom(c, from);
            if (c.Escaped)
                escaped = true;
            if (!r.Found || full) {
                if (!replace)
                    break;
                PopOperation(&doc);
                if (op->Count() > 0)
                    ApplyPostActions(&doc);
                // Read before EndOperation, after which op is no longer used. Each pass is its own
                // operation; chaining joins a later pass that changed something to the one before,
                // so that the passes belong together for undo.
                const bool recorded = op->Count() > 0;
                EndOperation(&doc, op);
                if (recorded && chained)
                    ChainLastOperation(&doc);
                op = nullptr;
                if (progress)
                    DocServices.EndProgress(true);
                if ((fromEdge && s.ScopeKind == 0 && pass == 0) || quiet || escaped || (fromEdge && s.ScopeKind == 0) ||
                    !WrapPrompt(doc, false, escaped))
                    break;
                TDocRange text{};
                TextRange(doc, text);
                // The full length is used here, not length - 1 as in FindNext, because the top of
                // the loop takes the step back itself.
                caret = !Backwards() ? PosOf(text.Start) : TSearchPos{text.End.Par, doc.GetParLength(text.End.Par)};
                CaretOf(doc) = DocPosOf(caret);
                limit = from = caret;
                op = BeginOperation(&doc, onFindReplace);
                chained = true;
                pass = 0;
                fromEdge = true;
                if (progress)
                    DocServices.BeginProgress(std::u16string(), bounds.End.Par - bounds.Start.Par + 1);
                continue;
            }
            limit = r.FoundStart;
            if (replace) {
                bool noteMark = false;
                // A final mark cannot be replaced by text, so such a match is passed over and not
                // counted. A format-only run leaves the mark standing and may treat it like any
                // other match.
                if (!formatOnly && (RangeTakesFinalMark(doc, r.FoundStart, r.FoundEnd, noteMark) || noteMark)) {
                    from = r.FoundEnd;
                    if (!Backwards() && from.Offset >= doc.GetParLength(from.Par))
                        from = {from.Par + 1, 0};
                    if (!Backwards() && from.Par >= doc.ParCount())
                        break;
                    continue;
                }
                ApplyReplacement(doc, r.FoundStart, r.FoundEnd);
                // Going on from behind the inserted text keeps it from being searched again.
                // Replacing "a" by "aa" would otherwise find its own result without end.
                from = PosOf(CaretOf(doc));
                if (Backwards())
                    limit = r.FoundStart;
            } else {
                TDocRange found{};
                SetDocRange(r.FoundStart.Par, r.FoundStart.Offset, r.FoundEnd.Par, r.FoundEnd.Offset, found);
                // A fragment always holds a range: the first match takes the place of the empty one.
                TCompoundFragment& sel = SelectionRanges(doc);
                if (total == 0)
                    sel.SetSingleRange(found.Start.Par, found.Start.Offset, found.End.Par, found.End.Offset);
                else
                    sel.InsertRange(sel.Count(), found);
                // Marks the selection as made of matches, so that DecideScope does not take it for
                // a scope in the next command.
                s.Found = true;
                CaretOf(doc) = found.End;
                from = r.FoundEnd;
            }
            ++total;
            ++pass;
        }
        if (progress)
            DocServices.EndProgress(true);
        // The number must equal the count of flags pushed at the start of the block.
        doc.PopFlags(3);
        if (total > 0) {
            if (replace) {
                if (!quiet && s.Anchor.Start.Par != NoBar) {
                    TDocRange text{};
                    TextRange(doc, text);
                    TDocPos a = s.Anchor.Start;
                    if (CompareDocPos(a, text.End) > 0)
                        a = text.End;
                    ReturnCaretTo(doc, a);
                }
                if (!escaped && !quiet)
                    Inform(WithCount("Search complete. Replaced %d occurrence(s).", total));
            } else {
                TCompoundFragment& sel = SelectionRanges(doc);
                UpdateCurrentFormat(doc, sel.GetRange(0).Start, true);
                CaretOf(doc) = sel.GetRange(0).Start;
                FindCommandServices.ShowSelection(doc, 1);
                if (!escaped && !quiet)
                    Inform(sel.Count() >= MaxSelectedMatches
                               ? WithCount("Scrivora found too many items. They cannot all be selected together.\rOnly "
                                           "the first %d items were actually selected.",
                                           MaxSelectedMatches)
                               : WithCount("Search complete. Scrivora found and selected %d occurrence(s).", total));
            }
        } else {
            // Selecting emptied the selection and a wrap may have moved the caret, so the user's
            // own state is put back when nothing was found.
            SelectionRanges(doc).AssignRanges(*keptSel);
            CaretOf(doc) = keptCaret;
            doc.SelAnchor = keptAnchor;
            FindCommandServices.Repaint(doc);
            if (!escaped && !quiet)
                Inform("No (other) instance of the search item could be found.");
        }
        // A finished run ends its scope; the next command decides afresh.
        s.ScopeKind = 0;
    }
    ReleaseCompoundFragment(keptSel);
    FindCommandServices.RefreshScopeLabel();
    FocusAfter(doc, windowActive);
    if (replace) {
        W().ReplaceDone = true;
        W().LastAction = faReplaceAll;
        if (wasVisible && !quiet)
            FindCommandServices.ShowWindow(true);
    }
    FindCommandServices.Repaint(doc);
    if (count)
        *count = total;
    return !escaped;
}

void RunFindAction(TDoc& doc, int kind)
{
    switch (kind) {
    case 0: FindNext(doc); break;
    case 1: ReplaceOne(doc, false); break;
    // The last action is used directly as a kind, so its values must match the cases here, and it
    // must not be 2, which would call itself without end.
    case 2: RunFindAction(doc, W().LastAction == faNone ? 0 : W().LastAction); break;
    case 3: ReplaceAll(doc, true, false); break;
    default: break;
    }
}

// Adds the whole-word occurrences of the marked word in one paragraph to the marked ranges,
// without clearing those already there. The user's options and scope are swapped out for the
// search and put back at the end; the find pattern is not, which is harmless to the commands
// because they compile it again.
void MarkWordOccurrences(TDoc& doc, int32_t par)
{
    TSearchState& s = SearchStateOf(doc);
    if (s.MarkedWord.empty() || par < 0 || par >= doc.ParCount())
        return;
    const uint8_t keptFlags = SearchOptions.Flags;
    const bool keptUse = SearchOptions.UseFind;
    // Case counts only when the user asked for exact instances.
    const TEditOptions* edit = LiveOptions().Edit;
    // Replacing all the flags also turns off wildcards and backwards, so the word is matched
    // literally and from left to right.
    SearchOptions.Flags = edit && (edit->Flags & eoInstancesExactMatch) ? foExact : 0;
    SearchOptions.UseFind = false;
    const uint8_t keptKind = s.ScopeKind;
    TCompoundFragment* keptScope = CloneCompoundFragment(ScopeOf(doc));
    s.ScopeKind = 1;
    // A scope of just this paragraph keeps the search from running on through the rest of the
    // document.
    ScopeOf(doc).SetSingleRange(par, 0, par, doc.GetParLength(par));
    if (CompilePattern(FindPattern(), s.MarkedWord, false, pmFind)) {
        // An end of the word is checked for a boundary only if it is a word character, since next
        // to a punctuation mark there is no longer word to be part of.
        const bool startCheck = IsPatternWordChar(s.MarkedWord.front());
        const bool endCheck = IsPatternWordChar(s.MarkedWord.back());
        if (!s.Marked)
            s.Marked = NewCompoundFragment();
        TSearchContext c = NewContext(doc);
        c.Messages = false;
        TSearchTexts texts(doc);
        c.Texts = &texts;
        TSearchPos from{par, 0};
        TPar* p = doc.Par(par);
        const std::u16string t = SearchTextOf(doc, par);
        for (;;) {
            const TMatchResult r = FindFrom(c, from);
            if (!r.Found || r.FoundStart.Par != par)
                break;
            bool ok = true;
            // For "cat" in "concat cat", the hit at 3 follows an n and is refused, while the one
            // at 7 follows a space and is kept.
            if (startCheck && r.FoundStart.Offset > 0 &&
                !p->IsWordBoundaryChar(t[size_t(r.FoundStart.Offset - 1)], r.FoundStart.Offset - 1))
                ok = false;
            // The last character of the paragraph text is not tested: in a text of 11, a match
            // ending at 10 is accepted as it stands.
            if (endCheck && r.FoundEnd.Par == par && r.FoundEnd.Offset < int32_t(t.size()) - 1 &&
                !p->IsWordBoundaryChar(t[size_t(r.FoundEnd.Offset)], r.FoundEnd.Offset))
                ok = false;
            if (!ok) {
                // Only one character is skipped after a refusal, because a valid match may begin
                // inside the refused one.
                from = {par, r.FoundStart.Offset + 1};
                continue;
            }
            TDocRange found{};
            SetDocRange(r.FoundStart.Par, r.FoundStart.Offset, r.FoundEnd.Par, r.FoundEnd.Offset, found);
            if (IsCollapsedFragment(s.Marked) || s.Marked->Count() == 0)
                s.Marked->SetSingleRange(found.Start.Par, found.Start.Offset, found.End.Par, found.End.Offset);
            else
                s.Marked->InsertRange(s.Marked->Count(), found);
            from = r.FoundEnd;
        }
    }
    // The only return lies above the point where these values were saved, so once they have been
    // changed the function runs through to this restore.
    ScopeOf(doc).AssignRanges(*keptScope);
    ReleaseCompoundFragment(keptScope);
    s.ScopeKind = keptKind;
    SearchOptions.Flags = keptFlags;
    SearchOptions.UseFind = keptUse;
}
