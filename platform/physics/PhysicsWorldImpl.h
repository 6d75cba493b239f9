#pragma once
// The physics world's insides, shared by its sources (the world, the contact pairs, the Physics queries and
// the colliders' own code) and by no one else: Layers.txt keeps this header private to platform/physics.
// Bullet supplies the bounding-volume tree, the shapes and the narrow phase; the tree's leaves are our bodies.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/physics/ContactPairs.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeRays.h"

namespace jv {

class Rigidbody;

namespace physics_detail {

// "Infinity" in a query means this far; sweeps lose precision over longer spans in single precision.
inline constexpr float kMaxRayDistance = 100000.0f;
inline constexpr float kMaxSweepDistance = 1000.0f;
// Deeper than this counts as overlapping at the start of a sweep (and as something to push out of).
inline constexpr float kOverlapSlop = 0.0001f;
// A sweep from inside a collider along its surface, or out of it, is not held by it.
inline constexpr float kLeavingDot = 0.01f;
inline constexpr float kTouchDistance = 0.001f;
// Boxes closer than this may still touch in the narrow phase (its margins); farther apart they cannot.
inline constexpr float kBoundsSlop = 0.001f;

inline btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 Jv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform Xf(Vector3 p, Quaternion q) { return btTransform(Bt(q), Bt(p)); }
inline Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline Vector3 RotatedExtents(Quaternion q, Vector3 half) {
    return Abs(q * Vector3(half.x, 0, 0)) + Abs(q * Vector3(0, half.y, 0)) + Abs(q * Vector3(0, 0, half.z));
}

struct World;

struct Body final : TransformWatcher {
    ~Body();
    // Queues the body for the next sync; fed by its transform, so a sync never walks the still colliders.
    void WorldPoseChanged() override;
    void StartWatching() { Watch(transform); }
    void StopWatching() { Unwatch(); }

    World* world = nullptr;
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    // Mesh data as Bullet reads it (scaled to the world); the shape refers to it, so it is declared first.
    std::vector<Vector3> meshVerts;
    std::vector<int> meshIdx;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;
    btDbvtNode* leaf = nullptr;
    int index = -1; // in the world's list while it has a place in the tree
    int dirtyIndex = -1; // in the world's list of moved bodies
    // Enabled and active: switched off, a body keeps its leaf and is passed over, so that switching it back
    // on neither allocates nor grows the tree.
    bool active = false;
    uint64_t version = 0;
    Vector3 scale{std::nanf(""), 0.0f, 0.0f};
    bool shapeDirty = true;

    // The shape in world units, for the exact tests.
    Collider::ShapeKind kind = Collider::ShapeKind::Box;
    Vector3 center;
    Vector3 half;
    float radius = 0.0f;
    float halfSegment = 0.0f;
    int axis = 1;
    Vector3 meshCenter, meshExtents;
    // Current world pose of the shape's centre, and its box.
    Vector3 pos;
    Quaternion rot;
    Bounds aabb;
};

// ---- Bullet callbacks ----

// The deepest (or nearest) point of a contact test, seen from object A.
struct PairResult : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* a = nullptr;
    bool any = false;
    float minDist = BT_LARGE_FLOAT;
    btVector3 normalForA{0, 0, 0};
    btVector3 pointOnB{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        if (d < minDist) {
            minDist = d;
            any = true;
            bool aFirst = w0->getCollisionObject() == a;
            normalForA = aFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            pointOnB = aFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        }
        return 0;
    }
};

struct SweepResult : btCollisionWorld::ConvexResultCallback {
    bool hit = false;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction <= m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            hit = true;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            point = r.m_hitPointLocal;
        }
        return m_closestHitFraction;
    }
};

template <class F>
struct LeafPolicy : btDbvt::ICollide {
    F* f;
    explicit LeafPolicy(F& fn) : f(&fn) {}
    void Process(const btDbvtNode* n) {
        Body* b = static_cast<Body*>(n->data);
        if (b->active) (*f)(b);
    }
};

inline bool BoundsTouch(const Bounds& a, const Bounds& b) {
    Vector3 d = Abs(a.center - b.center), e = a.extents + b.extents + Vector3::one() * kBoundsSlop;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

// The exact world box of a query shape (Bullet's own box adds its margin all round).
Bounds TightBounds(const btCollisionShape& shape, const btTransform& xf);

btDefaultCollisionConstructionInfo PoolSizes();

// ======================================================================================================

struct World {
    using Kind = Collider::ShapeKind;

    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btSimpleBroadphase broadphase{4}; // the collision world wants one; our own tree holds the colliders
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btDbvt tree;
    btAlignedObjectArray<const btDbvtNode*> rayStack, boxStack;

    std::vector<Body*> bodies;
    std::vector<Body*> dirty; // moved since the last sync; null where a body left meanwhile
    std::vector<Rigidbody*> rigidbodies;
    std::vector<std::pair<uint64_t, uint64_t>> ignoredPairs; // sorted
    uint32_t layerIgnore[LayerMask::kLayerCount] = {};
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool hitTriggers = true;
    bool hitBackfaces = false;
    bool autoSync = true;
    int insertsSinceOptimize = 0;
    uint64_t membership = 1; // rises with every change of the colliders or rigidbodies taking part
    ContactPairs contacts;

    World();
    ~World();

    void Undirty(Body& b) {
        if (b.dirtyIndex < 0) return;
        dirty[static_cast<size_t>(b.dirtyIndex)] = nullptr;
        b.dirtyIndex = -1;
    }

    // ---------------- bodies ----------------

    Body& BodyOf(const Collider& c) {
        if (!c.body_) {
            c.body_ = std::make_unique<Body>();
            c.body_->world = this;
            c.body_->collider = const_cast<Collider*>(&c);
            c.body_->transform = c.transform();
            c.body_->object.setUserPointer(c.body_.get());
        }
        return *c.body_;
    }
    // The collider's body, or null while it has none.
    static Body* MadeBodyOf(const Collider& c) { return c.body_.get(); }

    void Rebuild(Body& b);

    // Shape centre and rotation for the collider's transform at (position, rotation).
    void PoseFor(const Body& b, Vector3 position, Quaternion rotation, Vector3& pos, Quaternion& rot) const {
        rot = b.kind == Kind::Upright ? Quaternion::identity() : rotation;
        pos = position + rotation * Vector3::Scale(b.center, b.scale);
    }

    Bounds BoundsAt(const Body& b, Vector3 pos, Quaternion rot) const;
    void UpdatePose(Body& b);
    // A switched-off body with a place in the tree: its shape and leaf made now, passed over until it is on.
    void Park(Body& b);

    Body& Current(const Collider& c) {
        Body& b = BodyOf(c);
        if (b.shapeDirty || b.version != b.transform->worldVersion()) UpdatePose(b);
        return b;
    }

    void Sync();
    void MaybeSync() {
        if (autoSync) Sync();
    }

    // ---------------- filters ----------------

    static int LayerOf(const Collider* c) { return c->gameObject()->layer(); }
    bool LayersIgnore(int a, int b) const { return (layerIgnore[a] >> b) & 1u; }
    static std::pair<uint64_t, uint64_t> Key(const Collider* a, const Collider* b) {
        uint64_t x = a->instanceId(), y = b->instanceId();
        return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
    }
    bool PairIgnored(const Collider* a, const Collider* b) const {
        if (ignoredPairs.empty()) return false;
        return std::binary_search(ignoredPairs.begin(), ignoredPairs.end(), Key(a, b));
    }
    bool HitTriggers(QueryTriggerInteraction q) const {
        return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && hitTriggers);
    }
    static bool Pass(const Body* b, int mask, bool triggers) {
        const Collider* c = b->collider;
        if (!c->alive()) return false;
        if (!((static_cast<uint32_t>(mask) >> LayerOf(c)) & 1u)) return false;
        return triggers || !c->isTrigger();
    }
    static bool Under(const Transform* t, const Transform* root) {
        for (; t; t = t->parent())
            if (t == root) return true;
        return false;
    }
    // Solid colliders that `self` runs into.
    bool Blocks(const Collider& self, const Body* b) const {
        const Collider* c = b->collider;
        if (c == &self || !c->alive() || c->isTrigger()) return false;
        if (LayersIgnore(LayerOf(&self), LayerOf(c)) || PairIgnored(&self, c)) return false;
        return !Under(b->transform, self.transform());
    }

    // ---------------- traversal ----------------

    template <class F>
    void ForEachOnRay(Vector3 from, Vector3 dir, float len, const btVector3& expandMin, const btVector3& expandMax,
                      F&& f) {
        if (!tree.m_root) return;
        btVector3 inv;
        unsigned signs[3];
        for (int i = 0; i < 3; ++i) {
            inv[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            signs[i] = inv[i] < 0.0f;
        }
        LeafPolicy<std::remove_reference_t<F>> p(f);
        tree.rayTestInternal(tree.m_root, Bt(from), Bt(from + dir * len), inv, signs, len, expandMin, expandMax,
                             rayStack, p);
    }

    template <class F>
    void ForEachInBox(const btVector3& mn, const btVector3& mx, F&& f) {
        if (!tree.m_root) return;
        btDbvtVolume vol = btDbvtVolume::FromMM(mn, mx);
        LeafPolicy<std::remove_reference_t<F>> p(f);
        tree.collideTVNoStackAlloc(tree.m_root, vol, boxStack, p);
    }

    PairResult PairTest(const btCollisionObject* a, const btCollisionObject* b, float threshold = 0.0f);

    // A long box as a query near it sees it: the part within a metre of the query's box. Bullet's tests run
    // in single precision on the box's own extents, and along a slab hundreds of metres long they miss a
    // capsule resting on it; on the part they work on metres. Other bodies come back as they are.
    struct LocalPart {
        btBoxShape shape{btVector3(1.0f, 1.0f, 1.0f)};
        btCollisionObject object;
    };
    static const btCollisionObject* NearPart(const Body& b, const btVector3& mn, const btVector3& mx, LocalPart& part);

    // ---------------- per-collider tests ----------------

    bool RayBody(const Body& b, Vector3 o, Vector3 d, float maxDist, RaycastHit& hit);
    Vector3 ClosestPointAt(const Body& b, Vector3 pos, Quaternion rot, Vector3 p);

    // ---------------- queries ----------------

    template <class Sink>
    void Ray(Vector3 origin, Vector3 direction, float maxDist, int mask, bool triggers, Sink&& sink) {
        MaybeSync();
        float len = direction.magnitude();
        if (len < 1e-8f || !(maxDist >= 0.0f)) return;
        Vector3 dir = direction / len;
        maxDist = std::min(maxDist, kMaxRayDistance);
        btVector3 zero(0, 0, 0);
        ForEachOnRay(origin, dir, maxDist, zero, zero, [&](Body* b) {
            RaycastHit h;
            if (Pass(b, mask, triggers) && RayBody(*b, origin, dir, maxDist, h)) sink(h);
        });
    }

    template <class Accept, class Sink>
    void Sweep(const btConvexShape& shape, Vector3 centre, Quaternion rot, Vector3 direction, float maxDist,
               bool skipInitial, Accept&& accept, Sink&& sink) {
        float len = direction.magnitude();
        if (len < 1e-8f || !(maxDist >= 0.0f)) return;
        Vector3 dir = direction / len;
        maxDist = std::min(maxDist, kMaxSweepDistance);
        btTransform from = Xf(centre, rot), to = Xf(centre + dir * maxDist, rot);
        btCollisionObject q;
        q.setCollisionShape(const_cast<btConvexShape*>(&shape));
        q.setWorldTransform(from);
        btVector3 mn, mx;
        shape.getAabb(btTransform(Bt(rot), btVector3(0, 0, 0)), mn, mx);
        btVector3 reachMin = Bt(centre), reachMax = reachMin;
        reachMin.setMin(Bt(centre + dir * maxDist));
        reachMax.setMax(Bt(centre + dir * maxDist));
        reachMin += mn;
        reachMax += mx;
        ForEachOnRay(centre, dir, maxDist, mn, mx, [&](Body* b) {
            if (!b->shape || !accept(b)) return;
            RaycastHit h;
            h.collider = b->collider;
            LocalPart part;
            const btCollisionObject* other = NearPart(*b, reachMin, reachMax, part);
            PairResult pr = PairTest(&q, other);
            if (pr.any && pr.minDist < -kOverlapSlop) {
                // Passed over only while the sweep leads out of it: deeper in, it stops at once.
                const Vector3 out = Jv(pr.normalForA);
                if (skipInitial && Vector3::Dot(out, dir) >= -kLeavingDot) return;
                h.point = Jv(pr.pointOnB);
                h.normal = skipInitial ? out.normalized() : -dir;
                h.distance = 0.0f;
                sink(h);
                return;
            }
            SweepResult sr;
            btCollisionWorld::objectQuerySingle(&shape, from, to, const_cast<btCollisionObject*>(other),
                                                other->getCollisionShape(), other->getWorldTransform(), sr, 0.0f);
            if (!sr.hit) return;
            h.normal = Jv(sr.normal).normalized();
            if (Vector3::Dot(h.normal, dir) > 0.0f) h.normal = -h.normal;
            h.distance = sr.m_closestHitFraction * maxDist;
            // A self sweep that starts touching and leads along the surface is not held there.
            if (skipInitial && h.distance < kTouchDistance && Vector3::Dot(h.normal, dir) > -kLeavingDot) return;
            h.point = Jv(sr.point);
            sink(h);
        });
    }

    // Calls sink(body) for every collider overlapping the shape; sink returns false to stop.
    template <class Accept, class Sink>
    void Overlap(const btCollisionShape& shape, const btTransform& xf, Accept&& accept, Sink&& sink) {
        btCollisionObject q;
        q.setCollisionShape(const_cast<btCollisionShape*>(&shape));
        q.setWorldTransform(xf);
        btVector3 mn, mx;
        shape.getAabb(xf, mn, mx);
        const Bounds tight = TightBounds(shape, xf);
        bool stop = false;
        ForEachInBox(mn, mx, [&](Body* b) {
            if (stop || !b->shape || !accept(b)) return;
            // The tree's boxes carry the query's margin: slabs just under a box are turned away here.
            if (!BoundsTouch(tight, b->aabb)) return;
            PairResult pr = PairTest(&q, &b->object);
            if (pr.any && pr.minDist < 0.0f && !sink(b)) stop = true;
        });
    }

    template <class Sink>
    void Sweep(const btConvexShape& shape, Vector3 centre, Quaternion rot, Vector3 dir, float maxDist, int mask,
               QueryTriggerInteraction qti, Sink&& sink) {
        MaybeSync();
        bool trig = HitTriggers(qti);
        Sweep(shape, centre, rot, dir, maxDist, false, [&](const Body* b) { return Pass(b, mask, trig); }, sink);
    }

    template <class Sink>
    void Overlap(const btCollisionShape& shape, const btTransform& xf, int mask, QueryTriggerInteraction qti,
                 Sink&& sink) {
        MaybeSync();
        bool trig = HitTriggers(qti);
        Overlap(shape, xf, [&](const Body* b) { return Pass(b, mask, trig); }, sink);
    }
};

// The current engine's world insides, for the colliders' and queries' code.
struct Access {
    static World& Current() { return *PhysicsWorld::Get().impl_; }
    // The current engine's world if it was made, else null.
    static PhysicsWorld* Existing();
};

} // namespace physics_detail
} // namespace jv
