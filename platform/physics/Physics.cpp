// The scene queries and collision settings of the current engine's physics world (the rules are in
// Physics.h), and the hits' shortcuts to the rigidbody and transform.
#include "platform/physics/Physics.h"

#include <algorithm>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace jv {

using namespace physics_detail;
using Kind = Collider::ShapeKind;

// A hit that found nothing has no collider, and both shortcuts then return null.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

namespace {
World& W() { return Access::Current(); }

// Keeps the nearest hits in a caller's buffer, sorted.
struct HitBuffer {
    std::span<RaycastHit> out;
    int count = 0;
    void Add(const RaycastHit& h) {
        const int cap = static_cast<int>(out.size());
        // With no room at all, the full-buffer test below would read index -1.
        if (cap == 0) return;
        int pos = count;
        if (count == cap) {
            // A full buffer drops its farthest entry for a nearer hit. With room for two and
            // distances 3 and 7 stored, a hit at 5 overwrites the 7, while one at 7 or more is
            // refused.
            if (h.distance >= out[cap - 1].distance) return;
            pos = cap - 1;
        } else {
            ++count;
        }
        // Farther entries shift back one place until the new hit fits. The strict comparison
        // leaves hits at equal distance in the order they arrived.
        while (pos > 0 && out[pos - 1].distance > h.distance) {
            out[pos] = out[pos - 1];
            --pos;
        }
        out[pos] = h;
    }
};

bool HitSort(const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; }

// A capsule between two end-sphere centres as a Y capsule at a pose.
void CapsulePose(Vector3 p1, Vector3 p2, Vector3& centre, Quaternion& rot, float& segment) {
    // Bullet's btCapsuleShape runs along Y about its middle, so the pose is the midpoint plus the
    // turn from up to the axis. If both ends coincide there is no axis to divide by; identity is
    // used and the capsule is in effect a sphere.
    centre = (p1 + p2) * 0.5f;
    Vector3 axis = p2 - p1;
    segment = axis.magnitude();
    rot = segment > 1e-6f ? Quaternion::FromToRotation(Vector3::up(), axis / segment) : Quaternion::identity();
}

// The three result forms every ray and sweep comes in; `query(each)` calls each(hit) per collider found.
template <class Query>
bool Nearest(Query&& query, RaycastHit& hit) {
    // The first hit replaces whatever the caller's hit held, whatever its distance. When nothing
    // is found, hit is left as it was, so callers must check the result before reading it.
    bool found = false;
    query([&](const RaycastHit& h) {
        if (!found || h.distance < hit.distance) hit = h;
        found = true;
    });
    return found;
}
// Clearing keeps the vector's capacity, so a caller that reuses one vector avoids repeated
// allocation. Hits are sorted only after the query ends, and std::sort promises no order between
// equal distances.
template <class Query>
void AllInto(Query&& query, std::vector<RaycastHit>& out) {
    out.clear();
    query([&](const RaycastHit& h) { out.push_back(h); });
    std::sort(out.begin(), out.end(), HitSort);
}
template <class Query>
std::vector<RaycastHit> All(Query&& query) {
    std::vector<RaycastHit> out;
    AllInto(query, out);
    return out;
}
// The count returned never exceeds the size of results, and entries past it are not written. The
// hits kept are the nearest ones, since HitBuffer sees every hit the query reports.
template <class Query>
int Buffered(Query&& query, std::span<RaycastHit> results) {
    HitBuffer buf{results};
    query([&](const RaycastHit& h) { buf.Add(h); });
    return buf.count;
}

// The returned lambda runs after this function has ended, so it captures its arguments by value.
// The world and its trigger setting are looked up when the query runs, not when it is built.
auto RayQuery(Vector3 origin, Vector3 direction, float maxDistance, int mask, QueryTriggerInteraction qti) {
    return [=](auto&& each) {
        auto& w = W();
        w.Ray(origin, direction, maxDistance, mask, w.HitTriggers(qti), each);
    };
}
auto SphereQuery(Vector3 origin, float radius, Vector3 direction, float maxDistance, int mask,
                 QueryTriggerInteraction qti) {
    return [=](auto&& each) {
        // A zero or negative radius becomes 0.0001, so Bullet gets a shape with some size. The
        // shape lives on the stack, which is enough because the sweep is done before the lambda
        // returns.
        btSphereShape s(std::max(radius, 1e-4f));
        W().Sweep(s, origin, Quaternion::identity(), direction, maxDistance, mask, qti, each);
    };
}
auto CapsuleQuery(Vector3 p1, Vector3 p2, float radius, Vector3 direction, float maxDistance, int mask,
                  QueryTriggerInteraction qti) {
    return [=](auto&& each) {
        Vector3 c;
        Quaternion q;
        float seg;
        CapsulePose(p1, p2, c, q, seg);
        // The height Bullet expects here leaves out the round ends, which is the distance between
        // the sphere centres. Centres 2 apart with radius 0.5 give a segment of 2 and a capsule 3
        // long.
        btCapsuleShape s(std::max(radius, 1e-4f), seg);
        W().Sweep(s, c, q, direction, maxDistance, mask, qti, each);
    };
}
} // namespace

Vector3 Physics::gravity() { return W().gravity; }
void Physics::SetGravity(Vector3 g) { W().gravity = g; }
bool Physics::queriesHitTriggers() { return W().hitTriggers; }
void Physics::SetQueriesHitTriggers(bool on) { W().hitTriggers = on; }
bool Physics::queriesHitBackfaces() { return W().hitBackfaces; }
void Physics::SetQueriesHitBackfaces(bool on) { W().hitBackfaces = on; }
bool Physics::autoSyncTransforms() { return W().autoSync; }
void Physics::SetAutoSyncTransforms(bool on) { W().autoSync = on; }
void Physics::SyncTransforms() { W().Sync(); }

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QTI qti) {
    // This form only answers yes or no, but it still runs the full nearest-hit search and discards
    // the hit.
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, qti);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask, QTI qti) {
    return Nearest(RayQuery(origin, direction, maxDistance, layerMask, qti), hit);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QTI qti) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, qti);
}

void Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& results, float maxDistance, int layerMask, QTI qti) {
    AllInto(RayQuery(ray.origin, ray.direction, maxDistance, layerMask, qti), results);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QTI qti) {
    return All(RayQuery(ray.origin, ray.direction, maxDistance, layerMask, qti));
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QTI qti) {
    return All(RayQuery(origin, direction, maxDistance, layerMask, qti));
}

int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                             int layerMask, QTI qti) {
    return Buffered(RayQuery(origin, direction, maxDistance, layerMask, qti), results);
}

int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, int layerMask, QTI qti) {
    return RaycastNonAlloc(ray.origin, ray.direction, results, maxDistance, layerMask, qti);
}

bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask, QTI qti) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask, qti);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, QTI qti) {
    Vector3 d = end - start;
    float len = d.magnitude();
    // Start and end at the same place give no direction to divide out, so the line hits nothing.
    if (len < 1e-8f) return false;
    // Dividing by the length makes the direction a unit vector, so the length serves as the range
    // and the search stops at end. From (0,0,0) to (0,0,4) this is a ray along z with maximum
    // distance 4.
    return Raycast(start, d / len, hit, len, layerMask, qti);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QTI qti) {
    return Nearest(SphereQuery(origin, radius, direction, maxDistance, layerMask, qti), hit);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask, QTI qti) {
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, qti);
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                               int layerMask, QTI qti) {
    return All(SphereQuery(origin, radius, direction, maxDistance, layerMask, qti));
}

int Physics::SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction, std::span<RaycastHit> results,
                                float maxDistance, int layerMask, QTI qti) {
    return Buffered(SphereQuery(origin, radius, direction, maxDistance, layerMask, qti), results);
}

bool Physics::CapsuleCast(Vector3 p1, Vector3 p2, float radius, Vector3 direction, RaycastHit& hit,
                          float maxDistance, int layerMask, QTI qti) {
    return Nearest(CapsuleQuery(p1, p2, radius, direction, maxDistance, layerMask, qti), hit);
}

std::vector<RaycastHit> Physics::CapsuleCastAll(Vector3 p1, Vector3 p2, float radius, Vector3 direction,
                                                float maxDistance, int layerMask, QTI qti) {
    return All(CapsuleQuery(p1, p2, radius, direction, maxDistance, layerMask, qti));
}

int Physics::CapsuleCastNonAlloc(Vector3 p1, Vector3 p2, float radius, Vector3 direction,
                                 std::span<RaycastHit> results, float maxDistance, int layerMask, QTI qti) {
    return Buffered(CapsuleQuery(p1, p2, radius, direction, maxDistance, layerMask, qti), results);
}

namespace {
// Fills results in the order the world reports bodies, so a buffer that is too small holds the
// first ones found, not the nearest. A return equal to the buffer's size may mean there were more.
int OverlapInto(const btCollisionShape& s, const btTransform& xf, std::span<Collider*> results, int mask,
                QueryTriggerInteraction qti) {
    int n = 0;
    const int cap = static_cast<int>(results.size());
    // The callback writes before it checks for room, so an empty buffer must be turned away here.
    if (cap == 0) return 0;
    W().Overlap(s, xf, mask, qti, [&](Body* b) {
        results[n++] = b->collider;
        // Returning false ends the search once the buffer is full.
        return n < cap;
    });
    return n;
}
// One overlap settles the answer, so the callback stops the search at the first body.
bool OverlapAny(const btCollisionShape& s, const btTransform& xf, int mask, QueryTriggerInteraction qti) {
    bool any = false;
    W().Overlap(s, xf, mask, qti, [&](Body*) {
        any = true;
        return false;
    });
    return any;
}
// Hands back the segment length through seg because the caller needs it to build the matching
// btCapsuleShape; the call therefore has to come before the shape.
btTransform CapsuleXf(Vector3 p0, Vector3 p1, float& seg) {
    Vector3 c;
    Quaternion q;
    CapsulePose(p0, p1, c, q, seg);
    return Xf(c, q);
}
} // namespace

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                                   QTI qti) {
    btSphereShape s(std::max(radius, 1e-4f));
    return OverlapInto(s, Xf(position, Quaternion::identity()), results, layerMask, qti);
}

int Physics::OverlapCapsuleNonAlloc(Vector3 p0, Vector3 p1, float radius, std::span<Collider*> results,
                                    int layerMask, QTI qti) {
    float seg;
    btTransform xf = CapsuleXf(p0, p1, seg);
    btCapsuleShape s(std::max(radius, 1e-4f), seg);
    return OverlapInto(s, xf, results, layerMask, qti);
}

int Physics::OverlapBoxNonAlloc(Vector3 center, Vector3 halfExtents, std::span<Collider*> results,
                                Quaternion orientation, int layerMask, QTI qti) {
    // The absolute value lets negative half extents describe the same box, and each axis is at
    // least 0.0001 thick. Half extents of (-1, 0, 2) become (1, 0.0001, 2).
    btBoxShape s(Bt(Vector3::Max(Abs(halfExtents), Vector3::one() * 1e-4f)));
    return OverlapInto(s, Xf(center, orientation), results, layerMask, qti);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask, QTI qti) {
    btSphereShape s(std::max(radius, 1e-4f));
    std::vector<Collider*> out;
    // The vector can grow, so the callback always asks for more and every overlapping body the
    // world reports is returned, in no sorted order.
    W().Overlap(s, Xf(position, Quaternion::identity()), layerMask, qti, [&](Body* b) {
        out.push_back(b->collider);
        return true;
    });
    return out;
}

bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, QTI qti) {
    btSphereShape s(std::max(radius, 1e-4f));
    return OverlapAny(s, Xf(position, Quaternion::identity()), layerMask, qti);
}

bool Physics::CheckCapsule(Vector3 start, Vector3 end, float radius, int layerMask, QTI qti) {
    float seg;
    // Fills seg, which the shape on the next line reads.
    btTransform xf = CapsuleXf(start, end, seg);
    btCapsuleShape s(std::max(radius, 1e-4f), seg);
    return OverlapAny(s, xf, layerMask, qti);
}

bool Physics::CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask, QTI qti) {
    // Uses the same absolute value and minimum thickness as OverlapBoxNonAlloc, so both calls test
    // the same box for the same arguments.
    btBoxShape s(Bt(Vector3::Max(Abs(halfExtents), Vector3::one() * 1e-4f)));
    return OverlapAny(s, Xf(center, orientation), layerMask, qti);
}

Vector3 Physics::ClosestPoint(Vector3 point, const Collider* collider, Vector3 position, Quaternion rotation) {
    // A null or destroyed collider has no surface, so the point comes back unchanged.
    if (!collider || !collider->alive()) return point;
    auto& w = W();
    const Body& b = w.Current(*collider);
    Vector3 pos;
    Quaternion rot;
    // The shape is placed as if the collider's transform stood at the given position and rotation.
    // Only local values receive that pose; the real collider stays where it is.
    w.PoseFor(b, position, rotation, pos, rot);
    return w.ClosestPointAt(b, pos, rot, point);
}

bool Physics::ComputePenetration(const Collider* a, Vector3 positionA, Quaternion rotationA, const Collider* b,
                                 Vector3 positionB, Quaternion rotationB, Vector3& direction, float& distance) {
    // Both outputs are cleared before the first return, so a false result leaves them at zero and
    // not at the caller's old values.
    direction = Vector3::zero();
    distance = 0.0f;
    if (!a || !b || !a->alive() || !b->alive()) return false;
    auto& w = W();
    const Body& ba = w.Current(*a);
    const Body& bb = w.Current(*b);
    if (!ba.shape || !bb.shape) return false;
    // As in the contact pass, a mesh may only be the second object of PairTest, so a mesh in a is
    // swapped with b; two meshes cannot be ordered that way.
    const bool swap = ba.kind == Kind::Mesh;
    if (swap && bb.kind == Kind::Mesh) return false; // no mesh-against-mesh test
    // Temporary collision objects carry the requested poses and borrow the bodies' shapes, so the
    // test does not disturb the objects in the world. They must not outlive those shapes.
    btCollisionObject oa, ob;
    Vector3 p;
    Quaternion q;
    w.PoseFor(ba, positionA, rotationA, p, q);
    oa.setCollisionShape(ba.shape.get());
    oa.setWorldTransform(Xf(p, q));
    w.PoseFor(bb, positionB, rotationB, p, q);
    ob.setCollisionShape(bb.shape.get());
    ob.setWorldTransform(Xf(p, q));
    PairResult r = swap ? w.PairTest(&ob, &oa) : w.PairTest(&oa, &ob);
    if (!r.any || r.minDist >= 0.0f) return false;
    // The normal belongs to the first object tested, so it is negated after a swap to keep
    // describing a.
    direction = (swap ? -Jv(r.normalForA) : Jv(r.normalForA)).normalized();
    // Penetration is reported as a negative distance: -0.2 means moving a by 0.2 along direction
    // separates the two.
    distance = -r.minDist;
    return true;
}

void Physics::IgnoreCollision(const Collider* a, const Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    // ignoredPairs is kept sorted. The binary search finds both whether the key is present and
    // where it belongs, and inserting there keeps the order that later searches rely on. Ignoring
    // a pair twice stores it once, and restoring an absent pair changes nothing.
    auto& v = W().ignoredPairs;
    auto key = World::Key(a, b);
    auto it = std::lower_bound(v.begin(), v.end(), key);
    const bool present = it != v.end() && *it == key;
    if (ignore && !present) v.insert(it, key);
    if (!ignore && present) v.erase(it);
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
    return a && b && W().PairIgnored(a, b);
}

void Physics::IgnoreLayerCollision(int l1, int l2, bool ignore) {
    // Each number indexes the table and is a shift count, so anything outside 0 to 31 is turned
    // away first.
    if (l1 < 0 || l2 < 0 || l1 >= LayerMask::kLayerCount || l2 >= LayerMask::kLayerCount) return;
    auto& t = W().layerIgnore;
    // The table holds one 32-bit row per layer, and both rows are changed so that the answer is
    // the same in either order. Ignoring layers 3 and 5 sets bit 5 in row 3 and bit 3 in row 5.
    // When both numbers are equal, the same bit is simply written twice.
    if (ignore) {
        t[l1] |= 1u << l2;
        t[l2] |= 1u << l1;
    } else {
        t[l1] &= ~(1u << l2);
        t[l2] &= ~(1u << l1);
    }
}

bool Physics::GetIgnoreLayerCollision(int l1, int l2) {
    // Layers outside the table are reported as not ignored, matching IgnoreLayerCollision, which
    // stores nothing for them.
    if (l1 < 0 || l2 < 0 || l1 >= LayerMask::kLayerCount || l2 >= LayerMask::kLayerCount) return false;
    return W().LayersIgnore(l1, l2);
}

} // namespace jv
