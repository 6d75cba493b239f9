// The coach director's frame step in the whole city, with a runner at 165 spm and the run handed to the
// coach as the start screen does. Reports the director's own time per frame and its heap allocations in
// frames that format no line (must be 0); frames that queue, show or speak a line, or open a session, are
// counted apart.
#include <benchmark/benchmark.h>

#include <memory>

#include "FrameLoop.h"
#include "coach/CoachDirector.h"
#include "core/QuestGameManager.h"
#include "menus/RunScreens.h"
#include "platform/scene/Engine.h"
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
    int shown = 0, queued = 0, voice = 0, sessions = 0, offered = 0;
    const bench::Frames f = bench::MeasureFrames(
        state, [&] { director->Update(); },
        [&] {
            engine->Step(bench::kFrameDt);
            shown = director->linesShown();
            queued = director->queued();
            voice = director->voicePlayed();
            sessions = director->sessionsStarted();
            offered = director->linesOffered();
        },
        [&] {
            return director->linesShown() != shown || director->queued() > queued ||
                   director->voicePlayed() != voice || director->sessionsStarted() != sessions ||
                   director->linesOffered() != offered;
        });
    f.Report(state, "line_frames");
}
BENCHMARK(BM_DirectorFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace
