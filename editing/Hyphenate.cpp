#include "editing/Hyphenate.h"

#include <algorithm>
#include <optional>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "editing/BookmarksInternal.h"
#include "editing/Editing.h"
#include "editing/InsertOps.h"
#include "foundation/MsgIntf.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/Line.h"
#include "layout/PaintLine.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/Format.h"


namespace {

constexpr uint8_t onHyphenation = 56;

// Offers a line for manual hyphenation while the pass re-breaks its paragraph.
class TProbeScope {
public:
    TProbeScope(TDoc& doc, const TPar* par, int32_t first) : FState(EditStateOf(doc))
    {
        FState.HyphenationProbePar = par;
        FState.HyphenationProbeFirst = first;
    }
    ~TProbeScope()
    {
        FState.HyphenationProbePar = nullptr;
        FState.HyphenationProbeFirst = -1;
    }
    TProbeScope(const TProbeScope&) = delete;
    TProbeScope& operator=(const TProbeScope&) = delete;

private:
    TEditState& FState;
};

int32_t TextWidthOf(TDoc& doc, int32_t par)
{
    const TSection* s = PageSetupSectionOf(doc, par);
    if (!s)
        return 9360;
    const TPageSetup& p = s->PageSetup;
    return std::max(p.Width - p.LeftMargin - p.RightMargin, 720);
}

// One change of the pass as its own step, chained to the one before.
template <class F>
void ChainedStep(TDoc& doc, F change)
{
    TOperation* op = BeginOperation(&doc, onHyphenation);
    change();
    PopOperation(&doc);
    ApplyPostActions(&doc);
    const bool recorded = op->Count() > 0;
    EndOperation(&doc, op);
    if (recorded)
        ChainLastOperation(&doc);
}

struct TCandidate {
    int32_t Start = 0;   // of the word in the paragraph
    int32_t Length = 0;
    int32_t LineFirst = 0;
    int32_t LineEnd = 0;
    std::u16string Word; // without optional hyphens
    std::vector<int32_t> OptionalHyphens;
    std::vector<int32_t> Suggestions;
    int32_t Fitting = -1; // letters of the word that fit on the line
};

// Re-breaks the paragraph with the line offered; the word the line breaker reported.
bool ProbeLine(TDoc& doc, int32_t par, int32_t line, TCandidate& out)
{
    TPar& p = *doc.Par(par);
    TDocView& view = ViewOf(doc);
    view.HyphWordPar = -1;
    view.ManualHyphBreak = -1;
    doc.SetFlag(dfHyphenationCandidate, false);
    // The probe breaks the lines off their page: its page is laid out
    // again before the word is shown.
    MarkChangedParagraph(&doc, par);
    {
        // Only the offered line looks for a word: automatic hyphenation stays off meanwhile.
        TProbeScope scope(doc, &p, p.Lines->Obj<TLine>(line)->First);
        const uint8_t automatic = doc.AutoHyphenate;
        doc.AutoHyphenate = 0;
        ResetLines(p, true, TwipsToLayoutPixels(doc, TextWidthOf(doc, par)));
        doc.AutoHyphenate = automatic;
    }
    if (!doc.Flag(dfHyphenationCandidate) || view.HyphWordPar != par || !p.Lines || line >= p.Lines->Count())
        return false;
    out = TCandidate{};
    out.Start = view.HyphWordStart;
    out.Length = view.HyphWordLength;
    out.LineFirst = p.Lines->Obj<TLine>(line)->First;
    out.LineEnd = out.LineFirst + p.Lines->Obj<TLine>(line)->Count;
    out.Suggestions = view.HyphPoints;
    out.Fitting = view.ManualHyphBreak;
    const char16_t* text = p.GetText();
    for (int32_t i = out.Start; i < out.Start + out.Length && i < p.Length; ++i) {
        if (text[i] == scOptHyphen)
            out.OptionalHyphens.push_back(i);
        else
            out.Word.push_back(text[i]);
    }
    p.ReleaseText();
    return !out.Word.empty();
}

// The range of the pass: the selection's ranges, or the caret's story.
std::vector<TDocRange> PassRanges(TDoc& doc)
{
    std::vector<TDocRange> out = bookmarks::RangesOrCaret(doc);
    if (out.size() == 1 && IsDocRangeEmpty(out[0]))
        out.clear();
    if (out.empty() && doc.ParCount() > 0) {
        const int story = doc.StoryOfParagraph(std::clamp(CaretOf(doc).Par, 0, doc.ParCount() - 1));
        const int32_t last = doc.StoryLastParagraph(story);
        TDocRange r{};
        SetDocRange(doc.StoryFirstParagraph(story), 0, last, doc.GetParLength(last), r);
        out.push_back(r);
    }
    return out;
}

// The word (or, when it already starts on the line and positions are
// offered, the line's last character) selected and shown under the dialog.
void ShowCandidate(TDoc& doc, int32_t par, const TCandidate& c)
{
    int32_t from = c.Start, to = c.Start + c.Length;
    if (!c.Suggestions.empty() && c.Start < c.LineEnd) {
        from = std::max(c.LineEnd - 1, 0);
        to = c.LineEnd;
    }
    SetSelection(doc, par, from, 0, to, par);
    TPostActions* pa = GetPostActions(&doc);
    pa->Caret = doc.Caret;
    if (pa->Selection)
        pa->Selection->AssignRanges(SelectionOf(doc));
    ApplyPostActions(&doc);
    ScrollToCaret(doc, smPlain);
}

} // namespace

bool HyphenateManually(TDoc& doc, const THyphenationOptions& options)
{
    // Checking as you type is off while the pass changes words.
    struct TSpellingOff {
        const bool Saved = LinePaintOptions.BackgroundSpellcheck;
        TSpellingOff() { LinePaintOptions.BackgroundSpellcheck = false; }
        ~TSpellingOff() { LinePaintOptions.BackgroundSpellcheck = Saved; }
    };
    std::optional<TSpellingOff> spellingOff(std::in_place);
    SetHyphenationOptions(doc, options);
    int32_t skipped = 0;
    bool cancelled = false;
    for (const TDocRange& r : PassRanges(doc)) {
        for (const auto [par, from, to] : ParPartsOf(doc, r)) {
            if (IsParHidden(doc, par))
                continue;
            if (GetParAttr(doc.Par(par)->Format, ppNoHyphen) > 0) {
                ++skipped;
                continue;
            }
            TPar& p = *doc.Par(par);
            // A paragraph on its page keeps the lines the pagination gave it.
            if (!IsPlaced(p))
                ResetLines(p, true, TwipsToLayoutPixels(doc, TextWidthOf(doc, par)));
            for (int32_t line = LineIndexOfChar(p, from, 0, false); line >= 0 && line < LineCount(p); ++line) {
                if (p.Lines->Obj<TLine>(line)->First > to)
                    break;
                TCandidate c;
                if (!ProbeLine(doc, par, line, c))
                    continue;
                const int32_t letters = int32_t(c.Word.size());
                const int32_t leading = std::max(0, c.LineFirst - c.Start);
                const int32_t trailing = c.Fitting >= 0 ? std::max(0, letters - c.Fitting) : 0;
                ShowCandidate(doc, par, c);
                int32_t chosen = -1;
                if (!EditingServices.ShowManualHyphenation(c.Word, p.LanguageAt(c.Start + 1), c.Suggestions, chosen,
                                                             trailing, leading)) {
                    cancelled = true;
                    break;
                }
                for (auto it = c.OptionalHyphens.rbegin(); it != c.OptionalHyphens.rend(); ++it) {
                    const int32_t at = *it;
                    ChainedStep(doc, [&] { DeleteFragments(doc, nullptr, TDocPos{par, at, 0, 0}, 0, TDocPos{par, at + 1, 0, 0}); });
                }
                if (chosen > 0 && chosen < letters)
                    ChainedStep(doc, [&] { InsertPlainText(doc, TPlainText(u"\u00AD"), TDocPos{par, c.Start + chosen, 0, 0}, 0); });
                if (!IsPlaced(p))
                    ResetLines(p, true, TwipsToLayoutPixels(doc, TextWidthOf(doc, par)));
            }
            if (cancelled)
                break;
        }
        if (cancelled)
            break;
    }
    spellingOff.reset();
    // The probes broke lines outside the pages: lay the document out anew.
    RebuildLayout(doc);
    if (cancelled)
        return false;
    if (skipped == 0)
        ShowInformation("Hyphenation is complete.");
    else
        ShowInformation(Format("Hyphenation is complete.\r\rScrivora skipped over %d paragraph(s) which had the \"Do not "
                               "hyphenate\" attribute set. If you now want to hyphenate these paragraphs either "
                               "automatically or manually, you must first toggle the \"Do not hyphenate\" attribute "
                               "off for these paragraphs (\"Format | Paragraph...\" dialog, \"Line and Page Breaks\" tab).",
                               {skipped}));
    return true;
}

void InstallManualHyphenation()
{
    LineServices.ManualHyphenation = [](TLine& line) {
        const TDoc* doc = line.Paragraph ? line.Paragraph->Doc : nullptr;
        const TEditState* state = doc ? doc->EditState : nullptr;
        return state && state->HyphenationProbePar && line.Paragraph == state->HyphenationProbePar &&
               line.First == state->HyphenationProbeFirst;
    };
}
