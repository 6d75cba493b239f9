/*
 * Exercises the physics queries against the street fixture's building, post, road and pickup
 * trigger, plus shapes that single tests add. Rays, sweeps, overlaps and checks are compared with
 * distances worked out from the known positions, and later tests cover penetration, transform
 * syncing and rigidbody motion. The nearest-hit queries share one table of wrapped calls, so the
 * same expectations run over single-hit and buffer forms. The last two tests build their own
 * engine instead of using the fixture, because they look at the layer names and settings an engine
 * starts with.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "StreetFixture.h"

namespace jv::test {
namespace {

using QueryTest = StreetTest;
using QTI = QueryTriggerInteraction;

// Every nearest-hit query kind, cast from (0, 1, 0) toward +x: building A's face is 1 m away, the post
// (on "Default") stands behind it at x = 6.9.
struct Kind {
    const char* name;
    float clearance; // how far the query's own shape reaches ahead of its centre
    // One signature for all the kinds: true on a hit, with the nearest one written to the
    // reference.
    std::function<bool(int mask, RaycastHit&)> cast;
};

// The lambdas capture the origin and direction by value, since they are called after this
// function's locals are gone.
std::vector<Kind> Kinds() {
    const Vector3 o(0, 1, 0), dir(1, 0, 0);
    return {
        {"ray", 0.0f, [=](int m, RaycastHit& h) { return Physics::Raycast(o, dir, h, 50.0f, m); }},
        {"line", 0.0f, [=](int m, RaycastHit& h) { return Physics::Linecast(o, o + dir * 50.0f, h, m); }},
        {"ray buffer", 0.0f,
         [=](int m, RaycastHit& h) {
             // With a single slot the query has to choose which hit to keep, so the buffer form
             // can be held to the same nearest-hit result as the plain ray.
             RaycastHit buf[1];
             int n = Physics::RaycastNonAlloc(o, dir, buf, 50.0f, m);
             if (n) h = buf[0];
             return n > 0;
         }},
        {"sphere", 0.3f, [=](int m, RaycastHit& h) { return Physics::SphereCast(o, 0.3f, dir, h, 50.0f, m); }},
        {"sphere buffer", 0.3f,
         [=](int m, RaycastHit& h) {
             RaycastHit buf[1];
             int n = Physics::SphereCastNonAlloc(o, 0.3f, dir, buf, 50.0f, m);
             if (n) h = buf[0];
             return n > 0;
         }},
        {"capsule", 0.3f,
         [=](int m, RaycastHit& h) {
             // The points lie at y = 0.5 and y = 1.6; with 0.3 around them the capsule spans 0.2
             // to 1.9 and sweeps clear of the road at y = 0.
             return Physics::CapsuleCast(o + Vector3(0, -0.5f, 0), o + Vector3(0, 0.6f, 0), 0.3f, dir, h, 50.0f, m);
         }},
        {"capsule buffer", 0.3f,
         [=](int m, RaycastHit& h) {
             RaycastHit buf[1];
             int n = Physics::CapsuleCastNonAlloc(o + Vector3(0, -0.5f, 0), o + Vector3(0, 0.6f, 0), 0.3f, dir, buf,
                                                  50.0f, m);
             if (n) h = buf[0];
             return n > 0;
         }},
    };
}

TEST_F(QueryTest, EachKindFindsTheFirstColliderOnItsPathAndSkipsMaskedLayers) {
    const int buildings = LayerMask::GetMask("Buildings");
    const int defaults = LayerMask::GetMask("Default");
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        RaycastHit hit;
        // The same hit is reused for the later casts, so a failed cast must end the test here
        // rather than let old values be compared.
        ASSERT_TRUE(k.cast(Physics::AllLayers, hit));
        EXPECT_EQ(hit.collider, bldgA);
        // The distance is the travel of the shape's centre: a 0.3 m sphere touches the face after
        // 0.7 m, a ray after 1 m. The hit point lies on the face for both.
        EXPECT_NEAR(hit.distance, 1.0f - k.clearance, 0.01f);
        EXPECT_NEAR(hit.point.x, 1.0f, 0.01f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 0.01f);
        EXPECT_EQ(hit.transform(), bldgA->transform());

        ASSERT_TRUE(k.cast(buildings, hit));
        EXPECT_EQ(hit.collider, bldgA);
        ASSERT_TRUE(k.cast(defaults, hit)); // the building is not on the mask: the post behind it is found
        EXPECT_EQ(hit.collider, post);
        EXPECT_NEAR(hit.distance, 6.9f - k.clearance, 0.01f);
        EXPECT_FALSE(k.cast(LayerMask::GetMask("People"), hit));
    }
}

TEST_F(QueryTest, AllHitsComeNearestFirstAndBuffersNeverOverflow) {
    // The ray drops from y = 5 through the post's top at y = 2 to the road at y = 0, which gives
    // distances of 3 and 5.
    std::vector<RaycastHit> all = Physics::RaycastAll(Vector3(7, 5, 0), Vector3::down(), 10.0f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, post);
    EXPECT_NEAR(all[0].distance, 3.0f, 1e-4f);
    EXPECT_EQ(all[1].collider, road);
    EXPECT_NEAR(all[1].distance, 5.0f, 1e-4f);

    // The sphere's lowest point stays at y = 0.7, so the road is not among the hits.
    std::vector<RaycastHit> sweeps = Physics::SphereCastAll(Vector3(0, 1, 0), 0.3f, Vector3::right(), 50.0f);
    ASSERT_EQ(sweeps.size(), 2u);
    EXPECT_EQ(sweeps[0].collider, bldgA);
    EXPECT_EQ(sweeps[1].collider, post);
    EXPECT_EQ(Physics::CapsuleCastAll(Vector3(0, 0.5f, 0), Vector3(0, 1.6f, 0), 0.3f, Vector3::right(), 50.0f).size(), 2u);

    // The buffers are the first two slots of four; the others keep their sentinels.
    std::array<RaycastHit, 4> hits{};
    hits[2].distance = -7.0f;
    EXPECT_EQ(Physics::RaycastNonAlloc(Vector3(7, 5, 0), Vector3::down(), std::span(hits).first(1), 10.0f), 1);
    EXPECT_EQ(hits[0].collider, post); // the nearest is kept
    std::array<Collider*, 4> cols{};
    Collider* sentinel = pickup;
    cols[2] = sentinel;
    // More than two colliders lie within 30 m; the count returned is what was written, not what
    // was found.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(Vector3::zero(), 30.0f, std::span(cols).first(2)), 2);
    EXPECT_EQ(cols[2], sentinel);
    EXPECT_EQ(hits[2].distance, -7.0f);
    // An empty span is valid input and gives a count of zero.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(Vector3::zero(), 30.0f, std::span<Collider*>()), 0);
}

TEST_F(QueryTest, OverlapsAndChecksSeeWhatTheyTouch) {
    std::array<Collider*, 8> cols{};
    const int buildings = LayerMask::GetMask("Buildings");
    // The sphere's underside is at y = 0.5, above the road, so the building is the only collider
    // counted.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({1.2f, 1, 0}, 0.5f, cols), 1);
    EXPECT_EQ(cols[0], bldgA);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0.4f, 1, 0}, 0.5f, cols), 0); // 0.1 m short of the face
    EXPECT_EQ(Physics::OverlapCapsuleNonAlloc({0.8f, 0.5f, 0}, {0.8f, 1.6f, 0}, 0.3f, cols, buildings), 1);
    EXPECT_EQ(Physics::OverlapCapsuleNonAlloc({0.8f, 0.5f, 0}, {0.8f, 1.6f, 0}, 0.3f, cols,
                                              LayerMask::GetMask("Default")), 0);
    // The second argument is half the box's size: 3.5 - 1.6 = 1.9, just below the post's top at y
    // = 2.
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({7, 3.5f, 0}, {1, 1.6f, 1}, cols), 1); // reaches down to the post
    EXPECT_EQ(cols[0], post);
    // 0.2 - 0.3 reaches 0.1 m below the road's surface; in the next check 0.4 - 0.3 stays 0.1 m
    // above it.
    EXPECT_TRUE(Physics::CheckSphere({0, 0.2f, 0}, 0.3f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0.4f, -3}, 0.3f));
    // 0.5 + 0.6 = 1.1 passes the face at x = 1, while 0.4 stops at 0.9. The mask matters here, as
    // the wider capsule also dips into the road.
    EXPECT_TRUE(Physics::CheckCapsule({0.5f, 0.5f, 0}, {0.5f, 1.5f, 0}, 0.6f, buildings));
    EXPECT_FALSE(Physics::CheckCapsule({0.5f, 0.5f, 0}, {0.5f, 1.5f, 0}, 0.4f, buildings));
}

TEST_F(QueryTest, RaysFromInsideMissTheirShapeAndSweepsFromInsideHitAtZero) {
    RaycastHit hit;
    // The ray starts inside building A, which it therefore does not report, and goes on to the
    // post.
    ASSERT_TRUE(Physics::Raycast({3, 1, 0}, Vector3::right(), hit, 50.0f));
    EXPECT_EQ(hit.collider, post);

    auto* ball = GameObject::Create("Ball")->AddComponent<SphereCollider>();
    ball->transform()->SetPosition({0, 1, -5});
    auto* cap = GameObject::Create("Cap")->AddComponent<CapsuleCollider>();
    cap->transform()->SetPosition({0, 1, -7});
    // Direction 0 lays the capsule along x. That is why the closest point below is at x = 1, half
    // its length from the centre, while the ray from above meets its 0.5 m radius.
    cap->SetDirection(0);
    for (Collider* c : std::initializer_list<Collider*>{ball, cap}) {
        Vector3 centre = c->transform()->position();
        EXPECT_FALSE(c->Raycast(Ray(centre, Vector3::up()), hit, 10.0f));
        ASSERT_TRUE(c->Raycast(Ray(centre + Vector3(0, 2, 0), Vector3::down()), hit, 10.0f));
        EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    }
    EXPECT_NEAR(Physics::ClosestPoint({3, 1, -7}, cap, {0, 1, -7}, Quaternion::identity()).x, 1.0f, 1e-4f);
    // A point already inside the shape comes back unchanged.
    EXPECT_EQ(ball->ClosestPoint({0, 1.2f, -5}), Vector3(0, 1.2f, -5));

    ASSERT_TRUE(Physics::SphereCast({1.1f, 1, 0}, 0.3f, Vector3::left(), hit, 5.0f));
    EXPECT_EQ(hit.collider, bldgA);
    EXPECT_EQ(hit.distance, 0.0f);
    // For a sweep that starts in overlap the normal is the reverse of the sweep direction, not the
    // normal of the building's face, which points toward -x.
    EXPECT_EQ(hit.normal, Vector3::right());
}

TEST_F(QueryTest, TriggerChoiceWorksBothWays) {
    const Vector3 o(0, 1, 3);
    RaycastHit hit;
    // Without an explicit choice the global setting decides, and it starts out including triggers.
    EXPECT_TRUE(Physics::Raycast(o, Vector3::forward(), hit, 5.0f));
    EXPECT_EQ(hit.collider, pickup);
    EXPECT_FALSE(Physics::Raycast(o, Vector3::forward(), 5.0f, Physics::AllLayers, QTI::Ignore));
    std::array<Collider*, 4> cols{};
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 5}, 0.2f, cols, Physics::AllLayers, QTI::Ignore), 0);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 1, 5}, 0.2f, cols), 1);
    EXPECT_FALSE(Physics::SphereCast(o, 0.2f, Vector3::forward(), hit, 5.0f, Physics::AllLayers, QTI::Ignore));

    Physics::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast(o, Vector3::forward(), 5.0f));
    // An explicit choice in the call overrides the global setting in this direction too.
    EXPECT_TRUE(Physics::Raycast(o, Vector3::forward(), 5.0f, Physics::AllLayers, QTI::Collide));
    EXPECT_TRUE(Physics::CheckSphere({0, 1, 5}, 0.2f, Physics::AllLayers, QTI::Collide));
}

TEST_F(QueryTest, MeshCollidersAreHitFromTheFrontOnly) {
    auto* roof = GameObject::Create("Roof")->AddComponent<MeshCollider>();
    roof->transform()->SetPosition({0, 20, 0});
    roof->transform()->SetLocalScale({2, 1, 2}); // world scale applies: the quad spans ±2 m
    // The winding makes the quad face up. The third triangle names vertex 99 of a four-vertex
    // mesh; the two valid triangles must collide as usual all the same.
    roof->SetMesh({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {0, 1, 2, 0, 2, 3, 0, 2, 99});
    RaycastHit hit;
    // x and z of 1.5 lie outside the unscaled quad but inside the scaled one, so this hit depends
    // on the scale being applied.
    ASSERT_TRUE(Physics::Raycast({1.5f, 25, 1.5f}, Vector3::down(), hit, 10.0f));
    EXPECT_EQ(hit.collider, roof);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({1.5f, 15, 1.5f}, Vector3::up(), 10.0f)); // from behind
    EXPECT_FALSE(Physics::Raycast({2.5f, 25, 0}, Vector3::down(), 10.0f));  // beside it
    ASSERT_TRUE(Physics::SphereCast({0, 25, 0}, 0.5f, Vector3::down(), hit, 10.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    EXPECT_NEAR(roof->bounds().size().x, 4.0f, 1e-4f);
}

TEST_F(QueryTest, ThePenetrationOfTwoBoxesIsTheSmallestSeparation) {
    // The boxes stand far from the poses tested below: the penetration query works from the poses
    // passed in, not from the transforms.
    BoxCollider* a = Box("A", {0, 50, 0}, {1, 1, 1});
    BoxCollider* b = Box("B", {0, 60, 0}, {2, 2, 2});
    struct Case {
        Vector3 posA, posB;
        bool overlap;
        Vector3 direction;
        float depth;
    };
    // B's half size is 1, A's 0.5: centres 1.3 apart along x overlap by 0.2.
    for (Case c : {Case{{1.3f, 0, 0}, {0, 0, 0}, true, {1, 0, 0}, 0.2f},
                   Case{{0, -1.4f, 0.2f}, {0, 0, 0}, true, {0, -1, 0}, 0.1f},
                   Case{{0, 0, 1.6f}, {0, 0, 0}, false, {}, 0.0f}}) {
        Vector3 dir;
        float depth;
        // In the second case the boxes overlap by 1.5 - 1.4 = 0.1 along y but by 1.3 along z, so
        // the way out is along y. The third is 1.6 apart, more than the 1.5 of both half sizes.
        EXPECT_EQ(Physics::ComputePenetration(a, c.posA, Quaternion::identity(), b, c.posB, Quaternion::identity(),
                                              dir, depth),
                  c.overlap);
        if (!c.overlap) continue;
        EXPECT_NEAR(depth, c.depth, 1e-3f);
        EXPECT_NEAR(Vector3::Dot(dir, c.direction), 1.0f, 1e-3f);
    }
    // A box turned by 45 degrees about y, its centre 1.5 m from B's face: its edge reaches 0.207 m in.
    Vector3 dir;
    float depth;
    ASSERT_TRUE(Physics::ComputePenetration(a, {1.5f, 0, 0}, Quaternion::Euler(0, 45, 0), b, Vector3::zero(),
                                            Quaternion::identity(), dir, depth));
    // The turned box's half diagonal is the root of 0.5, about 0.707, so its edge reaches x =
    // 0.793, 0.207 m inside B's face at x = 1.
    EXPECT_NEAR(depth, std::sqrt(0.5f) - 0.5f, 2e-3f);
    EXPECT_NEAR(dir.x, 1.0f, 1e-3f);
}

// The coach's push-out: its upright capsule against a box wall and a mesh wall (a quad facing -x at x = 1),
// posed 0.2 m into them; the way out points back along -x.
TEST_F(QueryTest, ACapsulePenetratingAWallIsPushedBackOut) {
    GameObject* coach = GameObject::Create("Coach");
    auto* capsule = coach->AddComponent<CapsuleCollider>();
    // Half the height as the centre puts the capsule's foot at the object's origin, so the pose
    // passed in is where the feet stand.
    capsule->SetCenter({0, 0.95f, 0});
    capsule->SetRadius(0.48f);
    capsule->SetHeight(1.9f);
    GameObject* quad = GameObject::Create("MeshWall");
    auto* mesh = quad->AddComponent<MeshCollider>();
    mesh->SetMesh({{1, 0, -5}, {1, 0, 5}, {1, 4, 5}, {1, 4, -5}}, {0, 1, 2, 0, 2, 3});
    const Vector3 into(1.0f - 0.48f + 0.2f, 0, 0); // capsule surface 0.2 m past x = 1
    for (const Collider* wall : {static_cast<const Collider*>(bldgA), static_cast<const Collider*>(mesh)}) {
        SCOPED_TRACE(wall->gameObject()->name());
        Vector3 dir;
        float depth;
        ASSERT_TRUE(Physics::ComputePenetration(capsule, into, Quaternion::identity(), wall,
                                                wall->transform()->position(), Quaternion::identity(), dir, depth));
        EXPECT_NEAR(depth, 0.2f, 2e-3f);
        EXPECT_NEAR(dir.x, -1.0f, 1e-3f);
        // Backing off by 0.25 m undoes the 0.2 m overlap and leaves a gap of 0.05 m.
        EXPECT_FALSE(Physics::ComputePenetration(capsule, into - Vector3(0.25f, 0, 0), Quaternion::identity(), wall,
                                                 wall->transform()->position(), Quaternion::identity(), dir, depth));
    }
}

TEST_F(QueryTest, MovingSwitchingDestroyingAndReparentingUpdateTheWorld) {
    // The ray stops 0.1 m above the given point, so it meets the top of a ball centred there and
    // never gets down to the road.
    auto ballAt = [](Vector3 p) {
        RaycastHit hit;
        return Physics::Raycast(p + Vector3(0, 5, 0), Vector3::down(), hit, 4.9f) ? hit.collider : nullptr;
    };
    auto* ball = GameObject::Create("Ball")->AddComponent<SphereCollider>();
    ball->transform()->SetPosition({0, 1, -4});
    EXPECT_EQ(ballAt({0, 1, -4}), ball);
    ball->transform()->SetPosition({0, 1, -2});
    EXPECT_EQ(ballAt({0, 1, -4}), nullptr);
    EXPECT_EQ(ballAt({0, 1, -2}), ball);

    GameObject* holder = GameObject::Create("Holder");
    ball->transform()->SetParent(holder->transform());
    holder->transform()->SetPosition({0, 0, -3}); // the ball follows to (0, 1, -5)
    EXPECT_EQ(ballAt({0, 1, -5}), ball);
    ball->SetRadius(0.2f);
    EXPECT_NEAR(ball->bounds().size().x, 0.4f, 1e-5f);

    // Switching off the parent must take the child's collider out of the queries as well.
    holder->SetActive(false);
    EXPECT_EQ(ballAt({0, 1, -5}), nullptr);
    holder->SetActive(true);
    ball->SetEnabled(false);
    EXPECT_EQ(ballAt({0, 1, -5}), nullptr);
    ball->SetEnabled(true);
    EXPECT_EQ(ballAt({0, 1, -5}), ball);
    Object::Destroy(holder);
    EXPECT_EQ(ballAt({0, 1, -5}), nullptr); // at once, before the end of the frame
    // The step lets the deferred destruction run; the ball must stay gone afterwards.
    engine->Step(1.0f / 72.0f);
    EXPECT_EQ(ballAt({0, 1, -5}), nullptr);
}

TEST_F(QueryTest, ExplicitSyncTakesOverChangedTransforms) {
    Physics::SetAutoSyncTransforms(false);
    post->transform()->SetPosition({7, 1, 3});
    // The post has moved 3 m along z, yet the query still finds it at its old place until the
    // sync. The 3.5 m ray ends at y = 1.5, so the road cannot be hit instead.
    EXPECT_TRUE(Physics::Raycast({7, 5, 0}, Vector3::down(), 3.5f));
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({7, 5, 0}, Vector3::down(), 3.5f));
}

TEST_F(QueryTest, RigidbodiesMoveByTheirVelocityUnlessKinematic) {
    BoxCollider* car = Box("Car", {0, 0.8f, -15}, {1.8f, 1.4f, 4.4f});
    auto* body = car->gameObject()->AddComponent<Rigidbody>();
    body->SetVelocity({0, 0, 10});
    // Angular velocity is in radians per second: a quarter turn in the one second simulated, read
    // back below as 90 degrees.
    body->SetAngularVelocity({0, Mathf::PI / 2, 0});
    BoxCollider* parked = Box("Parked", {10, 0.8f, -15}, {1.8f, 1.4f, 4.4f});
    parked->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
    parked->attachedRigidbody()->SetVelocity({0, 0, 10});
    Seconds(1.0f, 50.0f);
    EXPECT_NEAR(car->transform()->position().z, -5.0f, 1e-3f);
    EXPECT_NEAR(car->transform()->eulerAngles().y, 90.0f, 0.05f);
    EXPECT_EQ(parked->transform()->position(), Vector3(10, 0.8f, -15));
    RaycastHit hit;
    // The car's collider has to follow its body: it is now found around z = -5, 10 m from where it
    // was placed.
    ASSERT_TRUE(Physics::Raycast({0, 5, -5}, Vector3::down(), hit, 10.0f));
    EXPECT_EQ(hit.rigidbody(), body);
}

TEST(LayerMaskTest, NamesMasksAndTheCollisionTable) {
    Engine engine;
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Buildings"), -1);
    LayerMask::SetLayerName(8, "Buildings");
    LayerMask::SetLayerName(31, "People");
    EXPECT_EQ(LayerMask::LayerToName(8), "Buildings");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    // A name with no layer adds no bit, so the mask is 1 + 256 = 257.
    EXPECT_EQ(LayerMask::GetMask("Default", "Buildings", "Nowhere"), (1 << 0) | (1 << 8));
    // Layer 31 is the sign bit, so its mask is a negative int; shifting an unsigned 1 avoids
    // overflowing a signed one.
    EXPECT_EQ(LayerMask::GetMask("People"), static_cast<int>(1u << 31));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 31));
    Physics::IgnoreLayerCollision(8, 31);
    // The pair was set as (8, 31) and is read as (31, 8): the table is symmetric. Layer 8 against
    // itself is unaffected.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(31, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
}

// Layer names and ignored pairs are reached through static calls, so this guards against settings
// carried over from an earlier engine.
TEST(LayerMaskTest, ANewEngineStartsWithOnlyTheDefaultLayer) {
    Engine engine;
    EXPECT_EQ(LayerMask::NameToLayer("Buildings"), -1);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 31));
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
}

} // namespace
} // namespace jv::test
