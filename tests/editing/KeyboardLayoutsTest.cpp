// Text typed in the wrong keyboard layout, converted by its keys into
// another of the session's layouts, with the session's list injected.
#include "editing/Editing.h"
#include "editing/KeyboardLayouts.h"

#include "editing/CaseChange.h"
#include "foundation/Layouts.h"
#include "platform/Unicode.h"
#include "tests/editing/OpsFixture.h"

namespace {

const HKL Us = MakeLayoutHandle(1033), De = MakeLayoutHandle(1031), Ru = MakeLayoutHandle(1049);

class KeyboardLayoutsTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        RegisterCaseOperations();
        saved = EditingServices.ChooseLayouts;
    }
    void TearDown() override
    {
        EditingServices.ChooseLayouts = saved;
        zrv::platform::SetSessionXkbLayouts({});
        zrv::platform::StopKeyboardLayout();
        OpsFixture::TearDown();
    }
    decltype(TEditingServices::ChooseLayouts) saved = nullptr;
};

TEST_F(KeyboardLayoutsTest, TheSelectionIsConvertedByItsKeysAsOneStep)
{
    struct Case {
        const char* name;
        std::vector<std::string> session;
        HKL current;
        TLayoutChoice choice;
        std::u16string text, result;
        HKL after; // the layout typing goes on in
    };
    const std::vector<Case> cases = {
        {"current to the one before it", {"us", "ru"}, Ru, {lcCurrentToPrevious}, u"привет, мир", u"ghbdtn? vbh", Us},
        {"the first wraps to the last", {"us", "ru"}, Us, {lcCurrentToPrevious}, u"ghbdtn", u"привет", Ru},
        {"explicit indexes", {"de", "us", "ru"}, Us, {lcExplicit, 0, 1}, u"Zeit", u"Yeit", Us},
        {"a layout without a known key map leaves the text", {"us", "gb"}, MakeLayoutHandle(2057),
         {lcCurrentToPrevious}, u"text", u"text", Us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        zrv::platform::SetSessionXkbLayouts(c.session);
        zrv::platform::StopKeyboardLayout();
        ActivateKeyboardLayout(c.current, 0);
        ASSERT_EQ(GetKeyboardLayout(0), c.current);
        Build({c.text, u"next"});
        Select(0, 0, 0, int32_t(c.text.size()));
        const auto before = State();
        RunChangeCase(*doc, ccLayout, ccReselect, c.choice);
        EXPECT_EQ(Text(0), c.result);
        EXPECT_EQ(Text(1), u"next");
        EXPECT_EQ(GetKeyboardLayout(0), c.after);
        ExpectOneStepRestoring(before, 0);
    }
}

TEST_F(KeyboardLayoutsTest, TheTextTakesTheDestinationLanguageAndKeepsItsFormatting)
{
    zrv::platform::SetSessionXkbLayouts({"ru", "us"});
    zrv::platform::StopKeyboardLayout();
    ActivateKeyboardLayout(Us, 0);
    TPar* p = AddPar(u"");
    p->Content.Clear();
    p->AppendText(u"gh");
    p->AppendCode(cpBold, 1);
    p->AppendText(u"bdtn");
    p->AppendCode(cpBold, 0);
    p->AppendCode(icSpecial, scParMark);
    p->Normalize();
    Select(0, 0, 0, 6);
    RunChangeCase(*doc, ccLayout, ccReselect, {lcCurrentToPrevious});
    EXPECT_EQ(Text(0), u"привет");
    const auto bold = zrv::test::CharAttrs(*doc->Par(0), cpBold);
    EXPECT_NE(bold[1], 1);
    EXPECT_EQ(bold[2], 1);
    EXPECT_EQ(bold[5], 1);
    const auto language = zrv::test::CharAttrs(*doc->Par(0), cpLanguage);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(language[i], 1049) << i;
}

TEST_F(KeyboardLayoutsTest, OneLayoutOrACancelledDialogChangesNothing)
{
    zrv::platform::SetSessionXkbLayouts({"us"});
    Build({u"ghbdtn"});
    Select(0, 0, 0, 6);
    RunChangeCase(*doc, ccLayout, ccReselect, {lcCurrentToPrevious});
    EXPECT_EQ(Text(0), u"ghbdtn");
    EXPECT_EQ(HistoryCount(doc), 0) << "no undo record";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0],
              "The \"convert between keyboard layouts\" operation requires at least two keyboard layouts to be "
              "installed.");

    // With two layouts, the dialog of choice 1 is asked and can say no.
    zrv::platform::SetSessionXkbLayouts({"us", "ru"});
    static int asked = 0;
    EditingServices.ChooseLayouts = [](const std::vector<HKL>&, int32_t&, int32_t&) {
        ++asked;
        return false;
    };
    RunChangeCase(*doc, ccLayout, ccReselect, {lcFromTypingLanguage});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Text(0), u"ghbdtn");
    EXPECT_EQ(HistoryCount(doc), 0);
}

TEST_F(KeyboardLayoutsTest, TheDialogStartsFromTheTypingLanguagesLayout)
{
    zrv::platform::SetSessionXkbLayouts({"de", "us", "ru"});
    zrv::platform::StopKeyboardLayout();
    ActivateKeyboardLayout(De, 0);
    Build({u"ghbdtn"});
    Select(0, 0, 0, 6);
    doc->FormatAtCaret[cpLanguage] = 1033;
    static int32_t offeredSource = -1, offeredDest = -1;
    EditingServices.ChooseLayouts = [](const std::vector<HKL>&, int32_t& source, int32_t& dest) {
        offeredSource = source;
        offeredDest = dest;
        dest = 2;
        return true;
    };
    RunChangeCase(*doc, ccLayout, ccReselect, {lcFromTypingLanguage});
    EXPECT_EQ(offeredSource, 1) << "the layout of the typing language";
    EXPECT_EQ(offeredDest, 0) << "the one before it";
    EXPECT_EQ(Text(0), u"привет") << "the pair the dialog gave";
    EXPECT_EQ(GetKeyboardLayout(0), Ru);
}

} // namespace
