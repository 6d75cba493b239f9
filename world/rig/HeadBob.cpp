#include "world/rig/HeadBob.h"

#include <cmath>

#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"

namespace jv {

JV_REGISTER_COMPONENT(HeadBobDriver);

float HeadBob::HeightAt(double t) const {
    if (cadence <= 30.0f || t < 0.0) return eyeHeight;
    const double period = 60.0 / static_cast<double>(cadence);
    const double hop = std::fmin(static_cast<double>(maxHopSeconds), period * 0.8);
    const double u = std::fmod(t, period);
    if (u >= hop) return eyeHeight;
    // One raised-cosine hop: up for the first half, down for the second.
    const double lift = 0.5 * (1.0 - std::cos(2.0 * 3.14159265358979323846 * u / hop));
    return eyeHeight + amplitude * static_cast<float>(lift);
}

void HeadBobDriver::Update() {
    // Set now, sampled by the headset at the start of the next frame.
    const double t = Time::timeAsDouble() + Time::deltaTime();
    Headset().SetHeadPose({0.0f, bob.HeightAt(t), 0.0f}, Quaternion::identity());
}

} // namespace jv
