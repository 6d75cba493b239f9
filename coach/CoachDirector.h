#pragma once
// The coach director's published state, read by the coach avatar. The director component itself (its
// rules, line queue and run statistics) grows here; it is added by type name "CoachDirector".
#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"

namespace jv {

class CoachDirector : public Component {
public:
    // True while a director exists; the director sets it when it is created.
    static inline EngineStatic<bool> Active{false};
};

} // namespace jv
