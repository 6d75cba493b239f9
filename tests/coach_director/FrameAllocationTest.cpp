// Steady frames of the director allocate nothing: only a frame that queues, shows or speaks a line (or
// opens a session, which logs) may.
#include "coach_director/DirectorFixture.h"
#include "support/AllocationCounter.h"

namespace jv::test {
namespace {

TEST_F(DirectorTest, FramesThatFormatNoLineAllocateNothing) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    FakeProgress progress;
    RunProgressLink::Publish(&progress);
    Make();
    AddWatch()->hr = 150.0f;
    director->voiceStartDelay = 20.0f;
    director->motivationEvery = {15.0f, 15.0f};
    progress.ticks.reserve(4000);
    Run(2.0f);
    long steady = 0, allocs = 0;
    fig.gaitSpeed = 3.0f;
    fig.speedKmh = 11.0f;
    for (int i = 0; i < 8 * 300; ++i) {
        fig.distanceKm += 11.0f * kDt / 3600.0f;
        const int shown = director->linesShown(), queued = director->queued(), voice = director->voicePlayed();
        const long before = alloc_count::Allocations();
        director->Update(); // the engine's own frame runs the avatar too; this is the director's alone
        const long after = alloc_count::Allocations();
        if (director->linesShown() == shown && director->queued() <= queued && director->voicePlayed() == voice) {
            ++steady;
            allocs += after - before;
        }
        engine->Step(kDt);
    }
    EXPECT_GT(steady, 2000);
    EXPECT_EQ(allocs, 0);
    EXPECT_GT(director->linesShown(), 5);
}

} // namespace
} // namespace jv::test
