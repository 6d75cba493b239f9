#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Hosts.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Random.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"

namespace jv::app {

int RunHeadless(const Options& o) {
    if (!o.dataDir.empty()) Paths::SetPersistentDataPath(o.dataDir);
    Engine engine;
    if (o.seed) Random::InitState(*o.seed);
    const std::string scene = o.scene.empty() && SceneManager::IsRegistered("City") ? "City" : o.scene;
    engine.Start(scene);

    const float fps = 72.0f;
    const float dt = 1.0f / fps;
    const long frames = static_cast<long>(o.seconds * fps + 0.5f);
    for (long i = 0; i < frames && !engine.quitRequested(); ++i) engine.Step(dt);
    engine.Quit();
    Prefs::Save();

    nlohmann::json out;
    out["frames"] = engine.frameCount;
    out["game_seconds"] = engine.time;
    out["scene"] = SceneManager::ActiveSceneName();
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

} // namespace jv::app
