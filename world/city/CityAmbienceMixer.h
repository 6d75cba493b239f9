#pragma once
// The city-ambience mixer the scene ships with. Our street sound is made by the ambience director, which
// switches this one off; all it keeps is a master level so that a scene without the director stays quiet.
#include "platform/scene/Engine.h"

namespace jv {

class CityAmbienceMixer final : public Component {
    JV_COMPONENT(CityAmbienceMixer)
public:
    float masterVolume = 1.0f;
    bool wantsFrameCalls() const override { return false; }
};

} // namespace jv
