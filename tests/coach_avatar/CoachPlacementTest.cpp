/*
 * Tests how the coach is placed around a runner who starts at the origin heading +z. The fixture
 * brings up a coach and ticks once; the tests then put walls, cars or walkers in its way and call
 * single placement steps directly, from the wanted point and the wall and ground queries to
 * traffic, the spring, the push out of walls and the snap. Results are read from return values or
 * from the model's transform. Where several cases share a frame, obstacles go through
 * DestroyImmediate, since a plain Destroy would leave them standing for the next case.
 */
#include <cmath>
#include <functional>

#include "coach_avatar/CoachFixture.h"
#include "support/AllocationCounter.h"
#include "world/city/TrafficCar.h"

namespace jv::test {
namespace {

using Mode = VirtualCoachPacer::WorkoutMode;

class Placement : public CoachTest {
protected:
    void SetUp() override {
        CoachTest::SetUp();
        MakeCoach();
        Tick();
        ASSERT_NE(coach->spawnedCoach(), nullptr);
    }
    // A thin static wall across the line from the runner toward `toward`, leaving `free` metres for the
    // coach's cast (its 0.3 m radius in front of it).
    GameObject* WallToward(Vector3 toward, float free, const char* name = "Wall") {
        Vector3 dir(toward.x, 0.0f, toward.z);
        dir = dir.normalized();
        GameObject* w = GameObject::Create(name);
        // The centre lies beyond the free distance by the cast radius (0.3) and half the wall's
        // thickness (0.05). For free = 1.2 it is at 1.55 m and the near face at 1.5 m, which a 0.3
        // m sphere touches after 1.2 m.
        w->transform()->SetPositionAndRotation(dir * (free + 0.3f + 0.05f) + Vector3(0.0f, 1.0f, 0.0f),
                                               Quaternion::LookRotation(dir));
        w->AddComponent<BoxCollider>()->SetSize({0.4f, 2.0f, 0.1f});
        return w;
    }
    Vector3 Desired() {
        Quaternion q;
        return coach->GetDesiredCoachWorldPosition(q);
    }
    const Vector3 ideal{0.72f, 0.0f, 2.8f};
    const Vector3 mirrored{-0.72f, 0.0f, 2.8f};
};

TEST_F(Placement, TargetsByMode) {
    struct Case {
        const char* name;
        Mode mode;
        bool sprint;
        float ahead;
    } cases[] = {{"free", Mode::FreeRun, true, 2.8f},
                 {"pacer", Mode::Pacer_600, true, 3.4f},
                 {"sprint", Mode::HIIT_Intervals, true, 3.7f},
                 {"recovery", Mode::HIIT_Intervals, false, 2.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The workout starts in a sprint, so the recovery case ticks until that is over. It has to
        // stay last, as nothing here brings the sprint back for a later case.
        if (!c.sprint) {
            coach->currentWorkoutMode = Mode::HIIT_Intervals;
            while (coach->hiitIsSprint()) Tick();
        }
        coach->currentWorkoutMode = c.mode;
        const Vector3 t = Desired();
        EXPECT_NEAR(t.x, 0.72f, 1e-4f);
        EXPECT_NEAR(t.y, 0.0f, 1e-4f);
        EXPECT_NEAR(t.z, c.ahead, 1e-4f);
    }
    // Standing, the coach looks back at the runner; running, along the heading.
    Quaternion q;
    coach->currentWorkoutMode = Mode::FreeRun;
    coach->GetDesiredCoachWorldPosition(q);
    // Looking from (0.72, 2.8) back to the origin gives z = -2.8 / 2.89 = -0.97 and not -1,
    // because the coach stands to one side.
    EXPECT_LT((q * Vector3::forward()).z, -0.9f);
    gait->m_gaitControls.m_actualSpeed = 3.0f;
    gait->SetEnabled(false);
    coach->GetDesiredCoachWorldPosition(q);
    EXPECT_GT((q * Vector3::forward()).z, 0.999f);
}

TEST_F(Placement, WallsMoveTheCoachAsideOrBack) {
    struct Case {
        const char* name;
        float right, left; // free metres toward each side point, <= 0: open
        Vector3 want;
    };
    const Vector3 rightDir = Vector3(0.72f, 0.0f, 2.8f).normalized();
    // Backing off keeps 0.1 m before the wall, so 1.0 m free gives 0.9, but it stops at 0.6 m, so
    // 0.5 m free gives 0.6 and not 0.4. The other side is taken only for a clear gain: an open
    // left against 1.2 m wins, 0.25 m more does not.
    const Case cases[] = {
        {"right 1.2, left open: left side", 1.2f, 0.0f, mirrored},
        {"both 1.0: back to 0.9 m", 1.0f, 1.0f, rightDir * 0.9f},
        {"both 0.5: back to 0.6 m", 0.5f, 0.5f, rightDir * 0.6f},
        {"left 0.25 freer: stays right, back", 1.0f, 1.25f, rightDir * 0.9f},
        {"right open", 0.0f, 1.0f, ideal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* r = c.right > 0.0f ? WallToward(ideal, c.right) : nullptr;
        GameObject* l = c.left > 0.0f ? WallToward(mirrored, c.left) : nullptr;
        if (r) {
            // Confirms that the wall gives the intended free distance before the choice of side is
            // judged.
            ASSERT_NEAR(coach->FreeDistance(Vector3::zero(), ideal), c.right, 2e-3f);
        }
        if (l) {
            ASSERT_NEAR(coach->FreeDistance(Vector3::zero(), mirrored), c.left, 2e-3f);
        }
        const Vector3 got = coach->KeepCoachOutOfWalls(Vector3::zero(), ideal, mirrored);
        EXPECT_NEAR(got.x, c.want.x, 2e-3f);
        EXPECT_NEAR(got.z, c.want.z, 2e-3f);
        // Both entry points must agree exactly for the same arguments, although the walls change
        // between cases and no tick runs in the loop.
        EXPECT_EQ(coach->KeepOutOfWalls(Vector3::zero(), ideal, mirrored), got);
        if (r) Object::DestroyImmediate(r);
        if (l) Object::DestroyImmediate(l);
    }
}

TEST_F(Placement, WhatTheWallCastIgnores) {
    GameObject* walker = GameObject::Create("Walker");
    walker->AddComponent<FakePedestrian>();
    struct Case {
        const char* name;
        std::function<void(GameObject*)> dress;
        bool counts;
    };
    // The parented cases keep their world pose (the true argument), so the wall stays on the
    // cast's line and is ignored for its owner, not for having moved away.
    const Case cases[] = {
        {"static", [](GameObject*) {}, true},
        {"kinematic body", [](GameObject* w) { w->AddComponent<Rigidbody>()->SetIsKinematic(true); }, true},
        {"trigger", [](GameObject* w) { w->GetComponent<BoxCollider>()->SetIsTrigger(true); }, false},
        {"dynamic body", [](GameObject* w) { w->AddComponent<Rigidbody>(); }, false},
        {"under the coach model", [&](GameObject* w) { w->transform()->SetParent(coach->spawnedCoach()->transform(), true); }, false},
        {"under the rig", [&](GameObject* w) { w->transform()->SetParent(rig->transform(), true); }, false},
        {"a pedestrian's part", [&](GameObject* w) { w->transform()->SetParent(walker->transform(), true); }, false},
    };
    // A cast that hits nothing reports the whole way to the target, about 2.89 m.
    const float open = Vector3(0.72f, 0.0f, 2.8f).magnitude();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* w = WallToward(ideal, 1.0f);
        c.dress(w);
        EXPECT_NEAR(coach->FreeDistance(Vector3::zero(), ideal), c.counts ? 1.0f : open, 2e-3f);
        Object::DestroyImmediate(w);
    }
}

TEST_F(Placement, GroundUnderTheTarget) {
    // Off the street's floor, so that each case has only its own block under the point.
    const Vector3 at{150.0f, 0.0f, 0.0f};
    // The step's top is 0.2 + 0.2 = 0.4; the ramp's, straight above its centre, is 0.3 + 0.05 /
    // cos 20, about 0.353. The ledge's top at 2.7 m, the 55 degree slope and the block far below
    // are not taken as ground and give 0, the height passed in.
    struct Case {
        const char* name;
        Vector3 center, size;
        float tiltDeg;
        float want;
    } cases[] = {
        {"0.4 m step", {150.0f, 0.2f, 0.0f}, {1.0f, 0.4f, 1.0f}, 0.0f, 0.4f},
        {"2.7 m ledge", {150.0f, 2.6f, 0.0f}, {1.0f, 0.2f, 1.0f}, 0.0f, 0.0f},
        {"steep slope", {150.0f, 0.5f, 0.0f}, {2.0f, 0.1f, 2.0f}, 55.0f, 0.0f},
        {"gentle ramp", {150.0f, 0.3f, 0.0f}, {2.0f, 0.1f, 2.0f}, 20.0f, 0.3f + 0.05f / std::cos(20.0f * 0.0174533f)},
        {"nothing under it", {150.0f, -50.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = GameObject::Create("Block");
        g->transform()->SetPositionAndRotation(c.center, Quaternion::Euler(c.tiltDeg, 0.0f, 0.0f));
        g->AddComponent<BoxCollider>()->SetSize(c.size);
        EXPECT_NEAR(coach->SampleGroundHeight(at, 0.0f), c.want, 2e-3f);
        EXPECT_EQ(coach->GetGroundHeight(at, 0.0f), coach->SampleGroundHeight(at, 0.0f));
        Object::DestroyImmediate(g);
    }
    // On the street the floor is the ground, whatever height the point itself has.
    EXPECT_NEAR(coach->SampleGroundHeight({0.72f, 40.0f, 2.8f}, 0.1f), 0.0f, 1e-4f);
}

// A car of the city's kind, at rest or moving, facing `yaw` at `pos`.
struct Car {
    TrafficCar* car;
    Rigidbody* body;
    GameObject* light;
};
// Builds the car so that the effects of stopping show: it spins, its wheels have torque and its
// brake light is off. The box reaches 0.9 m to either side and 2.2 m to front and back.
Car MakeCar(Vector3 pos, float yaw, Vector3 velocity) {
    GameObject* go = GameObject::Create("Car");
    go->transform()->SetPositionAndRotation(pos, Quaternion::Euler(0.0f, yaw, 0.0f));
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(velocity);
    rb->SetAngularVelocity({0.0f, 0.3f, 0.0f});
    go->AddComponent<BoxCollider>()->SetSize({1.8f, 1.4f, 4.4f});
    auto* car = go->AddComponent<TrafficCar>();
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create("Wheel");
        w->transform()->SetParent(go->transform(), false);
        auto* wheel = w->AddComponent<CarWheel>();
        wheel->motorTorque = 300.0f;
        car->wheels.emplace_back(wheel);
    }
    car->wheels.emplace_back(); // an empty slot is skipped
    GameObject* light = GameObject::Create("BrakeLight");
    light->transform()->SetParent(go->transform(), false);
    light->SetActive(false);
    car->brakeLight = light;
    return {car, rb, light};
}

// Checks status, light and wheels only. Velocity is left to the cases, because a braked car may
// still be rolling, as in the one 6 m away.
void ExpectStopped(const Car& c) {
    EXPECT_EQ(c.car->status, TrafficCarStatus::WaitingForVehicle);
    EXPECT_TRUE(c.light->activeSelf());
    for (const auto& w : c.car->wheels) {
        if (!w) continue;
        EXPECT_EQ(w->motorTorque, 0.0f);
        EXPECT_EQ(w->brakeTorque, 25000.0f);
    }
}

TEST_F(Placement, TrafficIsStoppedAndStepsAside) {
    Transform* model = coach->spawnedCoach()->transform();
    // Heading +x, 3 m short of the target; the runner lies on the car's right (-z is its right).
    {
        model->SetPosition({0.72f, 0.0f, 9.0f}); // the coach well out of the lane
        // The target is 3 m ahead of the car's centre, 0.8 m beyond its nose. At that range the
        // forward speed is taken away and the spin cleared, while the sideways speed of 1 stays.
        Car c = MakeCar({0.72f - 3.0f, 0.0f, 2.8f}, 90.0f, {5.0f, 0.0f, 1.0f});
        Vector3 t = ideal;
        coach->AvoidAndStopNearbyVehicles(t);
        ExpectStopped(c);
        EXPECT_NEAR(c.body->velocity().x, 0.0f, 1e-5f);
        EXPECT_NEAR(c.body->velocity().z, 1.0f, 1e-5f);
        EXPECT_EQ(c.body->angularVelocity(), Vector3::zero());
        EXPECT_NEAR(t.x, 0.72f, 1e-4f);
        // At 2.1 m from the centre line, toward the runner, the target is 1.2 m clear of the car's
        // side.
        EXPECT_NEAR(t.z, 2.8f - 2.1f, 1e-4f);
        EXPECT_EQ(coach->carsStopped(), 1);
        Object::DestroyImmediate(c.car->gameObject());
    }
    // Coach and target both 6 m ahead in the lane: braked, moving on its own speed, nothing moved.
    {
        model->SetPosition(ideal);
        Car c = MakeCar({0.72f - 6.0f, 0.0f, 2.8f}, 90.0f, {5.0f, 0.0f, 0.0f});
        Vector3 t = ideal;
        coach->AvoidAndStopNearbyVehicles(t);
        ExpectStopped(c);
        EXPECT_EQ(c.body->velocity(), Vector3(5.0f, 0.0f, 0.0f));
        EXPECT_EQ(t, ideal);
        EXPECT_EQ(model->position(), ideal);
        Object::DestroyImmediate(c.car->gameObject());
    }
    // The coach inside the box (1 m left of the centre line, 2 m ahead): it jumps out on the runner's side.
    {
        // The coach is 1 m off the centre line, just past the 0.9 m half width, so the zone it is
        // moved from is wider than the car's body. It moves sideways only, to 1.95 m from the
        // line.
        Car c = MakeCar({5.0f, 0.0f, 5.0f}, 0.0f, {0.0f, 0.0f, 5.0f}); // heading +z; the runner on its left
        model->SetPosition({4.0f, 0.0f, 7.0f});
        Vector3 t{4.0f, 0.0f, 12.0f}; // in the lane, but 7 m ahead: stays
        coach->AvoidAndStopNearbyVehicles(t);
        EXPECT_NEAR(model->position().x, 5.0f - 1.95f, 1e-4f);
        EXPECT_NEAR(model->position().z, 7.0f, 1e-4f);
        EXPECT_EQ(t, Vector3(4.0f, 0.0f, 12.0f));
        ExpectStopped(c);
        Object::DestroyImmediate(c.car->gameObject());
    }
    // A body without a car is not traffic.
    GameObject* crate = GameObject::Create("Crate");
    crate->transform()->SetPosition(ideal);
    crate->AddComponent<Rigidbody>();
    crate->AddComponent<BoxCollider>();
    Vector3 t = ideal;
    coach->AvoidAndStopNearbyVehicles(t);
    EXPECT_EQ(t, ideal);
}

TEST_F(Placement, OneSpringFrameFollowsTheFormula) {
    // Snapping first puts the model on its target at rest, so the 1 m shift below is the spring's
    // only input.
    coach->SnapToPlayer();
    Transform* model = coach->spawnedCoach()->transform();
    const Vector3 target = model->position();
    model->SetPosition(target + Vector3(1.0f, 0.0f, 0.0f));
    coach->UpdateCoachTransform();
    const float dt = Time::deltaTime();
    // A critically damped spring with a smooth time of 0.22 s, where k approximates exp(-x). With
    // dt = 1/60, x = 0.1515 and k = 0.8596, so the 1 m offset shrinks to 1.1515 x 0.8596 = 0.990 m
    // and the velocity becomes -1.18 m/s.
    const float omega = 2.0f / 0.22f;
    const float x = omega * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float temp = omega * 1.0f * dt;
    EXPECT_NEAR(coach->CoachVelocity().x, (0.0f - omega * temp) * k, 1e-4f);
    EXPECT_NEAR(model->position().x, target.x + (1.0f + temp) * k, 1e-5f);
    EXPECT_NEAR(model->position().z, target.z, 1e-5f);
}

TEST_F(Placement, PushedOutOfAWallAndTheSpringForgetsIt) {
    coach->SnapToPlayer();
    Transform* model = coach->spawnedCoach()->transform();
    const Vector3 at = model->position();
    model->SetPosition(at - Vector3(0.5f, 0.0f, 0.0f));
    coach->UpdateCoachTransform(); // the spring now drives toward +x
    ASSERT_GT(coach->CoachVelocity().x, 0.1f);
    const Vector3 before = model->position();
    // A wall whose face lies 0.1 m inside the capsule on its +x side.
    GameObject* w = GameObject::Create("Facade");
    // 0.48 is the capsule's radius and 0.5 half the wall's thickness, so the face stands 0.38 m
    // from the axis and the overlap is 0.1 m, the distance the coach is pushed back.
    w->transform()->SetPosition(before + Vector3(0.48f - 0.1f + 0.5f, 1.0f, 0.0f));
    w->AddComponent<BoxCollider>()->SetSize({1.0f, 2.0f, 3.0f});
    coach->PushCoachOutOfWalls();
    EXPECT_NEAR(model->position().x, before.x - 0.1f, 2e-3f);
    EXPECT_NEAR(model->position().z, before.z, 1e-4f);
    // The speed into the wall has to go as well; if kept, it would drive the coach into the wall
    // again.
    EXPECT_NEAR(coach->CoachVelocity().x, 0.0f, 1e-5f);
    // Pedestrians and dynamic bodies never push.
    Object::DestroyImmediate(w);
    GameObject* walker = GameObject::Create("Walker");
    walker->AddComponent<FakePedestrian>();
    GameObject* arm = GameObject::Create("Arm");
    arm->transform()->SetParent(walker->transform(), false);
    // The face is only 0.1 m from the axis, a deeper overlap than the wall's, so standing still
    // shows that the arm was skipped. The pedestrian component sits on its parent, so the check
    // has to search upward.
    arm->transform()->SetPosition(model->position() + Vector3(0.6f, 1.0f, 0.0f));
    arm->AddComponent<BoxCollider>()->SetSize({1.0f, 2.0f, 3.0f});
    const Vector3 still = model->position();
    coach->PushCoachOutOfWalls();
    EXPECT_EQ(model->position(), still);
}

TEST_F(Placement, SnapAfterATeleportPlacesTheCoachAtOnce) {
    Tick(30);
    // A short move gives the spring some speed first; otherwise zero velocity after the snap would
    // prove nothing.
    rig->transform()->SetPosition({0.0f, 0.0f, 1.0f});
    Tick(2);
    ASSERT_GT(coach->CoachVelocity().sqrMagnitude(), 0.01f); // the spring is under way
    rig->transform()->SetPositionAndRotation({10.0f, 0.0f, 10.0f}, Quaternion::Euler(0.0f, 90.0f, 0.0f));
    coach->SnapToPlayer();
    EXPECT_NEAR(coach->SmoothedForward().x, 1.0f, 1e-4f);
    EXPECT_EQ(coach->CoachVelocity(), Vector3::zero());
    // With the runner turned to +x, ahead is +x and right is -z, hence 10 + 2.8 and 10 - 0.72.
    const Vector3 p = coach->CoachPosition();
    EXPECT_NEAR(p.x, 12.8f, 1e-3f);
    EXPECT_NEAR(p.z, 10.0f - 0.72f, 1e-3f);
    EXPECT_EQ(coach->CoachTransform(), coach->spawnedCoach()->transform());
}

TEST_F(Placement, TheBubbleFacesAwayFromTheRunner) {
    Tick(64);
    Transform* hud = coach->hudRoot()->transform();
    const Vector3 toBubble = hud->position() - head->position();
    // The line from the head is flattened first, so the bubble's forward has to be level too,
    // within about 2.6 degrees.
    EXPECT_GT(Vector3::Dot(hud->forward(), Vector3(toBubble.x, 0.0f, toBubble.z).normalized()), 0.999f);
    EXPECT_NEAR(hud->position().y, coach->CoachPosition().y + 1.98f, 0.05f);
}

TEST_F(Placement, SteadyFramesAllocateNothing) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    // A wall beside the path, a car in the street and a pedestrian near the coach: every query has work.
    WallToward(ideal, 1.0f);
    MakeCar({0.72f - 6.0f, 0.0f, 2.8f}, 90.0f, {0.0f, 0.0f, 0.0f});
    TickSeconds(8.0f); // the greeting is over
    while (Time::frameCount() % 20 == 0) Tick();
    ASSERT_FALSE(coach->IsShowingCallout());
    const long before = alloc_count::Allocations();
    // Update and LateUpdate are called directly and not through Tick, so only the coach's own work
    // is counted. The frame number stays where the wait above left it, off a multiple of 20, for
    // all 200 rounds.
    for (int i = 0; i < 200; ++i) {
        coach->Update();
        coach->LateUpdate();
    }
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

} // namespace
} // namespace jv::test
