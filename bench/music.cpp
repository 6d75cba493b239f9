// The music player's frame in the running city, the game's own tracks playing: its own time per frame
// and its heap allocations in frames that open no new track (must be 0; a track's start opens its file
// and makes its label, and those frames are counted apart).
#include <benchmark/benchmark.h>

#include "FrameLoop.h"
#include "platform/scene/Engine.h"
#include "support/RunningCity.h"
#include "wrist/QuestWebRadioPlayer.h"

namespace {

using namespace jv;

void BM_MusicFrame(benchmark::State& state) {
    auto engine = test::StartRunningCity(165.0f);
    engine->RunFor(3.0f);
    QuestWebRadioPlayer* music = QuestWebRadioPlayer::Instance();
    if (!music || !music->enabled()) {
        state.SkipWithError("no music player in the city");
        return;
    }
    // The engine leaves the player out of its frames; the loop calls it once per frame, measured.
    music->SetEnabled(false);
    int tracks = 0;
    const bench::Frames f = bench::MeasureFrames(
        state, [&] { music->Update(); },
        [&] {
            engine->Step(bench::kFrameDt);
            tracks = music->tracksStarted();
        },
        [&] { return music->tracksStarted() != tracks; });
    f.Report(state, "track_frames");
    music->SetEnabled(true);
}
BENCHMARK(BM_MusicFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace
