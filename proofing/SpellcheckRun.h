#pragma once
// The Spellcheck command's check run and the pop-up's suggestions.
#include <string>

class TDoc;
class TSpellchecker;

// RunSpellcheck mode 0: the selection, or the story from the caret and then
// up to it, the rest and the headers and footers on request, the report.
// All changes of one run are one undo step named "spellcheck".
void RunDialogSpellcheck(TDoc& doc);
// RunSpellcheck mode 5: the selection (the caret word) replaced by a
// suggestion in the caret spell checker's code page.
void ReplaceWithSuggestion(TDoc& doc, const std::string& replacement);
// Command 800: the typed word first, then the dialog check.
void SpellcheckCommand(TDoc& doc);

// The spelling commands' engine side, from the caret-word state
// (CheckWordAtCaret runs first).
// 813: the caret word (or the doubled pair) goes on the ignore list.
void IgnoreCaretWordEverywhere(TDoc& doc);
// 814: the caret spell checker's ignore list is emptied.
void ClearIgnoredWords(TDoc& doc);
// 816, 817: the caret word goes into the user dictionary (one is offered
// when there is none), or the dictionary editor opens.
void AddCaretWordToDictionary(TDoc& doc);
void EditCaretDictionary(TDoc& doc);
// 822: the dialog check of the caret word alone; a whole-document check
// follows when its Change All asked for one.
void SpellcheckCaretWord(TDoc& doc);
// 840: the doubled word is selected (the Delete command then removes it).
bool SelectDoubledWord(TDoc& doc);
// The caret spell checker has a user dictionary, after offering to make one.
bool EnsureUserDictionaryFor(TSpellchecker& sc);
