#pragma once
// The headset's display settings and the head pose.
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace jv {

class XRDisplay {
public:
    static bool displayPresent();
    static float refreshRate();
    static bool SetRefreshRate(float hz);
    static std::vector<float> availableRefreshRates();
    // Eye texture at the current resolution scale.
    static int eyeTextureWidth();
    static int eyeTextureHeight();
    static float eyeTextureResolutionScale();
    static void SetEyeTextureResolutionScale(float s); // clamped to 0.5..2
    // Fixed foveation 0 off .. 4 highest; CPU and GPU levels 0 power savings .. 3 boost (clamped).
    // The setters (and SetRefreshRate) throw std::runtime_error when the headset's runtime refuses.
    static int foveationLevel();
    static void SetFoveationLevel(int level);
    static bool dynamicFoveation();
    static void SetDynamicFoveation(bool on);
    static int cpuLevel();
    static void SetCpuLevel(int level);
    static int gpuLevel();
    static void SetGpuLevel(int level);
    // Centre eye in tracking space.
    static bool headTracked();
    static Vector3 headPosition();
    static Quaternion headRotation();
};

} // namespace jv
