// The render layer's part of a desktop frame: the city's draw list from the runner's street view, culled
// against the camera (as drawn) and with culling off (every renderer, as the renderer drew before).
// Counters: draw calls and renderers per frame, heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include <memory>

#include "FrameLoop.h"
#include "core/ScriptedRunner.h"
#include "platform/render/FrameRenderer.h"
#include "platform/scene/Engine.h"
#include "world/city/CityScene.h"

namespace {

using namespace jv;

void BM_CityDrawList(benchmark::State& state) {
    auto engine = std::make_unique<Engine>();
    CityScene::SetParams(city::CityParams{});
    engine->Start("City");
    if (GameObject* rig = GameObject::FindWithTag("Player")) rig->AddComponent<ScriptedRunner>()->cadence = 160.0f;
    engine->RunFor(3.0f);
    HeadlessRenderer renderer;
    renderer.builder().SetCulling(state.range(0) != 0);
    for (int i = 0; i < 10; ++i) renderer.Render(1280, 720);
    bench::MeasureFrames(state, [&] { renderer.Render(1280, 720); }).Report(state);
    const DrawList& list = renderer.lastFrame();
    state.counters["draw_calls"] = renderer.drawCalls();
    state.counters["renderers"] = list.renderersSeen - list.renderersCulled;
}
BENCHMARK(BM_CityDrawList)->Arg(1)->Arg(0)->ArgName("culling")->Unit(benchmark::kMicrosecond);

} // namespace
