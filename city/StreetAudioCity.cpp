/*
 * Adds the street's horns and ambience to the city as it is built, and later sums up what they did
 * for the report. Registration happens during static initialisation; the report finds the
 * components by type, so it also works in a scene without them.
 */
#include "city/StreetAudioCity.h"

#include <cmath>

#include "city/CarHornSystem.h"
#include "city/CityAmbienceDirector.h"
#include "city/PedestrianBabble.h"
#include "city/StreetAudioClips.h"
#include "world/city/CityScene.h"

namespace jv {

namespace {

void AddStreetAudio(CityMap&) {
    GameObject* horns = GameObject::Create("CarHorns");
    auto* h = horns->AddComponent<CarHornSystem>();
    for (AudioClip* c : HornClips()) h->hornClips.emplace_back(c);

    // The director takes over the mixer's object as it wakes, so its clips must be in before that.
    GameObject* ambience = GameObject::Find("CityAmbience");
    if (!ambience) ambience = GameObject::Create("CityAmbience");
    // Remembered so that an ambience object that was already switched off stays off afterwards.
    const bool wasActive = ambience->activeSelf();
    ambience->SetActive(false);
    auto* d = ambience->AddComponent<CityAmbienceDirector>();
    d->trafficClip = TrafficBedClip();
    d->birdsClip = BirdsBedClip();
    ambience->SetActive(wasActive);
}

// The comma expression makes the call for its effect and yields true, giving the constant a value
// to hold.
const bool g_registered = (CityScene::AddBuildStep(21, AddStreetAudio), true);

float Mean(double sum, double n) { return n > 0.0 ? static_cast<float>(sum / n) : 0.0f; }

} // namespace

nlohmann::json StreetAudioJson() {
    nlohmann::json out;
    const PedestrianBabble* b = FindObjectOfType<PedestrianBabble>(true);
    out["babble_groups"] = b ? b->stats.groupsRegistered : 0;
    out["babble_voices_max"] = b ? b->stats.voicesServingMax : 0;
    const CarHornSystem* h = FindObjectOfType<CarHornSystem>(true);
    out["horns"] = h ? h->stats.horns : 0;
    out["horn_rate"] = h ? Mean(h->stats.rateSum, h->stats.densitySamples) : 0.0f;
    out["cars_within_70m_mean"] = h ? Mean(h->stats.carsInRangeSum, h->stats.densitySamples) : 0.0f;
    const CityAmbienceDirector* d = FindObjectOfType<CityAmbienceDirector>(true);
    // -1 marks a missing director, since 0 would read as a car right beside the listener.
    out["nearest_car_m_median"] = d ? d->stats.NearestMedian() : -1.0f;
    out["traffic_level"] = d ? Mean(d->stats.trafficSum, static_cast<double>(d->stats.levelFrames)) : 0.0f;
    out["birds_level"] = d ? Mean(d->stats.birdsSum, static_cast<double>(d->stats.levelFrames)) : 0.0f;
    return out;
}

} // namespace jv
