#include "core/SplinePathRunner.h"

#include "core/GaitLocomotion.h"
#include "platform/math/Quaternion.h"

namespace jv {

JV_REGISTER_COMPONENT(SplinePathRunner);

void SplinePathRunner::Awake() {
    // The gait checks for a path runner when it is created; this covers a runner added after it.
    if (auto* gait = GetComponent<GaitLocomotion>()) gait->m_gaitAlignment = GaitLocomotion::GaitAlignment::Path;
}

void SplinePathRunner::Start() {
    m_locomotion = GetComponent<GaitLocomotion>();
    if (!m_path) return;
    m_distance = m_path->GetClosestDistance(transform()->position());
    pathChanged_ = m_path->OnChanged([this] {
        if (m_path) m_distance = m_path->GetClosestDistance(transform()->position());
    });
}

void SplinePathRunner::Update() {
    if (!m_path) return;
    // Switched off behind a menu the locomotion keeps its last speed; the runner stands meanwhile.
    const float speed = m_locomotion && m_locomotion->isActiveAndEnabled() ? m_locomotion->GetSpeed() : 0.0f;
    m_distance = m_path->Wrap(m_distance + speed * Time::deltaTime());
    const float yaw = m_path->EvaluateRotation(m_distance).eulerAngles().y;
    transform()->SetPositionAndRotation(m_path->EvaluatePosition(m_distance), Quaternion::Euler(0.0f, yaw, 0.0f));
}

} // namespace jv
