#pragma once
// Car horns from the traffic round the listener: a horn now and then from a car between 10 and 70 m, more
// often the more cars are near (an exponential wait whose mean follows the car count), sometimes tapped
// twice and sometimes answered by another car. Two 3D sources follow the cars that honk. Not ducked for the
// coach: a horn in the street does not wait for anyone.
#include <array>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"

namespace jv {

class CarHornSystem final : public Component {
    JV_COMPONENT(CarHornSystem)
public:
    struct Horn {
        Ref<AudioSource> src;
        Ref<GameObject> car;
        float secondTapAt = 0.0f;
    };
    // Counts for the headless report; the samples start after `statsFrom` s of game time.
    struct Stats {
        int horns = 0;        // honks sounded (answers included, second taps not)
        int secondTaps = 0;
        int replies = 0;
        int densitySamples = 0;
        double carsInRangeSum = 0.0;
        double rateSum = 0.0;
    };

    // ---- settings ----
    std::vector<Ref<AudioClip>> hornClips;
    float meanInterval = 30.0f;
    float minInterval = 6.0f;
    int normalTrafficCars = 6;
    float doubleTapChance = 0.15f;
    float replyChance = 0.15f;
    float minDistance = 10.0f;
    float maxDistance = 70.0f;
    float volume = 0.3f;
    float statsFrom = 10.0f;

    // ---- state ----
    std::array<Horn, 2> horns;
    int nextHorn = 0;
    Ref<Transform> carContainer;
    Ref<Transform> listener;
    float timer = 0.0f;
    float densityTimer = 0.0f;
    float rateMult = 1.0f;
    float replyAt = -1.0f;
    float nextFindTime = 0.0f;
    Stats stats;

    // ---- for its own use (public for tests) ----
    float NextInterval();
    // The wait NextInterval gives for the uniform draw u at the current rate factor.
    float IntervalFor(float u) const;
    int CountCarsInRange();
    bool TryHonk(bool allowDouble);
    bool EnsureRefs();
    bool IsHonking(const GameObject* car) const;

    void Start() override;
    void Update() override;
};

} // namespace jv
