#include "platform/WinBase.h"

#include <chrono>
#include <cstdlib>
#include <limits>

#include <unistd.h>

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    int64_t p = int64_t(a) * b;
    // |p| <= 2^62 and |c| <= 2^31, so the sum below cannot overflow.
    uint64_t mag = p < 0 ? uint64_t(0) - uint64_t(p) : uint64_t(p);
    uint64_t div = c < 0 ? uint64_t(0) - uint64_t(int64_t(c)) : uint64_t(c);
    uint64_t q = (mag + div / 2) / div;
    bool negative = (p < 0) != (c < 0) && q != 0;
    if (negative) {
        if (q > uint64_t(std::numeric_limits<int32_t>::max()) + 1)
            return -1;
        return int32_t(-int64_t(q));
    }
    if (q > uint64_t(std::numeric_limits<int32_t>::max()))
        return -1;
    return int32_t(q);
}

uint64_t GetTickCount64()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetTickCount()
{
    return DWORD(GetTickCount64());
}

DWORD MainThreadID = 0;

DWORD GetCurrentThreadId()
{
    return DWORD(gettid());
}
