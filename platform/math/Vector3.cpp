#include "platform/math/Vector3.h"

namespace jv {

namespace {

// Turns unit vector a by angle (radians) in the plane it shares with unit vector b, toward b.
// Opposite or equal vectors pick any plane through a.
Vector3 TurnToward(Vector3 a, Vector3 b, float angle) {
    Vector3 axis = Vector3::Cross(a, b);
    if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::AnyPerpendicular(a);
    else axis = axis.normalized();
    Vector3 side = Vector3::Cross(axis, a);  // unit, perpendicular to a, on b's side
    return a * std::cos(angle) + side * std::sin(angle);
}

float AngleBetweenUnit(Vector3 a, Vector3 b) {
    return std::acos(Mathf::Clamp(Vector3::Dot(a, b), -1.0f, 1.0f));
}

} // namespace

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
    float currentLength = current.magnitude();
    float targetLength = target.magnitude();
    // Without a direction on either side there is nothing to turn: move in a straight line.
    if (currentLength <= kEpsilon || targetLength <= kEpsilon)
        return MoveTowards(current, target, maxMagnitudeDelta);
    Vector3 from = current / currentLength;
    Vector3 to = target / targetLength;
    float angle = AngleBetweenUnit(from, to);
    float step = Mathf::Min(maxRadiansDelta, angle);
    step = Mathf::Max(step, angle - Mathf::PI);  // turning away stops at the opposite direction
    float length = Mathf::MoveTowards(currentLength, targetLength, maxMagnitudeDelta);
    if (step >= angle) return to * length;
    return TurnToward(from, to, step).normalized() * length;
}

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    float aLength = a.magnitude();
    float bLength = b.magnitude();
    if (aLength <= kEpsilon || bLength <= kEpsilon) return LerpUnclamped(a, b, t);
    Vector3 from = a / aLength;
    Vector3 to = b / bLength;
    float length = Mathf::LerpUnclamped(aLength, bLength, t);
    return TurnToward(from, to, AngleBetweenUnit(from, to) * t).normalized() * length;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float decay = Mathf::SmoothDampDecay(omega, deltaTime);
    Vector3 originalTarget = target;
    Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    target = current - change;
    Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vector3 output = target + (change + temp) * decay;
    // Past the target: stop on it.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = zero();
    }
    return output;
}

} // namespace jv
