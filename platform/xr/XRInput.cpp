/*
 * Answers controller queries by reducing the mask to touch controllers and reading the sampled
 * frames. Button and status queries succeed if either named side matches, while value queries read
 * a single side. Presses and releases come from comparing the current frame with the previous one,
 * so asking does not use up a press. Vibration runs the other way: it is recorded in shared state
 * and then sent to the headset.
 */
#include "platform/xr/XRInput.h"

#include "platform/math/Mathf.h"
#include "platform/xr/XRInternal.h"

namespace jv {

using namespace xr_detail;

namespace {

// The touch controllers a query means: Active resolves to the reported controller.
Controller Resolve(Controller c) {
    // Active replaces the whole mask, so other bits passed along with it are dropped. The mask
    // below then removes everything outside Touch; if nothing remains, queries report false, zero
    // or identity and vibration does nothing.
    if (Includes(c, Controller::Active)) c = S().current.active;
    return static_cast<Controller>(static_cast<uint8_t>(c) & static_cast<uint8_t>(Controller::Touch));
}

template <class Fn>
bool AnySide(Controller mask, Fn fn) {
    const Controller m = Resolve(mask);
    for (int i = 0; i < 2; ++i)
        if (Includes(m, i == 0 ? Controller::LTouch : Controller::RTouch) && fn(i)) return true;
    return false;
}

// One controller for the value queries: the right one when the mask names both.
int OneSide(Controller mask) {
    const Controller m = Resolve(mask);
    if (Includes(m, Controller::RTouch)) return 1;
    if (Includes(m, Controller::LTouch)) return 0;
    return -1;
}

const ControllerState* StateOf(Controller mask) {
    const int i = OneSide(mask);
    if (i < 0) return nullptr;
    const auto& c = S().current.controllers[i];
    // The side was chosen from the mask alone, so a disconnected controller gives null rather than
    // the other side's values. Callers turn null into zero or identity.
    return c.connected ? &c : nullptr;
}

} // namespace

bool XRInput::Get(ControllerButton b, Controller c) {
    return AnySide(c, [b](int i) { return (S().current.controllers[i].held & Bit(b)) != 0; });
}
bool XRInput::GetDown(ControllerButton b, Controller c) {
    return AnySide(c, [b](int i) {
        const auto& now = S().current.controllers[i];
        const auto& before = S().previous.controllers[i];
        // Held bits going from 0001 to 0011 leave 0010 as newly down. A tapped bit counts as down
        // even when held is the same in both frames.
        return ((now.held & ~before.held) | now.tapped) & Bit(b);
    });
}
bool XRInput::GetUp(ControllerButton b, Controller c) {
    return AnySide(c, [b](int i) {
        const auto& now = S().current.controllers[i];
        const auto& before = S().previous.controllers[i];
        // Held bits going from 0011 to 0001 report 0010 as up. A button tapped but not held now
        // reports down and up in the same frame, while Get stays false.
        return ((before.held & ~now.held) | (now.tapped & ~now.held)) & Bit(b);
    });
}
float XRInput::IndexTrigger(Controller c) {
    const auto* s = StateOf(c);
    return s ? s->indexTrigger : 0.0f;
}
float XRInput::HandTrigger(Controller c) {
    const auto* s = StateOf(c);
    return s ? s->handTrigger : 0.0f;
}
Vector2 XRInput::Thumbstick(Controller c) {
    const auto* s = StateOf(c);
    return s ? s->thumbstick : Vector2::zero();
}
bool XRInput::IsConnected(Controller c) {
    return AnySide(c, [](int i) { return S().current.controllers[i].connected; });
}
bool XRInput::IsPositionTracked(Controller c) {
    return AnySide(c, [](int i) {
        const auto& s = S().current.controllers[i];
        return s.connected && s.positionTracked;
    });
}
bool XRInput::IsOrientationTracked(Controller c) {
    return AnySide(c, [](int i) {
        const auto& s = S().current.controllers[i];
        return s.connected && s.orientationTracked;
    });
}
bool XRInput::IsInHand(Controller c) {
    return AnySide(c, [](int i) {
        const auto& s = S().current.controllers[i];
        return s.connected && s.inHand;
    });
}
Controller XRInput::ActiveController() { return S().current.active; }
Controller XRInput::ConnectedControllers() {
    // Controllers count by connection and hands by tracking, so the result can name both kinds at
    // once.
    const auto& f = S().current;
    Controller c = Controller::None;
    if (f.controllers[0].connected) c = c | Controller::LTouch;
    if (f.controllers[1].connected) c = c | Controller::RTouch;
    if (f.hands[0].tracked) c = c | Controller::LHand;
    if (f.hands[1].tracked) c = c | Controller::RHand;
    return c;
}
Vector3 XRInput::LocalPosition(Controller c) {
    const auto* s = StateOf(c);
    return s ? s->pose.position : Vector3::zero();
}
Quaternion XRInput::LocalRotation(Controller c) {
    const auto* s = StateOf(c);
    return s ? s->pose.rotation : Quaternion::identity();
}

void XRInput::SetVibration(float frequency, float amplitude, Controller c) {
    auto& sys = S();
    const Controller m = Resolve(c);
    for (int i = 0; i < 2; ++i) {
        if (!Includes(m, i == 0 ? Controller::LTouch : Controller::RTouch)) continue;
        // Frequency and amplitude are limited to 0..1 before being recorded and sent, so 1.5
        // becomes 1 in both places.
        HapticPulse p{Engine::Current().clocks().frameCount(), Engine::Current().clocks().unscaledTime(), static_cast<Handedness>(i),
                      Mathf::Clamp01(frequency), Mathf::Clamp01(amplitude)};
        sys.vibration[i] = p;
        // Replaces any end time left by an earlier Pulse on this side, so that the old time does
        // not apply to the new vibration.
        sys.pulseEnds[static_cast<size_t>(i)] = -1.0;
        // The oldest entry goes before the new one is added, which keeps the log within
        // kVibrationLogSize.
        if (sys.vibrationLog.size() >= kVibrationLogSize) sys.vibrationLog.erase(sys.vibrationLog.begin());
        sys.vibrationLog.push_back(p);
        sys.headset().Vibrate(p.side, p.frequency, p.amplitude);
    }
}
void XRInput::Pulse(float frequency, float amplitude, float seconds, Controller c) {
    // This has to run before the end times are set, since it resets them to -1. A 0.5 second pulse
    // begun at unscaled time 10 then ends at 10.5.
    SetVibration(frequency, amplitude, c);
    auto& sys = S();
    const Controller m = Resolve(c);
    for (int i = 0; i < 2; ++i)
        if (Includes(m, i == 0 ? Controller::LTouch : Controller::RTouch))
            sys.pulseEnds[static_cast<size_t>(i)] = Engine::Current().clocks().unscaledTime() + seconds;
}
HapticPulse XRInput::vibration(Handedness side) { return S().vibration[static_cast<int>(side)]; }
const std::vector<HapticPulse>& XRInput::vibrationLog() { return S().vibrationLog; }
const HeadsetFrame& XRInput::frame() { return S().current; }
const HeadsetFrame& XRInput::previousFrame() { return S().previous; }

} // namespace jv
