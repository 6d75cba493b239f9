#pragma once
// The run menu's published state, read across the game: whether the app still waits for a run to be
// started from the menu, whether a menu screen is up, and the run lengths the start screen offers.
// The menu component itself (screens, panel, run start and end) grows here.
#include <array>

#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"

namespace jv {

class RunScreens : public Component {
public:
    // No run started from the menu since start-up or the last scene load: no workout starts by itself
    // and the coach keeps its opening lines.
    static inline EngineStatic<bool> Waiting{true};
    // A menu screen (or the guide over it) is shown; false while a run is under way.
    static inline EngineStatic<bool> Visible{true};
    // Run lengths in minutes; 0 is the free run without time limit.
    static constexpr std::array<int, 7> Durations{10, 15, 20, 30, 45, 60, 0};
};

} // namespace jv
