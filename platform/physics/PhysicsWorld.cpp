// The physics world: the bodies Bullet sees for the colliders, kept in our own bounding-volume tree and
// brought up to date from their transforms, and the per-body tests the queries run. Rays against boxes,
// spheres and capsules are solved in closed form (ShapeRays), so that a ray starting inside one of them
// never hits it; meshes, sweeps and contact tests go to Bullet's narrow phase.
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <typeinfo>

#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Statics.h"

namespace jv {

using namespace physics_detail;
using Kind = Collider::ShapeKind;

namespace {

// Bullet calls addSingleResult for a triangle the ray meets, and the fraction returned becomes the
// new limit, so later calls come only for nearer triangles and the last one stored is the nearest.
// Setting m_collisionObject is what makes hasHit true.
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

// A shape of type S made with args, in the storage of the one the body holds when that is an S: a
// citizen whose scale changes at every activation keeps its capsule without touching the heap.
template <class S, class... A>
S& Remake(std::unique_ptr<btCollisionShape>& shape, A... args) {
    // The exact type is compared because btCapsuleShapeX and btCapsuleShapeZ derive from
    // btCapsuleShape: a dynamic_cast would take one of them for an upright capsule. The arguments
    // are passed by value, so they survive the destruction of the old shape.
    if (shape && typeid(*shape) == typeid(S)) {
        S* old = static_cast<S*>(shape.get());
        old->~S();
        return *new (old) S(args...);
    }
    shape = std::make_unique<S>(args...);
    return static_cast<S&>(*shape);
}

// A cached pointer, not an owner: Get fills it and the destructor of the world it points to clears
// it.
EngineStatic<PhysicsWorld*> g_world(nullptr);

// Bullet's own allocations, counted here and taken through operator new, so that a program's allocation
// counter sees them with everything else.
std::atomic<uint64_t> g_libraryAllocations{0};
void* CountingAlloc(size_t n) {
    // Relaxed order is enough, since the count guards no other memory.
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(n);
}
void CountingFree(void* p) { ::operator delete(p); }

} // namespace

namespace physics_detail {

btDefaultCollisionConstructionInfo PoolSizes() {
    // Contact tests free their algorithms at once, so small pools suffice.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

// Computes boxes, spheres and capsules from their dimensions and leaves other shapes to getAabb.
// Bounds takes full sizes, hence the doubling: an upright capsule of half height 0.5 and radius
// 0.3 has extents (0.3, 0.8, 0.3) and size (0.6, 1.6, 0.6).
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

// The dirty list holds raw pointers, so a queued body must leave it before it dies. A body that
// outlives its world has a null world here and touches nothing.
Body::~Body() {
    if (world && dirtyIndex >= 0) world->Undirty(*this);
}

// dirtyIndex doubles as the "already queued" mark, so a transform that moves many times between
// two syncs queues its body once.
void Body::WorldPoseChanged() {
    if (dirtyIndex >= 0 || !world) return;
    dirtyIndex = static_cast<int>(world->dirty.size());
    world->dirty.push_back(this);
}

World::World() {
    // Room for a city's moving bodies, so that the first busy frames do not grow the lists.
    dirty.reserve(256);
    rigidbodies.reserve(64);
    contacts.Reserve();
    // The tree walks' stacks, at the depth Bullet asks for on every walk.
    rayStack.reserve(256);
    boxStack.reserve(256);
}

// Bodies can outlive the world, so each is cut loose: its leaf goes while the tree still exists,
// and the null world pointer keeps its later destructor and pose callbacks away from the dirty
// list.
World::~World() {
    for (Body* b : bodies) {
        if (b->leaf) tree.remove(b->leaf);
        b->leaf = nullptr;
        b->index = -1;
        b->active = false;
        b->world = nullptr;
        b->StopWatching();
    }
    // Slots in the dirty list can be null, here as in Sync.
    for (Body* b : dirty)
        if (b) b->dirtyIndex = -1;
    dirty.clear();
}

// Derives the Bullet shape and its cached dimensions from the collider's shape and the transform's
// current scale. It touches neither pose nor tree; UpdatePose calls it first and then does both.
void World::Rebuild(Body& b) {
    Collider::Shape d = b.collider->shape();
    Vector3 s = b.transform->lossyScale();
    Vector3 as = Abs(s);
    b.scale = s;
    b.kind = d.kind;
    b.center = d.center;
    b.shapeDirty = false;
    // A mesh shape refers to its arrays; the simple shapes are remade in place below.
    if (d.kind == Kind::Mesh || (b.shape && b.shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)) {
        // The shape goes before the array it points to, and both go before the vertex and index
        // vectors are cleared, because Bullet reads those vectors in place.
        b.shape.reset();
        b.meshArray.reset();
    }
    b.meshVerts.clear();
    b.meshIdx.clear();
    switch (d.kind) {
        case Kind::Box: {
            // Negative sizes and scales count as positive, and a flat side keeps a sliver of
            // thickness: size (2, 0, 4) at scale (1, 1, -0.5) gives half extents (1, 0.0001, 1).
            b.half = Vector3::Max(Abs(Vector3::Scale(d.size, as)) * 0.5f, Vector3(1e-4f, 1e-4f, 1e-4f));
            btBoxShape& box = Remake<btBoxShape>(b.shape, Bt(b.half));
            float minHalf = std::min({b.half.x, b.half.y, b.half.z});
            // Bullet keeps a box's outer size when its margin changes, so this only limits the
            // rounding of corners. A half extent of 0.01 gets a margin of 0.001; from 0.04 up it
            // stays at 0.004.
            box.setMargin(std::min(0.004f, 0.1f * minHalf));
            break;
        }
        case Kind::Sphere:
            // A sphere cannot stretch, so the largest axis of the scale counts: radius 0.5 at
            // scale (1, 3, 2) becomes 1.5.
            b.radius = std::max(std::fabs(d.radius) * std::max({as.x, as.y, as.z}), 1e-4f);
            Remake<btSphereShape>(b.shape, b.radius);
            break;
        case Kind::Capsule:
        case Kind::Upright: {
            b.axis = d.kind == Kind::Upright ? 1 : std::clamp(d.direction, 0, 2);
            // The radius follows the larger scale of the two axes across the capsule, while the
            // height follows the scale along it.
            float other = b.axis == 0 ? std::max(as.y, as.z) : (b.axis == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y));
            b.radius = std::max(std::fabs(d.radius) * other, 1e-4f);
            float h = std::fabs(d.height) * as[b.axis];
            // The height includes both end caps, the segment does not. Height 2 and radius 0.5 at
            // scale (1, 2, 1) along y give h = 4, halfSegment = 1.5 and seg = 3. A height below
            // twice the radius gives a segment of 0, in effect a sphere.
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
            // Without arrays, or without one usable triangle, the body is left with a null shape;
            // UpdatePose then keeps it out of the tree and RayBody reports no hit.
            if (!pos || !idx) break;
            const int n = static_cast<int>(pos->size());
            for (size_t i = 0; i + 2 < idx->size(); i += 3) {
                int i0 = (*idx)[i], i1 = (*idx)[i + 1], i2 = (*idx)[i + 2];
                // A triangle with an index outside the positions is dropped, since Bullet would
                // read past the vertices. The loop condition likewise drops an incomplete triple
                // at the end.
                if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
                b.meshIdx.insert(b.meshIdx.end(), {i0, i1, i2});
            }
            if (b.meshIdx.empty()) break;
            b.meshVerts.reserve(pos->size());
            Vector3 mn = Vector3::one() * Mathf::Infinity, mx = -mn;
            for (const Vector3& p : *pos) {
                // Scale is baked into the vertices because the body's transform carries only
                // position and rotation. A change of scale therefore costs a whole new mesh tree.
                Vector3 q = Vector3::Scale(p, s);
                b.meshVerts.push_back(q);
                mn = Vector3::Min(mn, q);
                mx = Vector3::Max(mx, q);
            }
            b.meshCenter = (mn + mx) * 0.5f;
            b.meshExtents = (mx - mn) * 0.5f;
            // No copy is made: the array points into meshIdx and meshVerts, so neither may be
            // resized or moved while the shape lives. Each Vector3 is read as a row of btScalar
            // values.
            b.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(b.meshIdx.size() / 3), b.meshIdx.data(), static_cast<int>(3 * sizeof(int)), n,
                reinterpret_cast<btScalar*>(b.meshVerts.data()), static_cast<int>(sizeof(Vector3)));
            // The two flags ask for quantized bounds and for the triangle tree to be built now.
            b.shape = std::make_unique<btBvhTriangleMeshShape>(b.meshArray.get(), true, true);
            break;
        }
    }
    // Set on each rebuild, because the shape may have a new address or be null.
    b.object.setCollisionShape(b.shape.get());
}

// Works from the cached dimensions at whatever pose is given, not the body's own. A mesh's bounds
// are rarely centred on its origin, so their centre is rotated along with it.
Bounds World::BoundsAt(const Body& b, Vector3 pos, Quaternion rot) const {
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

// Brings shape, pose, bounds and recorded version up to date, in that order: the centre used for
// the position and the dimensions used for the bounds come from Rebuild. The tree is touched only
// for an active body.
void World::UpdatePose(Body& b) {
    Vector3 s = b.transform->lossyScale();
    if (b.shapeDirty || !(s == b.scale)) Rebuild(b);
    b.pos = b.transform->TransformPoint(b.center);
    // An Upright body follows its transform's position but never its rotation.
    b.rot = b.kind == Kind::Upright ? Quaternion::identity() : b.transform->rotation();
    b.object.setWorldTransform(Xf(b.pos, b.rot));
    b.aabb = BoundsAt(b, b.pos, b.rot);
    // Sync compares this with the transform's version to skip a body that was already updated by
    // another route.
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
        // A body that lost its shape, such as a mesh left without triangles, must leave the tree.
        tree.remove(b.leaf);
        b.leaf = nullptr;
        ++membership;
    }
}

// Gives an inactive body its leaf ahead of time, so that a later Add only has to move it. A leaf
// that already exists keeps its old bounds here; the UpdatePose in Add corrects them.
void World::Park(Body& b) {
    UpdatePose(b);
    if (!b.shape || b.leaf) return;
    b.leaf = tree.insert(btDbvtVolume::FromMM(Bt(b.aabb.min()), Bt(b.aabb.max())), &b);
    ++insertsSinceOptimize;
}

void World::Sync() {
    for (size_t i = 0; i < dirty.size(); ++i) {
        Body* b = dirty[i];
        if (!b) continue;
        // Cleared before the update so that the mark never refers to a slot the list is about to
        // lose.
        b->dirtyIndex = -1;
        if (b->active && (b->shapeDirty || b->version != b->transform->worldVersion())) UpdatePose(*b);
    }
    dirty.clear();
    // Both conditions must hold: 100 inserts trigger a rebuild in a tree of 300 leaves (400 > 300)
    // but not in one of 500, and 64 or fewer never do.
    if (insertsSinceOptimize > 64 && insertsSinceOptimize * 4 > tree.m_leaves) {
        // A tree grown one insert at a time answers slowly; rebuild it once after a scene is built.
        tree.optimizeTopDown();
        insertsSinceOptimize = 0;
    }
}

// The threshold lets pairs that are still apart by up to that distance report points too, which
// ClosestPointAt relies on. The casts are there because Bullet takes non-const objects.
PairResult World::PairTest(const btCollisionObject* a, const btCollisionObject* b, float threshold) {
    PairResult r;
    r.a = a;
    r.m_closestDistanceThreshold = threshold;
    world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), r);
    return r;
}

// Replaces a long box by the piece of it near the query's bounds, so that the contact test works
// on moderate sizes. Other shapes, boxes with half extents up to 4 and boxes the region misses are
// returned whole. The result may point into part, which must outlive its use.
const btCollisionObject* World::NearPart(const Body& b, const btVector3& mn, const btVector3& mx,
                                         LocalPart& part) {
    constexpr float kLong = 4.0f, kReach = 1.0f;
    if (b.kind != Kind::Box || std::max({b.half.x, b.half.y, b.half.z}) <= kLong) return &b.object;
    const Quaternion inv = Quaternion::Inverse(b.rot);
    const Vector3 c = inv * ((Jv(mn) + Jv(mx)) * 0.5f - b.pos);
    // The extra reach keeps the cut faces a unit beyond the query's bounds, away from the contact.
    // With half.x = 50, no rotation and a query of half width 1 at local x = 10, the piece runs
    // from 8 to 12.
    const Vector3 e = RotatedExtents(inv, (Jv(mx) - Jv(mn)) * 0.5f) + Vector3::one() * kReach;
    Vector3 lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::max(-b.half[i], c[i] - e[i]);
        hi[i] = std::min(b.half[i], c[i] + e[i]);
        if (lo[i] >= hi[i]) return &b.object;
    }
    part.shape = btBoxShape(Bt((hi - lo) * 0.5f));
    // The new box would otherwise have a margin of its own and round its corners differently from
    // the whole one.
    part.shape.setMargin(b.shape->getMargin());
    part.object.setCollisionShape(&part.shape);
    part.object.setWorldTransform(Xf(b.pos + b.rot * ((lo + hi) * 0.5f), b.rot));
    part.object.setUserPointer(b.object.getUserPointer());
    return &part.object;
}

// d must have unit length, as t is used as a distance along it, and a mesh needs a finite maxDist
// because its ray ends at o + d * maxDist. hit is written only on success.
bool World::RayBody(const Body& b, Vector3 o, Vector3 d, float maxDist, RaycastHit& hit) {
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
        // Bullet answers with a fraction of the segment: 0.25 of a maxDist of 40 is a distance of
        // 10.
        t = r.m_closestHitFraction * maxDist;
        n = Jv(r.normal).normalized();
        if (Vector3::Dot(n, d) > 0.0f) n = -n;
    } else {
        // The closed-form tests work in the body's own frame. Rotation keeps lengths, so t holds
        // in the world as it is and only the normal has to be turned back.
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

Vector3 World::ClosestPointAt(const Body& b, Vector3 pos, Quaternion rot, Vector3 p) {
    if (!b.shape) return p;
    Quaternion inv = Quaternion::Inverse(rot);
    Vector3 lp = inv * (p - pos);
    switch (b.kind) {
        case Kind::Box: return pos + rot * Vector3::Min(Vector3::Max(lp, -b.half), b.half);
        case Kind::Sphere: {
            Vector3 d = p - pos;
            float l = d.magnitude();
            // The division is reached only when l exceeds the radius, which Rebuild keeps at
            // 0.0001 or more, so l cannot be zero.
            return l <= b.radius ? p : pos + d / l * b.radius;
        }
        case Kind::Capsule:
        case Kind::Upright: return pos + rot * ClosestOnCapsuleLocal(lp, b.axis, b.halfSegment, b.radius);
        case Kind::Mesh: {
            Bounds box = BoundsAt(b, pos, rot);
            // For a mesh a tiny sphere stands in for the point, and the contact test against it
            // yields the nearest point on the triangles.
            btSphereShape dot(0.0001f);
            btCollisionObject q, m;
            q.setCollisionShape(&dot);
            q.setWorldTransform(Xf(p, Quaternion::identity()));
            m.setCollisionShape(b.shape.get());
            m.setWorldTransform(Xf(pos, rot));
            // The distance to the bounds plus their diagonal is sure to reach some triangle: a
            // point 3 away from bounds with a diagonal of 2 searches 5.01 far.
            float reach = std::sqrt(box.SqrDistance(p)) + box.size().magnitude() + 0.01f;
            PairResult r = PairTest(&q, &m, reach);
            return r.any ? Jv(r.pointOnB) : box.ClosestPoint(p);
        }
    }
    return p;
}

// May be null: unlike Get, it creates no world.
PhysicsWorld* Access::Existing() { return g_world.get(); }

} // namespace physics_detail

PhysicsWorld::PhysicsWorld() {
    static std::once_flag once;
    // Bullet's allocator hooks are process-wide, so they are set once, and before the first World
    // allocates, so that a block is freed by the partner of the function that made it.
    std::call_once(once, [] { btAlignedAllocSetCustom(CountingAlloc, CountingFree); });
    impl_ = std::make_unique<World>();
}

uint64_t PhysicsWorld::LibraryAllocations() { return g_libraryAllocations.load(std::memory_order_relaxed); }
PhysicsWorld::~PhysicsWorld() {
    // Another world may be the cached one by now; its pointer must stay.
    if (g_world.get() == this) g_world = nullptr;
}

PhysicsWorld& PhysicsWorld::Get() {
    if (!g_world.get()) g_world = &Engine::Current().Service<PhysicsWorld>();
    return *g_world.get();
}

// The order matters: bodies advance first, Sync then carries their colliders along, and only after
// that can contacts be found at the new poses.
void PhysicsWorld::AfterFixedStep() {
    World& w = *impl_;
    const float dt = Time::fixedDeltaTime();
    for (size_t i = 0; i < w.rigidbodies.size(); ++i) w.rigidbodies[i]->Advance(dt, w.gravity);
    w.Sync();
    w.contacts.Find(w);
}

void PhysicsWorld::BeforeUpdate() { impl_->contacts.Deliver(); }

// index >= 0 means the body is listed, active means it takes part. A second Add does nothing, and
// an Add after Remove reuses the slot and leaf. active is set before UpdatePose, which would
// otherwise stop short of the tree.
void PhysicsWorld::Add(Collider& c) {
    World& w = *impl_;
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
    World& w = *impl_;
    Body& b = w.BodyOf(c);
    if (b.index >= 0) return;
    b.index = static_cast<int>(w.bodies.size());
    w.bodies.push_back(&b);
    w.Park(b);
}

// Leaf and list slot stay for a cheap return, so the tree can hold leaves of inactive bodies. Drop
// is what gives them up.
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
    // The last body fills the gap: dropping index 1 of 5 moves body 4 to slot 1. When the dropped
    // body is itself the last, the line below writes its index again, so -1 must be set at the
    // end.
    list[b->index] = list.back();
    list[b->index]->index = b->index;
    list.pop_back();
    b->index = -1;
}

// A body not yet listed only keeps the flag; the UpdatePose of its first Add or Prepare then
// rebuilds it.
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
    // A body listed twice would be advanced twice in each step.
    if (std::find(v.begin(), v.end(), &r) == v.end()) v.push_back(&r);
}
void PhysicsWorld::Remove(Rigidbody& r) { std::erase(impl_->rigidbodies, &r); }

void PhysicsWorld::SyncCollider(Collider& c) { impl_->UpdatePose(impl_->BodyOf(c)); }

// Sweeps the collider's own shape from centre, not from where it stands, and keeps the nearest hit
// that Blocks allows. Bullet sweeps only convex shapes, so a mesh collider gets false; hit is
// untouched when nothing is found.
bool PhysicsWorld::CastSelf(const Collider& self, Vector3 centre, Vector3 dir, float distance, RaycastHit& hit) {
    World& w = *impl_;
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

// Adds up one push per overlapping body: 0.1 out of a wall along x and 0.1 out of another along z
// give (0.1, 0, 0.1). push is zeroed first, so it is valid on false too.
bool PhysicsWorld::PenetrationPush(const Collider& self, Vector3 centre, Vector3& push) {
    World& w = *impl_;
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
        // Lives until the pair test is done, since NearPart may return a pointer into it.
        World::LocalPart part;
        PairResult pr = w.PairTest(&q, World::NearPart(*b, mn, mx, part));
        // minDist is negative by the depth of the overlap; touching or overlapping by no more than
        // the slop gives no push.
        if (pr.any && pr.minDist < -kOverlapSlop) {
            push += Jv(pr.normalForA) * -pr.minDist;
            any = true;
        }
    });
    return any;
}

// Meant for capsule kinds: Rebuild sets no halfSegment for other shapes.
void PhysicsWorld::UprightGeometry(const Collider& c, Vector3& centre, float& halfSegment, float& radius) {
    Body& b = impl_->Current(c);
    centre = b.pos;
    halfSegment = b.halfSegment;
    radius = b.radius;
}

} // namespace jv
