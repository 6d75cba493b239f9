#pragma once
// Path mode: moves the rig along a looped spline path at the locomotion's speed instead of steering it.
#include "platform/path/SplinePath.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"

namespace jv {

class GaitLocomotion;

class SplinePathRunner final : public Component {
    JV_COMPONENT(SplinePathRunner)
public:
    Ref<SplinePath> m_path;

    float distance() const { return m_distance; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<GaitLocomotion> m_locomotion;
    float m_distance = 0.0f;
    Subscription pathChanged_;
};

} // namespace jv
