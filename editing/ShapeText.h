#pragma once
// A text box's paragraphs follow its anchor paragraph in the main text and
// the shape counts them (TShape::TextParCount). Edits that split, join or
// remove paragraphs keep every count and that order true; each change is an
// undo record of the edit's operation.
#include <cstdint>
#include <utility>
#include <vector>

#include "document/Formats.h"

class TDoc;
class TPar;
class TShape;

class TShapeTexts {
public:
    // The live text boxes and their paragraphs before an edit.
    explicit TShapeTexts(TDoc& doc);

    // After a deletion each box counts its paragraphs still in the document.
    // A box whose anchor left the text leaves its other paragraphs behind:
    // their blocks (first, last), the last block first, for the caller to
    // delete.
    std::vector<std::pair<int32_t, int32_t>> AfterDelete();
    // After an insertion at pos that split its paragraph up to end.Par: the
    // box holding the paragraph counts the new ones; the text of the boxes
    // anchored in the paragraph's first part moves up to follow it. Returns
    // end, moved down by the paragraphs that moved in front of it.
    TDocPos AfterInsert(const TDocPos& pos, TDocPos end);

private:
    struct TBoxText {
        TShape* Shape;
        TPar* Anchor;
        std::vector<TPar*> Pars;
    };
    TDoc& FDoc;
    std::vector<TBoxText> FBoxes;
};

// After a text box's anchor moved: its paragraphs, first..last before, move
// to follow the new anchor paragraph, after the text of the boxes anchored
// before it there.
void MoveShapeTextToAnchor(TDoc& doc, TShape& shape, int32_t first, int32_t last);
