#pragma once
// Quits the app when the Escape key is released.
#include "platform/scene/Engine.h"

namespace jv {

class ExitScript final : public Component {
    JV_COMPONENT(ExitScript)
public:
    void Update() override;
};

} // namespace jv
