#pragma once
// The city (full size, or blocks x blocks) with a scripted runner on its rig, for benchmarks of city frames.
#include <memory>

#include "core/ScriptedRunner.h"
#include "menus/RunScreens.h"
#include "platform/scene/Engine.h"
#include "world/city/CityScene.h"

namespace jv::test {

inline std::unique_ptr<Engine> StartRunningCity(float cadence = 160.0f, int blocks = 0) {
    // A runner on the move: no guide or start screen holds it still.
    RunScreens::AutoBoot = false;
    auto e = std::make_unique<Engine>();
    city::CityParams params;
    if (blocks > 0) params.blocksX = params.blocksZ = blocks;
    CityScene::SetParams(params);
    e->Start("City");
    if (GameObject* rig = GameObject::FindWithTag("Player")) rig->AddComponent<ScriptedRunner>()->cadence = cadence;
    // With the run menu up the runner stands: start a run from it, as a runner would.
    if (RunScreens* menu = RunScreens::Instance()) menu->BeginRun();
    return e;
}

} // namespace jv::test
