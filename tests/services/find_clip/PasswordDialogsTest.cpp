// The password dialogs of encrypted documents, answered from the message
// loop as a user would: what they refuse, what they remember, and an
// encrypted document opened through the dialog.
#include "services/find_clip/PasswordDialogs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "formats/native/Encrypt.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/TestSupport.h"

using zrv::test::Later;

namespace {

// Fixture that answers modal password dialogs from a script. Script queues lists of steps, and
// each dialog shown takes the next list and runs it from the message loop, so the asking call can
// block as it does for a user. Message boxes are recorded in Messages and answered with Answer.
// The reuse option, the remembered passwords and the message hook are put back or cleared after
// each test.
class PasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SavedReuse = LiveOptions().LoadSave->ReuseEncPass;
        // Starts with both bits off: bit 1 remembers the opening password and bit 2 the saving
        // password.
        LiveOptions().LoadSave->ReuseEncPass = 0;
        Messages.clear();
        Answer = mrOk;
        SavedBox = MsgHooks().MessageBox;
        // Captures nothing, which is why Messages and Answer are static. Answer is read at each
        // call, so a test can change the reply after SetUp.
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Messages.push_back(text);
            return Answer;
        };
        InstallPasswordDialogs();
    }
    void TearDown() override
    {
        // The registered callback holds this fixture's pointer, so it has to be dropped before the
        // fixture goes away.
        zrv::test::EndWhenShown();
        MsgHooks().MessageBox = SavedBox;
        LiveOptions().LoadSave->ReuseEncPass = SavedReuse;
        // Remembered passwords live in globals and would otherwise be offered to the next test.
        EncryptionMemory = TEncryptionMemory{};
        ForgetSavingPassword();
    }
    // Each shown dialog gets the next list of steps, run one after another
    // from the loop; a step returns false to press Cancel.
    using Step = std::function<void(TStdDlgForm*)>;
    // Restarts the count of shown dialogs, so Shown refers to the latest script only. It must be
    // called before the function that opens the dialog.
    void Script(std::vector<std::vector<Step>> dialogs)
    {
        Dialogs = std::move(dialogs);
        Shown = 0;
        zrv::test::WhenShown<TStdDlgForm>([this](TStdDlgForm* f) {
            // A dialog beyond the end of the script gets an empty list and is cancelled, so an
            // unexpected one cannot leave the test waiting.
            const std::vector<Step> steps = Shown < Dialogs.size() ? Dialogs[Shown] : std::vector<Step>{};
            ++Shown;
            RunSteps(f, steps, 0);
        });
    }
    static void RunSteps(TStdDlgForm* f, std::vector<Step> steps, size_t i)
    {
        Later(f, [f, steps, i] {
            // Cancel is pressed when the steps run out with the dialog still open. A list without
            // steps therefore cancels at once.
            if (i >= steps.size()) {
                f->Buttons()->CancelButton->Click();
                return;
            }
            steps[i](f);
            // mrNone means that the dialog is still open, for instance after a refused OK. Once a
            // step has closed it, nothing more is queued, so no later step touches a form that may
            // be gone.
            if (f->ModalResult == mrNone)
                RunSteps(f, steps, i + 1);
        });
    }
    static std::string Plain(const std::string& protectedText)
    {
        return GetEncryptionManager().UnprotectString(protectedText);
    }
    static inline std::vector<std::string> Messages;
    static inline int Answer = mrOk;
    decltype(MsgHooks().MessageBox) SavedBox;
    std::vector<std::vector<Step>> Dialogs;
    size_t Shown = 0;
    int32_t SavedReuse = 0;
};

// Makes a step that fills in whichever password dialog is showing and presses OK. The second text
// is used only by the saving dialog, which asks for the password twice.
auto Type(std::u16string a, std::u16string b = u"")
{
    return [a, b](TStdDlgForm* f) {
        if (auto* o = dynamic_cast<TEncPswdForOpeningForm*>(f)) {
            o->PasswordEdt->SetText(a);
        } else if (auto* s = dynamic_cast<TEncPswdForSavingForm*>(f)) {
            s->FirstEdt->SetText(a);
            s->SecondEdt->SetText(b);
        }
        f->Buttons()->OkButton->Click();
    };
}

TEST_F(PasswordDialogTest, OpeningRefusesABlankPasswordAndCanRememberIt)
{
    // Both steps belong to one dialog: the blank entry is refused, the dialog stays open and the
    // second step types a real password.
    Script({{Type(u""), Type(u"open sesame")}});
    std::u16string password;
    ASSERT_TRUE(AskEncryptionPasswordForOpening(password));
    EXPECT_EQ(password, u"open sesame");
    EXPECT_EQ(Messages, std::vector<std::string>{"This value cannot be blank."});
    // The box was not ticked, so neither the option bit nor the memory may change.
    EXPECT_EQ(LiveOptions().LoadSave->ReuseEncPass & 1, 0);
    EXPECT_TRUE(EncryptionMemory.AllPassword.empty());

    // Ticked: remembered for the run, in protected form only.
    Script({{[](TStdDlgForm* f) { static_cast<TEncPswdForOpeningForm*>(f)->TryAllChk->SetChecked(true); },
             Type(u"caf\u00e9 key")}});
    ASSERT_TRUE(AskEncryptionPasswordForOpening(password));
    EXPECT_EQ(LiveOptions().LoadSave->ReuseEncPass & 1, 1);
    EXPECT_TRUE(EncryptionMemory.TryAllWithPassword);
    EXPECT_EQ(EncryptionMemory.AllPassword.find("caf"), std::string::npos);
    // What comes back after unprotecting is the byte form made by PasswordBytes, not the UTF-16
    // text. The accented letter makes sure the conversion is exercised.
    EXPECT_EQ(Plain(EncryptionMemory.AllPassword), PasswordBytes(u"caf\u00e9 key"));

    // The box starts ticked now; clearing it clears the bit and empties the slot.
    Script({{[](TStdDlgForm* f) {
                 auto* o = static_cast<TEncPswdForOpeningForm*>(f);
                 EXPECT_TRUE(o->TryAllChk->Checked());
                 EXPECT_EQ(o->PasswordEdt->Text(), u"") << "the opening dialog never fills in a password";
                 o->TryAllChk->SetChecked(false);
             },
             Type(u"other")}});
    ASSERT_TRUE(AskEncryptionPasswordForOpening(password));
    EXPECT_EQ(LiveOptions().LoadSave->ReuseEncPass & 1, 0);
    EXPECT_FALSE(EncryptionMemory.TryAllWithPassword);
    EXPECT_TRUE(EncryptionMemory.AllPassword.empty());

    // Cancel changes nothing.
    Script({{}});
    // The script holds no steps, so RunSteps presses Cancel straight away.
    EXPECT_FALSE(AskEncryptionPasswordForOpening(password));
}

TEST_F(PasswordDialogTest, SavingChecksBothEntriesInOrder)
{
    struct Case {
        const char16_t* First;
        const char16_t* Second;
        const char* Message;
    };
    // The rows follow the order of the checks. In the first the entries also differ, yet the blank
    // is what gets reported. In the second they match, so only the length of 7 is at fault. An
    // empty second entry has its own message instead of a mismatch, and the last pair differs only
    // in the case of one letter.
    const Case cases[] = {
        {u"", u"whatever1", "This value cannot be blank."},
        {u"seven77", u"seven77", "The password cannot be shorter than 8 characters."},
        {u"eight888", u"", "Please reenter password."},
        {u"Eight888", u"eight888", "Both password entries must match."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Messages.clear();
        // The second step runs only if the refusal left the dialog open. It finds the second entry
        // emptied, then types a valid pair so that the call can succeed.
        Script({{Type(c.First, c.Second), [](TStdDlgForm* f) {
                     auto* s = static_cast<TEncPswdForSavingForm*>(f);
                     EXPECT_TRUE(s->Visible()) << "the dialog stays open";
                     EXPECT_EQ(s->SecondEdt->Text(), u"");
                     Type(u"eight888", u"eight888")(f);
                 }}});
        std::u16string password;
        ASSERT_TRUE(AskEncryptionPasswordForSaving(password));
        EXPECT_EQ(password, u"eight888");
        EXPECT_EQ(Messages, std::vector<std::string>{c.Message});
    }
    // Eight characters of two bytes each pass although four would be too few.
    Messages.clear();
    // The minimum of 8 is counted in encoded bytes, not characters: four accented letters of two
    // bytes each make 4 * 2 = 8 and pass, while the seven plain letters and digits above did not.
    Script({{Type(u"\u00e9\u00e9\u00e9\u00e9", u"\u00e9\u00e9\u00e9\u00e9")}});
    std::u16string password;
    EXPECT_TRUE(AskEncryptionPasswordForSaving(password));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(PasswordDialogTest, ARememberedSavingPasswordIsSuggestedForTheRunOnly)
{
    Script({{[](TStdDlgForm* f) { static_cast<TEncPswdForSavingForm*>(f)->SuggestChk->SetChecked(true); },
             Type(u"longer pass", u"longer pass")}});
    std::u16string password;
    ASSERT_TRUE(AskEncryptionPasswordForSaving(password));
    EXPECT_EQ(LiveOptions().LoadSave->ReuseEncPass & 2, 2);

    // The steps may capture these by reference, because the asking call returns only after the
    // dialog has closed.
    std::u16string first, second;
    Script({{[&](TStdDlgForm* f) {
        auto* s = static_cast<TEncPswdForSavingForm*>(f);
        first = s->FirstEdt->Text();
        second = s->SecondEdt->Text();
        // Nothing is typed: the suggested pair has to pass the same checks by itself.
        f->Buttons()->OkButton->Click();
    }}});
    ASSERT_TRUE(AskEncryptionPasswordForSaving(password));
    EXPECT_EQ(first, u"longer pass");
    EXPECT_EQ(second, u"longer pass");

    // A new run keeps the choice but not the password.
    ForgetSavingPassword();
    Script({{[&](TStdDlgForm* f) {
        auto* s = static_cast<TEncPswdForSavingForm*>(f);
        // Forgetting the password leaves the option bit alone, so the box is still ticked while
        // the entry is empty.
        EXPECT_TRUE(s->SuggestChk->Checked());
        first = s->FirstEdt->Text();
        f->Buttons()->CancelButton->Click();
    }}});
    EXPECT_FALSE(AskEncryptionPasswordForSaving(password));
    EXPECT_EQ(first, u"");
}

TEST_F(PasswordDialogTest, UntickingTheSuggestionForgetsTheSavingPassword)
{
    Script({{[](TStdDlgForm* f) { static_cast<TEncPswdForSavingForm*>(f)->SuggestChk->SetChecked(true); },
             Type(u"kept for now", u"kept for now")}});
    std::u16string password;
    ASSERT_TRUE(AskEncryptionPasswordForSaving(password));
    Script({{[](TStdDlgForm* f) {
        auto* s = static_cast<TEncPswdForSavingForm*>(f);
        EXPECT_EQ(s->FirstEdt->Text(), u"kept for now");
        // The suggested password is still accepted for this save; unticking only stops it from
        // being kept afterwards.
        s->SuggestChk->SetChecked(false);
        f->Buttons()->OkButton->Click();
    }}});
    ASSERT_TRUE(AskEncryptionPasswordForSaving(password));
    EXPECT_EQ(LiveOptions().LoadSave->ReuseEncPass & 2, 0);
    // Even with the bit set again, nothing is left to suggest.
    LiveOptions().LoadSave->ReuseEncPass |= 2;
    // Starts as something other than empty, so the final check also proves that the step ran and
    // read the entry.
    std::u16string first = u"?";
    Script({{[&](TStdDlgForm* f) {
        first = static_cast<TEncPswdForSavingForm*>(f)->FirstEdt->Text();
        f->Buttons()->CancelButton->Click();
    }}});
    EXPECT_FALSE(AskEncryptionPasswordForSaving(password));
    EXPECT_EQ(first, u"");
}

TEST_F(PasswordDialogTest, AnEncryptedDocumentOpensWithThePasswordTyped)
{
    const std::string path = zrv::test::ScratchDir() + "/locked.cod";
    {
        // This document is saved, closed and deleted inside its own block, so the second half has
        // to read everything back from the file.
        TDoc* doc = NewDocWithoutForm();
        doc->InitNewDocument();
        // Set before saving, since it is what the file gets encrypted with.
        SetDocPassword(doc, u"right password");
        doc->FileName = zrv::platform::Utf8ToUtf16(path);
        TDocSavingOptions o;
        GetMainTextRange(doc, o.Range);
        o.Format = dfmtCod;
        ASSERT_EQ(doc->SaveToFile(o), 0);
        // Lets go of the file before another document opens the same path.
        doc->CloseFileHandle();
        delete doc;
    }
    // A wrong password, the question to try again answered Yes, then the right one.
    Script({{Type(u"wrong one")}, {Type(u"right password")}});
    // The usual answer of mrOk is not a Yes to the question about trying again, so it is changed
    // before Open is called.
    Answer = mrYes;
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(path);
    EXPECT_TRUE(doc->Open(o));
    // One dialog per attempt. A wrong password still closes its dialog, because it is tested
    // against the file only afterwards; hence two scripts of one step each.
    EXPECT_EQ(Shown, 2u);
    EXPECT_EQ(doc->FileFormat, dfmtCod);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Incorrect password"), std::string::npos);
    // Nothing of the password is kept in the clear.
    EXPECT_EQ(DocFileState(doc).Password.find("right"), std::string::npos);
    doc->CloseFileHandle();
    delete doc;
}

}
