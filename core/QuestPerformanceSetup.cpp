/*
 * Sends fixed foveation, processor level and refresh rate settings to the headset from a start-up
 * hook, and does nothing off Android. A standard exception ends in a logged warning, so start-up
 * continues; settings made before it stay, and those after it are not tried.
 */
#include "core/QuestPerformanceSetup.h"

#include <exception>

#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/text/Log.h"
#include "platform/xr/XR.h"

namespace jv {

namespace {
constexpr int kFoveationHigh = 3;
constexpr int kSustainedHigh = 2;
constexpr float kDisplayHz = 72.0f;
} // namespace

void QuestPerformanceSetup::Apply() {
    if (!Device::IsAndroid()) return;
    try {
        XRDisplay::SetFoveationLevel(kFoveationHigh);
        XRDisplay::SetDynamicFoveation(true);
        XRDisplay::SetCpuLevel(kSustainedHigh);
        XRDisplay::SetGpuLevel(kSustainedHigh);
        // Only the refresh rate depends on a display being present; the calls above are made
        // regardless.
        if (XRDisplay::displayPresent()) XRDisplay::SetRefreshRate(kDisplayHz);
        Log::Info("[Quest] Foveated rendering alto/dinamico, CPU/GPU SustainedHigh, 72 Hz.");
    } catch (const std::exception& e) {
        Log::Warning(std::string("[Quest] Impostazioni prestazioni non applicate: ") + e.what());
    }
}

JV_STARTUP_HOOK(ApplyQuestPerformanceSettings, StartupPhase::AfterSceneLoad, 0) { QuestPerformanceSetup::Apply(); }

} // namespace jv
