#pragma once
// The first-start safety screen's published state. The screen itself grows here.
#include "platform/scene/Statics.h"

namespace jv {

class OnboardingSafetyScreen {
public:
    // The safety screen is up: no run goes on behind it.
    static inline EngineStatic<bool> IsShowing{false};
};

} // namespace jv
