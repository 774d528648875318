#pragma once
// Case changes of the selected text in place (operation 23): upper, lower,
// inverted, sentence and heading case. The text is rebuilt as a content
// stream that keeps every inline code, so formatting, fields and bookmarks
// stay where they were.
#include <cstdint>
#include <string>

#include "document/Formats.h"

class TDoc;

enum : uint8_t { ccLayout = 0, ccUpper = 1, ccLower = 2, ccInvert = 3, ccSentence = 4, ccHeading = 5 };
// Options of ChangeCase: the selection of before is selected again.
enum : uint32_t { ccReselect = 0x02 };

// The layouts of mode 0: the choice (lc* of editing/KeyboardLayouts.h) and,
// for an explicit choice, indexes into the session's layout list.
struct TLayoutChoice {
    int32_t Choice = 0;
    int32_t SourceIndex = 0;
    int32_t DestIndex = 0;
};

// range: an explicit range, else the selection (or the word or sentence at the caret).
void ChangeCase(TDoc& doc, const TDocRange* range, uint32_t options, uint8_t mode,
                const TLayoutChoice& layout = TLayoutChoice{});
// Operation 23 with its arguments.
void RunChangeCase(TDoc& doc, uint8_t mode, uint32_t options, const TLayoutChoice& layout = TLayoutChoice{});
void RegisterCaseOperations();
