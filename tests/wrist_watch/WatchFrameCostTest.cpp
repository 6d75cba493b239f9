// The watch's steady frames cost nothing on the heap: the body model, the mount chosen twice a frame,
// and the screen's refresh four times a second.
#include "support/AllocationCounter.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

TEST_F(WatchTest, SteadyFramesAndRefreshesAllocateNothing) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "allocations are not counted under the sanitizer";
    GameObject::Create("Coach")->AddComponent<FakeCoach>();
    GameObject::Create("Radio")->AddComponent<FakePlayer>();
    StartRig();
    Seconds(2.0f);
    const long before = alloc_count::Allocations();
    Seconds(3.0f);
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

} // namespace
} // namespace jv::test
