// The locomotion's fixed step with a bobbing head, and its frame step moving the capsule; the counters
// show the heap allocations per step (the fixed step must make none).
#include <benchmark/benchmark.h>

#include "FrameLoop.h"
#include "core/GaitLocomotion.h"
#include "core/RunBob.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Engine.h"


namespace {

struct Rig {
    jv::Engine engine;
    jv::GaitLocomotion* gait = nullptr;
    jv::Transform* head = nullptr;
    jv::RunBob bob;

    Rig() {
        using namespace jv;
        GameObject* floor = GameObject::Create("Floor");
        floor->AddComponent<BoxCollider>()->SetSize({1000.0f, 1.0f, 1000.0f});
        floor->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        GameObject* rig = GameObject::Create("Player");
        rig->SetActive(false);
        auto* cc = rig->AddComponent<CharacterController>();
        cc->SetHeight(1.8f);
        cc->SetCenter({0.0f, 0.9f, 0.0f});
        GameObject* eye = GameObject::Create("CenterEyeAnchor");
        eye->transform()->SetParent(rig->transform(), false);
        head = eye->transform();
        head->SetLocalPosition({0.0f, 1.65f, 0.0f});
        gait = rig->AddComponent<GaitLocomotion>();
        gait->m_camera = head;
        rig->SetActive(true);
        engine.RunFor(1.6f, 50.0f); // past the start wait
    }
    void Bob() {
        jv::Vector3 p = head->localPosition();
        p.y = bob.Advance(1.65f, 170.0f, 0.02f, 0.005f);
        head->SetLocalPosition(p);
    }
};

void BM_LocomotionFixedStep(benchmark::State& state) {
    Rig r;
    for (int i = 0; i < 500; ++i) r.Bob(), r.gait->FixedUpdate(); // steady running
    bench::MeasureFrames(state, [&] {
        r.Bob();
        r.gait->FixedUpdate();
    }).Report(state, nullptr, "allocs_per_step");
    state.counters["steps"] = r.gait->GetTotalSteps();
}
BENCHMARK(BM_LocomotionFixedStep);

void BM_LocomotionFrameStep(benchmark::State& state) {
    Rig r;
    for (int i = 0; i < 500; ++i) r.Bob(), r.gait->FixedUpdate(), r.gait->Update();
    bench::MeasureFrames(state, [&] {
        r.Bob();
        r.gait->FixedUpdate();
        r.gait->Update(); // capsule follow and move with collide-and-slide
    }).Report(state, nullptr, "allocs_per_step");
}
BENCHMARK(BM_LocomotionFrameStep);

} // namespace
