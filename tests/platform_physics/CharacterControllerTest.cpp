#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/MeshCollider.h"
#include "StreetFixture.h"

namespace jv::test {
namespace {

using CharacterControllerTest = StreetTest;

// The capsule rests on a surface within its contact offset.
void ExpectRestingOn(const CharacterController* cc, float surfaceY) {
    float gap = cc->transform()->position().y - surfaceY;
    EXPECT_GE(gap, -1e-3f);
    EXPECT_LE(gap, CharacterController::kContactOffset + 1e-3f);
}

TEST_F(CharacterControllerTest, WalksAlongAWallWithoutEnteringIt) {
    CharacterController* cc = Runner({0, 0, -5});
    Walk(cc, {3, 0, 3}, 72); // diagonally into building A's face at x = 1
    Vector3 p = Feet(cc);
    EXPECT_LE(p.x + cc->radius(), 1.0f + 1e-3f);
    EXPECT_GT(p.x + cc->radius(), 1.0f - cc->skinWidth() - 0.01f); // it reached the wall...
    EXPECT_GT(p.z, -5.0f + 2.5f);                                 // ...and slid along it
    EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
    EXPECT_TRUE(cc->isGrounded());
    ExpectRestingOn(cc, 0.0f);
}

TEST_F(CharacterControllerTest, ClimbsTheKerbButStopsAtAHigherStep) {
    CharacterController* cc = Runner({0, 0, 8});
    Walk(cc, {0, 0, 3}, 72 * 2); // across the kerb at z = 10
    EXPECT_GT(Feet(cc).z, 12.0f);
    ExpectRestingOn(cc, 0.15f);
    EXPECT_TRUE(cc->isGrounded());

    CharacterController* other = Runner({3, 0, -6}); // well away from the first
    other->transform()->SetPosition({0, 0, -6});
    Walk(other, {0, 0, -3}, 72 * 2); // into the 0.5 m step whose face is at z = -9
    EXPECT_NEAR(Feet(other).z, -9.0f + other->radius() + other->skinWidth(), 0.02f);
    ExpectRestingOn(other, 0.0f);
    EXPECT_TRUE(HasFlag(other->collisionFlags(), CollisionFlags::Sides));
}

TEST_F(CharacterControllerTest, FallsToTheGroundAndReportsGroundedOnBoxAndMesh) {
    for (bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh ground" : "box ground");
        road->SetEnabled(!mesh);
        if (mesh) {
            auto* floor = GameObject::Create("Floor")->AddComponent<MeshCollider>();
            floor->SetMesh({{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}}, {0, 1, 2, 0, 2, 3});
        }
        CharacterController* cc = Runner({0, 3, -3});
        cc->Move(Vector3::zero());
        EXPECT_FALSE(cc->isGrounded());
        Vector3 v;
        for (int i = 0; i < 144; ++i) { // two seconds of free fall and rest
            engine->Step(1.0f / 72.0f);
            v += Physics::gravity() / 72.0f;
            if (HasFlag(cc->Move(v / 72.0f), CollisionFlags::Below)) v = Vector3::zero();
        }
        EXPECT_TRUE(cc->isGrounded());
        ExpectRestingOn(cc, 0.0f);

        // Lowering the centre sinks the capsule into the ground; a zero move pushes it out again.
        cc->SetCenter({0, 0.5f, 0});
        cc->Move(Vector3::zero());
        EXPECT_GE(Feet(cc).y + 0.5f - 0.9f, -1e-3f);
        EXPECT_TRUE(cc->isGrounded());
        Object::DestroyImmediate(cc->gameObject());
    }
}

TEST_F(CharacterControllerTest, IgnoredPairsAndLayersLetTheCapsulePass) {
    struct Case {
        const char* name;
        bool pair;
    };
    for (Case c : {Case{"pair", true}, Case{"layers", false}}) {
        SCOPED_TRACE(c.name);
        CharacterController* cc = Runner({0, 0, -2});
        if (c.pair) Physics::IgnoreCollision(cc, bldgA);
        else Physics::IgnoreLayerCollision(kPlayer, kBuildings);
        EXPECT_TRUE(c.pair ? Physics::GetIgnoreCollision(bldgA, cc) : Physics::GetIgnoreLayerCollision(kBuildings, kPlayer));
        Walk(cc, {3, 0, 0}, 72);
        EXPECT_GT(Feet(cc).x, 2.5f); // inside building A
        Physics::IgnoreLayerCollision(kPlayer, kBuildings, false);
        Object::DestroyImmediate(cc->gameObject());
    }
}

TEST_F(CharacterControllerTest, ASqueezedCapsuleMovesOutOfWhatItOverlapsButNotDeeperIn) {
    // Two posts 0.5 m apart hold a 0.7 m capsule: the pushes out of them cancel, so it stays in both.
    Box("Post_W", {-0.6f, 1.0f, -5.0f}, {0.7f, 2.0f, 0.2f});
    Box("Post_E", {0.6f, 1.0f, -5.0f}, {0.7f, 2.0f, 0.2f});
    for (float dx : {1.0f, -1.0f}) {
        SCOPED_TRACE(dx);
        CharacterController* cc = Runner({0, 0, -5});
        cc->Move({dx, 0, 0});
        EXPECT_LT(std::fabs(Feet(cc).x), 0.1f); // not through the post
        cc->Move({0, 0, 1});                    // out along the posts' faces
        EXPECT_NEAR(Feet(cc).z, -4.0f, 0.01f);
        Object::DestroyImmediate(cc->gameObject());
    }
}

TEST_F(CharacterControllerTest, ADisabledCapsuleDoesNotMove) {
    CharacterController* cc = Runner({0, 0, -3});
    cc->SetEnabled(false);
    EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(Feet(cc), Vector3(0, 0, -3));
}

} // namespace
} // namespace jv::test
