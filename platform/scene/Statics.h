#pragma once
// Every static of the game (instances, events, flags, lazily made services) registers a reset here, and
// each new engine instance runs them all, so that no state leaks from one engine (or test) to the next.
#include <functional>
#include <utility>

namespace jv {

class StaticResets {
public:
    // Registers fn to run at every engine start. Safe to call from static initialisers. Returns an id for
    // Unregister (objects that are not statics, e.g. an event that is a component member, must unregister).
    static size_t Register(std::function<void()> fn);
    static void Unregister(size_t id);
    // Runs every registered reset in registration order.
    static void RunAll();
};

// A value that returns to its initial value whenever a new engine instance starts.
//   static inline EngineStatic<Ref<QuestGameManager>> Instance;
template <class T>
class EngineStatic {
public:
    EngineStatic() : initial_(), value_() { Register(); }
    explicit EngineStatic(T initial) : initial_(initial), value_(std::move(initial)) { Register(); }
    EngineStatic(const EngineStatic&) = delete;
    EngineStatic& operator=(const EngineStatic&) = delete;
    ~EngineStatic() { StaticResets::Unregister(resetId_); }

    EngineStatic& operator=(T v) { value_ = std::move(v); return *this; }
    operator T&() { return value_; }
    operator const T&() const { return value_; }
    T& get() { return value_; }
    const T& get() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    void Reset() { value_ = initial_; }

private:
    void Register() { resetId_ = StaticResets::Register([this] { Reset(); }); }
    size_t resetId_ = 0;
    T initial_;
    T value_;
};

} // namespace jv
