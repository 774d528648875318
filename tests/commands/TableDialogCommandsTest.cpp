// The table commands with their real dialogs, answered through the
// dialogs' hook: the separator offered, the sizes remembered, the column
// limit of Split Cells and whole rows deleted without a question.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "commands/EditBand.h"
#include "commands/TableDialogs.h"
#include "dialogs/HRDialog.h"
#include "dialogs/TableDialogs.h"
#include "dialogs/TableProps.h"
#include "dialogs/TablePropsModel.h"
#include "document/Shapes.h"
#include "foundation/ColorPal.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "document/Par.h"
#include "editing/Paste.h"
#include "formats/markup/DOCX.h"
#include "formats/native/DocIO.h"
#include "platform/Unicode.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/TestSupport.h"
#include "document/Undo.h"
#include "tests/commands/ObjectBandFixture.h"
#include "tests/foundation/Later.h"

namespace {

using namespace zrv::test;

// The table commands with the real dialogs, answered through their hook.
class TableDialogCommandsTest : public ObjectBandTest {
protected:
    // The base set-up runs first, then the commands and dialogs are registered, so a test body can
    // run a table command straight away. What is changed here is undone in reverse in TearDown.
    void SetUp() override
    {
        ObjectBandTest::SetUp();
        // 3590 is an edit-band id, and pastes its line.
        InstallEditBand();
        RegisterPasteOperations();
        InstallTableDialogs();
        // Points show every twip value here exactly.
        savedUnit = MeasurementUnit;
        // The unit is a global that outlives the test, so its old value is saved before this line
        // and put back in TearDown.
        MeasurementUnit = muPoints;
    }
    void TearDown() override
    {
        // A test may leave its dialog answer in place, so it is ended here before the unit and the
        // base fixture go.
        zrv::test::EndWhenShown();
        MeasurementUnit = savedUnit;
        ObjectBandTest::TearDown();
    }
    int32_t savedUnit = 0;
    // The first table's rows as the dialog sees them, and its texts.
    static std::string Snapshot(TDoc& doc)
    {
        // The document must hold a table, for the loop below stops at ParCount when it finds none.
        // GetTableRows then fills the list and the range, and the model is built over both, the
        // same way the tests read rows back.
        TList list;
        TDocRange range{};
        int32_t first = 0;
        while (first < doc.ParCount() && !ParInTable(doc, first))
            ++first;
        GetTableRows(doc, first, list, range);
        TTablePropsModel m(&doc, list, range);
        std::string out;
        // Each row gives its six row values, then right edge, shading and border style for each
        // cell, then a semicolon. The string is meant for comparing two states of one document for
        // equality, not for reading.
        for (int r = 0; r < m.RowCount(); ++r) {
            for (TRowField f : {rfAlignment, rfLeft, rfHeight, rfPreferredWidth, rfPadLeft, rfShading})
                out += std::to_string(m.Row(r, f)) + ",";
            // The cell count is asked for each row, so rows of different lengths work. Of the
            // borders, the style of border 0 is what enters the string.
            for (int c = 0; c < m.Row(r, rfCellCount); ++c)
                out += std::to_string(m.CellRight({r, c})) + "/" + std::to_string(m.Cell({r, c}, cfShading)) + "/" +
                       std::to_string(m.CellBorder({r, c}, 0).Style) + ",";
            out += ";";
        }
        // The cell texts follow the formatting, each closed by a bar: a table "a|b;c|d" adds
        // "a|b|c|d|".
        for (const auto& row : Grid(doc))
            for (const std::string& cell : row)
                out += cell + "|";
        return out;
    }
    // The next table dialog: act on it, then OK.
    template <class TForm>
    static void Answer(std::function<void(TForm&)> act)
    {
        // Answer returns before the command opens its dialog, so act is captured by value here and
        // again in the inner lambda. Variables that act itself holds by reference must live until
        // Run has returned. A dialog of another class fails the cast, and the assertion leaves the
        // lambda without answering it.
        zrv::test::WhenShown<TFormatDlgForm>([act](TFormatDlgForm* form) {
            auto* f = dynamic_cast<TForm*>(form);
            ASSERT_NE(f, nullptr);
            // The work is put off with Later instead of being done inside the hook, so that the
            // hook has returned before OK is clicked.
            zrv::test::Later(f, [f, act] {
                act(*f);
                f->Buttons()->OkButton->Click();
            });
        });
    }
};

// The three paragraphs hold two, one and two commas, so no comma count is common to them. The
// selection ends at offset 0 of paragraph 3, which keeps "end" out of the table.
TEST_F(TableDialogCommandsTest, ConvertTextWithCommasChosenByHand)
{
    TDoc* doc = Open("\\pard a,b,c\\par d,e\\par f,g,h\\par end\\par ");
    Select(*doc, 0, 0, 3, 0);
    // Starting from true makes the check below fail as well when no dialog appears.
    bool detected = true;
    Answer<TInsTableForm>([&detected](TInsTableForm& f) {
        detected = !f.ParRadBtn->Checked();
        f.CommaRadBtn->SetChecked(true);
    });
    Run(15900);
    EXPECT_FALSE(detected) << "the comma counts differ: paragraph marks are offered";
    // The table gets two columns, and what follows the first comma stays together in the last
    // cell: "a,b,c" becomes "a" and "b,c".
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
    // With a bare caret the command inserts an empty table of the size typed in; the same command
    // converted the selected text in the test above.
    Run(15900);
    ASSERT_EQ(Grid(*doc).size(), 4u);
    EXPECT_EQ(Grid(*doc)[0].size(), 3u);
    // OK writes the size into the live options, columns in TblData[0] and rows in InsTableRows.
    EXPECT_EQ(LiveOptions().General->TblData[0], 3);
    EXPECT_EQ(LiveOptions().General->InsTableRows, 4);

    Caret(*doc, CellPar(*doc, 0, 0));
    Answer<TSplitCellsForm>([](TSplitCellsForm& f) {
        f.ColEdt->SetText(u"1");
        f.RowEdt->SetText(u"1");
    });
    Run(16111);
    // The one step counted is the insertion of the table, so confirming 1 x 1 has added none.
    EXPECT_EQ(HistoryCount(doc), 1) << "1 x 1 splits nothing";
    int32_t offered = 0;
    // This answer reads the offered value and types nothing, but Answer still clicks OK, so the
    // split is carried out with what the dialog offered.
    Answer<TSplitCellsForm>([&offered](TSplitCellsForm& f) { offered = f.ColEdt->Value(); });
    Run(16111);
    EXPECT_EQ(offered, 2);
    // One cell of the first row became two, which takes the row from 3 cells to 4.
    EXPECT_EQ(Grid(*doc)[0].size(), 4u);
}

TEST_F(TableDialogCommandsTest, SplitCellsRefusesSixtyFourCellsAndWholeRowsDeleteWithoutAsking)
{
    std::string row;
    for (int i = 0; i < 60; ++i)
        row += (i ? "|" : "") + std::to_string(i);
    TDoc* doc = OpenTable(row);
    // Cells 0 and 1 are selected. Splitting both in three leaves the 58 others and adds 6, which
    // makes 64.
    Select(*doc, CellPar(*doc, 0, 0), 0, CellPar(*doc, 0, 1), 1);
    bool refused = false;
    // Answer does not serve here because it ends with OK. A refused OK leaves the dialog open, so
    // this hook has to close it with Cancel or Run would not return.
    zrv::test::WhenShown<TFormatDlgForm>([&refused](TFormatDlgForm* form) {
        auto* f = dynamic_cast<TSplitCellsForm*>(form);
        ASSERT_NE(f, nullptr);
        zrv::test::Later(f, [f, &refused] {
            f->ColEdt->SetText(u"3");
            f->Buttons()->OkButton->Click();
            // The result must be read between the two clicks: mrNone shows that OK did not close
            // the form, and Cancel then sets a result of its own.
            refused = f->ModalResult == mrNone;
            f->Buttons()->CancelButton->Click();
        });
    });
    Run(16111);
    EXPECT_TRUE(refused);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "This operation would exceed the maximum number of columns in a table row."});
    EXPECT_EQ(HistoryCount(doc), 0);

    TDoc* rows = OpenTable("a|b;c|d");
    // The first row over its row end.
    Select(*rows, CellPar(*rows, 0, 0), 0, CellPar(*rows, 0, 1) + 1, 1);
    bool asked = false;
    // No dialog is expected. Should one come up, it is noted and cancelled at once, so the test
    // fails at the check instead of waiting for an answer.
    zrv::test::WhenShown<TFormatDlgForm>([&asked](TFormatDlgForm* f) {
        asked = true;
        f->ModalResult = mrCancel;
    });
    Run(16150);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Grid(*rows), (TGrid{{"c", "d"}}));
}


TEST_F(TableDialogCommandsTest, TablePropertiesIsOneStepOverTheWholeTableAndCancelChangesNothing)
{
    TDoc* doc = OpenTable("a|b|c;d|e|f;g|h|i");
    Caret(*doc, CellPar(*doc, 1, 1));
    // The state is taken before the first dialog and serves twice, after Cancel and after undo.
    const std::string before = Snapshot(*doc);
    int rows = 0;
    zrv::test::WhenShown<TTablePropsForm>([&rows](TTablePropsForm* f) {
        rows = f->Model.RowCount();
        zrv::test::Later(f, [f] {
            // A real change is made before Cancel, otherwise an unchanged document would prove
            // nothing about cancelling.
            f->TableRAlignRadBtn->SetChecked(true);
            f->Buttons()->CancelButton->Click();
        });
    });
    Run(16000);
    EXPECT_EQ(rows, 3) << "every row, not only the caret's";
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_EQ(Snapshot(*doc), before);

    zrv::test::WhenShown<TTablePropsForm>([](TTablePropsForm* f) {
        zrv::test::Later(f, [f] {
            f->TableRAlignRadBtn->SetChecked(true);
            f->RowHeightChkBx->SetState(cbChecked);
            // 400 twips are 20 points, at 20 twips to the point.
            f->RowHeightEdt->SetTwips(400);
            f->Buttons()->OkButton->Click();
        });
    });
    Run(16000);
    zrv::test::EndWhenShown();
    EXPECT_EQ(HistoryCount(doc), 1) << "one step";
    TList list;
    TDocRange range{};
    // The rows are collected afresh and put into a new model, so the checks read the document and
    // not the dialog's own model.
    GetTableRows(*doc, CellPar(*doc, 0, 0), list, range);
    TTablePropsModel after(doc, list, range);
    // The alignment reaches all three rows although the caret is in the middle one, whereas the
    // height below changes row 1 and leaves row 0 at 0.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(after.Row(r, rfAlignment), 2) << r;
    EXPECT_EQ(after.Row(1, rfHeight), 400) << "the caret's row";
    EXPECT_EQ(after.Row(0, rfHeight), 0);
    // A single undo step must bring back both the alignment and the height, which the snapshot
    // contains.
    UndoStep(doc, true);
    EXPECT_EQ(Snapshot(*doc), before);
}

TEST_F(TableDialogCommandsTest, InsertHorizontalLineAsksUnlessTheOptionSaysNot)
{
    TGeneralOptions& g = *LiveOptions().General;
    // The flag is cleared so that the dialog comes up, and HRProps gets a width of 500 that the
    // dialog can be recognised by.
    g.Flags &= ~uint32_t(goInsertLinesWithoutDialog);
    g.HRProps = "{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn pctHR}{\\sv 500}}";
    TDoc* doc = Open("\\pard text\\par ");
    Caret(*doc, 0, 2);
    int32_t shown = -1;
    zrv::test::WhenShown<THRForm>([&shown](THRForm* f) {
        shown = f->Props.GetValue(spPctHR);
        zrv::test::Later(f, [f] { f->Buttons()->OkButton->Click(); });
    });
    Run(3590);
    EXPECT_EQ(shown, 500) << "the default formatting";
    EXPECT_EQ(HistoryCount(doc), 1);
    // The line stands in a paragraph of its own between the two halves.
    std::vector<std::string> texts;
    int objects = 0;
    // Objects are counted in the raw paragraph text, because ParText is expected to give an empty
    // string for the paragraph of the line. Each GetText is paired with a ReleaseText.
    for (int32_t p = 0; p < doc->ParCount(); ++p) {
        texts.push_back(ParText(*doc, p));
        const char16_t* t = doc->Par(p)->GetText();
        for (int i = 0; i < doc->Par(p)->Length; ++i)
            objects += t[i] == chObject;
        doc->Par(p)->ReleaseText();
    }
    EXPECT_EQ(objects, 1);
    // This guards the two index accesses that follow. The second half, "xt", is searched for
    // instead of being expected at a fixed index.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "te");
    EXPECT_EQ(texts[1], "");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "xt"), texts.end());
    // With the option on no dialog is shown.
    g.Flags |= goInsertLinesWithoutDialog;
    // The hook set above is still in place, so a dialog would overwrite this -1 with the width it
    // shows.
    shown = -1;
    Caret(*doc, doc->ParCount() - 1, 0);
    Run(3590);
    zrv::test::EndWhenShown();
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(HistoryCount(doc), 2);
}

TEST_F(TableDialogCommandsTest, OutsideBordersAndAShadedCellReachTheOfficeSuite)
{
    if (!HaveProgram("soffice"))
        GTEST_SKIP() << "soffice not installed: the borders are not checked against the office suite";
    RegisterDocxWriter();
    TDoc* doc = OpenTable("a|b|c;d|e|f;g|h|i");
    Caret(*doc, CellPar(*doc, 1, 1));
    zrv::test::WhenShown<TTablePropsForm>([](TTablePropsForm* f) {
        zrv::test::Later(f, [f] {
            // The order matters: the range is chosen before the presets are clicked, and the width
            // before the preset that draws with it. ControlChange is called by hand after a
            // control is set from code, to pass the new value to the form.
            f->BorderCmbBx->SetItemIndex(f->BorderCmbBx->Count() - 1); // whole table
            f->ControlChange(f->BorderCmbBx);
            f->PresetBorderClick(0);
            f->BorderControls.WidthList->SetItemIndex(3); // 1 pt
            f->PresetBorderClick(2);              // outside borders
            f->ShadingCmbBx->SetItemIndex(0);     // the current cell
            f->ControlChange(f->ShadingCmbBx);
            // The colour is stored with red in the lowest byte, so 0x0000FF is red and is looked
            // for as #ff0000 in the converted files.
            f->ShadingColorCmbBx->SetColor32(0x0000FF);
            f->ControlChange(f->ShadingColorCmbBx);
            f->Buttons()->OkButton->Click();
        });
    });
    Run(16000);
    zrv::test::EndWhenShown();
    ASSERT_EQ(HistoryCount(doc), 1);
    const std::string dir = zrv::test::ScratchDir();
    // The same document is written once as RTF and once as DOCX, so both writers are checked
    // against the same expectations. The handle is closed after each save, before another program
    // opens the file.
    for (auto [name, format] : {std::pair{"/rtf.rtf", dfmtRtf}, std::pair{"/docx.docx", dfmtDocx}}) {
        doc->FileName = zrv::platform::Utf8ToUtf16(dir + name);
        TDocSavingOptions o;
        o.Format = format;
        GetMainTextRange(doc, o.Range);
        ASSERT_EQ(doc->SaveToFile(o), 0) << name;
        doc->CloseFileHandle();
    }
    // A profile inside the scratch folder keeps the run apart from the user's settings and from an
    // instance already running. The fodt format is a single plain XML file, which can be searched
    // as text.
    const std::string command = "soffice --headless -env:UserInstallation=file://" + dir +
                                "/profile --convert-to fodt --outdir '" + dir + "/out' '" + dir + "/rtf.rtf' '" + dir +
                                "/docx.docx' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* out : {"/out/rtf.fodt", "/out/docx.fodt"}) {
        const std::string xml = zrv::test::ReadBytes(dir + out);
        ASSERT_FALSE(xml.empty()) << out;
        // The shaded middle cell, and solid outer lines with cells inside that have none.
        EXPECT_NE(xml.find("fo:background-color=\"#ff0000\""), std::string::npos) << out;
        // Equal borders may be written as one fo:border attribute and differing ones side by side,
        // so either form counts.
        EXPECT_TRUE(std::regex_search(xml, std::regex("fo:border-left=\"[^\"]*solid")) ||
                    std::regex_search(xml, std::regex("fo:border=\"[^\"]*solid")))
            << out;
        EXPECT_NE(xml.find("\"none\""), std::string::npos) << out;
    }
}

} // namespace
