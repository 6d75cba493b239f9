#pragma once
// The headset as the game sees it: controllers, tracked hands, the head pose and the display settings.
// Each engine samples its headset once per frame before Update (a SimulatedHeadset unless a host installs
// another one), so a press reads as "down this frame" in exactly one frame. Everything here belongs to
// the live engine.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/xr/Headset.h"

namespace jv {

class SimulatedHeadset;
class XRRig;
class XRHandSkeleton;

class XRInput {
public:
    // Buttons of the controllers in the mask (LTouch, RTouch, Touch or Active); true when any of them
    // matches. A button the controller does not have reads false.
    static bool Get(ControllerButton b, Controller c = Controller::Active);
    static bool GetDown(ControllerButton b, Controller c = Controller::Active);
    static bool GetUp(ControllerButton b, Controller c = Controller::Active);
    // Values of one controller (Active: the right one when both are active).
    static float IndexTrigger(Controller c);
    static float HandTrigger(Controller c);
    static Vector2 Thumbstick(Controller c);

    static bool IsConnected(Controller c);            // any controller of the mask
    static bool IsPositionTracked(Controller c);
    static bool IsOrientationTracked(Controller c);
    static bool IsInHand(Controller c);
    static Controller ActiveController();
    static Controller ConnectedControllers();
    // Pose in tracking space.
    static Vector3 LocalPosition(Controller c);
    static Quaternion LocalRotation(Controller c);

    // Starts (or with 0, 0 stops) a vibration of each touch controller of the mask; kept until changed.
    static void SetVibration(float frequency, float amplitude, Controller c);
    // A vibration that stops by itself after `seconds` of unscaled time (a later SetVibration or Pulse of
    // the same controller replaces it).
    static void Pulse(float frequency, float amplitude, float seconds, Controller c);
    // The vibration each controller has now, and every pulse asked this engine (the last 256).
    static HapticPulse vibration(Handedness side);
    static const std::vector<HapticPulse>& vibrationLog();

    // The frame's raw state, for rigs and hand components.
    static const HeadsetFrame& frame();
    static const HeadsetFrame& previousFrame();
};

// Generic view of the tracked devices (head, controllers) for code that lists them.
struct XRDevice {
    enum class Role : uint8_t { Head, LeftController, RightController };
    Role role = Role::Head;
    std::string name;
    bool valid = false;
};

class XRDevices {
public:
    static void GetDevices(std::vector<XRDevice>& out);
    // Reads the device's trigger as a button; false when the device has no trigger or is gone.
    static bool TryGetTriggerButton(const XRDevice& d, bool& pressed);
    static Event<const XRDevice&>& deviceConnected();
    static Event<const XRDevice&>& deviceDisconnected();
};

class XRDisplay {
public:
    static bool displayPresent();
    static float refreshRate();
    static bool SetRefreshRate(float hz);
    static std::vector<float> availableRefreshRates();
    // Eye texture at the current resolution scale.
    static int eyeTextureWidth();
    static int eyeTextureHeight();
    static float eyeTextureResolutionScale();
    static void SetEyeTextureResolutionScale(float s); // clamped to 0.5..2
    // Fixed foveation 0 off .. 4 highest; CPU and GPU levels 0 power savings .. 3 boost (clamped).
    // The setters (and SetRefreshRate) throw std::runtime_error when the headset's runtime refuses.
    static int foveationLevel();
    static void SetFoveationLevel(int level);
    static bool dynamicFoveation();
    static void SetDynamicFoveation(bool on);
    static int cpuLevel();
    static void SetCpuLevel(int level);
    static int gpuLevel();
    static void SetGpuLevel(int level);
    // Centre eye in tracking space.
    static bool headTracked();
    static Vector3 headPosition();
    static Quaternion headRotation();
};

// The engine's headset. By default a SimulatedHeadset; hosts may install another.
class XRSystem final : public EngineSystem {
public:
    XRSystem();
    ~XRSystem() override;
    void BeginFrame() override;

    XRHeadset& headset() { return *headset_; }
    // The simulated headset, or null when another one is installed.
    SimulatedHeadset* simulated();
    void Install(std::unique_ptr<XRHeadset> h);

    HeadsetFrame current, previous;
    std::array<HapticPulse, 2> vibration{};
    std::array<double, 2> pulseEnds{-1.0, -1.0}; // unscaled time a timed pulse stops at, -1 none
    std::vector<HapticPulse> vibrationLog;
    float resolutionScale = 1.0f;
    int foveation = 0, cpu = 2, gpu = 2;
    bool dynamicFoveation = false;
    std::vector<Ref<XRRig>> rigs;
    std::vector<Ref<XRHandSkeleton>> skeletons;

private:
    void RaiseDeviceEvents();
    void StopEndedPulses();
    int64_t sampledFrame_ = -1;
    std::unique_ptr<XRHeadset> headset_;
};

// The per-engine simulated headset, for tests and hosts to script.
SimulatedHeadset& Headset();

// A tracked hand on the scene object that follows it (usually "LeftHandAnchor" / "RightHandAnchor").
class XRHand final : public Component {
    JV_COMPONENT(XRHand)
public:
    XRHand() = default;
    explicit XRHand(Handedness side) : handType(side) {}

    Handedness handType = Handedness::Left;

    bool isTracked() const { return state().tracked; }
    bool isDataValid() const { return state().dataValid; }
    bool isDataHighConfidence() const { return state().tracked && state().confidence == HandConfidence::High; }
    HandConfidence handConfidence() const { return state().confidence; }
    bool isSystemGestureInProgress() const { return state().tracked && state().systemGesture; }
    bool GetFingerIsPinching(HandFinger f) const;
    float GetFingerPinchStrength(HandFinger f) const;

private:
    const HandState& state() const;
};

// The hand's bones as scene objects named "Hand_WristRoot", "Hand_Index1", ..., built under the skeleton's
// object the first frame the hand's data is valid and posed from the headset every frame after.
class XRHandSkeleton final : public Component {
    JV_COMPONENT(XRHandSkeleton)
public:
    XRHandSkeleton() = default;
    explicit XRHandSkeleton(Handedness side) : handType(side) {}

    struct Bone {
        HandBone id;
        Ref<Transform> transform;
    };
    Handedness handType = Handedness::Left;
    bool isInitialized() const { return !bones_.empty(); }
    const std::vector<Bone>& bones() const { return bones_; }
    Transform* FindBone(HandBone id) const;

    void Apply(const HandState& s); // called by the headset each frame
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Bone> bones_;
};

// Moves the anchors of a tracking rig from the headset every frame: "CenterEyeAnchor" (the head),
// "LeftControllerAnchor" / "RightControllerAnchor", and "LeftHandAnchor" / "RightHandAnchor" (the hand
// while tracked, the controller otherwise), looked up under the rig's object. Poses are local to the
// anchors' parent (the tracking space).
class XRRig final : public Component {
    JV_COMPONENT(XRRig)
public:
    bool trackHead = true; // a desktop simulator that moves the head itself turns this off

    void Apply(const HeadsetFrame& f);
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override { found_ = false; }

private:
    void FindAnchors();
    bool found_ = false;
    Ref<Transform> head_, leftController_, rightController_, leftHand_, rightHand_;
};

} // namespace jv
