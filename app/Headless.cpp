#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CrowdReport.h"
#include "app/Hosts.h"
#include "core/GaitLocomotion.h"
#include "core/QuestGameManager.h"
#include "core/RunEstimator.h"
#include "core/ScriptedRunner.h"
#include "drivers/audio/OpenALAudio.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Engine.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"

namespace jv::app {

int RunHeadless(const Options& o) {
    if (!o.dataDir.empty()) Paths::SetPersistentDataPath(o.dataDir);
    // Sound is mixed as in the game, into memory that nobody listens to.
    AudioSystem::SetDefaultBackendFactory([]() -> std::unique_ptr<AudioBackend> {
        LoopbackAudioOptions opts;
        opts.capture = false;
        return CreateOpenALLoopbackBackend(opts);
    });
    Engine engine;
    engine.Start(PrepareScene(o));

    // The simulated runner: the head bobs at the chosen cadence (still at 0).
    // Checked handles: a scene change during the run destroys the rig, and the report must then skip it.
    Ref<GameObject> rig = GameObject::FindWithTag("Player");
    Ref<GaitLocomotion> gait = rig ? rig->GetComponent<GaitLocomotion>() : nullptr;
    if (rig) rig->AddComponent<ScriptedRunner>()->cadence = o.cadence;

    bool won = false;
    Subscription onWin = QuestGameManager::OnGameWin.Subscribe([&] { won = true; });
    bool workoutStarted = false;

    CrowdReport crowd;
    const float fps = 72.0f;
    const float dt = 1.0f / fps;
    const long frames = static_cast<long>(o.seconds * fps + 0.5f);
    for (long i = 0; i < frames && !engine.quitRequested(); ++i) {
        engine.Step(dt);
        crowd.Frame();
        // Start the workout once the runner is up, as the start screen would.
        QuestGameManager* gm = QuestGameManager::Instance();
        if (o.minutes && !workoutStarted && gm && (!gait || gait->canMoveYet())) {
            workoutStarted = true;
            if (*o.minutes <= 0.0f) gm->StartFreeRun();
            else gm->StartGame(*o.minutes);
        }
    }
    engine.Quit();
    Prefs::Save();

    nlohmann::json out;
    out["frames"] = engine.frameCount;
    out["game_seconds"] = engine.time;
    out["scene"] = SceneManager::ActiveSceneName();
    if (rig) {
        Vector3 p = rig->transform()->position();
        out["rig_position"] = {{"x", p.x}, {"y", p.y}, {"z", p.z}};
    }
    if (gait) {
        out["steps"] = gait->GetTotalSteps();
        out["cadence_spm"] = gait->GetCadenceSPM();
        out["world_distance_m"] = gait->GetDistance();
        out["moving"] = gait->IsMoving();
    }
    out["speed_kmh"] = RunEstimator::SpeedKmh();
    out["distance_km"] = RunEstimator::DistanceKm();
    QuestGameManager* gm = QuestGameManager::Instance();
    out["active"] = gm && gm->IsGameActive();
    out["seconds_left"] = gm ? gm->CurrentTimeRemaining() : 0.0f;
    out["won"] = won;
    out["crowd"] = crowd.Json();
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

} // namespace jv::app
