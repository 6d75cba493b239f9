/*
 * Drives the simulated headset and checks what the XR input, hand, rig, device and display
 * interfaces report. A test changes the headset's state, directly or through a script tied to a
 * frame number, then runs frames so that the change is taken over, and only then queries it.
 * Pressed and released edges last for a single frame, which is why PressRecorder collects them
 * from inside Update. Some tests replace the engine to start from frame zero or to show that state
 * does not carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using B = ControllerButton;
constexpr auto L = Handedness::Left;
constexpr auto R = Handedness::Right;

// Records, from inside Update, the frames in which a button read as pressed this frame.
class PressRecorder : public Component {
public:
    PressRecorder(B b, Controller c) : button(b), controller(c) {}
    void Update() override {
        // The two checks are independent, not an if and else, because a quick tap goes down and up
        // within the same frame and must land in both lists.
        if (XRInput::GetDown(button, controller)) downs.push_back(Time::frameCount());
        if (XRInput::GetUp(button, controller)) ups.push_back(Time::frameCount());
    }
    B button;
    Controller controller;
    std::vector<int64_t> downs, ups;
};

class HeadsetTest : public test::EngineTest {
protected:
    PressRecorder* Record(B b, Controller c) {
        return GameObject::Create("probe")->AddComponent<PressRecorder>(b, c);
    }
};

TEST_F(HeadsetTest, ScriptedPressesArriveAsPressedThisFrameExactlyOnce) {
    struct Case {
        B button;
        Handedness side;
        Controller query;
    };
    // The queries mix a single controller, Touch for the pair and Active for whichever is in use,
    // and the buttons include triggers and stick directions, so analogue controls are shown to
    // give the same edges as plain buttons.
    const Case cases[] = {
        {B::A, R, Controller::RTouch},       {B::X, L, Controller::Active},
        {B::Y, L, Controller::Touch},        {B::Start, L, Controller::LTouch},
        {B::IndexTrigger, L, Controller::LTouch}, {B::HandTrigger, R, Controller::RTouch},
        {B::ThumbstickRight, L, Controller::LTouch}, {B::ThumbstickDown, R, Controller::Active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        // The frame counter restarts with a new engine, which keeps the scripted frames 3 and 7
        // valid in every case. The old engine is released first so that the two never exist
        // together.
        engine.reset();
        engine = std::make_unique<Engine>();
        PressRecorder* rec = Record(c.button, c.query);
        Headset().At(3, [&](SimulatedHeadset& h) { h.Press(c.side, c.button); });
        Headset().At(7, [&](SimulatedHeadset& h) { h.Release(c.side, c.button); });
        Frames(10);
        // Comparing the whole list checks the frame and the count at once: a second report of the
        // same press would make the list longer.
        EXPECT_EQ(rec->downs, std::vector<int64_t>{3});
        EXPECT_EQ(rec->ups, std::vector<int64_t>{7});
    }
}

TEST_F(HeadsetTest, ButtonsBelongToTheirControllerAndTheActiveOne) {
    Headset().Press(R, B::A);
    Headset().Press(L, B::X);
    Headset().Press(L, B::A); // the left controller has no A
    Frames(1);
    EXPECT_TRUE(XRInput::Get(B::A, Controller::RTouch));
    EXPECT_FALSE(XRInput::Get(B::A, Controller::LTouch));
    EXPECT_FALSE(XRInput::Get(B::X, Controller::RTouch));

    // A is still held on the right controller, yet Active now reads the left one only, so A
    // disappears and X appears.
    Headset().SetActiveController(Controller::LTouch);
    Frames(1);
    EXPECT_FALSE(XRInput::Get(B::A, Controller::Active));
    EXPECT_TRUE(XRInput::Get(B::X, Controller::Active));

    Headset().SetActiveController(Controller::Hands);
    Headset().SetControllerConnected(L, false);
    Frames(1);
    EXPECT_FALSE(XRInput::Get(B::X, Controller::Active));
    EXPECT_FALSE(XRInput::Get(B::X, Controller::LTouch)) << "a disconnected controller reads nothing";
    // Losing the controller with X held counts as a release in that frame, so code waiting for the
    // button to come up is not left hanging.
    EXPECT_TRUE(XRInput::GetUp(B::X, Controller::LTouch));
}

TEST_F(HeadsetTest, TapBetweenTwoFramesIsNotLost) {
    PressRecorder* rec = Record(B::B, Controller::RTouch);
    Frames(2);
    // Two frames have run, so the tap falls before frame 3 and both its edges are reported there.
    // Comparing only the button's state at each frame would miss it, as it is up both times.
    Headset().Tap(R, B::B);
    Frames(3);
    EXPECT_EQ(rec->downs, std::vector<int64_t>{3});
    EXPECT_EQ(rec->ups, std::vector<int64_t>{3});
}

TEST_F(HeadsetTest, AnalogueValuesAndStickDirections) {
    // A trigger at 0.3 is readable as a value but does not count as pressed, while 0.8 further
    // down does. Likewise the stick's 0.9 upwards is a press and its 0.2 to the right is not.
    Headset().SetIndexTrigger(L, 0.3f);
    Headset().SetThumbstick(R, {0.2f, 0.9f});
    Frames(1);
    EXPECT_FLOAT_EQ(XRInput::IndexTrigger(Controller::LTouch), 0.3f);
    EXPECT_FALSE(XRInput::Get(B::IndexTrigger, Controller::LTouch));
    EXPECT_TRUE(XRInput::GetDown(B::ThumbstickUp, Controller::RTouch));
    EXPECT_FALSE(XRInput::Get(B::ThumbstickRight, Controller::RTouch));
    EXPECT_FLOAT_EQ(XRInput::Thumbstick(Controller::Active).y, 0.9f) << "active: the right one of both";

    Headset().SetIndexTrigger(L, 0.8f);
    Frames(1);
    EXPECT_TRUE(XRInput::GetDown(B::IndexTrigger, Controller::LTouch));
    EXPECT_FALSE(XRInput::GetDown(B::ThumbstickUp, Controller::RTouch)) << "a held stick presses once";
}

TEST_F(HeadsetTest, VibrationsAreRecordedPerController) {
    Frames(2);
    XRInput::SetVibration(0.3f, 0.35f, Controller::RTouch);
    XRInput::SetVibration(0.2f, 0.25f, Controller::LTouch);
    Frames(1);
    // Touch addresses both controllers and writes one entry for each, which brings the log to
    // four. Calls are stamped with the last frame run: 2 for the first pair and 3 for this one.
    XRInput::SetVibration(0.0f, 0.0f, Controller::Touch);

    const auto& log = XRInput::vibrationLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].side, R);
    EXPECT_FLOAT_EQ(log[0].frequency, 0.3f);
    EXPECT_FLOAT_EQ(log[0].amplitude, 0.35f);
    EXPECT_EQ(log[0].frame, 2);
    EXPECT_EQ(log[1].side, L);
    EXPECT_FLOAT_EQ(log[1].amplitude, 0.25f);
    EXPECT_EQ(log[2].frame, 3);
    EXPECT_FLOAT_EQ(XRInput::vibration(L).amplitude, 0.0f);
    EXPECT_FLOAT_EQ(XRInput::vibration(R).frequency, 0.0f);

    engine.reset();
    engine = std::make_unique<Engine>();
    EXPECT_TRUE(XRInput::vibrationLog().empty());
}

TEST_F(HeadsetTest, HandPinchesConfidenceAndSystemGesture) {
    auto* hand = GameObject::Create("RightHandAnchor")->AddComponent<XRHand>(R);
    Frames(1);
    EXPECT_FALSE(hand->isTracked());

    Headset().SetHandTracked(R, true);
    Headset().SetPinch(R, HandFinger::Index, 0.7f);
    // The last argument forces the pinch on, so a strength of 0.3 still reads as pinching. The
    // index finger has no such flag and pinches through its strength of 0.7 alone.
    Headset().SetPinch(R, HandFinger::Middle, 0.3f, true);
    Headset().SetSystemGesture(R, true);
    Frames(1);
    EXPECT_TRUE(hand->isTracked());
    EXPECT_TRUE(hand->isDataHighConfidence());
    EXPECT_FLOAT_EQ(hand->GetFingerPinchStrength(HandFinger::Index), 0.7f);
    EXPECT_TRUE(hand->GetFingerIsPinching(HandFinger::Index));
    EXPECT_FLOAT_EQ(hand->GetFingerPinchStrength(HandFinger::Middle), 0.3f);
    EXPECT_TRUE(hand->GetFingerIsPinching(HandFinger::Middle));
    EXPECT_FALSE(hand->GetFingerIsPinching(HandFinger::Ring));
    EXPECT_TRUE(hand->isSystemGestureInProgress());

    Headset().SetHandConfidence(R, HandConfidence::Low);
    // Pinches and the gesture stay set in the headset. The hand must hide them once it is
    // untracked.
    Headset().SetHandTracked(R, false);
    Frames(1);
    EXPECT_FALSE(hand->isTracked());
    EXPECT_FLOAT_EQ(hand->GetFingerPinchStrength(HandFinger::Index), 0.0f) << "an untracked hand reads no pinch";
    EXPECT_FALSE(hand->isSystemGestureInProgress());
}

TEST_F(HeadsetTest, RigAndSkeletonFollowTheHeadset) {
    GameObject* rig = GameObject::Create("Rig");
    rig->AddComponent<XRRig>();
    rig->transform()->SetPosition({10, 0, 0});
    GameObject* space = GameObject::Create("TrackingSpace");
    // With false the child keeps its local pose and so moves along with the rig, which stands at x
    // = 10.
    space->transform()->SetParent(rig->transform(), false);
    Transform* anchors[3];
    // Nothing passes these anchors to the rig; the test relies on their names and their place
    // below the tracking space.
    const char* names[3] = {"CenterEyeAnchor", "RightHandAnchor", "LeftControllerAnchor"};
    for (int i = 0; i < 3; ++i) {
        anchors[i] = GameObject::Create(names[i])->transform();
        anchors[i]->SetParent(space->transform(), false);
    }
    auto* skeleton = anchors[1]->gameObject()->AddComponent<XRHandSkeleton>(R);

    Headset().SetHeadPose({0, 1.7f, 0.1f}, Quaternion::Euler(0, 90, 0));
    Headset().SetControllerPose(L, {-0.3f, 1.1f, 0.4f}, Quaternion::identity());
    Frames(1);
    // World positions are the rig's offset plus the tracked pose: the head gives 10 + 0 = 10 and
    // the left controller 10 - 0.3 = 9.7. The head's yaw of 90 degrees turns its forward axis to
    // +x. XRDisplay reports the same height of 1.7, as the rig has no vertical offset.
    EXPECT_NEAR(anchors[0]->position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(anchors[0]->position().y, 1.7f, 1e-5f);
    EXPECT_NEAR(anchors[0]->forward().x, 1.0f, 1e-5f);
    EXPECT_NEAR(XRDisplay::headPosition().y, 1.7f, 1e-5f);
    EXPECT_NEAR(anchors[2]->position().x, 9.7f, 1e-5f);
    EXPECT_FALSE(skeleton->isInitialized()) << "no bones before the hand has data";

    Headset().SetHandTracked(R, true);
    Headset().SetHandRootPose(R, {0.1f, 1.2f, 0.5f}, Quaternion::identity());
    Frames(1);
    // The bones are created only once the hand is tracked, so FindBone() is called after this
    // check and not before.
    ASSERT_TRUE(skeleton->isInitialized());
    Transform* tip = skeleton->FindBone(HandBone::IndexTip);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->gameObject()->name(), "Hand_IndexTip");
    EXPECT_EQ(tip->parent()->gameObject()->name(), "Hand_Index3");
    EXPECT_NEAR(anchors[1]->position().y, 1.2f, 1e-5f);
    // The rest pose points the index finger forward from the wrist.
    Transform* wrist = skeleton->FindBone(HandBone::WristRoot);
    EXPECT_GT(tip->position().z - wrist->position().z, 0.15f);
}

TEST_F(HeadsetTest, DisplaySettingsAndDeviceEvents) {
    int connected = 0, disconnected = 0;
    // The handlers are attached before the first frame because that frame announces both
    // controllers.
    auto s1 = XRDevices::deviceConnected().Subscribe([&](const XRDevice&) { ++connected; });
    auto s2 = XRDevices::deviceDisconnected().Subscribe([&](const XRDevice& d) {
        ++disconnected;
        EXPECT_EQ(d.role, XRDevice::Role::RightController);
    });
    Frames(1);
    EXPECT_EQ(connected, 2);
    Headset().SetControllerConnected(R, false);
    Frames(1);
    EXPECT_EQ(disconnected, 1);
    std::vector<XRDevice> devices;
    XRDevices::GetDevices(devices);
    ASSERT_EQ(devices.size(), 2u);
    // Starts as true so that the false read below can only come from the call having written it.
    // With the right controller gone, the list holds the head at 0 and the left controller at 1.
    bool pressed = true;
    EXPECT_FALSE(XRDevices::TryGetTriggerButton(devices[0], pressed)) << "the head has no trigger";
    EXPECT_TRUE(XRDevices::TryGetTriggerButton(devices[1], pressed));
    EXPECT_FALSE(pressed);

    EXPECT_FLOAT_EQ(XRDisplay::refreshRate(), 72.0f);
    EXPECT_TRUE(XRDisplay::SetRefreshRate(90.0f));
    // A rate that is refused leaves the current one in place, so 90 remains.
    EXPECT_FALSE(XRDisplay::SetRefreshRate(60.0f));
    EXPECT_FLOAT_EQ(XRDisplay::refreshRate(), 90.0f);
    // Levels out of range are clamped, not rejected: 7 becomes 4 and -1 becomes 0.
    XRDisplay::SetFoveationLevel(7);
    XRDisplay::SetCpuLevel(-1);
    EXPECT_EQ(XRDisplay::foveationLevel(), 4);
    EXPECT_EQ(XRDisplay::cpuLevel(), 0);
    XRDisplay::SetEyeTextureResolutionScale(1.5f);
    // The width follows the scale: 1440 * 1.5 = 2160.
    EXPECT_EQ(XRDisplay::eyeTextureWidth(), 2160);

    engine.reset();
    engine = std::make_unique<Engine>();
    EXPECT_FLOAT_EQ(XRDisplay::refreshRate(), 72.0f);
    EXPECT_EQ(XRDisplay::foveationLevel(), 0);
}

} // namespace
} // namespace jv
