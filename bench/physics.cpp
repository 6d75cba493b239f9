// Scene queries against a city block of 200 box buildings on a ground slab: 10,000 rays and 1,000 capsule
// casts per iteration, in the shapes the game uses (wall rays, ground rays, the coach's wall cast).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Random.h"

namespace {

using namespace jv;

// The engine is a member initialiser, so it exists before the constructor body creates objects in
// it.
struct Block {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<Vector3> origins, dirs;

    Block() {
        // The fixed seed gives the same block on each run, which keeps timings comparable. Adding,
        // removing or reordering a draw shifts all later sizes, origins and directions.
        SeededRandom random(7);
        auto range = [&](float a, float b) { return a + (b - a) * random.Value(); };
        auto* ground = GameObject::Create("Road")->AddComponent<BoxCollider>();
        // Centred at -0.1 and 0.2 thick, the slab has its top at y = 0, where the buildings' bases
        // stand (their centres are at h * 0.5).
        ground->transform()->SetPosition({0, -0.1f, 0});
        ground->SetSize({400, 0.2f, 400});
        // 20 x 10 buildings, 8-16 m footprints on an 18 m pitch, 8-40 m tall.
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < 10; ++j) {
                float w = range(8.0f, 16.0f), d = range(8.0f, 16.0f), h = range(8.0f, 40.0f);
                GameObject* go = GameObject::Create("Bldg");
                go->transform()->SetPosition({i * 18.0f - 180.0f, h * 0.5f, j * 18.0f - 90.0f});
                go->AddComponent<BoxCollider>()->SetSize({w, h, d});
            }
        }
        // The count must stay 1024, because the benchmarks wrap their index with & 1023. Origins
        // are not tested against the buildings, so a ray may start inside one.
        for (int k = 0; k < 1024; ++k) {
            origins.push_back({range(-180.0f, 180.0f), range(0.3f, 2.0f), range(-90.0f, 90.0f)});
            float a = range(0.0f, 6.2831853f);
            dirs.push_back({std::cos(a), range(-0.2f, 0.05f), std::sin(a)});
        }
        // The queries run with no engine step before them, so the positions set above are handed
        // to physics here.
        Physics::SyncTransforms();
    }
};

// Seconds per query, printed with an SI prefix (u = microseconds).
void PerQuery(benchmark::State& state, int queriesPerIteration) {
    // Rate and invert together give elapsed time divided by total queries: 10 iterations of 10,000
    // rays in 0.2 s show as 2u. Call it after the loop, when the iteration count is final.
    state.counters["time_per_query"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * queriesPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Built on first use and shared by both benchmarks, which call it before their timed loops.
Block& TheBlock() {
    static Block b;
    return b;
}

void BM_Rays(benchmark::State& state) {
    Block& b = TheBlock();
    std::array<RaycastHit, 8> hits;
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // As 1024 is even, k keeps i's parity: odd origins serve the ground rays, even ones
            // the wall rays.
            const size_t k = static_cast<size_t>(i) & 1023;
            if (i % 2) found += Physics::RaycastNonAlloc(b.origins[k], Vector3::down(), hits, 10.0f);
            else found += Physics::Raycast(b.origins[k], b.dirs[k], 30.0f) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    PerQuery(state, 10000);
}
BENCHMARK(BM_Rays)->Unit(benchmark::kMillisecond);

void BM_CapsuleCasts(benchmark::State& state) {
    Block& b = TheBlock();
    std::array<RaycastHit, 12> hits;
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const size_t k = static_cast<size_t>(i) & 1023;
            Vector3 o(b.origins[k].x, 0.0f, b.origins[k].z);
            Vector3 d(b.dirs[k].x, 0.0f, b.dirs[k].z);
            // The capsule spans y = 0.2 to 1.9 (0.5 - 0.3 to 1.6 + 0.3) and moves level, so it
            // passes above the slab and can meet only buildings.
            found += Physics::CapsuleCastNonAlloc(o + Vector3(0, 0.5f, 0), o + Vector3(0, 1.6f, 0), 0.3f, d, hits,
                                                  3.5f, Physics::AllLayers, QueryTriggerInteraction::Ignore);
        }
    }
    benchmark::DoNotOptimize(found);
    PerQuery(state, 1000);
}
BENCHMARK(BM_CapsuleCasts)->Unit(benchmark::kMillisecond);

} // namespace
