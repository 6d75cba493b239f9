// Puts the start spot and the footsteps into the city scene. After the run core's step (the footsteps need
// the locomotion) and the coach's (the new spot snaps the coach ahead of the runner).
#include "core/CitySpawnDirector.h"
#include "core/GaitSyncedFootsteps.h"
#include "world/audio/FootstepClips.h"
#include "world/city/CityScene.h"

namespace jv {
namespace {

void AddStartSpotAndFootsteps(CityMap& map) {
    if (GameObject* rig = GameObject::FindWithTag("Player")) {
        auto* steps = rig->GetComponent<GaitSyncedFootsteps>();
        if (!steps) steps = rig->AddComponent<GaitSyncedFootsteps>();
        for (const Ref<AudioClip>& c : FootstepClips()) steps->footstepClips.push_back(c);
    }
    // The city's own spots, on its sidewalks along its streets; the fields are set before the director wakes.
    GameObject* go = GameObject::Create("CitySpawnDirector");
    go->SetActive(false);
    auto* director = go->AddComponent<CitySpawnDirector>();
    director->spawnPoints.clear();
    if (map.layout)
        for (const city::StartSpot& s : map.layout->startSpots)
            director->spawnPoints.push_back({s.district, s.position, s.rotationY});
    go->SetActive(true);
}

const bool g_registered = (CityScene::AddBuildStep(10, AddStartSpotAndFootsteps), true);

} // namespace
} // namespace jv
