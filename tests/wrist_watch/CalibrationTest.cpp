// Calibrating the watch: switched on and off by a held stick click or a held pinch at the watch, the watch
// grabbed and nudged, the pose stored at a release and at the end.
#include "core/Loc.h"
#include "platform/store/Prefs.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

constexpr Handedness L = Handedness::Left, R = Handedness::Right;

class CalibrationTest : public WatchTest {
protected:
    void SetUp() override {
        WatchTest::SetUp();
        StartRig();
    }
    void HoldL3(float seconds) {
        H().Press(L, ControllerButton::ThumbstickClick);
        Seconds(seconds);
        H().Release(L, ControllerButton::ThumbstickClick);
        Frames(1);
    }
    // The right grip held, then the right controller moved by `by` (tracking space).
    void GripAndMove(Vector3 by) {
        H().SetHandTrigger(R, 1.0f);
        Frames(1);
        const Pose p = H().state().controllers[1].pose;
        H().SetControllerPose(R, p.position + by, p.rotation);
        Frames(2);
    }
    std::string Stored() { return Prefs::GetString(SmartbandMount::CalibKey, "<none>"); }
};

TEST_F(CalibrationTest, AHeldStickClickTogglesOncePerHold) {
    HoldL3(1.4f);
    EXPECT_FALSE(mount->IsCalibrating());
    HoldL3(3.2f); // past a second 1.5 s: still one toggle
    EXPECT_TRUE(mount->IsCalibrating());
    EXPECT_EQ(stats->_statusBannerText, Loc::T("CALIBRAZIONE"));
    EXPECT_EQ(Stored(), "<none>");
    HoldL3(1.6f);
    EXPECT_FALSE(mount->IsCalibrating());
    EXPECT_EQ(stats->_statusBannerText, Loc::T("SALVATA"));
    EXPECT_NEAR(stats->_statusBannerTimer, 2.5f, 0.15f); // shown since the toggle, 0.1 s into the hold
    EXPECT_EQ(Stored(), mount->PoseString());
}

TEST_F(CalibrationTest, AMiddlePinchHeldAtTheWatchTogglesOnlyOnTheWrist) {
    auto pinchAt = [&](float distance, float seconds) {
        const Vector3 at = Watch()->transform()->position();
        H().SetHandRootPose(R, at + Vector3(distance, 0.0f, 0.0f), Quaternion::identity());
        H().SetPinch(R, HandFinger::Middle, 0.9f);
        Seconds(seconds);
        H().SetPinch(R, HandFinger::Middle, 0.0f);
        Frames(2);
    };
    // On the controller the pinch does nothing.
    H().SetHandTracked(R, true);
    Frames(2);
    ASSERT_FALSE(mount->IsOnHand());
    pinchAt(0.15f, 2.0f);
    EXPECT_FALSE(mount->IsCalibrating());
    // On the wrist: too far never, near enough after 1.5 s.
    H().SetHandTracked(L, true);
    Frames(2);
    ASSERT_TRUE(mount->IsOnHand());
    pinchAt(0.25f, 3.0f);
    EXPECT_FALSE(mount->IsCalibrating());
    pinchAt(0.15f, 1.4f);
    EXPECT_FALSE(mount->IsCalibrating());
    pinchAt(0.15f, 1.6f);
    EXPECT_TRUE(mount->IsCalibrating());
}

TEST_F(CalibrationTest, AGrabIsSavedAtItsReleaseAndNudgesAtTheEnd) {
    mount->ToggleCalibration();
    const Vector3 before = Watch()->transform()->position();
    GripAndMove({0.0f, 0.03f, 0.0f});
    EXPECT_NEAR(Watch()->transform()->position().y - before.y, 0.03f, 1e-4f);
    EXPECT_EQ(Stored(), "<none>"); // not while held
    H().SetHandTrigger(R, 0.0f);
    Frames(1);
    EXPECT_NEAR(mount->watchPos.y, -0.0363f + 0.03f, 1e-4f);
    EXPECT_EQ(Stored(), mount->PoseString());
    // Right stick: sideways and along the forearm; with the right trigger, up and down and a turn about z.
    const Vector3 pos = mount->watchPos, eul = mount->watchEuler;
    H().SetThumbstick(R, {1.0f, 0.0f});
    Seconds(0.5f);
    H().SetThumbstick(R, {0.0f, 0.0f});
    Frames(1);
    EXPECT_NEAR(mount->watchPos.x - pos.x, 0.02f, 1e-3f);
    EXPECT_NEAR(mount->watchPos.y, pos.y, 1e-6f);
    H().SetIndexTrigger(R, 1.0f);
    H().SetThumbstick(R, {0.0f, -1.0f});
    Seconds(0.25f);
    H().SetThumbstick(R, {1.0f, 0.0f});
    Seconds(0.25f);
    H().SetThumbstick(R, {0.0f, 0.0f});
    H().SetIndexTrigger(R, 0.0f);
    Frames(1);
    EXPECT_NEAR(mount->watchPos.y - pos.y, -0.01f, 1e-3f);
    EXPECT_NEAR(mount->watchEuler.z - eul.z, 10.0f, 0.3f);
    EXPECT_NEAR(mount->watchPos.z, pos.z, 1e-6f);
    // Left stick turns it about x and y; the watch follows at once.
    H().SetThumbstick(L, {0.0f, 1.0f});
    Seconds(0.25f);
    H().SetThumbstick(L, {0.0f, 0.0f});
    Frames(1);
    EXPECT_NEAR(mount->watchEuler.x - eul.x, 10.0f, 0.3f);
    EXPECT_EQ(Watch()->transform()->localRotation(), Quaternion::Euler(mount->watchEuler));
    EXPECT_NE(Stored(), mount->PoseString()); // nudges wait for the end
    mount->ToggleCalibration();
    EXPECT_EQ(Stored(), mount->PoseString());
}

// Turned off while the watch is held: the grab counts as released there, so what is saved is where the
// watch is, and the next start puts it back there.
TEST_F(CalibrationTest, TurnedOffMidGrabTheMovedPoseIsSaved) {
    mount->ToggleCalibration();
    GripAndMove({0.0f, 0.0f, 0.05f});
    const Vector3 held = Watch()->transform()->localPosition();
    mount->ToggleCalibration();
    EXPECT_NEAR(Vector3::Distance(mount->watchPos, held), 0.0f, 1e-5f);
    H().SetHandTrigger(R, 0.0f);
    Frames(2);
    EXPECT_NEAR(Vector3::Distance(Watch()->transform()->localPosition(), held), 0.0f, 1e-5f);
    // Started again: where it was left.
    engine.reset();
    engine = std::make_unique<Engine>();
    StartRig();
    EXPECT_NEAR(Vector3::Distance(Watch()->transform()->localPosition(), held), 0.0f, 1e-4f);
}

TEST_F(CalibrationTest, AMoveBetweenMountsDropsAGrabUnsaved) {
    mount->ToggleCalibration();
    GripAndMove({0.0f, 0.0f, 0.05f});
    H().SetHandTracked(L, true); // the watch jumps to the wrist
    Frames(2);
    ASSERT_TRUE(mount->IsOnHand());
    H().SetHandTrigger(R, 0.0f);
    Frames(2);
    EXPECT_EQ(mount->watchPos, Vector3(-0.01f, -0.0363f, -0.0879f));
    EXPECT_EQ(Stored(), "<none>");
}

} // namespace
} // namespace jv::test
