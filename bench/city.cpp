// A full city frame: the whole scene (ground, buildings, walk graph, signals, 14 of 24 cars driving around
// a runner running in place at 160 spm), stepped at 72 Hz. Reports time per frame against the 13.9 ms of
// a 72 Hz display (the Time column). Also the build of the scene itself.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/scene/Engine.h"
#include "world/city/CityScene.h"
#include "support/AllocationCounter.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> StartCity() { return test::StartRunningCity(); }

void BM_CityFrame(benchmark::State& state) {
    auto engine = StartCity();
    engine->RunFor(5.0f); // cars placed and moving
    const long before = alloc_count::Allocations();
    long frames = 0;
    for (auto _ : state) {
        engine->Step(1.0f / 72.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(alloc_count::Allocations() - before) / static_cast<double>(frames > 0 ? frames : 1);
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMillisecond);

void BM_CityBuild(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = StartCity();
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_CityBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
