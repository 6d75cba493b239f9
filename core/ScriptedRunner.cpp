#include "core/ScriptedRunner.h"

#include "core/GaitLocomotion.h"
#include "platform/render/Camera.h"
#include "platform/xr/XR.h"

namespace jv {

JV_REGISTER_COMPONENT(ScriptedRunner);

void ScriptedRunner::Start() {
    gait_ = GetComponent<GaitLocomotion>();
    if (gait_ && gait_->m_camera) head_ = gait_->m_camera;
    else if (Camera* main = Camera::main()) head_ = main->transform();
    // The bob moves the head itself; tracking would put it back every frame.
    if (auto* xr = GetComponent<XRRig>()) xr->trackHead = false;
}

void ScriptedRunner::FixedUpdate() {
    if (!head_) return;
    const float threshold = gait_ ? gait_->m_gaitControls.m_upThreshold : 0.005f;
    Vector3 p = head_->localPosition();
    p.y = bob_.Advance(eyeHeight, cadence, Time::deltaTime(), threshold);
    head_->SetLocalPosition(p);
}

} // namespace jv
