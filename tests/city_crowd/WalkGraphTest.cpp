// The walk graph's choices, the crossing test and the route decisions of a walker.
#include <cmath>
#include <map>

#include "tests/city_crowd/CrowdFixture.h"

namespace jv {
namespace {

using test::CrowdTest;

Vector3 Dir(float yaw) {
    const float r = yaw * Mathf::Deg2Rad;
    return {std::sin(r), 0, std::cos(r)};
}

TEST_F(CrowdTest, NextNodeFollowsTheHeading) {
    // A hub with links north (0), north-east (45), east (90) and south (180).
    PedestrianNode* hub = Node({0, 0, 0});
    std::map<float, PedestrianNode*> links;
    for (float yaw : {0.0f, 45.0f, 90.0f, 180.0f}) {
        links[yaw] = Node(Dir(yaw) * 9.0f);
        hub->connectedNodes.emplace_back(links[yaw]);
    }
    struct Case {
        float heading;
        std::vector<float> allowed; // links it may pick
    } cases[] = {
        {0, {0, 45}},      // pass 1: dot > 0.3 (east is 0, south -1)
        {90, {45, 90}},
        {180, {180}},
        {135, {90, 180}},  // 45 is at 90 degrees: dot 0, not a pass-1 candidate
        {270, {0, 180}},   // nothing above 0.3: pass 2 takes dot > -0.2 (north and south at 0)
    };
    for (const Case& c : cases) {
        std::map<PedestrianNode*, int> seen;
        for (int k = 0; k < 200; ++k) ++seen[hub->GetNextNode(Dir(c.heading), nullptr)];
        for (auto& [node, count] : seen) {
            bool ok = false;
            for (float a : c.allowed) ok = ok || links[a] == node;
            EXPECT_TRUE(ok) << "heading " << c.heading;
        }
        EXPECT_EQ(seen.size(), c.allowed.size()) << "heading " << c.heading;
    }
    // Weights are the squared alignments: heading 0, north (1) beats north-east (0.5) about two to one.
    int north = 0;
    for (int k = 0; k < 3000; ++k) north += hub->GetNextNode(Dir(0), nullptr) == links[0];
    EXPECT_NEAR(north / 3000.0, 2.0 / 3.0, 0.04);
    // Excluding the only candidates ahead leaves pass 2 and then pass 3.
    EXPECT_EQ(hub->GetNextNode(Dir(180), links[180]) == links[180], false);
    PedestrianNode* onlyBehind = Node({0, 0, 50});
    onlyBehind->connectedNodes.emplace_back(links[0]);
    onlyBehind->connectedNodes.emplace_back(links[180]);
    // Both links lie south of it; heading north gives pass 3 (any link but the excluded one).
    EXPECT_EQ(onlyBehind->GetNextNode(Dir(0), links[0]), links[180]);
}

TEST_F(CrowdTest, ADeadEndSendsTheWalkerBack) {
    PedestrianNode* a = Node({0, 0, 0});
    PedestrianNode* b = Node({0, 0, 9});
    a->connectedNodes.emplace_back(b);
    EXPECT_EQ(a->GetNextNode(Dir(180), b), b); // a single link, even the excluded one
    PedestrianNode* none = Node({5, 0, 5});
    EXPECT_EQ(none->GetNextNode(Dir(0), nullptr), nullptr);
    EXPECT_EQ(none->GetRandomCrossing(), nullptr);
    // Two links both excluded or on top of the node: the excluded one comes back.
    PedestrianNode* c = Node({20, 0, 0});
    PedestrianNode* same = Node({20, 0, 0});
    c->connectedNodes = {Ref<PedestrianNode>(b), Ref<PedestrianNode>(same)};
    EXPECT_EQ(c->GetNextNode(Dir(0), b), same);
}

TEST_F(CrowdTest, CrossingIsUnsafeNearAnActiveStopOrAMovingCar) {
    const Vector3 from{0, 0, 0}, to{0, 0, 16};
    struct Case {
        const char* what;
        float stopDistance; // < 0: no stop object
        bool stopActive;
        float carSpeed;     // < 0: no car
        bool kinematic, isCar;
        bool safe;
    } cases[] = {
        {"nothing", -1, false, -1, false, true, true},
        {"stop at 9.9 m", 9.9f, true, -1, false, true, false},
        {"stop at 10.1 m", 10.1f, true, -1, false, true, true},
        {"inactive stop", 2.0f, false, -1, false, true, true},
        {"car at 0.71 m/s", -1, false, 0.71f, false, true, false},
        {"car at 0.70 m/s", -1, false, 0.70f, false, true, true},
        {"kinematic car", -1, false, 5.0f, true, true, true},
        {"moving body, not a car", -1, false, 5.0f, false, false, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Node(from);
        if (c.stopDistance >= 0) {
            GameObject* pole = GameObject::Create("TrafficLight");
            pole->transform()->SetPosition({c.stopDistance, 0, 0});
            GameObject* stop = GameObject::Create("P-Collider");
            stop->transform()->SetParent(pole->transform(), false);
            pole->AddComponent<TrafficLight>()->pedestrianStopObject = stop;
            if (!c.stopActive) stop->SetActive(false);
        }
        if (c.carSpeed >= 0) Car({6, 0.7f, 8}, {c.carSpeed, 0, 0}, c.kinematic, c.isCar);
        StartQuiet();
        EXPECT_EQ(manager->IsCrossingSafe(from, to), c.safe) << c.what;
    }
}

// A corner with a crossing: A (the corner) links to B along the sidewalk, and crosses to C.
class CrossingTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        a = Node({0, 0, 20});
        b = Node({9, 0, 20}, 90);
        c = Node({0, 0, 36});
        d = Node({9, 0, 36}, 90);
        Link(a, b);
        Link(c, d);
        a->crossingNodes.emplace_back(c);
        c->crossingNodes.emplace_back(a);
        start = Node({0, 0, 11}); // comes up to A from the south
        Link(start, a);
        manager->crossingProbability = 1.0f;
        manager->pauseProbability = 0.0f;
        StartQuiet();
        head->SetPosition({-30, 1.7f, 0}); // out of the way
    }
    void AddStop(Vector3 at) {
        GameObject* pole = GameObject::Create("TrafficLight");
        pole->transform()->SetPosition(at);
        stop = GameObject::Create("P-Collider");
        stop->transform()->SetParent(pole->transform(), false);
        pole->AddComponent<TrafficLight>()->pedestrianStopObject = stop;
        manager->pedStopObjects.emplace_back(stop);
        manager->pedStopPositions.push_back(at);
    }
    PedestrianNode *a, *b, *c, *d, *start;
    GameObject* stop = nullptr;
};

TEST_F(CrossingTest, WalkerWaitsAtTheLightCrossesOnWalkAndDoesNotCrossBack) {
    AddStop({-1.5f, 0, 18.5f});
    QuestPedestrian* p = WalkerOn(0, start, a);
    Seconds(20.0f);
    EXPECT_TRUE(p->crossingPending);
    EXPECT_EQ(p->targetNode.get(), a);
    EXPECT_EQ(p->crossingTarget.get(), c);
    EXPECT_LT(std::fabs(p->transform()->position().z - 20.0f), 0.8f);
    EXPECT_TRUE(p->lookAround);
    EXPECT_EQ(manager->stats.crossingWaits, 1);
    // The wait measure grows by one step per test, one test each 0.5 s.
    EXPECT_LT(p->crossingWaitTotal, 1.0f);
    EXPECT_GT(p->crossingWaitTotal, 0.0f);

    stop->SetActive(false); // walk
    Seconds(1.0f);
    EXPECT_TRUE(p->IsCrossing());
    EXPECT_EQ(p->targetNode.get(), c);
    EXPECT_EQ(p->previousNode.get(), a);
    EXPECT_EQ(manager->stats.crossings, 1);
    // Crossing: 1.15 times its pace, on half its lane.
    Seconds(8.0f);
    ASSERT_TRUE(p->IsCrossing());
    const float pace = (p->walkSpeed + 0.12f * std::sin(1.5f * p->gaitTimer)) * p->individualSpeedMult;
    EXPECT_NEAR(p->lastSpeed / pace, 1.15f, 1e-3f);
    EXPECT_NEAR(p->transform()->position().x, p->laneOffset * 0.5f, 0.1f);
    for (int k = 0; k < 40 * 72 && manager->stats.crossingsDone == 0; ++k) Frames(1);
    EXPECT_EQ(manager->stats.crossingsDone, 1);
    // On the far side it walks on along the sidewalk: never straight back over the road.
    EXPECT_FALSE(p->crossingPending);
    EXPECT_EQ(p->targetNode.get(), d);
    EXPECT_GT(p->transform()->position().z, 35.0f);
}

TEST_F(CrossingTest, AnUnsafeCrossingIsTestedEveryHalfSecondAndGivenUpAtLast) {
    AddStop({-1.5f, 0, 18.5f});
    QuestPedestrian* p = WalkerOn(0, start, a);
    Seconds(18.0f);
    ASSERT_TRUE(p->crossingPending);
    // The citizen stands through its pauses; give up once the measure passes 20 s.
    p->crossingWaitTotal = 19.99f;
    Seconds(3.0f);
    EXPECT_FALSE(p->crossingPending);
    EXPECT_EQ(p->crossingTarget.get(), nullptr);
    EXPECT_EQ(manager->stats.gaveUp, 1);
    EXPECT_EQ(p->targetNode.get(), start); // back along the sidewalk, away from the road
}

TEST_F(CrowdTest, AFollowerWhoseLeaderLeftAndCameBackWalksOnAlone) {
    PedestrianNode* n0 = Node({0, 0, 20});
    PedestrianNode* n1 = Node({0, 0, 40});
    PedestrianNode* far = Node({-20, 0, 20});
    Link(n0, n1);
    StartQuiet();
    QuestPedestrian* lead = Place(0, n0);
    lead->targetNode = n1;
    QuestPedestrian* follower = Place(1, n0, PedestrianRole::Walker, lead, 0.85f);
    Frames(10);
    EXPECT_EQ(follower->leader.get(), lead);
    // One pass parks the leader and brings the same pooled citizen back elsewhere.
    manager->DespawnPedestrian(lead);
    lead->transform()->SetPosition(far->Position());
    lead->Initialize(manager, far, head, PedestrianRole::Walker, true, nullptr, 0.0f);
    manager->activePedestrians.emplace_back(lead);
    Frames(1);
    EXPECT_EQ(follower->leader.get(), nullptr);
    // It heads for its own target now, not for the stranger.
    const Vector3 p0 = follower->transform()->position();
    Seconds(2.0f);
    const Vector3 p1 = follower->transform()->position();
    EXPECT_GT(p1.z - p0.z, 0.5f);
    EXPECT_LT(std::fabs(p1.x - p0.x), 0.6f);
}

TEST_F(CrowdTest, FollowerKeepsToItsSlotAndPace) {
    PedestrianNode* n0 = Node({0, 0, 20});
    PedestrianNode* n1 = Node({0, 0, 60});
    Link(n0, n1);
    StartQuiet();
    QuestPedestrian* lead = Place(0, n0);
    lead->targetNode = n1;
    QuestPedestrian* f = Place(1, n0, PedestrianRole::Walker, lead, 0.85f);
    head->SetPosition({12, 1.7f, 25}); // near enough for a full step every frame
    EXPECT_FLOAT_EQ(f->individualSpeedMult, lead->individualSpeedMult); // one pace for the pair
    Seconds(15.0f);
    // Beside the leader on its right, a little behind.
    const Vector3 slot = lead->transform()->position() + lead->transform()->right() * 0.85f -
                         lead->transform()->forward() * 0.2f;
    const Vector3 at = f->transform()->position();
    EXPECT_LT(std::hypot(at.x - slot.x, at.z - slot.z), 0.5f);
    // Two metres behind its slot it walks at 1.5 times its leader's pace.
    lead->waitTimer = 0.0f;
    f->transform()->SetPosition(slot - lead->transform()->forward() * 2.0f);
    f->lastPosition = f->transform()->position();
    Frames(1);
    EXPECT_NEAR(f->lastSpeed, 1.5f * std::max(lead->lastSpeed, 0.2f), 0.05f);
    // With the leader standing and the follower at its slot, it stands too.
    lead->waitTimer = 100.0f;
    Seconds(12.0f);
    EXPECT_FLOAT_EQ(f->lastSpeed, 0.0f);
}

TEST_F(CrowdTest, WalkersKeepToTheRightOfTheLinkByTheirLane) {
    PedestrianNode* a = Node({0, 0, 20});
    PedestrianNode* b = Node({0, 0, 40});
    Link(a, b);
    StartQuiet();
    QuestPedestrian* p = WalkerOn(0, a, b);
    p->laneOffset = 0.4f;
    struct Case {
        bool crossing;
        float obstacleTimer;
        float x;
    } cases[] = {{false, 0.0f, 0.4f}, {true, 0.0f, 0.2f}, {false, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        p->isCrossing = c.crossing;
        p->obstacleTimer = c.obstacleTimer;
        float dist = 0.0f;
        Vector3 dir;
        const Vector3 T = p->TargetPoint({0, 0, 25}, dist, dir);
        EXPECT_NEAR(T.x, c.x, 1e-5f);
        EXPECT_NEAR(T.z, 40.0f, 1e-5f);
        EXPECT_NEAR(dist, std::hypot(c.x, 15.0f), 1e-4f);
    }
    // Walking south the lane lies to the west; a link of 0.1 m or less aims at the node itself.
    p->isCrossing = false;
    p->obstacleTimer = 0.0f;
    p->targetNode = a;
    p->previousNode = b;
    float dist = 0.0f;
    Vector3 dir;
    EXPECT_NEAR(p->TargetPoint({0, 0, 25}, dist, dir).x, -0.4f, 1e-5f);
    p->previousNode = Node({0.05f, 0, 20});
    EXPECT_NEAR(p->TargetPoint({0, 0, 25}, dist, dir).x, 0.0f, 1e-5f);
}

TEST_F(CrowdTest, GroupsStandOnACircleFacingTheirCentre) {
    PedestrianNode* n = Node({0, 0, -30});
    StartQuiet();
    manager->groupProbability = 1.0f;
    manager->camPos = head->position();
    for (int k = 0; k < 8; ++k) {
        while (!manager->activePedestrians.empty()) manager->DespawnPedestrian(manager->activePedestrians.back().get());
        manager->SpawnIdlerGroup(n);
        const size_t size = manager->activePedestrians.size();
        ASSERT_TRUE(size == 2 || size == 3);
        const float radius = size == 3 ? 0.75f : 0.6f;
        for (const auto& r : manager->activePedestrians) {
            const Vector3 p = r->transform()->position();
            const Vector3 toCentre = n->Position() - p;
            EXPECT_NEAR(std::hypot(toCentre.x, toCentre.z), radius, 1e-3f);
            EXPECT_GT(Vector3::Dot(r->transform()->forward(), toCentre.normalized()), 0.99f);
            EXPECT_TRUE(r->IsInConversationAt(n->Position()));
            EXPECT_EQ(r->currentRole, PedestrianRole::Idler);
            EXPECT_GE(r->idleLifetime, 25.0f);
            EXPECT_LE(r->idleLifetime, 96.0f);
        }
    }
}

TEST_F(CrowdTest, PartnerSpotWalledOnBothSidesLeavesAWalkerAlone) {
    PedestrianNode* n = Node({0, 0, -30});
    StartQuiet();
    manager->walkingPairProbability = 1.0f;
    manager->camPos = head->position();
    manager->SpawnWalker(n);
    ASSERT_EQ(manager->activePedestrians.size(), 2u);
    const Vector3 partner = manager->activePedestrians[1]->transform()->position();
    EXPECT_NEAR(std::fabs(partner.x), 0.85f, 1e-3f);
    EXPECT_EQ(manager->activePedestrians[1]->leader.get(), manager->activePedestrians[0].get());
    while (!manager->activePedestrians.empty()) manager->DespawnPedestrian(manager->activePedestrians.back().get());
    Building({0.7f, 5, -30}, {0.2f, 10, 4});
    Building({-0.7f, 5, -30}, {0.2f, 10, 4});
    manager->SpawnWalker(n);
    EXPECT_EQ(manager->activePedestrians.size(), 1u);
}

} // namespace
} // namespace jv

namespace jv {
namespace {

TEST_F(CrowdTest, AReactingIdlerStopsFacesTheRunnerAndKeepsItsIdleTime) {
    PedestrianNode* n = Node({0, 0, 6}, 90);
    StartQuiet();
    QuestPedestrian* p = Place(0, n, PedestrianRole::Idler);
    p->canReact = true;
    p->reactionCooldown = 0.0f;
    Seconds(1.0f); // the test runs every tenth frame
    EXPECT_EQ(p->currentState, PedestrianState::Reacting);
    const float lifetime = p->idleLifetime;
    Seconds(2.0f);
    const Vector3 toRunner = (head->position() - p->transform()->position());
    EXPECT_GT(Vector3::Dot(p->transform()->forward(), Vector3(toRunner.x, 0, toRunner.z).normalized()), 0.95f);
    EXPECT_FLOAT_EQ(p->idleLifetime, lifetime);
    // It ends once the runner is 8 m away horizontally, and no new one starts for 8 s.
    head->SetPosition({0, 1.7f, -3});
    Frames(1);
    EXPECT_EQ(p->currentState, PedestrianState::Normal);
    EXPECT_NEAR(p->reactionCooldown, Time::time() + 8.0f, 0.02f);
    head->SetPosition({0, 1.7f, 0});
    Seconds(5.0f);
    EXPECT_EQ(p->currentState, PedestrianState::Normal);
}

TEST_F(CrowdTest, ALoneIdlerWhoseSpotsAreAllTakenStandsAtItsNode) {
    PedestrianNode* n = Node({0, 0, 30});
    StartQuiet();
    // Citizens all round the node within 1.5 m: every candidate spot is within 0.6 m of one.
    int i = 1;
    for (float x = -1.5f; x <= 1.5f; x += 0.5f)
        for (float z = -1.5f; z <= 1.5f; z += 0.5f) {
            if (x == 0 && z == 0) continue;
            if (i >= static_cast<int>(manager->pedestrianPool.size())) break;
            QuestPedestrian* q = Place(i++, n);
            q->transform()->SetPosition({x, 0, 30 + z});
        }
    Physics::SyncTransforms();
    QuestPedestrian* p = manager->pedestrianPool[0].get();
    p->transform()->SetPosition(n->Position());
    p->Initialize(manager, n, head, PedestrianRole::Idler, false, nullptr, 0.0f);
    const Vector3 at = p->transform()->position();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.z, 30.0f, 1e-4f);
    // With room around it, it stands near the node, facing it.
    TearDown();
    SetUp();
    n = Node({0, 0, 30});
    StartQuiet();
    p = manager->pedestrianPool[0].get();
    p->transform()->SetPosition(n->Position());
    p->Initialize(manager, n, head, PedestrianRole::Idler, false, nullptr, 0.0f);
    const Vector3 spot = p->transform()->position() - n->Position();
    EXPECT_LE(std::hypot(spot.x, spot.z), 1.5f + 1e-4f);
    if (std::hypot(spot.x, spot.z) > 0.4f) {
        EXPECT_LT(Vector3::Dot(p->transform()->forward(), Vector3(spot.x, 0, spot.z).normalized()), -0.99f);
    }
}

} // namespace
} // namespace jv
