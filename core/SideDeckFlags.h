#pragma once
// The side deck's published state, kept apart from the deck (wrist/) so that the run core can read it.
#include "platform/scene/Statics.h"

namespace jv {

struct SideDeckFlags {
    // The deck is open: Space, the arrows and the mouse page and click it, and the desktop run simulator
    // leaves them alone.
    static inline EngineStatic<bool> Open{false};
};

} // namespace jv
