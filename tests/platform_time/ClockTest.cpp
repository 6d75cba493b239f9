/*
 * Checks that a date set on Clock is returned until the engine is replaced.
 */
#include <gtest/gtest.h>

#include "platform/time/Clock.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using ClockTest = test::EngineTest;

TEST_F(ClockTest, FixedDateHoldsUntilTheNextEngine) {
    DateTime d{2026, 2, 28, 23, 59, 59, 0};
    Clock::Set(d);
    EXPECT_EQ(Clock::Now(), d);
    EXPECT_EQ(Clock::Today(), (DateTime{2026, 2, 28, 0, 0, 0, 0}));
    EXPECT_EQ(Clock::Today().DaysSinceEpoch2000(), 9555);
    // The old engine is destroyed first; assigning directly would build the new one while the old
    // still existed.
    engine.reset();
    engine = std::make_unique<Engine>();
    EXPECT_TRUE(Clock::Now().IsValid());
    EXPECT_GE(Clock::Now().year, 2024);
}

} // namespace
} // namespace jv
