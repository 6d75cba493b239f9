#pragma once
// The engine's headset and what the XR classes share of it: this frame's and the last frame's samples, the
// vibrations, the display settings, and the rigs and skeletons posed at each sample.
#include <array>
#include <memory>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/xr/Headset.h"

namespace jv {

class SimulatedHeadset;
class XRRig;
class XRHandSkeleton;

// The engine's headset. By default a SimulatedHeadset; hosts may install another.
class XRSystem final : public EngineSystem {
public:
    XRSystem();
    ~XRSystem() override;
    void BeginFrame() override;

    XRHeadset& headset() { return *headset_; }
    // The simulated headset, or null when another one is installed.
    SimulatedHeadset* simulated();
    void Install(std::unique_ptr<XRHeadset> h);

    HeadsetFrame current, previous;
    std::array<HapticPulse, 2> vibration{};
    std::array<double, 2> pulseEnds{-1.0, -1.0}; // unscaled time a timed pulse stops at, -1 none
    std::vector<HapticPulse> vibrationLog;
    float resolutionScale = 1.0f;
    int foveation = 0, cpu = 2, gpu = 2;
    bool dynamicFoveation = false;
    std::vector<Ref<XRRig>> rigs;
    std::vector<Ref<XRHandSkeleton>> skeletons;

private:
    void RaiseDeviceEvents();
    void StopEndedPulses();
    int64_t sampledFrame_ = -1;
    std::unique_ptr<XRHeadset> headset_;
};

// The per-engine simulated headset, for tests and hosts to script.
SimulatedHeadset& Headset();

} // namespace jv
