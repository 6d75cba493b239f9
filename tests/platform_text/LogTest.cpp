/*
 * Checks that nested log captures both record a line, so the outer one ends with two entries: the
 * inner warning and the later info.
 */
#include <gtest/gtest.h>

#include "platform/text/Log.h"

namespace jv {

TEST(Log, CaptureSeesLinesWithTheirLevel) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Warning("[GAME] attenzione");
        EXPECT_TRUE(inner.Contains(LogLevel::Warning, "attenzione"));
        EXPECT_FALSE(inner.Contains(LogLevel::Info, "attenzione"));
    }
    Log::Info("dopo");
    EXPECT_EQ(outer.entries().size(), 2u);
    EXPECT_EQ(outer.Count(LogLevel::Info), 1u);
}

} // namespace jv
