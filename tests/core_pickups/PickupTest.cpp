/*
 * Exercises the pickup pool and its items inside a small running scene. A test places nodes,
 * builds a pool from template functions and lets frames pass, so the pool makes its hidden items
 * on activation and starts placing them on the first frame. Items then age, move or get touched by
 * a collider, and the checks read the pool's counters, the items' state and the game manager's
 * stats. Order matters throughout: pool fields are set while its object is inactive, and nodes
 * exist before the first frame. Where the frame rate is given, the tolerances are about one frame
 * wide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CityExtras.h"
#include "core/QuestGameManager.h"
#include "core/QuestPickupPool.h"
#include "core_run/RunFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "support/AllocationCounter.h"
#include "world/city/PedestrianNode.h"

namespace jv {
namespace {

using Type = QuestPickupItem::PickupType;

// Shared fixture: the base class supplies the engine, the rig with its capsule, and the frame
// stepping. The helpers here build the pool, nodes and manager that a test adds to it.
class Pickups : public test::RigTest {
protected:
    // The runner stands at the origin looking along +z (head 1.65 m up), on a floor.
    void SetUp() override {
        RigTest::SetUp();
        MakeRig();
    }

    static QuestPickupPool::PickupTemplate Template(Type type) {
        return [type] { return CityExtras::BuildPickupTemplate(type); };
    }
    // The object is switched off before the component is added, because the pool builds its items
    // on activation and must find its settings in place by then. The flag is written as well,
    // since the component itself starts out disabled.
    QuestPickupPool* MakePool(std::vector<QuestPickupPool::PickupTemplate> templates, int size = 30,
                              bool disabled = false) {
        GameObject* go = GameObject::Create("PickupPool");
        go->SetActive(false);
        auto* pool = go->AddComponent<QuestPickupPool>();
        pool->disableArcadePickups = disabled;
        pool->pickupPrefabs = std::move(templates);
        pool->poolSize = size;
        go->SetActive(true);
        return pool;
    }
    static PedestrianNode* Node(Vector3 at) {
        GameObject* go = GameObject::Create("Node");
        go->transform()->SetPosition(at);
        return go->AddComponent<PedestrianNode>();
    }
    // Gives the first active item in pool order, or null when everything is hidden. The callers
    // use pools of one item, so the result is unambiguous.
    static QuestPickupItem* Shown(QuestPickupPool* pool) {
        for (auto& item : pool->pool)
            if (item && item->gameObject()->activeSelf()) return item.get();
        return nullptr;
    }
    // The pickups are never handed this manager. They reach it by themselves, and the returned
    // pointer serves the test's own setup and checks.
    QuestGameManager* Manager(bool workout) {
        auto* gm = GameObject::Create("GameManager")->AddComponent<QuestGameManager>();
        if (workout) gm->StartGame(10.0f);
        return gm;
    }
};

TEST_F(Pickups, OffByDefaultBuildsNothing) {
    Node({0.0f, 0.0f, 20.0f});
    // Built by hand instead of through MakePool, which would overwrite the default flag under
    // test. A node and a template are supplied, so an empty pool can't be blamed on missing input.
    GameObject* go = GameObject::Create("PickupPool");
    go->SetActive(false);
    auto* pool = go->AddComponent<QuestPickupPool>();
    pool->pickupPrefabs = {Template(Type::Water)};
    go->SetActive(true);
    Seconds(2.0f);
    EXPECT_TRUE(pool->disableArcadePickups);
    EXPECT_TRUE(pool->pool.empty());
    EXPECT_EQ(go->transform()->childCount(), 0);
    EXPECT_EQ(FindObjectOfType<QuestPickupItem>(true), nullptr);
}

TEST_F(Pickups, BuildsThePoolInTemplateOrderAndTakesTheOnlyHiddenItem) {
    auto named = [](const char* name, float size) -> QuestPickupPool::PickupTemplate {
        // The closure keeps the bare name pointer, which stays valid because the callers pass
        // string literals.
        return [name, size] {
            GameObject* go = Primitives::Create(PrimitiveType::Cube, false);
            go->SetName(name);
            go->transform()->SetLocalScale(Vector3(size, size, size));
            return go;
        };
    };
    // Three templates take turns over 30 slots, ten turns each. The empty one yields nothing, so
    // 20 items remain, with A at even and C at odd indexes.
    QuestPickupPool* pool = MakePool({named("A", 2.0f), QuestPickupPool::PickupTemplate(), named("C", 0.0005f)});
    ASSERT_EQ(pool->pool.size(), 20u); // the missing template's turns are skipped
    for (size_t i = 0; i < pool->pool.size(); ++i) {
        QuestPickupItem* item = pool->pool[i].get();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->gameObject()->name(), i % 2 == 0 ? "A" : "C");
        EXPECT_FALSE(item->gameObject()->activeSelf());
        EXPECT_EQ(item->transform()->parent(), pool->transform());
        // An item's scale is its target size divided by this value. Taken literally, 0.0005 would
        // blow a model up to 0.5 / 0.0005 = 1000 times, hence the fallback to 1.
        EXPECT_FLOAT_EQ(pool->originalMaxDim[i], i % 2 == 0 ? 2.0f : 1.0f); // a tiny model counts 1
    }

    Node({0.0f, 0.0f, 20.0f});
    // The pool needs this frame to collect its nodes before Spawn is called by hand. The frame may
    // also show an item, which the next line overrides.
    Frames(1);
    // With index 13 the sole hidden item, the outcome is certain however Spawn chooses among
    // candidates.
    for (size_t i = 0; i < pool->pool.size(); ++i) pool->pool[i]->gameObject()->SetActive(i != 13);
    for (int attempt = 0; attempt < 5; ++attempt) {
        pool->pool[13]->gameObject()->SetActive(false);
        ASSERT_TRUE(pool->Spawn());
        EXPECT_TRUE(pool->pool[13]->gameObject()->activeSelf());
    }
    EXPECT_FALSE(pool->Spawn()); // nothing hidden
}

TEST_F(Pickups, NodesQualifyByDistanceAndViewAngle) {
    const float a = 70.0f * Mathf::Deg2Rad;
    struct Case {
        const char* name;
        Vector3 node;
        bool bonus;
        bool hazard;
    };
    // The cases separate two distance bands and two view angles: bonuses accept 20 and 27 m but
    // not 10, hazards accept 10 and 20 m but not 27. The 70 degree node sits at about (18.8, 0,
    // 6.8), still 20 m away, so the angle alone decides there.
    const Case cases[] = {
        {"20 m ahead", {0.0f, 0.0f, 20.0f}, true, true},
        {"10 m ahead", {0.0f, 0.0f, 10.0f}, false, true},
        {"27 m ahead", {0.0f, 0.0f, 27.0f}, true, false},
        {"20 m at 70 degrees", {20.0f * std::sin(a), 0.0f, 20.0f * std::cos(a)}, false, true},
        {"20 m behind", {0.0f, 0.0f, -20.0f}, false, false},
        {"5 m ahead", {0.0f, 0.0f, 5.0f}, false, false},
    };
    for (const Case& c : cases)
        for (const bool hazard : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hazard ? " hazard" : " bonus"));
            // Rebuilding the scene removes the previous case's node and pool. Calls stay paired,
            // as gtest's own SetUp precedes the loop and its TearDown closes the last case.
            TearDown();
            SetUp();
            Node(c.node);
            QuestPickupPool* pool = MakePool({Template(hazard ? Type::Bomb : Type::Water)}, 1);
            // If the first frame placed the pool's single item, the call to Spawn below would fail
            // for lack of a hidden one, whatever the node.
            pool->nextSpawnTime = 1e9f; // placed by hand below
            Frames(1);
            ASSERT_TRUE(pool->nodesInitialized);
            EXPECT_EQ(pool->Spawn(), hazard ? c.hazard : c.bonus);
        }
}

TEST_F(Pickups, WithoutNodeComponentsTheContainerGivesTheNodes) {
    // No child carries a node component and nothing passes this object to the pool, so its name is
    // what identifies it.
    GameObject* container = GameObject::Create("PedestrianNodes");
    GameObject* child = GameObject::Create("Spot");
    child->transform()->SetParent(container->transform(), false);
    child->transform()->SetPosition({0.0f, 0.0f, 20.0f});
    child->SetActive(false); // inactive transforms count too
    QuestPickupPool* pool = MakePool({Template(Type::Water)}, 1);
    Frames(1);
    QuestPickupItem* item = Shown(pool);
    ASSERT_NE(item, nullptr);
    EXPECT_NEAR(item->startPos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(item->startPos.y, 1.2f, 1e-4f); // 1.2 m over the floor
    EXPECT_NEAR(item->startPos.z, 20.0f, 1e-4f);
}

TEST_F(Pickups, BonusItemsBlinkInTheirLastFiveSecondsAndVanish) {
    Node({0.0f, 0.0f, 20.0f});
    QuestPickupPool* pool = MakePool({Template(Type::Water)}, 1);
    // At 100 frames per second a frame lasts 0.01 s, so the 0.011 tolerances below allow for being
    // one frame late.
    Frames(1, 100.0f);
    QuestPickupItem* item = Shown(pool);
    ASSERT_NE(item, nullptr);
    const float shownAt = Time::time();
    EXPECT_NEAR(item->transform()->localScale().x, 0.5f / pool->originalMaxDim[0], 1e-5f);
    Renderer* r = item->GetComponent<Renderer>();
    std::vector<float> toggles;
    bool was = r->enabled();
    float hiddenAt = -1.0f;
    // Runs a second past the 15 s lifetime. An item that never vanishes leaves hiddenAt at -1 and
    // fails the check after the loop.
    while (Time::time() - shownAt < 16.0f) {
        Frames(1, 100.0f);
        const float t = Time::time() - shownAt;
        if (!item->gameObject()->activeSelf()) {
            hiddenAt = t;
            break;
        }
        if (r->enabled() != was) toggles.push_back(t);
        was = r->enabled();
        // The bobbing follows the global clock, not the item's age: height swings between 1.0 and
        // 1.4 m, wherever in the wave the item appeared.
        EXPECT_NEAR(item->transform()->position().y, 1.2f + 0.2f * std::sin(Time::time() * 2.0f), 1e-4f);
    }
    EXPECT_NEAR(hiddenAt, 15.0f, 0.011f);
    // An assertion rather than an expectation, because the lines below index into the vector.
    ASSERT_GT(toggles.size(), 10u);
    EXPECT_NEAR(toggles[0], 10.2f, 0.011f); // blinking starts at 10 s, one 0.2 s interval in
    for (size_t i = 1; i < toggles.size(); ++i) {
        const float gap = toggles[i] - toggles[i - 1];
        // The interval halves at 12.5 s, midway through the blinking. Gaps clearly before or after
        // must match 0.2 or 0.1 s; one that straddles the change may lie in between.
        if (toggles[i] < 12.48f) EXPECT_NEAR(gap, 0.2f, 0.011f) << "at " << toggles[i];
        else if (toggles[i - 1] > 12.52f) EXPECT_NEAR(gap, 0.1f, 0.011f) << "at " << toggles[i];
        else EXPECT_TRUE(gap > 0.095f && gap < 0.205f) << "at " << toggles[i]; // the change of pace
    }
    EXPECT_GT(toggles.back(), 14.8f);
}

TEST_F(Pickups, AnItemWithoutRenderersIsScaledByOneAndNeverBlinks) {
    Node({0.0f, 0.0f, 20.0f});
    // The template has neither a renderer nor an item component, so the pool attaches the
    // component itself and, with nothing to measure, counts the size as 1.
    QuestPickupPool* pool = MakePool({[] { return GameObject::Create("Bare"); }}, 1);
    Frames(1);
    QuestPickupItem* item = Shown(pool);
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->transform()->localScale().x, 0.5f);
    Seconds(14.0f);
    EXPECT_TRUE(item->gameObject()->activeSelf());
    Seconds(1.1f);
    EXPECT_FALSE(item->gameObject()->activeSelf());
}

TEST_F(Pickups, HazardsFlyAtTheRunnerAndVanishFiveMetresBehind) {
    Node({0.0f, 0.0f, 20.0f});
    QuestPickupPool* pool = MakePool({Template(Type::Skull)}, 1);
    Frames(1, 100.0f);
    QuestPickupItem* item = Shown(pool);
    ASSERT_NE(item, nullptr);
    rig->GetComponent<CharacterController>()->SetEnabled(false); // let it fly through
    EXPECT_NEAR(item->transform()->localScale().x, 0.35f / pool->originalMaxDim[0], 1e-5f);
    EXPECT_FALSE(item->hasLifeTimer);
    const float shownAt = Time::time();
    float hiddenAt = -1.0f;
    while (Time::time() - shownAt < 8.0f) {
        Frames(1, 100.0f);
        const float t = Time::time() - shownAt;
        if (!item->gameObject()->activeSelf()) {
            hiddenAt = t;
            break;
        }
        // Hazards approach at 5 m/s, so this one passes the runner at 4 s and reaches z = -5 at 5
        // s. Position ends its flight, not a timer.
        EXPECT_NEAR(item->transform()->position().z, 20.0f - 5.0f * t, 0.01f);
        EXPECT_TRUE(item->GetComponent<Renderer>()->enabled()); // hazards never blink
    }
    EXPECT_NEAR(hiddenAt, 5.0f, 0.011f);
}

TEST_F(Pickups, EffectsApplyDuringAWorkoutOnly) {
    struct Case {
        Type type;
        const char* during; // hydration energy score boost, starting from 40 40 0 no
        float extraSeconds;
    };
    // Food, for example, turns 40 energy into 65 and a battery into 90, while a bomb leaves 15.
    const Case cases[] = {
        {Type::Water, "65 40 0 False", 0.0f},       {Type::HealthyFood, "40 65 0 False", 0.0f},
        {Type::JunkFood, "40 15 0 False", 0.0f},    {Type::Battery, "40 90 0 False", 0.0f},
        {Type::ExtraTime, "40 40 0 False", 25.0f},  {Type::ScoreBonus, "40 40 100 False", 0.0f},
        {Type::Skull, "40 15 0 False", 0.0f},       {Type::Bomb, "40 15 0 False", 0.0f},
        {Type::Medpack, "40 65 0 False", 0.0f},     {Type::SpeedBoost, "40 40 0 True", 0.0f},
    };
    for (const bool workout : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(QuestPickupItem::TypeName(c.type)) + (workout ? " in a workout" : " outside"));
            TearDown();
            SetUp();
            QuestGameManager* gm = Manager(true);
            // Starting from 40 leaves room for the largest gain, 50, and the largest loss, 25,
            // without reaching 100 or 0.
            gm->AddHydration(-60.0f);
            gm->AddEnergy(-60.0f);
            // Ending a started workout keeps the stats at 40, so both rounds begin from the same
            // numbers.
            if (!workout) gm->EndWorkoutNow();
            const float left = gm->CurrentTimeRemaining();
            GameObject* go = CityExtras::BuildPickupTemplate(c.type);
            auto* item = go->GetComponent<QuestPickupItem>();
            LogCapture log;
            // Called directly with no frame in between, so the clock can't run down and the
            // remaining time compares exactly. Outside a workout the item is still collected,
            // hidden and logged; just its effect is withheld.
            item->OnTriggerEnter(rig->GetComponent<CharacterController>());
            const std::string stats = Format(Culture::Invariant(), "{0} {1} {2} {3}", gm->CurrentHydration(),
                                             gm->CurrentEnergy(), gm->score(), gm->speedBoostActive());
            EXPECT_EQ(stats, workout ? c.during : "40 40 0 False");
            EXPECT_FLOAT_EQ(gm->CurrentTimeRemaining(), left + (workout ? c.extraSeconds : 0.0f));
            EXPECT_EQ(gm->lives(), 3);
            EXPECT_TRUE(item->isCollected);
            EXPECT_FALSE(go->activeSelf());
            EXPECT_TRUE(log.Contains(LogLevel::Info,
                                     std::string("[PICKUP] Collected: ") + QuestPickupItem::TypeName(c.type)));
        }
}

TEST_F(Pickups, OnlyTheRunnerCollectsAndOnlyOnce) {
    QuestGameManager* gm = Manager(true);
    auto collider = [](const char* name, const char* tag) {
        GameObject* go = GameObject::Create(name);
        if (tag) go->SetTag(tag);
        return static_cast<Collider*>(go->AddComponent<BoxCollider>());
    };
    struct Case {
        const char* name;
        Collider* other;
        bool collects;
    };
    // The second collider qualifies by tag alone and the third by name alone, so each route is
    // tested separately.
    const Case cases[] = {
        {"a crate", collider("Crate", nullptr), false},
        {"a tagged runner", collider("Body", "Player"), true},
        {"a runner's part", collider("PlayerHitbox", nullptr), true},
        {"the character capsule", rig->GetComponent<CharacterController>(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = CityExtras::BuildPickupTemplate(Type::ScoreBonus);
        auto* item = go->GetComponent<QuestPickupItem>();
        // One manager serves every case and its score accumulates, so the checks compare
        // differences.
        const int before = gm->score();
        item->OnTriggerEnter(c.other);
        // A repeated touch must add nothing: the score rises by 100, not 200, until the item is
        // activated again.
        item->OnTriggerEnter(c.other);
        EXPECT_EQ(gm->score() - before, c.collects ? 100 : 0);
        EXPECT_EQ(go->activeSelf(), !c.collects);
        // Shown again from the pool, it can be taken again.
        go->SetActive(true);
        item->OnTriggerEnter(c.other);
        EXPECT_EQ(gm->score() - before, c.collects ? 200 : 0);
    }
}

TEST_F(Pickups, TheRunnerRunningIntoAnItemCollectsIt) {
    QuestGameManager* gm = Manager(true);
    Node({0.0f, 0.0f, 20.0f});
    QuestPickupPool* pool = MakePool({Template(Type::ScoreBonus)}, 1);
    Frames(1);
    QuestPickupItem* item = Shown(pool);
    ASSERT_NE(item, nullptr);
    // The capsule moves at 4 m/s and needs about 5 s for the 20 m. The 8 s limit ends well before
    // the 15 s lifetime, so expiry can't be mistaken for collection.
    for (int i = 0; i < 72 * 8 && item->gameObject()->activeSelf(); ++i) {
        cc->Move(Vector3(0.0f, 0.0f, 4.0f / 72.0f));
        Frames(1);
    }
    EXPECT_FALSE(item->gameObject()->activeSelf());
    EXPECT_EQ(gm->score(), 100);
    EXPECT_EQ(pool->collectedTotal, 1);
    EXPECT_EQ(pool->shownTotal, 1);
}

TEST_F(Pickups, AFailedPlacementIsTriedAgainHalfASecondLater) {
    Node({0.0f, 0.0f, -20.0f}); // behind the runner
    QuestPickupPool* pool = MakePool({Template(Type::Water)}, 3);
    Frames(1);
    const float failedAt = Time::time();
    EXPECT_EQ(pool->shownTotal, 0);
    EXPECT_NEAR(pool->nextSpawnTime, failedAt + 0.5f, 1e-5f);
    rig->transform()->SetRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f)); // now it lies ahead
    // The retry falls due after 36 frames of 1/72 s. The loop stops after 35, and the 0.0001 s
    // margin keeps rounding from letting the 36th in.
    while (Time::time() + 1.0f / 72.0f < failedAt + 0.4999f) {
        Frames(1);
        EXPECT_EQ(pool->shownTotal, 0) << "at " << Time::time();
    }
    Frames(1);
    EXPECT_EQ(pool->shownTotal, 1);
    EXPECT_GE(pool->nextSpawnTime, Time::time() + 29.9f);
    EXPECT_LE(pool->nextSpawnTime, Time::time() + 60.0f);
}

TEST_F(Pickups, ThirtyShownItemsAllocateNothingPerFrame) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    // Spreads 40 nodes over x from -4 to 3 and z from 16 to 24, more spots than the 30 items need.
    for (int i = 0; i < 40; ++i) Node({static_cast<float>(i % 8) - 4.0f, 0.0f, 16.0f + static_cast<float>(i / 8) * 2.0f});
    QuestPickupPool* pool = MakePool({Template(Type::Water), Template(Type::Bomb), Template(Type::Battery)});
    Frames(1);
    // With the capsule on, arriving hazards could be collected and lower the count.
    rig->GetComponent<CharacterController>()->SetEnabled(false);
    while (pool->Spawn()) {
    }
    ASSERT_EQ(pool->ShownCount(), 30);
    Frames(2);
    const long before = alloc_count::Allocations();
    // Sixty frames last under a second, too short for a bonus to expire or a hazard to fly past,
    // so 30 items stay active while counting.
    Frames(60);
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

TEST_F(Pickups, TheCityCarriesThePoolSwitchedOffUnlessTheHostSwitchesItOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        TearDown();
        // Calls the base version on purpose: the fixture's own SetUp would add a rig to the scene
        // that the city start builds.
        RigTest::SetUp();
        // Has to come before the start, since the pool takes its flag while the city is being
        // built.
        CityExtras::SetPickupsEnabled(on);
        engine->Start("City");
        QuestPickupPool* pool = FindObjectOfType<QuestPickupPool>();
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->disableArcadePickups, !on);
        EXPECT_EQ(pool->pickupPrefabs.size(), 10u);
        EXPECT_EQ(pool->pool.size(), on ? 30u : 0u);
        if (on) {
            // Ten templates fill 30 slots in turn, so index i comes from template i % 10; index 17
            // is the second round of template 7.
            EXPECT_EQ(pool->pool[6]->type, Type::Skull);
            EXPECT_TRUE(pool->pool[6]->isHazard);
            EXPECT_TRUE(pool->pool[17]->isHazard); // Bomb
            EXPECT_FALSE(pool->pool[9]->isHazard);
            EXPECT_FLOAT_EQ(pool->pool[3]->value, 25.0f);
            EXPECT_EQ(pool->pool[5]->scoreValue, 100);
            Seconds(1.0f);
            // A successful placement puts the next one about 30 to 60 s ahead, so one second shows
            // exactly one item.
            EXPECT_EQ(pool->shownTotal, 1);
        }
    }
}

} // namespace
} // namespace jv
