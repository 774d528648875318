#include "apps/zrv/Heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

void GrowHeapInHugePages()
{
    // Reading a long document and showing it touched about two thousand
    // fresh pages. The heap grows in steps of 64 MiB advised as huge pages,
    // and blocks up to 32 MiB come from it rather than from mappings of
    // their own (where glibc's own threshold ends up once large blocks are
    // freed anyway).
    constexpr size_t kPad = size_t(64) << 20;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, int(2 * kPad));
    mallopt(M_TOP_PAD, int(kPad));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(sbrk(0)) + kHugePage - 1) & ~(kHugePage - 1);
    // A block larger than the free top makes the heap grow now, by the pad;
    // volatile, or the compiler drops the unused block and the growth.
    void* volatile grow = std::malloc(size_t(16) << 20);
    const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0));
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(grow);
}
