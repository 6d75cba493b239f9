/*
 * Fetches a URL over HTTP with libcurl, blocking the thread that calls Run until the transfer
 * ends. The backend makes one transfer object per request; Run drives it, OnData gathers the body
 * as it arrives, and Cancel may come from another thread to end the wait. Every outcome is
 * reported in the response, with ok set only for a completed transfer with a 2xx status. The
 * cancel and size flags are never reset, so an object serves one request.
 */
#include "drivers/net/CurlHttp.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include <curl/curl.h>

namespace jv {
namespace {

// Each transfer runs its own multi handle so that Cancel() can wake the wait at once.
class CurlTransfer final : public HttpTransfer {
public:
    CurlTransfer(std::string url, HttpGetOptions options) : url_(std::move(url)), options_(options) {
        // A failure here is kept as null and reported by Run.
        multi_ = curl_multi_init();
    }
    ~CurlTransfer() override {
        if (multi_) curl_multi_cleanup(multi_);
    }

    void Cancel() override {
        // Set before the wakeup, so that the loop in Run sees it as soon as the poll returns.
        cancelled_.store(true, std::memory_order_release);
        std::lock_guard lock(wakeMutex_);
        if (multi_) curl_multi_wakeup(multi_);
    }

    HttpResponse Run() override {
        HttpResponse r;
        if (!multi_) {
            r.error = "curl_multi_init failed";
            return r;
        }
        CURL* easy = curl_easy_init();
        if (!easy) {
            r.error = "curl_easy_init failed";
            return r;
        }
        // 2.5 seconds become 2500 ms. Zero or less becomes 1 ms, because libcurl takes a timeout
        // of 0 as no limit.
        const long timeoutMs = options_.timeoutSeconds > 0.0f ? static_cast<long>(options_.timeoutSeconds * 1000.0f) : 1;
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Keeps libcurl from using signals for timeouts, which would affect the whole process when
        // transfers run on several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options_.maxRedirects));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // decoded bytes count against the cap
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Jorvane/1.0");
        // Lets libcurl refuse a response by its declared length before any body arrives; OnData
        // enforces the cap on the rest. A maxBytes of 0 means no cap.
        if (options_.maxBytes > 0)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
        errorBuffer_[0] = 0;

        curl_multi_add_handle(multi_, easy);
        CURLcode result = CURLE_OK;
        bool finished = false;
        while (!finished) {
            // Checked before any work, so a transfer cancelled before Run sends nothing.
            if (cancelled_.load(std::memory_order_acquire)) break;
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    result = msg->data.result;
                    finished = true;
                }
            }
            if (finished || tooLarge_) break;
            if (running == 0) {
                finished = true;
                break;
            }
            // Sleeps until a socket is ready, Cancel wakes it or 200 ms pass.
            curl_multi_poll(multi_, nullptr, 0, 200, nullptr);
        }

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        // Cancelling and the cap come first: OnData stops a transfer by returning 0, which libcurl
        // reports as a write error, and that would hide the real reason.
        if (cancelled_.load(std::memory_order_acquire)) {
            r.error = "cancelled";
        } else if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
            r.tooLarge = true;
            r.error = "response larger than " + std::to_string(options_.maxBytes) + " bytes";
        } else if (!finished) {
            r.error = "transfer stopped";
        } else if (result != CURLE_OK) {
            r.error = errorBuffer_[0] ? std::string(errorBuffer_) : curl_easy_strerror(result);
        } else if (status < 200 || status > 299) {
            r.error = "HTTP status " + std::to_string(status);
        } else {
            // The body is handed over only here; after an error status it is dropped.
            r.ok = true;
            r.body = std::move(body_);
        }
        // The easy handle must leave the multi handle before it is cleaned up.
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        body_.clear();
        return r;
    }

private:
    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlTransfer*>(user);
        const size_t n = size * count;
        if (self->cancelled_.load(std::memory_order_acquire)) return 0;
        // Counted as it arrives: a server may send no length, or a false one, or never stop.
        if (self->options_.maxBytes > 0 && self->body_.size() + n > self->options_.maxBytes) {
            self->tooLarge_ = true;
            return 0;
        }
        self->body_.append(data, n);
        return n;
    }

    std::string url_;
    HttpGetOptions options_;
    CURLM* multi_ = nullptr;
    std::mutex wakeMutex_;
    std::atomic<bool> cancelled_{false};
    bool tooLarge_ = false;
    std::string body_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

class CurlBackend final : public HttpBackend {
public:
    CurlBackend() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    const char* name() const override { return "libcurl"; }
    std::unique_ptr<HttpTransfer> Create(const std::string& url, const HttpGetOptions& options) override {
        return std::make_unique<CurlTransfer>(url, options);
    }
};

} // namespace

std::shared_ptr<HttpBackend> CreateCurlHttpBackend() {
    // curl_global_init is not thread-safe in every build: done once, here, on the host's thread.
    static std::shared_ptr<HttpBackend> backend = std::make_shared<CurlBackend>();
    // Every caller shares this one backend, which lives until the program exits.
    return backend;
}

} // namespace jv
