// The street's sound in the whole city with a running runner: the whole city frame with the babble, the horns
// and the ambience beds, and the three components' own frame work alone (each called in turn, timers
// expired so that every pass does its checks). Time per frame and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include "FrameLoop.h"
#include "city/CarHornSystem.h"
#include "city/CityAmbienceDirector.h"
#include "city/PedestrianBabble.h"
#include "platform/scene/Engine.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

void BM_CityFrameWithStreetAudio(benchmark::State& state) {
    auto engine = test::StartRunningCity(160.0f);
    engine->RunFor(20.0f); // cars placed, groups formed, horns under way
    bench::MeasureFrames(state, [&] { engine->Step(bench::kFrameDt); }).Report(state);
    auto* horns = FindObjectOfType<CarHornSystem>();
    state.counters["horns"] = horns ? horns->stats.horns : 0;
}
BENCHMARK(BM_CityFrameWithStreetAudio)->Unit(benchmark::kMillisecond);

// The three components' frame calls with every timer run out, so each call prunes and lends the babble's
// voices, counts the cars for the horn rate, tries a honk and finds the nearest car for the beds.
void BM_StreetAudioChecks(benchmark::State& state) {
    auto engine = test::StartRunningCity(160.0f);
    engine->RunFor(20.0f);
    auto* babble = FindObjectOfType<PedestrianBabble>();
    auto* horns = FindObjectOfType<CarHornSystem>();
    auto* beds = FindObjectOfType<CityAmbienceDirector>();
    if (!babble || !horns || !beds) {
        state.SkipWithError("street audio missing");
        return;
    }
    horns->meanInterval = 1e9f; // checks only: no horn starts inside the measured loop
    bench::MeasureFrames(state, [&] {
        babble->assignTimer = 0.0f;
        horns->densityTimer = 0.0f;
        beds->_carCheckTimer = 0.0f;
        babble->Update();
        horns->Update();
        beds->Update();
    }).Report(state, nullptr, "allocs_per_call");
    state.counters["groups"] = static_cast<double>(babble->groups.size());
}
BENCHMARK(BM_StreetAudioChecks)->Unit(benchmark::kMicrosecond);

} // namespace
