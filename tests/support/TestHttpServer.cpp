/*
 * Serves canned HTTP answers to tests over loopback sockets. The constructor binds a port and
 * starts the accept thread, which gives each connection a thread of its own; that thread reads one
 * request, logs its target, looks up a route, answers and closes. The mutex guards the routes, the
 * log and the list of connection threads. The stop pipe wakes the waits in poll, so the destructor
 * can join every thread before it closes the shared descriptors.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace jv::test {
namespace {

// send may take just part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that hung up into a false result instead of a SIGPIPE that would end the test
// program.
bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer() {
    // Each early return leaves port() at 0 and no accept thread running; the destructor copes with
    // such a half-built server through its own checks.
    if (::pipe(stopPipe_) != 0) return;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return;
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only
    addr.sin_port = 0;                             // an ephemeral port
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        // Back to -1, or the destructor would close the same descriptor a second time.
        listenFd_ = -1;
        return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // Port 0 let the system choose, so the real number is read back. It is stored before the
    // thread starts and does not change afterwards, which is why port() and Url() take no lock.
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    stopping_ = true;
    if (stopPipe_[1] >= 0) {
        // The byte is never read, so the pipe stays readable and this one write wakes all the
        // waiting threads, not just the first.
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &c, 1);
    }
    // The accept thread goes first: once it has ended, no connection can be added behind the swap
    // below.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> conns;
    {
        std::lock_guard lock(mutex_);
        // Joined outside the lock, because Serve takes the same mutex and a join under it could
        // wait for ever.
        conns.swap(connections_);
    }
    for (auto& t : conns) t.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    for (int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
}

void TestHttpServer::Set(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// True means the server is stopping, false that the time ran out. 0.25 seconds becomes a poll of
// 250 ms.
bool TestHttpServer::WaitStop(float seconds) const {
    pollfd p{stopPipe_[0], POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(seconds * 1000.0f)) > 0 || stopping_;
}

void TestHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents || stopping_) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void TestHttpServer::Serve(int fd) {
    std::string request;
    char buf[4096];
    // Reads up to the blank line that ends the headers, or to 64 KiB. A stop, a silence of five
    // seconds or a closed connection ends the loop too, and what has come so far is still parsed
    // and logged.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    // "GET /path?query HTTP/1.1"
    std::string target;
    // The target lies between the first two spaces: "GET /a?b=1 HTTP/1.1" gives the target
    // "/a?b=1" and the path "/a". With fewer than two spaces both stay empty.
    const size_t sp1 = request.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) target = request.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string path = target.substr(0, target.find('?'));

    Route route;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(target);
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            // A copy, so that the delay and the sending run without the lock and a later Set
            // cannot change an answer under way.
            route = it->second;
            found = true;
        }
    }
    if (!found) {
        route.status = 404;
        route.body = "not found";
        route.contentType = "text/plain";
    }

    if (route.noAnswer) {
        WaitStop(3600.0f);
    } else if (route.delaySeconds > 0.0f && WaitStop(route.delaySeconds)) {
        // stopping
    } else if (route.endlessChunks) {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType +
                           "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        std::string chunk(8192, 'x');
        char size[16];
        // Chunk sizes are written in hexadecimal: 8192 bytes are announced as "2000". The closing
        // zero-size chunk is never sent, so the client cannot see an end to the body.
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        const std::string framed = size + chunk + "\r\n";
        if (SendAll(fd, head))
            while (!stopping_ && SendAll(fd, framed)) {
            }
    } else {
        std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) +
                           "\r\nContent-Type: " + route.contentType +
                           "\r\nContent-Length: " + std::to_string(route.body.size()) + "\r\nConnection: close\r\n";
        if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
        head += "\r\n";
        SendAll(fd, head + route.body);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace jv::test
