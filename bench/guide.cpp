// The guide's frame step in the whole city, shown and past its fade-in, the rig's right controller as its
// pointer: its own time per frame and its heap allocations per frame (must be 0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "FrameLoop.h"
#include "menus/OnboardingSafetyScreen.h"
#include "menus/RunScreens.h"
#include "platform/scene/Engine.h"
#include "platform/store/Paths.h"
#include "world/city/CityScene.h"

namespace {

using namespace jv;

void BM_GuideFrame(benchmark::State& state) {
    // A fresh store: the guide opens at start.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("jorvane-bench-guide-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    Paths::SetPersistentDataPath(data);
    RunScreens::AutoBoot = true;
    auto engine = std::make_unique<Engine>();
    CityScene::SetParams(city::CityParams{});
    engine->Start("City");
    engine->RunFor(1.0f);
    OnboardingSafetyScreen* guide = OnboardingSafetyScreen::Instance.get().get();
    if (!guide || !OnboardingSafetyScreen::IsShowing || guide->isFadingIn()) {
        state.SkipWithError("the guide is not up in the city");
        return;
    }
    bench::MeasureFrames(state, [&] { guide->Update(); },
                         [&] {
                             engine->Step(bench::kFrameDt);
                             // The automatic turn to page 2 rewrites the page indicator once; keep the guide on page 1.
                             if (guide->currentPage() != 0 || guide->autoScrollTimer() > 9.0f) guide->SetPage(0);
                         })
        .Report(state);
    engine.reset();
    Paths::ResetOverrides();
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_GuideFrame)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace
