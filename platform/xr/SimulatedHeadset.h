#pragma once
// A headset made of settable state: tests, the headless run and the desktop script it frame by frame.
//   auto& h = Headset();
//   h.At(5, [](SimulatedHeadset& s) { s.Press(Handedness::Right, ControllerButton::A); });
//   h.At(6, [](SimulatedHeadset& s) { s.Release(Handedness::Right, ControllerButton::A); });
// Scripted steps run when the engine samples that frame (before Update), so a press at frame 5 reads as
// down in frame 5 only. Changes made directly are seen at the next sample.
#include <functional>
#include <string>
#include <vector>

#include "platform/xr/Headset.h"

namespace jv {

class SimulatedHeadset final : public XRHeadset {
public:
    using Step = std::function<void(SimulatedHeadset&)>;

    SimulatedHeadset();

    // Runs fn when frame `frame` is sampled (at the next sample when that frame has passed).
    void At(int64_t frame, Step fn);

    void SetHeadPose(const Vector3& position, const Quaternion& rotation);
    void SetHeadTracked(bool tracked);

    // Controllers (both start connected, tracked, in hand, 0.2 m either side of the head at waist height).
    void SetControllerConnected(Handedness side, bool connected);
    void SetControllerTracked(Handedness side, bool position, bool orientation);
    void SetControllerInHand(Handedness side, bool inHand);
    void SetControllerPose(Handedness side, const Vector3& position, const Quaternion& rotation);
    void SetActiveController(Controller c);
    // Physical buttons; the triggers and stick directions follow their values (see below).
    void Press(Handedness side, ControllerButton b);
    void Release(Handedness side, ControllerButton b);
    // Down and up before the next sample: still reads as one press.
    void Tap(Handedness side, ControllerButton b);
    void SetIndexTrigger(Handedness side, float value);
    void SetHandTrigger(Handedness side, float value);
    void SetThumbstick(Handedness side, const Vector2& value);

    // Hands (start untracked, in a flat rest pose).
    void SetHandTracked(Handedness side, bool tracked);
    void SetHandConfidence(Handedness side, HandConfidence c);
    void SetHandRootPose(Handedness side, const Vector3& position, const Quaternion& rotation);
    void SetBonePose(Handedness side, HandBone b, const Vector3& localPosition, const Quaternion& localRotation);
    // Strength 0..1; the pinching flag is set from the strength (at least 0.5) unless given.
    void SetPinch(Handedness side, HandFinger f, float strength);
    void SetPinch(Handedness side, HandFinger f, float strength, bool pinching);
    void SetSystemGesture(Handedness side, bool on);

    // The state the next sample reports.
    HeadsetFrame& state() { return state_; }

    void Sample(int64_t frame, HeadsetFrame& out) override;
    void SetDisplayPresent(bool present) { displayPresent_ = present; }
    bool displayPresent() const override { return displayPresent_; }
    std::string name() const override { return "simulated headset"; }
    void SetTriggerReadable(Handedness side, bool readable) { triggerUnreadable_[static_cast<int>(side)] = !readable; }
    bool triggerReadable(Handedness side) const override { return !triggerUnreadable_[static_cast<int>(side)]; }
    // The setting change `after` changes from now (0: the next one) throws with this message.
    void FailSettingChange(int after, std::string message);
    void BeforeSettingChange() override;

private:
    ControllerState& C(Handedness side) { return state_.controllers[static_cast<int>(side)]; }
    HandState& H(Handedness side) { return state_.hands[static_cast<int>(side)]; }

    struct Scheduled {
        int64_t frame;
        Step fn;
    };
    HeadsetFrame state_;
    std::vector<Scheduled> script_;
    std::array<uint32_t, 2> pressedSinceSample_{};
    bool displayPresent_ = true;
    std::array<bool, 2> triggerUnreadable_{};
    int failAfter_ = -1;
    std::string failMessage_;
};

} // namespace jv
