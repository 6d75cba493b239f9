/*
 * Pinch queries read the current frame's entry for handType on each call, so changing handType
 * takes effect at once.
 */
#include "platform/xr/XRHand.h"

#include "platform/xr/XRInternal.h"

namespace jv {

using namespace xr_detail;

const HandState& XRHand::state() const { return S().current.hands[static_cast<int>(handType)]; }
bool XRHand::GetFingerIsPinching(HandFinger f) const {
    // The range check must come first, because f indexes the array.
    return f < HandFinger::Count && state().tracked && state().pinching[static_cast<int>(f)];
}
float XRHand::GetFingerPinchStrength(HandFinger f) const {
    return f < HandFinger::Count && state().tracked ? state().pinchStrength[static_cast<int>(f)] : 0.0f;
}

JV_REGISTER_COMPONENT(XRHand);

} // namespace jv
