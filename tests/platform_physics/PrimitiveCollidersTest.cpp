/*
 * Checks that primitives come with a collider unless the caller declines it, and that rays find
 * those colliders where the primitives stand.
 */
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Primitives.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using PrimitiveColliders = test::EngineTest;

TEST_F(PrimitiveColliders, PrimitivesCollideUnlessAskedNotTo) {
    GameObject* cube = Primitives::Create(PrimitiveType::Cube);
    cube->transform()->SetPosition(Vector3(0, 0, 5));
    EXPECT_NE(cube->GetComponent<BoxCollider>(), nullptr);
    GameObject* plane = Primitives::Create(PrimitiveType::Plane);
    EXPECT_NE(plane->GetComponent<MeshCollider>(), nullptr);
    GameObject* bare = Primitives::Create(PrimitiveType::Sphere, false);
    EXPECT_EQ(bare->GetComponent<Collider>(), nullptr);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit, 100.0f));
    EXPECT_EQ(hit.collider->gameObject(), cube);
    // The cube's centre is at z = 5 and its half size is 0.5, so the near face is at 4.5. The
    // sphere at the origin has no collider and cannot get in the way.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Vector3(2, 3, 0), Vector3(0, -1, 0), hit, 100.0f));
    EXPECT_EQ(hit.collider->gameObject(), plane);
}

} // namespace
} // namespace jv
