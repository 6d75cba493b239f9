#include <gtest/gtest.h>

#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "support/EngineFixture.h"
#include "world/humanoid/Humanoid.h"

namespace jv {
namespace {

using SkinnedBounds = test::EngineTest;

TEST_F(SkinnedBounds, BoundsAndBakedPoseStandOnTheModel) {
    GameObject* coach = BuildHumanoid(CoachModel(true));
    coach->transform()->SetPosition(Vector3(3, 0, 7));
    Frames(3);
    std::vector<SkinnedMeshRenderer*> bodies;
    coach->GetComponentsInChildren(bodies);
    ASSERT_FALSE(bodies.empty());
    for (SkinnedMeshRenderer* body : bodies) {
        const Bounds b = body->bounds();
        // Inside the figure's own space: from the feet to the top of the head, around its position.
        EXPECT_GE(b.min().y, -0.05f) << body->gameObject()->name();
        EXPECT_LE(b.max().y, 1.9f) << body->gameObject()->name();
        EXPECT_TRUE(b.Contains(Vector3(3, b.center.y, 7)) || b.size().x < 0.6f) << body->gameObject()->name();
    }
    // Baking twice into the same mesh gives the same pose (storage reused, nothing left over).
    SkinnedMeshRenderer* body = nullptr;
    for (SkinnedMeshRenderer* r : bodies)
        if (r->gameObject()->name() == "Sara_Body") body = r;
    ASSERT_NE(body, nullptr);
    Mesh* baked = Mesh::Create("Baked");
    body->BakeMesh(*baked);
    const std::vector<Vector3> first = baked->vertices();
    body->BakeMesh(*baked);
    ASSERT_EQ(baked->vertices().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(baked->vertices()[i], first[i]);
    EXPECT_GT(baked->bounds().max().y, 1.5f); // the skin reaches up to the face
}

} // namespace
} // namespace jv
