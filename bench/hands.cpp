// The rig's tracked hands in the running city: the whole city frame with both hands tracked and posed
// (the headset's sample posing the skeletons, the hand meshes and their materials' checks), against the
// same frame with both hands away; heap allocations per frame (must be 0 once the hands were first seen).
#include <benchmark/benchmark.h>

#include "FrameLoop.h"
#include "platform/scene/Engine.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

void BM_CityFrameHands(benchmark::State& state) {
    const bool tracked = state.range(0) != 0;
    auto engine = test::StartRunningCity(165.0f);
    for (Handedness side : {Handedness::Left, Handedness::Right}) Headset().SetHandTracked(side, tracked);
    engine->RunFor(3.0f); // the bones built on the first tracked frame
    float t = 0.0f;
    bench::MeasureFrames(state, [&] { engine->Step(bench::kFrameDt); },
                         [&] {
                             // Hands that move: a small swing each frame, as a runner's do.
                             t += bench::kFrameDt;
                             const float swing = 0.15f * std::sin(t * 6.0f);
                             Headset().SetHandRootPose(Handedness::Left, {-0.25f, 1.1f, 0.2f + swing}, Quaternion::identity());
                             Headset().SetHandRootPose(Handedness::Right, {0.25f, 1.1f, 0.2f - swing}, Quaternion::identity());
                         })
        .Report(state);
    int hands = 0, skeletons = 0;
    std::vector<XRHand*> found;
    FindObjectsOfType(found, false);
    for (XRHand* h : found) hands += h->isTracked() ? 1 : 0;
    std::vector<XRHandSkeleton*> bones;
    FindObjectsOfType(bones, false);
    for (XRHandSkeleton* s : bones) skeletons += s->isInitialized() ? 1 : 0;
    state.counters["hands_tracked"] = hands;
    state.counters["skeletons_posed"] = skeletons;
}
BENCHMARK(BM_CityFrameHands)->Arg(1)->Arg(0)->ArgName("tracked")->Unit(benchmark::kMicrosecond);

} // namespace
