/*
 * Moves a rigidbody by writing straight to its transform, which holds the pose; the body itself
 * keeps only velocities and pending moves. It is in the physics world's list only between OnEnable
 * and OnDisable.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/PhysicsWorld.h"

namespace jv {

JV_REGISTER_COMPONENT(Rigidbody);

Vector3 Rigidbody::position() const { return transform()->position(); }
void Rigidbody::SetPosition(Vector3 p) { transform()->SetPosition(p); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetRotation(Quaternion q) { transform()->SetRotation(q); }

void Rigidbody::OnEnable() { PhysicsWorld::Get().Add(*this); }
void Rigidbody::OnDisable() { PhysicsWorld::Get().Remove(*this); }

void Rigidbody::Advance(float dt, Vector3 gravity) {
    Transform* t = transform();
    if (hasPendingPosition_) {
        t->SetPosition(pendingPosition_);
        hasPendingPosition_ = false;
    }
    if (hasPendingRotation_) {
        t->SetRotation(pendingRotation_);
        hasPendingRotation_ = false;
    }
    // Pending moves come before this test, so they reach kinematic bodies too.
    if (isKinematic_) return;
    if (useGravity_) velocity_ += gravity * dt;
    // Uses the velocity just updated: from rest, dt 0.02 and gravity -9.81 give -0.1962, a drop of
    // about 0.0039.
    if (velocity_.sqrMagnitude() > 0.0f) t->SetPosition(t->position() + velocity_ * dt);
    const float w = angularVelocity_.magnitude();
    if (w > 1e-9f) {
        Quaternion turn = Quaternion::AngleAxis(w * dt * Mathf::Rad2Deg, angularVelocity_ / w);
        t->SetRotation((turn * t->rotation()).normalized());
    }
}

} // namespace jv
