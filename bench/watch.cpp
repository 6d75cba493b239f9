// The watch's frame: the body model and the mount chosen twice (late and before rendering), and the
// screen's refresh four times a second; the counters show heap allocations per frame and per refresh.
#include <benchmark/benchmark.h>

#include "platform/scene/Engine.h"
#include "platform/store/Paths.h"
#include "support/AllocationCounter.h"
#include "support/EngineFixture.h"
#include "wrist/SmartbandMount.h"
#include "wrist/SmartbandStatsSync.h"
#include "world/rig/PlayerRig.h"

namespace {

struct WatchRig {
    jv::test::TempDir data;
    std::unique_ptr<jv::Engine> engine;
    jv::SmartbandStatsSync* stats = nullptr;
    jv::SmartbandMount* mount = nullptr;
    WatchRig() {
        using namespace jv;
        Paths::SetPersistentDataPath(data.path());
        engine = std::make_unique<Engine>();
        SceneManager::Register("WatchBench", [] { BuildPlayerRig({0.0f, 0.0f, 0.0f}, 0.0f, 0); });
        engine->Start("WatchBench");
        engine->RunFor(2.0f);
        stats = SmartbandStatsSync::Instance();
        mount = stats->GetComponent<SmartbandMount>();
    }
};

void BM_WatchFrame(benchmark::State& state) {
    WatchRig r;
    const long before = alloc_count::Allocations();
    long frames = 0;
    for (auto _ : state) {
        r.stats->UpdateBiometrics(1.0f / 72.0f, 11.0f, 170.0f);
        r.mount->Apply();
        r.mount->Apply();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(alloc_count::Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_WatchFrame);

void BM_WatchRefresh(benchmark::State& state) {
    WatchRig r;
    const long before = alloc_count::Allocations();
    long refreshes = 0;
    for (auto _ : state) {
        // A new clock and new calories each time, so every line is written again.
        r.stats->_workoutElapsedSeconds += 0.25f;
        r.stats->_totalCaloriesKcal += 0.7f;
        r.stats->RefreshSmartwatchDisplay();
        ++refreshes;
    }
    state.counters["allocs_per_refresh"] =
        static_cast<double>(alloc_count::Allocations() - before) / static_cast<double>(refreshes);
}
BENCHMARK(BM_WatchRefresh);

} // namespace
