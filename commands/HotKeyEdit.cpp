#include "commands/HotKeyEdit.h"

#include "commands/HotKeys.h"
#include "platform/Input.h"
#include "platform/Keyboard.h"
#include "platform/Unicode.h"

namespace {

bool Refused(uint8_t vk) { return vk == VK_CAPITAL || vk == VK_ESCAPE || vk == VK_NUMLOCK || vk == VK_SCROLL; }

bool IsModifierKey(int vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

uint8_t ModifiersOf(TShiftState s)
{
    return uint8_t(((s & ssShift) ? hkShift : 0) | ((s & ssAlt) ? hkAlt : 0) | ((s & ssCtrl) ? hkCtrl : 0));
}

// What the key types without Ctrl and Alt: 0 when nothing.
char16_t TypedChar(int vk, bool shift)
{
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return char16_t(u'0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case 0x6A: return u'*';
    case 0x6B: return u'+';
    case 0x6D: return u'-';
    case 0x6E: return u'.';
    case 0x6F: return u'/';
    default: break;
    }
    BYTE state[256] = {};
    if (shift)
        state[VK_SHIFT] = 0x80;
    return KeyCharInLayout(UINT(vk), state, GetKeyboardLayout(0));
}

} // namespace

THotKey::THotKey(TComponent* AOwner) : TEdit(AOwner)
{
    SetReadOnly(true);
    SetText(zrv::platform::Utf8ToUtf16(EmptyText));
}

std::u16string THotKey::ModifiersToText(uint8_t modifiers)
{
    std::u16string t;
    if (modifiers & hkCtrl)
        t += u"Ctrl+";
    if (modifiers & hkShift)
        t += u"Shift+";
    if (modifiers & hkAlt)
        t += u"Alt+";
    return t;
}

void THotKey::ShowText(const std::u16string& text)
{
    SetText(text);
    SetSelStart(int(text.size()));
    SetSelLength(0);
}

void THotKey::SetHotKey(uint32_t key)
{
    if (Refused(HotKeyVk(key)) || (HotKeySecond(key) && Refused(HotKeySecond(key))))
        key = 0;
    const bool changed = key != FHotKey;
    FHotKey = key;
    ChordPending = 0;
    ShowText(key ? HotKeyToText(key) : zrv::platform::Utf8ToUtf16(EmptyText));
    if (changed && OnHotKeyChange)
        OnHotKeyChange(this);
}

void THotKey::KeyDown(int vk, uint8_t m)
{
    if (m != hkAlt && vk == VK_CLEAR)
        vk = VK_NUMPAD0 + 5;
    if (vk <= 0 || vk > 255)
        return;
    if (ChordPending) {
        if (IsModifierKey(vk))
            return;
        SetHotKey(FHotKey | uint32_t(uint8_t(vk)) << 16);
        return;
    }
    if (IsModifierKey(vk)) {
        FHotKey = 0;
        ShowText(ModifiersToText(m));
        return;
    }
    // A key that types a printable character is no hot key, unless Alt is
    // held or it is Space with Ctrl alone.
    const char16_t typed = (m & (hkCtrl | hkAlt)) ? 0 : TypedChar(vk, m & hkShift);
    const bool taken = typed < 32 || (m & hkAlt) || (vk == VK_SPACE && m == hkCtrl);
    if (!taken)
        return;
    const uint32_t value = MakeHotKey(m, uint8_t(vk));
    if (!THotKeyManager::IsChordPrefix(value)) {
        SetHotKey(value);
        return;
    }
    if (!AllowChords) {
        SetHotKey(0);
        return;
    }
    SetHotKey(value);
    if (FHotKey) {
        ShowText(Text() + u", ");
        ChordPending = 1;
    }
}

void THotKey::KeyUp(int vk)
{
    if (ChordPending || FHotKey || !IsModifierKey(vk))
        return;
    uint8_t held = ModifiersOf(KeyboardShiftState());
    held &= uint8_t(~(vk == VK_SHIFT ? hkShift : vk == VK_CONTROL ? hkCtrl : hkAlt));
    ShowText(held ? ModifiersToText(held) : zrv::platform::Utf8ToUtf16(EmptyText));
}

void THotKey::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const TShiftState shift = m.LParam >> 32 ? TShiftState(uint64_t(m.LParam) >> 32) : KeyboardShiftState();
        KeyDown(int(m.WParam), ModifiersOf(shift));
        m.Result = 1;
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: KeyUp(int(m.WParam)); return;
    case WM_CHAR:
    case WM_SYSCHAR: m.Result = 1; return;
    case WM_KILLFOCUS:
        if (ChordPending) {
            ChordPending = 0;
            FHotKey = 0;
        }
        if (!FHotKey)
            ShowText(zrv::platform::Utf8ToUtf16(EmptyText));
        break;
    default: break;
    }
    TEdit::WndProc(m);
}
