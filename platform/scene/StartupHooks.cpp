#include "platform/scene/StartupHooks.h"

#include <algorithm>
#include <vector>

#include "platform/scene/SceneInternal.h"

namespace jv {
namespace {
struct Hook {
    StartupPhase phase;
    int order;
    std::function<void()> fn;
};
// Function-local: hooks register from other files' static initialisers.
std::vector<Hook>& Hooks() {
    static std::vector<Hook> h;
    return h;
}
} // namespace

void StartupHooks::Register(StartupPhase phase, int order, std::function<void()> fn) {
    Hooks().push_back({phase, order, std::move(fn)});
}

namespace scene_detail {
std::vector<std::pair<StartupPhase, std::function<void()>>> SortedStartupHooks() {
    std::vector<Hook> hooks = Hooks();
    // Stable: equal phase and order keep their registration order.
    std::stable_sort(hooks.begin(), hooks.end(), [](const Hook& a, const Hook& b) {
        if (a.phase != b.phase) return a.phase < b.phase;
        return a.order < b.order;
    });
    std::vector<std::pair<StartupPhase, std::function<void()>>> out;
    out.reserve(hooks.size());
    for (Hook& h : hooks) out.emplace_back(h.phase, std::move(h.fn));
    return out;
}
} // namespace scene_detail

} // namespace jv
