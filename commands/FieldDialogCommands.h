#pragma once
// Commands that open the field, date and time, contents, index and
// hyperlink dialogs and run the operations their results ask for.
#include <cstdint>

class TDoc;

// False when the id is none of these commands.
bool ExecuteFieldDialogCommand(TDoc& doc, int32_t id);
// The dialogs' slots that the command unit answers.
void InstallFieldDialogCommands();
