#pragma once
// Document properties and the document-wide settings that files carry beside
// the text: summary texts, times, statistics, view, hyphenation and the
// program's own marks.
#include <cstdint>
#include <string>

#include "platform/Object.h"

class TDoc;

using TDateTime = double;

// Where pasted content goes; set on the target document by the paste.
enum : uint8_t {
    ptNoteOrHeaderStory = 0x01, ptHeaderFooter = 0x02, ptNote = 0x04, ptTableCell = 0x08, ptNoTables = 0x10,
};

class TDocProps : public TObject {
public:
    std::u16string Title;
    std::u16string Subject;
    std::u16string Author;
    std::u16string Manager;
    std::u16string Company;
    std::u16string Category;
    std::u16string Keywords;
    std::u16string Comments;
    std::u16string Operator;
    TDateTime PrintTime = 0;
    int32_t Version = 0;
    int32_t Pages = 0;
    int32_t Words = 0;
    int32_t Chars = 0;
    int32_t CharsWithSpaces = 0;
    int32_t ZoomMode = 0;            // 0 percent, 1 page width, 2 text width, 3 whole page
    uint8_t HyphenateCaps = 1;
    int32_t ConsecutiveHyphens = 0;  // 0 no limit
    uint8_t WidowControl = 0;
    int32_t DefaultLanguage = 0;     // language given to all new text; 0 none
    uint8_t FootnoteSeparator = 1;
    uint8_t EndnoteSeparator = 1;
    uint8_t HasCollapsedHeadings = 0;
    uint8_t HasTables = 0;
    int32_t WritingTarget[3] = {0, 0, 0}; // kind, target count, count it is relative to
    uint8_t TableSelectionKind = 255;      // 255 none
    uint8_t ShapeSelection = 0;
    uint8_t PasteTarget = 0;               // pt* bits
    // Writing data: time spent editing (milliseconds), the tick of the last
    // editing activity (0 before the first) and the characters typed.
    double EditingTime = 0;
    uint32_t LastActivity = 0;
    int32_t TypedChars = 0;
};

// The document's properties, made on first use.
TDocProps& DocPropsOf(TDoc& doc);

// Editing input: the time since the last activity joins the editing time
// (a pause of more than 30 s, or none before, counts as one second).
void AddEditingTime(TDoc& doc);
// The per-file writing data kept by the options holder: a save records the
// document's under its file name; an open takes them back.
void RecordFileHistory(TDoc& doc);
void LoadFileHistory(TDoc& doc);
// Zeroes the document's writing data.
void ResetWritingData(TDoc& doc);
