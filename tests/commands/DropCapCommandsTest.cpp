// The drop-cap commands: Insert drop cap through the dialog slot with the
// remembered settings, format, select and remove on the Drop Cap bar.
#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/EditBand.h"
#include "commands/ObjectBand.h"
#include "commands/ObjectBandHooks.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/DropCaps.h"
#include "foundation/Options.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

// Hooks and general options belong to the whole program, so the fixture saves copies before each
// test and puts them back afterwards; a test may change either without affecting the next.
class DropCapCommandsTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterDropCapOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        savedObjectHooks = ObjectBandHooks();
        // Starting from empty hooks means there is no dialog until a test calls InstallDialog,
        // which is the state the "not available" test relies on.
        ObjectBandHooks() = TObjectBandHooks{};
        // Copies the options themselves, not the pointer, so TearDown can write the old values
        // back through the same pointer.
        savedGeneral = *LiveOptions().General;
        InstallObjectBand();
        InstallEditBand();
    }
    void TearDown() override
    {
        ObjectBandHooks() = savedObjectHooks;
        *LiveOptions().General = savedGeneral;
        FormatBandFixture::TearDown();
    }
    // Sets the caret, the anchor and an empty range to one position, so the three agree and
    // nothing counts as selected.
    static void Caret(TDoc& doc, int32_t par, int32_t offset = 0)
    {
        TDocPos p{};
        SetDocPos(par, offset, p);
        doc.Caret = p;
        doc.SelAnchor = p;
        SelectionOf(doc).SetSingleRange(par, offset, par, offset);
    }
    static TField* CapOf(TDoc& doc, int32_t par)
    {
        // The index is rebuilt before each lookup, so the answer follows the fields as the last
        // command or undo left them.
        RebuildFieldIndex(doc);
        return DropCapOfParagraph(doc, par);
    }
    // What the dialog was shown and what it answers.
    struct TDialog {
        TDropCapSettings Shown;
        std::u16string ShownFont, Sample;
        uint8_t Position = 1, Lines = 2;
        std::u16string Font;
        int Calls = 0;
    };
    // The hook lambda captures nothing, so it shares its record with the test through this one
    // static object.
    static TDialog& Dialog()
    {
        static TDialog d;
        return d;
    }
    static void InstallDialog()
    {
        Dialog() = TDialog{};
        ObjectBandHooks().ShowDropCapDialog = [](TDropCapSettings& r, std::u16string& font, const std::u16string& sample) {
            TDialog& d = Dialog();
            ++d.Calls;
            // The incoming values are copied first, because the answers below overwrite the same
            // structure.
            d.Shown.Position = r.Position;
            d.Shown.Lines = r.Lines;
            d.Shown.Distance = r.Distance;
            d.ShownFont = font;
            d.Sample = sample;
            r.Position = d.Position;
            r.Lines = d.Lines;
            font = d.Font;
            // The dialog is accepted even when Position is 0, so removal comes from the chosen
            // position and not from a cancelled dialog.
            return true;
        };
    }
    TObjectBandHooks savedObjectHooks;
    TGeneralOptions savedGeneral;
};

TEST_F(DropCapCommandsTest, WithoutTheDialogInsertAndFormatSayNotAvailable)
{
    TDoc* doc = Rtf({"Hello world"});
    Caret(*doc, 0, 3);
    Run(3595);
    ExpectNotAvailable(1);
    EXPECT_EQ(CapOf(*doc, 0), nullptr);
    EXPECT_EQ(HistoryCount(doc), 0);
}

TEST_F(DropCapCommandsTest, InsertStartsFromTheRememberedSettingsAndKeepsTheChoice)
{
    InstallDialog();
    // Four remembered lines against the dialog's answer of two: Shown.Lines must be 4, while the
    // cap and the stored option must both become 2.
    LiveOptions().General->DropCapProps[1] = 4;
    LiveOptions().General->DropCapFont = u"";
    TDoc* doc = Rtf({"Hello world", "Second"});
    Caret(*doc, 0, 3);
    Run(3595);
    ASSERT_EQ(Dialog().Calls, 1);
    EXPECT_EQ(Dialog().Shown.Position, 1);
    EXPECT_EQ(Dialog().Shown.Lines, 4);
    EXPECT_EQ(Dialog().Sample, u"Hello world");
    TField* cap = CapOf(*doc, 0);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(static_cast<const TDropCapSettings*>(cap->Object)->Lines, 2);
    EXPECT_EQ(LiveOptions().General->DropCapProps[1], 2) << "the next insert starts from this choice";
    EXPECT_EQ(HistoryCount(doc), 1);

    // Select drop cap: the letter; Drop cap format shows its settings; None removes it.
    Caret(*doc, 0, 6);
    // The caret stands at offset 6, away from the letter, yet the selection must become 0 to 1,
    // just the "H".
    Run(15131);
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).Start.Offset, 0);
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).End.Offset, 1);
    Dialog().Position = 0;
    Run(15130);
    EXPECT_EQ(Dialog().Calls, 2);
    EXPECT_EQ(Dialog().Shown.Lines, 2);
    EXPECT_EQ(Dialog().Sample, u"H");
    EXPECT_EQ(CapOf(*doc, 0), nullptr);
    EXPECT_EQ(HistoryCount(doc), 2);
    // Undoing the removal brings the cap back, which gives the remove command below something to
    // take away.
    UndoStep(doc, true);
    EXPECT_NE(CapOf(*doc, 0), nullptr);
    Caret(*doc, 0, 2);
    Run(15132);
    EXPECT_EQ(CapOf(*doc, 0), nullptr);
    EXPECT_TRUE(Messages().empty());
}

} // namespace
