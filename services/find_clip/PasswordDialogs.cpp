#include "services/find_clip/PasswordDialogs.h"

#include <algorithm>

#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "formats/native/Encrypt.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

// Bits of the LoadSave setting ReuseEncPass.
constexpr int32_t rpTryOnOpening = 0x01;
constexpr int32_t rpSuggestOnSaving = 0x02;
constexpr int kPasswordChars = 64;
constexpr size_t kMinPasswordBytes = 8;
constexpr char16_t kHidden = u'*';
constexpr const char* kNote =
    "For maximum security, this password will be encrypted and stored in RAM for the current Scrivora working "
    "session only. No password will ever be saved to your %s.";

int32_t ReuseBits()
{
    const TLoadSaveOptions* l = LiveOptions().LoadSave;
    return l ? l->ReuseEncPass : 0;
}

void SetReuseBit(int32_t bit, bool on)
{
    if (TLoadSaveOptions* l = LiveOptions().LoadSave)
        l->ReuseEncPass = on ? (l->ReuseEncPass | bit) : (l->ReuseEncPass & ~bit);
}

void Wipe(std::u16string& s) { std::fill(s.begin(), s.end(), u'\0'); s.clear(); }
void Wipe(std::string& s) { std::fill(s.begin(), s.end(), '\0'); s.clear(); }

std::string NoteText(const char* disk)
{
    std::string s = kNote;
    s.replace(s.find("%s"), 2, disk);
    return s;
}

TLabel* AddLabel(TStdDlgForm* form, const std::string& text, int top, int height, bool wrap)
{
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->AutoSize = false;
    l->WordWrap = wrap;
    l->SetBounds(ScaleByUIFont(8), top, form->ClientWidth() - 2 * ScaleByUIFont(8), height);
    l->SetCaption(Utf8ToUtf16(text));
    return l;
}

TEdit* AddPasswordEdit(TStdDlgForm* form, int top, int width)
{
    auto* e = new TEdit(form);
    e->SetParent(form);
    e->SetBounds(ScaleByUIFont(8), top, width, ScaleByUIFont(21));
    e->SetPasswordChar(kHidden);
    e->SetMaxLength(kPasswordChars);
    return e;
}

// The "Show password" toggle at the right end of the first edit, which it narrows.
TSpeedButton* AddShowButton(TStdDlgForm* form, TEdit* beside)
{
    auto* b = new TSpeedButton(form);
    b->SetParent(form);
    b->GroupIndex = 1;
    b->AllowAllUp = true;
    b->Hint = u"Show password";
    b->ShowHint = true;
    b->SetCaption(u"abc");
    const int w = ScaleByUIFont(20), h = ScaleByUIFont(16);
    beside->SetWidth(beside->Width() - w - ScaleByUIFont(2));
    b->SetBounds(beside->Left() + beside->Width() + ScaleByUIFont(2), beside->Top() + (beside->Height() - h) / 2, w, h);
    return b;
}

TCheckBox* AddBoldCheck(TStdDlgForm* form, const std::u16string& text, int top, int height, bool checked)
{
    auto* c = new TCheckBox(form);
    c->ParentFont = false;
    c->Font()->SetStyle(fsBold);
    c->SetParent(form);
    c->SetBounds(ScaleByUIFont(8), top, form->ClientWidth() - 2 * ScaleByUIFont(8), height);
    c->SetCaption(text);
    c->SetChecked(checked);
    return c;
}

bool OkPressed(TStdDlgForm* form, TObject* sender)
{
    auto* b = dynamic_cast<TDlgButton*>(sender);
    return b ? b->Index == 0 : form->ModalResult == mrOk;
}

void Inform(const char* text) { AskMessageBox(text, mkInformation, mbOK); }

bool Run(TStdDlgForm& form)
{
    return ShowDialog(form) == mrOk;
}

}

TEncPswdForOpeningForm::TEncPswdForOpeningForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    Position = poMainFormCenter;
    SetCaption(u"Specify Password");
    SetClientSize(ScaleByUIFont(340), ScaleByUIFont(178));
    const int inner = ClientWidth() - 2 * ScaleByUIFont(8);
    Prompt = AddLabel(this, "This document is password-protected. Specify &password:", ScaleByUIFont(10),
                      ScaleByUIFont(16), false);
    PasswordEdt = AddPasswordEdit(this, ScaleByUIFont(28), inner);
    Prompt->FocusControl = PasswordEdt;
    ShowBtn = AddShowButton(this, PasswordEdt);
    ShowBtn->OnClick = [this](TObject*) { PasswordEdt->SetPasswordChar(ShowBtn->Down() ? 0 : kHidden); };
    TryAllChk = AddBoldCheck(this, u"Try opening &all encrypted documents\nwith this password.", ScaleByUIFont(58),
                             ScaleByUIFont(32), ReuseBits() & rpTryOnOpening);
    Note = AddLabel(this, NoteText("hard disk"), ScaleByUIFont(96), ScaleByUIFont(44), true);
    PasswordEdt->TabOrder = 0;
    SetActiveControl(PasswordEdt);
    FButtons->CreateButtons();
}

void TEncPswdForOpeningForm::ButtonRowClick(TObject* sender)
{
    TStdDlgForm::ButtonRowClick(sender);
    if (!OkPressed(this, sender))
        return;
    if (PasswordEdt->Text().empty()) {
        ModalResult = mrNone;
        Inform("This value cannot be blank.");
        PasswordEdt->SetFocus();
    }
}

TEncPswdForSavingForm::TEncPswdForSavingForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    Position = poMainFormCenter;
    SetCaption(u"Specify Password");
    SetClientSize(ScaleByUIFont(340), ScaleByUIFont(250));
    const int inner = ClientWidth() - 2 * ScaleByUIFont(8);
    Intro = AddLabel(this,
                     "Please specify the password you would like to use to open this document in future (Scrivora "
                     "passwords are case sensitive).",
                     ScaleByUIFont(8), ScaleByUIFont(32), true);
    FirstLbl = AddLabel(this, "&Enter password:", ScaleByUIFont(46), ScaleByUIFont(16), false);
    FirstEdt = AddPasswordEdit(this, ScaleByUIFont(64), inner);
    FirstLbl->FocusControl = FirstEdt;
    ShowBtn = AddShowButton(this, FirstEdt);
    SecondLbl = AddLabel(this, "&Re-enter password:", ScaleByUIFont(92), ScaleByUIFont(16), false);
    SecondEdt = AddPasswordEdit(this, ScaleByUIFont(110), FirstEdt->Width());
    SecondLbl->FocusControl = SecondEdt;
    // Both edits show or hide their text together.
    ShowBtn->OnClick = [this](TObject*) {
        const char16_t c = ShowBtn->Down() ? 0 : kHidden;
        FirstEdt->SetPasswordChar(c);
        SecondEdt->SetPasswordChar(c);
    };
    const bool suggest = ReuseBits() & rpSuggestOnSaving;
    SuggestChk = AddBoldCheck(this, u"&Suggest this password when creating other encrypted documents.",
                              ScaleByUIFont(140), ScaleByUIFont(32), suggest);
    Note = AddLabel(this, NoteText("disk"), ScaleByUIFont(178), ScaleByUIFont(44), true);
    if (suggest && !EncryptionMemory.SavingPassword.empty()) {
        std::string plain = GetEncryptionManager().UnprotectString(EncryptionMemory.SavingPassword);
        FirstEdt->SetText(Utf8ToUtf16(plain));
        SecondEdt->SetText(Utf8ToUtf16(plain));
        Wipe(plain);
    }
    FirstEdt->TabOrder = 0;
    SetActiveControl(FirstEdt);
    FButtons->CreateButtons();
}

void TEncPswdForSavingForm::ButtonRowClick(TObject* sender)
{
    TStdDlgForm::ButtonRowClick(sender);
    if (!OkPressed(this, sender))
        return;
    std::u16string first = FirstEdt->Text(), second = SecondEdt->Text();
    ModalResult = mrNone;
    if (first.empty()) {
        Inform("This value cannot be blank.");
        SecondEdt->SetText(u"");
        FirstEdt->SetFocus();
    } else if (Utf16ToUtf8(first).size() < kMinPasswordBytes) {
        AskMessageBox("The password cannot be shorter than " + std::to_string(kMinPasswordBytes) + " characters.",
                      mkInformation, mbOK);
        FirstEdt->SetText(u"");
        SecondEdt->SetText(u"");
        FirstEdt->SetFocus();
    } else if (second.empty()) {
        Inform("Please reenter password.");
        SecondEdt->SetFocus();
    } else if (first != second) {
        AskMessageBox("Both password entries must match.", mkWarning, mbOK);
        FirstEdt->SetText(u"");
        SecondEdt->SetText(u"");
        FirstEdt->SetFocus();
    } else {
        ModalResult = mrOk;
    }
    Wipe(first);
    Wipe(second);
}

bool AskEncryptionPasswordForOpening(std::u16string& password)
{
    TEncPswdForOpeningForm form(nullptr);
    if (!Run(form))
        return false;
    password = form.PasswordEdt->Text();
    const bool remember = form.TryAllChk->Checked();
    SetReuseBit(rpTryOnOpening, remember);
    EncryptionMemory.TryAllWithPassword = remember;
    if (remember) {
        std::string plain = PasswordBytes(password);
        EncryptionMemory.AllPassword = GetEncryptionManager().ProtectString(plain);
        Wipe(plain);
    } else {
        // A password no longer to be reused is not kept either.
        Wipe(EncryptionMemory.AllPassword);
    }
    form.PasswordEdt->SetText(u"");
    return true;
}

bool AskEncryptionPasswordForSaving(std::u16string& password)
{
    TEncPswdForSavingForm form(nullptr);
    if (!Run(form))
        return false;
    password = form.FirstEdt->Text();
    const bool remember = form.SuggestChk->Checked();
    SetReuseBit(rpSuggestOnSaving, remember);
    if (remember) {
        std::string plain = PasswordBytes(password);
        EncryptionMemory.SavingPassword = GetEncryptionManager().ProtectString(plain);
        Wipe(plain);
    } else {
        Wipe(EncryptionMemory.SavingPassword);
    }
    form.FirstEdt->SetText(u"");
    form.SecondEdt->SetText(u"");
    return true;
}

void ForgetSavingPassword() { Wipe(EncryptionMemory.SavingPassword); }

void InstallPasswordDialogs()
{
    DocIOHooks.AskOpenPassword = [](const std::u16string&, std::u16string& password) {
        return AskEncryptionPasswordForOpening(password);
    };
    DocIOHooks.AskSavePassword = [](TDoc*, std::u16string& password) {
        return AskEncryptionPasswordForSaving(password);
    };
}
