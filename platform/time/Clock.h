#pragma once
// The calendar clock: the one place the game reads today's date and the local time. Tests set it.
#include <optional>

#include "platform/time/DateTime.h"

namespace jv {

class Clock {
public:
    // Local date and time now (the fixed value while one is set).
    static DateTime Now();
    static DateTime Today() { return Now().Date(); }
    // UTC date and time now.
    static DateTime UtcNow();
    // Fixes the clock (both local and UTC read it) until cleared; reset with every engine instance.
    static void Set(std::optional<DateTime> fixed);
};

} // namespace jv
