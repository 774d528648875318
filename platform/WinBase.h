#pragma once
// The scalar vocabulary of the Windows-shaped platform layer.
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t; // red in the low byte

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t(c >> 16); }

constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }

// a * b / c with a 64-bit intermediate, halves rounded away from zero.
// Returns -1 when c is 0 or the result does not fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Milliseconds on a steady clock that never goes back; the start is arbitrary.
uint64_t GetTickCount64();
// The same clock truncated to 32 bits; wraps after about 49.7 days.
DWORD GetTickCount();

// The calling thread's id (the kernel's thread id).
DWORD GetCurrentThreadId();
// The user-interface thread's id, recorded at start-up (0 before).
extern DWORD MainThreadID;
