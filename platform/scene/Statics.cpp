#include "platform/scene/Statics.h"

#include <vector>

namespace jv {
namespace {
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
} // namespace

void StaticResets::Register(std::function<void()> fn) { Resets().push_back(std::move(fn)); }

void StaticResets::RunAll() {
    // A reset may register further statics (lazy services); iterate by index.
    auto& r = Resets();
    for (size_t i = 0; i < r.size(); ++i) r[i]();
}

} // namespace jv
