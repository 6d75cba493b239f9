#pragma once
// The headset as the game sees it: controllers, tracked hands, the head pose and the display settings.
// Each engine samples its headset once per frame before Update (a SimulatedHeadset unless a host installs
// another one), so a press reads as "down this frame" in exactly one frame. Everything here belongs to
// the live engine.
//
// One header per class; this one gathers them, so a caller includes the XR side of the engine at once.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/xr/Headset.h"
#include "platform/xr/XRDevices.h"
#include "platform/xr/XRDisplay.h"
#include "platform/xr/XRHand.h"
#include "platform/xr/XRHandSkeleton.h"
#include "platform/xr/XRInput.h"
#include "platform/xr/XRRig.h"
#include "platform/xr/XRSystem.h"
