/*
 * Plays the part of a headset from one stored HeadsetFrame, which the setters edit and Sample
 * copies out. Scripted steps wait in a list sorted by frame; Sample first runs the ones that are
 * due, so their edits are part of the frame it reports. Button presses go into the held mask,
 * while triggers and stick directions are kept as values only. A press and release that both fall
 * between two samples is carried by the tapped mask, which lasts for one sample.
 */
#include "platform/xr/SimulatedHeadset.h"

#include <algorithm>
#include <stdexcept>

#include "platform/math/Mathf.h"

namespace jv {
namespace {

// The enumerator's value is the bit position, so Start, the fifth button, is 1 << 4 = 16.
constexpr uint32_t Bit(ControllerButton b) { return 1u << static_cast<uint32_t>(b); }
int I(Handedness s) { return static_cast<int>(s); }

// A flat hand, palm down, fingers along +z; mirrored in x for the left hand.
void RestPose(HandState& h, Handedness side) {
    // Only x changes sign between the hands: the right thumb base lies at x = -0.02 and the left
    // one at +0.02.
    const float m = side == Handedness::Right ? 1.0f : -1.0f;
    auto set = [&](HandBone b, float x, float y, float z) {
        h.bones[static_cast<int>(b)] = Pose{Vector3(x * m, y, z), Quaternion::identity()};
    };
    set(HandBone::WristRoot, 0, 0, 0);
    set(HandBone::ForearmStub, 0, 0, -0.05f);
    set(HandBone::Thumb0, -0.02f, -0.01f, 0.02f);
    set(HandBone::Thumb1, -0.01f, 0, 0.03f);
    set(HandBone::Thumb2, 0, 0, 0.03f);
    set(HandBone::Thumb3, 0, 0, 0.025f);
    set(HandBone::ThumbTip, 0, 0, 0.02f);
    const float xs[4] = {-0.025f, -0.005f, 0.015f, 0.03f};
    // The pinky enters at Pinky1 because it has an extra bone, Pinky0, below the three joints that
    // the loop lays out for each finger.
    const HandBone first[4] = {HandBone::Index1, HandBone::Middle1, HandBone::Ring1, HandBone::Pinky1};
    const HandBone tips[4] = {HandBone::IndexTip, HandBone::MiddleTip, HandBone::RingTip, HandBone::PinkyTip};
    for (int f = 0; f < 4; ++f) {
        // The next two joints are reached by adding 1 and 2, which relies on a finger's joints
        // being consecutive enumerators. Positions are relative to the parent bone, so Pinky1 has
        // x = 0 and z = 0.045: with Pinky0's own 0.045 it ends up 0.09 from the wrist, level with
        // the other knuckles.
        const int b = static_cast<int>(first[f]);
        set(first[f], f == 3 ? 0.0f : xs[f], 0, f == 3 ? 0.045f : 0.09f);
        set(static_cast<HandBone>(b + 1), 0, 0, 0.04f);
        set(static_cast<HandBone>(b + 2), 0, 0, 0.025f);
        set(tips[f], 0, 0, 0.02f);
    }
    set(HandBone::Pinky0, xs[3], 0, 0.045f);
}

} // namespace

SimulatedHeadset::SimulatedHeadset() {
    state_.head.position = Vector3(0.0f, 1.6f, 0.0f);
    state_.active = Controller::Touch;
    for (Handedness s : {Handedness::Left, Handedness::Right}) {
        auto& c = C(s);
        c.connected = c.positionTracked = c.orientationTracked = c.inHand = true;
        c.pose.position = Vector3(s == Handedness::Left ? -0.2f : 0.2f, 1.0f, 0.3f);
        // The hand starts where the controller is, but its tracked flag stays false until
        // SetHandTracked.
        H(s).root = c.pose;
        RestPose(H(s), s);
    }
}

void SimulatedHeadset::At(int64_t frame, Step fn) {
    // Kept in frame order; steps of one frame run in the order they were added.
    auto it = std::upper_bound(script_.begin(), script_.end(), frame,
                               [](int64_t f, const Scheduled& s) { return f < s.frame; });
    // upper_bound gives the place after the entries with an equal frame number, which is what
    // keeps steps of one frame in the order they were added.
    script_.insert(it, Scheduled{frame, std::move(fn)});
}

void SimulatedHeadset::Sample(int64_t frame, HeadsetFrame& out) {
    // The list is sorted, so the due steps are a prefix. Frames that were skipped count too: a
    // step for frame 5 runs at frame 7 if that is the next one sampled.
    size_t n = 0;
    while (n < script_.size() && script_[n].frame <= frame) ++n;
    if (n > 0) {
        // A step may schedule more steps; run this frame's ones from a detached list.
        std::vector<Scheduled> due(std::make_move_iterator(script_.begin()),
                                   std::make_move_iterator(script_.begin() + static_cast<long>(n)));
        // The moved-from entries must go before the steps run, since a step that calls At inserts
        // into script_. A step added that way waits for the next sample, even if its frame is this
        // one.
        script_.erase(script_.begin(), script_.begin() + static_cast<long>(n));
        for (auto& s : due) s.fn(*this);
    }
    out = state_;
    // Cleared only after the copy, so a tap is reported in exactly one sample. Held buttons stay
    // down until released.
    for (auto& c : state_.controllers) c.tapped = 0;
    pressedSinceSample_ = {};
}

void SimulatedHeadset::SetHeadPose(const Vector3& p, const Quaternion& r) { state_.head = Pose{p, r}; }
void SimulatedHeadset::SetHeadTracked(bool t) { state_.headTracked = t; }

void SimulatedHeadset::SetControllerConnected(Handedness s, bool on) { C(s).connected = on; }
void SimulatedHeadset::SetControllerTracked(Handedness s, bool position, bool orientation) {
    C(s).positionTracked = position;
    C(s).orientationTracked = orientation;
}
void SimulatedHeadset::SetControllerInHand(Handedness s, bool inHand) { C(s).inHand = inHand; }
void SimulatedHeadset::SetControllerPose(Handedness s, const Vector3& p, const Quaternion& r) {
    C(s).pose = Pose{p, r};
}
void SimulatedHeadset::SetActiveController(Controller c) { state_.active = c; }

void SimulatedHeadset::Press(Handedness s, ControllerButton b) {
    // The analogue controls press by their values, so that value and button always agree.
    if (b == ControllerButton::IndexTrigger) return SetIndexTrigger(s, 1.0f);
    if (b == ControllerButton::HandTrigger) return SetHandTrigger(s, 1.0f);
    // Starts from the current stick so that pressing one direction keeps the other axis: Up and
    // then Right leaves the stick at (1, 1).
    Vector2 stick = C(s).thumbstick;
    switch (b) {
    case ControllerButton::ThumbstickUp: stick.y = 1.0f; return SetThumbstick(s, stick);
    case ControllerButton::ThumbstickDown: stick.y = -1.0f; return SetThumbstick(s, stick);
    case ControllerButton::ThumbstickLeft: stick.x = -1.0f; return SetThumbstick(s, stick);
    case ControllerButton::ThumbstickRight: stick.x = 1.0f; return SetThumbstick(s, stick);
    default: break;
    }
    // Only a real change from up to down is noted. Releasing a button that was already down at the
    // last sample is therefore an ordinary release, not a tap.
    if (!(C(s).held & Bit(b))) pressedSinceSample_[I(s)] |= Bit(b);
    C(s).held |= Bit(b);
}

void SimulatedHeadset::Release(Handedness s, ControllerButton b) {
    if (b == ControllerButton::IndexTrigger) return SetIndexTrigger(s, 0.0f);
    if (b == ControllerButton::HandTrigger) return SetHandTrigger(s, 0.0f);
    Vector2 stick = C(s).thumbstick;
    switch (b) {
    // Releasing either direction of an axis centres that axis, whichever way it was pushed.
    case ControllerButton::ThumbstickUp:
    case ControllerButton::ThumbstickDown: stick.y = 0.0f; return SetThumbstick(s, stick);
    case ControllerButton::ThumbstickLeft:
    case ControllerButton::ThumbstickRight: stick.x = 0.0f; return SetThumbstick(s, stick);
    default: break;
    }
    // Pressed and released before anyone looked: report it as a tap so that it is not lost.
    if (pressedSinceSample_[I(s)] & Bit(b)) C(s).tapped |= Bit(b);
    C(s).held &= ~Bit(b);
}

void SimulatedHeadset::Tap(Handedness s, ControllerButton b) {
    if (b == ControllerButton::IndexTrigger || b == ControllerButton::HandTrigger ||
        b >= ControllerButton::ThumbstickUp) {
        // Press and Release would only move the value out and back to 0, leaving nothing for the
        // next sample to see, so the tap bit is set directly. The comparison with ThumbstickUp
        // covers the four directions because they are the last enumerators.
        C(s).tapped |= Bit(b); // values stay at rest
        return;
    }
    Press(s, b);
    Release(s, b);
}

void SimulatedHeadset::SetIndexTrigger(Handedness s, float v) { C(s).indexTrigger = Mathf::Clamp01(v); }
void SimulatedHeadset::SetHandTrigger(Handedness s, float v) { C(s).handTrigger = Mathf::Clamp01(v); }
void SimulatedHeadset::SetThumbstick(Handedness s, const Vector2& v) {
    C(s).thumbstick = Vector2(Mathf::Clamp(v.x, -1.0f, 1.0f), Mathf::Clamp(v.y, -1.0f, 1.0f));
}

void SimulatedHeadset::SetHandTracked(Handedness s, bool t) {
    H(s).tracked = t;
    H(s).dataValid = t;
    // Losing tracking leaves confidence, pinches and poses as they were; readers have to check
    // tracked first.
    if (t) H(s).confidence = HandConfidence::High;
}
void SimulatedHeadset::SetHandConfidence(Handedness s, HandConfidence c) { H(s).confidence = c; }
void SimulatedHeadset::SetHandRootPose(Handedness s, const Vector3& p, const Quaternion& r) {
    H(s).root = Pose{p, r};
}
void SimulatedHeadset::SetBonePose(Handedness s, HandBone b, const Vector3& p, const Quaternion& r) {
    if (b < HandBone::Count) H(s).bones[static_cast<int>(b)] = Pose{p, r};
}
void SimulatedHeadset::SetPinch(Handedness s, HandFinger f, float strength) {
    const float v = Mathf::Clamp01(strength);
    // The threshold is applied after clamping: 0.5 pinches, 0.49 does not.
    SetPinch(s, f, v, v >= 0.5f);
}
void SimulatedHeadset::SetPinch(Handedness s, HandFinger f, float strength, bool pinching) {
    if (f >= HandFinger::Count) return;
    H(s).pinchStrength[static_cast<int>(f)] = Mathf::Clamp01(strength);
    H(s).pinching[static_cast<int>(f)] = pinching;
}
void SimulatedHeadset::FailSettingChange(int after, std::string message) {
    failAfter_ = after;
    failMessage_ = std::move(message);
}

void SimulatedHeadset::BeforeSettingChange() {
    // Negative means no failure is planned. With after = 2, two changes pass while the counter
    // falls to 0, and the third throws and leaves it at -1, so the failure happens once.
    if (failAfter_ < 0) return;
    if (failAfter_-- == 0) throw std::runtime_error(failMessage_);
}

void SimulatedHeadset::SetSystemGesture(Handedness s, bool on) { H(s).systemGesture = on; }

} // namespace jv
