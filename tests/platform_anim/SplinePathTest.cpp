#include <gtest/gtest.h>

#include "platform/path/SplinePath.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class SplinePathTest : public test::EngineTest {
protected:
    // A closed square loop of side 20 m at the origin, run counter-clockwise seen from above.
    SplinePath* Square(Vector3 at = {}) {
        auto* go = GameObject::Create("Path");
        go->transform()->SetPosition(at);
        auto* p = go->AddComponent<SplinePath>();
        p->SetKnots({{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}}, true);
        return p;
    }
};

TEST_F(SplinePathTest, StraightPathIsMeasuredAndEvaluatedByDistance) {
    auto* p = GameObject::Create("Line")->AddComponent<SplinePath>();
    p->SetKnots({{0, 0, 0}, {0, 0, 10}, {0, 0, 30}}, false);
    EXPECT_NEAR(p->length(), 30.0f, 1e-3f);
    struct Case {
        float d, z;
    };
    // Looped: past the end and below zero wrap around.
    for (Case c : {Case{0, 0}, Case{5, 5}, Case{25, 25}, Case{35, 5}, Case{-5, 25}, Case{30, 0}}) {
        EXPECT_NEAR(p->EvaluatePosition(c.d).z, c.z, 0.02f) << c.d;
        EXPECT_NEAR(p->EvaluatePosition(c.d).x, 0.0f, 1e-4f) << c.d;
    }
    EXPECT_EQ(p->EvaluateRotation(12.0f), Quaternion::identity());
    EXPECT_NEAR(p->GetClosestDistance({3, 1, 17}), 17.0f, 0.02f);
    EXPECT_NEAR(p->GetClosestDistance({0, 0, -8}), 0.0f, 1e-4f);  // before the start: the start
}

TEST_F(SplinePathTest, ClosedLoopPassesThroughItsKnotsAndFacesAlongThePath) {
    SplinePath* p = Square({100, 0, 50});
    const float len = p->length();
    // Through the corners, the sides bow outward a little: a bit longer than the 80 m outline.
    EXPECT_GT(len, 80.0f);
    EXPECT_LT(len, 88.0f);
    // Knots are on the curve, in world space.
    for (Vector3 k : {Vector3{120, 0, 50}, Vector3{120, 0, 70}, Vector3{100, 0, 70}}) {
        const float d = p->GetClosestDistance(k);
        EXPECT_LT(Vector3::Distance(p->EvaluatePosition(d), k), 0.02f);
    }
    EXPECT_LT(Vector3::Distance(p->EvaluatePosition(len), p->EvaluatePosition(0.0f)), 1e-3f);
    // Middle of the first side: facing +x; yaw only, up stays up.
    const Quaternion r = p->EvaluateRotation(len / 8.0f);
    EXPECT_GT((r * Vector3::forward()).x, 0.999f);
    EXPECT_NEAR((r * Vector3::up()).y, 1.0f, 1e-4f);
    // Middle of the third side: running the other way.
    EXPECT_LT((p->EvaluateRotation(len * 5.0f / 8.0f) * Vector3::forward()).x, -0.999f);
    // The closest distance finds the point beside a query point, and wraps with the loop.
    const float side = p->GetClosestDistance({110, 0, 45});
    EXPECT_NEAR(side, len / 8.0f, 0.05f);
    EXPECT_NEAR(p->EvaluatePosition(side).x, 110.0f, 0.05f);
    EXPECT_NEAR(p->Wrap(side + 3.0f * len), side, 1e-2f);
}

TEST_F(SplinePathTest, ChangedEventFollowsKnotEditsUntilTheHandleGoes) {
    SplinePath* p = Square();
    int calls = 0;
    float lengthSeen = 0.0f;
    Subscription sub = p->OnChanged([&] {
        ++calls;
        lengthSeen = p->length();  // the path is already rebuilt for the handler
    });
    p->SetKnot(2, {40, 0, 40});
    EXPECT_EQ(calls, 1);
    EXPECT_GT(lengthSeen, 80.0f);
    p->SetClosed(false);
    p->SetClosed(false);  // no change, no event
    p->AddKnot({0, 0, 60});
    EXPECT_EQ(calls, 3);
    p->SetKnot(99, {});  // out of range: ignored
    sub.Reset();
    p->SetKnots({{0, 0, 0}, {1, 0, 0}}, false);
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(p->length(), 1.0f, 1e-4f);
}

TEST_F(SplinePathTest, DegeneratePathsAnswerWithoutFailing) {
    auto* p = GameObject::Create("Empty")->AddComponent<SplinePath>();
    EXPECT_EQ(p->length(), 0.0f);
    EXPECT_EQ(p->EvaluatePosition(5.0f), Vector3::zero());
    EXPECT_EQ(p->GetClosestDistance({1, 2, 3}), 0.0f);
    p->SetKnots({{2, 0, 2}}, true);
    EXPECT_EQ(p->EvaluatePosition(3.0f), Vector3(2, 0, 2));
    p->SetKnots({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}}, false);  // a repeated knot
    EXPECT_NEAR(p->length(), 5.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(p->EvaluatePosition(2.0f).z));
    EXPECT_EQ(p->Wrap(Mathf::Infinity), 0.0f);
}

} // namespace
} // namespace jv
