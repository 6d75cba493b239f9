#pragma once
// The run menu component. The flags it publishes are in menus/MenuFlags.h, which the rest of the game
// reads instead of this header.
#include "menus/MenuFlags.h"
#include "platform/scene/Engine.h"

namespace jv {

class RunScreens : public Component, public RunScreensFlags {
public:
    // Stand-ins until the run menu lands: no menu yet, the front end boots, the guide's hand-over is empty.
    static RunScreens* Instance() { return nullptr; }
    static inline bool AutoBoot = true;
    static void OnOnboardingClosed() {}
};

} // namespace jv
