#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "foundation/MenuRes.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/vcl/Dialogs.h"

namespace {

using zrv::platform::Utf16ToUtf8;

// Menu records: caption length, caption, 32-bit id; 254 opens a submenu, 255 closes it.
struct MenuBytes {
    std::vector<uint8_t> b;
    MenuBytes& Item(const std::string& caption, int32_t id)
    {
        b.push_back(uint8_t(caption.size()));
        b.insert(b.end(), caption.begin(), caption.end());
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(id) >> (8 * i)));
        return *this;
    }
    MenuBytes& Open()
    {
        b.push_back(254);
        return *this;
    }
    MenuBytes& Close()
    {
        b.push_back(255);
        return *this;
    }
};

std::string Shape(const TMenuItem* item)
{
    std::string s;
    for (int i = 0; i < item->Count(); ++i) {
        const TMenuItem* c = item->Items(i);
        s += (s.empty() ? "" : ",") + Utf16ToUtf8(c->Caption) + ":" + std::to_string(c->Tag);
        if (c->Count())
            s += "(" + Shape(c) + ")";
    }
    return s;
}

class MenuResTest : public ::testing::Test {
protected:
    void Register(const char* name, const MenuBytes& m)
    {
        // The store keeps pointers: the bytes live as long as the test program.
        const std::vector<uint8_t>& kept = Kept.emplace_back(m.b);
        const zrv::platform::ResourceEntry e{"_MENU", name, kept.data(), kept.size()};
        zrv::platform::RegisterResources(std::span<const zrv::platform::ResourceEntry>(&e, 1));
    }
    static inline std::deque<std::vector<uint8_t>> Kept;
};

TEST_F(MenuResTest, RecordsBuildTheItemTreeAndFixedSubmenusReplaceTheirOwn)
{
    Register("T_TREE", MenuBytes().Item("Abc", 10).Open().Item("X", 11).Close().Item("Y", 12));
    TPopupMenu menu(nullptr);
    EXPECT_FALSE(LoadMenuResource(&menu, "T_TREE"));
    EXPECT_EQ(Shape(menu.Items()), "Abc:10(X:11),Y:12");

    // 3370 takes the paste options however the stream continues.
    Register("T_PASTE", MenuBytes().Item("P", 3370).Open().Item("Own", 1).Close().Item("Z", 2));
    TPopupMenu paste(nullptr);
    EXPECT_TRUE(LoadMenuResource(&paste, "T_PASTE"));
    ASSERT_EQ(paste.Items()->Count(), 2);
    const TMenuItem* p = paste.Items()->Items(0);
    EXPECT_EQ(Utf16ToUtf8(p->Caption), "Pa&ste Options");
    std::vector<intptr_t> ids;
    for (int i = 0; i < p->Count(); ++i)
        ids.push_back(p->Items(i)->Tag);
    EXPECT_EQ(ids, (std::vector<intptr_t>{3380, 3381, 3382, 3383, 3384, 3400}));

    // A cut record ends the data without harm.
    MenuBytes cut = MenuBytes().Item("A", 1).Item("Long", 2);
    cut.b.resize(cut.b.size() - 3);
    Register("T_CUT", cut);
    TPopupMenu broken(nullptr);
    LoadMenuResource(&broken, "T_CUT");
    EXPECT_EQ(Shape(broken.Items()), "A:1");

    TPopupMenu missing(nullptr);
    EXPECT_THROW(LoadMenuResource(&missing, "T_NONE"), zrv::platform::EResNotFound);
}

TEST_F(MenuResTest, SearchByCommandPrefersTheDeepestLastItem)
{
    Register("T_FIND", MenuBytes().Item("A", 5).Open().Item("B", 5).Close().Item("C", 7).Item("D", 7));
    TPopupMenu menu(nullptr);
    LoadMenuResource(&menu, "T_FIND");
    EXPECT_EQ(Utf16ToUtf8(FindMenuItemByCommand(&menu, 5)->Caption), "B");
    EXPECT_EQ(Utf16ToUtf8(FindMenuItemByCommand(&menu, 7)->Caption), "D");
    EXPECT_EQ(FindMenuItemByCommand(&menu, 8), nullptr);
}

TEST_F(MenuResTest, MergedPopupSeparatesMenusAndDropsTrailingGaps)
{
    Register("T_A", MenuBytes().Item("A1", 1).Open().Item("A2", 2).Close());
    Register("T_B", MenuBytes().Item("B1", 3));
    TPopupMenu a(nullptr), b(nullptr);
    LoadMenuResource(&a, "T_A");
    LoadMenuResource(&b, "T_B");
    int popups = 0;
    a.OnPopup = [&](TObject*) { ++popups; };
    zrv::platform::DialogRunners.PopupMenu = [](TPopupMenu*) { return nullptr; };
    TMenu* menus[] = {&a, nullptr, &b, nullptr, nullptr};
    TPopupMenu* merged = ShowMergedPopupMenu(0, 0, menus);
    zrv::platform::DialogRunners.PopupMenu = nullptr;
    EXPECT_EQ(Shape(merged->Items()), "A1:1(A2:2),-:0,B1:3");
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(LastMergedPopupMenu(), merged);
    FreeMergedPopupMenu();
    EXPECT_EQ(LastMergedPopupMenu(), nullptr);
}

}
