// The run menu's frame in the whole city: on the start screen (the right controller pointing at the panel,
// the stick at rest) and during a run (watching for the end gesture). Reports the menu's own time per frame
// and its heap allocations in frames that rewrite no text (must be 0); the start screen rewrites its texts
// four times a second, and those frames are counted apart.
#include <benchmark/benchmark.h>

#include <memory>

#include "menus/RunScreens.h"
#include "platform/scene/Engine.h"
#include "support/AllocationCounter.h"
#include "world/city/CityScene.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> CityWithMenu() {
    auto e = std::make_unique<Engine>();
    CityScene::SetParams(city::CityParams{});
    e->Start("City");
    e->RunFor(2.0f);
    return e;
}

void MeasureMenu(benchmark::State& state, Engine& engine, RunScreens& menu) {
    // The engine leaves the menu out of its frames; the loop calls it once per frame, measured.
    menu.SetEnabled(false);
    long allocs = 0, frames = 0, refreshFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.Step(1.0f / 72.0f);
        const float timer = menu.refreshTimer();
        state.ResumeTiming();
        const long before = alloc_count::Allocations();
        menu.Update();
        const long after = alloc_count::Allocations();
        state.PauseTiming();
        if (menu.refreshTimer() > timer) ++refreshFrames;
        else allocs += after - before;
        ++frames;
        state.ResumeTiming();
    }
    const long steady = frames - refreshFrames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(steady > 0 ? steady : 1);
    state.counters["refresh_frames"] = static_cast<double>(refreshFrames);
    menu.SetEnabled(true);
}

void BM_StartScreenFrame(benchmark::State& state) {
    auto engine = CityWithMenu();
    RunScreens* menu = RunScreens::Instance();
    if (!menu || menu->state() != RunScreens::State::Start) {
        state.SkipWithError("no start screen in the city");
        return;
    }
    MeasureMenu(state, *engine, *menu);
}
BENCHMARK(BM_StartScreenFrame)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_RunningFrame(benchmark::State& state) {
    auto engine = CityWithMenu();
    RunScreens* menu = RunScreens::Instance();
    if (!menu) {
        state.SkipWithError("no run menu in the city");
        return;
    }
    menu->BeginRun();
    engine->RunFor(1.0f);
    MeasureMenu(state, *engine, *menu);
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace
