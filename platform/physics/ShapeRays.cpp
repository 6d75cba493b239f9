// The closed-form rays of the simple shapes.
#include "platform/physics/ShapeRays.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"

namespace jv::physics_detail {

// Solves the quadratic with its leading term taken as 1, so d must be a unit vector. From o =
// (0,0,-3) along +z with r = 1: c = 8, b = -3, disc = 1, t = 2. A start inside misses, and t may
// be written even on a miss.
bool RaySphereLocal(Vector3 o, Vector3 d, float r, float maxT, float& t, Vector3& n) {
    float c = Vector3::Dot(o, o) - r * r;
    if (c < 0.0f) return false;
    float b = Vector3::Dot(o, d);
    if (b > 0.0f) return false;
    float disc = b * b - c;
    if (disc < 0.0f) return false;
    // Rounding can put a start on the surface slightly below zero.
    t = std::max(0.0f, -b - std::sqrt(disc));
    if (t > maxT) return false;
    n = (o + d * t).normalized();
    return true;
}

bool RayBoxLocal(Vector3 o, Vector3 d, Vector3 h, float maxT, float& t, Vector3& n) {
    if (std::fabs(o.x) < h.x && std::fabs(o.y) < h.y && std::fabs(o.z) < h.z) return false;
    float tNear = -Mathf::Infinity, tFar = Mathf::Infinity;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this slab: dividing would blow up, and the slab either excludes the ray or
        // sets no limit.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        float s = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        // The box is entered at the latest of the three slab entries, and that axis gives the
        // normal.
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear < 0.0f || tNear > maxT) return false;
    t = tNear;
    n = Vector3::zero();
    n[axis] = sign;
    return true;
}

bool RayCapsuleLocal(Vector3 o, Vector3 d, int axis, float hs, float r, float maxT, float& t, Vector3& n) {
    Vector3 a = AxisVector(axis);
    float oa = o[axis];
    // Starting inside is a miss, measured from the nearest point of the core segment.
    if ((o - a * Mathf::Clamp(oa, -hs, hs)).sqrMagnitude() < r * r) return false;
    float best = Mathf::Infinity;
    Vector3 op = o, dp = d;
    op[axis] = 0.0f;
    dp[axis] = 0.0f;
    float A = Vector3::Dot(dp, dp);
    // Along the axis there is no side to hit, leaving the end spheres. Otherwise dp is shorter
    // than d, so A stays in the formula.
    if (A > 1e-12f) {
        float B = Vector3::Dot(op, dp), C = Vector3::Dot(op, op) - r * r;
        float disc = B * B - A * C;
        if (disc >= 0.0f) {
            float tc = (-B - std::sqrt(disc)) / A;
            // The side counts only between the sphere centres; past them the caps decide.
            if (tc >= 0.0f && std::fabs(oa + d[axis] * tc) <= hs) {
                best = tc;
                n = (op + dp * tc).normalized();
            }
        }
    }
    for (float s : {-hs, hs}) {
        float tc;
        Vector3 nc;
        if (RaySphereLocal(o - a * s, d, r, maxT, tc, nc) && tc < best) {
            best = tc;
            n = nc;
        }
    }
    if (best > maxT) return false;
    t = best;
    return true;
}

Vector3 ClosestOnCapsuleLocal(Vector3 p, int axis, float hs, float r) {
    Vector3 q = AxisVector(axis) * Mathf::Clamp(p[axis], -hs, hs);
    Vector3 d = p - q;
    float l = d.magnitude();
    // A point inside comes back unchanged, which also keeps l from being zero in the division.
    return l <= r ? p : q + d / l * r;
}

} // namespace jv::physics_detail
