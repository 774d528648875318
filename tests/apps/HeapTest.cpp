#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/zrv/Heap.h"

namespace {

// The flags of the mapping that holds the address ("hg": huge pages advised).
std::string FlagsOfMappingAt(const void* p)
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "(no mapping)";
}

}

TEST(Heap, LargeBlocksAfterTheSetUpLieInHugePages)
{
    // Test code is built without the sanitizers, the program under them.
    if (dlsym(RTLD_DEFAULT, "__asan_init"))
        GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
    GrowHeapInHugePages();
    // Larger than any free block the tests before left, below the 32 MiB
    // that still come from the heap: taken from the grown top.
    void* volatile block = std::malloc(size_t(8) << 20);
    ASSERT_NE(block, nullptr);
    // Its start may share the last small page run below the grown part.
    const char* middle = static_cast<char*>(block) + (size_t(4) << 20);
    EXPECT_NE(FlagsOfMappingAt(middle).find(" hg"), std::string::npos) << FlagsOfMappingAt(middle);
    std::free(block);
}
