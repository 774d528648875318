#include "platform/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstring>

namespace zrv::platform {

namespace {

// libcurl and the TLS and name libraries it pulls in cost a third of the
// program's dynamic loading at every start, and most runs never download:
// the library is loaded at the first fetch.
struct TCurlApi {
    CURLcode (*GlobalInit)(long) = nullptr;
    CURL* (*EasyInit)() = nullptr;
    CURLcode (*Setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*Getinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLcode (*Perform)(CURL*) = nullptr;
    void (*Cleanup)(CURL*) = nullptr;
    curl_slist* (*SlistAppend)(curl_slist*, const char*) = nullptr;
    void (*SlistFree)(curl_slist*) = nullptr;
};

template <class F>
bool Bind(void* lib, const char* name, F& slot)
{
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

// Null when the library is missing: every fetch then cannot connect.
const TCurlApi* Curl()
{
    static const TCurlApi* api = [] () -> const TCurlApi* {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static TCurlApi a;
        if (!Bind(lib, "curl_global_init", a.GlobalInit) || !Bind(lib, "curl_easy_init", a.EasyInit) ||
            !Bind(lib, "curl_easy_setopt", a.Setopt) || !Bind(lib, "curl_easy_getinfo", a.Getinfo) ||
            !Bind(lib, "curl_easy_perform", a.Perform) || !Bind(lib, "curl_easy_cleanup", a.Cleanup) ||
            !Bind(lib, "curl_slist_append", a.SlistAppend) || !Bind(lib, "curl_slist_free_all", a.SlistFree))
            return nullptr;
        if (a.GlobalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        return &a;
    }();
    return api;
}

struct TTransfer {
    const THttpLimits* Limits;
    const std::function<void(const THttpStart&)>* OnStart;
    const std::function<bool(const uint8_t*, size_t)>* OnData;
    CURL* Curl = nullptr;
    int64_t Requested = 0;
    int64_t RangeStart = -1, RangeTotal = -1;
    int64_t Received = 0;
    long Status = 0;
    std::string ETag, LastModified;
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

// The value of a header line "Name: value\r\n" when it is that header.
bool HeaderValue(const char* buffer, size_t n, const char* name, std::string& value)
{
    const size_t k = std::strlen(name);
    if (n <= k || strncasecmp(buffer, name, k) != 0) return false;
    const char* p = buffer + k;
    const char* end = buffer + n;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    while (end > p && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ')) --end;
    value.assign(p, end);
    return true;
}

// "Content-Range: bytes 100-199/1000" (the total may be "*").
size_t OnHeader(char* buffer, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<TTransfer*>(user);
    const size_t n = size * count;
    static const char key[] = "content-range:";
    std::string value;
    if (HeaderValue(buffer, n, "etag:", value)) {
        // A weak tag may not be used with If-Range.
        t.ETag = value.rfind("W/", 0) == 0 ? std::string() : value;
    } else if (HeaderValue(buffer, n, "last-modified:", value)) {
        t.LastModified = value;
    } else if (n > sizeof key && strncasecmp(buffer, key, sizeof key - 1) == 0) {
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
        t.ETag.clear();
        t.LastModified.clear();
    }
    return n;
}

void Start(TTransfer& t)
{
    if (t.Started) return;
    t.Started = true;
    Curl()->Getinfo(t.Curl, CURLINFO_RESPONSE_CODE, &t.Status);
    THttpStart s;
    if (t.Status == 206 && t.RangeStart >= 0) {
        s.Offset = t.RangeStart;
        s.TotalLength = t.RangeTotal;
    } else {
        curl_off_t length = -1;
        Curl()->Getinfo(t.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        s.TotalLength = length >= 0 ? int64_t(length) : -1;
        s.Offset = 0;
    }
    s.Validator = !t.ETag.empty() ? t.ETag : t.LastModified;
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

} // namespace

THttpResult HttpFetch(const std::string& url, int64_t offset, const THttpLimits& limits,
                      const std::function<void(const THttpStart&)>& onStart,
                      const std::function<bool(const uint8_t*, size_t)>& onData, const std::string& ifRange)
{
    const bool secure = url.size() > 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
    if (!secure && !(url.size() > 7 && strncasecmp(url.c_str(), "http://", 7) == 0))
        return THttpResult::CannotConnect;
    const TCurlApi* api = Curl();
    if (!api) return THttpResult::CannotConnect;
    CURL* curl = api->EasyInit();
    if (!curl) return THttpResult::CannotConnect;
    TTransfer t{&limits, &onStart, &onData};
    t.Curl = curl;
    t.Requested = offset;
    api->Setopt(curl, CURLOPT_URL, url.c_str());
    api->Setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->Setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    api->Setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api->Setopt(curl, CURLOPT_MAXREDIRS, 10L);
    api->Setopt(curl, CURLOPT_FAILONERROR, 1L);
    api->Setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->Setopt(curl, CURLOPT_USERAGENT, "Scrivora Word Processor");
    api->Setopt(curl, CURLOPT_CONNECTTIMEOUT, long(limits.ConnectSeconds));
    if (limits.TotalSeconds > 0) api->Setopt(curl, CURLOPT_TIMEOUT, long(limits.TotalSeconds));
    if (limits.StallSeconds > 0) {
        api->Setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        api->Setopt(curl, CURLOPT_LOW_SPEED_TIME, long(limits.StallSeconds));
    }
    if (limits.MaxBytes > 0) api->Setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.MaxBytes));
    curl_slist* headers = nullptr;
    if (offset > 0) {
        api->Setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
        // A validator split across lines would smuggle a header in.
        if (!ifRange.empty() && ifRange.find_first_of("\r\n") == std::string::npos) {
            headers = api->SlistAppend(nullptr, ("If-Range: " + ifRange).c_str());
            if (headers) api->Setopt(curl, CURLOPT_HTTPHEADER, headers);
        }
    }
    api->Setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    api->Setopt(curl, CURLOPT_HEADERDATA, &t);
    api->Setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api->Setopt(curl, CURLOPT_WRITEDATA, &t);
    const CURLcode rc = api->Perform(curl);
    if (rc == CURLE_OK) Start(t);
    api->Cleanup(curl);
    if (headers) api->SlistFree(headers);

    if (t.Stopped) return THttpResult::Stopped;
    if (t.TooLarge || rc == CURLE_FILESIZE_EXCEEDED) return THttpResult::TooLarge;
    if (t.WrongRange || rc == CURLE_RANGE_ERROR) return THttpResult::RangeRefused;
    if (rc == CURLE_OK) return t.WrongRange ? THttpResult::RangeRefused : THttpResult::Done;
    if (!t.Started) return THttpResult::CannotConnect;
    return THttpResult::ReadError;
}

}
