#pragma once
// The benchmarks' frame loop. Each iteration times one frame of what is measured and counts the heap
// allocations made in it:
//   const bench::Frames f = bench::MeasureFrames(state, [&] { ghost->Update(); },
//       [&] { engine->Step(kDt); said = voice.lines; },       // untimed, uncounted: the rest of the frame
//       [&] { return voice.lines != said; });                 // a frame allowed to allocate (a line said)
//   f.Report(state, "line_frames");
// Report writes allocs_per_frame over the frames not excused and, when named, how many were excused.
#include <benchmark/benchmark.h>

#include <type_traits>

#include "support/AllocationCounter.h"

namespace bench {

// No hook.
struct None {};

inline constexpr float kFrameDt = 1.0f / 72.0f;

struct Frames {
    long frames = 0, excused = 0, allocs = 0;

    double PerFrame() const {
        const long counted = frames - excused;
        return static_cast<double>(allocs) / static_cast<double>(counted > 0 ? counted : 1);
    }
    void Report(benchmark::State& state, const char* excusedName = nullptr,
                const char* allocsName = "allocs_per_frame") const {
        state.counters[allocsName] = PerFrame();
        if (excusedName) state.counters[excusedName] = static_cast<double>(excused);
    }
};

template <class Frame, class Between = None, class Excused = None>
Frames MeasureFrames(benchmark::State& state, Frame&& frame, Between&& between = {}, Excused&& excused = {}) {
    constexpr bool kBetween = !std::is_same_v<std::decay_t<Between>, None>;
    constexpr bool kExcused = !std::is_same_v<std::decay_t<Excused>, None>;
    Frames f;
    for (auto _ : state) {
        if constexpr (kBetween) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        const long before = alloc_count::Allocations();
        frame();
        const long made = alloc_count::Allocations() - before;
        ++f.frames;
        if constexpr (kExcused) {
            state.PauseTiming();
            const bool skip = excused();
            state.ResumeTiming();
            if (skip) {
                ++f.excused;
                continue;
            }
        }
        f.allocs += made;
    }
    return f;
}

} // namespace bench
