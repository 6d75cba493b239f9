#pragma once
// The full city with a scripted runner at 160 spm on its rig, for benchmarks of city frames.
#include <memory>

#include "core/ScriptedRunner.h"
#include "platform/scene/Engine.h"
#include "world/city/CityScene.h"

namespace jv::test {

inline std::unique_ptr<Engine> StartRunningCity(float cadence = 160.0f) {
    auto e = std::make_unique<Engine>();
    CityScene::SetParams(city::CityParams{});
    e->Start("City");
    if (GameObject* rig = GameObject::FindWithTag("Player")) rig->AddComponent<ScriptedRunner>()->cadence = cadence;
    return e;
}

} // namespace jv::test
