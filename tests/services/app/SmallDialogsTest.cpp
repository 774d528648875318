#include "services/app/SmallDialogs.h"

#include <fstream>

#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/ServiceBitmap.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/ChooseLang.h"
#include "services/app/StrListEdit.h"
#include "tests/foundation/ShowsWhole.h"
#include "tests/services/app/OptionsTestEnv.h"
#include "tests/support/PixelCanvas.h"

namespace {

using zrv::platform::Utf8ToUtf16;
using zrv::test::OptionsFixture;

class SmallDialogsTest : public OptionsFixture {};

TEST_F(SmallDialogsTest, ScalingBy100IsNoChange)
{
    TScaleFontForm f(nullptr, 200);
    EXPECT_EQ(f.ScaleEdt->Text(), u"200%");
    f.ScaleEdt->SetText(u"100");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Percent, 100);
    // An invalid value keeps the dialog open (its message box stays quiet here).
    MsgBoxes.Suppressed = true;
    f.ScaleEdt->SetText(u"0");
    f.Buttons()->OkButton->Click();
    MsgBoxes.Suppressed = false;
    EXPECT_EQ(f.ModalResult, mrNone);

    zrv::test::WhenShown<TScaleFontForm>([](TScaleFontForm* s) {
        zrv::test::Later(s, [s] {
            s->ScaleEdt->SetText(u"100");
            s->Buttons()->OkButton->Click();
        });
    });
    int32_t percent = 0;
    EXPECT_FALSE(ShowFontScalingDialog(percent));
    EXPECT_EQ(LiveOptions().General->FntScale, 100);
    zrv::test::WhenShown<TScaleFontForm>([](TScaleFontForm* s) {
        zrv::test::Later(s, [s] {
            s->ScaleEdt->SetText(u"150");
            s->Buttons()->OkButton->Click();
        });
    });
    EXPECT_TRUE(ShowFontScalingDialog(percent));
    EXPECT_EQ(percent, 150);
}

TEST_F(SmallDialogsTest, FormatsAndTemplatesOfferOnlyWritableFormats)
{
    TDefDocTemplates t;
    t.DefDocFmt = "DOCX";
    TDocFmtAssocForm f(nullptr, t);
    for (const auto& name : f.FmtLstBx->Items()) {
        EXPECT_NE(name, u"OpenDocument ODF");
        EXPECT_NE(name, u"Windows Write");
    }
    EXPECT_EQ(f.FmtLstBx->Count(), 5);
    EXPECT_EQ(f.DefaultCmbBx->ItemIndex(), 2);
    f.DefaultCmbBx->SetItemIndex(4);
    f.DefaultChange();
    EXPECT_EQ(f.Templates.DefDocFmt, "TXT");
    // A template that is not there is reported with its full path.
    AppDialogHooks().TemplatesFolder = [] { return std::u16string(u"/nonexistent/templates/"); };
    f.FmtLstBx->SetItemIndex(4);
    f.FormatClick();
    EXPECT_EQ(f.TemplateEdt->Text(), u"Plain.rtf");
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "Cannot open file \"/nonexistent/templates/Plain.rtf\".");
}

TEST_F(SmallDialogsTest, StatusBarPanelsChangeAtOnceAndCancelRestoresThem)
{
    static int changes;
    changes = 0;
    AppDialogHooks().StatusBarPanelsChanged = [] { ++changes; };
    const uint32_t before = LiveOptions().View->SBarPanels3;
    ASSERT_TRUE(before & (1u << 0));
    TCustomizeStatusBarForm f(nullptr);
    EXPECT_TRUE(f.ChkLstBx->ItemDisabled(20));
    f.ChkLstBx->Toggle(0);
    EXPECT_FALSE(LiveOptions().View->SBarPanels3 & (1u << 0));
    EXPECT_TRUE(LiveOptions().View->SBarPanels3 & (1u << 20));
    EXPECT_EQ(changes, 1);
    // The notifications stay.
    f.ChkLstBx->Toggle(20);
    EXPECT_TRUE(LiveOptions().View->SBarPanels3 & (1u << 20));

    zrv::test::WhenShown<TCustomizeStatusBarForm>([](TCustomizeStatusBarForm* s) {
        zrv::test::Later(s, [s] {
            s->ChkLstBx->Toggle(4);
            s->Buttons()->CancelButton->Click();
        });
    });
    EXPECT_FALSE(ShowStatusBarDialog());
    EXPECT_EQ(LiveOptions().View->SBarPanels3 & (1u << 4), before & (1u << 4));
}

TEST_F(SmallDialogsTest, FactorySwitchIsRefusedWhileAnotherCopyRuns)
{
    AppDialogHooks().OtherInstancesRunning = [] { return true; };
    TFactSettingsForm f(nullptr);
    f.SwitchClick();
    EXPECT_EQ(f.ModalResult, mrNone);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Please close other running instances of Scrivora.");
    AppDialogHooks().OtherInstancesRunning = [] { return false; };
    Answer() = mrYes;
    f.SwitchClick();
    EXPECT_EQ(f.ModalResult, mrYes);
    EXPECT_EQ(FactoryTestCopyArguments(), (std::vector<std::u16string>{u"-dls", u"-dss"}));
}

// ---------------------------------------------------------------------------
// String-list editor

TEST_F(SmallDialogsTest, ListEditorRefusesItemsItHoldsInAnyCase)
{
    TStrLstEditForm f(nullptr, {u"pear", u"Apple"}, nullptr, u"Words: A/B?", u"&Words:", 0, true);
    EXPECT_EQ(f.Items, (std::vector<std::u16string>{u"Apple", u"pear"}));
    f.StrEdt->SetText(u"APPLE");
    EXPECT_FALSE(f.AddBtn->Enabled());
    EXPECT_TRUE(f.DelBtn->Enabled());
    f.StrEdt->SetText(u"banana");
    EXPECT_TRUE(f.AddBtn->Enabled());
    f.OnValidateItem = [](const std::u16string& s) { return s.size() > 3; };
    f.StrEdt->SetText(u"fig");
    EXPECT_FALSE(f.AddBtn->Enabled());
    f.StrEdt->SetText(u"banana");
    f.AddBtnClick();
    EXPECT_EQ(f.Items, (std::vector<std::u16string>{u"Apple", u"banana", u"pear"}));
    EXPECT_EQ(f.StrLstBx->ItemIndex(), 1);
    EXPECT_EQ(f.ProposedFileName(), u"Words AB.txt");
    // OK with a typed, unadded text asks first.
    f.StrEdt->SetText(u"cherry");
    Answer() = mrNo;
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone);
    EXPECT_EQ(Optional().back(), 35);
    Answer() = mrYes;
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
}

// "Load From File..." is wider than the buttons' old fixed width.
TEST_F(SmallDialogsTest, ListEditorShowsItsButtonsWhole)
{
    TStrLstEditForm f(nullptr, {u"old"}, nullptr, u"List", u"&Items:", 0, true);
    zrv::test::ExpectShowsWhole(&f);
}

TEST_F(SmallDialogsTest, LoadedListsKeepEachAcceptedLineOnce)
{
    TStrLstEditForm f(nullptr, {u"old"}, nullptr, u"List", u"&Items:", 0, true);
    f.OnValidateItem = [](const std::u16string& s) { return s != u"bad"; };
    const std::string path = home + "/list.txt";
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFzeta\r\n\r\nalpha\r\nbad\r\nzeta\r\nAlpha\nbeta";
    f.LoadFromFile(Utf8ToUtf16(path));
    // "Alpha" differs from "alpha" in case only: both stay.
    ASSERT_EQ(f.Items.size(), 4u);
    EXPECT_EQ(f.Items[2], u"beta");
    EXPECT_EQ(f.Items[3], u"zeta");
    EXPECT_TRUE(f.DelAllBtn->Enabled());
    Answer() = mrYes;
    f.DelAllBtnClick();
    EXPECT_TRUE(f.Items.empty());
    EXPECT_FALSE(f.DelAllBtn->Enabled());
    // Saved and read back.
    f.LoadLines({u"one", u"two"});
    ASSERT_TRUE(f.SaveToFile(Utf8ToUtf16(home + "/out.txt")));
    std::vector<std::u16string> lines;
    ASSERT_TRUE(ReadTextLines(Utf8ToUtf16(home + "/out.txt"), lines));
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(SmallDialogsTest, PredefinedListOffersOnlyWhatIsNotListed)
{
    const std::vector<std::u16string> fonts = {u"Arial", u"Courier New", u"Verdana"};
    TStrLstEditForm f(nullptr, {u"Arial"}, &fonts, u"Favorite Fonts", u"&Favorite Fonts:", 212100, true);
    EXPECT_FALSE(f.StrEdt->Visible());
    EXPECT_TRUE(f.PredefCmbBx->Visible());
    f.PredefCmbBx->SetItemIndex(0);
    f.UpdateControls();
    EXPECT_FALSE(f.AddBtn->Enabled());
    f.PredefCmbBx->SetItemIndex(2);
    f.UpdateControls();
    f.AddBtnClick();
    EXPECT_EQ(f.Items, (std::vector<std::u16string>{u"Arial", u"Verdana"}));
}

// ---------------------------------------------------------------------------
// Language chooser

TEST_F(SmallDialogsTest, LanguageChooserAnswersOnlyForAChange)
{
    GetLangManager().ClearHistory();
    GetLangManager().AddToHistory(1031);
    zrv::test::WhenShown<TChooseLangForm>(
        [](TChooseLangForm* f) { zrv::test::Later(f, [f] { f->Buttons()->OkButton->Click(); }); });
    int32_t language = 1031;
    EXPECT_FALSE(ChooseLanguageDialog(language, 0, u"Language", 16000));
    EXPECT_TRUE(ChooseLanguageDialog(language, lcOkEvenUnchanged, u"Language", 16000));
    EXPECT_EQ(language, 1031);
    // Another choice goes first in the history, above its line.
    zrv::test::WhenShown<TChooseLangForm>([](TChooseLangForm* f) {
        zrv::test::Later(f, [f] {
            for (size_t i = 0; i < f->Items.size(); ++i)
                if (f->Items[i].Id == 1036)
                    f->LangLstBx->SetItemIndex(int(i));
            f->Buttons()->OkButton->Click();
        });
    });
    EXPECT_TRUE(ChooseLanguageDialog(language, lcWithNone, u"Language", 16000));
    EXPECT_EQ(language, 1036);
    zrv::test::EndWhenShown();
    TChooseLangForm f(nullptr, language, lcWithNone, u"Language", 16000);
    ASSERT_GE(f.Items.size(), 3u);
    EXPECT_EQ(f.Items[0].Id, 1036);
    EXPECT_EQ(f.HistoryLength, 2u);
    EXPECT_EQ(f.Items[2].Id, 1024);
    EXPECT_EQ(f.ChosenId(), 1036);
}

}

namespace {

using zrv::test::TPixelCanvas;

// A language entry shows the spell-check glyph before its name when the
// language can be checked, and the last history entry a line above its
// bottom row.
TEST_F(SmallDialogsTest, LanguageEntriesShowTheSpellCheckGlyphAndTheHistoryLine)
{
    ASSERT_TRUE(SharedGlyphStrip() || LoadSharedGlyphs());
    const auto saved = AppDialogHooks().HasSpellchecker;
    struct TCase {
        const char* Name;
        bool Checkable, Separator;
    };
    const TCase cases[] = {{"plain", false, false}, {"checkable", true, false}, {"last of the history", false, true}};
    int plainRight = -1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        AppDialogHooks().HasSpellchecker = c.Checkable ? [](int32_t l) { return l == 1033; } : [](int32_t) { return false; };
        TPixelCanvas canvas(240, 22);
        DrawLanguageItem(1033, canvas.dc, RECT{0, 0, 240, 22}, false, c.Separator);
        int left = -1, right = -1;
        for (int x = 0; x < canvas.w; ++x)
            for (int y = 2; y < canvas.h - 5; ++y)
                if (canvas.Ink(x, y)) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
        ASSERT_GE(left, 3) << "three pixels before the first ink";
        if (!c.Checkable && !c.Separator)
            plainRight = right;
        if (c.Checkable) {
            EXPECT_LE(left, 5) << "the glyph, at three pixels";
            EXPECT_GT(right, plainRight + 10) << "the name moves past the glyph";
        }
        EXPECT_EQ(canvas.Ink(canvas.w - 1, canvas.h - 4), c.Separator);
        EXPECT_FALSE(canvas.Ink(canvas.w - 1, canvas.h - 1)) << "the bottom row is background";
    }
    AppDialogHooks().HasSpellchecker = saved;
}

}
