// The physics world on Bullet's collision layer. Bullet supplies the bounding-volume tree, the shapes and
// the narrow phase (contact tests, convex sweeps, mesh rays); rays against boxes, spheres and capsules are
// solved here in closed form, so that a ray starting inside one of them never hits it.
#include "platform/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <typeinfo>

#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Statics.h"

namespace jv {

namespace physics_detail {

struct Body final : TransformWatcher {
    ~Body();
    // Queues the body for the next sync; fed by its transform, so a sync never walks the still colliders.
    void WorldPoseChanged() override;
    void StartWatching() { Watch(transform); }
    void StopWatching() { Unwatch(); }

    PhysicsWorld::Impl* world = nullptr;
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

} // namespace physics_detail

using physics_detail::Body;
using Kind = Collider::ShapeKind;

namespace {

// "Infinity" in a query means this far; sweeps lose precision over longer spans in single precision.
constexpr float kMaxRayDistance = 100000.0f;
constexpr float kMaxSweepDistance = 1000.0f;
// Deeper than this counts as overlapping at the start of a sweep (and as something to push out of).
constexpr float kOverlapSlop = 0.0001f;
// A sweep from inside a collider along its surface, or out of it, is not held by it.
constexpr float kLeavingDot = 0.01f;
constexpr float kTouchDistance = 0.001f;

inline btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 Jv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform Xf(Vector3 p, Quaternion q) { return btTransform(Bt(q), Bt(p)); }
inline Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
inline Vector3 AxisVector(int axis) { return axis == 0 ? Vector3::right() : (axis == 1 ? Vector3::up() : Vector3::forward()); }

Vector3 RotatedExtents(Quaternion q, Vector3 half) {
    return Abs(q * Vector3(half.x, 0, 0)) + Abs(q * Vector3(0, half.y, 0)) + Abs(q * Vector3(0, 0, half.z));
}

btDefaultCollisionConstructionInfo PoolSizes() {
    // Contact tests free their algorithms at once, so small pools suffice.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

// ---- exact rays in the shape's local frame; none hits from inside ----

bool RaySphereLocal(Vector3 o, Vector3 d, float r, float maxT, float& t, Vector3& n) {
    float c = Vector3::Dot(o, o) - r * r;
    if (c < 0.0f) return false;
    float b = Vector3::Dot(o, d);
    if (b > 0.0f) return false;
    float disc = b * b - c;
    if (disc < 0.0f) return false;
    t = std::max(0.0f, -b - std::sqrt(disc));
    if (t > maxT) return false;
    n = (o + d * t).normalized();
    return true;
}

bool RayBoxLocal(Vector3 o, Vector3 d, Vector3 h, float maxT, float& t, Vector3& n) {
    if (std::fabs(o.x) < h.x && std::fabs(o.y) < h.y && std::fabs(o.z) < h.z) return false;
    float tNear = -Mathf::Infinity, tFar = Mathf::Infinity;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        float s = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear < 0.0f || tNear > maxT) return false;
    t = tNear;
    n = Vector3::zero();
    n[axis] = sign;
    return true;
}

bool RayCapsuleLocal(Vector3 o, Vector3 d, int axis, float hs, float r, float maxT, float& t, Vector3& n) {
    Vector3 a = AxisVector(axis);
    float oa = o[axis];
    if ((o - a * Mathf::Clamp(oa, -hs, hs)).sqrMagnitude() < r * r) return false;
    float best = Mathf::Infinity;
    Vector3 op = o, dp = d;
    op[axis] = 0.0f;
    dp[axis] = 0.0f;
    float A = Vector3::Dot(dp, dp);
    if (A > 1e-12f) {
        float B = Vector3::Dot(op, dp), C = Vector3::Dot(op, op) - r * r;
        float disc = B * B - A * C;
        if (disc >= 0.0f) {
            float tc = (-B - std::sqrt(disc)) / A;
            if (tc >= 0.0f && std::fabs(oa + d[axis] * tc) <= hs) {
                best = tc;
                n = (op + dp * tc).normalized();
            }
        }
    }
    for (float s : {-hs, hs}) {
        float tc;
        Vector3 nc;
        if (RaySphereLocal(o - a * s, d, r, maxT, tc, nc) && tc < best) {
            best = tc;
            n = nc;
        }
    }
    if (best > maxT) return false;
    t = best;
    return true;
}

Vector3 ClosestOnCapsuleLocal(Vector3 p, int axis, float hs, float r) {
    Vector3 q = AxisVector(axis) * Mathf::Clamp(p[axis], -hs, hs);
    Vector3 d = p - q;
    float l = d.magnitude();
    return l <= r ? p : q + d / l * r;
}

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

struct MeshRayResult : btCollisionWorld::RayResultCallback {
    btVector3 normal{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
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

// Boxes closer than this may still touch in the narrow phase (its margins); farther apart they cannot.
constexpr float kBoundsSlop = 0.001f;
bool BoundsTouch(const Bounds& a, const Bounds& b) {
    Vector3 d = Abs(a.center - b.center), e = a.extents + b.extents + Vector3::one() * kBoundsSlop;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

// The exact world box of a query shape (Bullet's own box adds its margin all round).
Bounds TightBounds(const btCollisionShape& shape, const btTransform& xf) {
    Vector3 c = Jv(xf.getOrigin());
    btQuaternion bq = xf.getRotation();
    Quaternion q(bq.x(), bq.y(), bq.z(), bq.w());
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return Bounds(c, RotatedExtents(q, Jv(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin())) * 2.0f);
        case SPHERE_SHAPE_PROXYTYPE:
            return Bounds(c, Vector3::one() * (2.0f * static_cast<const btSphereShape&>(shape).getRadius()));
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            Vector3 axis = AxisVector(cap.getUpAxis());
            Vector3 ext = Abs(q * axis) * cap.getHalfHeight() + Vector3::one() * cap.getRadius();
            return Bounds(c, ext * 2.0f);
        }
        default: {
            btVector3 mn, mx;
            shape.getAabb(xf, mn, mx);
            return Bounds((Jv(mn) + Jv(mx)) * 0.5f, Jv(mx) - Jv(mn));
        }
    }
}

// Keeps the nearest hits in a caller's buffer, sorted.
struct HitBuffer {
    std::span<RaycastHit> out;
    int count = 0;
    void Add(const RaycastHit& h) {
        const int cap = static_cast<int>(out.size());
        if (cap == 0) return;
        int pos = count;
        if (count == cap) {
            if (h.distance >= out[cap - 1].distance) return;
            pos = cap - 1;
        } else {
            ++count;
        }
        while (pos > 0 && out[pos - 1].distance > h.distance) {
            out[pos] = out[pos - 1];
            --pos;
        }
        out[pos] = h;
    }
};

bool HitSort(const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; }

EngineStatic<PhysicsWorld*> g_world(nullptr);

// Bullet's own allocations, counted here and taken through operator new, so that a program's allocation
// counter sees them with everything else.
std::atomic<uint64_t> g_libraryAllocations{0};
void* CountingAlloc(size_t n) {
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(n);
}
void CountingFree(void* p) { ::operator delete(p); }

} // namespace

// ======================================================================================================

struct PhysicsWorld::Impl {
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
    std::vector<Pair> pairs, prevPairs;
    std::vector<Event> pending, delivering;
    // The bodies the contact pass tests from: the character capsules and every rigidbody's colliders, kept
    // until a collider, a rigidbody or the hierarchy changes.
    std::vector<Body*> movers;
    std::vector<Collider*> colliderScratch;
    uint64_t membership = 1;       // rises with every change of the colliders or rigidbodies taking part
    uint64_t moversMembership = 0; // the value the movers were collected at
    uint64_t moversHierarchy = 0;

    Impl() {
        // Room for a city's moving bodies, so that the first busy frames do not grow the lists.
        dirty.reserve(256);
        rigidbodies.reserve(64);
        colliderScratch.reserve(64);
        for (auto* v : {&pairs, &prevPairs}) v->reserve(64);
        for (auto* v : {&pending, &delivering}) v->reserve(64);
        // The tree walks' stacks, at the depth Bullet asks for on every walk.
        rayStack.reserve(256);
        boxStack.reserve(256);
    }

    ~Impl() {
        for (Body* b : bodies) {
            if (b->leaf) tree.remove(b->leaf);
            b->leaf = nullptr;
            b->index = -1;
            b->active = false;
            b->world = nullptr;
            b->StopWatching();
        }
        for (Body* b : dirty)
            if (b) b->dirtyIndex = -1;
        dirty.clear();
    }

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

    // A shape of type S made with args, in the storage of the one the body holds when that is an S: a
    // citizen whose scale changes at every activation keeps its capsule without touching the heap.
    template <class S, class... A>
    static S& Remake(std::unique_ptr<btCollisionShape>& shape, A... args) {
        if (shape && typeid(*shape) == typeid(S)) {
            S* old = static_cast<S*>(shape.get());
            old->~S();
            return *new (old) S(args...);
        }
        shape = std::make_unique<S>(args...);
        return static_cast<S&>(*shape);
    }

    void Rebuild(Body& b) {
        Collider::Shape d = b.collider->shape();
        Vector3 s = b.transform->lossyScale();
        Vector3 as = Abs(s);
        b.scale = s;
        b.kind = d.kind;
        b.center = d.center;
        b.shapeDirty = false;
        // A mesh shape refers to its arrays; the simple shapes are remade in place below.
        if (d.kind == Kind::Mesh || (b.shape && b.shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)) {
            b.shape.reset();
            b.meshArray.reset();
        }
        b.meshVerts.clear();
        b.meshIdx.clear();
        switch (d.kind) {
            case Kind::Box: {
                b.half = Vector3::Max(Abs(Vector3::Scale(d.size, as)) * 0.5f, Vector3(1e-4f, 1e-4f, 1e-4f));
                btBoxShape& box = Remake<btBoxShape>(b.shape, Bt(b.half));
                float minHalf = std::min({b.half.x, b.half.y, b.half.z});
                box.setMargin(std::min(0.004f, 0.1f * minHalf));
                break;
            }
            case Kind::Sphere:
                b.radius = std::max(std::fabs(d.radius) * std::max({as.x, as.y, as.z}), 1e-4f);
                Remake<btSphereShape>(b.shape, b.radius);
                break;
            case Kind::Capsule:
            case Kind::Upright: {
                b.axis = d.kind == Kind::Upright ? 1 : std::clamp(d.direction, 0, 2);
                float other = b.axis == 0 ? std::max(as.y, as.z) : (b.axis == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y));
                b.radius = std::max(std::fabs(d.radius) * other, 1e-4f);
                float h = std::fabs(d.height) * as[b.axis];
                b.halfSegment = std::max(0.0f, h * 0.5f - b.radius);
                float seg = 2.0f * b.halfSegment;
                if (b.axis == 0) Remake<btCapsuleShapeX>(b.shape, b.radius, seg);
                else if (b.axis == 1) Remake<btCapsuleShape>(b.shape, b.radius, seg);
                else Remake<btCapsuleShapeZ>(b.shape, b.radius, seg);
                break;
            }
            case Kind::Mesh: {
                const auto* pos = d.positions;
                const auto* idx = d.indices;
                if (!pos || !idx) break;
                const int n = static_cast<int>(pos->size());
                for (size_t i = 0; i + 2 < idx->size(); i += 3) {
                    int i0 = (*idx)[i], i1 = (*idx)[i + 1], i2 = (*idx)[i + 2];
                    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
                    b.meshIdx.insert(b.meshIdx.end(), {i0, i1, i2});
                }
                if (b.meshIdx.empty()) break;
                b.meshVerts.reserve(pos->size());
                Vector3 mn = Vector3::one() * Mathf::Infinity, mx = -mn;
                for (const Vector3& p : *pos) {
                    Vector3 q = Vector3::Scale(p, s);
                    b.meshVerts.push_back(q);
                    mn = Vector3::Min(mn, q);
                    mx = Vector3::Max(mx, q);
                }
                b.meshCenter = (mn + mx) * 0.5f;
                b.meshExtents = (mx - mn) * 0.5f;
                b.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(b.meshIdx.size() / 3), b.meshIdx.data(), static_cast<int>(3 * sizeof(int)), n,
                    reinterpret_cast<btScalar*>(b.meshVerts.data()), static_cast<int>(sizeof(Vector3)));
                b.shape = std::make_unique<btBvhTriangleMeshShape>(b.meshArray.get(), true, true);
                break;
            }
        }
        b.object.setCollisionShape(b.shape.get());
    }

    // Shape centre and rotation for the collider's transform at (position, rotation).
    void PoseFor(const Body& b, Vector3 position, Quaternion rotation, Vector3& pos, Quaternion& rot) const {
        rot = b.kind == Kind::Upright ? Quaternion::identity() : rotation;
        pos = position + rotation * Vector3::Scale(b.center, b.scale);
    }

    Bounds BoundsAt(const Body& b, Vector3 pos, Quaternion rot) const {
        switch (b.kind) {
            case Kind::Box: return Bounds(pos, RotatedExtents(rot, b.half) * 2.0f);
            case Kind::Sphere: return Bounds(pos, Vector3::one() * (2.0f * b.radius));
            case Kind::Capsule:
            case Kind::Upright: {
                Vector3 ext = Abs(rot * AxisVector(b.axis)) * b.halfSegment + Vector3::one() * b.radius;
                return Bounds(pos, ext * 2.0f);
            }
            case Kind::Mesh:
                if (!b.shape) return Bounds(pos, Vector3::zero());
                return Bounds(pos + rot * b.meshCenter, RotatedExtents(rot, b.meshExtents) * 2.0f);
        }
        return Bounds(pos, Vector3::zero());
    }

    void UpdatePose(Body& b) {
        Vector3 s = b.transform->lossyScale();
        if (b.shapeDirty || !(s == b.scale)) Rebuild(b);
        b.pos = b.transform->TransformPoint(b.center);
        b.rot = b.kind == Kind::Upright ? Quaternion::identity() : b.transform->rotation();
        b.object.setWorldTransform(Xf(b.pos, b.rot));
        b.aabb = BoundsAt(b, b.pos, b.rot);
        b.version = b.transform->worldVersion();
        if (!b.active) return;
        if (b.shape) {
            btDbvtVolume vol = btDbvtVolume::FromMM(Bt(b.aabb.min()), Bt(b.aabb.max()));
            if (b.leaf) {
                tree.update(b.leaf, vol);
            } else {
                b.leaf = tree.insert(vol, &b);
                ++insertsSinceOptimize;
                ++membership;
            }
        } else if (b.leaf) {
            tree.remove(b.leaf);
            b.leaf = nullptr;
            ++membership;
        }
    }

    // A switched-off body with a place in the tree: its shape and leaf made now, passed over until it is on.
    void Park(Body& b) {
        UpdatePose(b);
        if (!b.shape || b.leaf) return;
        b.leaf = tree.insert(btDbvtVolume::FromMM(Bt(b.aabb.min()), Bt(b.aabb.max())), &b);
        ++insertsSinceOptimize;
    }

    Body& Current(const Collider& c) {
        Body& b = BodyOf(c);
        if (b.shapeDirty || b.version != b.transform->worldVersion()) UpdatePose(b);
        return b;
    }

    void Sync() {
        for (size_t i = 0; i < dirty.size(); ++i) {
            Body* b = dirty[i];
            if (!b) continue;
            b->dirtyIndex = -1;
            if (b->active && (b->shapeDirty || b->version != b->transform->worldVersion())) UpdatePose(*b);
        }
        dirty.clear();
        if (insertsSinceOptimize > 64 && insertsSinceOptimize * 4 > tree.m_leaves) {
            // A tree grown one insert at a time answers slowly; rebuild it once after a scene is built.
            tree.optimizeTopDown();
            insertsSinceOptimize = 0;
        }
    }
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

    PairResult PairTest(const btCollisionObject* a, const btCollisionObject* b, float threshold = 0.0f) {
        PairResult r;
        r.a = a;
        r.m_closestDistanceThreshold = threshold;
        world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), r);
        return r;
    }

    // A long box as a query near it sees it: the part within a metre of the query's box. Bullet's tests run
    // in single precision on the box's own extents, and along a slab hundreds of metres long they miss a
    // capsule resting on it; on the part they work on metres. Other bodies come back as they are.
    struct LocalPart {
        btBoxShape shape{btVector3(1.0f, 1.0f, 1.0f)};
        btCollisionObject object;
    };
    static const btCollisionObject* NearPart(const Body& b, const btVector3& mn, const btVector3& mx, LocalPart& part) {
        constexpr float kLong = 4.0f, kReach = 1.0f;
        if (b.kind != Kind::Box || std::max({b.half.x, b.half.y, b.half.z}) <= kLong) return &b.object;
        const Quaternion inv = Quaternion::Inverse(b.rot);
        const Vector3 c = inv * ((Jv(mn) + Jv(mx)) * 0.5f - b.pos);
        const Vector3 e = RotatedExtents(inv, (Jv(mx) - Jv(mn)) * 0.5f) + Vector3::one() * kReach;
        Vector3 lo, hi;
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::max(-b.half[i], c[i] - e[i]);
            hi[i] = std::min(b.half[i], c[i] + e[i]);
            if (lo[i] >= hi[i]) return &b.object;
        }
        part.shape = btBoxShape(Bt((hi - lo) * 0.5f));
        part.shape.setMargin(b.shape->getMargin());
        part.object.setCollisionShape(&part.shape);
        part.object.setWorldTransform(Xf(b.pos + b.rot * ((lo + hi) * 0.5f), b.rot));
        part.object.setUserPointer(b.object.getUserPointer());
        return &part.object;
    }

    // ---------------- per-collider tests ----------------

    bool RayBody(const Body& b, Vector3 o, Vector3 d, float maxDist, RaycastHit& hit) {
        if (!b.shape) return false;
        float t = 0.0f;
        Vector3 n;
        if (b.kind == Kind::Mesh) {
            MeshRayResult r;
            r.m_flags = hitBackfaces ? 0u : static_cast<unsigned>(btTriangleRaycastCallback::kF_FilterBackfaces);
            btTransform from(btQuaternion::getIdentity(), Bt(o)), to(btQuaternion::getIdentity(), Bt(o + d * maxDist));
            btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&b.object), b.shape.get(),
                                            b.object.getWorldTransform(), r);
            if (!r.hasHit()) return false;
            t = r.m_closestHitFraction * maxDist;
            n = Jv(r.normal).normalized();
            if (Vector3::Dot(n, d) > 0.0f) n = -n;
        } else {
            Quaternion inv = Quaternion::Inverse(b.rot);
            Vector3 lo = inv * (o - b.pos), ld = inv * d;
            bool ok = false;
            if (b.kind == Kind::Box) ok = RayBoxLocal(lo, ld, b.half, maxDist, t, n);
            else if (b.kind == Kind::Sphere) ok = RaySphereLocal(lo, ld, b.radius, maxDist, t, n);
            else ok = RayCapsuleLocal(lo, ld, b.axis, b.halfSegment, b.radius, maxDist, t, n);
            if (!ok) return false;
            n = b.rot * n;
        }
        hit.collider = b.collider;
        hit.distance = t;
        hit.point = o + d * t;
        hit.normal = n;
        return true;
    }

    Vector3 ClosestPointAt(const Body& b, Vector3 pos, Quaternion rot, Vector3 p) {
        if (!b.shape) return p;
        Quaternion inv = Quaternion::Inverse(rot);
        Vector3 lp = inv * (p - pos);
        switch (b.kind) {
            case Kind::Box: return pos + rot * Vector3::Min(Vector3::Max(lp, -b.half), b.half);
            case Kind::Sphere: {
                Vector3 d = p - pos;
                float l = d.magnitude();
                return l <= b.radius ? p : pos + d / l * b.radius;
            }
            case Kind::Capsule:
            case Kind::Upright: return pos + rot * ClosestOnCapsuleLocal(lp, b.axis, b.halfSegment, b.radius);
            case Kind::Mesh: {
                Bounds box = BoundsAt(b, pos, rot);
                btSphereShape dot(0.0001f);
                btCollisionObject q, m;
                q.setCollisionShape(&dot);
                q.setWorldTransform(Xf(p, Quaternion::identity()));
                m.setCollisionShape(b.shape.get());
                m.setWorldTransform(Xf(pos, rot));
                float reach = std::sqrt(box.SqrDistance(p)) + box.size().magnitude() + 0.01f;
                PairResult r = PairTest(&q, &m, reach);
                return r.any ? Jv(r.pointOnB) : box.ClosestPoint(p);
            }
        }
        return p;
    }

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

    // ---------------- contacts ----------------

    void CollectMovers() {
        const uint64_t hierarchy = Engine::Current().hierarchyVersion();
        if (moversMembership == membership && moversHierarchy == hierarchy) return;
        moversMembership = membership;
        moversHierarchy = hierarchy;
        movers.clear();
        movers.reserve(bodies.size());
        for (Body* b : bodies)
            if (b->active && b->leaf && b->kind == Kind::Upright) movers.push_back(b);
        for (Rigidbody* rb : rigidbodies) {
            colliderScratch.clear();
            rb->gameObject()->GetComponentsInChildren<Collider>(colliderScratch);
            for (Collider* c : colliderScratch)
                if (c->body_ && c->body_->active && c->body_->leaf && c->attachedRigidbody() == rb)
                    movers.push_back(c->body_.get());
        }
        std::sort(movers.begin(), movers.end());
        movers.erase(std::unique(movers.begin(), movers.end()), movers.end());
    }

    void FindPairs() {
        CollectMovers();
        pairs.clear();
        for (Body* m : movers) {
            Collider* mc = m->collider;
            if (!mc->alive() || !m->active || !m->leaf) continue;
            Rigidbody* mrb = mc->attachedRigidbody();
            const bool mDynamic = mrb && !mrb->isKinematic();
            btVector3 mn, mx;
            m->shape->getAabb(m->object.getWorldTransform(), mn, mx);
            ForEachInBox(mn, mx, [&](Body* o) {
                Collider* oc = o->collider;
                if (o == m || !oc->alive() || !o->shape) return;
                if (!BoundsTouch(m->aabb, o->aabb)) return; // no penetration this far apart
                if (LayersIgnore(LayerOf(mc), LayerOf(oc)) || PairIgnored(mc, oc)) return;
                Rigidbody* orb = oc->attachedRigidbody();
                if (mrb && mrb == orb) return; // parts of one body
                if ((m->kind == Kind::Upright && Under(o->transform, m->transform)) ||
                    (o->kind == Kind::Upright && Under(m->transform, o->transform)))
                    return; // the character capsule and what it carries
                const bool trigger = mc->isTrigger() || oc->isTrigger();
                if (!trigger && !mDynamic && !(orb && !orb->isKinematic())) return;
                if (m->kind == Kind::Mesh && o->kind == Kind::Mesh) return;
                const bool swap = m->kind == Kind::Mesh;
                PairResult pr = swap ? PairTest(&o->object, &m->object) : PairTest(&m->object, &o->object);
                if (!pr.any || pr.minDist >= 0.0f) return;
                Vector3 nForM = swap ? -Jv(pr.normalForA) : Jv(pr.normalForA);
                Pair p;
                const bool mFirst = mc->instanceId() < oc->instanceId();
                p.ka = mFirst ? mc->instanceId() : oc->instanceId();
                p.kb = mFirst ? oc->instanceId() : mc->instanceId();
                p.trigger = trigger;
                p.a = mFirst ? mc : oc;
                p.b = mFirst ? oc : mc;
                p.point = Jv(pr.pointOnB);
                p.normal = mFirst ? nForM : -nForM;
                pairs.push_back(std::move(p));
            });
        }
        auto less = [](const Pair& x, const Pair& y) { return x.ka != y.ka ? x.ka < y.ka : x.kb < y.kb; };
        std::sort(pairs.begin(), pairs.end(), less);
        pairs.erase(std::unique(pairs.begin(), pairs.end(),
                                [](const Pair& x, const Pair& y) { return x.ka == y.ka && x.kb == y.kb; }),
                    pairs.end());
        size_t i = 0, j = 0;
        while (i < prevPairs.size() || j < pairs.size()) {
            if (j == pairs.size() || (i < prevPairs.size() && less(prevPairs[i], pairs[j]))) {
                pending.push_back({false, prevPairs[i++]});
            } else if (i == prevPairs.size() || less(pairs[j], prevPairs[i])) {
                pending.push_back({true, pairs[j++]});
            } else {
                ++i;
                ++j;
            }
        }
        prevPairs.swap(pairs);
    }

    static void SendToObject(GameObject* go, bool enter, bool trigger, Collider* other, const Collision* col) {
        if (!go || !go->alive() || !go->activeInHierarchy()) return;
        const auto& comps = go->components();
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (!c->alive()) continue;
            if (trigger) {
                if (enter) c->OnTriggerEnter(other);
                else c->OnTriggerExit(other);
            } else {
                if (enter) c->OnCollisionEnter(*col);
                else c->OnCollisionExit(*col);
            }
        }
    }

    static void SendTo(Collider* self, Collider* other, bool enter, const Pair& p, Vector3 normal) {
        Rigidbody* rb = self->attachedRigidbody();
        Rigidbody* orb = other->attachedRigidbody();
        Collision col;
        col.collider = other;
        col.rigidbody = orb;
        col.gameObject = other->gameObject();
        col.transform = other->transform();
        col.point = p.point;
        col.normal = normal;
        col.relativeVelocity = (rb ? rb->velocity() : Vector3::zero()) - (orb ? orb->velocity() : Vector3::zero());
        GameObject* go = self->gameObject();
        SendToObject(go, enter, p.trigger, other, &col);
        if (rb && rb->gameObject() != go) SendToObject(rb->gameObject(), enter, p.trigger, other, &col);
    }

    void Deliver() {
        if (pending.empty()) return;
        delivering.swap(pending);
        for (const Event& e : delivering) {
            Collider* a = e.pair.a.get();
            Collider* b = e.pair.b.get();
            if (!a || !b) continue; // a destroyed collider hears nothing more, and is not heard of
            SendTo(a, b, e.enter, e.pair, e.pair.normal);
            if (!e.pair.b.get() || !e.pair.a.get()) continue;
            SendTo(b, a, e.enter, e.pair, -e.pair.normal);
        }
        delivering.clear();
    }
};

// ======================================================================================================

namespace physics_detail {

Body::~Body() {
    if (world && dirtyIndex >= 0) world->Undirty(*this);
}

void Body::WorldPoseChanged() {
    if (dirtyIndex >= 0 || !world) return;
    dirtyIndex = static_cast<int>(world->dirty.size());
    world->dirty.push_back(this);
}

} // namespace physics_detail

namespace physics_detail {
// The current world's insides, for the colliders' and queries' code in this file.
struct Access {
    static PhysicsWorld::Impl& World() { return *PhysicsWorld::Get().impl_; }
};
} // namespace physics_detail

PhysicsWorld::PhysicsWorld() {
    static std::once_flag once;
    std::call_once(once, [] { btAlignedAllocSetCustom(CountingAlloc, CountingFree); });
    impl_ = std::make_unique<Impl>();
}

uint64_t PhysicsWorld::LibraryAllocations() { return g_libraryAllocations.load(std::memory_order_relaxed); }
PhysicsWorld::~PhysicsWorld() {
    if (g_world.get() == this) g_world = nullptr;
}

PhysicsWorld& PhysicsWorld::Get() {
    if (!g_world.get()) g_world = &Engine::Current().Service<PhysicsWorld>();
    return *g_world.get();
}

void PhysicsWorld::AfterFixedStep() {
    Impl& w = *impl_;
    const float dt = Time::fixedDeltaTime();
    for (size_t i = 0; i < w.rigidbodies.size(); ++i) w.rigidbodies[i]->Advance(dt, w.gravity);
    w.Sync();
    w.FindPairs();
}

void PhysicsWorld::BeforeUpdate() { impl_->Deliver(); }

void PhysicsWorld::Add(Collider& c) {
    Impl& w = *impl_;
    Body& b = w.BodyOf(c);
    if (b.active) return;
    if (b.index < 0) {
        b.index = static_cast<int>(w.bodies.size());
        w.bodies.push_back(&b);
    }
    b.active = true;
    b.StartWatching();
    ++w.membership;
    w.UpdatePose(b);
}

void PhysicsWorld::Prepare(Collider& c) {
    Impl& w = *impl_;
    Body& b = w.BodyOf(c);
    if (b.index >= 0) return;
    b.index = static_cast<int>(w.bodies.size());
    w.bodies.push_back(&b);
    w.Park(b);
}

void PhysicsWorld::Remove(Collider& c) {
    Body* b = c.body_.get();
    if (!b || !b->active) return;
    b->active = false;
    b->StopWatching();
    impl_->Undirty(*b);
    ++impl_->membership;
}

void PhysicsWorld::Drop(Collider& c) {
    Remove(c);
    Body* b = c.body_.get();
    if (!b || b->index < 0) return;
    if (b->leaf) impl_->tree.remove(b->leaf);
    b->leaf = nullptr;
    auto& list = impl_->bodies;
    list[b->index] = list.back();
    list[b->index]->index = b->index;
    list.pop_back();
    b->index = -1;
}

void PhysicsWorld::ShapeChanged(Collider& c) {
    Body& b = impl_->BodyOf(c);
    b.shapeDirty = true;
    if (b.active) impl_->UpdatePose(b);
    else if (b.index >= 0) impl_->Park(b);
}

void PhysicsWorld::Forget(Collider& c) {
    const uint64_t id = c.instanceId();
    std::erase_if(impl_->ignoredPairs, [id](const auto& p) { return p.first == id || p.second == id; });
}

void PhysicsWorld::Add(Rigidbody& r) {
    auto& v = impl_->rigidbodies;
    if (std::find(v.begin(), v.end(), &r) == v.end()) v.push_back(&r);
}
void PhysicsWorld::Remove(Rigidbody& r) { std::erase(impl_->rigidbodies, &r); }

void PhysicsWorld::SyncCollider(Collider& c) { impl_->UpdatePose(impl_->BodyOf(c)); }

bool PhysicsWorld::CastSelf(const Collider& self, Vector3 centre, Vector3 dir, float distance, RaycastHit& hit) {
    Impl& w = *impl_;
    Body& sb = w.Current(self);
    if (!sb.shape || !sb.shape->isConvex()) return false;
    bool found = false;
    w.Sweep(*static_cast<const btConvexShape*>(sb.shape.get()), centre, sb.rot, dir, distance, true,
            [&](const Body* b) { return w.Blocks(self, b); },
            [&](const RaycastHit& h) {
                if (!found || h.distance < hit.distance) hit = h;
                found = true;
            });
    return found;
}

bool PhysicsWorld::PenetrationPush(const Collider& self, Vector3 centre, Vector3& push) {
    Impl& w = *impl_;
    Body& sb = w.Current(self);
    push = Vector3::zero();
    if (!sb.shape) return false;
    btCollisionObject q;
    q.setCollisionShape(sb.shape.get());
    q.setWorldTransform(Xf(centre, sb.rot));
    btVector3 mn, mx;
    sb.shape->getAabb(q.getWorldTransform(), mn, mx);
    bool any = false;
    w.ForEachInBox(mn, mx, [&](Body* b) {
        if (!b->shape || !w.Blocks(self, b)) return;
        Impl::LocalPart part;
        PairResult pr = w.PairTest(&q, Impl::NearPart(*b, mn, mx, part));
        if (pr.any && pr.minDist < -kOverlapSlop) {
            push += Jv(pr.normalForA) * -pr.minDist;
            any = true;
        }
    });
    return any;
}

void PhysicsWorld::UprightGeometry(const Collider& c, Vector3& centre, float& halfSegment, float& radius) {
    Body& b = impl_->Current(c);
    centre = b.pos;
    halfSegment = b.halfSegment;
    radius = b.radius;
}

// ======================================================================================================
// Colliders

Collider::Collider() = default;
Collider::~Collider() {
    if (body_ && body_->index >= 0 && g_world.get()) g_world.get()->Drop(*this);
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

Bounds Collider::bounds() const { return physics_detail::Access::World().Current(*this).aabb; }

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
    auto& w = physics_detail::Access::World();
    const Body& b = w.Current(*this);
    return w.ClosestPointAt(b, b.pos, b.rot, position);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    auto& w = physics_detail::Access::World();
    const Body& b = w.Current(*this);
    return w.RayBody(b, ray.origin, ray.direction, std::min(maxDistance, kMaxRayDistance), hit);
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

// ======================================================================================================
// Physics

namespace {
PhysicsWorld::Impl& W() { return physics_detail::Access::World(); }

// A capsule between two end-sphere centres as a Y capsule at a pose.
void CapsulePose(Vector3 p1, Vector3 p2, Vector3& centre, Quaternion& rot, float& segment) {
    centre = (p1 + p2) * 0.5f;
    Vector3 axis = p2 - p1;
    segment = axis.magnitude();
    rot = segment > 1e-6f ? Quaternion::FromToRotation(Vector3::up(), axis / segment) : Quaternion::identity();
}

// The three result forms every ray and sweep comes in; `query(each)` calls each(hit) per collider found.
template <class Query>
bool Nearest(Query&& query, RaycastHit& hit) {
    bool found = false;
    query([&](const RaycastHit& h) {
        if (!found || h.distance < hit.distance) hit = h;
        found = true;
    });
    return found;
}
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
template <class Query>
int Buffered(Query&& query, std::span<RaycastHit> results) {
    HitBuffer buf{results};
    query([&](const RaycastHit& h) { buf.Add(h); });
    return buf.count;
}

auto RayQuery(Vector3 origin, Vector3 direction, float maxDistance, int mask, QueryTriggerInteraction qti) {
    return [=](auto&& each) {
        auto& w = W();
        w.Ray(origin, direction, maxDistance, mask, w.HitTriggers(qti), each);
    };
}
auto SphereQuery(Vector3 origin, float radius, Vector3 direction, float maxDistance, int mask,
                 QueryTriggerInteraction qti) {
    return [=](auto&& each) {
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
    if (len < 1e-8f) return false;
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
int OverlapInto(const btCollisionShape& s, const btTransform& xf, std::span<Collider*> results, int mask,
                QueryTriggerInteraction qti) {
    int n = 0;
    const int cap = static_cast<int>(results.size());
    if (cap == 0) return 0;
    W().Overlap(s, xf, mask, qti, [&](Body* b) {
        results[n++] = b->collider;
        return n < cap;
    });
    return n;
}
bool OverlapAny(const btCollisionShape& s, const btTransform& xf, int mask, QueryTriggerInteraction qti) {
    bool any = false;
    W().Overlap(s, xf, mask, qti, [&](Body*) {
        any = true;
        return false;
    });
    return any;
}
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
    btBoxShape s(Bt(Vector3::Max(Abs(halfExtents), Vector3::one() * 1e-4f)));
    return OverlapInto(s, Xf(center, orientation), results, layerMask, qti);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask, QTI qti) {
    btSphereShape s(std::max(radius, 1e-4f));
    std::vector<Collider*> out;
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
    btTransform xf = CapsuleXf(start, end, seg);
    btCapsuleShape s(std::max(radius, 1e-4f), seg);
    return OverlapAny(s, xf, layerMask, qti);
}

bool Physics::CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask, QTI qti) {
    btBoxShape s(Bt(Vector3::Max(Abs(halfExtents), Vector3::one() * 1e-4f)));
    return OverlapAny(s, Xf(center, orientation), layerMask, qti);
}

Vector3 Physics::ClosestPoint(Vector3 point, const Collider* collider, Vector3 position, Quaternion rotation) {
    if (!collider || !collider->alive()) return point;
    auto& w = W();
    const Body& b = w.Current(*collider);
    Vector3 pos;
    Quaternion rot;
    w.PoseFor(b, position, rotation, pos, rot);
    return w.ClosestPointAt(b, pos, rot, point);
}

bool Physics::ComputePenetration(const Collider* a, Vector3 positionA, Quaternion rotationA, const Collider* b,
                                 Vector3 positionB, Quaternion rotationB, Vector3& direction, float& distance) {
    direction = Vector3::zero();
    distance = 0.0f;
    if (!a || !b || !a->alive() || !b->alive()) return false;
    auto& w = W();
    const Body& ba = w.Current(*a);
    const Body& bb = w.Current(*b);
    if (!ba.shape || !bb.shape) return false;
    const bool swap = ba.kind == Kind::Mesh;
    if (swap && bb.kind == Kind::Mesh) return false; // no mesh-against-mesh test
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
    direction = (swap ? -Jv(r.normalForA) : Jv(r.normalForA)).normalized();
    distance = -r.minDist;
    return true;
}

void Physics::IgnoreCollision(const Collider* a, const Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    auto& v = W().ignoredPairs;
    auto key = PhysicsWorld::Impl::Key(a, b);
    auto it = std::lower_bound(v.begin(), v.end(), key);
    const bool present = it != v.end() && *it == key;
    if (ignore && !present) v.insert(it, key);
    if (!ignore && present) v.erase(it);
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
    return a && b && W().PairIgnored(a, b);
}

void Physics::IgnoreLayerCollision(int l1, int l2, bool ignore) {
    if (l1 < 0 || l2 < 0 || l1 >= LayerMask::kLayerCount || l2 >= LayerMask::kLayerCount) return;
    auto& t = W().layerIgnore;
    if (ignore) {
        t[l1] |= 1u << l2;
        t[l2] |= 1u << l1;
    } else {
        t[l1] &= ~(1u << l2);
        t[l2] &= ~(1u << l1);
    }
}

bool Physics::GetIgnoreLayerCollision(int l1, int l2) {
    if (l1 < 0 || l2 < 0 || l1 >= LayerMask::kLayerCount || l2 >= LayerMask::kLayerCount) return false;
    return W().LayersIgnore(l1, l2);
}

} // namespace jv
