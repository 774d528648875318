// The side panel's Index tool: made in the board, listing the entries and
// choosing the one at the caret.
#include <gtest/gtest.h>

#include "dialogs/IndexPanel.h"
#include "document/Doc.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "shell/ControlBoard.h"
#include "shell/IndexTool.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;

namespace {

class IndexToolTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctIndex;
        v.DisCBTabs = v.CBTabs2 = 0;
    }
};

TEST_F(IndexToolTest, TheToolListsTheEntriesAndChoosesByTheCaret)
{
    ASSERT_TRUE(Open(Write("index.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 "
                                        "\\pard Start text\\par "
                                        "\\pard Dogs{\\field{\\*\\fldinst XE \"Dogs\"}{\\fldrslt }} bark\\par "
                                        "\\pard Cats{\\field{\\*\\fldinst XE \"Cats\"}{\\fldrslt }} purr\\par }")));
    TDoc* doc = GetActiveDoc();
    UpdateMainUINow();
    Settle();
    auto* panel = dynamic_cast<TIndexPanel*>(ToolPanel(ctIndex));
    ASSERT_TRUE(panel) << "the board makes the Index tool";
    ASSERT_EQ(panel->Entries.size(), 2u);
    EXPECT_EQ(panel->Document(), doc);
    // The caret before every entry: the nearest after it.
    const int first = panel->ItemIndex();
    ASSERT_GE(first, 0);
    EXPECT_EQ(ChooseIndexEntry(*doc, panel->Entries, nullptr), first);
    TField* dogs = panel->Entries[size_t(first)];
    EXPECT_NE(panel->Texts[size_t(first)].find(u"Dogs"), std::u16string::npos);
    // After the second entry the second is chosen.
    MoveCaretTo(*doc, 2, 6, 0, 0);
    const int second = ChooseIndexEntry(*doc, panel->Entries, nullptr);
    EXPECT_NE(panel->Entries[size_t(second)], dogs);
    // A chosen entry stays chosen wherever the caret is.
    EXPECT_EQ(ChooseIndexEntry(*doc, panel->Entries, dogs), first);
}

}
