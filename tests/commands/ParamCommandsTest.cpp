/*
 * Runs parameterised commands on documents built in memory and checks how they treat limits,
 * unknown names and a missing document. The fixture swaps the message hooks for ones that log the
 * text and answer No, so a command that asks a question goes on without a user. A test passes a
 * parameter by pointer, then reads the document's zoom, its undo count or the logged questions.
 * The hooks are shared state, which is why they are saved before the swap and put back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "foundation/MsgIntf.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "tests/commands/CommandsTestEnv.h"

namespace {

using zrv::test::CommandFixture;

class ParamCommandsTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        RegisterParamCommandBands();
        savedMsg = MsgHooks();
        // The replacement captures nothing and reaches the log through a static function.
        // Answering mrNo makes a command that asks for consent take its refusing path.
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Questions().push_back(text);
            return int(mrNo);
        };
        MsgHooks().OptionalMessage = [](const std::string& text, int, int) {
            Questions().push_back(text);
            return int(mrNo);
        };
        // The log is a function static and outlives the test object, so questions from an earlier
        // test would otherwise be counted here.
        Questions().clear();
    }
    void TearDown() override
    {
        MsgHooks() = savedMsg;
        CommandFixture::TearDown();
    }
    static std::vector<std::string>& Questions()
    {
        static std::vector<std::string> q;
        return q;
    }
    TMsgHooks savedMsg;
};

TEST_F(ParamCommandsTest, ZoomIsClampedAndAStepAtTheLimitDoesNothing)
{
    TDoc* doc = AddDoc();
    struct TCase {
        int16_t percent;
        // Percentages outside 10 to 500 land on the nearer limit: 5 gives 10 and 900 gives 500,
        // while 150 passes unchanged.
        int32_t zoom;
    } cases[] = {{5, 10}, {900, 500}, {150, 150}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.percent);
        TZoomParam p;
        p.Percent = c.percent;
        EXPECT_TRUE(ExecuteCommandWithParam(cmSetZoom, &p));
        EXPECT_EQ(doc->Zoom, c.zoom);
        EXPECT_EQ(ViewOf(*doc).ZoomMode, zmFixed);
    }
    TZoomParam top;
    top.Percent = 500;
    ExecuteCommandWithParam(cmSetZoom, &top);
    TZoomStepParam in;
    // ZoomIn keeps its default here, which steps upwards. From 500 the step would give 510, so the
    // zoom stays; with ZoomIn at 0 the same step gives 490.
    in.Step = 10;
    ExecuteCommandWithParam(cmSetZoomStep, &in);
    EXPECT_EQ(doc->Zoom, 500);
    in.ZoomIn = 0;
    ExecuteCommandWithParam(cmSetZoomStep, &in);
    EXPECT_EQ(doc->Zoom, 490);
}

TEST_F(ParamCommandsTest, UnknownFontAndUnansweredNewStyleChangeNothing)
{
    TDoc* doc = AddDoc();
    if (!doc->StyleList)
        doc->StyleList = new TStyleList(doc);
    doc->Par(0)->AppendText(u"Some text here");
    SetSelection(*doc, 0, 0, 0, 4, 0);
    // Taken after the text and selection are in place, so the comparisons below count just what
    // the commands add.
    const int history = HistoryCount(doc);
    const std::u16string font = u"No Such Face 12345";
    // The command reports success even though the font is unknown; the unchanged history is what
    // shows that nothing was applied.
    EXPECT_TRUE(ExecuteCommandWithParam(cmSetFont, &font));
    EXPECT_EQ(HistoryCount(doc), history);

    const std::u16string style = u"Brand new style";
    EXPECT_TRUE(ExecuteCommandWithParam(cmSetStyle, &style));
    // One question in total means the unknown font asked nothing. The assertion also stops the
    // test before it would index an empty log.
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0], "Style with name \"Brand new style\" is absent from the document style list.\rAdd as new "
                              "style to the document style list using the formatting of the selected text?");
    EXPECT_EQ(HistoryCount(doc), history);

    // A size does change the selection, as one step.
    const int32_t size = 40;
    EXPECT_TRUE(ExecuteCommandWithParam(cmSetFontSize, &size));
    EXPECT_EQ(HistoryCount(doc), history + 1);
}

TEST_F(ParamCommandsTest, WithoutADocumentOnlyTheLinkBandRuns)
{
    // No document is added in this test, so zoom and font size have nothing to act on.
    const TZoomParam zoom;
    EXPECT_FALSE(ExecuteCommandWithParam(cmSetZoom, &zoom));
    EXPECT_FALSE(IsCommandEnabled(cmSetFontSize));
    EXPECT_TRUE(IsCommandEnabled(200600));
    EXPECT_TRUE(IsCommandEnabled(202500));
}

} // namespace
