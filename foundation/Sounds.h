#pragma once
// The program's sound events (200 start, 1000 + a box kind, 2060 saved,
// 10000 drag over ...), played by the sound unit once it installs itself.
// Every library that sounds calls PlayEventSound; until the sound unit
// fills the slot, the program is silent.
#include <cstdint>

struct TSoundHooks {
    // Plays the sound of an event; default: silence.
    void (*Play)(int32_t event) = [](int32_t) {};
    // Plays the program's last sound to its end, then frees the sound unit; default: silence.
    void (*PlayLast)(int32_t event) = [](int32_t) {};
};
extern TSoundHooks SoundHooks;

inline void PlayEventSound(int32_t event)
{
    SoundHooks.Play(event);
}
