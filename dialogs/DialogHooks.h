#pragma once
// What the formatting dialogs ask of the units above them (the command
// manager, hot keys, the shell's default template, the clip library). The
// commands' and the shell's installers fill these; each slot starts as a
// do-nothing default that gives the fallback its comment names.
#include <cstdint>
#include <string>

class TDoc;

struct TDialogHooks {
    // The active document (command target), or null (command manager).
    // Default: none, so previews show their own sample text.
    TDoc* (*ActiveDocument)() = [] { return static_cast<TDoc*>(nullptr); };
    // Marks the command states for refresh after a format clipboard changed
    // (command manager). Default: nothing.
    void (*InvalidateCommandStates)() = [] {};
    // Asks the question followed by the default template's line and on Yes
    // applies change(arg, template) to the default template, saving it
    // unless it is open (shell). Default: nothing changes; false.
    bool (*ChangeDefaultTemplate)(const std::u16string& question, void (*change)(const void* arg, TDoc& doc),
                                  const void* arg) = [](const std::u16string&, void (*)(const void*, TDoc&),
                                                        const void*) { return false; };
};
TDialogHooks& DialogHooks();
