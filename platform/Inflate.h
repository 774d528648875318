#pragma once
// The one reader of zlib and raw deflate streams (pictures, packages, PNG
// data, settings blobs, the setup payload). Damaged or cut-short input never
// throws here; the caller says what it means in its own terms. Also the
// writer of whole zlib streams.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace zrv::platform {

// Pulls bytes out of one stream a piece at a time.
class TInflateStream {
public:
    // raw: a deflate stream without the zlib header (ZIP entries).
    TInflateStream(const uint8_t* in, size_t size, bool raw = false);
    TInflateStream(const TInflateStream&) = delete;
    TInflateStream& operator=(const TInflateStream&) = delete;
    ~TInflateStream();

    // Fills up to n bytes at out and returns how many; fewer only when the
    // stream ended or failed. last: out is meant to take the rest of the
    // stream, which lets zlib skip its window copies.
    size_t Read(uint8_t* out, size_t n, bool last = false);
    bool Ended() const { return FEnded; }
    // Damaged data, or input that stops before the stream's end.
    bool Failed() const { return FFailed; }

private:
    std::unique_ptr<z_stream_s> FZ;
    const uint8_t* FNext;
    size_t FLeft;
    bool FEnded = false;
    bool FFailed = false;
};

enum class TInflated {
    Whole,   // the stream ended within the limit
    Limited, // the stream goes on past the limit; out holds the first limit bytes
    Failed,  // damaged or cut short; out holds what came before
};

// Appends the whole stream to out, at most limit bytes. sizeHint, when known,
// saves the regrowing.
TInflated InflateAll(const uint8_t* in, size_t size, std::vector<uint8_t>& out, size_t limit, bool raw = false,
                     size_t sizeHint = 0);

// The bytes as one zlib stream at level (zlib's 0-9, or -1 for its default);
// empty when zlib fails.
std::string DeflateAll(std::string_view bytes, int level);

} // namespace zrv::platform
