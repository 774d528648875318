/*
 * Checks MulDiv against tables of exact results, and the tick counts against a real sleep and
 * against each other. Each table row holds two factors, a divisor and the wanted result; one table
 * is for rounding, the other for the limits of 32 bits.
 */
#include "platform/WinBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(WinBase, MulDivRoundsHalvesAwayFromZeroInEverySignCombination)
{
    struct Case { int32_t a, b, c, want; };
    // 10*3/4 is 7.5 and becomes 8, and -7.5 becomes -8. Other fractions go to the nearest number:
    // 7*72/96 is 5.25 and gives 5, -13*72/96 is -9.75 and gives -10.
    const Case cases[] = {
        {10, 3, 4, 8},     {-10, 3, 4, -8},  {10, -3, 4, -8},  {10, 3, -4, -8},
        {-10, -3, 4, 8},   {-10, 3, -4, 8},  {-10, -3, -4, -8}, {5, 1, 2, 3},
        {-5, 1, 2, -3},    {-1, 1, 2, -1},   {1, 1, 2, 1},     {3, 1, -2, -2},
        {1, 1, 3, 0},      {2, 1, 3, 1},     {-2, 1, 3, -1},   {0, 5, 7, 0},
        {0, -5, 7, 0},     {100, 1440, 96, 1500}, {7, 72, 96, 5}, {-13, 72, 96, -10},
        {11, 1, 4, 3},     {-11, 1, 4, -3},
    };
    for (const auto& t : cases)
        EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.want) << t.a << "*" << t.b << "/" << t.c;
}

TEST(WinBase, MulDivUsesA64BitIntermediateAndReportsOverflowAsMinusOne)
{
    struct Case { int32_t a, b, c, want; };
    // -1 reports both overflow and a zero divisor, yet it can also be a true result, as for -1*1/2
    // in the table above.
    const Case cases[] = {
        {kMax, kMax, kMax, kMax},     // product far beyond 32 bits
        {kMax, 2, 2, kMax},
        {kMin, kMin, kMin, kMin},
        {kMin, 1, 1, kMin},
        {100000, 100000, 1000, 10000000},
        {kMax, 2, 1, -1},             // overflow
        {kMin, -1, 1, -1},            // 2^31 does not fit
        {kMin, 1, -1, -1},
        {kMin, 2, 1, -1},
        {1, 1, 0, -1},                // division by zero
        {0, 0, 0, -1},
    };
    for (const auto& t : cases)
        EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.want) << t.a << "*" << t.b << "/" << t.c;
}

TEST(WinBase, TickCountIsSteadyMilliseconds)
{
    uint64_t t0 = GetTickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint64_t t1 = GetTickCount64();
    EXPECT_GE(t1 - t0, 30u);
    EXPECT_LT(t1 - t0, 60000u);
    uint64_t prev = GetTickCount64();
    for (int i = 0; i < 1000; ++i) {
        uint64_t now = GetTickCount64();
        ASSERT_GE(now, prev);
        prev = now;
    }
    // The 32-bit count is the low half of the same clock.
    DWORD low = GetTickCount();
    uint64_t full = GetTickCount64();
    // The subtraction wraps in 32 bits, so it holds even if the low half starts again from 0
    // between the two readings.
    EXPECT_LT(DWORD(DWORD(full) - low), 1000u);
}

}
