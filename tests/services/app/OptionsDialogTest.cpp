/*
 * Checks the options dialog and its sub-dialogs by building the forms directly, setting their
 * controls from code and calling their handlers. The editor form edits a working set in Work;
 * ApplyOk carries it into LiveOptions(), while RestoreOnCancel puts back what already changed
 * during editing, such as the colour modes. The tests therefore look at Work before OK and at the
 * live records afterwards. Message boxes are replaced by the fixture, which records their texts in
 * Boxes() and the numbers of optional ones in Optional(), and returns Answer(), so the answer has
 * to be set before the action that asks.
 */
#include "services/app/OptionsDialog.h"

#include <fstream>

#include "dialogs/DialogHooks.h"
#include "foundation/ColorPal.h"
#include "foundation/MsgBox.h"
#include "foundation/SysData.h"
#include "platform/ToolTip.h"
#include "platform/Unicode.h"
#include "services/app/OptionsSubDialogs.h"
#include "services/app/StrListEdit.h"
#include "tests/services/app/OptionsTestEnv.h"

namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using zrv::test::OptionsFixture;

class OptionsDialogTest : public OptionsFixture {};

// Every check box of the tables, flipped from its default, is stored in the
// settings file and read back at the next start.
TEST_F(OptionsDialogTest, EveryFlagRoundTripsThroughTheSettingsFile)
{
    for (const TOptionFlag& flag : OptionFlagTable()) {
        SCOPED_TRACE(Utf16ToUtf8(flag.Caption));
        Restart();
        // The settings file is kept from one flag to the next, so flips saved in earlier rounds
        // are loaded again here. The expected word is built from this value and not from the
        // defaults.
        const uint32_t before = GetOptionWord(LiveOptions(), flag.Word);
        {
            TOptionsEditorForm f(nullptr, flag.Page);
            TCheckBox* box = f.FlagBox(flag.Word, flag.Bit);
            ASSERT_NE(box, nullptr);
            box->SetChecked(!box->Checked());
            f.Buttons()->OkButton->Click();
            ASSERT_EQ(f.ModalResult, mrOk);
            // The click sets ModalResult, but no modal loop runs here to act on it, so the test
            // calls ApplyOk itself to carry Work into the live records.
            f.ApplyOk();
        }
        // XOR flips this flag's bit and leaves the others. If the clipboard word is already 7,
        // flipping bit 3 gives 7 ^ 8 = 15, which must come back as 0.
        uint32_t expected = before ^ (1u << flag.Bit);
        // All four formats off is stored as none off.
        if (flag.Word == owClipFmts && (expected & 15) == 15)
            expected = 0;
        EXPECT_EQ(GetOptionWord(LiveOptions(), flag.Word), expected);
        // Saving has to come before Restart, which drops the holder and resets the records.
        // Without it the second check would compare against the previous round's file.
        GetOptionsHolder()->SaveOnExit();
        Restart();
        EXPECT_EQ(GetOptionWord(LiveOptions(), flag.Word), expected);
    }
}

TEST_F(OptionsDialogTest, NoClipboardFormatAtAllIsStoredAsZero)
{
    TOptionsEditorForm f(nullptr, ocEdit);
    // These bits mean "off": unchecking a box sets its bit, so four unchecked boxes give 1 + 2 + 4
    // + 8 = 15 in Work.
    for (uint8_t bit = 0; bit < 4; ++bit)
        f.FlagBox(owClipFmts, bit)->SetChecked(false);
    EXPECT_EQ(f.Work.Edit->ClipFmts, 15);
    f.Buttons()->OkButton->Click();
    f.ApplyOk();
    // The change from 15 to 0 happens on the way out of the dialog. While it is open, Work keeps
    // 15, so the four boxes can still be shown unchecked.
    EXPECT_EQ(LiveOptions().Edit->ClipFmts, 0);
}

TEST_F(OptionsDialogTest, ControlsFollowTheirDependencies)
{
    TOptionsEditorForm f(nullptr, ocGeneral);
    // No history: its five boxes go grey.
    f.HistEdt->SetText(u"0");
    // SetText reaches Work without a further call, so the boxes below are checked against a
    // history count that is already 0.
    EXPECT_EQ(f.Work.General->Histories, 0);
    for (uint8_t bit : {8, 9, 10, 11, 16}) {
        SCOPED_TRACE(int(bit));
        EXPECT_FALSE(f.FlagBox(owDOff, bit)->Enabled());
    }
    // Safeguarding after an interval of 0 starts at 3 minutes.
    f.SafeguardChkBx->SetChecked(false);
    // An interval of 0 is how "no safeguarding" is stored; the edit field is then left empty and
    // does not show "0".
    EXPECT_EQ(f.Work.LoadSave->AutoSave, 0);
    EXPECT_EQ(f.SafeguardEdt->Text(), u"");
    f.SafeguardChkBx->SetChecked(true);
    EXPECT_EQ(f.Work.LoadSave->AutoSave, 3);
    EXPECT_EQ(f.SafeguardEdt->Text(), u"3");
    // Plain text opening in the last document's view mode keeps its own mode.
    f.Work.NewDoc->ViewModeTXT = 1;
    f.ViewKindCmbBx->SetItemIndex(1);
    f.RefreshControls();
    f.ViewModeCmbBx->SetItemIndex(3);
    // Check boxes pass their change on from SetChecked, but after SetItemIndex on a combo box the
    // test calls ControlChange to bring the choice into Work.
    f.ControlChange(f.ViewModeCmbBx);
    EXPECT_TRUE(f.Work.General->FlagsDOn & dnLastViewModePlainText);
    EXPECT_EQ(f.Work.NewDoc->ViewModeTXT, 1);
    // Binary pictures need compact RTF.
    f.FlagBox(owLoadSave, 0)->SetChecked(false);
    EXPECT_FALSE(f.FlagBox(owDOff, 6)->Enabled());
}

TEST_F(OptionsDialogTest, TurningSpellingOffAsksAboutVudovUzoz)
{
    // The question asked below depends on this flag being on by default, so the test stops here if
    // it is not.
    ASSERT_TRUE(LiveOptions().Edit->Flags & eoVudovUzoz);
    TOptionsEditorForm f(nullptr, ocSpellcheck);
    Answer() = mrNo;
    f.FlagBox(owSpell, 7)->SetChecked(false);
    // One question was asked, number 33. Answering No undoes the click: the box is checked again
    // and bit 7 of SCFlags is still set.
    EXPECT_EQ(Optional(), std::vector<int>{33});
    EXPECT_TRUE(f.FlagBox(owSpell, 7)->Checked());
    EXPECT_TRUE(f.Work.General->SCFlags & (1 << 7));
    Answer() = mrYes;
    f.FlagBox(owSpell, 7)->SetChecked(false);
    EXPECT_FALSE(f.Work.Edit->Flags & eoVudovUzoz);
    // Yes clears eoVudovUzoz and sets this second flag, which keeps the fact that it went off
    // together with spelling. Turning spelling on again, with Answer() still mrYes, reverses both.
    EXPECT_TRUE(f.Work.Edit->Flags & eoVudovUzozOffWithSpelling);
    EXPECT_FALSE(f.FlagBox(owSpell, 8)->Enabled());
    // Back on: message 34 offers Vudov Uzoz again.
    f.FlagBox(owSpell, 7)->SetChecked(true);
    EXPECT_EQ(Optional().back(), 34);
    EXPECT_TRUE(f.Work.Edit->Flags & eoVudovUzoz);
    EXPECT_FALSE(f.Work.Edit->Flags & eoVudovUzozOffWithSpelling);
}

TEST_F(OptionsDialogTest, CancelAfterAPresetRestoresTheColours)
{
    const int mode = CurrentColorMode();
    // A copy taken before the form exists. The dialog writes to Live while it is open, so a
    // reference would follow the changes and the comparison at the end would prove nothing.
    const TColorMode before = ColorModes().Live[mode];
    {
        TOptionsEditorForm f(nullptr, ocColors);
        // A preset, then a document colour of the user's: both show at once.
        f.ApplyPreset(3);
        EXPECT_TRUE(f.ColorsChanged);
        f.ColItemLstBx->SetItemIndex(4); // "Page margin"
        // The colour goes to the item selected in ColItemLstBx, so the selection has to be made
        // first; ControlChange then stores it as dcPageMargin.
        f.DocColCmbBx->SetColor32(0x123456);
        f.ControlChange(f.DocColCmbBx);
        EXPECT_EQ(ColorModes().Live[mode].Scheme.Colors[dcPageMargin], 0x123456);
        EXPECT_FALSE(SameMode(ColorModes().Live[mode], before));
        EXPECT_TRUE(f.RestoreColBtn->Enabled());
        // Live has been changed by now, so leaving the form without this call would keep both the
        // preset and the page margin colour.
        f.RestoreOnCancel();
    }
    EXPECT_TRUE(SameMode(ColorModes().Live[mode], before));
}

TEST_F(OptionsDialogTest, ANewGuiSizeAsksToRestartAndDecliningKeepsTheOld)
{
    std::vector<std::u16string> restarted;
    // The hook below captures nothing and reaches the local vector through this static pointer. It
    // is set on each run, and TearDown puts the old hook back once the vector is gone.
    static std::vector<std::u16string>* seen;
    seen = &restarted;
    // The extra "!" makes the vector non-empty even when the program would restart without
    // arguments, so empty() tells whether the hook was called.
    AppDialogHooks().CloseForRestart = [](const std::vector<std::u16string>& args) { *seen = args; seen->push_back(u"!"); };
    TOptionsEditorForm f(nullptr, ocAccessibility);
    f.GuiSizeCmbBx->SetItemIndex(2);
    f.ControlChange(f.GuiSizeCmbBx);
    EXPECT_EQ(f.GuiZoom, 110);

    Answer() = mrCancel;
    // Cancel must do three things: return false, leave the restart hook uncalled and keep the
    // stored size at 100, although the form already holds 110.
    EXPECT_FALSE(ConfirmOptionsRestart(std::u16string(), f.GuiZoom, false));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("needs to be restarted"), std::string::npos);
    EXPECT_TRUE(restarted.empty());
    // Dropping the cached data makes GetSysData load it again, so the next line checks what was
    // stored and not what is in memory.
    FreeSysData();
    EXPECT_EQ(ReadGuiZoom(GetSysData()), 100);

    Answer() = mrOk;
    EXPECT_TRUE(ConfirmOptionsRestart(std::u16string(), f.GuiZoom, false));
    EXPECT_FALSE(restarted.empty());
    FreeSysData();
    EXPECT_EQ(ReadGuiZoom(GetSysData()), 110);
}

TEST_F(OptionsDialogTest, FolderLocationsThatWouldHoldThemselvesAreRefused)
{
    const std::string base = home + "/data";
    // The folders user/inner and other exist before the checks, while user2 does not, so the last
    // case also covers a new folder that still has to be made.
    std::system(("mkdir -p '" + base + "/user/inner' '" + base + "/other'").c_str());
    struct TCase {
        const char* Name;
        std::string Old, New;
        bool Allowed;
    };
    // A move is refused when either folder contains the other, and the root contains every folder.
    // The last case guards against comparing plain text: ".../user2" begins with ".../user" but is
    // not inside it.
    const TCase cases[] = {
        {"inside the old one", base + "/user", base + "/user/inner", false},
        {"holding the old one", base + "/user/inner", base + "/user", false},
        {"the root", base + "/user", "/", false},
        {"beside it", base + "/user", base + "/other", true},
        {"a name that only starts alike", base + "/user", base + "/user2", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes().clear();
        EXPECT_EQ(CheckNewFolderLocation(Utf8ToUtf16(c.Old), Utf8ToUtf16(c.New)), c.Allowed);
        // Refusal and message go together: an allowed folder must leave the list empty, which is
        // why it is cleared before each case.
        EXPECT_EQ(Boxes().empty(), c.Allowed);
        if (!c.Allowed) {
            EXPECT_EQ(Boxes().back(), "This file location is not allowed.");
        }
    }
    // Choosing the current folder again leaves nothing pending.
    TOptionsEditorForm f(nullptr, ocGeneral);
    f.ChooseUserFolder(Utf8ToUtf16(base + "/other"));
    EXPECT_FALSE(f.PendingUserFolder.empty());
    // UserFolderAtOpen is the folder in use when the form was made. Choosing it must clear the
    // pending move to "other", or OK would still carry that out.
    f.ChooseUserFolder(f.UserFolderAtOpen);
    EXPECT_TRUE(f.PendingUserFolder.empty());
}

TEST_F(OptionsDialogTest, LoadingSettingsReplacesTheFileUnlessItIsTheSame)
{
    // The home folder is new, so the settings file has to be written once before there is anything
    // to load or compare.
    GetOptionsHolder()->SaveOnExit();
    const std::u16string target = TOptionsHolder::SettingsFileName();
    const std::string before = zrv::test::ReadBytes(Utf16ToUtf8(target));
    ASSERT_FALSE(before.empty());
    // Source and target are the same file here. Opening the target for writing before reading the
    // source would empty it, so the bytes are compared with the earlier copy.
    EXPECT_TRUE(LoadSettingsFile(target));
    EXPECT_EQ(zrv::test::ReadBytes(Utf16ToUtf8(target)), before);

    const std::string other = home + "/other.ini";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadSettingsFile reads it.
    std::ofstream(other) << "[General]\r\nHistories=7\r\n";
    EXPECT_TRUE(LoadSettingsFile(Utf8ToUtf16(other)));
    Restart();
    EXPECT_EQ(LiveOptions().General->Histories, 7);
    // A missing file is reported and changes nothing.
    EXPECT_FALSE(LoadSettingsFile(Utf8ToUtf16(home + "/none.ini")));
    // The file still holds the two loaded lines byte for byte, so neither the failed load nor the
    // Restart before it has written to it.
    EXPECT_EQ(zrv::test::ReadBytes(Utf16ToUtf8(target)), "[General]\r\nHistories=7\r\n");
}

TEST_F(OptionsDialogTest, OkCopiesTheWorkingSetAndCancelKeepsTheLiveOne)
{
    {
        TOptionsEditorForm f(nullptr, ocGeneral);
        f.UserNameEdt->SetText(u"Ada");
        f.MeasureCmbBx->SetItemIndex(1);
        f.ControlChange(f.MeasureCmbBx);
        f.RestoreOnCancel();
    }
    // "Test User" comes from the fixture's UserName hook, so the cancelled form has left the
    // loaded name in place.
    EXPECT_EQ(LiveOptions().General->UsrName, u"Test User");
    EXPECT_EQ(LiveOptions().General->Measurements, 0);
    TOptionsEditorForm f(nullptr, ocGeneral);
    f.UserNameEdt->SetText(u"Ada");
    f.MeasureCmbBx->SetItemIndex(1);
    f.ControlChange(f.MeasureCmbBx);
    f.Buttons()->OkButton->Click();
    // The same edits as in the cancelled form, so the different outcome comes from ApplyOk alone.
    f.ApplyOk();
    EXPECT_EQ(LiveOptions().General->UsrName, u"Ada");
    EXPECT_EQ(LiveOptions().General->Measurements, 1);
}

// ---------------------------------------------------------------------------
// Sub-dialogs

TEST_F(OptionsDialogTest, FontSizesInsertInOrderAndKeepOne)
{
    TFontSizesForm f(nullptr, DefaultFontSizes());
    EXPECT_FALSE(f.RestoreBtn->Enabled());
    f.SizeEdt->SetText(u"10.5");
    f.AddBtnClick();
    // Sizes are kept in half points: 10.5 becomes 21 and goes between 20 and 22, at index 3.
    const std::vector<int32_t> expected = {16, 18, 20, 21, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};
    EXPECT_EQ(f.Sizes, expected);
    EXPECT_EQ(f.LstBx->ItemIndex(), 3);
    EXPECT_EQ(f.LstBx->Items()[3], u"10.5");
    EXPECT_TRUE(f.RestoreBtn->Enabled());
    // An existing size is only selected.
    f.SizeEdt->SetText(u"12");
    f.AddBtnClick();
    EXPECT_EQ(f.Sizes.size(), expected.size());
    // 12 points is 24 half points, found at index 5 of the list above, so the length stays the
    // same and only the selection moves.
    EXPECT_EQ(f.LstBx->ItemIndex(), 5);
    // Deleting the first item each time leaves the largest size, 144 half points or 72 points. One
    // more delete must be refused with a message and keep it.
    while (f.Sizes.size() > 1) {
        f.LstBx->SetItemIndex(0);
        f.DelBtnClick();
    }
    f.DelBtnClick();
    EXPECT_EQ(f.Sizes, std::vector<int32_t>{144});
    EXPECT_EQ(Boxes().back(), "Font sizes must include at least one item.");
    f.RestoreBtnClick();
    EXPECT_EQ(f.Sizes, DefaultFontSizes());
}

TEST_F(OptionsDialogTest, OptionalMessageAnswers)
{
    // Message 8 offers "OK" alone: no answer to choose.
    uint8_t states[48] = {};
    // The top bit, 0x80, marks a message that is no longer shown, and the low bits hold the answer
    // given in its place. A byte of 0 is a message that is still shown.
    states[8] = 0x80 | mbiOK;
    TOptMsgForm f(nullptr, states);
    // Rows follow OptionalMessageOrder and not the message numbers, so the row of message 8 has to
    // be looked up, while States is indexed by the number itself.
    const int row8 = int(std::find(std::begin(OptionalMessageOrder), std::end(OptionalMessageOrder), 8) -
                         std::begin(OptionalMessageOrder));
    f.ChkLstBx->SetItemIndex(row8);
    f.ChkLstBxClick();
    EXPECT_FALSE(f.AnswerCmbBx->Visible());

    struct TCase {
        int Id;
        uint8_t Old, Expected;
    };
    const TCase cases[] = {
        {0, 0x80 | mbiNo, 0x80 | mbiNo},   // a valid stored "No" stays
        {0, 0, 0x80 | mbiYes},             // "Yes" stored as 0 is allowed
        {0, mbiAbort, 0x80 | mbiYes},      // not allowed: the first allowed answer
        {3, mbiCancel, 0x80 | mbiYes},     // "Cancel" is never assumed
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        // The result has the top bit set in each case; what varies is whether the old answer
        // survives. It is kept if the message offers it, and otherwise an allowed one is taken.
        EXPECT_EQ(UncheckedMessageState(c.Id, c.Old), c.Expected);
    }
    // Unchecking a message shows its answers, the stored one chosen.
    const int row0 = 0;
    // The answer is stored without the top bit, as for a message still shown. Toggling the row
    // adds the bit and keeps the "No".
    f.States[0] = mbiNo;
    f.ChkLstBx->SetItemIndex(row0);
    f.ChkLstBx->Toggle(row0);
    EXPECT_EQ(f.States[0], 0x80 | mbiNo);
    EXPECT_TRUE(f.AnswerCmbBx->Visible());
    EXPECT_EQ(f.AnswerCmbBx->Items()[size_t(f.AnswerCmbBx->ItemIndex())], u"No");
    f.AnswerCmbBx->SetItemIndex(0);
    f.AnswerCmbBxChange();
    EXPECT_EQ(f.States[0], 0x80 | mbiYes);
    f.ChkLstBx->Toggle(row0);
    EXPECT_EQ(f.States[0], 0);
    EXPECT_EQ(TOptMsgForm::ListText(0), u"File \"###\" is used by another program. Make a copy?");
}

TEST_F(OptionsDialogTest, LongMessagesAreCutAndShownWholeForLongerWhileTheListIsOpen)
{
    uint8_t states[48] = {};
    states[0] = 0x80 | mbiNo;
    // The factor is process-wide, so it is read before the form is made: the form multiplies it by
    // ten and its destructor has to put this value back.
    const int usual = ToolTipTimeFactor();
    {
        TOptMsgForm f(nullptr, states);
        EXPECT_EQ(ToolTipTimeFactor(), 10 * usual);
        const auto& items = f.ChkLstBx->Items();
        ASSERT_EQ(items.size(), 48u);
        int cut = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const std::u16string whole = TOptMsgForm::ListText(OptionalMessageOrder[i]);
            SCOPED_TRACE(zrv::platform::Utf16ToUtf8(whole));
            if (f.Cut[i]) {
                ++cut;
                // The size is unsigned, so subtracting 3 from a shorter text would wrap round. The
                // assertion keeps the next lines from running in that case.
                ASSERT_GE(items[i].size(), 3u);
                EXPECT_EQ(items[i].substr(items[i].size() - 3), u"...");
                // rfind with position 0 looks at the start only, so a result of 0 means that the
                // part before the dots is a prefix of the whole message.
                EXPECT_EQ(whole.rfind(items[i].substr(0, items[i].size() - 3), 0), 0u);
                // At least one character must be gone. A text of 80 cut to 77 plus dots has length
                // 80, below 83; dots added to the uncut text would give 83 and fail.
                EXPECT_LT(items[i].size(), whole.size() + 3);
            } else {
                EXPECT_EQ(items[i], whole);
            }
        }
        // Some messages are far longer than the list is wide, some are short.
        EXPECT_GT(cut, 0);
        EXPECT_LT(cut, 48);
        // Re-listing the texts kept the check marks.
        EXPECT_EQ(f.ChkLstBx->GetChecked(0), 0);
        EXPECT_EQ(f.ChkLstBx->GetChecked(1), 1);
    }
    EXPECT_EQ(ToolTipTimeFactor(), usual);
}

// Searches depth first and returns the first button whose caption matches exactly, including the
// "&" of the access key, or null. A control's children are searched before its next sibling.
TControl* FindCaption(TWinControl* parent, const std::u16string& caption)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Caption() == caption)
            return c;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TControl* found = FindCaption(w, caption))
                return found;
    }
    return nullptr;
}

// The favourite fonts' box shows the font previews of the toolbars' font
// box; the list it edits comes back joined for the settings.
TEST_F(OptionsDialogTest, MyFavoriteFontsShowsFontPreviews)
{
    struct TAttached {
        TComboBox* Box = nullptr;
        int Points = 0, Factor = 0;
        // Starts as true, the opposite of what is expected, so the check on Sample cannot pass
        // unless the hook has filled the record.
        bool Sample = true;
    };
    static TAttached attached;
    attached = TAttached();
    // The fixture does not save DialogHooks, so the test keeps the old hook and restores it
    // itself.
    const auto savedAttach = DialogHooks().AttachFontPreview;
    DialogHooks().AttachFontPreview = [](TComboBox* box, int points, int factor,
                                         std::function<std::u16string(const std::u16string&)> sample) {
        attached = TAttached{box, points, factor, bool(sample)};
    };
    TComboBox* fontBox = nullptr;
    // The click further down returns only after the list dialog has closed, so the work inside
    // that dialog is registered beforehand. Later puts it off until the form is up.
    zrv::test::WhenShown<TStrLstEditForm>([&fontBox](TStrLstEditForm* f) {
        fontBox = f->PredefCmbBx;
        zrv::test::Later(f, [f] {
            EXPECT_EQ(f->Caption(), u"Favorite Fonts");
            // "Arial||Verdana" arrives as two items. Removing the first and pressing OK must give
            // "Verdana", without a separator left over.
            f->Items.erase(f->Items.begin());
            f->Buttons()->OkButton->Click();
        });
    });
    TOptionsEditorForm f(nullptr, ocTextLayout);
    f.FavFonts = "Arial||Verdana";
    auto* button = static_cast<TButton*>(FindCaption(&f, u"&My Favorite Fonts..."));
    ASSERT_NE(button, nullptr);
    button->Click();
    zrv::test::EndWhenShown();
    DialogHooks().AttachFontPreview = savedAttach;
    ASSERT_NE(fontBox, nullptr);
    // Only the address is compared; the box belongs to a dialog that has already closed.
    EXPECT_EQ(attached.Box, fontBox);
    EXPECT_EQ(attached.Points, 16);
    EXPECT_EQ(attached.Factor, 1);
    EXPECT_FALSE(attached.Sample) << "the font box's own sample text";
    EXPECT_EQ(f.FavFonts, "Verdana");
    EXPECT_TRUE(f.FavFontsChanged);
}

TEST_F(OptionsDialogTest, DefaultZoomChoices)
{
    TDefZoomForm f(nullptr, 0);
    EXPECT_FALSE(f.OnChkBx->Checked());
    EXPECT_FALSE(f.Radios[6]->Enabled());
    f.OnChkBx->SetChecked(true);
    // A Value of 0 means no default zoom. Switching it on starts at 100, and the matching radio
    // button follows.
    EXPECT_EQ(f.Value, 100);
    EXPECT_TRUE(f.Radios[1]->Checked());
    f.Radios[6]->SetChecked(true);
    // Choices that are not a percentage are stored as negative numbers, here -4, and leave the
    // edit field empty. Typing 150 afterwards replaces the choice.
    EXPECT_EQ(f.Value, -4);
    EXPECT_EQ(f.ZoomEdt->Text(), u"");
    f.ZoomEdt->SetText(u"150");
    EXPECT_EQ(f.Value, 150);
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    // Stored values 1 to 9 mean no default zoom.
    TDefZoomForm g(nullptr, 5);
    EXPECT_EQ(g.Value, 0);
}

TEST_F(OptionsDialogTest, PlainTextSettings)
{
    // An encoding of -1 stands for ShowRadio, with no fixed encoding. The list is then disabled
    // but still has a row selected, ready for AlwaysRadio.
    TPlainTextForm f(nullptr, -1, 2);
    EXPECT_TRUE(f.ShowRadio->Checked());
    EXPECT_FALSE(f.EncLstBx->Enabled());
    EXPECT_EQ(f.EncLstBx->ItemIndex(), 1);
    f.AlwaysRadio->SetChecked(true);
    EXPECT_TRUE(f.EncLstBx->Enabled());
    f.EncLstBx->SetItemIndex(6);
    f.LineEndCmbBx->SetItemIndex(1);
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.Encoding, 6);
    EXPECT_EQ(f.LineEnd, 1);
    TPlainTextForm g(nullptr, 6, 3);
    g.ShowRadio->SetChecked(true);
    g.Buttons()->OkButton->Click();
    // Going back to ShowRadio gives up the stored encoding 6 for -1, while the untouched line end
    // stays 3.
    EXPECT_EQ(g.Encoding, -1);
    EXPECT_EQ(g.LineEnd, 3);
}

}
