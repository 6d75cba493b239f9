#pragma once
// A runner in place with no one wearing the headset: bobs the rig's head at a fixed cadence with the same
// bob as the desktop simulator, so the locomotion counts every step. The headless host and benchmarks use it.
#include "core/RunBob.h"
#include "platform/scene/Engine.h"

namespace jv {

class GaitLocomotion;

class ScriptedRunner final : public Component {
    JV_COMPONENT(ScriptedRunner)
public:
    float cadence = 0.0f; // steps per minute; 30 or below stands still
    float eyeHeight = 1.65f;

    void Start() override;
    void FixedUpdate() override;

private:
    Ref<GaitLocomotion> gait_;
    Ref<Transform> head_;
    RunBob bob_;
};

} // namespace jv
