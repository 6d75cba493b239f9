#pragma once
// What the engine's own start and scene load read of the scene list and the start-up hooks.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/StartupHooks.h"

namespace jv::scene_detail {

// The registered hooks in (phase, order, registration) order.
std::vector<std::pair<StartupPhase, std::function<void()>>> SortedStartupHooks();
// A copy of the scene's builder (the builder may register scenes); empty for an unknown name.
std::function<void()> SceneBuilder(std::string_view name);
void SetActiveScene(const std::string& name);
void RaiseSceneLoaded(const std::string& name);

} // namespace jv::scene_detail
