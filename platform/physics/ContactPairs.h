#pragma once
// The trigger and contact pairs of the physics world: found after each fixed step from the bodies that move
// (the character capsules and every rigidbody's colliders), compared with the last step's, and told to the
// objects as enter and exit calls before the next Update. Private to platform/physics.
#include <cstdint>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/physics/Collider.h"

namespace jv {

class GameObject;
struct Collision;

namespace physics_detail {

struct Body;
struct World;

class ContactPairs {
public:
    // Room for a city's moving bodies, so that the first busy frames do not grow the lists.
    void Reserve();
    // The pairs overlapping now; the ones that began or ended since the last call wait for Deliver.
    void Find(World& w);
    // The enter and exit calls of the pairs found since the last delivery.
    void Deliver();

private:
    struct Pair {
        uint64_t ka = 0, kb = 0;
        bool trigger = false;
        Ref<Collider> a, b;
        Vector3 point, normal; // normal points toward a
    };
    struct Event {
        bool enter = false;
        Pair pair;
    };

    void CollectMovers(World& w);
    static void SendToObject(GameObject* go, bool enter, bool trigger, Collider* other, const Collision* col);
    static void SendTo(Collider* self, Collider* other, bool enter, const Pair& p, Vector3 normal);

    std::vector<Pair> pairs_, prevPairs_;
    std::vector<Event> pending_, delivering_;
    // The bodies the contact pass tests from, kept until a collider, a rigidbody or the hierarchy changes.
    std::vector<Body*> movers_;
    std::vector<Collider*> colliderScratch_;
    uint64_t moversMembership_ = 0; // the world's membership the movers were collected at
    uint64_t moversHierarchy_ = 0;
};

} // namespace physics_detail
} // namespace jv
