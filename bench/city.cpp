// A full city frame: the whole scene (ground, buildings, walk graph, signals, 18 of 28 cars driving around
// a runner running in place at 160 spm), stepped at 72 Hz. Reports time per frame against the 13.9 ms of
// a 72 Hz display (the Time column). Also the build of the scene itself.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "FrameLoop.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "world/city/CityScene.h"
#include "city/PedestrianManager.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> StartCity(int blocks = 0, float cadence = 160.0f) {
    return test::StartRunningCity(cadence, blocks);
}

void MeasureFrames(benchmark::State& state, Engine& engine) {
    bench::MeasureFrames(state, [&] { engine.Step(bench::kFrameDt); }).Report(state);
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
    auto engine = StartCity(0, 0.0f);
    if (PedestrianManager* crowd = PedestrianManager::Instance())
        crowd->maxActivePedestrians = static_cast<int>(state.range(0));
    engine->RunFor(30.0f);
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_CityFrameCrowd)->Arg(25)->Arg(38)->Unit(benchmark::kMillisecond);

// The car look-ahead's box check and a wall ray, each after one car moved (so every query takes over a
// change first), in the full city and in one of 3 x 3 blocks: the cost must not grow with the city.
void BM_CityQuery(benchmark::State& state) {
    auto engine = StartCity(static_cast<int>(state.range(0)));
    engine->RunFor(2.0f);
    GameObject* car = GameObject::Find("TrafficCar_00");
    if (!car) car = GameObject::FindWithTag("Player");
    Transform* t = car->transform();
    const Vector3 home = t->position();
    std::array<Collider*, 16> hits;
    int found = 0, i = 0;
    for (auto _ : state) {
        const float s = static_cast<float>(i++ & 7) * 0.01f;
        t->SetPosition(home + Vector3(0.0f, 0.0f, s));
        found += Physics::OverlapBoxNonAlloc(home + Vector3(0.0f, 0.0f, 5.0f), {1.5f, 0.6f, 2.8f}, hits,
                                             Quaternion::identity(), ~0, QueryTriggerInteraction::Ignore);
        t->SetPosition(home + Vector3(0.0f, 0.0f, s + 0.005f));
        found += Physics::Raycast(home + Vector3(0.0f, 1.0f, 0.0f), Vector3::forward(), 30.0f) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
    state.counters["time_per_query"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CityQuery)->Arg(0)->Arg(3)->ArgName("blocks");

void BM_CityBuild(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = StartCity();
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_CityBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
