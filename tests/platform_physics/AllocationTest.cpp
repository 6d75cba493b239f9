// Counts heap blocks taken while the queries run in steady state (the world built and warmed up).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "StreetFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define JV_COUNT_NEW 0
#else
#define JV_COUNT_NEW 1
#endif

namespace {
std::atomic<long> g_newCalls{0};
std::atomic<bool> g_counting{false};
}

#if JV_COUNT_NEW
// The replacement pairs malloc with free throughout; the compiler cannot see that across the program.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace jv::test {
namespace {

using AllocationTest = StreetTest;

TEST_F(AllocationTest, QueriesAndCapsuleMovesAllocateNothingInSteadyState) {
#if !JV_COUNT_NEW
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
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
        const bool counting = g_counting.exchange(false);
        engine->Step(1.0f / 72.0f);
        g_counting = counting;
    };
    for (int i = 0; i < 50; ++i) frame(i);
    const uint64_t libBefore = PhysicsWorld::LibraryAllocations();
    g_counting = true;
    for (int i = 0; i < 200; ++i) frame(i);
    g_counting = false;
    EXPECT_EQ(g_newCalls.load(), 0);
    EXPECT_EQ(PhysicsWorld::LibraryAllocations() - libBefore, 0u);
}

} // namespace
} // namespace jv::test
