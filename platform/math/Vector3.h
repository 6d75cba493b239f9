/*
 * Three-float value type with its arithmetic, shared by the geometry code. Short operations are
 * constexpr or inline here, while turning, spherical interpolation and damping live in Vector3.cpp
 * and call back into these. Lengths all go through sqrMagnitude(), and several tests compare
 * squares to avoid a square root. Vectors too short to have a direction give a defined result,
 * mostly zero, instead of a division by zero; the plain division operators have no such guard.
 */
#pragma once

#include "platform/math/Mathf.h"
#include "platform/math/Vector2.h"

namespace jv {

// Left-handed: x right, y up, z forward; metres.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Length at or below which a vector counts as having no direction: normalized() returns zero
    // for it, and RotateTowards and SlerpUnclamped fall back to straight-line motion.
    static constexpr float kEpsilon = 0.00001f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
    explicit constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    // Index 0 is x, 1 is y and every other value selects z; there is no range check.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // The result has length 1 or is exactly zero, so callers can test for zero to find out that
    // there was no direction.
    Vector3 normalized() const {
        float m = magnitude();
        return m > kEpsilon ? Vector3{x / m, y / m, z / m} : zero();
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Swapping the arguments flips the sign. Cross(right(), up()) is forward(). Parallel vectors
    // give zero, so check the length before using the result as an axis.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b);
    // t outside 0..1 extrapolates: from x 2 to x 6, t 1.5 gives 8.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Works per component, so the result may equal neither input: (1, 5, 0) and (3, 2, 0) give (1,
    // 2, 0).
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    static Vector3 Reflect(Vector3 inDirection, Vector3 normal);
    // Unsigned angle in degrees, 0..180; 0 when either vector is too short to have a direction.
    static float Angle(Vector3 from, Vector3 to);
    // Angle signed by which side of axis the turn from -> to lies on.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    // Turns current toward target by at most maxRadiansDelta and changes its length by at most
    // maxMagnitudeDelta. A negative angle turns away (never past the opposite direction).
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
    // Direction turns along the great circle, length is interpolated linearly.
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
    static Vector3 Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // velocity is state carried between calls: keep one variable per damped value and pass it back
    // each time. maxSpeed works by limiting the remaining distance to maxSpeed * smoothTime. A
    // deltaTime that is not positive returns current and leaves velocity alone; passing the target
    // lands on it and zeroes velocity.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    // Any unit vector perpendicular to v (v need not be normalised, must not be zero).
    static Vector3 AnyPerpendicular(Vector3 v);
};

// Defined here because the body needs the complete Vector3.
constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Component by component, neither a dot nor a cross product.
constexpr Vector3 operator*(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vector3 operator/(Vector3 a, Vector3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
constexpr Vector3 operator*(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
constexpr Vector3 operator/(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
constexpr Vector3& operator+=(Vector3& a, Vector3 b) { return a = a + b; }
constexpr Vector3& operator-=(Vector3& a, Vector3 b) { return a = a - b; }
constexpr Vector3& operator*=(Vector3& a, float d) { return a = a * d; }
constexpr Vector3& operator/=(Vector3& a, float d) { return a = a / d; }
// Approximate: closer than 1e-5.
constexpr bool operator==(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }
// Because equality has a tolerance it does not chain: x values 0, 0.8e-5 and 1.6e-5 are equal
// pairwise in sequence, yet the first and last differ.
constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

inline float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

inline Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 to = target - current;
    float sqr = to.sqrMagnitude();
    // The zero test protects the division below. The sign is tested before squaring, since -3
    // squared would pass for a reach of 3; a negative delta is meant to move away. From x 0 to x
    // 10, delta 3 gives 3, -3 gives -3 and 12 gives the target itself.
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + to / std::sqrt(sqr) * maxDistanceDelta;
}

inline Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    // (3, 4, 0) limited to 2.5 compares 25 with 6.25 and becomes (1.5, 2, 0).
    return v.sqrMagnitude() > maxLength * maxLength ? v.normalized() * maxLength : v;
}

inline Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0) is 6
    // / 4 = 1.5 times the normal, (3, 0, 0). A zero normal gives zero, which makes ProjectOnPlane
    // return v unchanged.
    float sqr = Dot(onNormal, onNormal);
    if (sqr < 1e-30f) return zero();
    return onNormal * (Dot(v, onNormal) / sqr);
}

inline Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

inline Vector3 Vector3::Reflect(Vector3 inDirection, Vector3 normal) {
    // normal must have unit length, as it is not normalised here. Its sign does not matter because
    // it enters twice: (1, -1, 0) off up() or down() gives (1, 1, 0).
    return inDirection - 2.0f * Dot(normal, inDirection) * normal;
}

inline float Vector3::Angle(Vector3 from, Vector3 to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would return NaN, hence the clamp.
    return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

inline float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    // Forward to right about up() is +90, since their cross product is up(); swapping the two
    // gives -90.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

inline Vector3 Vector3::AnyPerpendicular(Vector3 v) {
    // Cross with the world axis least aligned with v, so the result never degenerates.
    Vector3 n = v.normalized();
    // Below 0.9 the cross product with right() is at least about 0.43 long; otherwise y is at most
    // about 0.44 and up() is far enough from parallel. Either way normalized() has a usable
    // length.
    Vector3 other = Mathf::Abs(n.x) < 0.9f ? right() : up();
    return Cross(n, other).normalized();
}

} // namespace jv
