#pragma once
// Multicast events with subscription handles. A subscription ends when its handle is released or reset,
// so a destroyed subscriber is never called. Handlers may subscribe or unsubscribe during a raise.
#include <functional>
#include <memory>
#include <vector>

#include "platform/scene/Statics.h"

namespace jv {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<bool> live) : live_(std::move(live)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& o) noexcept {
        Reset();
        live_ = std::move(o.live_);
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset() {
        if (live_) *live_ = false;
        live_.reset();
    }
    bool active() const { return live_ && *live_; }

private:
    std::shared_ptr<bool> live_;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // A static event clears with every engine; a member event unregisters that reset when it dies.
    Event() : resetId_(StaticResets::Register([this] { Clear(); })) {}
    ~Event() { StaticResets::Unregister(resetId_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler h) {
        auto live = std::make_shared<bool>(true);
        handlers_.push_back({live, std::make_shared<Handler>(std::move(h))});
        return Subscription(live);
    }

    void Invoke(Args... args) {
        // Index loop: handlers added during the raise are not called this time.
        const size_t n = handlers_.size();
        ++depth_;
        for (size_t i = 0; i < n && i < handlers_.size(); ++i) {
            if (*handlers_[i].live) {
                auto h = handlers_[i].fn; // keeps the handler alive if it unsubscribes itself
                (*h)(args...);
            }
        }
        --depth_;
        if (depth_ == 0) Compact();
    }

    size_t Count() const {
        size_t c = 0;
        for (auto& e : handlers_) c += *e.live ? 1 : 0;
        return c;
    }
    void Clear() {
        for (auto& e : handlers_) *e.live = false;
        if (depth_ == 0) handlers_.clear();
    }

private:
    struct Entry {
        std::shared_ptr<bool> live;
        std::shared_ptr<Handler> fn;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return !*e.live; });
    }
    size_t resetId_;
    std::vector<Entry> handlers_;
    int depth_ = 0;
};

} // namespace jv
