// The ghost runner's frame step in the whole city, a runner at 165 spm: the recording (the samples' buffer
// is made at creation and holds an hour) and the replay of a stored ghost with its figure placed beside the
// runner, walls kept. Reports the ghost's own time per frame and its heap allocations in frames that say
// no line (must be 0); frames that format a gap or pass line are counted apart.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "FrameLoop.h"
#include "coach/CoachDirector.h"
#include "core/RunEstimator.h"
#include "platform/scene/Engine.h"
#include "platform/store/Json.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "progress/GhostRunner.h"
#include "support/EngineFixture.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

// Counts the lines the ghost hands to the coach.
struct CountingVoice : RunProgress::Voice {
    int lines = 0;
    void SayText(std::string_view, bool, bool) override { ++lines; }
};

void BM_GhostFrame(benchmark::State& state) {
    test::TempDir data;  // the stored ghost goes here, not to the user's folder
    Paths::SetPersistentDataPath(data.path());
    auto engine = test::StartRunningCity(165.0f);
    engine->RunFor(3.0f);
    // A director that knows three saved runs, with its ghost: a 10 km/h ghost of an hour.
    CoachProgress p;
    p.runs = 3;
    Prefs::SetString(CoachDirector::PrefKey, ToJson(p));
    GameObject* go = GameObject::Create("BenchDirector");
    CoachDirector* director = go->AddComponent<CoachDirector>();
    director->SetEnabled(false);
    GhostRunner* ghost = go->AddComponent<GhostRunner>();
    CountingVoice voice;
    ghost->voice = &voice;
    std::vector<float> samples;
    for (int i = 0; i < 3600; ++i) samples.push_back(10.0f * static_cast<float>(i) / 3600.0f);
    ghost->SaveMonthBest(samples);
    engine->Step(bench::kFrameDt);
    ghost->Begin(RunEstimator::DistanceKm());
    engine->RunFor(10.0f);  // past the intro; the panel has come and gone
    if (!ghost->HasGhost() || !ghost->model()) {
        state.SkipWithError("no ghost figure in the city");
        return;
    }
    int said = 0;
    const bench::Frames f = bench::MeasureFrames(
        state, [&] { ghost->Update(); },
        [&] {
            engine->Step(bench::kFrameDt);
            said = voice.lines;
        },
        // A frame that formats a gap or pass line is counted apart.
        [&] { return voice.lines != said || ghost->hudTimer() > 4.0f; });
    f.Report(state, "line_frames");
    state.counters["samples"] = static_cast<double>(ghost->rec().size());
    state.counters["figure_shown"] = ghost->figureShown() ? 1.0 : 0.0;
}
BENCHMARK(BM_GhostFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace
