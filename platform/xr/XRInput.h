#pragma once
// The controllers as the game reads them: buttons, triggers, sticks, poses and vibration.
#include <vector>

#include "platform/xr/Headset.h"

namespace jv {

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

} // namespace jv
