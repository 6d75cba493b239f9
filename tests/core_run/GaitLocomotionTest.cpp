#include <cmath>
#include <vector>

#include "RunFixture.h"
#include "core/RunEstimator.h"
#include "core/SplinePathRunner.h"
#include "platform/math/Quaternion.h"
#include "platform/path/SplinePath.h"

namespace jv {
namespace {

class Gait : public test::RigTest {};

TEST_F(Gait, StepStateMachine) {
    // Per fixed step head-height changes (m); what was counted and whether the runner moves afterwards.
    struct Case {
        const char* name;
        bool warm;
        std::vector<float> changes;
        int steps;
        bool moving;
    };
    std::vector<float> riseHeld(30, 0.0f), riseAfterLapse(30, 0.0f), twoRises(6, 0.0f), stopped(30, 0.0f),
        stillMoving(24, 0.0f), bobbingEarly;
    riseHeld[0] = 0.01f;
    riseAfterLapse[0] = 0.01f, riseAfterLapse[11] = 0.01f; // the first lapsed after 0.2 s
    twoRises[0] = 0.01f, twoRises[5] = 0.01f;              // 0.1 s apart, no fall between
    stopped[0] = 0.01f, stopped[1] = -0.01f;               // confirmed, then 0.56 s without a fall
    stillMoving[0] = 0.01f, stillMoving[1] = -0.01f;       // confirmed, 0.44 s later still moving
    for (int i = 0; i < 70; ++i) bobbingEarly.push_back(i % 2 ? -0.01f : 0.01f); // inside the start wait
    const Case cases[] = {
        {"rise without fall", true, riseHeld, 1, false},
        {"rise again after the lapse", true, riseAfterLapse, 2, false},
        {"two rises within 0.2 s", true, twoRises, 1, false},
        {"rise then fall", true, {0.01f, -0.01f}, 1, true},
        {"small moves below the thresholds", true, {0.004f, -0.0029f, 0.005f, -0.003f}, 0, false},
        {"no fall for 0.5 s", true, stopped, 1, false},
        {"fall keeps it moving under 0.5 s", true, stillMoving, 1, true},
        {"first 1.5 s after creation", false, bobbingEarly, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        engine = std::make_unique<Engine>();
        MakeRig();
        if (c.warm) Warm();
        float y = kEye;
        for (float d : c.changes) StepAt(y += d);
        EXPECT_EQ(gait->GetTotalSteps(), c.steps);
        EXPECT_EQ(gait->IsMoving(), c.moving);
    }
}

TEST_F(Gait, InstantAndSmoothedCadence) {
    MakeRig();
    Warm();
    Steps(6, 20); // 0.4 s apart
    EXPECT_NEAR(gait->InstantCadence(Time::time()), 150.0f, 0.01f);
    Hold(0.34f); // the newest stamp is now 0.72 s old
    EXPECT_NEAR(gait->InstantCadence(Time::time()), 150.0f, 0.01f);
    Hold(0.06f);
    EXPECT_EQ(gait->InstantCadence(Time::time()), 0.0f);

    // The 220 cap: steps 0.24 s apart would be 250.
    Steps(6, 12);
    EXPECT_EQ(gait->InstantCadence(Time::time()), 220.0f);

    // The smoothed cadence counts the steps of the last 6 s: 0.4 s apart gives 15 (16 at the boundary).
    Steps(60, 20);
    EXPECT_GE(gait->GetCadenceSPM(), 149.0f);
    EXPECT_LE(gait->GetCadenceSPM(), 160.0f);
    // At 0.28 s apart all 22 of the last 6 s stay in the ring.
    Steps(60, 14);
    EXPECT_GE(gait->GetCadenceSPM(), 209.0f);
    // Steps stopped: the window empties and the smoothed cadence decays, 3/s.
    Hold(8.0f);
    EXPECT_LT(gait->GetCadenceSPM(), 2.0f);

    gait->ResetSteps();
    EXPECT_EQ(gait->GetTotalSteps(), 0);
    EXPECT_EQ(gait->GetCadenceSPM(), 0.0f);
    EXPECT_EQ(gait->GetDistance(), 0.0f);
}

TEST_F(Gait, SpeedModel) {
    // A fixed step of 1/18 of the 170 spm period makes the steps exactly 60/170 s apart.
    Time::SetFixedDeltaTime(60.0f / 170.0f / 18.0f);
    MakeRig();
    Warm();
    Steps(2, 18);
    // Accelerating at 2.2 m/s² once the instant cadence reads.
    const float before = gait->GetSpeed();
    StepAt(kEye);
    EXPECT_NEAR(gait->GetSpeed() - before, 2.2f * Time::fixedDeltaTime(), 1e-4f);
    Steps(30, 18);
    EXPECT_NEAR(gait->GetSpeed(), 5.032f, 0.002f);
    EXPECT_NEAR(gait->GetSpeedKmh(), 5.032f * 3.6f, 0.01f);

    // A boost doubles m_speed against the first value: the target doubles.
    gait->m_gaitControls.m_speed *= 2.0f;
    Steps(30, 18);
    EXPECT_NEAR(gait->GetSpeed(), 10.064f, 0.004f);
    gait->m_gaitControls.m_speed /= 2.0f;
    Steps(30, 18);

    // Stopped: the instant cadence reads 0 after 0.75 s, then the speed falls at 3 m/s².
    Hold(0.8f);
    const float s0 = gait->GetSpeed();
    StepAt(kEye);
    EXPECT_NEAR(s0 - gait->GetSpeed(), 3.0f * Time::fixedDeltaTime(), 1e-4f);
    Hold(2.0f);
    EXPECT_EQ(gait->GetSpeed(), 0.0f);
}

TEST_F(Gait, LegacySpeedModelFollowsTheHeadMotion) {
    // A head moving 1 cm every step: the smoothed change is 0.01, the gain 0.01 x 2 x 250 = 5 m/s.
    for (bool hmd : {true, false}) {
        SCOPED_TRACE(hmd);
        engine.reset();
        engine = std::make_unique<Engine>();
        MakeRig();
        gait->m_realisticRun = false;
        gait->m_isMovingHMD = hmd;
        Warm();
        float y = kEye;
        for (int i = 0; i < 1500; ++i) StepAt(y += (i % 2 ? -0.01f : 0.01f));
        // 0.05 per step toward the gain, or 0.01 per step toward 4 x the gain.
        EXPECT_NEAR(gait->GetSpeed(), hmd ? 5.0f : 20.0f, hmd ? 0.05f : 0.2f);
        Hold(3.0f);
        EXPECT_LT(gait->GetSpeed(), hmd ? 0.01f : 15.0f);
    }
}

TEST_F(Gait, GlanceAwareHeading) {
    MakeRig();
    Warm();
    const Vector3 ahead = Vector3::forward();
    StepAt(kEye);
    EXPECT_LT(Vector3::Angle(gait->runHeading(), ahead), 0.01f);

    auto look = [&](float yaw, float seconds) {
        head->SetLocalRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
        Hold(seconds);
    };
    // A glance of 0.2 s: tau 3 s, the heading turns about 2 degrees.
    look(30.0f, 0.2f);
    EXPECT_NEAR(Vector3::Angle(gait->runHeading(), ahead), 30.0f * (1.0f - std::exp(-0.2f / 3.0f)), 0.3f);
    look(0.0f, 2.0f);
    EXPECT_LT(Vector3::Angle(gait->runHeading(), ahead), 0.5f);
    // Held for 1 s the heading follows the view (tau 0.3 s after the glance time).
    look(30.0f, 1.0f);
    EXPECT_GT(Vector3::Angle(gait->runHeading(), ahead), 25.0f);

    // Snapping makes the next fixed step take the view as it stands.
    look(-90.0f, 0.0f);
    gait->SnapHeadingToView();
    StepAt(kEye);
    EXPECT_LT(Vector3::Angle(gait->runHeading(), Vector3::left()), 0.01f);
}

TEST_F(Gait, HeadingStaysFlatWhenTheRunnerLooksStraightBack) {
    // Running along a world axis, the runner turns to look exactly the other way: the heading turns about
    // the vertical, and the rig keeps running at its speed all through the turn.
    const struct {
        float from, to;
    } turns[] = {{90.0f, 270.0f}, {270.0f, 90.0f}, {0.0f, 180.0f}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.from);
        engine.reset();
        engine = std::make_unique<Engine>();
        MakeRig();
        head->SetLocalRotation(Quaternion::Euler(0.0f, t.from, 0.0f));
        Warm();
        Steps(20, 18);
        ASSERT_GT(gait->GetSpeed(), 4.0f);
        head->SetLocalRotation(Quaternion::Euler(0.0f, t.to, 0.0f));
        const float dt = Time::fixedDeltaTime();
        float slowest = 1.0f, tilt = 0.0f;
        for (int i = 0; i < 54; ++i) {
            const Vector3 before = rig->transform()->position();
            StepAt(kEye + (i % 18 == 0 ? 0.01f : 0.0f));
            Vector3 moved = rig->transform()->position() - before;
            moved.y = 0.0f;
            slowest = std::min(slowest, moved.magnitude() / (gait->GetSpeed() * dt));
            tilt = std::max(tilt, std::fabs(gait->runHeading().y));
        }
        EXPECT_LT(tilt, 1e-4f);
        EXPECT_GT(slowest, 0.95f);
        EXPECT_LT(Vector3::Angle(gait->runHeading(), Quaternion::Euler(0.0f, t.to, 0.0f) * Vector3::forward()), 45.0f);
    }
}

TEST_F(Gait, CapsuleFollowsTheHeadAndStopsAtAWallWhileTheDistanceCounts) {
    GameObject* wall = GameObject::Create("Bldg_001");
    wall->AddComponent<BoxCollider>()->SetSize({10.0f, 4.0f, 1.0f});
    wall->transform()->SetPosition({0.0f, 2.0f, 6.0f});
    MakeRig();
    EXPECT_NEAR(cc->radius(), 0.3f, 1e-6f); // raised to the smallest radius
    // The head steps 0.25 m aside in tracking space: the capsule's centre follows it, its height stays.
    head->SetLocalPosition({0.25f, kEye, 0.0f});
    StepAt(kEye);
    EXPECT_NEAR(cc->center().x, 0.25f, 1e-5f);
    EXPECT_NEAR(cc->center().y, 0.9f, 1e-5f);
    EXPECT_NEAR(rig->transform()->position().z, 0.0f, 1e-4f); // nothing moves before 1.5 s
    Warm();

    Steps(60, 18); // ~167 spm for 21.6 s: far more than the 5.5 m to the wall
    const float z = rig->transform()->position().z;
    EXPECT_LT(z, 6.0f - 0.5f - 0.3f + 0.01f);
    EXPECT_GT(z, 6.0f - 0.5f - 0.3f - 0.15f);
    EXPECT_GT(gait->GetDistance(), 60.0f);      // commanded, not travelled
    EXPECT_NEAR(rig->transform()->position().y, 0.0f, 0.1f); // gravity keeps it on the floor
}

TEST_F(Gait, RunDirectionByAlignment) {
    // The head looks 90 degrees right; where does the rig run?
    enum class Src { View, Rig, List, GoneList };
    const struct {
        const char* name;
        GaitLocomotion::GaitAlignment alignment;
        Src list;
        Vector3 expected;
    } cases[] = {
        {"camera follows the view", GaitLocomotion::GaitAlignment::Camera, Src::View, Vector3::right()},
        {"forward keeps the rig's", GaitLocomotion::GaitAlignment::Forward, Src::View, Vector3::forward()},
        {"direction takes the list's mean", GaitLocomotion::GaitAlignment::Direction, Src::List, Vector3::left()},
        {"a list with none present falls back to the view", GaitLocomotion::GaitAlignment::Direction, Src::GoneList,
         Vector3::right()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        engine = std::make_unique<Engine>();
        MakeRig();
        gait->m_gaitAlignment = c.alignment;
        if (c.list != Src::View) {
            GameObject* a = GameObject::Create("PointerA");
            GameObject* b = GameObject::Create("PointerB");
            a->transform()->SetRotation(Quaternion::Euler(0.0f, -60.0f, 0.0f));
            b->transform()->SetRotation(Quaternion::Euler(0.0f, -120.0f, 0.0f));
            gait->m_directionsToFollow = {a->transform(), b->transform()};
            if (c.list == Src::GoneList) Object::DestroyImmediate(a), Object::DestroyImmediate(b);
        }
        head->SetLocalRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        Warm();
        Steps(10, 18);
        const Vector3 from = rig->transform()->position();
        Steps(10, 18);
        const Vector3 moved = FlatDirection(rig->transform()->position() - from);
        EXPECT_LT(Vector3::Angle(moved, c.expected), 1.0f);
    }
}

TEST_F(Gait, SlowStepsAndMissingParts) {
    // Steps 1.2 s apart (50 per minute): the curve gives no speed, yet each step credits a metre.
    MakeRig();
    Warm();
    Steps(100, 60);
    EXPECT_EQ(gait->GetTotalSteps(), 100);
    EXPECT_EQ(gait->GetSpeed(), 0.0f);
    EXPECT_EQ(gait->GetDistance(), 100.0f);

    // Without a capsule steps still count, but nothing sets the speed.
    engine.reset();
    engine = std::make_unique<Engine>();
    MakeRig({.capsule = false});
    Warm();
    Steps(30, 18);
    EXPECT_EQ(gait->GetTotalSteps(), 30);
    EXPECT_EQ(gait->GetSpeed(), 0.0f);

    // Without a head (and no main camera): nothing is counted and the rig stays put.
    engine.reset();
    engine = std::make_unique<Engine>();
    MakeRig();
    gait->m_camera = Ref<Transform>();
    Warm();
    Steps(30, 18);
    EXPECT_EQ(gait->GetTotalSteps(), 0);
    EXPECT_EQ(gait->GetSpeed(), 0.0f);
    EXPECT_NEAR(rig->transform()->position().z, 0.0f, 1e-4f);

    // The head goes away during a run: its speed stays as it was, but the rig stops where it is.
    engine.reset();
    engine = std::make_unique<Engine>();
    MakeRig();
    Warm();
    Steps(20, 18);
    const float speed = gait->GetSpeed();
    ASSERT_GT(speed, 4.0f);
    Object::DestroyImmediate(head->gameObject());
    engine->Step(Time::fixedDeltaTime());
    const Vector3 stopped = rig->transform()->position();
    const float distance = gait->GetDistance();
    Seconds(1.0f, 50.0f);
    EXPECT_EQ(gait->GetSpeed(), speed);
    EXPECT_LT(Vector3::Distance(rig->transform()->position(), stopped), 1e-4f);
    EXPECT_EQ(gait->GetDistance(), distance);
}

TEST_F(Gait, FixedStepMotionWhenNotSmooth) {
    MakeRig();
    gait->m_smoothMovement = false;
    Warm();
    Steps(40, 18);
    const float z = rig->transform()->position().z;
    EXPECT_GT(z, 10.0f);
    EXPECT_NEAR(gait->GetDistance(), z, 0.05f); // nothing in the way: commanded is travelled
    EXPECT_NEAR(rig->transform()->position().y, 0.0f, 0.1f);
}

TEST_F(Gait, PathModeAdvancesBySpeedWhateverTheFrameRate) {
    for (float fps : {24.0f, 72.0f, 90.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        engine.reset();
        engine = std::make_unique<Engine>();
        GameObject* pathGo = GameObject::Create("Path");
        SplinePath* path = pathGo->AddComponent<SplinePath>();
        path->SetKnots({{0, 0, 0}, {0, 0, 50}, {0, 0, 100}}, false);
        MakeRig({.capsule = false, .floor = false});
        SplinePathRunner* runner = rig->AddComponent<SplinePathRunner>();
        runner->m_path = path;
        EXPECT_EQ(gait->m_gaitAlignment, GaitLocomotion::GaitAlignment::Path);
        rig->transform()->SetPosition({0.3f, 0.0f, 10.0f});
        engine->Step(0.0f); // start: the runner takes the closest distance
        EXPECT_NEAR(runner->distance(), 10.0f, 0.05f);
        gait->m_gaitControls.m_actualSpeed = 2.0f; // no capsule: the gait leaves the speed alone
        Seconds(1.0f, fps);
        EXPECT_NEAR(runner->distance(), 12.0f, 0.06f);
        EXPECT_NEAR(rig->transform()->position().z, 12.0f, 0.06f);
        EXPECT_NEAR(rig->transform()->position().x, 0.0f, 0.01f);

        // Switched off behind a menu, the locomotion keeps its speed but moves nothing along the path.
        gait->SetEnabled(false);
        Seconds(1.0f, fps);
        EXPECT_NEAR(runner->distance(), 12.0f, 0.06f);
        EXPECT_EQ(gait->GetSpeed(), 2.0f);
        gait->SetEnabled(true);
        Seconds(0.5f, fps);
        EXPECT_NEAR(runner->distance(), 13.0f, 0.06f);
    }
}

TEST(KmhFromCadence, CurveValues) {
    const struct {
        float spm, kmh;
    } table[] = {{0, 0},          {59.9f, 0},       {60, 2.232f},   {80, 3.0942f}, {100, 4.0154f},
                 {124.9f, 5.245f}, {125, 5.25f},    {140, 6.3f},    {150, 7.83f},  {160, 9.504f},
                 {170, 11.322f},   {180, 13.284f},  {190, 15.39f},  {200, 16.2f},  {220, 17.82f},
                 {223, 18.0f},     {300, 18.0f}};
    for (auto& row : table) EXPECT_NEAR(RunEstimator::KmhFromCadence(row.spm), row.kmh, 0.001f) << row.spm;
}

} // namespace
} // namespace jv
