// The table commands with their real dialogs, answered through the
// dialogs' hook: the separator offered, the sizes remembered, the column
// limit of Split Cells and whole rows deleted without a question.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/TableDialogs.h"
#include "dialogs/TableDialogs.h"
#include "document/Undo.h"
#include "tests/commands/ObjectBandFixture.h"
#include "tests/foundation/Later.h"

namespace {

using namespace zrv::test;

// The table commands with the real dialogs, answered through their hook.
class TableDialogCommandsTest : public ObjectBandTest {
protected:
    void SetUp() override
    {
        ObjectBandTest::SetUp();
        InstallTableDialogs();
    }
    void TearDown() override
    {
        TableDialogShown = nullptr;
        ObjectBandTest::TearDown();
    }
    // The next table dialog: act on it, then OK.
    template <class TForm>
    static void Answer(std::function<void(TForm&)> act)
    {
        TableDialogShown = [act](TFormatDlgForm* form) {
            auto* f = dynamic_cast<TForm*>(form);
            ASSERT_NE(f, nullptr);
            zrv::test::Later(f, [f, act] {
                act(*f);
                f->Buttons()->OkButton->Click();
            });
        };
    }
};

TEST_F(TableDialogCommandsTest, ConvertTextWithCommasChosenByHand)
{
    TDoc* doc = Open("\\pard a,b,c\\par d,e\\par f,g,h\\par end\\par ");
    Select(*doc, 0, 0, 3, 0);
    bool detected = true;
    Answer<TInsTableForm>([&detected](TInsTableForm& f) {
        detected = !f.ParRadBtn->Checked();
        f.CommaRadBtn->SetChecked(true);
    });
    Run(15900);
    EXPECT_FALSE(detected) << "the comma counts differ: paragraph marks are offered";
    EXPECT_EQ(Grid(*doc), (TGrid{{"a", "b,c"}, {"d", "e"}, {"f", "g,h"}}));
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(TableDialogCommandsTest, InsertTableRemembersItsSizeAndSplitOneByOneOffersTwoColumns)
{
    TDoc* doc = Open("\\pard text\\par ");
    Caret(*doc, 0, 4);
    Answer<TInsTableForm>([](TInsTableForm& f) {
        f.ColEdt->SetText(u"3");
        f.RowEdt->SetText(u"4");
    });
    Run(15900);
    ASSERT_EQ(Grid(*doc).size(), 4u);
    EXPECT_EQ(Grid(*doc)[0].size(), 3u);
    EXPECT_EQ(LiveOptions().General->TblData[0], 3);
    EXPECT_EQ(LiveOptions().General->InsTableRows, 4);

    Caret(*doc, CellPar(*doc, 0, 0));
    Answer<TSplitCellsForm>([](TSplitCellsForm& f) {
        f.ColEdt->SetText(u"1");
        f.RowEdt->SetText(u"1");
    });
    Run(16111);
    EXPECT_EQ(HistoryCount(doc), 1) << "1 x 1 splits nothing";
    int32_t offered = 0;
    Answer<TSplitCellsForm>([&offered](TSplitCellsForm& f) { offered = f.ColEdt->Value(); });
    Run(16111);
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(Grid(*doc)[0].size(), 4u);
}

TEST_F(TableDialogCommandsTest, SplitCellsRefusesSixtyFourCellsAndWholeRowsDeleteWithoutAsking)
{
    std::string row;
    for (int i = 0; i < 60; ++i)
        row += (i ? "|" : "") + std::to_string(i);
    TDoc* doc = OpenTable(row);
    Select(*doc, CellPar(*doc, 0, 0), 0, CellPar(*doc, 0, 1), 1);
    bool refused = false;
    TableDialogShown = [&refused](TFormatDlgForm* form) {
        auto* f = dynamic_cast<TSplitCellsForm*>(form);
        ASSERT_NE(f, nullptr);
        zrv::test::Later(f, [f, &refused] {
            f->ColEdt->SetText(u"3");
            f->Buttons()->OkButton->Click();
            refused = f->ModalResult == mrNone;
            f->Buttons()->CancelButton->Click();
        });
    };
    Run(16111);
    EXPECT_TRUE(refused);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "This operation would exceed the maximum number of columns in a table row."});
    EXPECT_EQ(HistoryCount(doc), 0);

    TDoc* rows = OpenTable("a|b;c|d");
    // The first row over its row end.
    Select(*rows, CellPar(*rows, 0, 0), 0, CellPar(*rows, 0, 1) + 1, 1);
    bool asked = false;
    TableDialogShown = [&asked](TFormatDlgForm* f) {
        asked = true;
        f->ModalResult = mrCancel;
    };
    Run(16150);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Grid(*rows), (TGrid{{"c", "d"}}));
}


} // namespace
