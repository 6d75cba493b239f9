// The side deck in the running city, open: its frame (input, pointer, placement) with the pages standing
// still, and one redraw of each kind of page. Reports the deck's heap allocations per frame (must be 0;
// frames that page are left out, since a new page builds its texts).
#include <benchmark/benchmark.h>

#include <memory>

#include "FrameLoop.h"
#include "platform/scene/Engine.h"
#include "support/RunningCity.h"
#include "wrist/SideDeck.h"

namespace {

using namespace jv;

std::unique_ptr<Engine> StartCityWithDeck() {
    auto e = test::StartRunningCity();
    e->RunFor(2.0f);
    SideDeck* deck = SideDeck::Instance();
    deck->news->Items.assign(16, NewsFeed::Item{"A headline of the day from the feed", "Its summary", "Outlet"});
    deck->news->Updated.Invoke();
    deck->SetOpen(true);
    e->RunFor(1.0f);
    return e;
}

void BM_OpenDeckFrame(benchmark::State& state) {
    auto engine = StartCityWithDeck();
    SideDeck* deck = SideDeck::Instance();
    int page = 0;
    const bench::Frames f = bench::MeasureFrames(
        state,
        [&] {
            deck->Update();
            deck->LateUpdate();
        },
        [&] {
            engine->Step(bench::kFrameDt);
            deck->pageTimer = 100.0f; // keep the page: this measures the standing frame
            page = deck->page;
        },
        [&] { return deck->page != page; });
    f.Report(state);
}
BENCHMARK(BM_OpenDeckFrame)->Unit(benchmark::kMicrosecond);

void BM_Refresh(benchmark::State& state) {
    auto engine = StartCityWithDeck();
    SideDeck* deck = SideDeck::Instance();
    const int pages[] = {0, 1, 2, 8};
    deck->page = pages[state.range(0)];
    deck->Refresh(); // draws the tips page once
    for (auto _ : state) {
        deck->page = pages[state.range(0)];
        deck->Refresh();
    }
    state.SetLabel(SideDeck::KindName(deck->Kind()));
}
BENCHMARK(BM_Refresh)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
