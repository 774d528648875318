/*
 * Packs strings with DeflateAll, reads them back with InflateAll and compares, and checks that a
 * refused level yields an empty result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "platform/Inflate.h"

using zrv::platform::DeflateAll;
using zrv::platform::InflateAll;
using zrv::platform::TInflated;

TEST(Inflate, DeflatedStreamsReadBackWhole)
{
    std::string repetitive;
    for (int i = 0; i < 2000; ++i)
        repetitive += "line " + std::to_string(i % 7) + "\r\n";
    // The explicit length keeps the embedded zeros; 16 is the 15 written bytes plus the literal's
    // terminator.
    const std::string binary("\0\x01\xFF\x80 zero\0bytes", 16);
    for (const std::string& text : {std::string(), binary, repetitive})
        for (int level : {Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION}) {
            const std::string packed = DeflateAll(text, level);
            // Even the empty text must pack to some bytes, since an empty result means refusal.
            ASSERT_FALSE(packed.empty()) << level;
            std::vector<uint8_t> back;
            EXPECT_EQ(InflateAll(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), back, 1 << 20),
                      TInflated::Whole);
            EXPECT_EQ(std::string(back.begin(), back.end()), text) << level;
        }
    // 2000 lines of 8 bytes make 16000, so the packed form must stay under 1600.
    EXPECT_LT(DeflateAll(repetitive, Z_BEST_COMPRESSION).size(), repetitive.size() / 10);
}

TEST(Inflate, ALevelZlibRefusesGivesNothing)
{
    EXPECT_TRUE(DeflateAll("text", 42).empty());
}
