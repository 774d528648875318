#pragma once
// What the settings, folder and shell code ask of the user, through hooks
// that the message-box and dialog units install. Without a hook every
// question is answered as if cancelled and nothing is shown, which is what
// tests and early start-up get.
#include <cstdint>
#include <string>

// Modal results of the message boxes (shared with the forms).
#include "platform/vcl/ModalResult.h"

// Message kinds and button bits.
constexpr int mkWarning = 0;
constexpr int mkError = 1;
constexpr int mkInformation = 2;
constexpr int mkConfirmation = 3;
constexpr uint16_t mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbRetry = 32;

// Transfer choices of the user-folder change dialog.
enum TFolderTransfer : int { ftIgnore = 0, ftCopy = 1, ftMove = 2 };

struct TMsgHooks {
    // text (UTF-8, CR as line separator), kind, buttons -> modal result
    // (default: no box, Cancel)
    int (*MessageBox)(const std::string& text, int kind, uint16_t buttons) =
        [](const std::string&, int, uint16_t) { return mrCancel; };
    // optional message n with its own buttons -> modal result (default: Cancel)
    int (*OptionalMessage)(const std::string& text, int kind, int number) =
        [](const std::string&, int, int) { return mrCancel; };
    // file-access error box of kind 0..3 for a path -> modal result (default: Cancel)
    int (*FileAccessError)(const std::u16string& path, int kind) = [](const std::u16string&, int) { return mrCancel; };
    // the next box's default button (index into the button table; default: kept)
    void (*SetDefaultButton)(int index) = [](int) {};
    // "Changing User Folder": true on OK with mode and overwrite filled (default: cancelled)
    bool (*ChangeUserFolder)(TFolderTransfer& mode, bool& overwrite) = [](TFolderTransfer&, bool&) { return false; };
    // the folder picker: true when a folder was picked into folder (default: none picked)
    bool (*BrowseForFolder)(const std::u16string& title, std::u16string& folder) =
        [](const std::u16string&, std::u16string&) { return false; };
    // puts text on the clipboard (default: not put)
    bool (*SetClipboardText)(const std::u16string& text) = [](const std::u16string&) { return false; };
};

TMsgHooks& MsgHooks();

int AskMessageBox(const std::string& text, int kind, uint16_t buttons);
int AskOptionalMessage(const std::string& text, int kind, int number);
int AskFileAccessError(const std::u16string& path, int kind);
void ShowError(const std::string& text);
void ShowInformation(const std::string& text);
void SetNextDefaultButton(int index);
