/*
 * Checks how a BoidFlock is built, reset, flown and disturbed. Tests that need a flock get six
 * birds and two anchors from SixBirds, in most cases call ResetFlock to start the flight, advance
 * simulated time with Frames, Seconds or engine->Step, and then read the flock's accessors. The
 * pitch clamp is a static function and is checked without a flock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "city/BirdModel.h"
#include "city/BoidFlock.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Random.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

using namespace jv::birds;

struct BoidFlockTest : EngineTest {
    // Takes the settings by value and overwrites only the template and the two counts. A caller's
    // soaring, speed or danger choices survive, while the sizes 6 and 2 that the tests rely on
    // hold whatever is passed in.
    BoidFlock* SixBirds(BoidFlockSettings s = {}) {
        s.birdPref = BuildPigeon;
        s.birdsNum = 6;
        s.flockNum = 2;
        return BuildFlock(s);
    }
    static int BirdsOn(const BoidFlock* f) {
        int n = 0;
        for (const auto& b : f->birds()) n += b->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(BoidFlockTest, SetUpBuildsAnchorsAndBirdsOnce) {
    BoidFlock* f = SixBirds();
    ASSERT_EQ(f->birds().size(), 6u);
    ASSERT_EQ(f->anchors().size(), 2u);
    for (size_t i = 0; i < 6; ++i) {
        Transform* b = f->birds()[i].get();
        EXPECT_EQ(b->parent(), f->transform());
        EXPECT_EQ(b->gameObject()->name(), "Bird_" + std::to_string(i));
        const float s = b->localScale().x;
        EXPECT_GE(s, 1.0f);
        EXPECT_LE(s, 1.5f);
        EXPECT_GE(f->speedTarget(static_cast<int>(i)), 3.0f);
        EXPECT_LE(f->speedTarget(static_cast<int>(i)), 7.0f);
        EXPECT_EQ(f->speedNow(static_cast<int>(i)), 0.0f); // a flock never reset starts its birds from rest
        EXPECT_GE(f->anchorOf(static_cast<int>(i)), 0);
        EXPECT_LT(f->anchorOf(static_cast<int>(i)), 2);
    }
    for (const auto& a : f->anchors()) EXPECT_FALSE(a->gameObject()->activeSelf()); // debug off
    EXPECT_EQ(f->dangerMarker(), nullptr);
    EXPECT_EQ(f->dangerSpeedFactor(), 1.0f);
    EXPECT_EQ(f->dangerSoaringFactor(), 1.0f);
}

TEST_F(BoidFlockTest, ResetSwitchesOnTheAskedBirds) {
    // Zero, negative and too large counts all mean the whole flock: -3 and 9 both give 6, while 2
    // gives 2.
    const struct {
        int count, on;
    } cases[] = {{0, 6}, {9, 6}, {2, 2}, {6, 6}, {-3, 6}, {1, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.count);
        // The old engine goes first, because make_unique alone would construct the new one while
        // the old one still existed.
        engine.reset();
        engine = std::make_unique<Engine>();
        BoidFlock* f = SixBirds();
        // The frames and the 70 degree turn take the flock away from its starting state, so the
        // identity rotation expected below has to come from ResetFlock.
        Frames(30);
        f->transform()->SetRotation(Quaternion::Euler(0, 70, 0));
        f->ResetFlock(c.count);
        EXPECT_EQ(BirdsOn(f), c.on);
        // The lowest indexes are the ones switched on: a count of 2 leaves birds 0 and 1 active
        // and 2 to 5 off.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(f->birds()[static_cast<size_t>(i)]->gameObject()->activeSelf(), i < c.on);
        EXPECT_EQ(f->transform()->localRotation(), Quaternion::identity());
        EXPECT_EQ(f->waveTime(), 0.0f);
        for (int i = 0; i < c.on; ++i) {
            EXPECT_EQ(f->speedNow(i), f->speedTarget(i));
            EXPECT_EQ(f->birds()[static_cast<size_t>(i)]->localPosition(), f->birdOffsets()[static_cast<size_t>(i)]);
        }
        for (const auto& a : f->anchors()) EXPECT_EQ(a->localPosition(), Vector3::zero());
    }
}

TEST_F(BoidFlockTest, AnchorTargetsNeverLieBelowTheRoot) {
    BoidFlock* f = SixBirds();
    for (int k = 0; k < 40; ++k) {
        f->ResetFlock(6);
        for (const Vector3& t : f->anchorTargets()) {
            EXPECT_GE(t.y, 0.0f);
            EXPECT_LE(t.magnitude(), 30.0f + 1e-3f);
        }
        Seconds(0.5f);
    }
    for (const Vector3& t : f->anchorTargets()) EXPECT_GE(t.y, 0.0f); // after behaviour changes too
}

TEST_F(BoidFlockTest, TheVerticalWaveRisesAndFalls) {
    BoidFlock* f = SixBirds();
    f->ResetFlock(6);
    // The samples fit a cosine of height 10 with an 80 second period: top at 0, zero at 20, bottom
    // at 40, top again at 80.
    const struct {
        float at, wave;
    } cases[] = {{0.0f, 10.0f}, {40.0f, -10.0f}, {80.0f, 10.0f}, {20.0f, 0.0f}};
    float now = 0.0f;
    for (auto c : cases) {
        // Time only runs forward, so the last case, 20 after 80, needs a reset to bring the wave
        // back to its start.
        if (c.at < now) {
            f->ResetFlock(6);
            now = 0.0f;
        }
        // Rounding keeps a product that lands just under a whole number from losing a frame; 40
        // seconds become 2000 steps of 0.02.
        const int frames = static_cast<int>(std::nearbyint((c.at - now) * 50.0f));
        for (int i = 0; i < frames; ++i) engine->Step(0.02f);
        now = c.at;
        EXPECT_NEAR(f->WaveOffset().y, c.wave, 0.05f) << c.at;
    }
}

TEST_F(BoidFlockTest, BirdsFlyAtTheirSpeedAndTurnAtTheSoaringRate) {
    BoidFlockSettings s;
    s.soaring = 0.5f;
    s.birdSpeed = 2.0f;
    BoidFlock* f = SixBirds(s);
    f->ResetFlock(6);
    Transform* b = f->birds()[0].get();
    // Position and heading are read before the step because the bird moves along the heading it
    // had before this frame's turn.
    const Vector3 before = b->position(), fwd = b->forward();
    const float speed = f->speedNow(0);
    engine->Step(0.02f);
    // Moved along its old heading by birdSpeed x speed x dt (the target speed is already reached).
    EXPECT_NEAR(Vector3::Distance(b->position(), before + fwd * (2.0f * speed * 0.02f)), 0.0f, 1e-4f);
    // Soaring acts as radians per second, so one step may turn the bird by at most 0.01 radians,
    // about 0.57 degrees. It is an upper bound, as a bird nearly on course turns less.
    EXPECT_LE(Vector3::Angle(fwd, b->forward()), 0.5f * 0.02f * Mathf::Rad2Deg + 1e-3f);
}

TEST_F(BoidFlockTest, PitchClamp) {
    // 350 means -10 and lies inside the limit of 50, so it is kept; 300 means -60 and is cut to
    // -50. The heading passes through and the roll of 25 is removed.
    const struct {
        float pitch, heading, expected;
    } cases[] = {{350, 30, -10}, {300, 90, -50}, {30, 200, 30}, {60, 0, 50}, {0, 45, 0}};
    for (auto c : cases) {
        const Quaternion q = BoidFlock::BirdsRotationClamp(Quaternion::Euler(c.pitch, c.heading, 25.0f), 50.0f);
        const Vector3 e = q.eulerAngles();
        float p = e.x > 180 ? e.x - 360 : e.x;
        EXPECT_NEAR(p, c.expected, 1e-3f) << c.pitch;
        EXPECT_NEAR(Mathf::DeltaAngle(e.y, c.heading), 0.0f, 1e-3f);
        EXPECT_NEAR(Mathf::DeltaAngle(e.z, 0.0f), 0.0f, 1e-3f);
    }
}

TEST_F(BoidFlockTest, DangerSpeedsTheBirdsUpNearItsLayer) {
    LayerMask::SetLayerName(9, "Hawks");
    BoidFlockSettings s;
    s.danger = true;
    // The setting is a bit mask, not a layer index, so layer 9 is given as 1 << 9.
    s.dangerLayer = 1 << 9;
    BoidFlock* f = SixBirds(s);
    ASSERT_TRUE(f->dangerMarker());
    f->ResetFlock(6);
    Seconds(1.5f);
    EXPECT_EQ(f->dangerSpeedFactor(), 1.0f);
    EXPECT_EQ(f->dangerSoaringFactor(), 1.0f);
    GameObject* hawk = GameObject::Create("Hawk");
    hawk->SetLayer(9);
    hawk->AddComponent<BoxCollider>()->SetSize({80, 80, 80});
    Seconds(1.2f);
    EXPECT_EQ(f->dangerSpeedFactor(), 1.5f);
    EXPECT_EQ(f->dangerSoaringFactor(), 0.5f);
    Object::Destroy(hawk);
    Seconds(3.5f);
    EXPECT_EQ(f->dangerSpeedFactor(), 1.0f);
}

TEST_F(BoidFlockTest, RoutinesEndAtTheFirstSwitchOff) {
    BoidFlock* f = SixBirds();
    f->ResetFlock(6);
    // Switching the object off ends its routines, and neither switching it on nor a second
    // ResetFlock starts them again.
    f->gameObject()->SetActive(false);
    f->gameObject()->SetActive(true);
    f->ResetFlock(6);
    // A copy taken after the second reset, so the comparison below sees only what changes during
    // the 20 seconds.
    const std::vector<Vector3> offsets = f->birdOffsets();
    const float target = f->speedTarget(0);
    Seconds(20.0f); // several behaviour changes' worth
    EXPECT_EQ(f->birdOffsets(), offsets);
    EXPECT_EQ(f->speedTarget(0), target);
}

} // namespace
} // namespace jv::test
