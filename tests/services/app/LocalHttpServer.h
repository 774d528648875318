#pragma once
// A small HTTP server on the loopback for the download tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Unicode.h"

namespace zrv::test {

// A one-connection-at-a-time HTTP server on the loopback. Each request gets
// the answer the test's handler writes for it.
struct TRequest {
    std::string Path;
    int64_t RangeFrom = -1;
    std::string IfRange;
};

class TLocalServer {
public:
    explicit TLocalServer(std::function<void(int fd, const TRequest&, int index)> handler) : Handler(std::move(handler))
    {
        Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(Listen, 8);
        socklen_t len = sizeof a;
        ::getsockname(Listen, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
        Worker = std::thread([this] { Serve(); });
    }
    ~TLocalServer()
    {
        Stop = true;
        ::shutdown(Listen, SHUT_RDWR);
        ::close(Listen);
        Worker.join();
    }
    std::u16string Host() const { return zrv::platform::Utf8ToUtf16("127.0.0.1:" + std::to_string(Port)); }
    std::atomic<int> Requests{0};
    std::vector<TRequest> Seen;

private:
    void Serve()
    {
        while (!Stop) {
            int fd = ::accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::string head;
            char c;
            while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) head.push_back(c);
            TRequest r;
            std::istringstream in(head);
            std::string method;
            in >> method >> r.Path;
            if (size_t at = head.find("\r\nRange: bytes="); at != std::string::npos) r.RangeFrom = std::stoll(head.substr(at + 15));
            if (size_t at = head.find("\r\nIf-Range: "); at != std::string::npos)
                r.IfRange = head.substr(at + 12, head.find("\r\n", at + 2) - at - 12);
            Seen.push_back(r);
            Handler(fd, r, Requests++);
            ::close(fd);
        }
    }
    std::function<void(int, const TRequest&, int)> Handler;
    int Listen = -1;
    int Port = 0;
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

inline void Send(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// A handler that serves fixed files by path and answers 404 for the rest.
inline std::function<void(int, const TRequest&, int)> ServeFiles(std::map<std::string, std::string> files)
{
    return [files = std::move(files)](int fd, const TRequest& r, int) {
        auto it = files.find(r.Path);
        if (it == files.end())
            Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        else
            Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                         "\r\nConnection: close\r\n\r\n" + it->second);
    };
}

}
