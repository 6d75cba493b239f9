// Puts the music player into the city scene with the game's own tracks, before the run core's step, so that
// the workout manager finds it and adds none.
#include "wrist/QuestWebRadioPlayer.h"
#include "wrist/WorkoutTrackSet.h"
#include "platform/scene/Random.h"
#include "world/city/CityScene.h"

namespace jv {
namespace {

void AddMusicPlayer(CityMap&) {
    GameObject* go = GameObject::Create("MusicPlayer");
    go->SetActive(false); // the tracks are scene settings: in place before the player wakes
    auto* player = go->AddComponent<QuestWebRadioPlayer>();
    player->workoutTracks = WorkoutTrackSet::LoadClips();
    // The city's traffic and crowd go on from the seeded shared sequence as it was: the first shuffle
    // draws from a copy of it.
    const SeededRandom cityDraws = Random::generator();
    go->SetActive(true);
    Random::generator() = cityDraws;
}

const bool g_registered = (CityScene::AddBuildStep(-5, AddMusicPlayer), true);

} // namespace
} // namespace jv
