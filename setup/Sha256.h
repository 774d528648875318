#pragma once
// SHA-256 (FIPS 180-4) for checking the setup payload.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TSha256 {
public:
    using TDigest = std::array<uint8_t, 32>;

    TSha256();
    void Update(const void* data, size_t size);
    TDigest Final(); // the object starts over afterwards

    static TDigest Of(const void* data, size_t size);
    static std::string ToHex(const TDigest& d);

private:
    void Block(const uint8_t* p);
    uint32_t H[8];
    uint8_t Buf[64];
    size_t BufLen;
    uint64_t Total;
};
