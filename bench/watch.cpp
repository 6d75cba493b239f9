// The watch's frame: the body model and the mount chosen twice (late and before rendering), and the
// screen's refresh four times a second; the counters show heap allocations per frame and per refresh.
#include <benchmark/benchmark.h>

#include "FrameLoop.h"
#include "menus/MenuFlags.h"
#include "platform/scene/Engine.h"
#include "platform/store/Paths.h"
#include "support/EngineFixture.h"
#include "wrist/SmartbandMount.h"
#include "wrist/SmartbandStatsSync.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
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
    bench::MeasureFrames(state, [&] {
        r.stats->UpdateBiometrics(bench::kFrameDt, 11.0f, 170.0f);
        r.mount->Apply();
        r.mount->Apply();
    }).Report(state);
}
BENCHMARK(BM_WatchFrame);

void BM_WatchRefresh(benchmark::State& state) {
    WatchRig r;
    bench::MeasureFrames(state, [&] {
        // A new clock and new calories each time, so every line is written again.
        r.stats->_workoutElapsedSeconds += 0.25f;
        r.stats->_totalCaloriesKcal += 0.7f;
        r.stats->RefreshSmartwatchDisplay();
    }).Report(state, nullptr, "allocs_per_refresh");
}
BENCHMARK(BM_WatchRefresh);

} // namespace

namespace {

// The display's whole frame with its inputs, both hands tracked and both controllers held.
void BM_WatchFrameWithInputs(benchmark::State& state) {
    WatchRig r;
    jv::RunScreensFlags::Visible = false; // a run under way: the inputs are read
    for (jv::Handedness s : {jv::Handedness::Left, jv::Handedness::Right}) jv::Headset().SetHandTracked(s, true);
    r.engine->RunFor(1.0f);
    bench::MeasureFrames(state, [&] {
        r.stats->Update();
        r.mount->Apply();
    }).Report(state);
}
BENCHMARK(BM_WatchFrameWithInputs);

} // namespace
