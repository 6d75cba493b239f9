// Counts heap blocks taken while the queries run in steady state (the world built and warmed up).
#include <gtest/gtest.h>

#include <array>

#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "StreetFixture.h"
#include "support/AllocationCounter.h"

namespace jv::test {
namespace {

using AllocationTest = StreetTest;

TEST_F(AllocationTest, QueriesAndCapsuleMovesAllocateNothingInSteadyState) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    alloc_count::counting = false;
    auto* floor = GameObject::Create("Floor")->AddComponent<MeshCollider>();
    floor->transform()->SetPosition({0, 0.001f, -20});
    floor->SetMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    CharacterController* cc = Runner({0, 0, -3});
    std::array<RaycastHit, 8> hits;
    std::array<Collider*, 8> cols;
    auto frame = [&](int i) {
        const float s = static_cast<float>(i % 7) * 0.1f;
        RaycastHit hit;
        Physics::Raycast({s, 1, 0}, Vector3::right(), hit, 50.0f);
        Physics::RaycastNonAlloc({7, 5, s}, Vector3::down(), hits, 10.0f);
        Physics::Linecast({0, 1, 0}, {8, 1, 0});
        Physics::SphereCastNonAlloc({0, 1, s}, 0.3f, Vector3::right(), hits, 50.0f);
        Physics::CapsuleCastNonAlloc({0, 0.5f, s}, {0, 1.6f, s}, 0.3f, Vector3::right(), hits, 50.0f);
        Physics::OverlapSphereNonAlloc({1, 1, s}, 2.0f, cols);
        Physics::OverlapCapsuleNonAlloc({1, 0.5f, s}, {1, 1.6f, s}, 0.5f, cols);
        Physics::OverlapBoxNonAlloc({0, 0, -20 + s}, {1, 1, 1}, cols);
        Physics::CheckSphere({0, 0.2f, -20 + s}, 0.5f);
        Vector3 dir;
        float depth;
        Physics::ComputePenetration(cc, {0.8f, 0, s}, Quaternion::identity(), bldgA, bldgA->transform()->position(),
                                    Quaternion::identity(), dir, depth);
        cc->Move((Vector3(i % 2 ? 1.0f : -1.0f, 0, 0.5f) + Physics::gravity()) / 72.0f);
        // The frame itself (the engine's own work, the physics step and contacts) runs uncounted.
        const bool counting = alloc_count::counting.exchange(false);
        engine->Step(1.0f / 72.0f);
        alloc_count::counting = counting;
    };
    for (int i = 0; i < 50; ++i) frame(i);
    const uint64_t libBefore = PhysicsWorld::LibraryAllocations();
    const long before = alloc_count::Allocations();
    alloc_count::counting = true;
    for (int i = 0; i < 200; ++i) frame(i);
    alloc_count::counting = false;
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
    EXPECT_EQ(PhysicsWorld::LibraryAllocations() - libBefore, 0u);
}

} // namespace
} // namespace jv::test
