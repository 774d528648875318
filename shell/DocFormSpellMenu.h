#pragma once
// The spelling pop-up of the document window: a right click on a marked
// word (or the next-problem command) shows the spell checker's suggestions,
// its dictionary and AutoCorrect entries and the word's language, then the
// clipboard commands of a selection and the sections of the objects there.
#include <cstdint>

class TDoc;
class TDocForm;
class TPopupMenu;

// The caret (or the selection, one range in one paragraph) lies on a word
// the spell checker reports: misspelt, doubled, or of a language without a
// spell checker. Leaves the caret-word state of the manager filled.
bool CaretOnMisspelling(TDocForm& f);
// The pop-up for the caret-word state with the given context sections
// (CLIPBRD and TXTFMT are not used), bound and updated; the caller frees it.
TPopupMenu* BuildSpellingPopup(TDoc& doc, uint16_t sections);
// Builds the pop-up and opens it under the word, never over its line.
void ShowTextContextMenu(TDocForm& f, uint16_t sections);
// Fills the proofing slot that opens the pop-up at the caret.
void InstallSpellingPopup();
