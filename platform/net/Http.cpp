/*
 * Checks an address, has the installed backend create a transfer on the calling thread, then runs
 * it on a worker. The worker fills response_ before storing done_ with release order, which pairs
 * with the acquire load in done(). Requests that fail before a thread exists set the same flag, so
 * callers poll one way for every outcome.
 */
#include "platform/net/Http.h"

#include <mutex>
#include <utility>

#include "platform/text/Utf8.h"

namespace jv {
namespace {

class NullTransfer final : public HttpTransfer {
public:
    HttpResponse Run() override {
        HttpResponse r;
        r.error = "no network backend";
        return r;
    }
    void Cancel() override {}
};

class NullBackend final : public HttpBackend {
public:
    const char* name() const override { return "null"; }
    std::unique_ptr<HttpTransfer> Create(const std::string&, const HttpGetOptions&) override {
        return std::make_unique<NullTransfer>();
    }
};

std::mutex g_backendMutex;
std::shared_ptr<HttpBackend> g_backend;

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

} // namespace

// Requests under way hold their own reference, so replacing the backend does not destroy it
// beneath them.
void Http::SetBackend(std::shared_ptr<HttpBackend> backend) {
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
}

std::shared_ptr<HttpBackend> Http::Backend() {
    std::lock_guard lock(g_backendMutex);
    if (!g_backend) g_backend = std::make_shared<NullBackend>();
    return g_backend;
}

bool Http::IsFetchable(std::string_view url) {
    std::string_view rest;
    if (StartsWithIgnoreCase(url, "http://")) rest = url.substr(7);
    else if (StartsWithIgnoreCase(url, "https://")) rest = url.substr(8);
    else return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
    // Control characters and spaces never belong in an address.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

std::unique_ptr<HttpRequest> HttpRequest::Get(std::string url, HttpGetOptions options) {
    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<HttpRequest> req(new HttpRequest());
    req->url_ = std::move(url);
    if (!Http::IsFetchable(req->url_)) {
        req->response_.error = "not an http or https address";
        req->done_.store(true, std::memory_order_release);
        return req;
    }
    req->backend_ = Http::Backend();
    req->transfer_ = req->backend_->Create(req->url_, options);
    if (!req->transfer_) {
        req->response_.error = "the request could not be created";
        req->done_.store(true, std::memory_order_release);
        return req;
    }
    // The raw pointer stays valid: the object does not move when its unique_ptr does, and the
    // destructor joins the worker before any member goes away.
    HttpRequest* self = req.get();
    self->worker_ = std::thread([self] {
        HttpResponse r = self->transfer_->Run();
        self->response_ = std::move(r);
        self->done_.store(true, std::memory_order_release);
    });
    return req;
}

void HttpRequest::Cancel() {
    if (transfer_ && !done()) transfer_->Cancel();
}

HttpRequest::~HttpRequest() {
    // Cancel first, or the join would wait for the transfer to finish by itself.
    Cancel();
    if (worker_.joinable()) worker_.join();
}

} // namespace jv
