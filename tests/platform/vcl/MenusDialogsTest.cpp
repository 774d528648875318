#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"
#include "tests/platform/GuiFixture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdio>

namespace {

TEST(Menus, ItemsRadioGroupsShortcutsAndFreeing)
{
    TPopupMenu menu(nullptr);
    std::vector<std::string> clicks;
    auto add = [&](TMenuItem* parent, const char16_t* caption, std::string name) {
        auto* i = new TMenuItem(nullptr);
        i->Caption = caption;
        i->OnClick = [&clicks, name](TObject*) { clicks.push_back(name); };
        parent->Add(i);
        return i;
    };
    TMenuItem* a = add(menu.Items(), u"&Left", "left");
    TMenuItem* b = add(menu.Items(), u"&Right", "right");
    add(menu.Items(), u"-", "line");
    TMenuItem* sub = add(menu.Items(), u"&More", "more");
    TMenuItem* deep = add(sub, u"&Deep", "deep");
    deep->ShortCut = TShortCut(scCtrl | scShift | 'D');
    a->RadioItem = b->RadioItem = true;
    a->Checked = true;
    b->Click();
    EXPECT_TRUE(b->Checked);
    EXPECT_FALSE(a->Checked);
    EXPECT_EQ(menu.Items()->FindShortCut(TShortCut(scCtrl | scShift | 'D')), deep);
    deep->Enabled = false;
    EXPECT_EQ(menu.Items()->FindShortCut(TShortCut(scCtrl | scShift | 'D')), nullptr);
    deep->Click(); // disabled: nothing
    EXPECT_EQ(clicks, std::vector<std::string>{"right"});

    TPopupMenu::TestChoice = [&](TPopupMenu*) { return a; };
    int popups = 0;
    menu.OnPopup = [&](TObject*) { ++popups; };
    menu.Popup(10, 10);
    TPopupMenu::TestChoice = nullptr;
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu.Chosen(), a);
    EXPECT_EQ(clicks.back(), "left");
    delete sub; // leaves its parent
    EXPECT_EQ(menu.Items()->Count(), 3);
    EXPECT_EQ(ShortCutToText(TShortCut(scCtrl | 'S')), u"Ctrl+S");
    EXPECT_EQ(ShortCutToText(TShortCut(scAlt | (VK_F1 + 11))), u"Alt+F12");
}

TEST(Dialogs, FilterSplitWithBarsOrNuls)
{
    std::vector<std::u16string> patterns;
    auto names = zrv::platform::SplitFilter(u"Rich Text (*.rtf)|*.rtf|Word|*.doc;*.docx", &patterns);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Rich Text (*.rtf)", u"Word (*.doc *.docx)"}));
    EXPECT_EQ(patterns, (std::vector<std::u16string>{u"*.rtf", u"*.doc;*.docx"}));
    EXPECT_TRUE(zrv::platform::SplitFilter(u"", nullptr).empty());
    std::u16string nuls(u"Text\0*.txt\0All\0*.*\0\0", 21);
    EXPECT_EQ(zrv::platform::SplitFilter(nuls, nullptr),
              (std::vector<std::u16string>{u"Text (*.txt)", u"All (*.*)"}));
}

// The toolkit's own dialog, shown offscreen: the hook is told as the system
// told it, and the answer comes back in the system's buffer form.
TEST(Dialogs, ToolkitFileDialogTalksToItsHook)
{
    std::string dir = zrv::test::ScratchDir();
    std::u16string folder = zrv::platform::Utf8ToUtf16(dir);
    for (const char* n : {"/a.txt", "/b.txt"})
        fclose(fopen((dir + n).c_str(), "w"));
    TFileDialogRecord r;
    r.Filter = std::u16string(u"Text\0*.txt\0All\0*.*\0\0", 21);
    r.FilterIndex = 2;
    r.InitialDir = folder;
    r.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
    std::vector<int> messages;
    RECT placed{100, 50, 500, 350};
    RECT seen{};
    r.Hook = [&](TDialogSite& site, int message) {
        messages.push_back(message);
        if (message == WM_INITDIALOG)
            site.SetFrameRect(placed);
        if (message == CDN_INITDONE) {
            site.SetFrameRect(placed); // now with its frame known
            seen = site.FrameRect();
            EXPECT_EQ(static_cast<TFileDialogSite&>(site).CurrentFilterIndex(), 2);
            site.EndDialog(true, {folder + u"/a.txt", folder + u"/b.txt"});
        }
    };
    ASSERT_TRUE(zrv::platform::GetOpenFileNameW(r));
    EXPECT_EQ(r.File, folder + std::u16string(u"\0a.txt\0b.txt\0\0", 14));
    EXPECT_EQ(seen, placed);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front(), WM_INITDIALOG);
    EXPECT_NE(std::find(messages.begin(), messages.end(), CDN_INITDONE), messages.end());
    EXPECT_EQ(messages.back(), WM_DESTROY);

    // Cancelled: nothing changes.
    TFileDialogRecord c;
    c.File = u"/keep";
    c.Hook = [](TDialogSite& site, int message) {
        if (message == CDN_INITDONE)
            site.EndDialog(false, {});
    };
    EXPECT_FALSE(zrv::platform::GetSaveFileNameW(c));
    EXPECT_EQ(c.File, u"/keep");
}

// A name given to a save dialog without an extension takes the chosen
// filter's first one; a name with one keeps it as it is.
TEST(Dialogs, ASavedNameWithoutExtensionTakesTheFiltersExtension)
{
    struct Case {
        const char16_t* patterns;
        const char16_t* extension;
    } cases[] = {{u"*.sdpr", u"sdpr"}, {u"*.htm;*.html", u"htm"}, {u"*.*", u""}, {u"*", u""}, {u"", u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.patterns));
        EXPECT_EQ(zrv::platform::FilterExtension(c.patterns), c.extension);
    }

    const std::u16string folder = zrv::platform::Utf8ToUtf16(zrv::test::ScratchDir());
    struct Answer {
        const char16_t* given;
        int filterIndex;
        const char16_t* saved;
    } answers[] = {{u"/work", 1, u"/work.sdpr"}, {u"/work", 2, u"/work"}, {u"/notes.txt", 1, u"/notes.txt"}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(a.given));
        TFileDialogRecord r;
        r.Filter = u"Project (*.sdpr)|*.sdpr|All|*.*";
        r.FilterIndex = a.filterIndex;
        r.InitialDir = folder;
        const std::u16string given = folder + a.given;
        r.Hook = [&](TDialogSite& site, int message) {
            if (message == CDN_INITDONE)
                site.EndDialog(true, {given});
        };
        ASSERT_TRUE(zrv::platform::GetSaveFileNameW(r));
        EXPECT_EQ(r.File, folder + a.saved);
    }
}

// A save dialog asked for existing paths keeps itself open on a name in a
// missing folder; without that request, or with the folder there, it closes.
TEST(Dialogs, SaveDialogRefusesANameInAMissingFolderWhenThePathMustExist)
{
    const std::u16string folder = zrv::platform::Utf8ToUtf16(zrv::test::ScratchDir());
    struct Case {
        uint32_t flags;
        const char16_t* given;
        bool closesOnIt;
    } cases[] = {{OFN_PATHMUSTEXIST, u"/missing/a.rtf", false},
                 {OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, u"/missing/deeper/a.rtf", false},
                 {OFN_PATHMUSTEXIST, u"/a.rtf", true},
                 {0, u"/missing/a.rtf", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.given));
        TFileDialogRecord r;
        r.Flags = c.flags;
        r.InitialDir = folder;
        const std::u16string given = folder + c.given, fallback = folder + u"/b.rtf";
        bool destroyedOnFirst = false;
        bool ended = false;
        r.Hook = [&](TDialogSite& site, int message) {
            if (message == WM_DESTROY)
                ended = true;
            if (message != CDN_INITDONE)
                return;
            site.EndDialog(true, {given});
            destroyedOnFirst = ended;
            if (!ended)
                site.EndDialog(true, {fallback});
        };
        ASSERT_TRUE(zrv::platform::GetSaveFileNameW(r));
        EXPECT_EQ(destroyedOnFirst, c.closesOnIt);
        EXPECT_EQ(r.File, c.closesOnIt ? given : fallback);
    }
}

}
