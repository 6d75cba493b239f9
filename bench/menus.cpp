// The run menu's frame in the whole city: on the start screen (the right controller pointing at the panel,
// the stick at rest) and during a run (watching for the end gesture). Reports the menu's own time per frame
// and its heap allocations per frame (must be 0: the start screen looks four times a second whether what it
// shows changed, and rewrites nothing when it did not).
#include <benchmark/benchmark.h>

#include <memory>

#include "FrameLoop.h"
#include "menus/RunScreens.h"
#include "platform/scene/Engine.h"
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
    // Its timed refresh rewrites only what changed, and here nothing does: every frame counts.
    const bench::Frames f = bench::MeasureFrames(state, [&] { menu.Update(); }, [&] { engine.Step(bench::kFrameDt); });
    f.Report(state);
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
