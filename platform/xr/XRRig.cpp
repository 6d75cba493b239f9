/*
 * Poses the rig's anchors from headset samples. An enabled rig is listed with the XR system, whose
 * BeginFrame hands it each new sample through Apply; Apply first looks up missing anchors when
 * due, then writes local poses. An anchor whose source is not tracked keeps its last pose.
 */
#include "platform/xr/XRRig.h"

#include "platform/xr/XRInternal.h"

namespace jv {

using namespace xr_detail;

void XRRig::OnEnable() { S().rigs.push_back(this); }
void XRRig::OnDisable() { Unlist(S().rigs, this); }

void XRRig::FindAnchors() {
    // A filled slot is left alone, so a repeated search costs a deep lookup just for the anchors
    // still missing.
    auto find = [this](Ref<Transform>& slot, const char* name) {
        if (!slot) slot = transform()->FindDeep(name);
    };
    find(head_, "CenterEyeAnchor");
    find(leftController_, "LeftControllerAnchor");
    find(rightController_, "RightControllerAnchor");
    find(leftHand_, "LeftHandAnchor");
    find(rightHand_, "RightHandAnchor");
}

void XRRig::Apply(const HeadsetFrame& f) {
    // Anchors added or replaced later are picked up within a second.
    if (!found_ || Engine::Current().clocks().frameCount() % 72 == 0) {
        FindAnchors();
        found_ = true;
    }
    if (trackHead && f.headTracked)
        if (auto* h = head_.get()) h->SetLocalPositionAndRotation(f.head.position, f.head.rotation);
    Transform* controllers[2] = {leftController_.get(), rightController_.get()};
    Transform* hands[2] = {leftHand_.get(), rightHand_.get()};
    for (int i = 0; i < 2; ++i) {
        const auto& c = f.controllers[i];
        // One kind of tracking is enough: with orientation alone the whole pose is still written.
        const bool controllerPosed = c.connected && (c.positionTracked || c.orientationTracked);
        if (controllers[i] && controllerPosed) controllers[i]->SetLocalPositionAndRotation(c.pose.position, c.pose.rotation);
        if (!hands[i]) continue;
        if (f.hands[i].tracked) hands[i]->SetLocalPositionAndRotation(f.hands[i].root.position, f.hands[i].root.rotation);
        else if (controllerPosed) hands[i]->SetLocalPositionAndRotation(c.pose.position, c.pose.rotation);
    }
}

JV_REGISTER_COMPONENT(XRRig);

} // namespace jv
