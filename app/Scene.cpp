#include <cmath>
#include <cstdio>

#include "app/Hosts.h"
#include "coach/CoachDirector.h"
#include "menus/RunScreens.h"
#include "drivers/net/CurlHttp.h"
#include "platform/net/Http.h"
#include "core/GaitLocomotion.h"
#include "core/QuestGameManager.h"
#include "platform/device/Device.h"
#include "core/CityExtras.h"
#include "platform/scene/Random.h"
#include "platform/store/Paths.h"
#include "platform/text/Culture.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "progress/RunProgress.h"
#include "world/city/CityScene.h"
#include "wrist/NewsFeed.h"

namespace jv::app {

void UseDataFolder(const Options& o) {
    if (!o.dataDir.empty()) Paths::SetPersistentDataPath(o.dataDir);
    Paths::ClaimDataFolder();
}

std::optional<std::string> PrepareScene(const Options& o) {
    if (o.seed) Random::InitState(*o.seed);
    city::CityParams city;
    if (o.seed) city.seed = *o.seed;
    CityScene::SetParams(city);
    Http::SetBackend(CreateCurlHttpBackend());
    NewsFeed::SetConfigPath(o.newsConfig);
    CityExtras::SetPickupsEnabled(o.pickups);
    Culture::SetCurrent(Culture::ForLocale(Device::SystemNumberLocale()));
    if (o.scene.empty()) return SceneManager::IsRegistered("City") ? "City" : "";
    if (SceneManager::IsRegistered(o.scene)) return o.scene;
    std::string names;
    for (const std::string& n : SceneManager::RegisteredNames()) names += (names.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "jorvane: --scene: no scene named %s; the scenes are: %s\n", o.scene.c_str(), names.c_str());
    return std::nullopt;
}

void StartWorkoutWhenReady(const Options& o, const GaitLocomotion* gait, bool& started) {
    QuestGameManager* gm = QuestGameManager::Instance();
    // Not while the guide covers the start screen.
    if (!o.minutes || started || !gm || (gait && !gait->canMoveYet()) || OnboardingSafetyScreenFlags::IsShowing) return;
    started = true;
    if (*o.minutes <= 0.0f) {
        gm->StartFreeRun();
        Log::Info("[Host] free run started");
    } else {
        gm->StartGame(*o.minutes);
        Log::Info(Format(Culture::Invariant(), "[Host] workout of {0} min started", *o.minutes));
    }
}

bool RunMenuStandIn::Step(const Options& o, const GaitLocomotion* gait) {
    if (started_) return true;
    // Without a start screen to start it, the runner moves freely once the guide has closed.
    if (!o.minutes && !released_ && !OnboardingSafetyScreenFlags::IsShowing) {
        released_ = true;
        if (GaitLocomotion* g = FindObjectOfType<GaitLocomotion>(); g && !g->enabled()) g->SetEnabled(true);
    }
    StartWorkoutWhenReady(o, gait, started_);
    if (!started_) return false;
    // As the start screen does after starting the workout: the run's length for the programme stage, then
    // the menu leaves and the coach opens the run.
    RunProgress::BeginSession(static_cast<int>(std::lrintf(*o.minutes)));
    RunScreens::Waiting = false;
    RunScreens::Visible = false;
    // The guide held the runner still; the start screen lets it go with the run.
    if (GaitLocomotion* g = FindObjectOfType<GaitLocomotion>(); g && !g->enabled()) g->SetEnabled(true);
    if (CoachDirector* d = CoachDirector::Instance()) d->BeginAfterMenu();
    // As the end screen does, at once within the workout's end: the coach closes the run, then the screen
    // covers the city, before any later rule evaluation of the frame could open a session.
    auto end = [] {
        if (CoachDirector* d = CoachDirector::Instance()) d->FinishRun();
        RunScreens::Visible = true;
    };
    onEnd_ = QuestGameManager::OnGameWin.Subscribe(end);
    onOver_ = QuestGameManager::OnGameOver.Subscribe(end);
    return true;
}

} // namespace jv::app
