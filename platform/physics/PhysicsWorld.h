#pragma once
// The per-engine physics world behind the Physics calls and the colliders. It dies with its engine.
// Each fixed step it moves the non-kinematic rigidbodies, takes over changed transforms and finds the
// trigger and contact pairs; the enter and exit calls go out before the next Update.
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace jv {

class CharacterController;
class Rigidbody;
namespace physics_detail {
struct Access;
struct World;
}

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current engine's world, made on first use.
    static PhysicsWorld& Get();
    // How many blocks the collision library has taken from the heap so far (for allocation checks).
    static uint64_t LibraryAllocations();

    void AfterFixedStep() override;
    void BeforeUpdate() override;

private:
    // The colliders, rigidbodies and the character capsule keep the world up to date and sweep through it.
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    void Add(Collider& c);
    void Prepare(Collider& c); // made on an inactive object: shape and leaf now, switched off
    void Remove(Collider& c);  // switched off: keeps its place in the tree
    void Drop(Collider& c);   // freed: leaves the tree
    void ShapeChanged(Collider& c);
    void Forget(Collider& c); // destroyed: drop its pair ignores
    void Add(Rigidbody& r);
    void Remove(Rigidbody& r);
    // Brings one collider's pose up to date (after its owner moved it).
    void SyncCollider(Collider& c);
    // Sweeps `self`'s shape, its centre put at `centre`, along dir (unit) over distance, against the solid
    // colliders self collides with. A collider it already overlaps is passed over while the sweep leads out
    // of it or along it; deeper in, it is hit at distance 0 with the normal that separates them.
    bool CastSelf(const Collider& self, Vector3 centre, Vector3 dir, float distance, RaycastHit& hit);
    // The summed separations that push `self`, centred at `centre`, out of the solid colliders it collides
    // with; false when it overlaps none.
    bool PenetrationPush(const Collider& self, Vector3 centre, Vector3& push);
    // Capsule geometry of an upright collider at its current pose: centre, half distance between the end
    // sphere centres, radius.
    void UprightGeometry(const Collider& c, Vector3& centre, float& halfSegment, float& radius);

    // The colliders' and queries' own code reaches the world's insides (PhysicsWorldImpl.h) through
    // physics_detail::Access.
    friend struct physics_detail::Access;
    std::unique_ptr<physics_detail::World> impl_;
};

} // namespace jv
