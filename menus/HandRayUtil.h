#pragma once
// The tracked-hand pointer shared by every panel built in code: which hand points, the pointing ray from
// the index finger with its smoothing, and the index pinch with hysteresis.
#include "platform/math/Ray.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Object.h"
#include "platform/xr/XR.h"

namespace jv {

class Transform;

class HandRayUtil {
public:
    // What one hand remembers between frames: its bones (found once) and the smoothed ray.
    struct HandBonesCache {
        Ref<XRHandSkeleton> skeleton;
        Ref<Transform> wrist;
        Ref<Transform> index1;
        Ref<Transform> indexTip;
        Vector3 smoothDir{0.0f, 0.0f, 1.0f};
        Vector3 smoothOrigin = Vector3::zero();
        bool hasSmooth = false;
    };

    // The hand exists, is active and enabled, and reports itself tracked.
    static bool IsTracked(const XRHand* h);
    // The right hand while it is tracked, else the left one while tracked, else none.
    static XRHand* PickHand(XRHand* right, XRHand* left);
    // Index pinch: the hand's own pinch flag, or a strength of 0.75 to start and 0.4 to hold.
    static bool IsPinching(const XRHand* h, bool wasDown);
    // The smoothed pointing ray; false with a zero ray when the hand is not tracked. `head` may be null.
    static bool GetRay(XRHand* hand, bool isLeft, const Transform* head, Ray& ray);
    // The hand's cache, made on first use. A destroyed hand's entry never serves a new hand.
    static HandBonesCache& GetCache(XRHand* hand);
    // Fills the bones and the skeleton that `c` still lacks.
    static void FindBones(XRHand* hand, HandBonesCache& c);
};

} // namespace jv
