// Per-frame cost of the performance monitor (panel and report on) and of the arcade pickup pool with all
// 30 items shown, spinning and bobbing, each alone in an engine stepped at 72 Hz. Reports time per frame
// and heap allocations per steady frame (allocs_per_frame; the monitor allocates only at window ends and
// panel refreshes, the pool only when it places an item).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/CityExtras.h"
#include "core/PerfMonitor.h"
#include "core/QuestPickupPool.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/store/Paths.h"
#include "support/AllocationCounter.h"
#include "world/city/PedestrianNode.h"

namespace {

using namespace jv;

constexpr float kDt = 1.0f / 72.0f;

void Report(benchmark::State& state, long allocs, long frames) {
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames > 0 ? frames : 1);
}

void BM_PerfMonitorFrame(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "jorvane-bench-perfmon";
    Paths::SetPersistentDataPath(folder);
    auto engine = std::make_unique<Engine>();
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    GameObject::Create("Monitor")->AddComponent<PerfMonitor>();
    engine->RunFor(2.0f);
    long frames = 0, allocs = 0;
    for (auto _ : state) {
        const long before = alloc_count::Allocations();
        engine->Step(kDt);
        ++frames;
        // Window ends (one a second) and panel refreshes (two a second) may allocate; every other frame not.
        const bool steady = engine->clocks().frameCount() % 72 != 0 && engine->clocks().frameCount() % 36 != 1;
        if (steady) allocs += alloc_count::Allocations() - before;
    }
    Report(state, allocs, frames);
    engine.reset();
    std::filesystem::remove_all(folder);
    Paths::ResetOverrides();
}
BENCHMARK(BM_PerfMonitorFrame)->Unit(benchmark::kMicrosecond);

void BM_PickupPoolFrame(benchmark::State& state) {
    auto engine = std::make_unique<Engine>();
    GameObject* floor = GameObject::Create("Floor");
    floor->AddComponent<BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
    floor->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    GameObject* runner = GameObject::Create("Runner");
    runner->SetTag("Player");
    GameObject::Create("CenterEyeAnchor")->transform()->SetParent(runner->transform(), false);
    for (int i = 0; i < 40; ++i)
        GameObject::Create("Node")->AddComponent<PedestrianNode>()->transform()->SetPosition(
            {static_cast<float>(i % 8) - 4.0f, 0.0f, 16.0f + static_cast<float>(i / 8) * 2.0f});
    GameObject* go = GameObject::Create("PickupPool");
    go->SetActive(false);
    auto* pool = go->AddComponent<QuestPickupPool>();
    pool->disableArcadePickups = false;
    for (auto t : {QuestPickupItem::PickupType::Water, QuestPickupItem::PickupType::Battery,
                   QuestPickupItem::PickupType::ScoreBonus})
        pool->pickupPrefabs.push_back([t] { return CityExtras::BuildPickupTemplate(t); });
    go->SetActive(true);
    engine->Step(kDt);
    while (pool->Spawn()) {
    }
    engine->Step(kDt);
    long frames = 0, allocs = 0;
    for (auto _ : state) {
        const long before = alloc_count::Allocations();
        engine->Step(kDt);
        allocs += alloc_count::Allocations() - before;
        ++frames;
        // Every 8 s the items are shown afresh, so that they never run out their life (not a steady frame).
        if (frames % 576 == 0) {
            for (auto& item : pool->pool) item->gameObject()->SetActive(false);
            while (pool->Spawn()) {
            }
        }
    }
    Report(state, allocs, frames);
}
BENCHMARK(BM_PickupPoolFrame)->Unit(benchmark::kMicrosecond);

} // namespace
