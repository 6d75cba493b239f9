// The coach's city frame: the whole city with Sara running ahead of a runner at 160 spm (walls, ground, the
// traffic probe, the push-out and the bubble). Reports the coach component's own time per frame and its heap
// allocations per frame (must be 0; frames in which a callout starts or ends are left out). The whole city frame,
// coach included, is bench_city. The animation step and the head glance are measured on their own too.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "coach/VirtualCoachPacer.h"
#include "platform/scene/Engine.h"
#include "support/AllocationCounter.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> StartCity() {
    auto e = test::StartRunningCity();
    e->RunFor(5.0f);
    return e;
}

// Only the coach's own frame and late frame, between real city frames.
void BM_CoachFrame(benchmark::State& state) {
    auto engine = StartCity();
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    long allocs = 0, frames = 0, textFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine->Step(1.0f / 72.0f);
        const std::string shown = coach->hudMessage() ? coach->hudMessage()->text() : std::string();
        state.ResumeTiming();
        const long before = alloc_count::Allocations();
        coach->Update();
        coach->LateUpdate();
        const long after = alloc_count::Allocations();
        state.PauseTiming();
        // A callout's start and end format their texts anew; the 20th-frame rewrites reuse the bubble's buffers.
        const bool textFrame = Time::frameCount() % 20 != 0 && coach->hudMessage() &&
                               coach->hudMessage()->text() != shown;
        if (!textFrame) allocs += after - before;
        else ++textFrames;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(frames - textFrames > 0 ? frames - textFrames : 1);
}
BENCHMARK(BM_CoachFrame)->Unit(benchmark::kMicrosecond);

// The animation step and the late head glance alone, with a glance always under way (must allocate nothing).
void BM_CoachAnimationAndGlance(benchmark::State& state) {
    auto engine = StartCity();
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    long allocs = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine->Step(1.0f / 72.0f);
        coach->LookAtPlayerBriefly(1.0f);
        state.ResumeTiming();
        const long before = alloc_count::Allocations();
        coach->UpdateCoachAnimations(3.0f);
        coach->UpdateHeadGlance();
        allocs += alloc_count::Allocations() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames > 0 ? frames : 1);
}
BENCHMARK(BM_CoachAnimationAndGlance)->Unit(benchmark::kMicrosecond);

} // namespace
