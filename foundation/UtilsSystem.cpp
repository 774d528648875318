/*
 * Measures a character's width and reads key and mouse button states through Windows calls, where
 * a negative state means the key is down.
 */
#include "foundation/Utils.h"

#include "platform/DC.h"
#include "platform/Input.h"

int32_t GetCharAbcWidth(HDC dc, char16_t c)
{
    ABC abc;
    if (!GetCharABCWidthsW(dc, c, c, &abc))
        return 0;
    // abcB is unsigned, so the sum is widened to stay signed when abcA or abcC is negative.
    return int32_t(int64_t(abc.abcA) + abc.abcB + abc.abcC);
}

bool IsKeyDown(int vk)
{
    return GetKeyState(vk) < 0;
}

uint8_t GetAsyncShiftState()
{
    uint8_t s = 0;
    if (GetAsyncKeyState(VK_SHIFT) < 0)
        s |= 0x01;
    if (GetAsyncKeyState(VK_CONTROL) < 0)
        s |= 0x04;
    if (GetAsyncKeyState(VK_LBUTTON) < 0)
        s |= 0x08;
    if (GetAsyncKeyState(VK_RBUTTON) < 0)
        s |= 0x10;
    return s;
}
