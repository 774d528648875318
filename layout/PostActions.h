#pragma once
// The layout side of the document model's post-action pass.

#include <cstdint>

class TDoc;
class TPostActions;

// What the pass asks of the units above layout; each is optional.
struct TPostActionServices {
    // Editing: a pending drag of a table border is dropped.
    void (*ClearTableBorderDrag)(TDoc& doc) = nullptr;
    // The document window: the column the caret keeps on vertical moves is forgotten.
    void (*ResetCaretColumn)(TDoc& doc) = nullptr;
    // The document window drags a shape.
    bool (*DraggingShape)(TDoc& doc) = nullptr;
};
extern TPostActionServices PostActionServices;

// The pass itself: pagination, caret, scrolling and repainting, in that
// order, for the record; the record is reset.
void ApplyPostActionPass(TDoc& doc, TPostActions& actions);
// A caret in the header and footer story goes to the first body line of
// its page; any other keeps its paragraph, before the mark.
void MoveCaretToBodyText(TDoc& doc);

// Installs layout's pass: changed paragraphs lower the first page to
// paginate again, and the pass paginates from it after each step.
void InstallLayoutPostActionPass();
