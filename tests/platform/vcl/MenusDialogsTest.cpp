#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "tests/platform/GuiFixture.h"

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

TEST(Dialogs, FilterSplitAndTestAnswers)
{
    std::vector<std::u16string> patterns;
    auto names = zrv::platform::SplitFilter(u"Rich Text (*.rtf)|*.rtf|Word|*.doc;*.docx", &patterns);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Rich Text (*.rtf)", u"Word (*.doc *.docx)"}));
    EXPECT_EQ(patterns, (std::vector<std::u16string>{u"*.rtf", u"*.doc;*.docx"}));
    EXPECT_TRUE(zrv::platform::SplitFilter(u"", nullptr).empty());

    TSaveDialog save(nullptr);
    std::vector<std::string> events;
    save.OnShow = [&](TObject*) { events.push_back("show"); };
    save.OnClose = [&](TObject*) { events.push_back("close"); };
    TOpenDialog::TestAnswer = [](TOpenDialog* d) {
        d->FileName = u"/tmp/x.rtf";
        return true;
    };
    EXPECT_TRUE(save.Execute());
    TOpenDialog::TestAnswer = nullptr;
    EXPECT_EQ(save.FileName, u"/tmp/x.rtf");
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
}

}
