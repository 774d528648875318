#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "commands/Menus.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Formats.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "foundation/MenuRes.h"
#include "foundation/Languages.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "tests/commands/CommandsTestEnv.h"
#include "tests/commands/RtfCommandFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

TMenuItem* Item(TMenuItem* parent, const char* caption, int32_t tag)
{
    auto* item = new TMenuItem(nullptr);
    item->Caption = Utf8ToUtf16(caption);
    item->Tag = tag;
    parent->Add(item);
    return item;
}

std::vector<std::string> Captions(const TMenuItem* parent, bool visibleOnly = false)
{
    std::vector<std::string> out;
    for (int i = 0; i < parent->Count(); ++i)
        if (!visibleOnly || parent->Items(i)->Visible)
            out.push_back(Utf16ToUtf8(parent->Items(i)->Caption));
    return out;
}

class MenusTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        Saved = MenuHooks();
        SetMainMenu(&Main);
    }
    void TearDown() override
    {
        SetMainMenu(nullptr);
        MenuHooks() = Saved;
        CommandFixture::TearDown();
    }
    TMainMenu Main{nullptr};
    TMenuHooks Saved;
};

TEST(AccessKeys, ASecondMenuOnTheSameKeyMovesToItsNextFreeLetter)
{
    TPopupMenu menu(nullptr);
    TMenuItem* file = Item(menu.Items(), "&File", 0);
    TMenuItem* format = Item(menu.Items(), "&Format", 0);
    TMenuItem* edit = Item(menu.Items(), "&Edit", 0);
    TMenuItem* tools = Item(menu.Items(), "&Tools && More", 0);
    for (TMenuItem* i : {format, edit, tools})
        FixAccessKey(i);
    EXPECT_EQ(Utf16ToUtf8(file->Caption), "&File");
    // F is taken, o is free.
    EXPECT_EQ(Utf16ToUtf8(format->Caption), "F&ormat");
    EXPECT_EQ(Utf16ToUtf8(edit->Caption), "&Edit");
    EXPECT_EQ(Utf16ToUtf8(tools->Caption), "&Tools && More");
    EXPECT_EQ(AccessKeyOf(u"A&&B&c"), u'C');
    EXPECT_EQ(AccessKeyOf(u"No key"), 0);
    // With no free letter the caption keeps no key.
    TPopupMenu full(nullptr);
    Item(full.Items(), "&A", 0);
    Item(full.Items(), "&B", 0);
    TMenuItem* ab = Item(full.Items(), "&AB\tCtrl+Q", 0);
    FixAccessKey(ab);
    EXPECT_EQ(Utf16ToUtf8(ab->Caption), "AB\tCtrl+Q");
}

// Within one menu level no two items share an access key, in every menu
// resource the program carries.
TEST(AccessKeys, NoTwoSiblingsOfAMenuResourceShareAKey)
{
    static const char* const names[] = {
        "MAIN", "AUTOCORRECT", "AUTOCORRECTRB", "AUTOCORRECTRW", "BLIST", "CASE", "CBOARD", "CELLALIGN", "CLIPBRD",
        "CLIPPYBANKCOLLECTSDATA", "COLORMODE", "DBLDWRD", "DOCBAR", "DOCMAP", "DROPCAP", "EMAIL", "ENDNOTE",
        "FAVORITES", "FIELD", "FINDPANEL", "FMTPALEDIT", "FOOTENDNOTE", "FOOTNOTE", "HEADING", "HELP", "HLINK", "HR",
        "HSCRLBAR", "HYPERBOX", "INDEX", "INSERTTABLEITEM", "INSFILE", "INSPIC", "INSSECTBREAK", "LNGHIST",
        "MSPLTWRD", "MSPLTWRD_NOSUGG", "NEW", "NLIST", "NOSPELLCHECKER", "OPEN", "PASTEOPTIONS", "PIC", "PICLAYOUT",
        "REDUCEPICTUREQUALITY", "RULER", "SAVEDOCAS", "SECTBREAK", "SELECT", "SELINSTANCES", "SETTINGS",
        "SPACEBEFOREAFTER", "SPLITSETTINGS", "STATBAR", "STATBAR_SPLCHCK", "STATBAR_WRITINGDATA", "SYMBOL", "TABLE",
        "TABLESELECT", "TBAR", "TBAR2", "TOC", "TXTFMT", "VRULER", "VSCRLBAR", "WEB"};
    int checked = 0;
    for (const char* name : names) {
        if (zrv::platform::FindResourceData("_MENU", name).empty())
            continue;
        TPopupMenu menu(nullptr);
        LoadMenuResource(&menu, name);
        ++checked;
        std::vector<TMenuItem*> levels{menu.Items()};
        while (!levels.empty()) {
            TMenuItem* level = levels.back();
            levels.pop_back();
            std::map<char16_t, std::string> seen;
            for (int i = 0; i < level->Count(); ++i) {
                TMenuItem* item = level->Items(i);
                if (item->Count() > 0)
                    levels.push_back(item);
                const char16_t key = AccessKeyOf(item->Caption);
                if (!key)
                    continue;
                const std::string caption = Utf16ToUtf8(item->Caption);
                auto [at, fresh] = seen.emplace(key, caption);
                EXPECT_TRUE(fresh) << name << ": \"" << at->second << "\" and \"" << caption << "\"";
            }
        }
    }
    EXPECT_GT(checked, 40);
}

// Opening "Paste Options" ran its own id as a command ("not available")
// from inside the menu, which then crashed on the next key.
TEST(MenuBinding, AnItemThatOpensASubmenuRunsNoCommand)
{
    if (zrv::platform::FindResourceData("_MENU", "MAIN").empty())
        GTEST_SKIP() << "no MAIN menu resource";
    TPopupMenu menu(nullptr);
    LoadMenuResource(&menu, "MAIN");
    BindMenuItems(menu.Items());
    TMenuItem* pasteOptions = nullptr;
    TMenuItem* paste = nullptr;
    std::vector<TMenuItem*> items{menu.Items()};
    while (!items.empty()) {
        TMenuItem* level = items.back();
        items.pop_back();
        for (int i = 0; i < level->Count(); ++i) {
            TMenuItem* item = level->Items(i);
            items.push_back(item);
            if (item->Tag == 3370)
                pasteOptions = item;
            if (item->Tag == 3360 && level->Tag == 0 && !paste)
                paste = item;
        }
    }
    ASSERT_NE(pasteOptions, nullptr);
    ASSERT_GT(pasteOptions->Count(), 0);
    EXPECT_FALSE(pasteOptions->OnClick);
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->OnClick);
}

TEST(Separators, CollapseAtTheEndsAndBetweenNeighbours)
{
    TPopupMenu menu(nullptr);
    TMenuItem* m = menu.Items();
    Item(m, "list", mkFavoritesStart)->Visible = false;
    Item(m, "-", 0);
    Item(m, "A", 1);
    Item(m, "-", 0);
    Item(m, "-", 0);
    TMenuItem* hidden = Item(m, "B", 2);
    hidden->Visible = false; // hidden items still count
    Item(m, "-", 0);
    Item(m, "end", mkFavoritesEnd)->Visible = false;
    RemoveRedundantSeparators(m);
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"list", "A", "-", "B", "end"}));
}

TEST_F(MenusTest, EmptyFavouritesFolderShowsADisabledEmptyItem)
{
    const std::string root = ScratchDir() + "/Favorites";
    std::filesystem::create_directories(root + "/Sub");
    std::filesystem::create_directories(root + "/Empty");
    for (const char* link : {"/b.desktop", "/Sub/a.desktop"})
        std::ofstream(root + link) << "[Desktop Entry]\nType=Link\nURL=file:///tmp/doc.rtf\n";
    GetOptionsHolder()->FavoritesFolder = Utf8ToUtf16(root);
    TMenuItem* fav = Item(Main.Items(), "Favorites", 0);
    Item(fav, "&Add", 1260);
    Item(fav, "marker", mkFavoritesStart);
    GetCommandManager()->StateFlags |= csfFavoritesChanged;
    UpdateFavoritesMenu();
    // Folders first, each level sorted, framed by separators; the closing one
    // goes with nothing below it but the end marker.
    EXPECT_EQ(Captions(fav),
              (std::vector<std::string>{"&Add", "marker", "-", "Empty", "Sub", "doc.rtf", "(end of favorites)"}));
    TMenuItem* empty = fav->Items(3);
    ASSERT_EQ(empty->Count(), 1);
    EXPECT_EQ(Utf16ToUtf8(empty->Items(0)->Caption), "(Empty)");
    EXPECT_FALSE(empty->Items(0)->Enabled);
    EXPECT_EQ(Utf16ToUtf8(fav->Items(4)->Items(0)->Caption), "doc.rtf");
    EXPECT_EQ(fav->Items(fav->Count() - 1)->Tag, mkFavoritesEnd);
    EXPECT_FALSE(fav->Items(fav->Count() - 1)->Visible);
    EXPECT_FALSE(GetCommandManager()->StateFlags & csfFavoritesChanged);

    // A block at the very top of its submenu loses its leading separator.
    TMenuItem* top = Item(Main.Items(), "Top", 0);
    Item(top, "marker", mkFavoritesStart);
    GetCommandManager()->StateFlags |= csfFavoritesChanged;
    UpdateFavoritesMenu();
    EXPECT_EQ(Utf16ToUtf8(top->Items(1)->Caption), "Empty");
}

TEST_F(MenusTest, ElevenDocumentsListNineWindowsAndOther)
{
    for (int i = 0; i < 11; ++i)
        AddDoc();
    Active() = Docs()[9];
    MenuHooks().WindowCaption = [](TDoc* doc) {
        const auto& docs = Docs();
        return Utf8ToUtf16("doc" + std::to_string(std::find(docs.begin(), docs.end(), doc) - docs.begin()));
    };
    TMenuItem* view = Item(Main.Items(), "&View", 0);
    Item(view, "&Cascade", 90000);
    Item(view, "windows", mkWindowsStart);
    GetCommandManager()->StateFlags |= csfWindowListChanged;
    UpdateWindowListMenu();
    const std::vector<std::string> c = Captions(view);
    // A separator, nine windows, "Other", the end marker (the closing separator goes).
    ASSERT_EQ(c.size(), 2u + 1 + 9 + 1 + 1);
    EXPECT_EQ(c[3], "&1 doc0");
    EXPECT_EQ(c[11], "&9 doc8");
    EXPECT_EQ(view->Items(11)->Tag, 90113);
    EXPECT_EQ(c[12].rfind("O&ther...", 0), 0u);
    EXPECT_TRUE(view->Items(12)->Checked);
    for (int i = 3; i <= 11; ++i)
        EXPECT_FALSE(view->Items(i)->Checked) << i;
    // Rebuilding replaces the list instead of adding to it.
    Active() = Docs()[0];
    GetCommandManager()->StateFlags |= csfWindowListChanged;
    UpdateWindowListMenu();
    EXPECT_EQ(Captions(view).size(), c.size());
    EXPECT_TRUE(view->Items(3)->Checked);
    EXPECT_FALSE(view->Items(12)->Checked);
}

// The items the resource puts below the recent-documents marker stay when the
// list is built and rebuilt.
TEST_F(MenusTest, RecentListKeepsTheItemsBelowItsMarker)
{
    auto& recent = GetOptionsHolder()->RecentDocs->Items;
    const std::vector<std::u16string> saved = recent;
    recent = {u"/tmp/a.rtf", u"/tmp/b.rtf"};
    TMenuItem* file = Item(Main.Items(), "&Recent", 0);
    Item(file, "marker", mkRecentStart)->Visible = false;
    Item(file, "View &Backups...", 122);
    Item(file, "Backup &Options...", 123);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        GetCommandManager()->StateFlags |= csfRecentChanged;
        UpdateRecentFilesMenu();
        const std::vector<std::string> c = Captions(file, true);
        ASSERT_EQ(c.size(), 2u + 1 + 2 + 1 + 2);
        EXPECT_EQ(c[0], Utf16ToUtf8(MenuPathCaption(u"/tmp/a.rtf")));
        EXPECT_EQ(c[3].rfind("Remove &Obsolete", 0), 0u);
        EXPECT_EQ(c[5], "-");
        EXPECT_EQ(c[6], "View &Backups...");
        EXPECT_EQ(c[7], "Backup &Options...");
    }
    recent = saved;
}

TEST_F(MenusTest, UndoItemNamesTheStepAndShowsTheKey)
{
    TDoc* doc = AddDoc();
    CommandHooks().HotKeyText = [](int32_t id) { return id == cmUndo ? std::u16string(u"Ctrl+Z") : std::u16string(); };
    TMenuItem* edit = Item(Main.Items(), "&Edit", 0);
    TMenuItem* undo = Item(edit, "&Undo", 3840);
    TMenuItem* redo = Item(edit, "&Redo", 3860);
    BindMenu(&Main);
    EXPECT_EQ(Utf16ToUtf8(undo->Caption), "&Undo\tCtrl+Z");
    EXPECT_TRUE(bool(undo->OnClick));
    UpdateMenu(&Main);
    EXPECT_FALSE(undo->Enabled);
    EXPECT_EQ(Utf16ToUtf8(undo->Caption), "&Undo\tCtrl+Z");

    TMemory text;
    text.AddWideText(u"Typed");
    uint32_t flags = 0;
    PerformOperation(doc, TOpTypeText{.Text = &text, .Flags = flags});
    ASSERT_FALSE(UndoStepName(doc).empty());
    UpdateMenu(&Main);
    EXPECT_TRUE(undo->Enabled);
    EXPECT_EQ(Utf16ToUtf8(undo->Caption), "&Undo " + Utf16ToUtf8(UndoStepName(doc)) + "\tCtrl+Z");
    EXPECT_EQ(Utf16ToUtf8(redo->Caption), "&Redo");
}

}

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

class MenuRulesTest : public MenusTest {
protected:
    // The bookmark item's rule needs a bookmark to be made here, whatever ran before.
    static void SetUpTestSuite() { RegisterBookmarkOperations(); }
};

// Space before and after: the captions say what a click does, and the item
// for both shows only when it does the same to both.
TEST_F(MenuRulesTest, SpacingItemsNameWhatTheyDo)
{
    TDoc* doc = AddDoc();
    TMenuItem* format = Item(Main.Items(), "F&ormat", 0);
    TMenuItem* before = Item(format, "x", cmAddRemoveSpacingBefore);
    TMenuItem* after = Item(format, "x", cmAddRemoveSpacingAfter);
    TMenuItem* both = Item(format, "x", cmAddRemoveSpacingBeforeAfter);
    struct Case {
        int32_t Before, After;
        const char* BeforeCaption;
        const char* AfterCaption;
        const char* BothCaption; // null: hidden
    } cases[] = {
        {0, 0, "Add Spacing &Before", "Add Spacing &After", "Add &Spacing Before && After"},
        {240, 240, "Remove Spacing &Before", "Remove Spacing &After", "Remove &Spacing Before && After"},
        {240, 0, "Remove Spacing &Before", "Add Spacing &After", nullptr},
        {120, 360, "Add Spacing &Before", "Add Spacing &After", "Add &Spacing Before && After"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Before << "/" << c.After);
        SetParAttr(doc->CurParFormat, ppSpaceBefore, c.Before);
        SetParAttr(doc->CurParFormat, ppSpaceAfter, c.After);
        UpdateMenu(&Main);
        EXPECT_EQ(Utf16ToUtf8(before->Caption), c.BeforeCaption);
        EXPECT_EQ(Utf16ToUtf8(after->Caption), c.AfterCaption);
        EXPECT_EQ(both->Visible, c.BothCaption != nullptr);
        if (c.BothCaption) {
            EXPECT_EQ(Utf16ToUtf8(both->Caption), c.BothCaption);
        }
    }
}

// Remove Obsolete shows while the lists are not cleaned by themselves; the
// bookmark steps only in a document with bookmarks.
TEST_F(MenuRulesTest, ObsoleteAndBookmarkItemsShowOnlyWhereTheyServe)
{
    TDoc* doc = AddDoc();
    TMenuItem* file = Item(Main.Items(), "&File", 0);
    TMenuItem* obsolete = Item(file, "Remove &Obsolete", cmRemoveObsoleteRecent);
    TMenuItem* next = Item(file, "&Next Bookmark", cmNextBookmark);
    uint32_t& flags = LiveOptions().General->FlagsDOff;
    const uint32_t saved = flags;
    flags &= ~dofRemoveObsoleteHistory;
    UpdateMenu(&Main);
    EXPECT_TRUE(obsolete->Visible);
    EXPECT_FALSE(next->Visible);
    flags |= dofRemoveObsoleteHistory;
    ASSERT_TRUE(InsertBookmark(*doc, u"here"));
    UpdateMenu(&Main);
    EXPECT_FALSE(obsolete->Visible);
    EXPECT_TRUE(next->Visible);
    flags = saved;
}

}

namespace {

using namespace zrv::test;

class FieldMenuRulesTest : public RtfCommandFixture {
protected:
    static void SetUpTestSuite()
    {
        RtfCommandFixture::SetUpTestSuite();
        RegisterFieldOperations();
    }
    void SetUp() override
    {
        RtfCommandFixture::SetUp();
        SetMainMenu(&Main);
    }
    void TearDown() override
    {
        SetMainMenu(nullptr);
        RtfCommandFixture::TearDown();
    }
    TMainMenu Main{nullptr};
};

// The field items show for the field the caret is in: Update Field for kinds
// that update, Edit Field for kinds the field dialog edits; the history
// items only while there is a history to clear.
TEST_F(FieldMenuRulesTest, FieldAndHistoryItemsShowOnlyWhereTheyServe)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} and "
                        "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}} end "
                        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}");
    TPopupMenu popup(nullptr);
    TMenuItem* update = Item(popup.Items(), "&Update Field", cmUpdateCurrentField);
    TMenuItem* edit = Item(popup.Items(), "&Edit Field...", cmEditCurrentField);
    TMenuItem* clearSearches = Item(popup.Items(), "Clear Search &History", 3669);
    TMenuItem* clearLanguages = Item(popup.Items(), "&Clear Language History", cmClearLanguageHistory);
    const std::u16string text = doc->Par(0)->GetText();
    doc->Par(0)->ReleaseText();
    const int32_t page = int32_t(text.find(u"1")), link = int32_t(text.find(u"link")), end = int32_t(text.find(u"end"));
    ASSERT_TRUE(page > 0 && link > page && end > link);
    struct TCase {
        const char* Name;
        int32_t Offset;
        bool Update, Edit;
    };
    const TCase cases[] = {
        {"in a page number", page, true, true},
        {"in a hyperlink", link + 1, false, false},
        {"in plain text", end + 1, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CancelSelection(*doc, 0);
        doc->Caret = TDocPos{0, c.Offset, 0, 0};
        SelectionChanged(*doc);
        UpdateMenu(&popup);
        EXPECT_EQ(update->Visible, c.Update);
        EXPECT_EQ(edit->Visible, c.Edit);
    }

    // The section headers name what their items act on.
    TMenuItem* fieldHeader = Item(popup.Items(), "&Field", 150220);
    TMenuItem* linkHeader = Item(popup.Items(), "&Hyperlink", 150222);
    auto collect = [doc](int fieldType) {
        doc->SetFlag(dfSelectionObjectsCollected, false);
        CollectSelectionObjects(*doc, fieldType, HasSelection(*doc) ? &SelectionOf(*doc) : nullptr, doc->Caret);
    };
    CancelSelection(*doc, 0);
    doc->Caret = TDocPos{0, page, 0, 0};
    SelectionChanged(*doc);
    collect(ftPage);
    UpdateMenu(&popup);
    EXPECT_EQ(Utf16ToUtf8(fieldHeader->Caption), "&Field (PAGE)");
    SetSelection(*doc, 0, 0, 0, doc->GetParLength(0) - 1, 0);
    SelectionChanged(*doc);
    collect(ftHyperlink);
    UpdateMenu(&popup);
    EXPECT_EQ(Utf16ToUtf8(linkHeader->Caption), "&Hyperlink");
    EXPECT_EQ(Utf16ToUtf8(fieldHeader->Caption), "&Field (HYPERLINK)");
    collect(ftPage);
    UpdateMenu(&popup);
    EXPECT_EQ(Utf16ToUtf8(fieldHeader->Caption), "&Fields (PAGE) (2)");
    CancelSelection(*doc, 0);

    int32_t& histories = LiveOptions().General->Histories;
    const int32_t savedHistories = histories;
    TLangManager& languages = GetLangManager();
    const std::vector<int32_t> savedLanguages = languages.History;
    histories = 0;
    languages.History.clear();
    UpdateMenu(&popup);
    EXPECT_FALSE(clearSearches->Visible);
    EXPECT_FALSE(clearLanguages->Visible);
    histories = 10;
    languages.History = {1033};
    UpdateMenu(&popup);
    EXPECT_TRUE(clearSearches->Visible);
    EXPECT_TRUE(clearLanguages->Visible);
    histories = savedHistories;
    languages.History = savedLanguages;
}

}
