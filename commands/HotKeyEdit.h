#pragma once
// THotKey: a read-only edit that captures a key combination, two-stroke
// chords included, and shows it by the hot-key manager's key names (the
// hot-key dialogs use it).
#include <cstdint>
#include <string>

#include "platform/vcl/StdCtrls.h"

class THotKey : public TEdit {
public:
    explicit THotKey(TComponent* AOwner);

    // The first stroke of a chord was taken; the second is awaited.
    uint8_t ChordPending = 0;
    uint32_t HotKey() const { return FHotKey; }
    // Stores the packed key; Esc and the lock keys store 0 instead.
    void SetHotKey(uint32_t key);
    uint8_t AllowChords = 1;
    std::string EmptyText = "(None)";
    TNotifyEvent OnHotKeyChange;

    static std::u16string ModifiersToText(uint8_t modifiers);

protected:
    void WndProc(TMessage& m) override;

private:
    void KeyDown(int vk, uint8_t modifiers);
    void KeyUp(int vk);
    void ShowText(const std::u16string& text);
    uint32_t FHotKey = 0;
};
