#include "platform/Inflate.h"

#include <algorithm>
#include <zlib.h>

namespace zrv::platform {

namespace {
// zlib counts in 32-bit units.
constexpr size_t kPiece = size_t(1) << 30;
}

TInflateStream::TInflateStream(const uint8_t* in, size_t size, bool raw)
    : FZ(std::make_unique<z_stream_s>()), FNext(in), FLeft(size)
{
    if ((raw ? inflateInit2(FZ.get(), -15) : inflateInit(FZ.get())) != Z_OK) {
        FZ.reset();
        FFailed = true;
    }
}

TInflateStream::~TInflateStream()
{
    if (FZ)
        inflateEnd(FZ.get());
}

size_t TInflateStream::Read(uint8_t* out, size_t n, bool last)
{
    size_t got = 0;
    while (got < n && !FEnded && !FFailed) {
        if (FZ->avail_in == 0 && FLeft > 0) {
            const size_t take = std::min(FLeft, kPiece);
            FZ->next_in = const_cast<Bytef*>(FNext);
            FZ->avail_in = uInt(take);
            FNext += take;
            FLeft -= take;
        }
        const size_t room = std::min(n - got, kPiece);
        const uInt inBefore = FZ->avail_in;
        FZ->next_out = out + got;
        FZ->avail_out = uInt(room);
        const int rc = inflate(FZ.get(), last ? Z_FINISH : Z_NO_FLUSH);
        got += room - FZ->avail_out;
        if (rc == Z_STREAM_END)
            FEnded = true;
        else if (rc == Z_BUF_ERROR) {
            // The input ran out before the stream's end, or nothing moved.
            if ((FZ->avail_in == 0 && FLeft == 0 && FZ->avail_out != 0) ||
                (FZ->avail_out == room && FZ->avail_in == inBefore))
                FFailed = true;
        } else if (rc != Z_OK)
            FFailed = true;
    }
    return got;
}

TInflated InflateAll(const uint8_t* in, size_t size, std::vector<uint8_t>& out, size_t limit, bool raw, size_t sizeHint)
{
    TInflateStream z(in, size, raw);
    size_t have = out.size();
    const size_t start = have;
    size_t step = std::max<size_t>(sizeHint ? sizeHint : size * 4, 16384);
    while (!z.Ended() && !z.Failed() && have - start < limit) {
        const size_t room = std::min(step, limit - (have - start));
        out.resize(have + room);
        have += z.Read(out.data() + have, room, sizeHint != 0);
        step = std::max(step, have - start);
    }
    out.resize(have);
    if (z.Ended())
        return TInflated::Whole;
    if (z.Failed())
        return TInflated::Failed;
    // At the limit: one more byte tells a stream that ends there from a longer one.
    uint8_t probe;
    if (z.Read(&probe, 1) == 0)
        return z.Ended() ? TInflated::Whole : TInflated::Failed;
    return TInflated::Limited;
}

std::string DeflateAll(std::string_view bytes, int level)
{
    uLongf n = compressBound(uLong(bytes.size()));
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), level) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

} // namespace zrv::platform
