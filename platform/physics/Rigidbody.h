#pragma once
// A body without dynamics: a non-kinematic body is moved by its velocities each fixed step (and falls with
// the world's gravity when useGravity is set; off by default, since nothing here holds a body up); a
// kinematic body is moved by its owner. Colliders on its object and below it belong to it.
#include "platform/math/Quaternion.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace jv {

class Rigidbody final : public Component {
    JV_COMPONENT(Rigidbody)
public:
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool k) { isKinematic_ = k; }
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g) { useGravity_ = g; }

    Vector3 velocity() const { return velocity_; }
    void SetVelocity(Vector3 v) { velocity_ = v; }
    Vector3 linearVelocity() const { return velocity_; }
    void SetLinearVelocity(Vector3 v) { velocity_ = v; }
    // Radians per second about a world axis.
    Vector3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(Vector3 w) { angularVelocity_ = w; }

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    // Moves the body there at the next fixed step.
    void MovePosition(Vector3 p) { pendingPosition_ = p; hasPendingPosition_ = true; }
    void MoveRotation(Quaternion q) { pendingRotation_ = q; hasPendingRotation_ = true; }

    void OnEnable() override;
    void OnDisable() override;
    bool wantsFrameCalls() const override { return false; }

private:
    friend class PhysicsWorld;
    void Advance(float dt, Vector3 gravity);

    bool isKinematic_ = false;
    bool useGravity_ = false;
    Vector3 velocity_;
    Vector3 angularVelocity_;
    Vector3 pendingPosition_;
    Quaternion pendingRotation_;
    bool hasPendingPosition_ = false;
    bool hasPendingRotation_ = false;
};

} // namespace jv
