// Puts the run core into the city scene: the locomotion on the runner's rig and the workout manager.
#include "core/GaitLocomotion.h"
#include "core/QuestGameManager.h"
#include "world/city/CityScene.h"

namespace jv {
namespace {

const bool g_registered = (CityScene::AddBuildStep(0,
                                                   [](CityMap&) {
                                                       if (GameObject* rig = GameObject::FindWithTag("Player"))
                                                           if (!rig->GetComponent<GaitLocomotion>())
                                                               rig->AddComponent<GaitLocomotion>();
                                                       GameObject::Create("GameManager")
                                                           ->AddComponent<QuestGameManager>();
                                                   }),
                           true);

} // namespace
} // namespace jv
