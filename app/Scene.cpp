#include "app/Hosts.h"
#include "coach/CoachDirector.h"
#include "core/CityExtras.h"
#include "core/GaitLocomotion.h"
#include "core/QuestGameManager.h"
#include "menus/RunScreens.h"
#include "platform/scene/Random.h"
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
            if (*o.minutes <= 0.0f) gm->StartFreeRun();
            else gm->StartGame(*o.minutes);
            RunScreens::Waiting = false;
            RunScreens::Visible = false;
            if (CoachDirector* d = CoachDirector::Instance()) d->BeginAfterMenu();
            // As the end screen does, at once within the workout's end: the coach closes the run, then the
            // screen covers the city, before any later rule evaluation of the frame could open a session.
            auto end = [] {
                if (CoachDirector* d = CoachDirector::Instance()) d->FinishRun();
                RunScreens::Visible = true;
            };
            onEnd_ = QuestGameManager::OnGameWin.Subscribe(end);
            onOver_ = QuestGameManager::OnGameOver.Subscribe(end);
        }
    }
    return started_;
}

} // namespace jv::app
