#pragma once
// The band model's own watch-face controller. For now it only marks the band object: the watch boot takes
// the object that carries one, and the watch display switches it off once it builds its own screen.
#include "platform/scene/Engine.h"

namespace jv {

class smartband_controller : public Component {
    JV_COMPONENT(smartband_controller)
};

} // namespace jv
