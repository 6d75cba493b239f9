#pragma once
// Base of every collider. A collider takes part in the physics world while it is enabled and its object is
// active; its world pose follows its transform (the transform's world scale applies to the shape).
#include <memory>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Ray.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"

namespace jv {

class Rigidbody;
namespace physics_detail {
struct Body;
struct World;
}

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool t) { isTrigger_ = t; }

    // World-space box around the shape at its transform's current pose.
    Bounds bounds() const;
    // The rigidbody on this object or the nearest parent that has one, or null.
    Rigidbody* attachedRigidbody() const;
    // The point of the shape nearest `position`; the position itself when inside.
    Vector3 ClosestPoint(Vector3 position) const;
    Vector3 ClosestPointOnBounds(Vector3 position) const { return bounds().ClosestPoint(position); }
    // A ray against this collider alone (enabled or not), with the rules of the scene queries.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void OnAttached() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }

    // What the physics world builds, in the transform's local space before scale.
    enum class ShapeKind { Box, Sphere, Capsule, Mesh, Upright };
    struct Shape {
        ShapeKind kind = ShapeKind::Box;
        Vector3 center;
        Vector3 size;           // box
        float radius = 0.0f;    // sphere, capsule
        float height = 0.0f;    // capsule, end to end
        int direction = 1;      // capsule axis: 0 x, 1 y, 2 z
        const std::vector<Vector3>* positions = nullptr; // mesh
        const std::vector<int>* indices = nullptr;
    };
    virtual Shape shape() const = 0;

protected:
    // Subclasses call this whenever a value of their shape changes.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend struct physics_detail::World;
    mutable std::unique_ptr<physics_detail::Body> body_; // made on first use
    bool isTrigger_ = false;
};

} // namespace jv
