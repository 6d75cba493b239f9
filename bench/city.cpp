// A full city frame: the whole scene (ground, buildings, walk graph, signals, 14 of 24 cars driving around
// a runner running in place at 160 spm), stepped at 72 Hz. Reports time per frame against the 13.9 ms of
// a 72 Hz display (the Time column). Also the build of the scene itself.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/scene/Engine.h"
#include "world/city/CityScene.h"
#include "support/AllocationCounter.h"
#include "core/ScriptedRunner.h"
#include "city/PedestrianManager.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> StartCity(float cadence = 160.0f) {
    auto e = std::make_unique<Engine>();
    CityScene::SetParams(city::CityParams{});
    e->Start("City");
    if (GameObject* rig = GameObject::FindWithTag("Player")) rig->AddComponent<ScriptedRunner>()->cadence = cadence;
    return e;
}

void MeasureFrames(benchmark::State& state, Engine& engine) {
    const long before = alloc_count::Allocations();
    long frames = 0;
    for (auto _ : state) {
        engine.Step(1.0f / 72.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(alloc_count::Allocations() - before) / static_cast<double>(frames > 0 ? frames : 1);
    if (PedestrianManager* crowd = PedestrianManager::Instance())
        state.counters["citizens_out"] = static_cast<double>(crowd->activePedestrians.size());
}

void BM_CityFrame(benchmark::State& state) {
    auto engine = StartCity();
    engine->RunFor(5.0f); // cars placed and moving
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMillisecond);

// The crowd at its fullest: the runner stands, so the street fills to the limit (25 of the 38 pooled, or all
// 38 with the limit raised), after 30 s.
void BM_CityFrameCrowd(benchmark::State& state) {
    auto engine = StartCity(0.0f);
    if (PedestrianManager* crowd = PedestrianManager::Instance())
        crowd->maxActivePedestrians = static_cast<int>(state.range(0));
    engine->RunFor(30.0f);
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_CityFrameCrowd)->Arg(25)->Arg(38)->Unit(benchmark::kMillisecond);

void BM_CityBuild(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = StartCity();
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_CityBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
