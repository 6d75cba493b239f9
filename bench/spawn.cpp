// The footsteps and the head-in-wall fade over city frames: a runner at 160 spm on a city sidewalk, the head
// swaying from clear air into a facade and back. Reports the two components' own time per frame (the Time
// column) and their heap allocations per frame (must be 0). The whole city frame is bench_city.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "FrameLoop.h"
#include "core/GaitSyncedFootsteps.h"
#include "core/HeadInWallFade.h"
#include "platform/scene/Engine.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

struct City {
    std::unique_ptr<Engine> engine;
    GameObject* rig = nullptr;
    GaitSyncedFootsteps* steps = nullptr;
    HeadInWallFade* fade = nullptr;
};

City StartCity() {
    City c;
    c.engine = test::StartRunningCity();
    c.rig = GameObject::FindWithTag("Player");
    c.steps = c.rig->GetComponent<GaitSyncedFootsteps>();
    c.fade = HeadInWallFade::Current();
    c.engine->RunFor(5.0f);
    return c;
}

void BM_FootstepsAndFade(benchmark::State& state) {
    City c = StartCity();
    Transform* head = c.fade->cam.get();
    long frames = 0;
    bench::MeasureFrames(state, [&] {
        // Sideways sway of 3 m: into the building line and out again, so both tests run.
        const float x = 3.0f * std::sin(static_cast<float>(frames++) * 0.05f);
        head->SetLocalPosition({x, head->localPosition().y, head->localPosition().z});
        c.steps->Update();
        c.fade->LateUpdate();
    }).Report(state);
}
BENCHMARK(BM_FootstepsAndFade)->Unit(benchmark::kMicrosecond);

} // namespace
