// The coach director's frame step in the whole city, with a runner at 165 spm and the run handed to the
// coach as the start screen does. Reports the director's own time per frame and its heap allocations in
// frames that format no line (must be 0); frames that queue, show or speak a line, or open a session, are
// counted apart.
#include <benchmark/benchmark.h>

#include <memory>

#include "coach/CoachDirector.h"
#include "core/QuestGameManager.h"
#include "menus/RunScreens.h"
#include "platform/scene/Engine.h"
#include "support/AllocationCounter.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

void BM_DirectorFrame(benchmark::State& state) {
    auto engine = test::StartRunningCity(165.0f);
    engine->RunFor(3.0f);
    if (QuestGameManager* gm = QuestGameManager::Instance()) gm->StartFreeRun();
    RunScreens::Waiting = false;
    RunScreens::Visible = false;
    CoachDirector* director = CoachDirector::Instance();
    if (!director) {
        state.SkipWithError("no director in the city");
        return;
    }
    director->BeginAfterMenu();
    long allocs = 0, frames = 0, lineFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine->Step(1.0f / 72.0f);
        const int shown = director->linesShown(), queued = director->queued(), voice = director->voicePlayed(),
                  sessions = director->sessionsStarted();
        state.ResumeTiming();
        const long before = alloc_count::Allocations();
        director->Update();
        const long after = alloc_count::Allocations();
        state.PauseTiming();
        const bool lineFrame = director->linesShown() != shown || director->queued() > queued ||
                               director->voicePlayed() != voice || director->sessionsStarted() != sessions;
        if (lineFrame) ++lineFrames;
        else allocs += after - before;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(frames - lineFrames > 0 ? frames - lineFrames : 1);
    state.counters["line_frames"] = static_cast<double>(lineFrames);
}
BENCHMARK(BM_DirectorFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace
