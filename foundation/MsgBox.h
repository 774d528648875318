#pragma once
// The program's message boxes: kinds, buttons, optional messages that the
// user can silence, and the dialog that shows them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/MsgIntf.h"
// Button indexes of the button table (bit i of a button set).
enum {
    mbiYes = 0, mbiNo, mbiOK, mbiCancel, mbiAbort, mbiRetry, mbiIgnore, mbiAll, mbiNoToAll, mbiYesToAll, mbiHelp
};
constexpr int MsgButtonCount = 11;
constexpr uint16_t mbAbort = 16, mbIgnore = 64, mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024;
constexpr int mkNone = 4; // no icon, no sound
constexpr int OptionalMessageCount = 48;
constexpr uint8_t NoIndex = 255;

// Captions a caller may replace for one call (and restore afterwards).
extern const int MsgButtonResults[MsgButtonCount];
const char* MsgKindCaption(int kind);

struct TMessageDlgInfo {
    std::string Text;
    uint8_t Kind = 0;
    uint16_t Buttons = 0;
    uint8_t DefaultButton = NoIndex;
    uint8_t LastButton = NoIndex;
    std::string Caption;
    uint8_t OptionalMessage = NoIndex;
};
TMessageDlgInfo& MessageDlgInfo();

// Work of other subsystems around a box; alone a box holds nothing and
// stays silent.
struct TMsgBoxHooks {
    bool (*HoldSpelling)() = [] { return false; };          // true when something was held
    void (*ResumeSpelling)() = [] {};
    void (*AfterBox)() = [] {};                             // main window UI update, caret
    void (*Beep)(int type) = [](int) {};                    // system sound of a box type
    bool (*SchemeHasSound)(int type) = [](int) { return false; }; // the user's scheme defines one
};

// How the program's message boxes show.
struct TMsgBoxes {
    // While set, every box returns mrCancel at once and shows nothing.
    bool Suppressed = false;
    // The next optional message shows as an ordinary box.
    bool PlainOnce = false;
    // Buttons twice as wide.
    bool WideButtons = false;
    std::string ButtonCaptions[MsgButtonCount] = {"&Yes",    "&No",  "OK",         "Cancel",      "&Abort", "&Retry",
                                                  "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};
    // The box being built or shown (MessageDlgInfo).
    TMessageDlgInfo Current;
    TMsgBoxHooks Hooks; // MsgBoxHooks()
    // The answers while no general options are loaded.
    uint8_t AnswersWithoutOptions[OptionalMessageCount] = {};
    // WatchMessageBoxes.
    std::function<void(class TMessageDlgForm*)> Watcher;
};
extern TMsgBoxes MsgBoxes;
TMsgBoxHooks& MsgBoxHooks();

struct TOptionalMessage {
    uint16_t Buttons;
    const char* Text;
};
extern const TOptionalMessage OptionalMessages[OptionalMessageCount];
// The recorded answers: 0 ask; bit 7 "do not ask again" with the button
// index in bits 0 to 6. They live in the general options.
uint8_t& OptionalMessageAnswer(int n);

// For tests: watcher sees every box once its modal loop runs, and answers it
// by setting its ModalResult; nullptr stops watching. The program never sets one.
void WatchMessageBoxes(std::function<void(class TMessageDlgForm*)> watcher);

int ShowMessageBox(const std::string& text, int kind, uint16_t buttons);
int ShowMessageBoxFmt(const std::string& format, const std::string& arg, int kind, uint16_t buttons);
int ShowMessageBoxFmtW(const std::string& format, const std::u16string& arg, int kind, uint16_t buttons);
int ShowInfoBox(const std::string& text);
int ShowInfoBoxFmtInt(const std::string& format, int arg);
int ShowInfoBoxFmt(const std::string& format, const std::string& arg);
int ShowInfoBoxFmtW(const std::string& format, const std::u16string& arg);
int ShowWarningBox(const std::string& text);
int ShowWarningBoxFmt(const std::string& format, const std::string& arg);
int ShowWarningBoxFmtW(const std::string& format, const std::u16string& arg);
int ShowErrorBox(const std::string& text);
int ShowErrorBoxFmtW(const std::string& format, const std::u16string& arg);
int ShowOptionalMessage(const std::string& text, int kind, int number);
int ShowOptionalMessageFmtW(const std::string& format, const std::u16string& arg, int kind, int number);
int ShowFileAccessError(const std::u16string& path, int kind);
// Box types: hand 16, question 32, exclamation 48, asterisk 64.
void PlaySystemSoundForBox(int type);

// The text as a label shows it literally.
std::string EscapeForLabel(const std::string& text);
// Runs the dialog for the request record (or answers from the record).
int RunMessageDlg();
// Makes the message hooks of the other units show these boxes.
void InstallMessageBoxHooks();
