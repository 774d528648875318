// Same as Previous (7340): linking asks first and runs operation 44; the way
// back to an own header asks nothing.
#include <gtest/gtest.h>

#include <string>
#include <optional>

#include "commands/Command.h"
#include "commands/SameAsPreviousCommand.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/Format.h"
#include "editing/Sections.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"
#include "tests/support/PaginationScope.h"

namespace {

using namespace zrv::test;

// Runs the Same as Previous command on a three-section document and checks its question, its
// effect on the header link, its undo steps and when it is enabled. SetUp gives the View band this
// command's executor and starts the pagination services. OpenSections then loads and paginates the
// document and points the view at the second section's header, so each test calls it first. The
// answer to the question sits in a static, where the captureless message lambda can reach it.
class SameAsPreviousCommandTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterSectionOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        RegisterBandExecutor(TCommandBand::View, ExecuteSameAsPreviousCommand);
        pagination.emplace();
    }
    void TearDown() override
    {
        // doc stays null when a test never got as far as OpenSections, so the view is touched only
        // when there is one.
        if (doc)
            ViewOf(*doc).EditedHeaderFooter = nullptr;
        RegisterBandExecutor(TCommandBand::View, nullptr);
        FormatBandFixture::TearDown();
        // The base fixture is torn down while the layout services still exist; they go only
        // afterwards, and the line pool last of all.
        pagination.reset();
        // Without the layout services nothing empties the pool of released lines.
        FreeLinePool();
    }
    // Three sections, the first two with their own headers; the second
    // section's page shows the header being edited.
    void OpenSections()
    {
        doc = AddDoc();
        std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                          "\\sectd\\sbkpage{\\header\\pard One head\\par}\\pard First\\sect"
                          "\\sectd\\sbkpage{\\header\\pard Two head\\par}\\pard Second\\sect"
                          "\\sectd\\sbkpage\\pard Third\\par}";
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        ASSERT_TRUE(doc->Open(o));
        doc->RecordsUndo = 1;
        // Section ranges come first, then the pages, then the sections' page data. FirstPage is
        // read below only after all three have run.
        UpdateSectionRanges(*doc);
        PaginateWhole(*doc);
        UpdateSectionPages(*doc, nullptr);
        TDocView& v = ViewOf(*doc);
        TSection* second = doc->Sections.At(1);
        v.EditedPage = second->FirstPage;
        // A section keeps a handle for its header, not a pointer, so the handle is resolved to the
        // field the view expects.
        v.EditedHeaderFooter = FieldOfHandle(second->HeadersFooters[hfHeader]);
        ASSERT_NE(v.EditedHeaderFooter, nullptr);
    }
    static int& Answer()
    {
        static int a = 0;
        return a;
    }
    TDoc* doc = nullptr;
    std::optional<TPaginationServicesScope> pagination;
};

TEST_F(SameAsPreviousCommandTest, LinkingAsksFirstAndUnlinkingDoesNot)
{
    OpenSections();
    ASSERT_FALSE(IsSameAsPrevious(*doc));
    // The message number goes in front of the text, so one recorded string lets the test check
    // both.
    MsgHooks().OptionalMessage = [](const std::string& text, int, int number) {
        Messages().push_back(std::to_string(number) + " " + text);
        return Answer();
    };
    // Answering No must leave the link and the undo history untouched, though the question was
    // asked.
    Answer() = mrNo;
    ExecuteCommand(cmSameAsPrevious);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].substr(0, 3), "15 ");
    EXPECT_FALSE(IsSameAsPrevious(*doc));
    EXPECT_EQ(HistoryCount(doc), 0);

    // Yes links the header as one undo step. Running the command again unlinks it as a second
    // step, while the message count stays at 2: one for No, one for Yes.
    Answer() = mrYes;
    ExecuteCommand(cmSameAsPrevious);
    EXPECT_TRUE(IsSameAsPrevious(*doc));
    EXPECT_EQ(HistoryCount(doc), 1);
    ExecuteCommand(cmSameAsPrevious);
    EXPECT_FALSE(IsSameAsPrevious(*doc));
    EXPECT_EQ(Messages().size(), 2u) << "giving it its own header again asks nothing";
    EXPECT_EQ(HistoryCount(doc), 2);
}

TEST_F(SameAsPreviousCommandTest, AvailableOnlyPastTheFirstHeader)
{
    OpenSections();
    EXPECT_TRUE(IsCommandEnabled(cmSameAsPrevious));
    TDocView& v = ViewOf(*doc);
    TSection* first = doc->Sections->Obj<TSection>(0);
    v.EditedPage = first->FirstPage;
    v.EditedHeaderFooter = FieldOfHandle(first->HeadersFooters[hfHeader]);
    EXPECT_FALSE(IsCommandEnabled(cmSameAsPrevious));
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()),
              "the active header/footer is the first header/footer in the document");
    // With no header being edited the command is also disabled, but for a different reason, so the
    // two texts must not be merged.
    v.EditedHeaderFooter = nullptr;
    EXPECT_FALSE(IsCommandEnabled(cmSameAsPrevious));
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), "no header/footer selected");
}

} // namespace
