#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/HotKeyEdit.h"
#include "commands/HotKeys.h"
#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/vcl/Forms.h"

namespace {

class HotKeyEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        form = new TForm(nullptr);
        edit = new THotKey(form);
        edit->SetParent(form);
    }
    void TearDown() override { delete form; }
    void Press(int vk, TShiftState shift = 0) { edit->Perform(WM_KEYDOWN, WPARAM(vk), LPARAM(shift) << 32 | 1); }

    TForm* form = nullptr;
    THotKey* edit = nullptr;
};

TEST_F(HotKeyEditTest, KeysAreTakenOnlyWhenTheyTypeNoCharacter)
{
    struct Case {
        const char* name;
        int vk;
        TShiftState shift;
        uint32_t stored;
    } cases[] = {
        {"Ctrl+A", 'A', ssCtrl, MakeHotKey(hkCtrl, 'A')},
        {"Ctrl+Shift+A", 'A', ssCtrl | ssShift, MakeHotKey(hkCtrl | hkShift, 'A')},
        {"Alt+A", 'A', ssAlt, MakeHotKey(hkAlt, 'A')},
        {"A alone", 'A', 0, 0},
        {"Shift+A", 'A', ssShift, 0},
        {"Ctrl+Space", VK_SPACE, ssCtrl, MakeHotKey(hkCtrl, VK_SPACE)},
        {"Space alone", VK_SPACE, 0, 0},
        {"keypad 5 alone", VK_NUMPAD0 + 5, 0, 0},
        {"F5", 0x74, 0, MakeHotKey(0, 0x74)},
        {"Shift+Tab", 0x09, ssShift, MakeHotKey(hkShift, 0x09)},
        {"Clear becomes keypad 5", VK_CLEAR, ssCtrl, MakeHotKey(hkCtrl, VK_NUMPAD0 + 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetHotKey(0);
        Press(c.vk, c.shift);
        EXPECT_EQ(edit->HotKey(), c.stored);
        EXPECT_EQ(edit->Text(), c.stored ? HotKeyToText(c.stored) : u"(None)");
        EXPECT_FALSE(edit->ChordPending);
    }
}

TEST_F(HotKeyEditTest, ModifiersAloneShowThemselves)
{
    Press(VK_CONTROL, ssCtrl);
    EXPECT_EQ(edit->Text(), u"Ctrl+");
    EXPECT_EQ(edit->HotKey(), 0u);
    Press(VK_SHIFT, ssCtrl | ssShift | ssAlt);
    EXPECT_EQ(edit->Text(), u"Ctrl+Shift+Alt+");
    // Releasing the last modifier gives the empty text back.
    edit->Perform(WM_KEYUP, VK_SHIFT, 0);
    EXPECT_EQ(edit->Text(), u"(None)");
    // A modifier pressed after a key drops the key.
    Press('A', ssCtrl);
    Press(VK_MENU, ssCtrl | ssAlt);
    EXPECT_EQ(edit->HotKey(), 0u);
    EXPECT_EQ(edit->Text(), u"Ctrl+Alt+");
}

TEST_F(HotKeyEditTest, EscAndLockKeysAreRefused)
{
    const int keys[] = {VK_ESCAPE, VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
    const TShiftState shifts[] = {0, ssCtrl, ssAlt | ssShift};
    for (int vk : keys)
        for (TShiftState s : shifts) {
            SCOPED_TRACE(vk * 100 + int(s));
            edit->SetHotKey(MakeHotKey(hkCtrl, 'B'));
            Press(vk, s);
            EXPECT_EQ(edit->HotKey(), 0u);
            EXPECT_EQ(edit->Text(), u"(None)");
            edit->SetHotKey(MakeHotKey(uint8_t(s), uint8_t(vk)));
            EXPECT_EQ(edit->HotKey(), 0u);
        }
}

TEST_F(HotKeyEditTest, AChordPrefixWaitsForTheSecondStroke)
{
    Press('K', ssCtrl);
    EXPECT_EQ(edit->ChordPending, 1);
    EXPECT_EQ(edit->Text(), HotKeyToText(MakeHotKey(hkCtrl, 'K')) + u", ");
    Press(VK_SHIFT, ssCtrl | ssShift); // modifiers do not end the chord
    EXPECT_EQ(edit->ChordPending, 1);
    Press('B', ssCtrl);
    EXPECT_EQ(edit->ChordPending, 0);
    EXPECT_EQ(edit->HotKey(), MakeHotKey(hkCtrl, 'K', 'B'));
    EXPECT_EQ(edit->Text(), HotKeyToText(MakeHotKey(hkCtrl, 'K', 'B')));
    EXPECT_NE(edit->Text().find(u", "), std::u16string::npos);
}

TEST_F(HotKeyEditTest, LeavingMidChordClearsIt)
{
    Press('K', ssCtrl);
    edit->Perform(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(edit->ChordPending, 0);
    EXPECT_EQ(edit->HotKey(), 0u);
    EXPECT_EQ(edit->Text(), u"(None)");
    // A finished key survives the focus loss.
    Press('A', ssCtrl);
    edit->Perform(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(edit->HotKey(), MakeHotKey(hkCtrl, 'A'));
}

TEST_F(HotKeyEditTest, WithoutChordsAPrefixStoresNothing)
{
    edit->AllowChords = 0;
    edit->SetHotKey(MakeHotKey(hkCtrl, 'A'));
    Press('K', ssCtrl);
    EXPECT_EQ(edit->HotKey(), 0u);
    EXPECT_EQ(edit->ChordPending, 0);
    EXPECT_EQ(edit->Text(), u"(None)");
    EXPECT_EQ(THotKey::ModifiersToText(hkAlt | hkShift | hkCtrl), u"Ctrl+Shift+Alt+");
}

} // namespace
