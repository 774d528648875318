#pragma once
// Flow of paragraph lines into story areas and cells: growth requests that
// decide what fits, spacing, keep rules, widows and orphans, note texts,
// line numbers, drop capitals, and the result bits pagination acts on.
#include <cstdint>

#include "document/Formats.h"

class TBox;
class TDoc;
class TField;
class TMemory;
class TPage;

// Flow result bits.
enum : uint32_t {
    frNothing = 0x1,
    frNewShape = 0x2,
    frFinished = 0x4,
    frNotFinished = 0x8,
    frPageBreak = 0x10,
    frColumnBreak = 0x20,
    frSectionBreak = 0x40,
    frBreaks = 0x70,
};

// Document state flag under which every growth request counts as forced
// (merged-away cells and row-end boxes).
// Document state flag pushed while page-dependent fields are updated for a page.

uint32_t FlowStory(TBox* box, TDocRange& range);
uint32_t FlowParagraph(TBox* lineBox, TDocRange& range);
bool GrowBox(TBox* parent, TBox* child, int32_t amount, bool force, int32_t* granted = nullptr);
int32_t GetLayoutWidth(TBox* box, int32_t par);
bool IsAtPageTop(TBox* box);

// Rounds of re-flowing one page around newly placed floating shapes before
// the rest is placed as it stands.
constexpr int MaxShapeRounds = 16;

// The mark stack of one FlowStory call (shared with the table flow).
struct TFlowMark {
    uint8_t Kind;
    uint32_t Result;
    TDocPos Start;
    bool AtTop;
};
class TFlowMarks {
public:
    explicit TFlowMarks(TPage* page) : Page(page) {}
    ~TFlowMarks();
    void Push(uint8_t kind, uint32_t result, const TDocPos& start, bool atTop = false);
    bool Has(uint8_t kind) const;
    // Pops to the first mark of the kind, restoring the page; returns that mark.
    TFlowMark RollBackTo(uint8_t kind, bool keepShapes);
    void Commit(uint8_t kind);
    void CommitAll();
    TPage* Page;

private:
    TFlowMark FMarks[64];
    int FCount = 0;
    int FOverflow = 0; // marks beyond the fixed stack, committed at once
};

// The paragraph keeps with the next: its keep-with-next property without a
// break in it, or for a table paragraph a header row or a row holding such a
// paragraph (in the Draft views also the first row of a table part).
bool KeepsWithNext(TDoc& doc, int32_t par, bool tablePartStart);
// Last paragraph of the keep chain that starts at par (rows count whole),
// within the range ending at endPar.
int32_t KeepChainEnd(TDoc& doc, int32_t par, int32_t endPar);

// The last numbered body line placed in the paragraphs from firstPar up to
// par (tables and collapsed blocks skipped); with a page, nullptr when the
// nearest placed line lies on another page.
class TLine* LastNumberedLineBefore(TDoc& doc, int32_t par, int32_t firstPar, const TPage* page);

// Collects the note references of a line into the page's pending notes
// (footnotes 1, endnotes 2); returns the highest reference number seen.
int32_t AddLineNotes(TPage* page, class TLine* line, int kind);
// Flows the page's pending notes of one kind into a column: 1 nothing placed, 4 done, 8 more left.
uint32_t FlowPendingNotes(TBox* column, int kind);

// The settings of the paragraph's drop capital, nullptr when it has none.
const class TDropCapSettings* DropCapSettingsOf(class TPar& par);

// The last paragraph hidden under the heading, when it is a collapsed heading
// that hides the paragraphs after it; else -1.
int32_t LastHiddenAfter(TDoc& doc, int32_t heading);

// A line of the band in the section has a footnote whose text stands in a
// footnote area of the band's page.
bool HoldsFootnoteOfSection(TBox* band, const class TSection* section);
