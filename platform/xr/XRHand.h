#pragma once
// A tracked hand: whether it is tracked and how its fingers pinch.
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/xr/Headset.h"

namespace jv {

// A tracked hand on the scene object that follows it (usually "LeftHandAnchor" / "RightHandAnchor").
class XRHand final : public Component {
    JV_COMPONENT(XRHand)
public:
    XRHand() = default;
    explicit XRHand(Handedness side) : handType(side) {}

    Handedness handType = Handedness::Left;

    bool isTracked() const { return state().tracked; }
    bool isDataValid() const { return state().dataValid; }
    bool isDataHighConfidence() const { return state().tracked && state().confidence == HandConfidence::High; }
    HandConfidence handConfidence() const { return state().confidence; }
    bool isSystemGestureInProgress() const { return state().tracked && state().systemGesture; }
    bool GetFingerIsPinching(HandFinger f) const;
    float GetFingerPinchStrength(HandFinger f) const;

private:
    const HandState& state() const;
};

} // namespace jv
