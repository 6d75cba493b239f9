#pragma once
// A synthetic head bob for a runner in place, as the desktop simulator and the headless runner drive it.
// One step is one hump: the head lifts and settles back to eye height. The hump never lasts longer than
// kHumpSeconds, however slow the cadence, so that the locomotion sees the rise that counts a step and the
// fall that confirms it within its 0.2 s step window; at high cadences the humps fill the whole period.
// The steepest rise per fixed step is 2.5 times the step threshold (with a 0.03 m amplitude floor).
namespace jv {

class RunBob {
public:
    static constexpr float kHumpSeconds = 0.3f;
    static constexpr float kMinAmplitude = 0.03f;
    static constexpr float kMinCadence = 30.0f; // at or below it the head rests

    // Advances one fixed step of dt at `cadence` steps/min and returns the head height.
    float Advance(float eyeHeight, float cadence, float dt, float upThreshold);
    float phase() const { return phase_; }

private:
    float phase_ = 0.0f; // 0..2π over one step period
};

} // namespace jv
