#include "core/RunBob.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace jv {

float RunBob::Advance(float eyeHeight, float cadence, float dt, float upThreshold) {
    if (cadence <= kMinCadence) return eyeHeight;
    constexpr float kTwoPi = 2.0f * Mathf::PI;
    const float b = upThreshold * 2.5f;
    const float period = 60.0f / cadence;
    phase_ += dt * cadence / 60.0f * kTwoPi;
    if (phase_ > kTwoPi) phase_ -= kTwoPi;
    // A plain sine over a slow period rises for longer than the step window and lapses before its fall;
    // squeezing each step into a short hump keeps rise and fall together at every cadence.
    const float window = Mathf::Min(period, kHumpSeconds);
    const float u = phase_ / kTwoPi * period / window; // progress through the hump, 1 and beyond: at rest
    if (u >= 1.0f) return eyeHeight;
    const float dq = dt * kTwoPi / window;
    const float amplitude = Mathf::Max(b / dq, kMinAmplitude);
    return eyeHeight + amplitude * (1.0f - std::cos(kTwoPi * u));
}

} // namespace jv
