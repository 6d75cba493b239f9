// Samples the headset once per frame and poses the rigs and hand skeletons from it.
#include "platform/xr/XRSystem.h"

#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XRHandSkeleton.h"
#include "platform/xr/XRInput.h"
#include "platform/xr/XRInternal.h"
#include "platform/xr/XRRig.h"

namespace jv {

using namespace xr_detail;

namespace {

// Bits both controllers have; the masks below add the buttons of one side.
constexpr uint32_t kShared = Bit(ControllerButton::ThumbstickClick) | Bit(ControllerButton::IndexTrigger) |
                             Bit(ControllerButton::HandTrigger) | Bit(ControllerButton::ThumbstickUp) |
                             Bit(ControllerButton::ThumbstickDown) | Bit(ControllerButton::ThumbstickLeft) |
                             Bit(ControllerButton::ThumbstickRight);
// Buttons each controller has.
constexpr uint32_t kHas[2] = {
    kShared | Bit(ControllerButton::X) | Bit(ControllerButton::Y) | Bit(ControllerButton::Start),
    kShared | Bit(ControllerButton::A) | Bit(ControllerButton::B),
};
constexpr float kPressAt = 0.5f; // trigger or stick deflection that counts as a press

// Turns analog values into button bits so triggers and stick directions can be queried like
// buttons. The axes are tested separately: a stick at (0.6, 0.6) sets both Up and Right, one at
// (0.4, -0.5) just Down.
uint32_t DerivedButtons(const ControllerState& c) {
    uint32_t b = 0;
    if (c.indexTrigger >= kPressAt) b |= Bit(ControllerButton::IndexTrigger);
    if (c.handTrigger >= kPressAt) b |= Bit(ControllerButton::HandTrigger);
    if (c.thumbstick.y >= kPressAt) b |= Bit(ControllerButton::ThumbstickUp);
    if (c.thumbstick.y <= -kPressAt) b |= Bit(ControllerButton::ThumbstickDown);
    if (c.thumbstick.x <= -kPressAt) b |= Bit(ControllerButton::ThumbstickLeft);
    if (c.thumbstick.x >= kPressAt) b |= Bit(ControllerButton::ThumbstickRight);
    return b;
}

} // namespace

XRSystem::XRSystem() : headset_(std::make_unique<SimulatedHeadset>()) {
    vibrationLog.reserve(kVibrationLogSize);
    // Made in the middle of a frame (first use from a component): this frame still gets its sample.
    if (Engine::Exists() && Engine::Current().inFrame()) BeginFrame();
}
XRSystem::~XRSystem() = default;

SimulatedHeadset* XRSystem::simulated() { return dynamic_cast<SimulatedHeadset*>(headset_.get()); }

// Null is ignored, which keeps headset_ filled for BeginFrame and headset().
void XRSystem::Install(std::unique_ptr<XRHeadset> h) {
    if (h) headset_ = std::move(h);
}

void XRSystem::BeginFrame() {
    const int64_t frame = Engine::Current().clocks().frameCount();
    // A second call in the same frame must not sample again: it would copy this frame's state into
    // previous and lose the difference between the two frames.
    if (frame == sampledFrame_) return;
    sampledFrame_ = frame;
    previous = current;
    headset_->Sample(frame, current);
    for (int i = 0; i < 2; ++i) {
        auto& c = current.controllers[i];
        if (!c.connected) {
            // A disconnected controller holds nothing, whatever the headset reported.
            c.held = c.tapped = 0;
            continue;
        }
        // The mask comes after the derived bits are merged, so a button the side lacks, such as A
        // on the left, is dropped from either source.
        c.held = (c.held | DerivedButtons(c)) & kHas[i];
        c.tapped &= kHas[i];
    }
    // Needs both samples complete, as it compares their connected flags.
    RaiseDeviceEvents();
    StopEndedPulses();

    // Indexing and rereading the size keeps the loop valid if a call adds to the list.
    for (size_t i = 0; i < rigs.size(); ++i)
        if (auto* r = rigs[i].get()) r->Apply(current);
    for (size_t i = 0; i < skeletons.size(); ++i)
        if (auto* s = skeletons[i].get()) s->Apply(current.hands[static_cast<int>(s->handType)]);
}

void XRSystem::StopEndedPulses() {
    const double now = Engine::Current().clocks().unscaledTime();
    for (int i = 0; i < 2; ++i) {
        // A negative end time means no timed pulse; otherwise the stop comes in the first frame at
        // or past the end.
        if (pulseEnds[static_cast<size_t>(i)] < 0.0 || now < pulseEnds[static_cast<size_t>(i)]) continue;
        XRInput::SetVibration(0.0f, 0.0f, i == 0 ? Controller::LTouch : Controller::RTouch);
    }
}

void XRSystem::RaiseDeviceEvents() {
    for (int i = 0; i < 2; ++i) {
        const bool was = previous.controllers[i].connected, is = current.controllers[i].connected;
        if (is && !was) ConnectedEvent().Invoke(DeviceFor(i));
        if (was && !is) DisconnectedEvent().Invoke(DeviceFor(i));
    }
}

SimulatedHeadset& Headset() {
    auto* s = S().simulated();
    // Tests and hosts only script the simulated headset; installing another one and scripting it is a bug.
    static SimulatedHeadset detached;
    // Scripting the detached headset changes no engine's frames.
    return s ? *s : detached;
}

} // namespace jv
