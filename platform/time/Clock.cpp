/*
 * Answers from one shared optional value while Set has filled it, and otherwise from the system
 * clock, read afresh on each call.
 */
#include "platform/time/Clock.h"

#include <chrono>
#include <ctime>

#include "platform/scene/Statics.h"

namespace jv {
namespace {
EngineStatic<std::optional<DateTime>> g_fixed;

DateTime FromTm(const std::tm& t, int ms) {
    // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
    return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms};
}

DateTime Read(bool local) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    // Taken from the same now as tt, so the seconds and milliseconds belong to one instant.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm t{};
    if (local) localtime_r(&tt, &t);
    else gmtime_r(&tt, &t);
    return FromTm(t, ms < 0 ? 0 : ms);
}
} // namespace

DateTime Clock::Now() { return g_fixed.get() ? *g_fixed.get() : Read(true); }
DateTime Clock::UtcNow() { return g_fixed.get() ? *g_fixed.get() : Read(false); }
void Clock::Set(std::optional<DateTime> fixed) { g_fixed = fixed; }

} // namespace jv
