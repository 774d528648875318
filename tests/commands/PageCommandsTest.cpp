// Page settings (260) and the orientation switch (265): the part of the
// document they change, the merged record the dialog is shown, one undo step.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Sections.h"
#include "foundation/Lists.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

// Two sections: portrait with a 1-inch left margin, then landscape with 2 inches.
const char* const TwoSections =
    "{\\rtf1\\ansi \\sectd\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margtsxn1000\\pard One\\par\\pard Two\\sect"
    "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn2880\\margtsxn1000\\pard Three\\par\\pard Four\\par}";
// The left margin is given for the second section alone. Paragraphs 0 and 1 belong to the first
// section and 2 and 3 to the second, which is what the paragraph numbers in the test cases rely
// on.
const char* const TwoPortraitSections =
    "{\\rtf1\\ansi \\sectd\\pgwsxn12240\\pghsxn15840\\pard One\\par\\pard Two\\sect"
    "\\sectd\\pgwsxn12240\\pghsxn15840\\marglsxn2880\\pard Three\\par\\pard Four\\par}";
// Without \sectd the document still has one section, and the orientation test needs it to start as
// portrait.
const char* const OneSection = "{\\rtf1\\ansi \\pard One\\par\\pard Two\\par\\pard Three\\par}";

class PageCommandsTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        // This static method hides the base's, and gtest calls just the one it finds on the test
        // class, so the base setup has to be called by name.
        FormatBandFixture::SetUpTestSuite();
        RegisterSectionOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        // The hooks are global: they are saved before being emptied, so each test starts with no
        // dialog installed and a lambda set by a test does not outlive it.
        savedFile = FileBandHooks();
        FileBandHooks() = TFileBandHooks{};
        RegisterBandExecutor(TCommandBand::File, ExecuteFileCommand);
    }
    void TearDown() override
    {
        FileBandHooks() = savedFile;
        FormatBandFixture::TearDown();
    }
    // Section ranges are refreshed before the lookup because an edit may have left them stale. The
    // reference points into the document, so a value needed after a command must be copied first.
    static const TSection& Section(TDoc& doc, int i)
    {
        UpdateSectionRanges(doc);
        return *doc.Sections->Obj<TSection>(i);
    }
    // Equal ends give a caret alone. The caret goes to the second end, which decides the result
    // when the selected sections differ.
    static void Select(TDoc& doc, int32_t p0, int32_t o0, int32_t p1, int32_t o1)
    {
        SelectionOf(doc).SetSingleRange(p0, o0, p1, o1);
        SetDocPos(p1, o1, doc.Caret);
    }
    // Calls, Setup and ApplyTo record what the dialog was given; Ok and Choose are its answer, set
    // by the test beforehand. ApplyTo starts at -1 to show that no call has filled it.
    struct TShown {
        int Calls = 0;
        TPageSetup Setup{};
        int ApplyTo = -1;
        bool Ok = true;
        int Choose = atWholeDocument;
    };
    static TShown& Shown()
    {
        static TShown s;
        return s;
    }
    TFileBandHooks savedFile;
};

TEST_F(PageCommandsTest, OrientationTurnsTheCaretsSectionOrTheSelectedOnes)
{
    struct Case {
        const char* what;
        const char* rtf;
        int32_t p0, o0, p1, o1;
        int sections;
        // Expected flag per section; the second entry is not read when there is one section.
        uint8_t landscape[2];
    } cases[] = {
        {"one section, caret mid-document: the whole document", OneSection, 1, 2, 1, 2, 1, {1, 0}},
        {"caret in the first of two sections", TwoPortraitSections, 0, 1, 0, 1, 2, {1, 0}},
        {"caret in the second section", TwoPortraitSections, 2, 1, 2, 1, 2, {0, 1}},
        {"selection over both sections", TwoPortraitSections, 0, 1, 3, 2, 2, {1, 1}},
        {"mixed sections follow the caret's", TwoSections, 0, 1, 3, 2, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(c.rtf);
        Select(*doc, c.p0, c.o0, c.p1, c.o1);
        // Copied by value, since the command changes the section's own record.
        const TPageSetup before = Section(*doc, 0).PageSetup;
        const int history = HistoryCount(doc);
        ExecuteCommand(cmChangePageOrientation);
        ASSERT_EQ(doc->Sections->Count(), c.sections) << "no section break is added";
        EXPECT_EQ(HistoryCount(doc), history + 1);
        for (int i = 0; i < c.sections; ++i) {
            SCOPED_TRACE(i);
            const TPageSetup& p = Section(*doc, i).PageSetup;
            EXPECT_EQ(p.Landscape, c.landscape[i]);
            // Turning 12240 x 15840 must give 15840 x 12240, so the flag and the sizes have to
            // agree in both directions.
            EXPECT_EQ(p.Landscape != 0, p.Width > p.Height) << "the sheet turns with it";
        }
        EXPECT_EQ(Section(*doc, 0).PageSetup.LeftMargin, before.LeftMargin) << "only the orientation is given";
        UndoStep(doc, true);
        EXPECT_EQ(Section(*doc, 0).PageSetup.Landscape, before.Landscape);
        // gtest sets up once per test, so each case renews the fixture by hand. The last SetUp is
        // matched by gtest's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(PageCommandsTest, PageSettingsShowTheMergedSetupAndApplyTheChosenPart)
{
    TDoc* doc = OpenRtf(TwoSections);
    ExecuteCommand(cmPageSettings);
    ExpectNotAvailable(1);

    // The values are recorded before the margin is overwritten. The edit is made even when the
    // answer is Cancel, so the test can tell that it is dropped.
    FileBandHooks().RunPageFormatDialog = [](TDoc&, TPageSetup& setup, int& applyTo) {
        TShown& s = Shown();
        ++s.Calls;
        s.Setup = setup;
        s.ApplyTo = applyTo;
        setup.TopMargin = 2000;
        applyTo = s.Choose;
        return s.Ok;
    };
    // Both sections selected: what differs is unset, what agrees is shown.
    Select(*doc, 0, 1, 3, 2);
    Shown() = TShown{};
    Shown().Ok = false;
    ExecuteCommand(cmPageSettings);
    ASSERT_EQ(Shown().Calls, 1);
    EXPECT_EQ(Shown().Setup.LeftMargin, PropUndefined);
    // The flags are 0 and 1, so they differ; this one-byte field marks that with 0x80 instead of
    // PropUndefined.
    EXPECT_EQ(Shown().Setup.Landscape, 0x80);
    EXPECT_EQ(Shown().Setup.TopMargin, 1000);
    EXPECT_EQ(Shown().ApplyTo, atSelectedSections) << "the default part of the selection";
    // Taken after the cancelled run, so the next comparison counts the accepted one alone.
    const int history = HistoryCount(doc);
    EXPECT_EQ(Section(*doc, 0).PageSetup.TopMargin, 1000) << "Cancel changes nothing";

    Shown() = TShown{};
    Shown().Choose = atSelectedSections;
    ExecuteCommand(cmPageSettings);
    EXPECT_EQ(HistoryCount(doc), history + 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Section(*doc, i).PageSetup.TopMargin, 2000);
    }
    EXPECT_EQ(Section(*doc, 0).PageSetup.LeftMargin, 1440) << "unset fields keep each section's own";
    EXPECT_EQ(Section(*doc, 1).PageSetup.LeftMargin, 2880);
    // The dialog handed back 0x80 for this field, which must not be written over the section's 1.
    EXPECT_EQ(Section(*doc, 1).PageSetup.Landscape, 1);

    // The caret alone in the second section: its own setup, nothing unset.
    Select(*doc, 2, 1, 2, 1);
    Shown() = TShown{};
    Shown().Ok = false;
    ExecuteCommand(cmPageSettings);
    EXPECT_EQ(Shown().Setup.LeftMargin, 2880);
    EXPECT_EQ(Shown().Setup.Landscape, 1);
    EXPECT_EQ(Shown().ApplyTo, atThisSection);
}

TEST_F(PageCommandsTest, InstallRunsTheInstallDialogOrSaysItIsNotAvailable)
{
    OpenRtf(OneSection);
    ExecuteCommand(cmInstallPortable);
    ExpectNotAvailable(1);
    // Static, so that the lambda can write to it without a capture; the reset below covers a
    // repeated run in the same process.
    static int ran = 0;
    ran = 0;
    RegisterCommandRoutine(660, [](int32_t id) { ran = id; });
    ExecuteCommand(cmInstallPortable);
    RegisterCommandRoutine(660, nullptr);
    EXPECT_EQ(ran, 660);
    // The count is still the one from the first run: with a routine registered, no further message
    // appears.
    EXPECT_EQ(Messages().size(), 1u);
}

} // namespace
