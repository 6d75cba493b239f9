#pragma once
// The monthly ghost runner. Its figures of the loaded ghost and the start screen's choice belong to the
// type, not to one component: the side deck and the start screen read and write them with no ghost in
// the scene, and the coach director reads them through GhostLink.
#include "platform/scene/Statics.h"

namespace jv {

class GhostRunner {
public:
    // The loaded ghost's distance (km) and mean display speed (km/h); 0 without a ghost.
    static inline EngineStatic<float> SavedTotalKm{0.0f};
    static inline EngineStatic<float> SavedAvgKmh{0.0f};
    // The loaded ghost is last month's (this month has none yet).
    static inline EngineStatic<bool> FromLastMonth{false};
    // The runner wants to race the ghost (the start screen's ghost row).
    static inline EngineStatic<bool> ShowGhost{true};
};

} // namespace jv
