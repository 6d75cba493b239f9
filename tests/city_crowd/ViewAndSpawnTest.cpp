// What the runner sees, where citizens appear and when they are parked.
#include <cmath>

#include "platform/physics/CapsuleCollider.h"
#include "platform/text/Log.h"
#include "tests/city_crowd/CrowdFixture.h"

namespace jv {
namespace {

using test::CrowdTest;

Vector3 AtAngle(float degrees, float distance) {
    const float r = degrees * Mathf::Deg2Rad;
    return {distance * std::sin(r), 0.0f, distance * std::cos(r)};
}

TEST_F(CrowdTest, ViewConeIsAtLeastEightyDegreesAndAlwaysCoversTwoMetres) {
    Node({0, 0, 10});
    StartQuiet();
    struct Case {
        float halfAngle, angle, distance;
        bool inside;
    } cases[] = {
        {75, 79, 20, true},   {75, 81, 20, false},  // the default 75 gives a cone of 80
        {95, 94, 20, true},   {95, 96, 20, false},  // a wider setting widens it
        {75, 180, 1.9f, true}, {75, 180, 2.1f, false}, // within 2 m the runner always counts as seeing
    };
    for (const Case& c : cases) {
        manager->viewConeHalfAngle = c.halfAngle;
        manager->cosViewCone = std::cos(std::max(c.halfAngle, 80.0f) * Mathf::Deg2Rad);
        EXPECT_EQ(manager->IsInViewCone(AtAngle(c.angle, c.distance)), c.inside)
            << c.halfAngle << " " << c.angle << " " << c.distance;
    }
    // Start-up works the cone out the same way.
    TearDown();
    SetUp();
    Node({0, 0, 10});
    manager->viewConeHalfAngle = 95.0f;
    StartQuiet();
    EXPECT_NEAR(manager->cosViewCone, std::cos(95.0f * Mathf::Deg2Rad), 1e-6f);
}

TEST_F(CrowdTest, OnlyBuildingSizedBoxesHideACitizen) {
    Node({0, 0, 10});
    StartQuiet();
    const Vector3 behind{0, 0, 20};
    EXPECT_TRUE(manager->IsVisibleToPlayer(behind));
    // A wall 3.4 m tall never hides, however wide.
    BoxCollider* wall = Box("Wall", {0, 1.7f, 10}, {20, 3.4f, 0.5f});
    EXPECT_TRUE(manager->IsVisibleToPlayer(behind));
    Object::DestroyImmediate(wall->gameObject());
    // 3.5 m tall and 3 m wide hides, but only when both the head and the body line are blocked.
    BoxCollider* low = Building({0, 1.75f, 10}, {3, 3.5f, 0.5f});
    EXPECT_FALSE(manager->IsVisibleToPlayer(behind));
    low->transform()->SetPosition({0, 1.75f + 1.3f, 10}); // now the body line passes below it
    EXPECT_TRUE(manager->IsVisibleToPlayer(behind));
    Object::DestroyImmediate(low->gameObject());
    // Narrower than 3 m in x and z: not a building.
    BoxCollider* post = Box("Column", {0, 5, 30}, {2.9f, 10, 2.9f});
    EXPECT_TRUE(manager->IsVisibleToPlayer({0, 0, 40}));
    post->SetSize({3.0f, 10, 0.5f});
    // The verdict is kept per collider: the resized column still counts as it was first seen.
    EXPECT_TRUE(manager->IsVisibleToPlayer({0, 0, 40}));
    // A head within 3 m of the runner's is seen even through a building; outside the cone nothing is.
    Building({0, 5, 1.2f}, {10, 10, 0.5f});
    EXPECT_TRUE(manager->IsVisibleToPlayer({0, -0.3f, 2.2f}));
    EXPECT_FALSE(manager->IsVisibleToPlayer({0, 0, -20}));
}

TEST_F(CrowdTest, SpawnNodeLiesInTheRingHiddenAndUncrowdedPreferablyAhead) {
    // A building 20 m ahead hides what stands behind it.
    struct Case {
        Vector3 at;
        bool found;
    } cases[] = {
        {{0, 0, 30}, true},   // hidden 30 m ahead
        {{20, 0, -2}, true},  // beside: outside the cone, so unseen (a side node)
        {{0, 0, -30}, true},  // behind: the fallback
        {{0, 0, 13}, false},  // in front of the building: seen, and too close anyway
        {{30, 0, 50}, false}, // 58 m away
        {{-13, 0, -1}, false}, // 13 m
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Building({0, 5, 20}, {30, 10, 2});
        PedestrianNode* n = Node(c.at);
        StartQuiet();
        EXPECT_EQ(manager->FindSpawnNode() == n, c.found) << c.at.x << "," << c.at.z;
    }
}

TEST_F(CrowdTest, AheadBeatsSideAndSideBeatsBehind) {
    PedestrianNode* behind = Node({0, 0, -30});
    PedestrianNode* side = Node({-20, 0, 3});
    PedestrianNode* ahead = Node({2, 0, 30});
    Building({0, 5, 20}, {30, 10, 2});
    StartQuiet();
    EXPECT_EQ(manager->FindSpawnNode(), ahead);
    ahead->gameObject()->transform()->SetPosition({0, 0, 300});
    ahead->RefreshCachedPosition();
    EXPECT_EQ(manager->FindSpawnNode(), side);
    side->gameObject()->transform()->SetPosition({0, 0, 300});
    side->RefreshCachedPosition();
    EXPECT_EQ(manager->FindSpawnNode(), behind);
    // Someone already stands within 5 m of it.
    Place(0, behind)->transform()->SetPosition({0, 0, -26});
    EXPECT_EQ(manager->FindSpawnNode(), nullptr);
    // Running faster than 0.8 m/s makes the motion the heading: running backwards, "behind" is ahead.
    manager->PlayerVelocity = {0, 0, -3};
    manager->DespawnPedestrian(manager->activePedestrians.front().get());
    side->gameObject()->transform()->SetPosition({-20, 0, 3});
    side->RefreshCachedPosition();
    EXPECT_EQ(manager->FindSpawnNode(), behind);
}

TEST_F(CrowdTest, AheadMeansMoreThanAQuarterAlongTheHeading) {
    // The runner runs toward -z (its view stays +z): both nodes are out of sight behind it.
    PedestrianNode* ahead = Node({19.08f, 0, -6.0f}); // 0.3 along the heading
    Node({-20, 0, -1});                                // 0.05: only a side node
    StartQuiet();
    manager->PlayerVelocity = {0, 0, -3};
    for (int k = 0; k < 20; ++k) EXPECT_EQ(manager->FindSpawnNode(), ahead);
}

TEST_F(CrowdTest, DespawnPassParksFarOrUnseenCitizensThreeAtATime) {
    PedestrianNode* n = Node({0, 0, 0});
    StartQuiet();
    const Vector3 spots[] = {
        {0, 0, 20},   // near, seen: stays
        {0, 0, -36},  // beyond 35 m and behind: parked
        {0, 0, 60},   // in the cone, seen, within 75 m: stays
        {0, 0, 111},  // beyond 110 m: parked whatever is seen
        {0, 0, -30},  // behind but within 35 m: stays
    };
    for (int i = 0; i < 5; ++i) Place(i, n)->transform()->SetPosition(spots[i]);
    manager->camPos = head->position();
    manager->DespawnPass(); // examines 0, 1 (parked), 2 (the old 3rd)
    EXPECT_EQ(manager->activePedestrians.size(), 4u);
    EXPECT_EQ(manager->despawnCursor, 2);
    EXPECT_FALSE(manager->pedestrianPool[1]->IsActive());
    manager->DespawnPass(); // 111 m parked, then the one within 35 m, then wraps to the first
    EXPECT_EQ(manager->activePedestrians.size(), 3u);
    EXPECT_FALSE(manager->pedestrianPool[3]->IsActive());
    EXPECT_TRUE(manager->pedestrianPool[4]->IsActive());
    // Beyond 75 m, in the cone but behind a building: parked.
    Place(5, n)->transform()->SetPosition({0, 0, 80});
    Building({0, 5, 70}, {30, 10, 2});
    for (int k = 0; k < 3; ++k) manager->DespawnPass();
    EXPECT_FALSE(manager->pedestrianPool[5]->IsActive());
    EXPECT_EQ(manager->stats.despawns, 3);
}

TEST_F(CrowdTest, PoolIsBuiltOnceWithNamedParkedCopies) {
    Node({0, 0, 0});
    manager->maxActivePedestrians = 3; // ceil(4.5) = 5 copies
    int built = 0;
    manager->citizenPrefabs = {{"Citizen_Kid_Boy_01", [&] {
                                    ++built;
                                    return GameObject::Create("model");
                                }}};
    StartQuiet();
    ASSERT_EQ(manager->pedestrianPool.size(), 5u);
    EXPECT_EQ(built, 5);
    for (size_t i = 0; i < 5; ++i) {
        QuestPedestrian* p = manager->pedestrianPool[i].get();
        EXPECT_EQ(p->gameObject()->name(), "P-Pool_" + std::to_string(i));
        EXPECT_EQ(p->transform()->parent(), manager->transform());
        EXPECT_EQ(p->gameObject()->layer(), city_layers::People);
        EXPECT_EQ(p->originalPrefabName, "Citizen_Kid_Boy_01");
        EXPECT_TRUE(p->isChild);
        EXPECT_FALSE(p->IsActive());
        auto* cap = p->GetComponent<CapsuleCollider>();
        ASSERT_NE(cap, nullptr);
        EXPECT_FLOAT_EQ(cap->radius(), 0.35f);
        EXPECT_FLOAT_EQ(cap->height(), 1.8f);
        EXPECT_FLOAT_EQ(cap->center().y, 0.9f);
        EXPECT_FALSE(cap->enabled()); // parked
    }
    EXPECT_EQ(PedestrianManager::Instance(), manager);
}

TEST_F(CrowdTest, AFailingTemplateSkipsItsSlotWithTheError) {
    Node({0, 0, 0});
    manager->maxActivePedestrians = 2; // 3 slots
    int calls = 0;
    manager->citizenPrefabs = {{"Citizen_Bad", [&]() -> GameObject* {
                                    if (++calls == 2) throw std::runtime_error("modello rotto");
                                    return GameObject::Create("model");
                                }}};
    LogCapture log;
    StartQuiet();
    EXPECT_EQ(manager->pedestrianPool.size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "PedestrianManager: Errore inizializzando prefab al punto 1: modello rotto"));
}

TEST(CrowdScene, NoNodesWarnsOnceAndShowsNobody) {
    test::TempDir dir;
    Engine engine;
    GameObject* m = GameObject::Create("PedestrianManager");
    auto* mgr = m->AddComponent<PedestrianManager>();
    mgr->citizenPrefabs.push_back({"Citizen_Test_01", [] { return GameObject::Create("model"); }});
    LogCapture log;
    engine.RunFor(1.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "PedestrianManager: Nessun PedestrianNode trovato in scena!"));
    EXPECT_TRUE(mgr->pedestrianPool.empty());
}

TEST_F(CrowdTest, StreetFillsToTheLimitAndTheFirstFrameSpawns) {
    // Rings of nodes 16-34 m around a standing runner; those behind it are unseen.
    for (int k = 0; k < 120; ++k) {
        const float a = static_cast<float>(k) * 3.0f;
        Node(AtAngle(a, 16.0f + static_cast<float>(k % 4) * 6.0f), a);
    }
    manager->maxActivePedestrians = 6;
    Frames(1);
    EXPECT_GE(manager->activePedestrians.size(), 1u);
    Seconds(20.0f);
    EXPECT_LE(manager->stats.activeMax, 6);
    EXPECT_EQ(static_cast<int>(manager->activePedestrians.size()), 6);
    EXPECT_GE(manager->stats.spawnMinMeters, 14.0f);
    EXPECT_EQ(manager->ActivePedestrianCount(), 6);
}

} // namespace
} // namespace jv
