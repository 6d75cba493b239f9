#pragma once
// What a headset reports once per frame, and the interface a headset driver implements. The game reads
// the headset only through XRInput, XRDisplay and the hand components (XR.h); each engine samples its
// headset once per frame, before Update.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace jv {

enum class Handedness : uint8_t { Left = 0, Right = 1 };

// Physical controls of a touch controller. A and B exist on the right controller only, X, Y and Start on
// the left one. The triggers and the stick directions are also buttons, derived from their values.
enum class ControllerButton : uint8_t {
    A, B, X, Y, Start, ThumbstickClick, IndexTrigger, HandTrigger,
    ThumbstickUp, ThumbstickDown, ThumbstickLeft, ThumbstickRight,
    Count
};

// Which controllers a query is about, as a mask. Active stands for whatever the headset reports as the
// controller in use.
enum class Controller : uint8_t {
    None = 0,
    LTouch = 1,
    RTouch = 2,
    Touch = 3,
    LHand = 4,
    RHand = 8,
    Hands = 12,
    Active = 0x80,
};
constexpr Controller operator|(Controller a, Controller b) {
    return static_cast<Controller>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool Includes(Controller mask, Controller c) {
    return (static_cast<uint8_t>(mask) & static_cast<uint8_t>(c)) != 0;
}

enum class HandFinger : uint8_t { Thumb, Index, Middle, Ring, Pinky, Count };
enum class HandConfidence : uint8_t { Low, High };

// Skeleton bones with their ids; the names are "Hand_" + the enumerator (Hand_WristRoot, Hand_Index1...).
enum class HandBone : uint8_t {
    WristRoot, ForearmStub,
    Thumb0, Thumb1, Thumb2, Thumb3,
    Index1, Index2, Index3,
    Middle1, Middle2, Middle3,
    Ring1, Ring2, Ring3,
    Pinky0, Pinky1, Pinky2, Pinky3,
    ThumbTip, IndexTip, MiddleTip, RingTip, PinkyTip,
    Count
};
constexpr int kHandBoneCount = static_cast<int>(HandBone::Count);
const char* HandBoneName(HandBone b);
// The bone each bone hangs from (WristRoot hangs from the hand itself and returns WristRoot).
HandBone HandBoneParent(HandBone b);

struct Pose {
    Vector3 position = Vector3::zero();
    Quaternion rotation = Quaternion::identity();
};

struct ControllerState {
    bool connected = false;
    bool positionTracked = false;
    bool orientationTracked = false;
    bool inHand = false;                      // held, as against lying on the desk
    uint32_t held = 0;                        // bit per ControllerButton (the physical buttons only)
    uint32_t tapped = 0;                      // pressed and released again since the last sample
    float indexTrigger = 0.0f;                // 0..1
    float handTrigger = 0.0f;                 // 0..1
    Vector2 thumbstick = Vector2::zero();     // -1..1 each axis, y up
    Pose pose;                                // in tracking space
};

struct HandState {
    bool tracked = false;
    bool dataValid = false;
    HandConfidence confidence = HandConfidence::Low;
    bool systemGesture = false;
    std::array<bool, 5> pinching{};
    std::array<float, 5> pinchStrength{};
    Pose root;                                // the hand in tracking space
    std::array<Pose, kHandBoneCount> bones{}; // each bone relative to its parent bone (WristRoot: to the hand)
};

struct HeadsetFrame {
    bool headTracked = true;
    Pose head;                                // centre eye, in tracking space
    std::array<ControllerState, 2> controllers{};
    std::array<HandState, 2> hands{};
    Controller active = Controller::None;
};

struct HapticPulse {
    int64_t frame = 0;
    double time = 0.0;                        // unscaled engine time
    Handedness side = Handedness::Right;
    float frequency = 0.0f;
    float amplitude = 0.0f;
};

class XRHeadset {
public:
    virtual ~XRHeadset() = default;
    // Fills the state of frame `frame` (the engine's frame count).
    virtual void Sample(int64_t frame, HeadsetFrame& out) = 0;
    virtual void Vibrate(Handedness side, float frequency, float amplitude) {}

    virtual bool displayPresent() const { return true; }
    virtual std::vector<float> availableRefreshRates() const { return {72.0f, 80.0f, 90.0f, 120.0f}; }
    virtual float refreshRate() const { return refreshRate_; }
    // False (and nothing changes) for a rate the display does not offer.
    virtual bool SetRefreshRate(float hz);
    virtual int eyeTextureWidth() const { return 1440; }
    virtual int eyeTextureHeight() const { return 1584; }
    virtual std::string name() const { return "headset"; }
    // Whether the controller's trigger can be read as a button (a runtime may not expose it).
    virtual bool triggerReadable(Handedness side) const { return true; }
    // Called before every change of the display and performance settings; a runtime that refuses the
    // change throws std::runtime_error with its message.
    virtual void BeforeSettingChange() {}

protected:
    float refreshRate_ = 72.0f;
};

} // namespace jv
