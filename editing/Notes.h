#pragma once
// Footnotes and endnotes: inserting a note (its reference where the caret
// is, its body at the start of the note story) and converting notes to the
// other kind, each as one undoable step; the commands that run them.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"

class TDoc;
class TField;

struct TInsertNote_Options {
    TCharFormat FootnoteRefFormat{};
    TCharFormat EndnoteRefFormat{};
    std::u16string MarkText;  // empty: numbered automatically
    std::u16string MarkFont;  // empty: the text's font
    int32_t Story = 1;        // 1 footnote, 2 endnote
};

// How the Footnote & Endnote dialog closed.
enum : int { nrInsert = 0, nrCancel = 1, nrApply = 2 };

// Operation 59.
void InsertNote(TDoc& doc, const TInsertNote_Options& options);
// Operation 60: each body (or reference) becomes a note of the other kind.
void ConvertNotes(TDoc& doc, const std::vector<TField*>& notes);

// The note bodies the selection, or else the caret, touches (references in
// the text, or bodies in a note story), in reference order; kinds: bit 0
// footnotes, bit 1 endnotes.
std::vector<TField*> SelectedNoteBodies(TDoc& doc, int kinds);
// Insert Footnote (story 1) and Insert Endnote (story 2): inside a note the
// caret goes to its reference instead.
void InsertNoteCommand(TDoc& doc, int32_t story);
// The one selected note of the kinds (bits as above): from inside its note
// story the caret goes to its reference, from elsewhere to its text, and the
// view scrolls there. False, with nothing moved, unless exactly one is selected.
bool SwitchNoteAndReference(TDoc& doc, int kinds);
// The references (else the bodies) of the notes as one multiple selection.
void SelectNoteParts(TDoc& doc, const std::vector<TField*>& bodies, bool references);
// The notes' references are selected and deleted as one step; their bodies go with them.
void DeleteNotes(TDoc& doc, const std::vector<TField*>& bodies);
// Go to footnote (kind ntFootnote) or endnote: inside that note story to the
// reference of the note at the caret, elsewhere to the text of the note at
// the caret, else of the next one.
void GoToNote(TDoc& doc, uint8_t kind);
// Previous or next note of a kind: outside its story to the reference,
// inside it to the text (staying at the first or last note).
void StepToNote(TDoc& doc, uint8_t kind, bool next);

void RegisterNoteOperations();
