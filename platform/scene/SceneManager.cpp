/*
 * Scene builders are kept in a map for lookup by name, with a separate vector that gives each name
 * its build index. A load by index is turned into a load by name, which either leaves a request on
 * the engine during a frame or runs at once outside one. The scene_detail functions let the engine
 * fetch the builder, record the active name and raise the loaded event.
 */
#include "platform/scene/SceneManager.h"

#include <map>

#include "platform/scene/Engine.h"
#include "platform/scene/SceneInternal.h"
#include "platform/scene/Statics.h"
#include "platform/text/Log.h"

namespace jv {
namespace {
struct SceneRegistry {
    // The transparent comparator lets find and count take a string_view without building a string.
    std::map<std::string, std::function<void()>, std::less<>> builders;
    std::vector<std::string> order; // the build list
};
// Function-local: scenes may register from other files' static initialisers.
SceneRegistry& Scenes() {
    static SceneRegistry r;
    return r;
}

// Being an EngineStatic, the name returns to its initial value when a new engine starts, while the
// registered scenes stay.
EngineStatic<std::string> g_activeScene;
Event<const std::string&> g_sceneLoaded;
} // namespace

void SceneManager::Register(std::string name, std::function<void()> build) {
    SceneRegistry& r = Scenes();
    // Tested before the map is written and copied before name is moved from. A repeated name
    // replaces the builder but adds no second index.
    if (!r.builders.count(name)) r.order.push_back(name);
    r.builders[std::move(name)] = std::move(build);
}
int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Scenes().order.size()); }
int SceneManager::ActiveSceneBuildIndex() {
    const auto& order = Scenes().order;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == g_activeScene.get()) return static_cast<int>(i);
    return -1;
}
void SceneManager::LoadScene(int buildIndex) {
    const auto& order = Scenes().order;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(order.size())) {
        Log::Warning("[Engine] no scene at build index " + std::to_string(buildIndex));
        return;
    }
    LoadScene(std::string_view(order[static_cast<size_t>(buildIndex)]));
}
bool SceneManager::IsRegistered(std::string_view name) { return Scenes().builders.count(name) > 0; }
std::vector<std::string> SceneManager::RegisteredNames() {
    std::vector<std::string> names;
    // Walks the map, so the names come out sorted and their positions are not build indices.
    for (const auto& [name, build] : Scenes().builders) names.push_back(name);
    return names;
}
const std::string& SceneManager::ActiveSceneName() { return g_activeScene.get(); }
Event<const std::string&>& SceneManager::sceneLoaded() { return g_sceneLoaded; }

void SceneManager::LoadScene(std::string_view name) {
    Engine& e = Engine::Current();
    if (e.inFrame()) {
        // The name is copied because the view may not outlive the call. A second request before
        // the engine takes up the first overwrites it, so the last one wins.
        e.pendingScene_ = std::string(name);
        e.sceneLoadPending_ = true;
    } else {
        e.LoadSceneNow(std::string(name));
    }
}

namespace scene_detail {
std::function<void()> SceneBuilder(std::string_view name) {
    const auto it = Scenes().builders.find(name);
    return it == Scenes().builders.end() ? std::function<void()>() : it->second;
}
void SetActiveScene(const std::string& name) { g_activeScene = name; }
void RaiseSceneLoaded(const std::string& name) { g_sceneLoaded.Invoke(name); }
} // namespace scene_detail

} // namespace jv
