#pragma once
// The start-up hooks each engine start runs around its first scene load.
#include <functional>

namespace jv {

enum class StartupPhase { BeforeSceneLoad, AfterSceneLoad };

// Start-up hooks, registered from static initialisers; each runs once per engine start, in (phase, order,
// registration) order.
class StartupHooks {
public:
    static void Register(StartupPhase phase, int order, std::function<void()> fn);
};

#define JV_STARTUP_HOOK(name, phase, order)                                                                  \
    static void name();                                                                                      \
    static const bool jv_hook_##name = (::jv::StartupHooks::Register(phase, order, &name), true);           \
    static void name()

} // namespace jv
