#pragma once
// The flags the menus publish for the whole game, kept apart from the menu components so that core/,
// coach/ and wrist/ can read them without reaching into menus/.
#include <array>

#include "platform/scene/Statics.h"

namespace jv {

// RunScreens' published state; RunScreens derives from it, so RunScreens::Waiting is the same flag.
struct RunScreensFlags {
    // No run started from the menu since start-up or the last scene load: no workout starts by itself
    // and the coach keeps its opening lines.
    static inline EngineStatic<bool> Waiting{true};
    // A menu screen (or the guide over it) is shown; false while a run is under way.
    static inline EngineStatic<bool> Visible{true};
    // Run lengths in minutes; 0 is the free run without time limit.
    static constexpr std::array<int, 7> Durations{10, 15, 20, 30, 45, 60, 0};
    // A run menu is live: Escape is its key (it ends a run, leaves the editor, quits from the end screen),
    // so nothing else quits on it.
    static inline EngineStatic<bool> TakesEscape{false};
    // The profile editor is open: typed letters belong to it, not to the game's shortcuts.
    static inline EngineStatic<bool> ProfileOpen{false};
};

// The first-start safety screen's published state; OnboardingSafetyScreen derives from it.
struct OnboardingSafetyScreenFlags {
    // The safety screen is up: no run goes on behind it.
    static inline EngineStatic<bool> IsShowing{false};
};

} // namespace jv
