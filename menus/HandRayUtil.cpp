/*
 * Turns a tracked hand into a steady pointing ray and a pinch state. GetRay fetches the hand's
 * cache entry, has FindBones search while an index bone is missing, derives a raw ray from the
 * bones it has, and blends it into the smoothed ray kept in the cache. That smoothed ray is what
 * callers get, and it holds still while a pinch builds. IsPinching keeps no state of its own: the
 * caller passes in the previous result.
 */
#include "menus/HandRayUtil.h"

#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"
#include "platform/text/Utf8.h"

namespace jv {
namespace {

// The gap between the two thresholds stops a pinch from flickering. A strength of 0.6 does not
// start a pinch, but keeps one that is already down.
constexpr float kStartPinch = 0.75f;
constexpr float kHoldPinch = 0.4f;
// Above this strength the ray freezes, so that building a pinch does not move the pointer.
constexpr float kFreezePinch = 0.25f;
constexpr float kSmoothRate = 25.0f;

// Keyed by checked handles: an entry whose hand is gone matches nothing, so a hand created later at the
// same address starts with a fresh cache.
EngineStatic<std::vector<std::pair<Ref<XRHand>, HandRayUtil::HandBonesCache>>> g_cache;

// Walks the whole subtree, parents before children, and the first match keeps its slot. On a chain
// where index3 sits above the real tip, index3 is therefore taken as the tip; the skeleton pass in
// FindBones can replace it later.
void TestNames(Transform* t, HandRayUtil::HandBonesCache& c) {
    const std::string& n = t->gameObject()->name();
    if (!c.indexTip && (EqualsIgnoreCase(n, "Hand_IndexTip") || ContainsIgnoreCase(n, "indextip") || ContainsIgnoreCase(n, "index_tip") ||
                        ContainsIgnoreCase(n, "index_null") || ContainsIgnoreCase(n, "index3")))
        c.indexTip = t;
    if (!c.index1 && (EqualsIgnoreCase(n, "Hand_Index1") || ContainsIgnoreCase(n, "index1") || ContainsIgnoreCase(n, "index_1") ||
                      ContainsIgnoreCase(n, "indexproximal")))
        c.index1 = t;
    if (!c.wrist && (EqualsIgnoreCase(n, "Hand_WristRoot") || ContainsIgnoreCase(n, "wristroot") || ContainsIgnoreCase(n, "wrist")))
        c.wrist = t;
    for (Transform* child : t->children()) TestNames(child, c);
}

} // namespace

bool HandRayUtil::IsTracked(const XRHand* h) {
    return h && h->alive() && h->gameObject()->activeInHierarchy() && h->enabled() && h->isTracked();
}

XRHand* HandRayUtil::PickHand(XRHand* right, XRHand* left) {
    if (IsTracked(right)) return right;
    if (IsTracked(left)) return left;
    return nullptr;
}

bool HandRayUtil::IsPinching(const XRHand* h, bool wasDown) {
    if (!IsTracked(h)) return false;
    if (h->GetFingerIsPinching(HandFinger::Index)) return true;
    return h->GetFingerPinchStrength(HandFinger::Index) >= (wasDown ? kHoldPinch : kStartPinch);
}

// The reference points into a vector that may move when another hand is added, so don't keep it
// across a further GetCache call. GetRay checks IsTracked first and so passes a live hand.
HandRayUtil::HandBonesCache& HandRayUtil::GetCache(XRHand* hand) {
    for (auto& [key, cache] : g_cache.get())
        if (key.get() == hand) return cache;
    g_cache->emplace_back(Ref<XRHand>(hand), HandBonesCache{});
    return g_cache->back().second;
}

// Works in two passes: names under the hand fill empty slots, then the skeleton's bones overwrite
// them, because a bone id is firmer evidence than a name.
void HandRayUtil::FindBones(XRHand* hand, HandBonesCache& c) {
    if (!hand || !hand->alive()) return;
    TestNames(hand->transform(), c);
    if (!c.skeleton) {
        XRHandSkeleton* s = hand->GetComponent<XRHandSkeleton>();
        if (!s) s = hand->GetComponentInChildren<XRHandSkeleton>(true);
        if (!s) s = hand->GetComponentInParent<XRHandSkeleton>(true);
        c.skeleton = s;
    }
    XRHandSkeleton* s = c.skeleton.get();
    // Without skeleton bones the name matches stand. GetRay calls again on later frames as long as
    // the tip or index1 is missing.
    if (!s || s->bones().empty()) return;
    for (const XRHandSkeleton::Bone& b : s->bones()) {
        Transform* t = b.transform.get();
        if (!t) continue;
        const std::string& n = t->gameObject()->name();
        if (b.id == HandBone::IndexTip || ContainsIgnoreCase(n, "IndexTip")) c.indexTip = t;
        else if (b.id == HandBone::Index1 || ContainsIgnoreCase(n, "Index1")) c.index1 = t;
        else if (b.id == HandBone::WristRoot || ContainsIgnoreCase(n, "Wrist")) c.wrist = t;
    }
}

bool HandRayUtil::GetRay(XRHand* hand, bool /*isLeft*/, const Transform* head, Ray& ray) {
    ray.origin = Vector3::zero();
    ray.direction = Vector3::zero();
    if (!IsTracked(hand)) return false;
    HandBonesCache& c = GetCache(hand);
    // A missing wrist alone does not start a search, since the direction can be worked out without
    // it.
    if (!c.indexTip || !c.index1) FindBones(hand, c);
    const Transform* self = hand->transform();
    const Transform* tip = c.indexTip.get();
    const Transform* index1 = c.index1.get();
    const Transform* wrist = c.wrist.get();

    Vector3 origin;
    // Without a tip the origin is estimated by going forward from the knuckle, or from the hand
    // itself when that is missing too.
    if (tip) origin = tip->position();
    else if (index1) origin = index1->position() + self->forward() * 0.07f;
    else origin = self->position() + self->forward() * 0.12f;

    Vector3 dir;
    if (tip && index1) {
        const Vector3 a = tip->position() - index1->position();
        const Vector3 b = wrist ? tip->position() - wrist->position() : a;
        // The limit is 0.02 squared, so bones closer than 0.02 units are too near to give a
        // direction. The finger counts for three quarters and the wrist line for one, which
        // steadies the aim: finger (0, 0, 1) and wrist line (0, 1, 0) give about (0, 0.32, 0.95).
        // Without a wrist, b equals a and only the finger counts.
        if (a.sqrMagnitude() > 0.0004f) dir = (a.normalized() * 0.75f + b.normalized() * 0.25f).normalized();
        else if (b.sqrMagnitude() > 0.0004f) dir = b.normalized();
        else dir = self->forward();
    } else if (wrist) {
        dir = (origin - wrist->position()).normalized();
    } else if (head) {
        // With no usable bone pair, the ray runs from a point 0.15 below the head through the
        // origin.
        dir = (origin - (head->position() - Vector3::up() * 0.15f)).normalized();
    } else {
        dir = self->forward();
    }
    // Catches a direction that collapsed to zero, as when the origin coincides with the wrist.
    if (dir.sqrMagnitude() < 0.001f) dir = head ? head->forward() : Vector3::forward();
    dir = dir.normalized();

    // The first call adopts the raw ray whole, even in mid-pinch, so the pointer does not sweep in
    // from the default. After that, a strength above 0.25 or the hand's own pinch flag leaves the
    // stored ray untouched.
    if (hand->GetFingerPinchStrength(HandFinger::Index) > kFreezePinch || !c.hasSmooth) {
        if (!c.hasSmooth) {
            c.smoothDir = dir;
            c.smoothOrigin = origin;
            c.hasSmooth = true;
        }
    } else if (!hand->GetFingerIsPinching(HandFinger::Index)) {
        // At 60 frames a second t is about 0.42, so the ray covers 42% of the remaining way. From
        // 0.04 seconds per frame upward t is clamped to 1 and the ray jumps to its goal instead of
        // overshooting.
        const float t = Mathf::Clamp01(Time::unscaledDeltaTime() * kSmoothRate);
        c.smoothDir = Vector3::Slerp(c.smoothDir, dir, t).normalized();
        c.smoothOrigin = Vector3::Lerp(c.smoothOrigin, origin, t);
    }
    ray.origin = c.smoothOrigin;
    ray.direction = c.smoothDir.normalized();
    return true;
}

} // namespace jv
