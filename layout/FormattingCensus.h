#pragma once
// The formatting census of the reveal-formatting view: for a fragment, every
// character property value, paragraph property value and special character
// that occurs, each with the fragment where it occurs, in the document's
// three TRevealedFormatting records; beside them the tables, markers,
// anchored shapes and broken cross-references of that text. The census is
// cached by its fragment. On top: selecting every fragment formatted like
// the selection.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Fragment.h"

class TDoc;

// The three records of TDoc::Reveal; Lists[0] holds the kinds, Lists[1] the values.
enum : int { rfCharacters = 0, rfParagraphs = 1, rfSpecials = 2 };
// The special-character kind of an embedded horizontal rule.
constexpr int32_t CensusHorizontalRule = 1000;

// The reveal-formatting panel's options read by the census (the panel sets them).
struct TCensusOptions {
    bool WholeDocument = false; // the census covers the whole text
    bool StyleRelative = false; // properties equal to the style's are left out; entries split by style
};
extern TCensusOptions CensusOptions;

// What the census found beside the records.
struct TCensusExtras {
    TCompoundFragment Tables;          // the whole range of each table met
    std::vector<int32_t> Fields;       // marker handles meeting the text
    std::vector<int32_t> Shapes;       // shapes anchored in wholly covered paragraphs
    std::vector<int32_t> BrokenRefs;   // fields naming a bookmark that does not exist
};

// Builds the census for the fragment unless the cached one holds the same
// ranges; true when it was built anew.
bool CollectFormatting(TDoc& doc, const TCompoundFragment& fragment);
// The next census is built anew.
void ResetCensus(TDoc& doc);
const TCensusExtras& CensusExtrasOf(TDoc& doc);
// The entry of a record with that kind and value (and, for paragraph
// properties 1 and 2, that key value); -1 when none.
int FindCensusEntry(TDoc& doc, int record, int32_t kind, int32_t value, int32_t key = 0);
int CensusEntryCount(TDoc& doc, int record);
int32_t CensusKind(TDoc& doc, int record, int entry);
int32_t CensusValue(TDoc& doc, int record, int entry);
TCompoundFragment& CensusFragment(TDoc& doc, int record, int entry);

// Selects every fragment of the text formatted like the selection (its
// typing format and/or its common paragraph format) and says how many it
// found; the number of ranges selected, 0 when none.
int SelectSimilarFormatting(TDoc& doc, bool characters, bool paragraphs);

// What selecting similar formatting asks of the program. Every slot starts
// as a function that answers as a program without a window does.
struct TCensusServices {
    // Shows an information box (default: none is shown).
    void (*Inform)(const std::u16string& text) = [](const std::u16string&) {};
};
extern TCensusServices CensusServices;

// Hooks the census to the document events (selection changes, closing).
void InstallFormattingCensus();
