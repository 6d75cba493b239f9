/*
 * Answers display queries from the installed headset and from settings kept in shared state, while
 * the head pose comes from the current frame. The foveation, CPU and GPU setters call
 * BeforeSettingChange before they store anything, so an exception there leaves the old value in
 * place.
 */
#include "platform/xr/XRDisplay.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/xr/XRInternal.h"

namespace jv {

using namespace xr_detail;

bool XRDisplay::displayPresent() { return S().headset().displayPresent(); }
float XRDisplay::refreshRate() { return S().headset().refreshRate(); }
bool XRDisplay::SetRefreshRate(float hz) {
    S().headset().BeforeSettingChange();
    return S().headset().SetRefreshRate(hz);
}
std::vector<float> XRDisplay::availableRefreshRates() { return S().headset().availableRefreshRates(); }
int XRDisplay::eyeTextureWidth() {
    // Rounds to the nearest pixel where a bare cast would truncate: a base width of 1001 at scale
    // 0.75 gives 750.75, hence 751.
    return static_cast<int>(std::lrintf(S().headset().eyeTextureWidth() * S().resolutionScale));
}
int XRDisplay::eyeTextureHeight() {
    return static_cast<int>(std::lrintf(S().headset().eyeTextureHeight() * S().resolutionScale));
}
float XRDisplay::eyeTextureResolutionScale() { return S().resolutionScale; }
// Both eye texture sizes are computed on request, so a new scale shows in the next query. A
// request for 3 is stored as 2.
void XRDisplay::SetEyeTextureResolutionScale(float s) { S().resolutionScale = Mathf::Clamp(s, 0.5f, 2.0f); }
int XRDisplay::foveationLevel() { return S().foveation; }
// Out-of-range levels are pulled to the nearest end: 7 is stored as 4, -1 as 0.
void XRDisplay::SetFoveationLevel(int l) { S().headset().BeforeSettingChange(); S().foveation = std::clamp(l, 0, 4); }
bool XRDisplay::dynamicFoveation() { return S().dynamicFoveation; }
void XRDisplay::SetDynamicFoveation(bool on) { S().headset().BeforeSettingChange(); S().dynamicFoveation = on; }
int XRDisplay::cpuLevel() { return S().cpu; }
void XRDisplay::SetCpuLevel(int l) { S().headset().BeforeSettingChange(); S().cpu = std::clamp(l, 0, 3); }
int XRDisplay::gpuLevel() { return S().gpu; }
void XRDisplay::SetGpuLevel(int l) { S().headset().BeforeSettingChange(); S().gpu = std::clamp(l, 0, 3); }
bool XRDisplay::headTracked() { return S().current.headTracked; }
Vector3 XRDisplay::headPosition() { return S().current.head.position; }
Quaternion XRDisplay::headRotation() { return S().current.head.rotation; }

} // namespace jv
