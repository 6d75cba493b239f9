/*
 * Converts rotations between quaternions, axis and angle, Euler angles and direction pairs, and
 * blends between them. Euler composes three AngleAxis turns, and eulerAngles undoes that order
 * through matrix entries. LookRotation builds a basis and hands it to FromBasis, or falls back to
 * FromToRotation when up gives no help. Most results pass through Normalize, which keeps rounding
 * drift from building up and turns a degenerate input into identity.
 */
#include "platform/math/Quaternion.h"

namespace jv {

namespace {

// Angles read back lie in [0, 360).
float WrapDegrees(float deg) {
    float r = Mathf::Repeat(deg, 360.0f);
    // Repeat can return exactly 360: a tiny negative angle plus 360 rounds up to it. Folding that
    // to 0 keeps the range half open.
    return r >= 360.0f ? 0.0f : r;
}

// Rotation from an orthonormal basis given as the columns of a 3x3 matrix.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    float m00 = right.x, m10 = right.y, m20 = right.z;
    float m01 = up.x, m11 = up.y, m21 = up.z;
    float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // For a rotation the trace is 4w² - 1, so s is 4w here, and 4x, 4y or 4z in the other
    // branches. Picking a large component as divisor keeps s well away from zero. The identity has
    // trace 3, so s = 4 and w = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

} // namespace

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0.0f) return identity();
    float half = angleDeg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Quaternion q = normalized();
    float w = Mathf::Clamp(q.w, -1.0f, 1.0f);
    // A negative w gives an angle above 180: w = -0.5 reads back as 240 degrees.
    angleDeg = 2.0f * std::acos(w) * Mathf::Rad2Deg;
    float s = std::sqrt(1.0f - w * w);
    // s is the sine of the half angle. Near zero the axis cannot be recovered, and a full turn (w
    // near -1) is reported as 0 because it is the same orientation.
    if (s < 1e-6f) {
        axis = Vector3::right();
        angleDeg = 0.0f;
        return;
    }
    axis = Vector3{q.x / s, q.y / s, q.z / s};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) * AngleAxis(zDeg, Vector3::forward());
}

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // Rotation matrix entries; for R = Ry * Rx * Rz the middle row is (cx sz, cx cz, -sx),
    // the last column's x and z are (sy cx, cy cx).
    float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    // The root is never negative, so x is always read within -90..90 before wrapping. The result
    // can therefore differ from the angles put in: Euler(120, 0, 0) reads back as about (60, 180,
    // 180), the same orientation.
    float cosX = std::sqrt(m10 * m10 + m11 * m11);
    float ex = std::atan2(-m12, cosX);
    float ey, ez;
    if (cosX > 1e-4f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: y and z turn about the same axis, give it all to y.
        float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        float m20 = 2.0f * (q.x * q.z - q.w * q.y);
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg), WrapDegrees(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 right = Vector3::Cross(up, f);
    // With up along f there is no sideways direction to take from the cross product, so the roll
    // is left to the shortest turn.
    if (right.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), f);
    right = right.normalized();
    // The up column is recomputed from f and right, because the up passed in need not be
    // perpendicular to f. FromBasis needs an orthonormal basis.
    return FromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return identity();
    // For opposite directions the cross product vanishes, but a half turn about any perpendicular
    // axis does the job.
    if (d <= -1.0f + 1e-6f) return AngleAxis(180.0f, Vector3::AnyPerpendicular(a));
    Vector3 c = Vector3::Cross(a, b);
    // The cross product and 1 + d are the half-angle sine and cosine parts times a common factor,
    // which Normalize removes without trigonometry. At 90 degrees w is 1 / sqrt(2).
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Inverse(Quaternion q) {
    // Dividing by the squared length makes this a true inverse for non-unit input too; for a unit
    // quaternion it is just the conjugate.
    float n = Dot(q, q);
    if (n < 1e-30f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // Abs makes q and -q count as the same orientation, which also caps the angle at 180.
    float d = Mathf::Min(Mathf::Abs(Dot(a.normalized(), b.normalized())), 1.0f);
    // Differences below about 0.16 degrees snap to 0, and RotateTowards then returns its target
    // outright instead of dividing by the angle.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(Quaternion q) {
    float n = std::sqrt(Dot(q, q));
    if (n < 1e-20f) return identity();
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    // Flipping the sign of b keeps the blend on the short arc.
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = a.normalized();
    b = b.normalized();
    float d = Dot(a, b);
    if (d < 0.0f) {  // q and -q are the same rotation: take the short way
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f) return LerpUnclamped(a, b, t);  // nearly equal: sin(theta) would divide by ~0
    float theta = std::acos(d);
    float s = std::sin(theta);
    // Weights that keep the angular speed constant in t. With theta 90 degrees and t = 0.5 both
    // are about 0.707.
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // Turns the step into a fraction of the whole angle: 30 of 90 degrees gives t = 1/3. The cap
    // at 1 prevents overshoot, while a negative step turns away from the target.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

} // namespace jv
