/*
 * Gives the Time accessors the live engine's clocks, and logs and aborts when there are none.
 */
#include "platform/time/Time.h"

#include <cstdlib>

#include "platform/text/Log.h"

namespace jv {

FrameClocks& Time::C() {
    if (!FrameClocks::live_) {
        Log::Error("[Engine] no engine instance");
        std::abort();
    }
    return *FrameClocks::live_;
}

} // namespace jv
