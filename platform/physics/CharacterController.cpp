// Collide-and-slide for the character capsule. A move runs in phases: out of any overlap, up (a requested
// rise), across (sliding along walls, riding up over the edges of low steps), down (the requested fall, and
// the ground probe). When something stops the horizontal motion, the move is tried again lifted by the step
// offset and set down; that try is kept only when it lands higher than before, by no more than the step
// offset, on walkable ground, and got further, so a higher step stops the capsule like a wall.
#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsWorld.h"

namespace jv {

namespace {
// The ground counts as under the capsule while it is this close beyond the contact offset.
constexpr float kGroundProbe = 0.01f;
constexpr float kClimbTolerance = 0.001f;
constexpr int kSlideIterations = 5;
// A contact normal rising at least this much meets the capsule's round bottom, not its side.
constexpr float kEdgeNormalY = 0.01f;
// Normals this close belong to one surface (a slope), farther apart to an edge and the top beyond it.
constexpr float kSameSurfaceDot = 0.9995f;
} // namespace

bool CharacterController::Walkable(Vector3 n) const {
    return n.y >= std::cos(slopeLimit_ * Mathf::Deg2Rad) - 1e-4f;
}

// The surface under a contact point. At an edge the sweep reports a slanted normal; the surface just beyond
// the edge, away from the capsule's axis (the capsule hangs over the lower side), tells a kerb top from a
// steep slope.
static Vector3 SurfaceNormal(const RaycastHit& hit, Vector3 centre) {
    Vector3 outward(hit.point.x - centre.x, 0.0f, hit.point.z - centre.z);
    float l = outward.magnitude();
    Vector3 origin = hit.point + Vector3::up() * 0.05f + (l > 1e-6f ? outward / l * 0.01f : Vector3::zero());
    RaycastHit below;
    if (hit.collider && hit.collider->Raycast(Ray(origin, Vector3::down()), below, 0.1f)) return below.normal;
    return hit.normal;
}

Vector3 CharacterController::SlideHorizontal(Vector3 c, Vector3 motion, CollisionFlags& flags) const {
    PhysicsWorld& w = PhysicsWorld::Get();
    Vector3 centre;
    float hs, r;
    w.UprightGeometry(*this, centre, hs, r);
    Vector3 remaining = motion;
    Vector3 prevNormal;
    for (int i = 0; i < kSlideIterations && remaining.sqrMagnitude() > 1e-12f; ++i) {
        const float len = remaining.magnitude();
        const Vector3 dir = remaining / len;
        RaycastHit hit;
        if (!w.CastSelf(*this, c, dir, len + skinWidth_, hit)) {
            c += remaining;
            break;
        }
        const float advance = Mathf::Clamp(hit.distance - skinWidth_, 0.0f, len);
        c += dir * advance;
        remaining = dir * (len - advance);
        if (hit.point.y >= c.y + hs - 1e-4f) flags |= CollisionFlags::Above;
        Vector3 n = hit.normal;
        // The top edge of a step no higher than the step offset meets the round bottom with a slanted
        // normal, unlike the walkable top beyond it: the capsule rides up over the edge at any speed.
        const float foot = c.y - hs - r;
        bool stepEdge = false;
        if (n.y > kEdgeNormalY && hit.point.y <= foot + stepOffset_) {
            const Vector3 top = SurfaceNormal(hit, c);
            stepEdge = Walkable(top) && Vector3::Dot(top, n) < kSameSurfaceDot;
        }
        if (!Walkable(n) && !stepEdge) {
            // Walls stop the horizontal motion without lifting it.
            flags |= CollisionFlags::Sides;
            n.y = 0.0f;
            n = n.normalized();
            if (n.sqrMagnitude() == 0.0f) break;
        }
        if (stepEdge) {
            // Over the edge the motion keeps its horizontal part and rises as far as the edge asks.
            const Vector3 flat(remaining.x, 0.0f, remaining.z);
            const float most = std::max(0.0f, hit.point.y - foot) + kContactOffset;
            const float rise = Mathf::Clamp(-Vector3::Dot(flat, n) / n.y, 0.0f, most);
            remaining = flat + Vector3::up() * rise;
        } else {
            remaining = Vector3::ProjectOnPlane(remaining, n);
        }
        if (prevNormal.sqrMagnitude() > 0.0f && Vector3::Dot(remaining, prevNormal) < 0.0f) {
            // Into a corner: only the line where the two surfaces meet is left.
            Vector3 crease = Vector3::Cross(prevNormal, n);
            float cl = crease.magnitude();
            remaining = cl > 1e-6f ? crease / cl * Vector3::Dot(remaining, crease / cl) : Vector3::zero();
        }
        prevNormal = n;
    }
    return c;
}

Vector3 CharacterController::MoveVertical(Vector3 c, float distance, CollisionFlags& flags, bool& groundWalkable,
                                          float& groundY) const {
    PhysicsWorld& w = PhysicsWorld::Get();
    Vector3 centre;
    float hs, r;
    w.UprightGeometry(*this, centre, hs, r);
    const bool down = distance <= 0.0f;
    Vector3 remaining = Vector3::up() * distance;
    groundWalkable = false;
    for (int i = 0; i < kSlideIterations; ++i) {
        const float len = remaining.magnitude();
        const Vector3 dir = len > 1e-7f ? remaining / len : (down ? Vector3::down() : Vector3::up());
        RaycastHit hit;
        // Going down the capsule settles onto the ground, within the contact offset; it keeps the skin
        // width from what it meets on the way up.
        const float gap = dir.y < 0.0f ? kContactOffset : skinWidth_;
        const float probe = dir.y < 0.0f ? kGroundProbe : 0.0f;
        if (!w.CastSelf(*this, c, dir, len + gap + probe, hit)) {
            c += remaining;
            break;
        }
        const float advance = Mathf::Clamp(hit.distance - gap, 0.0f, len);
        c += dir * advance;
        remaining = dir * (len - advance);
        if (hit.point.y <= c.y - hs + 1e-4f) {
            if (Walkable(SurfaceNormal(hit, c))) {
                flags |= CollisionFlags::Below;
                groundWalkable = true;
                groundY = hit.point.y;
                break;
            }
            flags |= CollisionFlags::Sides; // too steep to stand on: slide off it
        } else if (hit.point.y >= c.y + hs - 1e-4f) {
            flags |= CollisionFlags::Above;
            break;
        } else {
            flags |= CollisionFlags::Sides;
        }
        remaining = Vector3::ProjectOnPlane(remaining, hit.normal);
        if (remaining.sqrMagnitude() < 1e-12f) break;
    }
    return c;
}

CollisionFlags CharacterController::Move(Vector3 motion) {
    if (!isActiveAndEnabled()) return CollisionFlags::None;
    PhysicsWorld& w = PhysicsWorld::Get();
    if (Physics::autoSyncTransforms()) Physics::SyncTransforms();
    else w.SyncCollider(*this);

    Vector3 start;
    float hs, r;
    w.UprightGeometry(*this, start, hs, r);
    Vector3 c = start;
    for (int i = 0; i < 4; ++i) {
        Vector3 push;
        if (!w.PenetrationPush(*this, c, push)) break;
        c += push + push.normalized() * 0.0001f;
    }

    CollisionFlags flags = CollisionFlags::None;
    bool walkable = false;
    float groundY = 0.0f;
    if (motion.y > 0.0f) c = MoveVertical(c, motion.y, flags, walkable, groundY);
    const Vector3 across(motion.x, 0.0f, motion.z);
    const float fall = std::max(0.0f, -motion.y);

    CollisionFlags acrossFlags = CollisionFlags::None;
    Vector3 plain = SlideHorizontal(c, across, acrossFlags);
    const bool blocked = HasFlag(acrossFlags, CollisionFlags::Sides);
    CollisionFlags plainFlags = flags | acrossFlags;
    plain = MoveVertical(plain, -fall, plainFlags, walkable, groundY);
    Vector3 end = plain;
    CollisionFlags endFlags = plainFlags;

    if (blocked && stepOffset_ > 0.0f && motion.y <= 0.0f) {
        // Something stood in the way: try it lifted by the step offset and set down again.
        const float startFoot = c.y - hs - r;
        RaycastHit ceiling;
        float lift = stepOffset_;
        if (w.CastSelf(*this, c, Vector3::up(), lift + skinWidth_, ceiling))
            lift = std::max(0.0f, ceiling.distance - skinWidth_);
        CollisionFlags f = flags;
        Vector3 s = SlideHorizontal(c + Vector3::up() * lift, across, f);
        bool landWalkable = false;
        float landY = 0.0f;
        s = MoveVertical(s, -(lift + fall), f, landWalkable, landY);
        const float climb = (s.y - hs - r) - startFoot;
        auto progress = [&](Vector3 p) { return Vector3::Dot(p - c, across); };
        if (climb > kClimbTolerance && climb <= stepOffset_ + kClimbTolerance && landWalkable &&
            progress(s) > progress(plain) + 1e-6f) {
            end = s;
            endFlags = f;
        }
    }
    c = end;
    flags = endFlags;

    const Vector3 delta = c - start;
    if (delta.sqrMagnitude() > 0.0f) {
        transform()->SetPosition(transform()->position() + delta);
        w.SyncCollider(*this);
    }
    const float dt = Time::deltaTime();
    velocity_ = dt > 0.0f ? delta / dt : Vector3::zero();
    flags_ = flags;
    return flags;
}

} // namespace jv
