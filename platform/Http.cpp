#include "platform/Http.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace zrv::platform {

namespace {

struct TTransfer {
    const THttpLimits* Limits;
    const std::function<void(const THttpStart&)>* OnStart;
    const std::function<bool(const uint8_t*, size_t)>* OnData;
    CURL* Curl = nullptr;
    int64_t Requested = 0;
    int64_t RangeStart = -1, RangeTotal = -1;
    int64_t Received = 0;
    long Status = 0;
    bool Started = false, Stopped = false, TooLarge = false, WrongRange = false;
};

int64_t ParseNumber(const char*& p, const char* end)
{
    int64_t v = -1;
    while (p < end && *p >= '0' && *p <= '9') {
        v = (v < 0 ? 0 : v) * 10 + (*p - '0');
        if (v > (int64_t(1) << 52)) return -1;
        ++p;
    }
    return v;
}

// "Content-Range: bytes 100-199/1000" (the total may be "*").
size_t OnHeader(char* buffer, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<TTransfer*>(user);
    const size_t n = size * count;
    static const char key[] = "content-range:";
    if (n > sizeof key && strncasecmp(buffer, key, sizeof key - 1) == 0) {
        const char* p = buffer + sizeof key - 1;
        const char* end = buffer + n;
        while (p < end && *p == ' ') ++p;
        if (end - p > 6 && strncasecmp(p, "bytes ", 6) == 0) {
            p += 6;
            t.RangeStart = ParseNumber(p, end);
            while (p < end && *p != '/') ++p;
            if (p < end) {
                ++p;
                t.RangeTotal = ParseNumber(p, end);
            }
        }
    } else if (n >= 5 && std::strncmp(buffer, "HTTP/", 5) == 0) {
        // A new response (after a redirect): forget what the last one said.
        t.RangeStart = t.RangeTotal = -1;
    }
    return n;
}

void Start(TTransfer& t)
{
    if (t.Started) return;
    t.Started = true;
    curl_easy_getinfo(t.Curl, CURLINFO_RESPONSE_CODE, &t.Status);
    THttpStart s;
    if (t.Status == 206 && t.RangeStart >= 0) {
        s.Offset = t.RangeStart;
        s.TotalLength = t.RangeTotal;
    } else {
        curl_off_t length = -1;
        curl_easy_getinfo(t.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        s.TotalLength = length >= 0 ? int64_t(length) : -1;
        s.Offset = 0;
    }
    if (s.Offset != t.Requested) t.WrongRange = true;
    else (*t.OnStart)(s);
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<TTransfer*>(user);
    const size_t n = size * count;
    Start(t);
    if (t.WrongRange) return 0;
    if (t.Limits->MaxBytes > 0 && t.Received + int64_t(n) > t.Limits->MaxBytes) {
        t.TooLarge = true;
        return 0;
    }
    t.Received += int64_t(n);
    if (!(*t.OnData)(reinterpret_cast<const uint8_t*>(data), n)) {
        t.Stopped = true;
        return 0;
    }
    return n;
}

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

THttpResult HttpFetch(const std::string& url, int64_t offset, const THttpLimits& limits,
                      const std::function<void(const THttpStart&)>& onStart,
                      const std::function<bool(const uint8_t*, size_t)>& onData)
{
    const bool secure = url.size() > 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
    if (!secure && !(url.size() > 7 && strncasecmp(url.c_str(), "http://", 7) == 0))
        return THttpResult::CannotConnect;
    InitOnce();
    CURL* curl = curl_easy_init();
    if (!curl) return THttpResult::CannotConnect;
    TTransfer t{&limits, &onStart, &onData};
    t.Curl = curl;
    t.Requested = offset;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Scrivora Word Processor");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(limits.ConnectSeconds));
    if (limits.TotalSeconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(limits.TotalSeconds));
    if (limits.StallSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(limits.StallSeconds));
    }
    if (limits.MaxBytes > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.MaxBytes));
    if (offset > 0) curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) Start(t);
    curl_easy_cleanup(curl);

    if (t.Stopped) return THttpResult::Stopped;
    if (t.TooLarge || rc == CURLE_FILESIZE_EXCEEDED) return THttpResult::TooLarge;
    if (t.WrongRange || rc == CURLE_RANGE_ERROR) return THttpResult::RangeRefused;
    if (rc == CURLE_OK) return t.WrongRange ? THttpResult::RangeRefused : THttpResult::Done;
    if (!t.Started) return THttpResult::CannotConnect;
    return THttpResult::ReadError;
}

}
