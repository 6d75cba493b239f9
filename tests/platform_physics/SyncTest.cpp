// How the world takes over moved transforms and switched colliders: a query sees whatever moved since the
// last one (its own transform, a parent, a scale), a switched-off collider is passed over and switching it
// on and off allocates nothing, and box and sphere checks tell a slab just under them from one they touch.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "StreetFixture.h"
#include "support/AllocationCounter.h"

namespace jv::test {
namespace {

using SyncTest = StreetTest;

bool Hits(Vector3 from, Vector3 dir, const Collider* c, float len = 30.0f) {
    RaycastHit hit;
    return Physics::Raycast(from, dir, hit, len) && hit.collider == c;
}

TEST_F(SyncTest, AQuerySeesEveryKindOfMoveSinceTheLastOne) {
    // A post 20 m ahead of its parent; each case brings it into its ray by a different kind of change.
    struct Case {
        const char* name;
        std::function<void(Transform* parent, Transform* self)> move;
        Vector3 from, dir;
        float length;
    };
    const Vector3 across{-20, 1, 0};
    const std::vector<Case> cases = {
        {"own position", [](Transform*, Transform* t) { t->SetPosition({-10, 1, 0}); }, across, Vector3::right(), 30},
        {"parent position", [](Transform* p, Transform*) { p->SetPosition({-10, 0, -20}); }, across, Vector3::right(), 30},
        {"parent rotation", [](Transform* p, Transform*) { p->SetRotation(Quaternion::Euler(0, -90, 0)); },
         {-40, 1, 0}, Vector3::right(), 15},
        {"parent scale", [](Transform* p, Transform*) { p->SetLocalScale({1, 1, 0.05f}); }, {-10, 1, -30},
         Vector3::forward(), 32},
        {"new parent",
         [](Transform*, Transform* t) {
             GameObject* other = GameObject::Create("Other");
             other->transform()->SetPosition({-10, 0, -20});
             t->SetParent(other->transform(), false);
             t->SetLocalPosition({0, 1, 20});
         },
         across, Vector3::right(), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::Create("Parent");
        parent->transform()->SetPosition({-10, 0, 0});
        auto* post = Box("MovingPost", {-10, 1, 20}, {0.5f, 2, 0.5f});
        post->transform()->SetParent(parent->transform(), true);
        ASSERT_FALSE(Hits(c.from, c.dir, post, c.length));
        c.move(parent->transform(), post->transform());
        EXPECT_TRUE(Hits(c.from, c.dir, post, c.length));
        // And out of the way again, seen at once too.
        post->transform()->SetPosition({-10, 1, 30});
        EXPECT_FALSE(Hits(c.from, c.dir, post, c.length));
        Object::DestroyImmediate(parent);
        if (GameObject* o = GameObject::Find("Other")) Object::DestroyImmediate(o);
    }
}

TEST_F(SyncTest, WithoutAutoSyncAMoveShowsAfterTheExplicitSync) {
    auto* post = Box("MovingPost", {-10, 1, 20}, {0.5f, 2, 0.5f});
    Physics::SyncTransforms();
    Physics::SetAutoSyncTransforms(false);
    post->transform()->SetPosition({-10, 1, 0});
    EXPECT_FALSE(Hits({-20, 1, 0}, Vector3::right(), post));
    Physics::SyncTransforms();
    EXPECT_TRUE(Hits({-20, 1, 0}, Vector3::right(), post));
    Physics::SetAutoSyncTransforms(true);
}

TEST_F(SyncTest, ASwitchedOffColliderIsPassedOverAndSwitchingAllocatesNothing) {
    auto* post = Box("Stop", {-10, 1, 0}, {0.5f, 2, 0.5f});
    const Vector3 from{-20, 1, 0};
    ASSERT_TRUE(Hits(from, Vector3::right(), post));
    post->gameObject()->SetActive(false);
    EXPECT_FALSE(Hits(from, Vector3::right(), post));
    std::array<Collider*, 8> cols;
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({-10, 1, 0}, 0.5f, cols), 0);
    // Moved while off, it is found where it now stands once on again.
    post->transform()->SetPosition({-10, 1, 5});
    post->gameObject()->SetActive(true);
    EXPECT_FALSE(Hits(from, Vector3::right(), post));
    EXPECT_TRUE(Hits({-20, 1, 5}, Vector3::right(), post));
    post->SetEnabled(false);
    EXPECT_FALSE(Hits({-20, 1, 5}, Vector3::right(), post));
    post->SetEnabled(true);
    EXPECT_TRUE(Hits({-20, 1, 5}, Vector3::right(), post));

    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    // Many switched boxes (the city's stop boxes), warmed once, then switched for a while.
    std::vector<GameObject*> stops;
    for (int i = 0; i < 200; ++i) stops.push_back(Box("Stop", {-15.0f + 0.1f * i, 3, -15}, {0.05f, 1, 0.05f})->gameObject());
    auto flip = [&](bool on) {
        for (GameObject* g : stops) g->SetActive(on);
        Physics::Raycast({-20, 3, -15}, Vector3::right(), 30.0f);
        engine->Step(1.0f / 72.0f);
    };
    flip(false);
    flip(true);
    const long before = alloc_count::Allocations();
    for (int round = 0; round < 20; ++round) flip(round % 2 == 0 ? false : true);
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

TEST_F(SyncTest, APooledColliderSwitchedOnForTheFirstTimeAllocatesNothing) {
    // Pool objects are made switched off, shaped, placed, and only later switched on.
    std::vector<GameObject*> pool;
    for (int i = 0; i < 4; ++i) {
        GameObject* car = GameObject::Create("PoolCar");
        car->SetActive(false);
        auto* box = car->AddComponent<BoxCollider>();
        box->SetSize({1.8f, 1.4f, 4.5f});
        pool.push_back(car);
    }
    Frames(2);
    const long before = alloc_count::Allocations();
    for (int i = 0; i < 4; ++i) {
        pool[static_cast<size_t>(i)]->transform()->SetPosition({-15.0f, 1, -15.0f + 5.0f * i});
        pool[static_cast<size_t>(i)]->SetActive(true);
    }
    RaycastHit hit;
    const bool found = Physics::Raycast({-20, 1, -5}, Vector3::right(), hit, 10.0f);
    Frames(1);
    if (alloc_count::kAllocationsCounted) {
        EXPECT_EQ(alloc_count::Allocations() - before, 0);
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.collider->gameObject(), pool[2]);
    EXPECT_NEAR(hit.distance, 4.1f, 1e-3f);
}

TEST_F(SyncTest, BoxAndSphereChecksTellASlabJustUnderThemFromOneTheyTouch) {
    // The road's top is at y = 0. Shapes over it at a gap (negative: sunk into it).
    struct Case {
        const char* shape;
        float gap;
        bool hits;
    };
    const Case cases[] = {{"box", 0.02f, false},   {"box", 0.002f, false},  {"box", -0.002f, true},
                          {"turned box", 0.02f, false}, {"turned box", -0.03f, true}, {"sphere", 0.02f, false},
                          {"sphere", 0.002f, false}, {"sphere", -0.002f, true}};
    std::array<Collider*, 8> cols;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " gap " + std::to_string(c.gap));
        const int mask = 1 << 0; // the road's layer
        int n = 0;
        bool any = false;
        if (std::string(c.shape) == "sphere") {
            const Vector3 centre{-15, 0.5f + c.gap, -15};
            n = Physics::OverlapSphereNonAlloc(centre, 0.5f, cols, mask);
            any = Physics::CheckSphere(centre, 0.5f, mask);
        } else {
            // A turned box reaches lower by its corner: half-diagonal 0.5 * sqrt(2) in the x-y plane (less the
            // rounding of its margin).
            const bool turned = c.shape[0] == 't';
            const Quaternion q = turned ? Quaternion::Euler(0, 0, 45) : Quaternion::Euler(0, 30, 0);
            const float reach = turned ? 0.5f * 1.41421356f : 0.5f;
            const Vector3 centre{-15, reach + c.gap, -15};
            n = Physics::OverlapBoxNonAlloc(centre, {0.5f, 0.5f, 0.5f}, cols, q, mask);
            any = Physics::CheckBox(centre, {0.5f, 0.5f, 0.5f}, q, mask);
        }
        EXPECT_EQ(n > 0 && cols[0] == road, c.hits);
        EXPECT_EQ(any, c.hits);
    }
}

class Listener : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnCollisionEnter(const Collision& c) override { log->push_back("hit " + c.gameObject->name()); }
};

TEST_F(SyncTest, ContactsFollowCollidersThatJoinOrLeaveABody) {
    std::vector<std::string> log;
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({-12, 1, 0});
    car->AddComponent<Listener>()->log = &log;
    auto* body = car->AddComponent<Rigidbody>();
    body->SetVelocity({0, 0, 4});
    // A bumper not yet under the car, then parented under it: the car now hits the post with it.
    auto* bumper = Box("Bumper", {-5, 1, 0}, {0.5f, 0.5f, 0.5f});
    auto* post = Box("CarPost", {-12, 1, 3}, {0.3f, 2, 0.3f});
    Seconds(0.5f);
    EXPECT_TRUE(log.empty());
    bumper->transform()->SetParent(car->transform(), false);
    bumper->transform()->SetLocalPosition({0, 0, 0.5f});
    Seconds(0.6f);
    EXPECT_EQ(log, (std::vector<std::string>{"hit CarPost"}));
    // Switched off, it takes no part; a second post is passed through unheard.
    log.clear();
    bumper->SetEnabled(false);
    Box("CarPost2", car->transform()->position() + Vector3(0, 0, 1.5f), {0.3f, 2, 0.3f});
    Seconds(0.6f);
    EXPECT_TRUE(log.empty());
    (void)post;
}

} // namespace
} // namespace jv::test
