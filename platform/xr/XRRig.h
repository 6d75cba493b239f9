#pragma once
// The tracking rig's anchors, posed from the headset.
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/xr/Headset.h"

namespace jv {

// Moves the anchors of a tracking rig from the headset every frame: "CenterEyeAnchor" (the head),
// "LeftControllerAnchor" / "RightControllerAnchor", and "LeftHandAnchor" / "RightHandAnchor" (the hand
// while tracked, the controller otherwise), looked up under the rig's object. Poses are local to the
// anchors' parent (the tracking space).
class XRRig final : public Component {
    JV_COMPONENT(XRRig)
public:
    bool trackHead = true; // a desktop simulator that moves the head itself turns this off

    void Apply(const HeadsetFrame& f);
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override { found_ = false; }

private:
    void FindAnchors();
    bool found_ = false;
    Ref<Transform> head_, leftController_, rightController_, leftHand_, rightHand_;
};

} // namespace jv
