/*
 * Routes each setup message box to a replaceable UI and makes sure the caller gets a usable
 * answer. SetupMessageBox turns the caller's numeric codes into an icon and a layout, passes them
 * to the UI stored in SetupRun or to a console fallback, and checks the reply against the layout.
 * The scripted UI records the boxes and replays prepared answers.
 */
#include "setup/SetupMessages.h"

#include "setup/SetupUtils.h"

#include <cstdio>
#include <string>

const char* const SetupCaption = "Scrivora Word Processor - Setup";

namespace {

// Tells whether a layout has a button for this answer. SetupMessageBox needs it because a UI
// returns a plain int, which may be any number.
bool LayoutOffers(TSetupButtonLayout l, int answer)
{
    switch (l) {
    case TSetupButtonLayout::OK: return answer == saOK;
    case TSetupButtonLayout::OKCancel: return answer == saOK || answer == saCancel;
    case TSetupButtonLayout::AbortRetryIgnore: return answer == saAbort || answer == saRetry || answer == saIgnore;
    case TSetupButtonLayout::YesNoCancel: return answer == saYes || answer == saNo || answer == saCancel;
    case TSetupButtonLayout::YesNo: return answer == saYes || answer == saNo;
    case TSetupButtonLayout::RetryCancel: return answer == saRetry || answer == saCancel;
    }
    return false;
}

// Without a window system nobody can answer: take the choice that stops.
class TConsoleMessageUI : public ISetupMessageUI {
public:
    int Show(const std::string& caption, const std::string& text, TSetupMsgKind,
             TSetupButtonLayout buttons) override
    {
        std::string shown = text;
        for (char& c : shown)
            if (c == '\r')
                c = '\n';
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), shown.c_str());
        switch (buttons) {
        case TSetupButtonLayout::AbortRetryIgnore: return saAbort;
        case TSetupButtonLayout::YesNo: return saNo;
        case TSetupButtonLayout::OKCancel:
        case TSetupButtonLayout::YesNoCancel:
        case TSetupButtonLayout::RetryCancel: return saCancel;
        case TSetupButtonLayout::OK: break;
        }
        // Reached by the OK layout alone, since the other cases return from the switch.
        return saOK;
    }
};

} // namespace

void SetSetupMessageUI(ISetupMessageUI* ui) { SetupRun.MessageUI = ui; }

TSetupButtonLayout SetupButtonLayout(int buttons)
{
    // The codes are matched as whole sums and not bit by bit: 3 gives YesNo, while 1 (sbYes alone)
    // falls to OK.
    switch (buttons) {
    case sbAbortRetryIgnore: return TSetupButtonLayout::AbortRetryIgnore;
    case sbOKCancel: return TSetupButtonLayout::OKCancel;
    case sbRetryCancel: return TSetupButtonLayout::RetryCancel;
    case sbYesNo: return TSetupButtonLayout::YesNo;
    case sbYesNoCancel: return TSetupButtonLayout::YesNoCancel;
    default: return TSetupButtonLayout::OK;
    }
}

int SetupMessageBox(const std::string& text, int kind, int buttons)
{
    // The range is checked before the cast, so a kind such as 7 becomes smkError and not an enum
    // value without a name.
    TSetupMsgKind icon = (kind >= smkWarning && kind <= smkQuestion) ? TSetupMsgKind(kind) : smkError;
    TSetupButtonLayout layout = SetupButtonLayout(buttons);
    static TConsoleMessageUI Console;
    ISetupMessageUI* ui = SetupRun.MessageUI ? SetupRun.MessageUI : &Console;
    int answer = ui->Show(SetupCaption, text, icon, layout);
    // For example, a script that answers saYes to an OKCancel box makes this return saOK.
    return LayoutOffers(layout, answer) ? answer : saOK;
}

int TScriptedMessageUI::Show(const std::string& caption, const std::string& text, TSetupMsgKind icon,
                             TSetupButtonLayout buttons)
{
    // The box is recorded before an answer is picked, so it is listed even when the script has run
    // out and DefaultAnswer is returned.
    Shown.push_back({caption, text, icon, buttons});
    if (Answers.empty())
        return DefaultAnswer;
    int a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
}
