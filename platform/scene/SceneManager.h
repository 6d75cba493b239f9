#pragma once
// The registered scenes, the build list and the scene loads the engine carries out.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Event.h"

namespace jv {

// Scenes are built by registered functions.
class SceneManager {
public:
    static void Register(std::string name, std::function<void()> build);
    static bool IsRegistered(std::string_view name);
    // The registered scenes' names, sorted.
    static std::vector<std::string> RegisteredNames();
    // Loads at the end of the current frame (at once when called outside a frame). Every object not marked
    // to survive scene loads is destroyed, the scene is built, then sceneLoaded is raised.
    static void LoadScene(std::string_view name);
    static void ReloadScene() { LoadScene(ActiveSceneName()); }
    static const std::string& ActiveSceneName();
    static Event<const std::string&>& sceneLoaded();
    // The build list: registered scenes by index, in registration order (a name registered again keeps
    // its index). The active scene's index is -1 when none of them is loaded.
    static int sceneCountInBuildSettings();
    static int ActiveSceneBuildIndex();
    static void LoadScene(int buildIndex); // a warning and nothing else for an index outside the list
};

} // namespace jv
