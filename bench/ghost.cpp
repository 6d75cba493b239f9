// The ghost runner's frame step in the whole city, a runner at 165 spm recording for up to an hour (the
// samples' buffer is made at creation). Reports the ghost's own time per frame and its heap allocations
// per frame (must be 0).
#include <benchmark/benchmark.h>

#include <memory>

#include "coach/CoachDirector.h"
#include "core/RunEstimator.h"
#include "platform/scene/Engine.h"
#include "progress/GhostRunner.h"
#include "support/AllocationCounter.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

void BM_GhostFrame(benchmark::State& state) {
    auto engine = test::StartRunningCity(165.0f);
    engine->RunFor(3.0f);
    CoachDirector* director = CoachDirector::Instance();
    GhostRunner* ghost = director ? director->gameObject()->GetComponent<GhostRunner>() : nullptr;
    if (!ghost) {
        state.SkipWithError("no ghost runner in the city");
        return;
    }
    ghost->Begin(RunEstimator::DistanceKm());
    long allocs = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine->Step(1.0f / 72.0f);
        state.ResumeTiming();
        const long before = alloc_count::Allocations();
        ghost->Update();
        allocs += alloc_count::Allocations() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames > 0 ? frames : 1);
    state.counters["samples"] = static_cast<double>(ghost->rec().size());
}
// 20 000 frames of 1/72 s, stepped twice each (the engine's and the measured one): about 9 minutes of samples.
BENCHMARK(BM_GhostFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace
