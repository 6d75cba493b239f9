#include "app/Hosts.h"

#include <cmath>

#include "coach/CoachDirector.h"
#include "core/CityExtras.h"
#include "core/GaitLocomotion.h"
#include "core/QuestGameManager.h"
#include "menus/RunScreens.h"
#include "platform/scene/Random.h"
#include "progress/RunProgress.h"
#include "world/city/CityScene.h"

namespace jv::app {

std::string PrepareScene(const Options& o) {
    if (o.seed) Random::InitState(*o.seed);
    city::CityParams city;
    if (o.seed) city.seed = *o.seed;
    CityScene::SetParams(city);
    CityExtras::SetPickupsEnabled(o.pickups);
    return o.scene.empty() && SceneManager::IsRegistered("City") ? "City" : o.scene;
}

bool RunMenuStandIn::Step(const Options& o) {
    QuestGameManager* gm = QuestGameManager::Instance();
    if (!started_ && o.minutes && gm) {
        const GaitLocomotion* gait = FindObjectOfType<GaitLocomotion>();
        if (!gait || gait->canMoveYet()) {
            // As the start screen does: the workout, then the menu leaves and the coach opens the run.
            started_ = true;
            RunProgress::BeginSession(static_cast<int>(std::lrintf(*o.minutes)));
            if (*o.minutes <= 0.0f) gm->StartFreeRun();
            else gm->StartGame(*o.minutes);
            RunScreens::Waiting = false;
            RunScreens::Visible = false;
            if (CoachDirector* d = CoachDirector::Instance()) d->BeginAfterMenu();
            onEnd_ = QuestGameManager::OnGameWin.Subscribe([this] { ended_ = true; });
            onOver_ = QuestGameManager::OnGameOver.Subscribe([this] { ended_ = true; });
        }
    }
    if (ended_) {
        // As the end screen does: the coach closes the run, then the screen covers the city.
        ended_ = false;
        if (CoachDirector* d = CoachDirector::Instance()) d->FinishRun();
        RunScreens::Visible = true;
    }
    return started_;
}

} // namespace jv::app
