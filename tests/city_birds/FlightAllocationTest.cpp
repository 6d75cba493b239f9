// A flock in flight allocates nothing: its moves, the avoidance cast and the view check with its renderer
// switching.
#include <gtest/gtest.h>

#include "city/BirdFlockSpawner.h"
#include "city/BirdModel.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"
#include "platform/render/Camera.h"
#include "support/AllocationCounter.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

using namespace jv::birds;

TEST(FlightAllocation, AFlockInFlightAllocatesNothing) {
    // Without a working counter the difference would be zero whatever the flock did, so the test
    // skips instead of passing emptily.
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    TempDir data;
    Engine engine;
    LayerMask::SetLayerName(11, "Buildings");
    GameObject* head = GameObject::Create("CenterEyeAnchor");
    head->SetTag("MainCamera");
    head->transform()->SetPosition({0, 1.7f, 0});
    head->AddComponent<Camera>();
    GameObject* wall = GameObject::Create("Bldg_001_1"); // a facade the flock steers along
    wall->SetLayer(11);
    wall->transform()->SetPosition({14, 15, 60});
    wall->AddComponent<BoxCollider>()->SetSize({4, 40, 200});
    GameObject* go = GameObject::Create("BirdFlocks");
    // Inactive until the template is assigned, so the spawner does not start without it.
    go->SetActive(false);
    auto* spawner = go->AddComponent<BirdFlockSpawner>();
    spawner->flockTemplate = PigeonFlockTemplate();
    go->SetActive(true);
    engine.RunFor(0.5f);
    spawner->SpawnUrbanFlock();
    // A reference to the spawner's own pool, so clearing the timer through flying changes the live
    // tracker and not a copy.
    auto& t = spawner->trackerPoolForTests();
    BirdFlockSpawner::FlockTracker* flying = nullptr;
    for (auto& k : t)
        if (k.boids->gameObject()->activeSelf()) flying = &k;
    ASSERT_TRUE(flying);
    // The despawn timer is stopped so that it cannot end the flight during the measurement.
    if (flying->despawnTimer) spawner->StopRoutine(flying->despawnTimer);
    flying->despawnTimer = {};
    // Allocations made on first use happen in these ten steps, before the count is taken.
    for (int i = 0; i < 10; ++i) engine.Step(1.0f / 72.0f); // warm
    const long before = alloc_count::Allocations();
    int frames = 0;
    for (; frames < 120 && flying->boids->gameObject()->activeSelf(); ++frames) engine.Step(1.0f / 72.0f);
    // The loop stops early if the flock is switched off, so this makes sure that enough flight was
    // measured for a zero to mean something.
    EXPECT_GT(frames, 30);
    EXPECT_EQ(alloc_count::Allocations() - before, 0) << "over " << frames << " frames";
}

} // namespace
} // namespace jv::test
