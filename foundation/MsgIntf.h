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
    int (*MessageBox)(const std::string& text, int kind, uint16_t buttons) = nullptr;
    // optional message n with its own buttons -> modal result
    int (*OptionalMessage)(const std::string& text, int kind, int number) = nullptr;
    // file-access error box of kind 0..3 for a path -> modal result
    int (*FileAccessError)(const std::u16string& path, int kind) = nullptr;
    // the next box's default button (index into the button table)
    void (*SetDefaultButton)(int index) = nullptr;
    // "Changing User Folder": true on OK with mode and overwrite filled
    bool (*ChangeUserFolder)(TFolderTransfer& mode, bool& overwrite) = nullptr;
    // the folder picker: true when a folder was picked into folder
    bool (*BrowseForFolder)(const std::u16string& title, std::u16string& folder) = nullptr;
    // puts text on the clipboard
    bool (*SetClipboardText)(const std::u16string& text) = nullptr;
};

TMsgHooks& MsgHooks();

int AskMessageBox(const std::string& text, int kind, uint16_t buttons);
int AskOptionalMessage(const std::string& text, int kind, int number);
int AskFileAccessError(const std::u16string& path, int kind);
void ShowError(const std::string& text);
void ShowInformation(const std::string& text);
void SetNextDefaultButton(int index);
