// A table command through the program's own road: the context-menu key in a
// table cell composes the menu with its table section, and clicking an item
// runs the command through the command manager into the document.
#include <gtest/gtest.h>

#include <functional>

#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "editing/Hooks.h"
#include "layout/Caret.h"
#include "platform/GuiTesting.h"
#include "platform/vcl/Menus.h"
#include "shell/DocFormMouseInternal.h"
#include "shell/ShellHooks.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::testing::Pump;

class TableMenuTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
    }
};

TMenuItem* FindItem(TMenuItem* parent, int32_t id)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (item->Tag == id)
            return item;
        if (TMenuItem* inner = FindItem(item, id))
            return inner;
    }
    return nullptr;
}

int RowCount(TDoc& doc)
{
    TList rows;
    TDocRange table{};
    GetTableRows(doc, 0, rows, table);
    return rows.Count();
}

TEST_F(TableMenuTest, InsertRowsBelowFromTheContextMenuOfACell)
{
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row "
                            "\\pard after\\par }";
    ASSERT_TRUE(Open(Write("t.rtf", rtf)));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    ASSERT_TRUE(form && ParInTable(*doc, 0));
    ASSERT_EQ(RowCount(*doc), 1);

    static std::vector<std::string> shown;
    shown.clear();
    const auto saved = ShellUnitHooks().ShowContextMenu;
    ShellUnitHooks().ShowContextMenu = [](const std::vector<std::string>& menus, int, int) { shown = menus; };
    form->Perform(WM_CONTEXTMENU, WPARAM(form->Handle()), LPARAM(-1));
    ShellUnitHooks().ShowContextMenu = saved;
    ASSERT_NE(std::find(shown.begin(), shown.end(), "TABLE"), shown.end()) << "the caret lies in a table";

    std::unique_ptr<TPopupMenu> popup(ComposeContextPopup(shown));
    TMenuItem* below = FindItem(popup->Items(), 15911);
    ASSERT_NE(below, nullptr);
    EXPECT_TRUE(below->Enabled);
    TMenuItem* merge = FindItem(popup->Items(), 16110);
    ASSERT_NE(merge, nullptr);
    EXPECT_FALSE(merge->Enabled) << "one cell cannot be merged";

    const int steps = HistoryCount(doc);
    below->Click();
    Settle();
    EXPECT_EQ(RowCount(*doc), 2);
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_TRUE(Asked.empty()) << "no message box";
}

// The menu's table section follows the caret: a document that has a table
// offers no table commands in text outside it.
TEST_F(TableMenuTest, TheTableSectionOnlyWhereTheCaretOrSelectionIsInTheTable)
{
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                            "\\pard before\\par "
                            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row "
                            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row "
                            "\\pard after\\par }";
    ASSERT_TRUE(Open(Write("t.rtf", rtf)));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    ASSERT_TRUE(form);
    const int32_t last = doc->ParCount() - 1;
    ASSERT_TRUE(ParInTable(*doc, 1) && !ParInTable(*doc, 0) && !ParInTable(*doc, last));
    struct TCase {
        const char* Name;
        int32_t Par, Offset, EndPar, EndOffset; // EndPar < 0: a caret
        bool Table;
    };
    const TCase cases[] = {
        {"caret in the first cell", 1, 0, -1, 0, true},
        {"caret in the last cell", 5, 1, -1, 0, true},
        {"caret before the table", 0, 2, -1, 0, false},
        {"caret after the table", last, 2, -1, 0, false},
        {"word in a cell", 4, 0, 4, 1, true},
        {"text before and the first cell", 0, 2, 1, 1, false},
    };
    static std::vector<std::string> shown;
    const auto saved = ShellUnitHooks().ShowContextMenu;
    ShellUnitHooks().ShowContextMenu = [](const std::vector<std::string>& menus, int, int) { shown = menus; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.EndPar < 0)
            MoveCaretTo(*doc, c.Par, c.Offset, cpfCancelSelection);
        else
            SetSelection(*doc, c.Par, c.Offset, 0, c.EndOffset, c.EndPar);
        shown.clear();
        form->Perform(WM_CONTEXTMENU, WPARAM(form->Handle()), LPARAM(-1));
        ASSERT_FALSE(shown.empty()) << "a menu was shown";
        EXPECT_EQ(std::find(shown.begin(), shown.end(), "TABLE") != shown.end(), c.Table);
        if (c.Table) {
            // Every table command the caret's cell allows is offered.
            std::unique_ptr<TPopupMenu> popup(ComposeContextPopup(shown));
            for (int32_t id : {16000, 16112, 16160})
                EXPECT_TRUE(FindItem(popup->Items(), id)->Enabled) << id;
        }
    }
    ShellUnitHooks().ShowContextMenu = saved;
}

} // namespace
