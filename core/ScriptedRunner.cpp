#include "core/ScriptedRunner.h"

#include <cmath>

#include "core/GaitLocomotion.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Camera.h"
#include "platform/xr/XR.h"

namespace jv {

JV_REGISTER_COMPONENT(ScriptedRunner);

namespace {
// The runner looks this far ahead on the route: at least kMinLookAhead metres, else where it will be in
// kLookAheadSeconds; its gaze settles on a new point within about kGazeSeconds.
constexpr float kMinLookAhead = 2.5f;
constexpr float kLookAheadSeconds = 0.7f;
constexpr float kGazeSeconds = 0.15f;
} // namespace

void ScriptedRunner::Start() {
    gait_ = GetComponent<GaitLocomotion>();
    if (gait_ && gait_->m_camera) head_ = gait_->m_camera;
    else if (Camera* main = Camera::main()) head_ = main->transform();
    // The bob moves the head itself; tracking would put it back every frame.
    if (auto* xr = GetComponent<XRRig>()) xr->trackHead = false;
    if (!head_) return;
    const Vector3 view = head_->forward();
    yaw_ = std::atan2(view.x, view.z) * Mathf::Rad2Deg;
    route_ = RunRoute(routeSeed);
    if (followRoute) route_.Begin(transform()->position(), view);
}

void ScriptedRunner::FixedUpdate() {
    if (!head_) return;
    const float dt = Time::deltaTime();
    const float threshold = gait_ ? gait_->m_gaitControls.m_upThreshold : 0.005f;
    Vector3 p = head_->localPosition();
    p.y = bob_.Advance(eyeHeight, cadence, dt, threshold);
    head_->SetLocalPosition(p);
    if (followRoute && cadence > RunBob::kMinCadence) LookAlongRoute(dt);
}

void ScriptedRunner::LookAlongRoute(float dt) {
    if (!route_.active()) return;
    const Vector3 at = transform()->position();
    const float speed = gait_ ? gait_->GetSpeed() : 0.0f;
    Vector3 to = route_.Aim(at, Mathf::Max(kMinLookAhead, speed * kLookAheadSeconds)) - at;
    to.y = 0.0f;
    if (to.sqrMagnitude() < 1e-4f) return;
    const float want = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
    const float turn = Mathf::DeltaAngle(yaw_, want) * (1.0f - std::exp(-dt / kGazeSeconds));
    yaw_ = Mathf::Repeat(yaw_ + Mathf::Clamp(turn, -turnRate * dt, turnRate * dt), 360.0f);
    head_->SetRotation(Quaternion::Euler(0.0f, yaw_, 0.0f));
}

} // namespace jv
