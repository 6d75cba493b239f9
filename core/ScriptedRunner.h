#pragma once
// A runner in place with no one wearing the headset: bobs the rig's head at a fixed cadence with the same
// bob as the desktop simulator, so the locomotion counts every step, and, where the scene has a walk graph,
// looks where it goes along a route through the city (turning the head's yaw smoothly toward a point a
// little ahead on the route), so that the locomotion's heading follows the view round corners and over
// crossings. Like a person, it goes round what stands still in its way (a car waiting on a crossing)
// by its nearer end. The headless host and benchmarks use it.
#include <cstdint>

#include "core/RunBob.h"
#include "core/RunRoute.h"
#include "platform/scene/Engine.h"

namespace jv {

class GaitLocomotion;

class ScriptedRunner final : public Component {
    JV_COMPONENT(ScriptedRunner)
public:
    float cadence = 0.0f; // steps per minute; 30 or below stands still
    float eyeHeight = 1.65f;
    bool followRoute = true;
    uint32_t routeSeed = 1; // chooses the turns
    float turnRate = 120.0f; // degrees per second at most

    const RunRoute& route() const { return route_; }

    void Start() override;
    void FixedUpdate() override;

private:
    void LookAlongRoute(float dt);
    bool FindWayRound(Vector3 at, Vector3 heading, Vector3& aim) const;

    Ref<GaitLocomotion> gait_;
    Ref<Transform> head_;
    RunBob bob_;
    RunRoute route_;
    float yaw_ = 0.0f; // the head's, degrees
    Vector3 last_;         // the rig's position a fixed step ago
    float blockedFor_ = 0.0f;
    Vector3 roundAim_;     // past the end of what stands in the way, while roundFor_ > 0
    float roundFor_ = 0.0f;
};

} // namespace jv
