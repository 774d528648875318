/*
 * Runs the whole setup and supplies its graphical message boxes. SetupMain takes a silent switch
 * from the parameters, makes sure a registry object exists, and drives one wizard form, either by
 * clicking Next in code or by showing it modally. After an install that is not portable it writes
 * the registry entries first and the install log last. The message UI, the log and the exit code
 * live in the global SetupRun, so the UI pointer and the log are cleared again before returning.
 */
#include "setup/SetupMain.h"

#include "platform/App.h"
#include "platform/KnownFolders.h"
#include "platform/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "setup/AttachFiles.h"
#include "setup/InstRegistry.h"
#include "setup/InstallRecords.h"
#include "setup/SetupUtils.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

using zrv::platform::Utf8ToUtf16;

const char* const InstallLogNotSavedMsg =
    "Cannot save the install log \"%s\".\rThe installed copy of Scrivora Word Processor cannot be uninstalled "
    "without it.";

bool IsSilentSwitch(const std::string& p)
{
    // The length test makes this an exact match: "-S" and "/s" pass, while "-Silent" or "S" do
    // not.
    return p.size() == 2 && (p[0] == '-' || p[0] == '/') && (p[1] == 'S' || p[1] == 's');
}

int SetupMain(TSetupSite site)
{
    // The index is tested before it is lowered, so an empty parameter list ends the loop at once
    // instead of wrapping the unsigned counter.
    for (size_t i = site.Params.size(); i-- > 0;)
        if (IsSilentSwitch(site.Params[i]))
            SetupRun.Silent = true;
    // Files installed for everyone are readable by everyone, whatever the
    // umask of the shell that started the setup.
    const bool everyone = zrv::platform::SetupRunsForEveryone();
    const mode_t oldMask = everyone ? umask(022) : 0;
    // Declared outside the if, so that site.Registry stays valid through WriteRegistry and until
    // the form is deleted.
    std::unique_ptr<TInstRegistry> ownRegistry;
    if (!site.Registry) {
        ownRegistry = std::make_unique<TInstRegistry>();
        site.Registry = ownRegistry.get();
    }
    // SetupRun keeps only a pointer to this local object, so it has to be uninstalled before the
    // function returns. A silent run never installs it, which leaves boxes to whatever UI SetupRun
    // already has, or to the console.
    TFormMessageUI formUI;
    if (!SetupRun.Silent)
        SetSetupMessageUI(&formUI);

    auto* form = new TMainDlgForm(site);
    if (SetupRun.Silent)
        form->NextBtn->Click();
    else
        form->ShowModal();

    if (form->InstallStarted() && !form->IsPortable()) {
        form->WriteRegistry();
        // Without its log the copy could never be uninstalled: say so.
        // For everyone, the log is not written where a link points either.
        struct stat st;
        const bool linked = everyone && lstat(form->Destination.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        // The tests run from left to right: without a log, or with a linked destination, nothing
        // is written and the case is handled like a failed save.
        if (!SetupRun.Log || linked || !SaveInstallLogFile(SetupRun.Log->Path, SetupRun.Log->Lines)) {
            const std::string path = SetupRun.Log ? SetupRun.Log->Path : form->GetInstallPath("Install.log");
            if (SetupRun.Silent) {
                // Only a code of 0 is replaced, so an earlier failure such as 3 still reaches the
                // caller.
                if (SetupRun.ExitCode == 0)
                    SetupRun.ExitCode = 2;
            } else {
                SetupMessageBox(FormatSetupText(InstallLogNotSavedMsg, path), smkError, sbOK);
            }
        }
    }
    delete form;
    delete SetupRun.Log;
    // With the pointer cleared, a later AddToInstallLog returns without touching the deleted log.
    SetupRun.Log = nullptr;
    if (!SetupRun.Silent)
        SetSetupMessageUI(nullptr);
    if (everyone)
        umask(oldMask);
    return SetupRun.ExitCode;
}

// ---------------------------------------------------------------------------

int TFormMessageUI::Show(const std::string& caption, const std::string& text, TSetupMsgKind icon,
                         TSetupButtonLayout buttons)
{
    zrv::platform::EnsureApplication();
    TForm form(nullptr);
    form.SetCaption(Utf8ToUtf16(caption));
    form.BorderStyle = bsDialog;
    form.BorderIcons = biSystemMenu;
    form.Position = poScreenCenter;

    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(16, 16, 32, 32);
    // Anything but warning, information and question falls through to the error icon.
    image->SetSystemIcon(icon == smkWarning ? IDI_EXCLAMATION
                         : icon == smkInformation ? IDI_ASTERISK
                         : icon == smkQuestion ? IDI_QUESTION
                                               : IDI_HAND);

    // The setup's texts break lines with a carriage return, which is turned into a line feed
    // before the label gets it.
    std::u16string shown = Utf8ToUtf16(text);
    for (char16_t& c : shown)
        if (c == u'\r')
            c = u'\n';
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->ShowAccelChar = false;
    label->WordWrap = true;
    label->AutoSize = true;
    label->SetBounds(64, 16, 380, 20);
    label->SetCaption(shown);
    label->AdjustBounds();

    struct TChoice {
        const char16_t* Caption;
        int Answer;
    };
    std::vector<TChoice> choices;
    switch (buttons) {
    case TSetupButtonLayout::OK: choices = {{u"OK", saOK}}; break;
    case TSetupButtonLayout::OKCancel: choices = {{u"OK", saOK}, {u"Cancel", saCancel}}; break;
    case TSetupButtonLayout::AbortRetryIgnore:
        choices = {{u"&Abort", saAbort}, {u"&Retry", saRetry}, {u"&Ignore", saIgnore}};
        break;
    case TSetupButtonLayout::YesNoCancel: choices = {{u"&Yes", saYes}, {u"&No", saNo}, {u"Cancel", saCancel}}; break;
    case TSetupButtonLayout::YesNo: choices = {{u"&Yes", saYes}, {u"&No", saNo}}; break;
    case TSetupButtonLayout::RetryCancel: choices = {{u"&Retry", saRetry}, {u"Cancel", saCancel}}; break;
    }
    // The buttons start 16 below the text, but never above 56, which keeps them clear of the icon
    // that ends at 48.
    const int width = 460, top = std::max(56, label->Top() + label->Height() + 16);
    const int buttonWidth = 80, gap = 8;
    // Places the row at the right edge. Three buttons give 460 - 3 * 88 - 8 = 188, and the last
    // one then ends at 444, 16 short of the border.
    int left = width - int(choices.size()) * (buttonWidth + gap) - 8;
    for (size_t i = 0; i < choices.size(); ++i) {
        auto* b = new TButton(&form);
        b->SetParent(&form);
        b->SetBounds(left, top, buttonWidth, 25);
        b->SetCaption(choices[i].Caption);
        b->ModalResult = choices[i].Answer;
        b->TabStop = true;
        b->Default = i == 0;
        // Escape answers as the box's closing button does.
        b->Cancel = choices[i].Answer == saCancel || choices[i].Answer == saNo || choices.size() == 1;
        left += buttonWidth + gap;
    }
    form.SetClientSize(width, top + 25 + 12);
    int answer = form.ShowModal();
    // Closed by the title bar: the box's cancelling answer.
    if (answer == mrCancel &&
        std::none_of(choices.begin(), choices.end(), [](const TChoice& c) { return c.Answer == saCancel; }))
        answer = choices.size() == 1 ? saOK : buttons == TSetupButtonLayout::AbortRetryIgnore ? saAbort : saNo;
    return answer;
}
