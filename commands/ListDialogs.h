#pragma once
// The list dialogs, the List Gallery and the Lists panel handed to the
// paragraph band's list slots.

void InstallListDialogs();
