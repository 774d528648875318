#pragma once
// Styles and lists applied to paragraphs: stepping indents, spacing and list
// levels, applying a style while keeping mixed formatting, hyperlink and
// note marks, applying a changed style sheet, redefining a style from the
// selection, and the list operations (apply, remove, copy, convert to a
// manual list, bullet size, changing a definition, continuing lists).
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"

class TAutoList;
class TCompoundFragment;
class TDoc;
class TFormatStyleListInfo;
class TStyle;

// Document state flag: list removal keeps the paragraphs' indents.

// Modes of StepParagraphFormat.
enum : uint8_t {
    spIndent = 0, spIndentKeepFirstLine = 1, spLessSpaceBefore = 2, spMoreSpaceBefore = 3,
    spLessSpaceAfter = 4, spMoreSpaceAfter = 5, spLevelUp = 6, spLevelDown = 7,
};

// fragment or range (the other nullptr); a collapsed target means the caret.
void StepParagraphFormat(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, int32_t step,
                         uint8_t mode);
// parFormat and charFormat, when given, replace the style's formats; without
// withFormats only the style index of the paragraphs is set.
void ApplyStyle(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, const TParFormat* parFormat,
                const TCharFormat* charFormat, bool withFormats, int32_t styleIndex);
// Takes ownership of the request.
void ApplyStyleListChanges(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                           TFormatStyleListInfo* request);
// styleIndex -1: the style of the caret's paragraph.
void UpdateStyleFromSelection(TDoc& doc, int32_t styleIndex);
// A copy of the first multilevel default list of bullets or of numbers; nullptr when none.
TAutoList* GetDefaultListDefinition(bool bullets);

// What Enter uses: a style applied with its formats to one paragraph, and
// list formatting removed from paragraphs first..last.
void ApplyStyleToParagraph(TDoc& doc, int32_t par, int32_t style);
void RemoveListFormattingOfParagraphs(TDoc& doc, int32_t first, int32_t last);

// ---- list queries ------------------------------------------------------------------------------

// scope 3: the header and footer story; 0: main text and notes; other: all. A new pooled fragment.
TCompoundFragment* GetListParagraphs(TDoc& doc, const TAutoList* list, int scope);
// level PropUndefined: any level.
bool IsListWhollySelected(TDoc& doc, const TAutoList* list, int32_t level);
bool IsListLinkedToStyle(TDoc& doc, const TAutoList* list);
void CollectListLevelFormats(TDoc& doc, const TAutoList* list, TParFormat parFormats[9], TCharFormat charFormats[9]);
TAutoList* FindListToContinue(TDoc& doc, const TAutoList* list, const TCompoundFragment* fragment);
bool SameListParagraphs(TDoc& doc, int32_t a, int32_t b);
// False (after the question) when the selection's style controls its list.
bool CheckListFormatNotStyleControlled(TDoc& doc);
void EditStyleListFormat(TDoc& doc, int32_t style);
// The list level a style's list format is edited at: the style's own, else
// its heading's, else its outline level; 0 when that is no list level.
int32_t StyleListLevel(const TStyle& style);
// Lists brought in by the last insertion; JoinPastedLists continues them and empties the record.
std::vector<TAutoList*>& PastedLists(TDoc& doc);
void JoinPastedLists(TDoc& doc);

// ---- list operations ------------------------------------------------------------------------------

// A list that is not the document's is copied into it first.
void ApplyList(TDoc& doc, TAutoList* list);
void RemoveListFormatting(TDoc& doc);
void RemoveList(TDoc& doc, TAutoList* list);
void ApplyListCopy(TDoc& doc, TAutoList* list);
void ConvertToManualList(TDoc& doc, TAutoList* list);
// True when the size would change; perform false only asks.
bool ChangeBulletSize(TDoc& doc, bool increase, bool perform);
// Takes ownership of newDefinition (which then holds the old levels).
void ChangeListDefinition(TDoc& doc, TAutoList* list, TAutoList* newDefinition);


// Registers operation codes 8-11, 51-55, 57 and 58 and the hooks of this unit.
void RegisterStyleListOperations();
