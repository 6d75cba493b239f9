#include "core/ScriptedRunner.h"

#include <array>
#include <cmath>

#include "core/GaitLocomotion.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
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
// Held back to under half its speed this long, the runner looks for what is in its way...
constexpr float kBlockedSeconds = 0.25f;
// ...within this far ahead, and heads past its nearer end with this much room, for at most kRoundSeconds.
constexpr float kBlockProbe = 0.6f;
constexpr float kRoundClearance = 0.3f;
constexpr float kRoundSeconds = 2.0f;
constexpr float kRoundAhead = 1.0f; // past the end, a little on: it slides along the obstacle to its end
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
    last_ = transform()->position();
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
    Vector3 moved = at - last_;
    moved.y = 0.0f;
    last_ = at;
    // A car the coach holds on a crossing stays while the coach, beside the runner, stands in its lane: the
    // runner pressing on against it would wait for ever.
    const bool held = gait_ && gait_->IsMoving() && moved.magnitude() < 0.5f * speed * dt;
    blockedFor_ = held ? blockedFor_ + dt : 0.0f;
    if (roundFor_ > 0.0f) roundFor_ -= dt;
    if (blockedFor_ >= kBlockedSeconds && roundFor_ <= 0.0f) {
        const Vector3 heading = gait_->runHeading();
        if (FindWayRound(at, heading, roundAim_)) roundFor_ = kRoundSeconds;
        blockedFor_ = 0.0f;
    }
    Vector3 to;
    if (roundFor_ > 0.0f) {
        to = roundAim_ - at;
        to.y = 0.0f;
        if (to.magnitude() < 0.3f) roundFor_ = 0.0f; // past it: the route again
    }
    if (roundFor_ <= 0.0f) to = route_.Aim(at, Mathf::Max(kMinLookAhead, speed * kLookAheadSeconds)) - at;
    to.y = 0.0f;
    if (to.sqrMagnitude() < 1e-4f) return;
    const float want = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
    const float turn = Mathf::DeltaAngle(yaw_, want) * (1.0f - std::exp(-dt / kGazeSeconds));
    yaw_ = Mathf::Repeat(yaw_ + Mathf::Clamp(turn, -turnRate * dt, turnRate * dt), 360.0f);
    head_->SetRotation(Quaternion::Euler(0.0f, yaw_, 0.0f));
}

bool ScriptedRunner::FindWayRound(Vector3 at, Vector3 heading, Vector3& aim) const {
    heading.y = 0.0f;
    if (heading.sqrMagnitude() < 0.25f) return false;
    heading = heading.normalized();
    const CharacterController* cc = GetComponent<CharacterController>();
    const float r = cc ? cc->radius() : 0.3f;
    const Vector3 base = at + (cc ? cc->center() : Vector3(0.0f, 0.9f, 0.0f));
    const float half = cc ? Mathf::Max(cc->height() * 0.5f - r, 0.0f) : 0.6f;
    // Above the step the capsule climbs by itself, so kerbs are no obstacle.
    const float step = cc ? cc->stepOffset() : 0.3f;
    const Vector3 low = base + Vector3::up() * Mathf::Min(-half + step + 0.05f, half);
    const Vector3 high = base + Vector3::up() * half;
    std::array<RaycastHit, 8> hits;
    const int n = Physics::CapsuleCastNonAlloc(low - heading * 0.1f, high - heading * 0.1f, r, heading, hits,
                                               kBlockProbe + 0.1f, Physics::AllLayers, QueryTriggerInteraction::Ignore);
    const Collider* c = nullptr;
    float nearest = Mathf::Infinity;
    for (int i = 0; i < n; ++i) {
        const RaycastHit& h = hits[static_cast<size_t>(i)];
        const Collider* o = h.collider;
        // Only bodies that move (cars) stand in the way: the route itself keeps clear of walls and kerbs, and
        // the runner pressing on a wall while it turns is no reason to go round the building. Its own capsule
        // and what the capsule passes through (the coach) are in nobody's way.
        if (!o || !o->attachedRigidbody() || o->transform()->IsChildOf(transform()) || h.normal.y > 0.6f) continue;
        if (cc && Physics::GetIgnoreCollision(cc, o)) continue;
        if (h.distance < nearest) nearest = h.distance, c = o;
    }
    if (!c) return false;
    // The obstacle's reach to either side of the way: head past the nearer end.
    const Vector3 right = Vector3::Cross(Vector3::up(), heading);
    const Bounds b = c->bounds();
    const Vector3 lo = b.min(), hi = b.max();
    float left = Mathf::Infinity, rightMost = -Mathf::Infinity;
    for (float x : {lo.x, hi.x})
        for (float z : {lo.z, hi.z}) {
            const float d = Vector3::Dot(Vector3(x - at.x, 0.0f, z - at.z), right);
            left = Mathf::Min(left, d);
            rightMost = Mathf::Max(rightMost, d);
        }
    const float side = -left < rightMost ? left - r - kRoundClearance : rightMost + r + kRoundClearance;
    aim = at + right * side + heading * kRoundAhead;
    return true;
}

} // namespace jv
