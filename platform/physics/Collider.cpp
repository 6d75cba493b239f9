// The colliders' own calls: taking part in the world while enabled and active, and the queries on one
// collider alone. The shapes themselves are the subclasses'; their registrations are in Colliders.cpp.
#include "platform/physics/Collider.h"

#include <algorithm>

#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace jv {

using namespace physics_detail;

Collider::Collider() = default;
Collider::~Collider() {
    if (body_ && body_->index >= 0) {
        if (PhysicsWorld* world = Access::Existing()) world->Drop(*this);
    }
}

// Colliders on objects made inactive (pools) get their shape and place in the tree now, so that switching
// them on later allocates nothing.
void Collider::OnAttached() {
    if (!gameObject()->activeInHierarchy()) PhysicsWorld::Get().Prepare(*this);
}
void Collider::Awake() {}
void Collider::OnEnable() { PhysicsWorld::Get().Add(*this); }
void Collider::OnDisable() { PhysicsWorld::Get().Remove(*this); }
void Collider::OnDestroy() { PhysicsWorld::Get().Forget(*this); }

void Collider::ShapeChanged() {
    if (gameObject()) PhysicsWorld::Get().ShapeChanged(*this);
}

Bounds Collider::bounds() const { return Access::Current().Current(*this).aabb; }

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
    auto& w = Access::Current();
    const Body& b = w.Current(*this);
    return w.ClosestPointAt(b, b.pos, b.rot, position);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    auto& w = Access::Current();
    const Body& b = w.Current(*this);
    return w.RayBody(b, ray.origin, ray.direction, std::min(maxDistance, kMaxRayDistance), hit);
}

} // namespace jv
