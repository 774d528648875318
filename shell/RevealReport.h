#pragma once
// The Reveal formatting tool's text: the report on the formatting, styles,
// languages, objects, fields and broken links of a scope of the document
// (the text at the caret, the selection, the whole document or the header
// or footer being edited), gathered from the formatting census, and the
// steps and result of comparing the formatting of two fragments.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/Fragment.h"

class TDoc;

// Scope of the report.
enum : int { rsDocument = 0, rsHeader = 1, rsFooter = 2, rsSelection = 3, rsCaret = 4 };

// Link ids of the report.
enum : int32_t {
    rlDirectOnly = 50, rlStyle = 60, rlUnusedStyle = 61, rlGroupStyle = 63, rlDeleteUnusedStyle = 65,
    rlDeleteAllUnusedStyles = 66, rlCompareStyle = 70, rlFragment = 200, rlFieldType = 3000, rlShapes = 4100,
    rlShape = 4101, rlCommonFont = 4900, rlFont = 5000, rlFontRunFind = 6000, rlParRunFind = 6100,
    rlFontRunClear = 6200, rlParRunClear = 6220, rlCommonPar = 6250, rlPar = 6350, rlGroupDirect = 6400,
    rlListClosed = 7000, rlListOpen = 7001, rlOccurrence = 8000, rlFontOccurrenceFind = 9000,
    rlFontOccurrenceClear = 10000, rlParOccurrenceFind = 10100, rlParOccurrenceClear = 10200,
    rlStyleGroup = 10500, rlLanguage = 11000, rlOneOfLanguages = 12000, rlLanguageOccurrence = 13000,
    rlObjectKind = 1000, rlOk = 20000, rlCancel = 20001, rlApplyFormatting = 20005,
};
constexpr int RevealCategoryCount = 8;

// What a report or comparison lets its links reach: the fragment of every
// hidden key the text carries.
struct TRevealLinks {
    std::map<std::u16string, std::vector<TDocRange>> Fragments;
    // The unused styles the report offers to delete all at once.
    std::vector<std::u16string> MarkedStyles;
    // What each compared fragment has that the other lacks (undefined
    // elsewhere), for applying it to the other fragment.
    TCharFormat ComparedChars[2]{};
    TParFormat ComparedPars[2]{};
};

// The scope of the report and its text: the whole document (or the edited
// header or footer), else the selection, else one character either side
// of the caret within its paragraph. False when the selection holds only
// row ends.
bool RevealScopeOf(TDoc& doc, bool wholeDocument, int& scope, TCompoundFragment& fragment);
// While a header or footer is edited: whether it is a footer.
bool EditingFooter(TDoc& doc);
// Brings the census up to the scope; true when it was taken anew.
bool GatherRevealData(TDoc& doc, const TCompoundFragment& fragment);

// The tool's whole text for the document's state: the compare steps, the
// comparison, or the report of the scope. Occurrence lists whose keys are
// in `open` are shown open.
std::u16string BuildRevealOrCompareText(TDoc& doc, const std::set<std::u16string>& open, TRevealLinks* links);

// The formatting comparison of two fragments (compare state 3).
std::u16string BuildFormatComparison(TDoc& doc, TCompoundFragment& first, TCompoundFragment& second,
                                     TRevealLinks* links = nullptr);

// Keeps each range of a fragment inside the document: the document may
// have changed since the fragment was recorded. False when nothing is left.
bool ClipFragmentToDocument(TDoc& doc, TCompoundFragment& fragment);

// Counts the changes of a document that a report could show; the census
// is taken anew after a change of text or formats.
uint32_t RevealVersion(TDoc& doc);
// Counts the changes of text and formats only: the report's fragments stay
// good while it stands (a selection or a temporary show does not move it).
uint32_t RevealContentVersion(TDoc& doc);
void NoteRevealChanged(TDoc& doc);
// Follows the documents' changes: their census and style use are taken anew.
void InstallRevealReport();
