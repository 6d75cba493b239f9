/*
 * Checks rotations mostly by what they do to vectors, since one rotation can be written in several
 * ways. Angles that aren't unique and quaternions of opposite sign are compared through
 * ExpectSameRotation, and turned vectors through ExpectNear. The tests go from building a rotation
 * and reading it back to aiming, then to interpolation, whose results are checked against Euler
 * rotations.
 */
#include <gtest/gtest.h>

#include "Expect.h"
#include "platform/math/Quaternion.h"

namespace jv {

TEST(Quaternion, EulerTurnsInTheLeftHandedFrame) {
    struct Case { Vector3 euler, in, out; };
    const Vector3 f = Vector3::forward(), u = Vector3::up(), r = Vector3::right();
    // Order shows in {90, 90, 0}: the pitch takes up to forward, then the yaw takes forward to
    // right. With yaw first, up would stay put and end at forward.
    for (Case c : {Case{{0, 90, 0}, f, r}, {{0, -90, 0}, f, -r}, {{90, 0, 0}, f, -u}, {{-90, 0, 0}, f, u},
                   {{0, 0, 90}, r, u}, {{0, 180, 0}, r, -r},
                   // z applies first, then x, then y: roll the right axis up, then yaw it round.
                   {{0, 90, 90}, r, u}, {{90, 90, 0}, u, r}, {{0, 90, 90}, u, f}}) {
        ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out);
    }
    Quaternion q = Quaternion::Euler(10, 20, 30);
    // The product applies from right to left, so the 30 degree roll acts first and the 20 degree
    // yaw last.
    ExpectSameRotation(q, Quaternion::AngleAxis(20, u) * Quaternion::AngleAxis(10, r) * Quaternion::AngleAxis(30, f));
}

TEST(Quaternion, EulerAnglesReadBackInZeroTo360) {
    struct Case { Vector3 in, out; };
    // Each angle comes back wrapped into one turn: -30 as 330, 400 as 40, and -170 as 190.
    for (Case c : {Case{{-30, 0, 0}, {330, 0, 0}}, {{10, 20, 30}, {10, 20, 30}}, {{0, -90, 0}, {0, 270, 0}},
                   {{0, 0, -45}, {0, 0, 315}}, {{45, 400, 10}, {45, 40, 10}}, {{0, 0, 0}, {0, 0, 0}},
                   {{-80, 190, -170}, {280, 190, 190}}}) {
        ExpectNear(Quaternion::Euler(c.in).eulerAngles(), c.out, 2e-3f);
    }
    // Straight up or down: the read-back angles must describe the same rotation.
    for (Vector3 e : {Vector3{90, 30, 0}, Vector3{-90, 0, 40}, Vector3{90, 10, 20}}) {
        // At a pitch of 90 or -90, yaw and roll turn about the same line, so many pairs fit and
        // the angles themselves can't be compared.
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        ExpectSameRotation(Quaternion::Euler(back), Quaternion::Euler(e));
    }
}

TEST(Quaternion, LookRotationFacesForwardWithUpAbove) {
    struct Case { Vector3 forward, up; };
    // Forward need not have unit length, and up need not be perpendicular to it.
    for (Case c : {Case{{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}},
                   {{1, 1, 1}, {0, 1, 0}}, {{0.3f, -0.2f, 0.9f}, {0.1f, 1, 0}}}) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        ExpectNear(q * Vector3::forward(), c.forward.normalized());
        Vector3 up = q * Vector3::up();
        EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0.0f, 1e-4f);
        // The resulting up is perpendicular to forward, so it may lean away from the requested up
        // but must stay on its side.
        EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);
        // In this left-handed frame, up cross forward gives right.
        ExpectNear(q * Vector3::right(), Vector3::Cross(c.up, c.forward).normalized());
    }
    ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
    // A zero forward has no direction to face and gives no rotation.
    ExpectSameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    // Forward along up has no unique roll but must still point forward that way.
    for (Vector3 f : {Vector3::up(), Vector3::down(), Vector3{0, 5, 0}}) {
        Quaternion q = Quaternion::LookRotation(f);
        // The dot of a quaternion with itself is its squared length, so this checks that the
        // result is still normalised.
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-4f);
        ExpectNear(q * Vector3::forward(), f.normalized());
    }
}

TEST(Quaternion, FromToAngleAxisAndInverse) {
    // Two of the pairs are exactly opposite, where the turn axis isn't unique, and one pair is
    // equal, where there is no turn. Lengths may differ, since only direction counts.
    for (auto [from, to] : {std::pair{Vector3{1, 0, 0}, Vector3{0, 0, 1}}, {Vector3{0, 0, 1}, Vector3{0, 0, -1}},
                            {Vector3{1, 2, 3}, Vector3{1, 2, 3}}, {Vector3{0, 3, 0}, Vector3{0, -1, 0}}}) {
        ExpectNear(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized());
    }
    Quaternion q = Quaternion::AngleAxis(70, Vector3{1, 1, 0});
    float angle;
    Vector3 axis;
    q.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70.0f, 1e-3f);
    // The axis was given with length sqrt(2) and comes back with length 1.
    ExpectNear(axis, Vector3{1, 1, 0}.normalized());
    ExpectSameRotation(Quaternion::Inverse(q) * q, Quaternion::identity());
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion::identity()), 70.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion{-q.x, -q.y, -q.z, -q.w}), 0.0f, 1e-3f);
}

TEST(Quaternion, SlerpTakesTheShortPathAndSurvivesEdgeCases) {
    Quaternion a = Quaternion::Euler(0, 10, 0);
    Quaternion b = Quaternion::Euler(0, 100, 0);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 55, 0));
    // The factor is clamped to 1, so 2 stops at b instead of turning past it.
    ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b);
    // The same rotation written with the opposite sign: no turn at all, not a full circle.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 55, 0));
    ExpectSameRotation(Quaternion::Slerp(b, negB, 0.5f), b);
    ExpectSameRotation(Quaternion::Slerp(a, a, 0.3f), a);
    // Halfway, Lerp meets Slerp by symmetry. The plain average would have length cos(22.5
    // degrees), about 0.92, so the check also needs a normalised result.
    ExpectSameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 55, 0));
    // Half a turn apart: either way round is shortest, but it must be a quarter turn about y.
    Quaternion halfTurn = Quaternion::Euler(0, 180, 0);
    Quaternion mid = Quaternion::Slerp(Quaternion::identity(), halfTurn, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(mid, Quaternion::identity()), 90.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(mid, halfTurn), 90.0f, 1e-2f);
    // Up staying up shows that the turn is about y; the two angles alone would allow other axes.
    EXPECT_NEAR((mid * Vector3::up()).y, 1.0f, 1e-4f);
    // 30 of the 90 degrees are used, from 10 to 40; the larger limit below stops at b.
    ExpectSameRotation(Quaternion::RotateTowards(a, b, 30.0f), Quaternion::Euler(0, 40, 0));
    ExpectSameRotation(Quaternion::RotateTowards(a, b, 300.0f), b);
}

} // namespace jv
