#pragma once
// The table and picture dialogs handed to the object band's slots.

void InstallTableDialogs();
