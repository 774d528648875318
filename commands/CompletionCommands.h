#pragma once
// Word completion's commands: the list editor of the typed words with its
// options block (863), and the selection added to those words (864).

class TDoc;

void EditVudovUzozList(TDoc& doc);
void AddSelectionToVudovUzoz(TDoc& doc);
void InstallCompletionCommands();
// Commands 860 and 819 (commands/AutoCorrectOptions.cpp).
void InstallAutocorrectOptions();
