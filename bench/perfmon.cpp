// Per-frame cost of the performance monitor (panel and report on) and of the arcade pickup pool with all
// 30 items shown, spinning and bobbing, each alone in an engine stepped at 72 Hz. Reports time per frame
// and heap allocations per steady frame (allocs_per_frame; the monitor allocates only at window ends and
// panel refreshes, the pool only when it places an item).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "FrameLoop.h"
#include "core/CityExtras.h"
#include "core/PerfMonitor.h"
#include "core/QuestPickupPool.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/store/Paths.h"
#include "world/city/PedestrianNode.h"

namespace {

using namespace jv;

constexpr float kDt = 1.0f / 72.0f;

void BM_PerfMonitorFrame(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "jorvane-bench-perfmon";
    Paths::SetPersistentDataPath(folder);
    auto engine = std::make_unique<Engine>();
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    GameObject::Create("Monitor")->AddComponent<PerfMonitor>();
    engine->RunFor(2.0f);
    bench::MeasureFrames(state, [&] { engine->Step(kDt); }, bench::None{},
                         // Window ends (one a second) and panel refreshes (two a second) may allocate; every other frame not.
                         [&] { return engine->clocks().frameCount() % 72 == 0 || engine->clocks().frameCount() % 36 == 1; })
        .Report(state);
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
    long frames = 0;
    bench::MeasureFrames(state, [&] { engine->Step(kDt); },
                         [&] {
                             // Every 8 s the items are shown afresh, so that they never run out their life
                             // (untimed, not a frame of the pool's).
                             if (++frames % 576 == 0) {
                                 for (auto& item : pool->pool) item->gameObject()->SetActive(false);
                                 while (pool->Spawn()) {
                                 }
                             }
                         })
        .Report(state);
}
BENCHMARK(BM_PickupPoolFrame)->Unit(benchmark::kMicrosecond);

} // namespace
