/*
 * Steps the build index and wraps it: with three scenes, 2 becomes 3, then 0.
 */
#include "core/SceneCycler.h"

namespace jv {

JV_REGISTER_COMPONENT(SceneCycler);

void SceneCycler::CycleScenes() {
    int next = SceneManager::ActiveSceneBuildIndex() + 1;
    if (next >= SceneManager::sceneCountInBuildSettings()) next = 0;
    SceneManager::LoadScene(next);
}

} // namespace jv
