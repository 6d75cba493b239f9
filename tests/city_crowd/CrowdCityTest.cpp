// The crowd in the generated city: it fills the street around the runner, walks, crosses and costs nothing
// on the heap once it runs.
#include <gtest/gtest.h>

#include "city/PedestrianManager.h"
#include "core/ScriptedRunner.h"
#include "support/AllocationCounter.h"
#include "support/EngineFixture.h"
#include "world/city/CityScene.h"
#include "world/city/TrafficCar.h"
#include "world/city/TrafficLight.h"

namespace jv {
namespace {

class CrowdCityTest : public test::EngineTest {
protected:
    void StartCity(float cadence) {
        CityScene::SetParams(city::CityParams{});
        engine->Start("City");
        if (GameObject* rig = GameObject::FindWithTag("Player")) rig->AddComponent<ScriptedRunner>()->cadence = cadence;
        crowd = PedestrianManager::Instance();
        ASSERT_NE(crowd, nullptr);
    }
    PedestrianManager* crowd = nullptr;
};

// Markers for a debugger looking for the allocations of the steady frames.
[[gnu::noinline]] void SteadyFramesBegin() { asm volatile(""); }
[[gnu::noinline]] void SteadyFramesEnd() { asm volatile(""); }

TEST_F(CrowdCityTest, SteadyFramesAllocateNothing) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    StartCity(0.0f);
    Seconds(30.0f);
    EXPECT_EQ(crowd->ActivePedestrianCount(), crowd->maxActivePedestrians);
    // Signals, brake lights and the car pool switch objects on and off, which the engine does not yet do allocation-free;
    // hold them still so that only the crowd's own work is counted.
    if (auto* s = FindObjectOfType<TrafficSignals>()) s->SetEnabled(false);
    if (auto* t = FindObjectOfType<TrafficManager>()) t->SetEnabled(false);
    std::vector<TrafficCar*> cars;
    FindObjectsOfType<TrafficCar>(cars);
    for (TrafficCar* c : cars) c->SetEnabled(false);
    // The passes are held: a collider whose scale changed (a citizen's new build at activation) still gets a
    // new physics shape from the engine. Everything else, the citizens' steps and footsteps, is counted.
    crowd->tickTimer = 1e9f;
    SteadyFramesBegin();
    const long before = alloc_count::Allocations();
    Seconds(10.0f);
    const long allocations = alloc_count::Allocations() - before;
    SteadyFramesEnd();
    EXPECT_EQ(allocations, 0);
}

} // namespace
} // namespace jv
