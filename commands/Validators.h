#pragma once
// The checks the one-line input dialog runs on the names that commands ask
// for, and the click handlers of the pop-up items commands build at run
// time. A check that returns false keeps the dialog open.
#include <cstdint>
#include <string>

class TDoc;
class TField;

// "New bookmark": blank, the reserved name, characters other than letters,
// digits and underscores or a leading digit are refused with their message;
// the name of an existing bookmark shows that bookmark and asks whether to
// replace it.
bool CheckNewBookmarkName(TDoc& doc, const std::u16string& name);
// "Rename Clip" of the clip at clipPath: blank, longer than 128 characters,
// a character that file names may not hold, or the name of another clip of
// its folder (with the same extension) is refused.
bool CheckClipName(const std::u16string& name, const std::u16string& clipPath);
// Goes to the bookmark with the item's index in the target document's
// bookmark list, without selecting it.
void GoToBookmarkItem(int32_t tag);

// Spelling pop-up items; the tag is the user dictionary's index.
// Adds the misspelt word under the pop-up to that dictionary.
void AddWordToDictionaryItem(int32_t tag);
// Remembers the misspelt word and opens the editor of that dictionary.
void EditDictionaryItem(int32_t tag);
// The misspelt word the last EditDictionaryItem remembered.
const std::string& RememberedMisspelling();
// The suggestion -tag - 1 of the caret word becomes that word's AutoCorrect
// entry in the spell checker's language and replaces the misspelling.
void AutoCorrectSuggestionItem(int32_t tag);
void ApplyAutoCorrectSuggestion(TDoc& doc, int32_t index);
