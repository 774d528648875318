#pragma once
// The layout side of the document model's post-action pass.

#include <cstdint>

class TDoc;
class TPostActions;

// What the pass asks of the units above layout. Every slot starts as a
// function that answers as a document without a window.
struct TPostActionServices {
    // Editing: a pending drag of a table border is dropped (default: none pends).
    void (*ClearTableBorderDrag)(TDoc& doc) = [](TDoc&) {};
    // The document window: the column the caret keeps on vertical moves is
    // forgotten (default: no window keeps one).
    void (*ResetCaretColumn)(TDoc& doc) = [](TDoc&) {};
    // The document window drags a shape (default: no).
    bool (*DraggingShape)(TDoc& doc) = [](TDoc&) { return false; };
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
