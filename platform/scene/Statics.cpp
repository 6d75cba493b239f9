#include "platform/scene/Statics.h"

#include <vector>

namespace jv {
namespace {
struct Entry {
    size_t id;
    std::function<void()> fn;
};
struct Registry {
    std::vector<Entry> entries;
    size_t nextId = 1;
    bool alive = true;
    ~Registry() { alive = false; }
};
Registry& Resets() {
    static Registry r;
    return r;
}
} // namespace

size_t StaticResets::Register(std::function<void()> fn) {
    auto& r = Resets();
    r.entries.push_back({r.nextId, std::move(fn)});
    return r.nextId++;
}

void StaticResets::Unregister(size_t id) {
    auto& r = Resets();
    // Statics are destroyed at exit in any order; the registry may already be gone.
    if (!r.alive || id == 0) return;
    for (auto& e : r.entries)
        if (e.id == id) e.fn = nullptr;
}

void StaticResets::RunAll() {
    // A reset may register further statics (lazy services); iterate by index.
    auto& r = Resets();
    for (size_t i = 0; i < r.entries.size(); ++i) {
        if (r.entries[i].fn) {
            auto fn = r.entries[i].fn; // the reset may unregister itself
            fn();
        }
    }
    std::erase_if(r.entries, [](const Entry& e) { return !e.fn; });
}

} // namespace jv
