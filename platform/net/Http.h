#pragma once
// HTTP GET of text or bytes on a worker thread, polled from the main loop.
//
//   auto req = HttpRequest::Get(url, {.timeoutSeconds = 6.0f, .maxBytes = 4096});
//   co_await WaitUntil([&] { return req->done(); });
//   if (req->response().ok) Use(req->response().body);
//
// Only http and https addresses are fetched (redirects too, at most maxRedirects); certificates are
// checked. The whole transfer is bounded by the time-out, and a body larger than maxBytes (counted as it
// arrives) fails the request. Destroying the request cancels it and joins its thread at once.
//
// The transfer itself is a backend's (drivers/ has the libcurl one); the host installs it. Without one,
// the null backend answers every request with a failure, as a device without network would.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace jv {

struct HttpGetOptions {
    float timeoutSeconds = 15.0f;
    size_t maxBytes = 2u * 1024u * 1024u;
    int maxRedirects = 5;
};

struct HttpResponse {
    bool ok = false;     // a 2xx answer received in full
    long status = 0;     // the last HTTP status (0 when none arrived)
    std::string body;
    bool tooLarge = false; // refused: the body passed maxBytes
    std::string error;   // why it failed, for the log
};

// One transfer, run on the request's worker thread. Cancel() may be called from any thread while Run()
// is under way and makes it return soon with a failure.
class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;
    virtual HttpResponse Run() = 0;
    virtual void Cancel() = 0;
};

class HttpBackend {
public:
    virtual ~HttpBackend() = default;
    virtual const char* name() const = 0;
    // Called on the main thread; the address is already known to be http or https.
    virtual std::unique_ptr<HttpTransfer> Create(const std::string& url, const HttpGetOptions& options) = 0;
};

class Http {
public:
    // A host setting (it survives engine resets). nullptr goes back to the null backend.
    static void SetBackend(std::shared_ptr<HttpBackend> backend);
    static std::shared_ptr<HttpBackend> Backend();
    // True for an address that starts with "http://" or "https://" (any case) and has a host part.
    static bool IsFetchable(std::string_view url);
};

class HttpRequest {
public:
    static std::unique_ptr<HttpRequest> Get(std::string url, HttpGetOptions options = {});
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& url() const { return url_; }
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Read once done() is true.
    const HttpResponse& response() const { return response_; }
    // Gives up: the worker ends soon and done() turns true with a failure. The destructor also does it.
    void Cancel();

private:
    HttpRequest() = default;
    std::string url_;
    std::unique_ptr<HttpTransfer> transfer_;
    std::shared_ptr<HttpBackend> backend_; // kept alive while the worker runs
    HttpResponse response_;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

} // namespace jv
