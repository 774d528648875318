#pragma once
// Builders of the small files the sound tests read: RIFF/WAVE images, data
// plug-in containers and sound schemes.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zrv::test {

inline void PutLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

inline std::string Chunk(const std::string& id, const std::string& body, int64_t claimed = -1)
{
    std::string s = id;
    PutLe(s, uint32_t(claimed >= 0 ? claimed : int64_t(body.size())), 4);
    s += body;
    if (claimed < 0 && body.size() % 2)
        s += '\0';
    return s;
}

inline std::string FmtBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1, int align = -1,
                           int64_t byteRate = -1)
{
    const uint16_t a = uint16_t(align >= 0 ? align : channels * bits / 8);
    std::string f;
    PutLe(f, tag, 2);
    PutLe(f, channels, 2);
    PutLe(f, rate, 4);
    PutLe(f, uint32_t(byteRate >= 0 ? byteRate : int64_t(rate) * a), 4);
    PutLe(f, a, 2);
    PutLe(f, bits, 2);
    return f;
}

inline std::string Riff(const std::string& chunks)
{
    std::string s = "RIFF";
    PutLe(s, uint32_t(4 + chunks.size()), 4);
    return s + "WAVE" + chunks;
}

// A wave of frames frames, every sample equal to value (8-bit: unsigned).
inline std::string Wave(uint16_t channels, uint32_t rate, uint16_t bits, int frames, int value)
{
    std::string data;
    for (int i = 0; i < frames * channels; ++i)
        PutLe(data, uint32_t(value), bits / 8);
    return Riff(Chunk("fmt ", FmtBody(channels, rate, bits)) + Chunk("data", data));
}

// One element of a data plug-in.
inline std::string Element(const std::string& name, const std::string& payload, uint8_t kind = 0)
{
    std::string s;
    PutLe(s, uint32_t(2 + name.size() + payload.size()), 4);
    s += char(kind);
    s += char(name.size());
    return s + name + payload;
}

inline std::string Signature(uint32_t sig)
{
    std::string s;
    PutLe(s, sig, 4);
    return s;
}

inline std::string Deflate(const std::string& in)
{
    uLongf n = compressBound(uLong(in.size()));
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()));
    out.resize(n);
    return out;
}

constexpr uint32_t SchemeSignature = 0xAFE54C04;

// A sound scheme of (event name, wave image) samples; an empty wave leaves
// the sample without its "WAVE" element.
inline std::string Scheme(const std::vector<std::pair<std::string, std::string>>& samples)
{
    std::string s = Signature(SchemeSignature);
    for (const auto& [name, wave] : samples)
        s += Element("SOUND", Element("EVENT", name) + (wave.empty() ? "" : Element("WAVE", Deflate(wave))));
    return s;
}

} // namespace zrv::test
