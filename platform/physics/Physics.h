#pragma once
// Scene queries (rays, lines, sweeps, overlaps, penetration), the collision settings and contact records.
//
// Rules every query keeps:
// - A layer mask picks the layers searched (-1, the default, is every layer); the trigger choice decides
//   whether trigger colliders are seen (UseGlobal follows queriesHitTriggers, which is on by default).
// - Disabled colliders, colliders on inactive objects and destroyed colliders are never found.
// - A ray (or line) that starts inside a box, sphere or capsule does not hit that shape; rays never hit the
//   back of a mesh triangle (queriesHitBackfaces is off), so a ray from inside a closed mesh misses it too.
// - A sweep (sphere or capsule cast) that starts overlapping a collider reports it at distance 0, with the
//   normal opposite to the sweep direction.
// - Queries into a caller's buffer write at most its size and return the count; when more is found, the
//   nearest hits are kept (sorted nearest first). Overlaps keep the first colliders found.
// - With autoSyncTransforms (on by default) each query first takes over every transform changed since.
// - No query allocates on the heap once the world is built, except the *All forms that return a vector.
#include <limits>
#include <span>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector3.h"
#include "platform/physics/LayerMask.h"

namespace jv {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// A contact between two solid colliders, as seen from one of them: the other one and where they touch.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vector3 point;
    Vector3 normal;           // points from the other collider toward this one
    Vector3 relativeVelocity; // this body's velocity minus the other's
};

class Physics {
public:
    static constexpr int AllLayers = -1;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    using QTI = QueryTriggerInteraction;

    // ---- settings (per engine) ----
    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);
    static bool queriesHitBackfaces();
    static void SetQueriesHitBackfaces(bool on);
    static bool autoSyncTransforms();
    static void SetAutoSyncTransforms(bool on);
    // Takes over every transform changed since the last sync.
    static void SyncTransforms();

    // ---- rays and lines ----
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity, int layerMask = AllLayers,
                        QTI qti = QTI::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity, int layerMask = AllLayers,
                        QTI qti = QTI::UseGlobal);
    // Every collider on the ray, one hit each, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Infinity,
                                              int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                                              int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    // The same into a vector the caller keeps (cleared first; allocates only to grow it).
    static void RaycastAll(const Ray& ray, std::vector<RaycastHit>& results, float maxDistance = Infinity,
                           int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = Infinity,
                               int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                               float maxDistance = Infinity, int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static bool Linecast(Vector3 start, Vector3 end, int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = AllLayers,
                         QTI qti = QTI::UseGlobal);

    // ---- sweeps ----
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Infinity, int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Infinity,
                           int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                                 float maxDistance = Infinity, int layerMask = AllLayers,
                                                 QTI qti = QTI::UseGlobal);
    static int SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction, std::span<RaycastHit> results,
                                  float maxDistance = Infinity, int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    // A capsule whose axis runs between the centres of its end spheres, point1 and point2.
    static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                            float maxDistance = Infinity, int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static std::vector<RaycastHit> CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                                  float maxDistance = Infinity, int layerMask = AllLayers,
                                                  QTI qti = QTI::UseGlobal);
    static int CapsuleCastNonAlloc(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                   std::span<RaycastHit> results, float maxDistance = Infinity,
                                   int layerMask = AllLayers, QTI qti = QTI::UseGlobal);

    // ---- overlaps ----
    static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                     int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static int OverlapCapsuleNonAlloc(Vector3 point0, Vector3 point1, float radius, std::span<Collider*> results,
                                      int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static int OverlapBoxNonAlloc(Vector3 center, Vector3 halfExtents, std::span<Collider*> results,
                                  Quaternion orientation = Quaternion::identity(), int layerMask = AllLayers,
                                  QTI qti = QTI::UseGlobal);
    static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers,
                                                QTI qti = QTI::UseGlobal);
    static bool CheckSphere(Vector3 position, float radius, int layerMask = AllLayers, QTI qti = QTI::UseGlobal);
    static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layerMask = AllLayers,
                             QTI qti = QTI::UseGlobal);
    static bool CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation = Quaternion::identity(),
                         int layerMask = AllLayers, QTI qti = QTI::UseGlobal);

    // ---- colliders at given poses ----
    // The point of the collider nearest `point` with the collider's transform at (position, rotation); the
    // point itself when it lies inside.
    static Vector3 ClosestPoint(Vector3 point, const Collider* collider, Vector3 position, Quaternion rotation);
    // Whether the two colliders, their transforms put at the given poses, overlap; if so the direction to
    // move A by the depth `distance` to separate them (the smallest separation).
    static bool ComputePenetration(const Collider* colliderA, Vector3 positionA, Quaternion rotationA,
                                   const Collider* colliderB, Vector3 positionB, Quaternion rotationB,
                                   Vector3& direction, float& distance);

    // ---- who collides with whom (the character capsule and contact events; queries ignore both) ----
    static void IgnoreCollision(const Collider* a, const Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider* a, const Collider* b);
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
};

} // namespace jv
