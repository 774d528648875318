/*
 * Checks TSha256 against known digests, both in one call through Of and piece by piece through
 * Update and Final, comparing the lower-case hex from ToHex.
 */
#include "setup/Sha256.h"

#include <gtest/gtest.h>

#include <string>

TEST(Sha256, KnownVectors)
{
    struct Case {
        std::string Input, Hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSha256::ToHex(TSha256::Of(c.Input.data(), c.Input.size())), c.Hex) << c.Input;
}

TEST(Sha256, MillionAInPiecesOfOddSizes)
{
    // Pieces that straddle the 64-byte blocks exercise the buffering.
    std::string a(1000000, 'a');
    TSha256 s;
    size_t pos = 0, step = 1;
    while (pos < a.size()) {
        // The last piece is cut to what remains, so pos ends exactly at the size.
        size_t n = std::min(step, a.size() - pos);
        s.Update(a.data() + pos, n);
        pos += n;
        // Gives 1, 8, 57, 2, 15 and so on. The remainder plus one stays between 1 and 199, so a
        // step is never zero and the loop always ends.
        step = step * 7 % 199 + 1;
    }
    EXPECT_EQ(TSha256::ToHex(s.Final()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Padding adds one marker byte and an 8-byte length. 55 + 9 = 64 just fills a block, 56 + 9 = 65
// spills into a second, and 64 leaves the padding a block of its own.
TEST(Sha256, PaddingBoundaries)
{
    // Lengths 55, 56 and 64 put the length field in the same or the next block.
    struct Case {
        size_t Len;
        const char* Hex;
    } cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases) {
        std::string s(c.Len, 'a');
        EXPECT_EQ(TSha256::ToHex(TSha256::Of(s.data(), s.size())), c.Hex) << c.Len;
    }
}
