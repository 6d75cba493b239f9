#include "app/WatchScript.h"

#include <algorithm>
#include <cmath>

#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "wrist/SmartbandMount.h"
#include "wrist/SmartbandStatsSync.h"

namespace jv::app {

namespace {

// The watch's place in tracking space, where the headset's poses live (the band's own before a watch exists).
Vector3 WatchInTrackingSpace() {
    SmartbandStatsSync* stats = SmartbandStatsSync::Instance();
    GameObject* space = GameObject::Find("TrackingSpace");
    if (!stats || !space) return Vector3(0.0f, 1.0f, 0.3f);
    const SmartbandMount* m = stats->GetComponent<SmartbandMount>();
    const GameObject* w = m ? m->WatchObject() : nullptr;
    return space->transform()->InverseTransformPoint(w ? w->transform()->position() : stats->transform()->position());
}

} // namespace

void ScriptWatchInputs(const Options& o, float fps) {
    SimulatedHeadset& h = Headset();
    auto frame = [fps](float seconds) { return static_cast<int64_t>(std::lrint(seconds * fps)); };
    if (o.controllersDown) {
        // Both controllers lie on a table, still tracked; the hands are up where they were.
        for (Handedness side : {Handedness::Left, Handedness::Right}) {
            h.SetControllerInHand(side, false);
            h.SetHandTracked(side, true);
        }
    }
    if (o.calibrate) {
        // Left stick click held 1.7 s: calibration on. Right grip held while the controller rises 3 cm:
        // the watch moves with it and is saved at the release. Held again: calibration off, saved.
        const Handedness L = Handedness::Left, R = Handedness::Right;
        h.At(frame(2.0f), [L](SimulatedHeadset& s) { s.Press(L, ControllerButton::ThumbstickClick); });
        h.At(frame(3.7f), [L](SimulatedHeadset& s) { s.Release(L, ControllerButton::ThumbstickClick); });
        h.At(frame(4.0f), [R](SimulatedHeadset& s) { s.SetHandTrigger(R, 1.0f); });
        const int64_t from = frame(4.1f), to = frame(5.0f);
        const float step = 0.03f / static_cast<float>(to - from + 1);
        for (int64_t f = from; f <= to; ++f) {
            h.At(f, [R, step](SimulatedHeadset& s) {
                Pose p = s.state().controllers[static_cast<int>(R)].pose;
                s.SetControllerPose(R, p.position + Vector3(0.0f, step, 0.0f), p.rotation);
            });
        }
        h.At(frame(5.3f), [R](SimulatedHeadset& s) { s.SetHandTrigger(R, 0.0f); });
        h.At(frame(6.0f), [L](SimulatedHeadset& s) { s.Press(L, ControllerButton::ThumbstickClick); });
        h.At(frame(7.7f), [L](SimulatedHeadset& s) { s.Release(L, ControllerButton::ThumbstickClick); });
    }
    // Buttons held for three frames.
    for (const Options::TimedInput& b : o.buttons) {
        const int64_t f = frame(b.seconds);
        if (b.what == "lt" || b.what == "lg") {
            const bool trigger = b.what == "lt";
            auto set = [trigger](SimulatedHeadset& s, float v) {
                if (trigger) s.SetIndexTrigger(Handedness::Left, v);
                else s.SetHandTrigger(Handedness::Left, v);
            };
            h.At(f, [set](SimulatedHeadset& s) { set(s, 1.0f); });
            h.At(f + 3, [set](SimulatedHeadset& s) { set(s, 0.0f); });
            continue;
        }
        const ControllerButton button = b.what == "a"   ? ControllerButton::A
                                        : b.what == "b" ? ControllerButton::B
                                        : b.what == "x" ? ControllerButton::X
                                                        : ControllerButton::Y;
        const Handedness side = b.what == "a" || b.what == "b" ? Handedness::Right : Handedness::Left;
        h.At(f, [side, button](SimulatedHeadset& s) { s.Press(side, button); });
        h.At(f + 3, [side, button](SimulatedHeadset& s) { s.Release(side, button); });
    }
    // Pinches of tracked hands, held for a sixth of a second.
    if (!o.pinches.empty())
        for (Handedness side : {Handedness::Left, Handedness::Right}) h.SetHandTracked(side, true);
    for (const Options::TimedInput& p : o.pinches) {
        const Handedness side = p.what[0] == 'r' ? Handedness::Right : Handedness::Left;
        const HandFinger finger = p.what[1] == 'i' ? HandFinger::Index : HandFinger::Middle;
        const int64_t f = frame(p.seconds);
        h.At(f, [side, finger](SimulatedHeadset& s) { s.SetPinch(side, finger, 0.9f); });
        h.At(f + 12, [side, finger](SimulatedHeadset& s) { s.SetPinch(side, finger, 0.0f); });
    }
    // A tap: the right controller half a metre out, then on the watch, then back where it was held.
    for (float t : o.wristTaps) {
        const Handedness R = Handedness::Right;
        h.At(frame(std::max(0.0f, t - 0.5f)), [R](SimulatedHeadset& s) {
            const Pose p = s.state().controllers[static_cast<int>(R)].pose;
            s.SetControllerPose(R, WatchInTrackingSpace() + Vector3(0.5f, 0.0f, 0.0f), p.rotation);
        });
        h.At(frame(t), [R](SimulatedHeadset& s) {
            const Pose p = s.state().controllers[static_cast<int>(R)].pose;
            s.SetControllerPose(R, WatchInTrackingSpace() + Vector3(0.03f, 0.0f, 0.0f), p.rotation);
        });
        h.At(frame(t + 0.3f), [R](SimulatedHeadset& s) {
            const Pose p = s.state().controllers[static_cast<int>(R)].pose;
            s.SetControllerPose(R, Vector3(0.2f, 1.0f, 0.3f), p.rotation);
        });
    }
}

} // namespace jv::app
