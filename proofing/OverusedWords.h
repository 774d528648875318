#pragma once
// The Overused Words window as the commands and the start-up reach it,
// without the window's own headers.

// Makes the window when needed and shows it floating in front (command 890).
void ShowOverusedWords();
void HideOverusedWords();
void FreeOverusedWordsForm();
// The find-next and find-previous commands browsing repetitions (page 0)
// or overlong sentences (page 2).
void BrowseOverused(int page, bool next);
