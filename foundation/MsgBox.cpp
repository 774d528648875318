#include "foundation/MessageDlgForm.h"
#include "foundation/MsgBox.h"

#include <algorithm>
#include <bit>
#include <exception>

#include "foundation/EntryPoints.h"
#include "foundation/Folders.h"
#include "foundation/MarkupViewer.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "foundation/Units.h"
#include "platform/App.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

const int MsgButtonResults[MsgButtonCount] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

TMsgBoxes MsgBoxes;

namespace {

// Tabs expand to eight average characters (the drawing code knows the flag
// by number).
constexpr UINT kExpandTabs = 0x40;

const char* const kDetailsText =
    "By checking the \"Do not ask again\" box in this dialog, you have instructed Scrivora not to ask this question "
    "again in the future. Even so, Scrivora still needs to know what course of action to take. Please click on the "
    "relevant button above (%s) and Scrivora will record your choice of action. Subsequently, the current dialog "
    "will not be shown any more, and in the future Scrivora will automatically behave according to these recorded "
    "instructions. Please be careful. Your choice of answer will become the default answer. This question will not "
    "be asked any more.^p^p^b^RCaution!^d ^BIf you have changed your mind and want Scrivora to ask this question "
    "whenever necessary^A, it is absolutely imperative that you clear the \"Do not ask again\" check box before "
    "pressing %s in this dialog.^p^pIn the future you might want to reactivate this prompt. This is done through "
    "the Scrivora \"Tools | Options > General > Optional Messages\" dialog. Note that the \"Optional Messages\" "
    "dialog can also be used to change the default behaviour associated with any of the Scrivora optional dialogs.";

const char* const kReenableText =
    "You have just disabled an optional message.\r\rTo re-enable it, choose the \"Tools | Options...\" menu "
    "command, and click the \"Optional Messages...\" button on the \"General\" tab.";

const char* const kAccessAdvice =
    "%s\r\rPlease make sure that Scrivora is not blocked by your security software (firewall/antivirus) in any "
    "way.\r\rYou might want to temporarily disable your security software and try again.\r\rOr you might need to "
    "whitelist the home folder and the main executable of Scrivora with your security software:\r\r%s\r%s";

int Px(int units) { return ScaleByUIFont(units); }

// The formatted text, capped at the message buffer's size.
std::string Fmt(const std::string& format, std::initializer_list<FormatArg> args)
{
    std::string s;
    try {
        s = Format(format, args);
    } catch (const std::exception&) {
        s = format;
    }
    if (s.size() > 4095)
        s.resize(4095);
    return s;
}

// Message texts separate lines by CR; the drawing code breaks at LF.
std::u16string DisplayText(const std::string& text)
{
    std::u16string s = Utf8ToUtf16(text);
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r') {
            out += u'\n';
            if (i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
        } else
            out += s[i];
    }
    return out;
}

std::string WithoutAmpersands(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != '&')
            out += c;
    return out;
}

std::string ButtonNameList(const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    if (names.size() == 1)
        return "^b" + names[0] + "^d";
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += names.size() == 2 ? " or " : (i + 1 == names.size() ? ", or " : ", ");
        out += "^b" + names[i] + "^d";
    }
    return out;
}

int KindIcon(int kind)
{
    switch (kind) {
    case mkWarning: return IDI_EXCLAMATION;
    case mkError: return IDI_HAND;
    case mkInformation: return IDI_ASTERISK;
    case mkConfirmation: return IDI_QUESTION;
    default: return 0;
    }
}

bool RecordedAnswer(uint8_t n) { return n != NoIndex && (OptionalMessageAnswer(n) & 0x80); }

}

const char* MsgKindCaption(int kind)
{
    static const char* const captions[4] = {"Warning", "Error", "Information", "Confirm"};
    return kind >= 0 && kind < 4 ? captions[kind] : "";
}

TMessageDlgInfo& MessageDlgInfo() { return MsgBoxes.Current; }
TMsgBoxHooks& MsgBoxHooks() { return MsgBoxes.Hooks; }

void WatchMessageBoxes(std::function<void(TMessageDlgForm*)> watcher)
{
    MsgBoxes.Watcher = std::move(watcher);
}

uint8_t& OptionalMessageAnswer(int n)
{
    n = ((n % 128) + 128) % 128;
    if (n >= OptionalMessageCount)
        return MsgBoxes.AnswersWithoutOptions[0] = 0, MsgBoxes.AnswersWithoutOptions[0];
    if (TGeneralOptions* g = LiveOptions().General)
        return g->OptMsg[n];
    return MsgBoxes.AnswersWithoutOptions[n];
}

std::string EscapeForLabel(const std::string& text)
{
    if (text == "-")
        return "- ";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

// ---------------------------------------------------------------------------

TMessageDlgForm::TMessageDlgForm(TComponent* AOwner) : TForm(AOwner)
{
    BorderStyle = bsDialog;
    BorderIcons = biSystemMenu;
    Build();
}

void TMessageDlgForm::Build()
{
    TMessageDlgInfo& info = MsgBoxes.Current;
    FButtons = info.Buttons;
    if (!info.Caption.empty()) {
        SetCaption(Utf8ToUtf16(info.Caption));
        info.Caption.clear();
    } else
        SetCaption(Utf8ToUtf16(MsgKindCaption(info.Kind)));

    Margin = Px(15);
    VUnit = Px(13);
    ButtonWidth = Px(MsgBoxes.WideButtons ? 166 : 83);
    ButtonHeight = Px(23);
    Gap = Px(6);
    const int M = Margin, V = VUnit, W = ButtonWidth, H = ButtonHeight, G = Gap;
    int n = std::popcount(unsigned(FButtons & 0x7FF));
    RowWidth = n > 0 ? (W + G) * (n - 1) + W : 0;

    // The message font of the system.
    if (int h = SystemValues().MessageFontHeight)
        FFont.SetHeight(h);
    std::u16string text = DisplayText(info.Text);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (TCustomForm* main = GetMainForm(); main && main->HandleAllocated()) {
        MONITORINFO mi;
        if (GetMonitorInfoW(MonitorFromWindow(main->Handle(), MONITOR_DEFAULTTONEAREST), &mi))
            screen = mi.rcMonitor;
    }
    int maxWidth = std::min(Px(450), int(screen.right - screen.left) / 2);
    RECT tr{0, 0, maxWidth, 0};
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, FFont.Handle());
        DrawTextW(dc, text.data(), int(text.size()), &tr, DT_CALCRECT | DT_WORDBREAK | kExpandTabs);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    int Tw = tr.right - tr.left, Th = tr.bottom - tr.top;
    TextRect = RECT{0, 0, Tw, Th};
    if (int icon = KindIcon(info.Kind)) {
        int size = GetSystemMetrics(SM_CXICON);
        Icon = new TImage(this);
        Icon->SetParent(this);
        Icon->SetBounds(M, V, size, size);
        Icon->SetSystemIcon(icon);
        OffsetRect(&TextRect, size + M, 0);
        Tw += size + M;
        Th = std::max(Th, size);
    }
    OffsetRect(&TextRect, M, V);
    int clientHeight = Th + H + 3 * V;

    const bool optional = info.OptionalMessage != NoIndex;
    const bool okOnly = FButtons == mbOK;
    if (optional) {
        DontAsk = new TCheckBox(this);
        DontAsk->SetParent(this);
        DontAsk->SetCaption(okOnly ? u"Do not &show this message again" : u"Do not a&sk again");
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, FFont.Handle());
        std::u16string cap = DontAsk->Caption();
        RECT cr{0, 0, 0, 0};
        DrawTextW(dc, cap.data(), int(cap.size()), &cr, DT_CALCRECT | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteDC(dc);
        // Box, gap and text.
        DontAskWidth = GetSystemMetrics(SM_CXMENUCHECK) + Px(6) + (cr.right - cr.left);
        int chH = std::max(int(cr.bottom - cr.top), GetSystemMetrics(SM_CYMENUCHECK)) + 2;
        DontAsk->SetBounds(M / 2, Th + 2 * V + H - chH, DontAskWidth, chH);
        DontAsk->OnClick = [this](TObject*) { ToggleDetails(); };
        if (!okOnly) {
            DetailsBevel = new TBevel(this);
            DetailsBevel->SetParent(this);
            DetailsBevel->SetVisible(false);
            Details = new TRichViewer(this);
            Details->SetParent(this);
            Details->SetVisible(false);
        }
    }
    int clientWidth = std::max(Tw, (DontAsk ? DontAskWidth + 2 * M : 0) + RowWidth) + 2 * M;
    SetClientSize(clientWidth, clientHeight);

    TextLabel = new TLabel(this);
    TextLabel->SetParent(this);
    TextLabel->WordWrap = true;
    TextLabel->AutoSize = false;
    TextLabel->SetBounds(TextRect.left, TextRect.top, TextRect.right - TextRect.left, TextRect.bottom - TextRect.top);
    TextLabel->SetCaption(text);

    // Default and Escape buttons.
    int def = info.DefaultButton;
    if (def == NoIndex || !(FButtons & (1u << def)))
        def = (FButtons & mbOK) ? mbiOK : (FButtons & mbYes) ? mbiYes : (FButtons & mbRetry) ? mbiRetry : mbiCancel;
    int esc = (FButtons & mbCancel) ? mbiCancel : (FButtons & mbNo) ? mbiNo : mbiOK;

    int y = Th + 2 * V;
    int x = DontAsk ? DontAskWidth + 2 * M + (clientWidth - DontAskWidth - 2 * M - RowWidth) / 4
                    : (clientWidth - RowWidth) / 2;
    std::vector<int> order;
    for (int i = 0; i < MsgButtonCount; ++i)
        if ((FButtons & (1u << i)) && i != info.LastButton)
            order.push_back(i);
    if (info.LastButton != NoIndex && info.LastButton < MsgButtonCount && (FButtons & (1u << info.LastButton)))
        order.push_back(info.LastButton);
    std::vector<std::string> names;
    for (int i : order) {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetBounds(x, y, W, H);
        b->SetCaption(Utf8ToUtf16(MsgBoxes.ButtonCaptions[i]));
        b->ModalResult = MsgButtonResults[i];
        b->Tag = i;
        b->TabOrder = int(Buttons.size());
        b->OnClick = [this, b](TObject*) { ButtonClicked(b); };
        if (i == def) {
            b->Default = true;
            DefaultBtn = b;
        }
        if (i == esc) {
            b->Cancel = true;
            CancelBtn = b;
        }
        if (MsgButtonResults[i] != mrCancel)
            names.push_back(WithoutAmpersands(MsgBoxes.ButtonCaptions[i]));
        Buttons.push_back(b);
        x += W + G;
    }
    if (DefaultBtn)
        SetActiveControl(DefaultBtn);
    info.DefaultButton = NoIndex;
    info.LastButton = NoIndex;

    if (Details) {
        std::string list = ButtonNameList(names);
        std::string details = Fmt(kDetailsText, {list, list});
        Details->SetBounds(M / 2 + 2, clientHeight, clientWidth - M - 4, 0);
        Details->SetText(Utf8ToUtf16(details));
        Details->SetHeight(Details->LineCount() * Details->LineHeight() + 2 * Details->Margin);
        RECT d = Details->BoundsRect();
        DetailsBevel->SetBounds(d.left - 2, d.top - 2, d.right - d.left + 4, d.bottom - d.top + 4);
    }

    // Centred on the monitor of the main window.
    SetBounds(screen.left + (screen.right - screen.left - clientWidth) / 2,
              screen.top + (screen.bottom - screen.top - clientHeight) / 2, clientWidth, clientHeight);
    OnShow = [this](TObject*) {
        if (MsgBoxes.Watcher) {
            TMessageDlgForm* self = this;
            // Once the modal loop runs.
            auto* t = new TTimer(this);
            t->SetInterval(1);
            t->SetOnTimer([self, t](TObject*) {
                t->SetEnabled(false);
                if (MsgBoxes.Watcher)
                    MsgBoxes.Watcher(self);
            });
        }
    };
}

void TMessageDlgForm::ToggleDetails()
{
    if (!Details)
        return;
    bool on = DontAsk->Checked();
    int top = Details->Top();
    SetClientHeight(on ? top + Details->Height() + Px(8) : top);
    Details->SetVisible(on);
    DetailsBevel->SetVisible(on);
    // Keep the bottom edge inside the work area.
    RECT wa;
    GetWorkArea(&wa);
    if (Top() + Height() > wa.bottom)
        SetTop(std::max(int(wa.top), int(wa.bottom) - Height()));
}

bool TMessageDlgForm::DialogKey(WORD key, TShiftState shift)
{
    if (key == VK_ESCAPE) {
        FEscape = true;
        bool taken = TForm::DialogKey(key, shift);
        FEscape = false;
        return taken;
    }
    return TForm::DialogKey(key, shift);
}

void TMessageDlgForm::ButtonClicked(TButton* b)
{
    if (!DontAsk || !DontAsk->Checked())
        return;
    int index = int(b->Tag);
    if (index == mbiCancel || (FEscape && b == CancelBtn))
        return;
    uint8_t n = MsgBoxes.Current.OptionalMessage;
    if (n == NoIndex)
        return;
    OptionalMessageAnswer(n) = uint8_t(0x80 | index);
    if (FButtons == mbOK) {
        MsgBoxes.Current.OptionalMessage = NoIndex;
        ShowMessageBox(kReenableText, mkInformation, mbOK);
        MsgBoxes.Current.OptionalMessage = n;
    }
}

// ---------------------------------------------------------------------------

int RunMessageDlg()
{
    TMessageDlgInfo& info = MsgBoxes.Current;
    if (RecordedAnswer(info.OptionalMessage)) {
        // The caller's settings were for this box, shown or not.
        info.DefaultButton = info.LastButton = NoIndex;
        info.Caption.clear();
        int index = OptionalMessageAnswer(info.OptionalMessage) & 0x7F;
        return index < MsgButtonCount ? MsgButtonResults[index] : mrCancel;
    }
    uint16_t buttons = info.Buttons;
    int result;
    {
        TMessageDlgForm dlg(nullptr);
        result = dlg.ShowModal();
    }
    if (result == mrCancel && !(buttons & mbCancel))
        result = (buttons & mbNo) ? mrNo : mrOk;
    return result;
}

int ShowMessageBox(const std::string& text, int kind, uint16_t buttons)
{
    if (MsgBoxes.Suppressed)
        return mrCancel;
    bool held = MsgBoxes.Hooks.HoldSpelling();
    bool shown = !RecordedAnswer(MsgBoxes.Current.OptionalMessage);
    bool terminating = !Application || Application->Terminated();
    if (shown && kind >= 0 && kind < 4)
        PlayEventSound(1000 + kind);
    int result = mrCancel;
    if (terminating) {
        zrv::platform::PlainErrorBox(Utf8ToUtf16(text));
    } else {
        try {
            MsgBoxes.Current.Text = EscapeForLabel(text);
            MsgBoxes.Current.Kind = uint8_t(kind);
            MsgBoxes.Current.Buttons = buttons;
            result = RunMessageDlg();
        } catch (const std::exception&) {
            zrv::platform::PlainErrorBox(Utf8ToUtf16(text));
            result = mrCancel;
        }
    }
    if (held)
        MsgBoxes.Hooks.ResumeSpelling();
    MsgBoxes.Hooks.AfterBox();
    return result;
}

int ShowMessageBoxFmt(const std::string& format, const std::string& arg, int kind, uint16_t buttons)
{
    return ShowMessageBox(Fmt(format, {arg}), kind, buttons);
}
int ShowMessageBoxFmtW(const std::string& format, const std::u16string& arg, int kind, uint16_t buttons)
{
    return ShowMessageBoxFmt(format, Utf16ToUtf8(arg), kind, buttons);
}
int ShowInfoBox(const std::string& text) { return ShowMessageBox(text, mkInformation, mbOK); }
int ShowInfoBoxFmtInt(const std::string& format, int arg) { return ShowInfoBox(Fmt(format, {arg})); }
int ShowInfoBoxFmt(const std::string& format, const std::string& arg) { return ShowInfoBox(Fmt(format, {arg})); }
int ShowInfoBoxFmtW(const std::string& format, const std::u16string& arg)
{
    return ShowInfoBoxFmt(format, Utf16ToUtf8(arg));
}
int ShowWarningBox(const std::string& text) { return ShowMessageBox(text, mkWarning, mbOK); }
int ShowWarningBoxFmt(const std::string& format, const std::string& arg) { return ShowWarningBox(Fmt(format, {arg})); }
int ShowWarningBoxFmtW(const std::string& format, const std::u16string& arg)
{
    return ShowWarningBoxFmt(format, Utf16ToUtf8(arg));
}
int ShowErrorBox(const std::string& text) { return ShowMessageBox(text, mkError, mbOK); }
int ShowErrorBoxFmtW(const std::string& format, const std::u16string& arg)
{
    return ShowErrorBox(Fmt(format, {Utf16ToUtf8(arg)}));
}

int ShowOptionalMessage(const std::string& text, int kind, int number)
{
    int n = ((number % 128) + 128) % 128;
    uint16_t buttons = n < OptionalMessageCount ? OptionalMessages[n].Buttons : mbOK;
    if (!MsgBoxes.PlainOnce)
        MsgBoxes.Current.OptionalMessage = uint8_t(n);
    int result;
    try {
        result = ShowMessageBox(text, kind, buttons);
    } catch (...) {
        MsgBoxes.Current.OptionalMessage = NoIndex;
        MsgBoxes.PlainOnce = false;
        throw;
    }
    MsgBoxes.Current.OptionalMessage = NoIndex;
    MsgBoxes.PlainOnce = false;
    return result;
}

int ShowOptionalMessageFmtW(const std::string& format, const std::u16string& arg, int kind, int number)
{
    return ShowOptionalMessage(Fmt(format, {Utf16ToUtf8(arg)}), kind, number);
}

int ShowFileAccessError(const std::u16string& path, int kind)
{
    static const char* const formats[4] = {"Cannot create file \"%s\".", "Error writing file \"%s\".",
                                           "Cannot create folder \"%s\".", "Error moving file \"%s\"."};
    kind = std::clamp(kind, 0, 3);
    std::string line = Fmt(formats[kind], {Utf16ToUtf8(path)});
    const TProgramLocation& loc = ProgramLocation();
    std::string text = Fmt(kAccessAdvice, {line, Utf16ToUtf8(GetProgramFolder(pfUserFolder)), Utf16ToUtf8(loc.ProgramPath)});
    return ShowMessageBox(text, mkError, kind < 2 ? uint16_t(mbRetry | mbCancel) : mbOK);
}

void PlaySystemSoundForBox(int type)
{
    const TMsgBoxHooks& h = MsgBoxes.Hooks;
    switch (type) {
    case 16:
    case 48:
    case 64:
        if (h.SchemeHasSound(type))
            h.Beep(type);
        break;
    case 32:
        if (h.SchemeHasSound(32))
            h.Beep(32);
        else if (h.SchemeHasSound(48))
            h.Beep(48);
        break;
    default: h.Beep(type); break;
    }
}

void InstallMessageBoxHooks()
{
    TMsgHooks& h = MsgHooks();
    h.MessageBox = [](const std::string& text, int kind, uint16_t buttons) { return ShowMessageBox(text, kind, buttons); };
    h.OptionalMessage = [](const std::string& text, int kind, int number) {
        return ShowOptionalMessage(text, kind, number);
    };
    h.FileAccessError = [](const std::u16string& path, int kind) { return ShowFileAccessError(path, kind); };
    h.SetDefaultButton = [](int index) { MsgBoxes.Current.DefaultButton = uint8_t(index); };
    h.BrowseForFolder = [](const std::u16string& title, std::u16string& folder) {
        return zrv::platform::SelectDirectory(title, folder);
    };
}
