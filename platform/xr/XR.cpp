/*
 * Samples the headset once per frame and answers the game's questions about controllers, hands and
 * display from that sample. The engine's XRSystem keeps the current and the previous frame;
 * BeginFrame shifts one into the other, samples, adds the buttons derived from analogue values,
 * raises connection events, ends timed vibrations and then poses the enabled rigs and skeletons.
 * Button edges come from comparing the two frames, so the order of those steps matters. Controller
 * masks are first resolved to left and right touch, which have index 0 and 1 throughout. Display
 * and performance levels are kept in the same system.
 */
#include "platform/xr/XR.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/xr/SimulatedHeadset.h"

namespace jv {
namespace {

constexpr uint32_t Bit(ControllerButton b) { return 1u << static_cast<uint32_t>(b); }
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
// At this size the oldest entry is dropped for each new one.
constexpr size_t kVibrationLogSize = 256;

XRSystem& S() { return Engine::Current().Service<XRSystem>(); }

// Several bits can be set at once: a stick at (0.6, 0.7) is both Right and Up. The limits are
// inclusive, so exactly 0.5 is a press.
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

// The touch controllers a query means: Active resolves to the reported controller.
Controller Resolve(Controller c) {
    // Active replaces the whole mask, including sides named along with it. Hand bits are then
    // stripped: if the headset reports Hands (12), 12 & 3 leaves None, and the button and value
    // queries answer false or zero.
    if (Includes(c, Controller::Active)) c = S().current.active;
    return static_cast<Controller>(static_cast<uint8_t>(c) & static_cast<uint8_t>(Controller::Touch));
}

// True as soon as fn holds for one of the controllers named by the mask; false without calling fn
// when the mask resolves to none. fn receives the index, 0 for left and 1 for right.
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
    // Callers must check for this before indexing the controllers.
    return -1;
}

// Null when no touch controller is meant or the chosen one is disconnected. The choice comes
// first: with both named and the right one disconnected, the result is null even if the left one
// is connected.
const ControllerState* StateOf(Controller mask) {
    const int i = OneSide(mask);
    if (i < 0) return nullptr;
    const auto& c = S().current.controllers[i];
    return c.connected ? &c : nullptr;
}

XRDevice DeviceFor(int side) {
    return XRDevice{side == 0 ? XRDevice::Role::LeftController : XRDevice::Role::RightController,
                    side == 0 ? "Left Touch Controller" : "Right Touch Controller", true};
}

constexpr const char* kBoneNames[kHandBoneCount] = {
    "Hand_WristRoot", "Hand_ForearmStub", "Hand_Thumb0", "Hand_Thumb1", "Hand_Thumb2", "Hand_Thumb3",
    "Hand_Index1", "Hand_Index2", "Hand_Index3", "Hand_Middle1", "Hand_Middle2", "Hand_Middle3",
    "Hand_Ring1", "Hand_Ring2", "Hand_Ring3", "Hand_Pinky0", "Hand_Pinky1", "Hand_Pinky2", "Hand_Pinky3",
    "Hand_ThumbTip", "Hand_IndexTip", "Hand_MiddleTip", "Hand_RingTip", "Hand_PinkyTip",
};

// A function-local static is made on first use and lasts until the process ends, so the event and
// its listeners do not belong to one engine.
Event<const XRDevice&>& ConnectedEvent() {
    static Event<const XRDevice&> e;
    return e;
}
Event<const XRDevice&>& DisconnectedEvent() {
    static Event<const XRDevice&> e;
    return e;
}

} // namespace

const char* HandBoneName(HandBone b) { return b < HandBone::Count ? kBoneNames[static_cast<int>(b)] : ""; }

HandBone HandBoneParent(HandBone b) {
    using B = HandBone;
    switch (b) {
    case B::ThumbTip: return B::Thumb3;
    case B::IndexTip: return B::Index3;
    case B::MiddleTip: return B::Middle3;
    case B::RingTip: return B::Ring3;
    case B::PinkyTip: return B::Pinky3;
    case B::WristRoot:
    case B::ForearmStub:
    case B::Thumb0:
    case B::Index1:
    case B::Middle1:
    case B::Ring1:
    case B::Pinky0: return B::WristRoot;
    // Holds for the joints not listed above: Pinky1 is 16 and gives 15, Pinky0. The result is
    // smaller than the argument, which bone creation relies on.
    default: return static_cast<B>(static_cast<int>(b) - 1); // the previous joint of the same finger
    }
}

bool XRHeadset::SetRefreshRate(float hz) {
    for (float r : availableRefreshRates())
        if (std::fabs(r - hz) < 0.01f) {
            refreshRate_ = r;
            return true;
        }
    return false;
}

// --- XRSystem ---

XRSystem::XRSystem() : headset_(std::make_unique<SimulatedHeadset>()) {
    // The log is capped at this size, so adding a pulse need not reallocate.
    vibrationLog.reserve(kVibrationLogSize);
    // Made in the middle of a frame (first use from a component): this frame still gets its sample.
    if (Engine::Exists() && Engine::Current().inFrame()) BeginFrame();
}
XRSystem::~XRSystem() = default;

// Null once a headset of another type is installed.
SimulatedHeadset* XRSystem::simulated() { return dynamic_cast<SimulatedHeadset*>(headset_.get()); }

void XRSystem::Install(std::unique_ptr<XRHeadset> h) {
    // A null argument keeps the present headset, so there is still one to sample. Installing does
    // not sample; the new headset's state arrives with the next frame.
    if (h) headset_ = std::move(h);
}

void XRSystem::BeginFrame() {
    const int64_t frame = Engine::Current().clocks().frameCount();
    // A second run in the same frame would copy current over previous and erase the button edges,
    // and the simulated headset would already have dropped its taps.
    if (frame == sampledFrame_) return;
    sampledFrame_ = frame;
    previous = current;
    headset_->Sample(frame, current);
    for (int i = 0; i < 2; ++i) {
        auto& c = current.controllers[i];
        if (!c.connected) {
            // Emptying the masks makes a button that was held at the moment of disconnection read
            // as released in this frame.
            c.held = c.tapped = 0;
            continue;
        }
        // The headset reports physical buttons only, so the derived ones are added here. Masking
        // with kHas drops buttons the side lacks, such as A on the left controller.
        c.held = (c.held | DerivedButtons(c)) & kHas[i];
        c.tapped &= kHas[i];
    }
    // Raised after the masks are final, so a listener that queries the input sees the new frame.
    RaiseDeviceEvents();
    StopEndedPulses();

    // Indexing stays valid if a list grows while Apply runs, which iterators would not. References
    // whose component is gone give null and are passed over.
    for (size_t i = 0; i < rigs.size(); ++i)
        if (auto* r = rigs[i].get()) r->Apply(current);
    for (size_t i = 0; i < skeletons.size(); ++i)
        if (auto* s = skeletons[i].get()) s->Apply(current.hands[static_cast<int>(s->handType)]);
}

void XRSystem::StopEndedPulses() {
    const double now = Engine::Current().clocks().unscaledTime();
    for (int i = 0; i < 2; ++i) {
        // A negative end means no timed pulse is running. A pulse of 0.1 s started at time 2.0
        // ends at 2.1, and the first frame at or after that stops it.
        if (pulseEnds[static_cast<size_t>(i)] < 0.0 || now < pulseEnds[static_cast<size_t>(i)]) continue;
        // SetVibration also resets the end to -1, so the stop is sent once. It is logged like
        // other vibrations, with amplitude 0.
        XRInput::SetVibration(0.0f, 0.0f, i == 0 ? Controller::LTouch : Controller::RTouch);
    }
}

void XRSystem::RaiseDeviceEvents() {
    for (int i = 0; i < 2; ++i) {
        // Before the first sample the controllers count as disconnected, so those present from the
        // start are announced too.
        const bool was = previous.controllers[i].connected, is = current.controllers[i].connected;
        if (is && !was) ConnectedEvent().Invoke(DeviceFor(i));
        if (was && !is) DisconnectedEvent().Invoke(DeviceFor(i));
    }
}

template <class T>
static void Unlist(std::vector<Ref<T>>& v, T* t) {
    // Also clears out references that have become null, not just the one being removed.
    std::erase_if(v, [t](const Ref<T>& r) { return !r || r.get() == t; });
}

SimulatedHeadset& Headset() {
    auto* s = S().simulated();
    // Tests and hosts only script the simulated headset; installing another one and scripting it is a bug.
    static SimulatedHeadset detached;
    // No engine samples the detached headset, so what is scripted on it does not reach the game.
    return s ? *s : detached;
}

// --- XRInput ---

bool XRInput::Get(ControllerButton b, Controller c) {
    return AnySide(c, [b](int i) { return (S().current.controllers[i].held & Bit(b)) != 0; });
}
bool XRInput::GetDown(ControllerButton b, Controller c) {
    return AnySide(c, [b](int i) {
        const auto& now = S().current.controllers[i];
        const auto& before = S().previous.controllers[i];
        // Down if the button is held now and was not before, or was tapped between the samples.
        // Without the tapped part a quick press would be missed, as held is clear in both frames.
        return ((now.held & ~before.held) | now.tapped) & Bit(b);
    });
}
bool XRInput::GetUp(ControllerButton b, Controller c) {
    return AnySide(c, [b](int i) {
        const auto& now = S().current.controllers[i];
        const auto& before = S().previous.controllers[i];
        // A tap reports its release in the same frame as its press. If the button was tapped and
        // then pressed again it is still held, and the release is left out until it really comes
        // up.
        return ((before.held & ~now.held) | (now.tapped & ~now.held)) & Bit(b);
    });
}
float XRInput::IndexTrigger(Controller c) {
    // Zero stands both for a control at rest and for no connected controller; IsConnected tells
    // them apart.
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
        // The tracking flags can stay set on a disconnected controller, so connected has to be
        // tested as well.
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
    const auto& f = S().current;
    Controller c = Controller::None;
    if (f.controllers[0].connected) c = c | Controller::LTouch;
    if (f.controllers[1].connected) c = c | Controller::RTouch;
    // Hands have no connected flag, so being tracked counts. Both controllers with the left hand
    // tracked give 1 | 2 | 4 = 7.
    if (f.hands[0].tracked) c = c | Controller::LHand;
    if (f.hands[1].tracked) c = c | Controller::RHand;
    return c;
}
Vector3 XRInput::LocalPosition(Controller c) {
    // The pose is returned even when it is not tracked; the origin is only the answer when there
    // is no connected controller.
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
        HapticPulse p{Engine::Current().clocks().frameCount(), Engine::Current().clocks().unscaledTime(), static_cast<Handedness>(i),
                      Mathf::Clamp01(frequency), Mathf::Clamp01(amplitude)};
        // Remembered for each side whether or not the controller is connected.
        sys.vibration[i] = p;
        // A plain vibration has no end time and cancels that of an earlier pulse, which would
        // otherwise cut this one short.
        sys.pulseEnds[static_cast<size_t>(i)] = -1.0;
        if (sys.vibrationLog.size() >= kVibrationLogSize) sys.vibrationLog.erase(sys.vibrationLog.begin());
        sys.vibrationLog.push_back(p);
        sys.headset().Vibrate(p.side, p.frequency, p.amplitude);
    }
}
void XRInput::Pulse(float frequency, float amplitude, float seconds, Controller c) {
    // Must come before the end times are set, because SetVibration resets them to -1 and the pulse
    // would then never stop by itself.
    SetVibration(frequency, amplitude, c);
    auto& sys = S();
    const Controller m = Resolve(c);
    for (int i = 0; i < 2; ++i)
        if (Includes(m, i == 0 ? Controller::LTouch : Controller::RTouch))
            sys.pulseEnds[static_cast<size_t>(i)] = Engine::Current().clocks().unscaledTime() + seconds;
}
HapticPulse XRInput::vibration(Handedness side) { return S().vibration[static_cast<int>(side)]; }
const std::vector<HapticPulse>& XRInput::vibrationLog() { return S().vibrationLog; }
// Refers to the live frame, which the next BeginFrame overwrites; copy it to keep a value for
// longer.
const HeadsetFrame& XRInput::frame() { return S().current; }
const HeadsetFrame& XRInput::previousFrame() { return S().previous; }

// --- XRDevices ---

void XRDevices::GetDevices(std::vector<XRDevice>& out) {
    out.clear();
    // The head is listed even when it is not tracked; a controller is listed only while connected.
    out.push_back(XRDevice{XRDevice::Role::Head, "Head", true});
    for (int i = 0; i < 2; ++i)
        if (S().current.controllers[i].connected) out.push_back(DeviceFor(i));
}
bool XRDevices::TryGetTriggerButton(const XRDevice& d, bool& pressed) {
    // Set first so that the caller has a defined value on the failing paths too. The return value
    // says whether the trigger could be read, not whether it is pressed.
    pressed = false;
    if (d.role == XRDevice::Role::Head) return false;
    const int i = d.role == XRDevice::Role::LeftController ? 0 : 1;
    const auto& c = S().current.controllers[i];
    if (!c.connected || !S().headset().triggerReadable(static_cast<Handedness>(i))) return false;
    pressed = (c.held & Bit(ControllerButton::IndexTrigger)) != 0;
    return true;
}
Event<const XRDevice&>& XRDevices::deviceConnected() {
    S(); // listeners need the headset sampled from now on
    return ConnectedEvent();
}
Event<const XRDevice&>& XRDevices::deviceDisconnected() {
    S();
    return DisconnectedEvent();
}

// --- XRDisplay ---

bool XRDisplay::displayPresent() { return S().headset().displayPresent(); }
float XRDisplay::refreshRate() { return S().headset().refreshRate(); }
bool XRDisplay::SetRefreshRate(float hz) {
    // May throw to refuse the change. It runs before anything is stored, so the old rate then
    // stays in force; the setters for foveation and the CPU and GPU levels use the same order.
    S().headset().BeforeSettingChange();
    return S().headset().SetRefreshRate(hz);
}
std::vector<float> XRDisplay::availableRefreshRates() { return S().headset().availableRefreshRates(); }
int XRDisplay::eyeTextureWidth() {
    // Rounded to a whole pixel after scaling: 1440 at a scale of 1.5 gives 2160.
    return static_cast<int>(std::lrintf(S().headset().eyeTextureWidth() * S().resolutionScale));
}
int XRDisplay::eyeTextureHeight() {
    return static_cast<int>(std::lrintf(S().headset().eyeTextureHeight() * S().resolutionScale));
}
float XRDisplay::eyeTextureResolutionScale() { return S().resolutionScale; }
void XRDisplay::SetEyeTextureResolutionScale(float s) { S().resolutionScale = Mathf::Clamp(s, 0.5f, 2.0f); }
int XRDisplay::foveationLevel() { return S().foveation; }
// Out-of-range levels are pulled to the nearest limit, so 7 is stored as 4.
void XRDisplay::SetFoveationLevel(int l) { S().headset().BeforeSettingChange(); S().foveation = std::clamp(l, 0, 4); }
bool XRDisplay::dynamicFoveation() { return S().dynamicFoveation; }
void XRDisplay::SetDynamicFoveation(bool on) { S().headset().BeforeSettingChange(); S().dynamicFoveation = on; }
int XRDisplay::cpuLevel() { return S().cpu; }
void XRDisplay::SetCpuLevel(int l) { S().headset().BeforeSettingChange(); S().cpu = std::clamp(l, 0, 3); }
int XRDisplay::gpuLevel() { return S().gpu; }
void XRDisplay::SetGpuLevel(int l) { S().headset().BeforeSettingChange(); S().gpu = std::clamp(l, 0, 3); }
bool XRDisplay::headTracked() { return S().current.headTracked; }
Vector3 XRDisplay::headPosition() { return S().current.head.position; }
Quaternion XRDisplay::headRotation() { return S().current.head.rotation; }

// --- Hands ---

const HandState& XRHand::state() const { return S().current.hands[static_cast<int>(handType)]; }
bool XRHand::GetFingerIsPinching(HandFinger f) const {
    // The Count test comes first because it guards the array index. An untracked hand may still
    // carry old pinch flags, so it is reported as not pinching.
    return f < HandFinger::Count && state().tracked && state().pinching[static_cast<int>(f)];
}
float XRHand::GetFingerPinchStrength(HandFinger f) const {
    return f < HandFinger::Count && state().tracked ? state().pinchStrength[static_cast<int>(f)] : 0.0f;
}

// Being in this list is what gets a skeleton posed; a disabled one keeps its last bone pose.
void XRHandSkeleton::OnEnable() { S().skeletons.push_back(this); }
void XRHandSkeleton::OnDisable() { Unlist(S().skeletons, this); }

Transform* XRHandSkeleton::FindBone(HandBone id) const {
    // Finds nothing until the first valid hand data has built the bones.
    for (auto& b : bones_)
        if (b.id == id) return b.transform.get();
    return nullptr;
}

void XRHandSkeleton::Apply(const HandState& s) {
    // Bones are created at the first valid data rather than on enabling, so other code must allow
    // for their absence until then.
    if (!s.dataValid) return;
    if (bones_.empty()) {
        // Bones are listed by id, each parented to its parent bone, which always has a smaller id.
        bones_.reserve(kHandBoneCount);
        for (int i = 0; i < kHandBoneCount; ++i) {
            const auto id = static_cast<HandBone>(i);
            GameObject* go = GameObject::Create(HandBoneName(id));
            // HandBoneParent returns an id that is also the index into bones_, as the bones are
            // added in id order. The wrist hangs from this component's own transform, which also
            // stands in for a parent that no longer exists.
            Transform* parent = i == 0 ? transform() : bones_[static_cast<int>(HandBoneParent(id))].transform.get();
            go->transform()->SetParent(parent ? parent : transform(), false);
            bones_.push_back(Bone{id, go->transform()});
        }
    }
    // When tracking is lost the bones stay in their last pose instead of jumping.
    if (!s.tracked) return;
    for (auto& b : bones_)
        if (auto* t = b.transform.get()) {
            const Pose& p = s.bones[static_cast<int>(b.id)];
            t->SetLocalPositionAndRotation(p.position, p.rotation);
        }
}

// --- Rig ---

void XRRig::OnEnable() { S().rigs.push_back(this); }
void XRRig::OnDisable() { Unlist(S().rigs, this); }

void XRRig::FindAnchors() {
    auto find = [this](Ref<Transform>& slot, const char* name) {
        // Only empty slots are searched, so an anchor already found is kept and a missing one is
        // looked for again at the next call.
        if (!slot) slot = transform()->FindDeep(name);
    };
    find(head_, "CenterEyeAnchor");
    find(leftController_, "LeftControllerAnchor");
    find(rightController_, "RightControllerAnchor");
    find(leftHand_, "LeftHandAnchor");
    find(rightHand_, "RightHandAnchor");
}

void XRRig::Apply(const HeadsetFrame& f) {
    // Anchors added or replaced later are picked up within a second.
    if (!found_ || Engine::Current().clocks().frameCount() % 72 == 0) {
        FindAnchors();
        found_ = true;
    }
    // Without tracking, or with trackHead off, the head anchor is left where it was.
    if (trackHead && f.headTracked)
        if (auto* h = head_.get()) h->SetLocalPositionAndRotation(f.head.position, f.head.rotation);
    Transform* controllers[2] = {leftController_.get(), rightController_.get()};
    Transform* hands[2] = {leftHand_.get(), rightHand_.get()};
    for (int i = 0; i < 2; ++i) {
        const auto& c = f.controllers[i];
        // Either kind of tracking is enough, and position and rotation are then both written.
        const bool controllerPosed = c.connected && (c.positionTracked || c.orientationTracked);
        if (controllers[i] && controllerPosed) controllers[i]->SetLocalPositionAndRotation(c.pose.position, c.pose.rotation);
        if (!hands[i]) continue;
        // A tracked hand takes precedence over the controller. With neither, the hand anchor keeps
        // its last pose.
        if (f.hands[i].tracked) hands[i]->SetLocalPositionAndRotation(f.hands[i].root.position, f.hands[i].root.rotation);
        else if (controllerPosed) hands[i]->SetLocalPositionAndRotation(c.pose.position, c.pose.rotation);
    }
}

JV_REGISTER_COMPONENT(XRHand);
JV_REGISTER_COMPONENT(XRHandSkeleton);
JV_REGISTER_COMPONENT(XRRig);

} // namespace jv
