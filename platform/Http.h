#pragma once
// Fetching one address over HTTP or HTTPS (libcurl). Only those two schemes
// are spoken, redirects included, and an HTTPS address is never redirected
// to plain HTTP. Certificates are checked.
#include <cstdint>
#include <functional>
#include <string>

namespace zrv::platform {

struct THttpLimits {
    int ConnectSeconds = 30;
    int TotalSeconds = 0;       // 0: no limit on the whole transfer
    int StallSeconds = 60;      // fail when under 1 byte/s for this long
    int64_t MaxBytes = 0;       // 0: no limit on the body
};

enum class THttpResult {
    Done,          // the whole body was delivered
    CannotConnect, // no answer, refused, a failed status or a bad address
    ReadError,     // the transfer broke off
    RangeRefused,  // a resumed transfer was answered from another place
    Stopped,       // the receiver asked to stop
    TooLarge,      // over MaxBytes
};

struct THttpStart {
    int64_t TotalLength = -1; // the whole resource's length; -1 when not given
    int64_t Offset = 0;       // where the delivered body starts in the resource
};

// Fetches url from byte offset on. onStart runs once before the first body
// byte (or at the end of an empty body); onData receives the body and
// returns false to stop.
THttpResult HttpFetch(const std::string& url, int64_t offset, const THttpLimits& limits,
                      const std::function<void(const THttpStart&)>& onStart,
                      const std::function<bool(const uint8_t* data, size_t count)>& onData);

}
