#pragma once
// Loads the next scene of the build list, after the last one the first; bound to a control in the scene.
#include "platform/scene/Engine.h"

namespace jv {

class SceneCycler final : public Component {
    JV_COMPONENT(SceneCycler)
public:
    void CycleScenes();
    bool wantsFrameCalls() const override { return false; }
};

} // namespace jv
