#pragma once
// Message boxes of the setup program. The window system supplies the real
// dialog later; until then, and in tests, a headless UI answers.
#include <string>
#include <vector>

// Kinds (icons) and button-set codes as the setup's callers pass them.
enum TSetupMsgKind { smkWarning = 0, smkError = 1, smkInformation = 2, smkQuestion = 3 };
constexpr int sbYes = 1, sbNo = 2, sbOK = 4, sbCancel = 8, sbAbort = 16, sbRetry = 32, sbIgnore = 64;
constexpr int sbAbortRetryIgnore = sbAbort | sbRetry | sbIgnore; // 112
constexpr int sbOKCancel = sbOK | sbCancel;                      // 12
constexpr int sbRetryCancel = sbRetry | sbCancel;                // 40
constexpr int sbYesNo = sbYes | sbNo;                            // 3
constexpr int sbYesNoCancel = sbYes | sbNo | sbCancel;           // 11

// Answers, numbered as the Windows dialog results.
enum TSetupAnswer { saOK = 1, saCancel = 2, saAbort = 3, saRetry = 4, saIgnore = 5, saYes = 6, saNo = 7 };

// The button layouts a dialog can show.
enum class TSetupButtonLayout { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

extern const char* const SetupCaption; // "Scrivora Word Processor - Setup"

class ISetupMessageUI {
public:
    virtual ~ISetupMessageUI() = default;
    // Shows one task-modal box; returns a TSetupAnswer.
    virtual int Show(const std::string& caption, const std::string& text, TSetupMsgKind icon,
                     TSetupButtonLayout buttons) = 0;
};

// Installs the UI that SetupMessageBox uses (nullptr: the console fallback).
void SetSetupMessageUI(ISetupMessageUI* ui);

// kind: 0 warning, 1 error, 2 information, 3 question, anything else error.
// buttons: one of the sb* set codes; anything else shows OK alone.
// Returns the answer; an answer the layout does not offer counts as saOK.
int SetupMessageBox(const std::string& text, int kind, int buttons);

TSetupButtonLayout SetupButtonLayout(int buttons);

// Records every box and answers from a script; used headless and in tests.
class TScriptedMessageUI : public ISetupMessageUI {
public:
    struct TShown {
        std::string Caption, Text;
        TSetupMsgKind Icon;
        TSetupButtonLayout Buttons;
    };
    std::vector<TShown> Shown;
    std::vector<int> Answers;  // consumed front to back
    int DefaultAnswer = saOK; // once the script runs out

    int Show(const std::string& caption, const std::string& text, TSetupMsgKind icon,
             TSetupButtonLayout buttons) override;
};
