#pragma once
// The running figures every display agrees on: speed (km/h), distance (km) and cadence (steps/min), read
// from the scene's locomotion once per frame and smoothed. One object for the whole app, kept across scene
// loads. Also owns the cadence-to-speed curve the locomotion uses.
#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"

namespace jv {

class GaitLocomotion;

class RunEstimator final : public Component {
    JV_COMPONENT(RunEstimator)
public:
    // The smoothed display speed; 0 at start.
    static float SpeedKmh() { return speedKmh_; }
    // Distance since the app started, never reset: readers take differences.
    static float DistanceKm() { return distanceKm_; }
    // The locomotion's smoothed cadence as of the last frame.
    static float Cadence() { return cadence_; }

    // Speed in km/h a runner covers at this cadence: 0 below 60, 18 at most.
    static float KmhFromCadence(float spm);

    // Creates the persistent "RunEstimator" object unless one exists (run once after the first scene).
    static void Boot();

    void Update() override;

private:
    static inline EngineStatic<float> speedKmh_{0.0f};
    static inline EngineStatic<float> distanceKm_{0.0f};
    static inline EngineStatic<float> cadence_{0.0f};

    Ref<GaitLocomotion> gait_;
    float findTimer_ = 0.0f; // real seconds until the next search for a locomotion
};

} // namespace jv
