/*
 * Checks vector arithmetic where it can go wrong: zero or tiny lengths, opposite directions and
 * steps larger than the distance left. Single operations are compared with exact or near values.
 * SmoothDamp runs over many frames and is checked at each one, because its velocity carries over
 * between calls.
 */
#include <gtest/gtest.h>

#include "Expect.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace jv {

TEST(Vector, NormalisingAndAnglesCopeWithTinyVectors) {
    EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
    // A length this small counts as zero, so normalising gives the zero vector and not an
    // arbitrary direction.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
    EXPECT_NEAR(Vector3(3, 4, 0).normalized().magnitude(), 1.0f, 1e-6f);
    // A zero vector has no direction, and the angle is then defined as 0.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1e-5f, 0, 0), Vector3(0, 1e-5f, 0)), 90.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::back()), 180.0f, 1e-4f);
    // Seen along the up axis of the left-handed frame, the turn from forward to right is positive.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-4f);
    // Approximate equality.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.0001f));
    EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
}

TEST(Vector, ProjectionsAndMoves) {
    // The length of the axis doesn't matter: projecting on (0, 5, 0) keeps just the y part. A zero
    // axis gives zero.
    ExpectNear(Vector3::Project({2, 3, 4}, {0, 5, 0}), {0, 3, 0});
    ExpectNear(Vector3::Project({2, 3, 4}, Vector3::zero()), Vector3::zero());
    ExpectNear(Vector3::ProjectOnPlane({2, 3, 4}, Vector3::up()), {2, 0, 4});
    ExpectNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});
    ExpectNear(Vector3::ClampMagnitude({0, 10, 0}, 2), {0, 2, 0});
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
    ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 2), {10, 0, 0});
}

TEST(Vector, SlerpAndRotateTowardsTurnAlongTheArc) {
    // Direction and length are interpolated separately: halfway is 45 degrees round, with length
    // (1 + 3) / 2 = 2.
    ExpectNear(Vector3::Slerp(Vector3::forward(), Vector3::right() * 3.0f, 0.5f),
               Vector3{1, 0, 1}.normalized() * 2.0f);
    // Opposite directions: any perpendicular half-way point, still unit length, no NaN.
    Vector3 half = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
    EXPECT_NEAR(half.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::forward()), 0.0f, 1e-4f);
    ExpectNear(Vector3::Slerp(Vector3::forward(), Vector3::back(), 1.0f), Vector3::back());

    float quarter = Mathf::PI / 4.0f;
    // The two limits are separate, radians for the turn and units for the length: 45 degrees
    // round, and the length grows from 1 to 2 on its way to 4.
    ExpectNear(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 4.0f, quarter, 1.0f),
               Vector3{1, 0, 1}.normalized() * 2.0f);
    // 10 radians is more than the quarter turn needed, so the turn stops at the target.
    ExpectNear(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), 10.0f, 0.0f), Vector3::right());
    // A negative limit turns away from the target, here 45 degrees to the left.
    ExpectNear(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), -quarter, 0.0f),
               Vector3{-1, 0, 1}.normalized());
    // Turning away stops facing directly away from the target.
    ExpectNear(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), -10.0f, 0.0f), Vector3::left());
}

TEST(Vector, SmoothDampReachesTheTargetWithoutOvershoot) {
    Vector3 target{3, -2, 5};
    Vector3 value, velocity;
    float previousDistance = Vector3::Distance(value, target);
    for (int i = 0; i < 400; ++i) {
        // The target is about 6.2 units away, so at 4 units per second the trip takes over 1.5 s;
        // 400 frames give more than 6 s.
        value = Vector3::SmoothDamp(value, target, velocity, 0.25f, 4.0f, 1.0f / 60.0f);
        float distance = Vector3::Distance(value, target);
        ASSERT_LE(distance, previousDistance + 1e-6f);
        // The rest of the way must still point along the target vector; a negative dot would mean
        // the value had gone past it.
        ASSERT_GT(Vector3::Dot(target - value, target) + 1e-6f, 0.0f) << "crossed the target";
        previousDistance = distance;
    }
    ExpectNear(value, target, 1e-3f);
}

} // namespace jv
