#pragma once
// The street's two beds, traffic and birds, played flat (not in 3D) on the "CityAmbience" object: the
// traffic swells and the birds fall back as a car comes near, and both dip while the coach speaks. It
// switches off the ambience mixer that the scene carries on the same object and replaces its sources, and at
// start it turns down every wind source in the scene once.
#include <array>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"

namespace jv {

class CityAmbienceDirector final : public Component {
    JV_COMPONENT(CityAmbienceDirector)
public:
    // For the headless report: the nearest-car distance in half-metre bins up to 200 m (the last bin holds
    // "no car" and everything farther), and the beds' mean volumes, sampled after `statsFrom` s.
    struct Stats {
        static constexpr int kBins = 400;
        std::array<int, kBins + 1> nearestBins{};
        int nearestSamples = 0;
        double trafficSum = 0.0, birdsSum = 0.0;
        long levelFrames = 0;
        // Median of the nearest-car samples in metres (bin centre), -1 without samples.
        float NearestMedian() const;
    };

    // ---- settings ----
    float masterVolume = 0.08f;
    float trafficVolume = 1.0f;
    float birdsVolume = 0.15f;
    float windScale = 0.25f;
    Ref<AudioClip> trafficClip, birdsClip;
    float carNearDistance = 8.0f;
    float carFarDistance = 35.0f;
    float statsFrom = 10.0f;

    // ---- state ----
    Ref<AudioSource> _trafficSource, _birdsSource;
    Ref<Transform> _listener;
    Ref<Transform> _carContainer;
    float _carProximity = 0.0f;
    float _carCheckTimer = 0.0f;
    float _findCarsTimer = 0.0f;
    Stats stats;

    // ---- for its own use (public for tests) ----
    void InitAudioSources();
    void ScaleWindSources();
    void UpdateCarProximity();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool windScaled_ = false;
};

} // namespace jv
