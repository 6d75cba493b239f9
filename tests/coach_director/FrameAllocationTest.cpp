// Steady frames of the director allocate nothing: only a frame that queues, shows or speaks a line (or
// opens a session, which logs) may.
#include "coach_director/DirectorFixture.h"
#include "coach/CoachVoiceFx.h"
#include "core/QuestAudioManager.h"
#include "support/AllocationCounter.h"
#include "platform/store/Paths.h"
#include "coach/CoachVoiceFx.h"
#include <execinfo.h>
namespace alloc_count { extern int dbgTrace; }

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

// The whistles, the voice clips and the phrase bank are made when the coach starts: the frame of the first
// voice phrase only plays a clip and shows its line (decoding the folder and building the bank there cost
// about 2500 allocations and 25 ms). Showing the line may copy its text into the bubble.
TEST_F(DirectorTest, TheFirstVoicePhraseFindsItsClipsReady) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    (void)QuestAudioManager::Instance(); // the city has its volume model from the build
    Make();
    director->voiceStartDelay = 10.0f;
    engine->Step(kDt); // the scene starts: nothing has been played yet
    EXPECT_EQ(CoachVoiceFx::CheerWhistles().size(), 8u);
    ASSERT_FALSE(CoachVoiceFx::FemaleVoices().empty());
    Run(2.0f);
    std::vector<long> voiceFrames;
    fig.gaitSpeed = 3.0f;
    fig.speedKmh = 10.0f;
    for (int i = 0; i < 8 * 40; ++i) {
        fig.distanceKm += 10.0f * kDt / 3600.0f;
        const int voice = director->voicePlayed();
        const long before = alloc_count::Allocations();
        engine->Step(kDt);
        if (director->voicePlayed() != voice) voiceFrames.push_back(alloc_count::Allocations() - before);
    }
    ASSERT_GE(voiceFrames.size(), 1u);
    for (long allocs : voiceFrames) EXPECT_LE(allocs, 1);
}

} // namespace
} // namespace jv::test
