// Word completion's commands: the selection added to the typed words (864)
// and the options block of the typed-words editor (863).
#include <gtest/gtest.h>

#include "commands/CompletionCommands.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "document/Sections.h"
#include "document/Operations.h"
#include "foundation/Memory.h"
#include "foundation/ValEdit.h"
#include "platform/Unicode.h"
#include "proofing/Completion.h"
#include "services/app/StrListEdit.h"
#include "tests/commands/CommandsTestEnv.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/ShowsWhole.h"
#include "tests/foundation/WhenShown.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;

namespace {

class CompletionCommandsTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        Write("en.zlx", EncodeZlx({"the", "paris", "london", "apple"}, 1033));
        Write("en.ssc", Ssc(1033, {"en.zlx"}, {}));
        doc = NewDocWithoutForm();
        EnsureDefaultSection(*doc);
        doc->CurCharFormat[cpLanguage] = 1033;
        savedEdit = LiveOptions().Edit;
        edit = TEditOptions{};
        LiveOptions().Edit = &edit;
    }
    void TearDown() override
    {
        zrv::test::EndWhenShown();
        LiveOptions().Edit = savedEdit;
        delete doc;
        SpellFolderTest::TearDown();
    }
    // The document holds text; the selection is [from, to) of its paragraph.
    void Select(const std::u16string& text, int32_t from, int32_t to)
    {
        TMemory m;
        m.SetWideText(text);
        PerformOperation(doc, TOpTypeText{.Text = &m});
        SetSelection(*doc, 0, from, 0, to, 0);
    }
    TDoc* doc = nullptr;
    TEditOptions edit;
    TEditOptions* savedEdit = nullptr;
};

TEST_F(CompletionCommandsTest, SelectionGoesIntoTheTypedWords)
{
    TSpellchecker* sc = Checker(1033);
    ASSERT_TRUE(sc);
    struct Case {
        const char16_t* Text;
        const char* Stored;
    };
    const Case cases[] = {
        {u"  new york", "new york"}, // leading spaces dropped, lower case as typed
        {u"APPLE", "apple"},         // a correct lower-case form goes in lower case
        {u"Zorblax", "Zorblax"},     // no such word: as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        Select(c.Text, 0, int32_t(std::u16string(c.Text).size()));
        AddSelectionToVudovUzoz(*doc);
        const int k = sc->Typed.Find(c.Stored);
        ASSERT_GE(k, 0);
        EXPECT_EQ(sc->Typed.Word(size_t(k)), c.Stored);
    }
    // Again: the count rises.
    Select(u"apple", 0, 5);
    AddSelectionToVudovUzoz(*doc);
    EXPECT_EQ(sc->Typed.Object(size_t(sc->Typed.Find("apple"))), 2);
    // A phrase of 63 characters goes in.
    const size_t before = sc->Typed.Count();
    Select(std::u16string(63, u'a'), 0, 63);
    AddSelectionToVudovUzoz(*doc);
    EXPECT_EQ(sc->Typed.Count(), before + 1);
    // One of 64 stops the command (its message box is kept from showing).
    MsgBoxes.Suppressed = true;
    Select(std::u16string(64, u'b'), 0, 64);
    AddSelectionToVudovUzoz(*doc);
    MsgBoxes.Suppressed = false;
    EXPECT_EQ(sc->Typed.Count(), before + 1);
    EXPECT_LT(sc->Typed.Find(std::string(64, 'b')), 0);
}

TEST_F(CompletionCommandsTest, OptionsBlockSwitchesAndCancelRestores)
{
    ASSERT_TRUE(Checker(1033));
    edit.Flags |= eoVudovUzoz;
    edit.SuggAddedLength = 2;
    zrv::test::WhenShown<TStrLstEditForm>([](TStrLstEditForm* f) {
        zrv::test::Later(f, [f] {
            zrv::test::ExpectShowsWhole(f);
            TCheckBox* enable = nullptr;
            std::vector<TControl*> others;
            for (int i = 0; i < f->ControlCount(); ++i) {
                TControl* c = f->Controls(i);
                if (auto* b = dynamic_cast<TCheckBox*>(c)) {
                    if (b->Caption() == u"E&nable Vudov Uzoz")
                        enable = b;
                    else
                        others.push_back(b);
                } else if (dynamic_cast<TValEdit*>(c)) {
                    others.push_back(c);
                }
            }
            ASSERT_NE(enable, nullptr);
            ASSERT_EQ(others.size(), 3u);
            enable->SetChecked(false);
            for (TControl* c : others)
                EXPECT_FALSE(c->Enabled());
            f->Buttons()->CancelButton->Click();
        });
    });
    EditVudovUzozList(*doc);
    EXPECT_TRUE(edit.Flags & eoVudovUzoz);
}

} // namespace
