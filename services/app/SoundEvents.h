#pragma once
// The sound events: numeric ids and the names sound schemes give them.
#include <cstdint>
#include <string_view>

// The events the program plays by name (the others by their command's id).
enum : int32_t {
    seStart = 200,
    seExit = 220,
    seNotification = 900,
    seWarningMsg = 1000,
    seErrorMsg = 1001,
    seInformationMsg = 1002,
    seConfirmationMsg = 1003,
    seAutosave = 2065,
    seTextFound = 2500,
    seMisspelledWord = 2180,
    seVudovUzoz = 2190,
    seAutocorrect = 2200,
    seDelete = 2300,
    seCopy = 2320,
    sePaste = 2340,
    seCut = 2360,
    seInsertMode = 2520,
    seUndo = 2540,
    seRedo = 2560,
    seBold = 4200,
    seItalic = 4220,
    seUnderline = 4240,
    seAbout = 9000,
    seKeystroke = 12000,
    seKeyA = 12100,
    seKey0 = 12200,
    seSpace = 12300,
    seCarriageReturn = 12400,
    seCapsLock = 12420,
    seNumLock = 12430,
    seLastTypingOverride = 12450, // the keystroke's own file answers up to here
    seOvertyping = 12460,
    seLockWarning = 12470,
    seMarginBell = 12500,
    seMouseClick = 13000,
    seMouseDoubleClick = 13100,
};

constexpr int SoundEventCount = 108;

struct TSoundEventName {
    int32_t Id;
    const char* Name;
};
// Sorted by name in byte order.
extern const TSoundEventName SoundEventNames[SoundEventCount];

// The id of a scheme's event name, or -1.
int32_t EventIdByName(std::string_view name);
// Not held back by the cap on sounds playing at once.
bool IsPriorityEvent(int32_t id);
