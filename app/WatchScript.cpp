#include "app/WatchScript.h"

#include <cmath>

#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"

namespace jv::app {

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
}

} // namespace jv::app
