// The coach's city frame: the whole city with Sara running ahead of a runner at 160 spm (walls, ground, the
// traffic probe, the push-out and the bubble). Reports the coach component's own time per frame and its heap
// allocations per frame (must be 0; frames in which a callout starts or ends are left out). The whole city frame,
// coach included, is bench_city. The animation step and the head glance are measured on their own too, and the
// accessories' assembly (once per look, not per frame) in milliseconds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FrameLoop.h"
#include "coach/CoachFitnessAccessories.h"
#include "coach/VirtualCoachPacer.h"
#include "world/humanoid/Humanoid.h"
#include "platform/scene/Engine.h"
#include "support/RunningCity.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> StartCity() {
    auto e = test::StartRunningCity();
    e->RunFor(5.0f);
    return e;
}

// Only the coach's own frame and late frame, between real city frames.
void BM_CoachFrame(benchmark::State& state) {
    auto engine = StartCity();
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    std::string shown;
    const bench::Frames f = bench::MeasureFrames(
        state,
        [&] {
            coach->Update();
            coach->LateUpdate();
        },
        [&] {
            engine->Step(bench::kFrameDt);
            shown = coach->hudMessage() ? coach->hudMessage()->text() : std::string();
        },
        // A callout's start and end format their texts anew; the 20th-frame rewrites reuse the bubble's buffers.
        [&] { return Time::frameCount() % 20 != 0 && coach->hudMessage() && coach->hudMessage()->text() != shown; });
    f.Report(state);
}
BENCHMARK(BM_CoachFrame)->Unit(benchmark::kMicrosecond);

// The animation step and the late head glance alone, with a glance always under way (must allocate nothing).
void BM_CoachAnimationAndGlance(benchmark::State& state) {
    auto engine = StartCity();
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    bench::MeasureFrames(
        state,
        [&] {
            coach->UpdateCoachAnimations(3.0f);
            coach->UpdateHeadGlance();
        },
        [&] {
            engine->Step(bench::kFrameDt);
            coach->LookAtPlayerBriefly(1.0f);
        })
        .Report(state);
}
BENCHMARK(BM_CoachAnimationAndGlance)->Unit(benchmark::kMicrosecond);

// Dressing a coach in a full accessory set (cap, sport glasses, headphones): the first time, with the head
// measured and the meshes built, and a later time from the cached meshes (objects and six materials only).
// Neither runs per frame: once per look.
void AccessoryAssembly(benchmark::State& state, bool first) {
    using CFA = CoachFitnessAccessories;
    const CFA::AccessoryLoadout set{CFA::HeadgearType::RunningCap, CFA::EyewearType::SportShield,
                                    CFA::ExtraGearType::SportHeadphones, 4};
    auto engine = std::make_unique<Engine>();
    GameObject* model = BuildHumanoid(CoachModel(true));
    std::vector<Ref<Material>> materials;
    CFA::ApplyAccessoriesToCoach(model, true, set, VirtualCoachPacer::OutfitPalette[0], VirtualCoachPacer::ShoePalette[0],
                                 materials);
    for (auto _ : state) {
        state.PauseTiming();
        for (const Ref<Material>& m : materials)
            if (Material* mat = m.get()) Object::Destroy(mat);
        materials.clear();
        if (first) {
            // A new engine starts with an empty mesh cache.
            engine.reset();
            engine = std::make_unique<Engine>();
            model = BuildHumanoid(CoachModel(true));
        }
        engine->Step(1.0f / 72.0f);
        state.ResumeTiming();
        CFA::ApplyAccessoriesToCoach(model, true, set, VirtualCoachPacer::OutfitPalette[0],
                                     VirtualCoachPacer::ShoePalette[0], materials);
    }
}
void BM_AccessoryFirstAssembly(benchmark::State& state) { AccessoryAssembly(state, true); }
void BM_AccessoryLaterAssembly(benchmark::State& state) { AccessoryAssembly(state, false); }
BENCHMARK(BM_AccessoryFirstAssembly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccessoryLaterAssembly)->Unit(benchmark::kMillisecond);

} // namespace
