/*
 * Checks the helpers that read the keyboard and mouse state and the width of a character. Key
 * states are simulated through the platform layer and reset at both ends of the test, because they
 * are shared by the process.
 */
#include <gtest/gtest.h>

#include "foundation/Utils.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Input.h"

TEST(UtilsSystem, KeyStates)
{
    zrv::platform::ResetInputState();
    EXPECT_FALSE(IsKeyDown(VK_SHIFT));
    EXPECT_EQ(GetAsyncShiftState(), 0);

    struct Case {
        // Alt counts as a key that is down but adds no bit to the shift state, hence 0.
        int vk;
        uint8_t bit;
    } cases[] = {{VK_SHIFT, 0x01}, {VK_CONTROL, 0x04}, {VK_LBUTTON, 0x08}, {VK_RBUTTON, 0x10}, {VK_MENU, 0x00}};
    for (auto c : cases) {
        zrv::platform::SetKeyDown(c.vk, true);
        EXPECT_TRUE(IsKeyDown(c.vk)) << c.vk;
        EXPECT_EQ(GetAsyncShiftState(), c.bit) << c.vk;
        zrv::platform::SetKeyDown(c.vk, false);
        EXPECT_FALSE(IsKeyDown(c.vk)) << c.vk;
    }
    zrv::platform::SetKeyDown(VK_SHIFT, true);
    zrv::platform::SetKeyDown(VK_RBUTTON, true);
    EXPECT_EQ(GetAsyncShiftState(), 0x11);
    zrv::platform::ResetInputState();
}

TEST(UtilsSystem, CharAbcWidth)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HFONT font = CreateFontW(-32, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    int32_t w = GetCharAbcWidth(dc, u'W');
    int32_t i = GetCharAbcWidth(dc, u'i');
    EXPECT_GT(i, 0);
    EXPECT_GT(w, i);
    EXPECT_LT(w, 64);
    ABC abc;
    ASSERT_TRUE(GetCharABCWidthsW(dc, u'W', u'W', &abc));
    // The width is the full advance: the glyph plus the space on both sides, which can be
    // negative.
    EXPECT_EQ(w, abc.abcA + int(abc.abcB) + abc.abcC);
    // The font is taken out of the device context before it is deleted, since GDI objects must not
    // be deleted while selected.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    EXPECT_EQ(GetCharAbcWidth(nullptr, u'W'), 0);
}
