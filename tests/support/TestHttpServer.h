#pragma once
// A small HTTP/1.1 server for tests: loopback only, an ephemeral port, one thread per connection.
// Routes answer by path (the query is ignored for matching and kept in the request log).
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jv::test {

class TestHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string contentType = "application/rss+xml; charset=utf-8";
        float delaySeconds = 0.0f;   // before the answer
        bool noAnswer = false;       // reads the request and says nothing until the server stops
        bool endlessChunks = false;  // a chunked body that never ends
        std::string location;        // sent as "Location" (for redirects)
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void Set(const std::string& path, Route route);
    void Set(const std::string& path, const std::string& body) { Route r; r.body = body; Set(path, r); }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    // Request targets (path and query) in arrival order.
    std::vector<std::string> Requests() const;

private:
    void AcceptLoop();
    void Serve(int fd);
    bool WaitStop(float seconds) const;

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::thread acceptThread_;
    std::vector<std::thread> connections_;
};

} // namespace jv::test
