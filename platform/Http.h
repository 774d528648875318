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
    std::string Validator;    // a strong ETag, else Last-Modified; empty when neither came
};

// Fetches url from byte offset on. onStart runs once before the first body
// byte (or at the end of an empty body); onData receives the body and
// returns false to stop. A resumed fetch names the validator of the first
// answer (If-Range), so a resource changed in between comes whole and is
// refused as RangeRefused instead of being joined to the old bytes.
THttpResult HttpFetch(const std::string& url, int64_t offset, const THttpLimits& limits,
                      const std::function<void(const THttpStart&)>& onStart,
                      const std::function<bool(const uint8_t* data, size_t count)>& onData,
                      const std::string& ifRange = {});

}
