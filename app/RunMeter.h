#pragma once
// What the rig really did during a headless run, measured frame by frame from its position: the horizontal
// path it travelled, the time it hardly moved while the runner was running, and the roads it crossed
// (from one block's sidewalk over to another's).
#include "platform/math/Vector3.h"
#include "platform/scene/GameObject.h"

namespace jv {
class GaitLocomotion;
}

namespace jv::app {

class RunMeter {
public:
    // After each frame of dt seconds; the rig or its locomotion may be gone.
    void Frame(const Transform* rig, const GaitLocomotion* gait, float dt);

    float movedMeters() const { return moved_; }
    float stuckSeconds() const { return stuck_; }
    int crossings() const { return crossings_; }

private:
    bool started_ = false;
    Vector3 last_;
    int block_ = -1;
    float moved_ = 0.0f;
    float stuck_ = 0.0f;
    int crossings_ = 0;
};

} // namespace jv::app
