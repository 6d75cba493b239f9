// City life that runs every frame, each in the whole city: the billboards turning (sixteen copies placed
// and the prism boards), the sky traffic with a vehicle flying, the birds with a flock in the air and the
// cloud layer. Time per frame of the whole city frame, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "FrameLoop.h"
#include "city/BillboardPool.h"
#include "city/BirdFlockSpawner.h"
#include "city/SkyTrafficDirector.h"
#include "core/ScriptedRunner.h"
#include "platform/scene/Engine.h"
#include "world/city/CityScene.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> StartCity(float cadence) {
    auto e = std::make_unique<Engine>();
    CityScene::SetParams(city::CityParams{});
    e->Start("City");
    if (GameObject* rig = GameObject::FindWithTag("Player")) rig->AddComponent<ScriptedRunner>()->cadence = cadence;
    return e;
}

void MeasureFrames(benchmark::State& state, Engine& engine) {
    bench::MeasureFrames(state, [&] { engine.Step(bench::kFrameDt); }).Report(state);
}

// The runner stands: the copies stay where they are and turn every 5 to 7 s, with the eight prism boards.
void BM_BillboardsTurning(benchmark::State& state) {
    auto engine = StartCity(0.0f);
    engine->RunFor(30.0f); // every copy placed and through its first turns
    auto* pool = billboard::BillboardPoolManager::Instance();
    state.counters["copies_placed"] = pool ? pool->ActiveCount() : 0;
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_BillboardsTurning)->Unit(benchmark::kMillisecond);

// The runner runs; once warm, a vehicle is sent across the sky and flies through the measured frames.
void BM_SkyVehicleFlying(benchmark::State& state) {
    auto engine = StartCity(160.0f);
    engine->RunFor(5.0f);
    auto* sky = sky::SkyTrafficDirector::Instance();
    if (sky) {
        sky->minInterval = sky->maxInterval = 0.0f; // a new one at once after each flight
        sky->triggerSpawnNow = true;
    }
    engine->Step(1.0f / 72.0f);
    MeasureFrames(state, *engine);
    state.counters["spawns"] = sky ? static_cast<double>(sky->stats.spawns) : 0.0;
}
BENCHMARK(BM_SkyVehicleFlying)->Unit(benchmark::kMillisecond);

// The runner runs under the cloud layer; once warm, a flock is sent over the street, again after each return.
void BM_BirdsFlyingUnderClouds(benchmark::State& state) {
    auto engine = StartCity(160.0f);
    engine->RunFor(5.0f);
    auto* birds = FindObjectOfType<birds::BirdFlockSpawner>();
    if (birds) {
        // First flights warm the pool's renderer lists; then each return brings a new flight.
        for (int i = 0; i < 3; ++i) {
            birds->triggerFlockNow = true;
            engine->RunFor(15.0f);
        }
    }
    const long flights = birds ? birds->stats.flights : 0;
    long frame = 0;
    bench::MeasureFrames(state, [&] { engine->Step(bench::kFrameDt); },
                         [&] {
                             if (birds && frame++ % 720 == 0) birds->triggerFlockNow = true; // nothing while one flies
                         })
        .Report(state);
    state.counters["flights"] = birds ? static_cast<double>(birds->stats.flights - flights) : 0.0;
}
BENCHMARK(BM_BirdsFlyingUnderClouds)->Unit(benchmark::kMillisecond);

// A flock in flight and nothing else changing: the flock's own frames allocate nothing.
void BM_FlockInFlight(benchmark::State& state) {
    auto engine = StartCity(0.0f);
    engine->RunFor(5.0f);
    auto* birds = FindObjectOfType<birds::BirdFlockSpawner>();
    if (birds) {
        birds->triggerFlockNow = true;
        engine->Step(1.0f / 72.0f);
        for (auto& t : birds->trackerPoolForTests())
            if (t.boids->gameObject()->activeSelf() && t.despawnTimer) {
                birds->StopRoutine(t.despawnTimer); // keep it up through the measured frames
                t.despawnTimer = {};
            }
    }
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_FlockInFlight)->Unit(benchmark::kMillisecond);

} // namespace
