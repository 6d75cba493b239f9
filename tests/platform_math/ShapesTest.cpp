/*
 * Checks rectangles, boxes, planes and rays with small numbers that can be followed by hand. Edge
 * cases matter most here: which borders count as inside, and what a ray reports when it starts
 * inside, points away or runs parallel. The box test changes one box step by step, so its later
 * checks depend on the earlier growth.
 */
#include <gtest/gtest.h>

#include "Expect.h"
#include "platform/math/Bounds.h"
#include "platform/math/Plane.h"
#include "platform/math/Rect.h"

namespace jv {

TEST(Shapes, RectContainsAndOverlaps) {
    Rect r = Rect::MinMaxRect(1, 2, 5, 4);
    EXPECT_EQ(r.width, 4.0f);
    EXPECT_EQ(r.center(), Vector2(3, 3));
    // The minimum edges belong to the rectangle and the maximum edges don't, so neighbouring
    // rectangles share no point.
    EXPECT_TRUE(r.Contains({1, 2}));
    EXPECT_FALSE(r.Contains({5, 3}));
    EXPECT_FALSE(r.Contains({0.9f, 3}));
    EXPECT_TRUE(r.Overlaps(Rect(4, 3, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(5, 2, 1, 1)));  // touching edges only
}

TEST(Shapes, BoundsGrowAndMeasure) {
    // The arguments are centre and full size, so the box runs from -1 to 1 until the new point
    // moves its x maximum to 3.
    Bounds b({0, 0, 0}, {2, 2, 2});
    b.Encapsulate(Vector3{3, 0, 0});
    ExpectNear(b.min(), {-1, -1, -1});
    ExpectNear(b.max(), {3, 1, 1});
    // Expand adds to the full size, 1 on each side, so the box now runs from (-2, -2, -2) to (4,
    // 2, 2).
    b.Expand(2.0f);
    ExpectNear(b.size(), {6, 4, 4});
    // Unlike Rect, the maximum corner is inside.
    EXPECT_TRUE(b.Contains({4, 2, 2}));
    EXPECT_FALSE(b.Contains({4, 2, 2.1f}));
    ExpectNear(b.ClosestPoint({10, 0, -10}), {4, 0, -2});
    EXPECT_NEAR(b.SqrDistance({6, 0, 0}), 4.0f, 1e-5f);
    // The other box starts at x = 4, so touching faces count as an intersection.
    EXPECT_TRUE(b.Intersects(Bounds({5, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(b.Intersects(Bounds({6, 0, 0}, {1, 1, 1})));
}

TEST(Shapes, RaysAgainstBoxesAndPlanes) {
    Bounds box({0, 0, 5}, {2, 2, 2});
    struct Case { Vector3 origin, direction; bool hit; float distance; };
    // The box spans z 4 to 6 and -1 to 1 in x and y. A ray starting inside hits at distance 0.
    for (Case c : {Case{{0, 0, 0}, {0, 0, 1}, true, 4}, {{0, 0, 10}, {0, 0, -1}, true, 4},
                   {{0, 0, 0}, {0, 0, -1}, false, 0}, {{0, 2, 0}, {0, 0, 1}, false, 0},
                   {{0, 0.5f, 5}, {1, 0, 0}, true, 0}, {{-3, 0, 5}, {1, 0, 0}, true, 2}}) {
        float distance = -1.0f;
        EXPECT_EQ(box.IntersectRay(Ray(c.origin, c.direction), distance), c.hit);
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-5f);
        }
    }
    // The normal is given with length 3 but distances come out in plain units: from y = 4 to the
    // plane at y = 1 is 3, not 9.
    Plane floor(Vector3::up() * 3.0f, Vector3{0, 1, 0});
    EXPECT_NEAR(floor.GetDistanceToPoint({5, 4, 5}), 3.0f, 1e-6f);
    float enter = 0.0f;
    Ray down({0, 5, 0}, {0, -2, 0});
    EXPECT_TRUE(floor.Raycast(down, enter));
    // The distance is 5 - 1 = 4 although the direction was given with length 2, so it doesn't
    // count in multiples of that vector.
    EXPECT_NEAR(enter, 4.0f, 1e-5f);
    ExpectNear(down.GetPoint(enter), {0, 1, 0});
    EXPECT_FALSE(floor.Raycast(Ray({0, 5, 0}, {0, 1, 0}), enter));
    EXPECT_FALSE(floor.Raycast(Ray({0, 5, 0}, {1, 0, 0}), enter));
}

} // namespace jv
