#pragma once
// A scripted run in place: the head rests at eye height and, once per step, makes one short hop (a smooth
// rise and fall of `amplitude`). The hop is kept to 0.24 s or less whatever the cadence, so a step detector
// that samples the head every 0.02 s sees one clear rise and, well inside 0.2 s of it, the fall that
// confirms the step, at every cadence from 60 to 220 steps per minute.
#include "platform/scene/Engine.h"

namespace jv {

struct HeadBob {
    float cadence = 0.0f;       // steps per minute; 30 or below stands still
    float eyeHeight = 1.65f;
    float amplitude = 0.05f;
    float maxHopSeconds = 0.24f;

    // Head height at time t (seconds since the bob began).
    float HeightAt(double t) const;
};

// Moves the simulated headset's head by a HeadBob every frame (and keeps the controllers beside it).
class HeadBobDriver final : public Component {
    JV_COMPONENT(HeadBobDriver)
public:
    HeadBob bob;
    void Update() override;
};

} // namespace jv
