// Counts heap blocks taken while the queries run in steady state (the world built and warmed up).
#include <gtest/gtest.h>

#include <array>

#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "StreetFixture.h"
#include "support/AllocationCounter.h"

namespace jv::test {
namespace {

using AllocationTest = StreetTest;

// Builds the scene, runs 50 frames so that buffers can reach their working size, then compares the
// counters before and after 200 more frames.
TEST_F(AllocationTest, QueriesAndCapsuleMovesAllocateNothingInSteadyState) {
    // Without counting, a difference of zero would prove nothing, so the test is skipped and not
    // passed.
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    alloc_count::counting = false;
    auto* floor = GameObject::Create("Floor")->AddComponent<MeshCollider>();
    floor->transform()->SetPosition({0, 0.001f, -20});
    // Two triangles share the diagonal from corner 0 to corner 2, both wound so that the floor
    // faces up.
    floor->SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    CharacterController* cc = Runner({0, 0, -3});
    // The result arrays live outside the frame function and are reused, as the NonAlloc queries
    // write into storage that the caller provides.
    std::array<RaycastHit, 8> hits;
    std::array<Collider*, 8> cols;
    auto frame = [&](int i) {
        // The offset runs through seven values from 0 to 0.6, so the warm-up has already met each
        // query position that is counted later.
        const float s = static_cast<float>(i % 7) * 0.1f;
        RaycastHit hit;
        Physics::Raycast({s, 1, 0}, Vector3::right(), hit, 50.0f);
        Physics::RaycastNonAlloc({7, 5, s}, Vector3::down(), hits, 10.0f);
        Physics::Linecast({0, 1, 0}, {8, 1, 0});
        Physics::SphereCastNonAlloc({0, 1, s}, 0.3f, Vector3::right(), hits, 50.0f);
        Physics::CapsuleCastNonAlloc({0, 0.5f, s}, {0, 1.6f, s}, 0.3f, Vector3::right(), hits, 50.0f);
        Physics::OverlapSphereNonAlloc({1, 1, s}, 2.0f, cols);
        Physics::OverlapCapsuleNonAlloc({1, 0.5f, s}, {1, 1.6f, s}, 0.5f, cols);
        // This box and the sphere below are placed at the Floor mesh near z = -20, so triangle
        // shapes are queried as well.
        Physics::OverlapBoxNonAlloc({0, 0, -20 + s}, {1, 1, 1}, cols);
        Physics::CheckSphere({0, 0.2f, -20 + s}, 0.5f);
        Vector3 dir;
        float depth;
        // Both poses are passed in, so the pair can be tested at a place where the controller
        // isn't standing.
        Physics::ComputePenetration(cc, {0.8f, 0, s}, Quaternion::identity(), bldgA, bldgA->transform()->position(),
                                    Quaternion::identity(), dir, depth);
        // Dividing by 72 turns units per second into one frame's movement. The sideways part flips
        // each frame, while z adds up to at most about 1.7 m over the 250 frames.
        cc->Move((Vector3(i % 2 ? 1.0f : -1.0f, 0, 0.5f) + Physics::gravity()) / 72.0f);
        // The frame itself (the engine's own work, the physics step and contacts) runs uncounted.
        const bool counting = alloc_count::counting.exchange(false);
        engine->Step(1.0f / 72.0f);
        alloc_count::counting = counting;
    };
    for (int i = 0; i < 50; ++i) frame(i);
    // The physics library has a counter of its own, so it is compared separately.
    const uint64_t libBefore = PhysicsWorld::LibraryAllocations();
    const long before = alloc_count::Allocations();
    alloc_count::counting = true;
    for (int i = 0; i < 200; ++i) frame(i);
    // Counting stops before the checks, so that the test framework's own work isn't included.
    alloc_count::counting = false;
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
    EXPECT_EQ(PhysicsWorld::LibraryAllocations() - libBefore, 0u);
}

// A pooled citizen comes back at another scale each time: its shapes are remade in place, and still answer
// at the new size.
TEST_F(AllocationTest, ShapesFollowAScaleChangeWithoutAllocating) {
    auto* citizen = GameObject::Create("Citizen");
    citizen->transform()->SetPosition({-10, 0, -10});
    auto* body = citizen->AddComponent<CapsuleCollider>();
    body->SetRadius(0.3f);
    body->SetHeight(1.8f);
    // Centre 0.9 and height 1.8 put the feet at the object's origin, so sizes measured from the
    // ground scale directly.
    body->SetCenter({0, 0.9f, 0});
    auto* head = citizen->AddComponent<SphereCollider>();
    head->SetRadius(0.15f);
    head->SetCenter({0, 1.7f, 0});
    // The step comes between the scale change and the ray, so the query meets the shapes at their
    // new size.
    auto frame = [&](float scale) {
        citizen->transform()->SetLocalScale({scale, scale, scale});
        engine->Step(1.0f / 72.0f);
        return Physics::Raycast({-10, 3, -10}, Vector3::down(), 5.0f);
    };
    for (int i = 0; i < 4; ++i) frame(1.0f + 0.05f * static_cast<float>(i));
    const long before = alloc_count::Allocations();
    const uint64_t libBefore = PhysicsWorld::LibraryAllocations();
    // These scales run from 0.9 to 1.29, beyond the 1.0 to 1.15 of the warm-up, so most sizes are
    // new.
    for (int i = 0; i < 40; ++i) frame(0.9f + 0.01f * static_cast<float>(i));
    if (alloc_count::kAllocationsCounted) {
        EXPECT_EQ(alloc_count::Allocations() - before, 0);
        EXPECT_EQ(PhysicsWorld::LibraryAllocations() - libBefore, 0u);
    }
    // The remade shapes have the new size: the top of the head at 1.85 m times the scale.
    for (float scale : {0.8f, 1.2f}) {
        frame(scale);
        RaycastHit hit;
        // The checks below read hit, so a miss has to end the test here.
        ASSERT_TRUE(Physics::Raycast({-10, 3, -10}, Vector3::down(), hit, 5.0f)) << scale;
        // The head's centre at 1.7 plus its radius 0.15 gives 1.85, so the top is at 1.48 for
        // scale 0.8 and 2.22 for 1.2.
        EXPECT_NEAR(hit.point.y, 1.85f * scale, 1e-3f) << scale;
        EXPECT_EQ(hit.collider, head) << scale;
        // An offset of 0.29 misses the head, whose radius is 0.15, but is still just inside the
        // body's 0.3.
        ASSERT_TRUE(Physics::Raycast({-10 + 0.29f * scale, 3, -10}, Vector3::down(), hit, 5.0f)) << scale;
        EXPECT_EQ(hit.collider, body) << scale;
        // The top cap is centred at 1.8 - 0.3 = 1.5. At 0.29 from the axis its surface is
        // sqrt(0.09 - 0.0841), about 0.077, higher, so the ray lands near 1.577 times the scale.
        EXPECT_NEAR(hit.point.y, 1.8f * scale - 0.3f * scale + std::sqrt(0.3f * 0.3f - 0.29f * 0.29f) * scale, 2e-3f);
    }
}

} // namespace
} // namespace jv::test
