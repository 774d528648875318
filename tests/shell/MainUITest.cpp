// The main window's interface update over real document windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/Command.h"
#include "commands/Menus.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "platform/Unicode.h"
#include "platform/vcl/Menus.h"
#include "shell/MainUI.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

class WindowListTest : public ShellTest {
protected:
    // The entries of the window list in the menu that holds it, caption and check.
    std::vector<std::pair<std::string, bool>> Entries()
    {
        std::vector<std::pair<std::string, bool>> out;
        TMainMenu* menu = GetMainMenu();
        for (int i = 0; menu && i < menu->Items()->Count(); ++i) {
            TMenuItem* top = menu->Items()->Items(i);
            for (int j = 0; j < top->Count(); ++j) {
                TMenuItem* item = top->Items(j);
                if (item->Tag >= 90105 && item->Tag <= 90113)
                    out.emplace_back(zrv::platform::Utf16ToUtf8(item->Caption), item->Checked);
            }
        }
        return out;
    }
    std::vector<bool> Checks()
    {
        std::vector<bool> out;
        for (const auto& e : Entries())
            out.push_back(e.second);
        return out;
    }
};

TEST_F(WindowListTest, TheCheckFollowsTheActiveDocumentAndTheListItsDocuments)
{
    ASSERT_NE(GetMainMenu(), nullptr);
    ASSERT_TRUE(Open(Write("a.rtf", PagesRtf(1))));
    ASSERT_TRUE(Open(Write("b.rtf", PagesRtf(1))));
    UpdateMainUINow();
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true}));

    // The first document by its entry, then the list as the menu opens again.
    ASSERT_TRUE(ExecuteCommand(90105));
    Settle();
    UpdateMainUINow();
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false}));

    // A third document joins the list checked; closing it takes it out.
    ASSERT_TRUE(Open(Write("c.rtf", PagesRtf(1))));
    UpdateMainUINow();
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    GetDocDispatcher()->CloseDocument(GetActiveDoc(), true);
    Settle();
    UpdateMainUINow();
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_NE(Entries()[0].first.find("a.rtf"), std::string::npos);
    const std::vector<bool> checks = Checks();
    EXPECT_EQ(std::count(checks.begin(), checks.end(), true), 1);
}

}

namespace {

using namespace zrv::test;

class DocCaptionTest : public ShellTest {};

// The window's caption tells how the document was opened; a restored copy
// loses its mark when it is saved.
TEST_F(DocCaptionTest, TheCaptionMarksCopiesReadOnlyAndRestoredDocuments)
{
    const std::string path = Write("letter.rtf", PagesRtf(1));
    ASSERT_TRUE(Open(path));
    TDoc* doc = GetActiveDoc();
    TDocForm* form = FormOf(doc);
    ASSERT_TRUE(form);
    struct Case {
        const char* name;
        void (*mark)(TDoc*, bool);
        const char* suffix;
    } cases[] = {
        {"copy", [](TDoc* d, bool on) { DocFileState(d).WorkingCopy = on; }, " (copy)"},
        {"read-only", [](TDoc* d, bool on) { d->ReadOnly = on; }, " (read-only)"},
        {"restored", [](TDoc* d, bool on) { d->RestoredCopy = on; }, " (restored)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.mark(doc, true);
        UpdateDocCaptions(doc);
        EXPECT_EQ(zrv::platform::Utf16ToUtf8(form->Caption()), path + c.suffix);
        c.mark(doc, false);
        UpdateDocCaptions(nullptr);
        EXPECT_EQ(zrv::platform::Utf16ToUtf8(form->Caption()), path);
    }

    doc->RestoredCopy = true;
    doc->SetModified(true);
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(form->Caption()), path + " (restored)");
    auto* saved = DocIOHooks.RunSaveDialog;
    DocIOHooks.RunSaveDialog = [](TDoc*, TSaveDialogRequest&) { return true; };
    Answers = {mrYes, mrYes};
    EXPECT_EQ(doc->Save(), srSaved);
    DocIOHooks.RunSaveDialog = saved;
    EXPECT_FALSE(doc->RestoredCopy);
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(form->Caption()), path);
}

}
