// The physical side of a citizen's step: giving way, separation, the probe, the move check, ground.
#include <cmath>

#include "core/RunLinks.h"
#include "tests/city_crowd/CrowdFixture.h"

namespace jv {
namespace {

using test::CrowdTest;

class FakeCoach final : public Component, public CoachAvatarLink {
public:
    Vector3 position, velocity;
    void ToggleCoachGender() override {}
    void CycleWorkoutMode() override {}
    void CycleRandomOutfitAndShoes() override {}
    std::string ActiveCoachName() const override { return "SARA"; }
    std::string CurrentModeLabel() const override { return ""; }
    Vector3 CoachPosition() const override { return position; }
    Vector3 CoachVelocity() const override { return velocity; }
    bool IsCoachActive() const override { return true; }
    void SnapToPlayer() override {}
    Transform* CoachNode() const override { return transform(); }
    void Awake() override { CoachAvatarLink::Publish(this); }
    bool wantsFrameCalls() const override { return false; }
};

class AvoidanceTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        node = Node({0, 0, 40});
        StartQuiet();
        p = Place(0, node);
    }
    // Evasion of the citizen standing at `at`, walking along `desired`.
    Vector3 Evasion(Vector3 at, Vector3 desired, bool idler = false) {
        return p->ComputeEvasion(at, head->position(), idler, desired);
    }
    PedestrianNode* node = nullptr;
    QuestPedestrian* p = nullptr;
};

TEST_F(AvoidanceTest, WalkersGiveWayToTheRunnerOnlyAheadOfItsMotion) {
    struct Case {
        const char* what;
        Vector3 at, runnerVelocity;
        bool idler;
        float expectX; // sign of the sideways offset (0: none)
    } cases[] = {
        {"dead ahead of a running runner: to its right", {0, 0, 3}, {0, 0, 3}, false, 1},
        {"ahead and left: further left", {-1, 0, 3}, {0, 0, 3}, false, -1},
        {"behind the runner", {0, 0, -3}, {0, 0, 3}, false, 0},
        {"runner at 1 m/s", {0, 0, 3}, {0, 0, 1}, false, 0},
        {"idlers never give way", {0, 0, 3}, {0, 0, 3}, true, 0},
        {"beyond 5 m", {0, 0, 5.1f}, {0, 0, 3}, false, 0},
    };
    for (const Case& c : cases) {
        manager->PlayerVelocity = c.runnerVelocity;
        const Vector3 e = Evasion(c.at, {0, 0, 1}, c.idler);
        if (c.expectX == 0) EXPECT_NEAR(e.x, 0.0f, 1e-6f) << c.what;
        else EXPECT_GT(e.x * c.expectX, 0.1f) << c.what;
    }
    // Within the evasion radius everyone is pushed straight away, idlers too: (1.8 - 1) * 3 at 1 m.
    manager->PlayerVelocity = Vector3::zero();
    const Vector3 push = Evasion({0, 0, 1}, Vector3::zero(), true);
    EXPECT_NEAR(push.z, 2.4f, 1e-4f);
    EXPECT_NEAR(push.x, 0.0f, 1e-6f);
}

TEST_F(AvoidanceTest, TheCoachIsAvoidedLikeTheRunnerWhenItRuns) {
    manager->PlayerVelocity = Vector3::zero();
    head->SetPosition({50, 1.7f, 0});
    const Vector3 at{0, 0, 3};
    EXPECT_NEAR(Evasion(at, {0, 0, 1}).x, 0.0f, 1e-6f); // no coach yet
    GameObject* go = GameObject::Create("Coach");
    auto* coach = go->AddComponent<FakeCoach>();
    coach->velocity = {0, 0, 0.6f};
    EXPECT_TRUE(manager->HasCoach());
    EXPECT_GT(Evasion(at, {0, 0, 1}).x, 0.1f); // faster than 0.5 m/s, the citizen ahead of it
    EXPECT_NEAR((Evasion(at, {0, 0, 1}).x), (5.0f - 3.0f) * 0.4f, 1e-4f);
    coach->velocity = {0, 0, 0.5f};
    EXPECT_NEAR(Evasion(at, {0, 0, 1}).x, 0.0f, 1e-6f);
    // Kept 0.7 m from it.
    const Vector3 out = p->SeparateFromPlayerAndCoach({0.3f, 0, 0.2f}, head->position());
    EXPECT_NEAR(std::hypot(out.x, out.z), 0.7f, 1e-4f);
    Object::DestroyImmediate(go);
    EXPECT_FALSE(manager->HasCoach());
    EXPECT_EQ(CoachAvatarLink::Current(), nullptr);
}

TEST_F(AvoidanceTest, OtherCitizensAheadBendThePathAwayStandingOnesMore) {
    manager->PlayerVelocity = Vector3::zero();
    head->SetPosition({50, 1.7f, 0});
    QuestPedestrian* other = Place(1, node);
    struct Case {
        Vector3 otherAt;
        float otherSpeed;
        float expectX;
    } cases[] = {
        {{0, 0, 2}, 0.0f, 2.2f * (1.0f / 3.0f)},  // straight ahead, standing: to the right
        {{0, 0, 2}, 1.0f, 1.4f * (1.0f / 3.0f)},  // moving: the smaller weight
        {{0, 0, -2}, 0.0f, 0.0f},                 // behind: nothing
        {{0, 0, 3.1f}, 0.0f, 0.0f},               // beyond 3 m
    };
    for (const Case& c : cases) {
        other->transform()->SetPosition(c.otherAt);
        other->lastSpeed = c.otherSpeed;
        EXPECT_NEAR(Evasion({0, 0, 0}, {0, 0, 1}).x, c.expectX, 1e-4f) << c.otherAt.z << " " << c.otherSpeed;
    }
    // One to the right of the path: bend left.
    other->transform()->SetPosition({0.5f, 0, 2});
    EXPECT_LT(Evasion({0, 0, 0}, {0, 0, 1}).x, 0.0f);
    // Partners never steer around each other.
    other->transform()->SetPosition({0, 0, 2});
    other->leader = p;
    EXPECT_NEAR(Evasion({0, 0, 0}, {0, 0, 1}).x, 0.0f, 1e-6f);
}

TEST_F(AvoidanceTest, SeparationPushesApartAndOutOfThePersonalSpace) {
    QuestPedestrian* a = Place(1, node);
    QuestPedestrian* b = Place(2, node);
    a->transform()->SetPosition({0.3f, 0, 0});
    a->lastSpeed = 0.0f; // standing: full push
    b->transform()->SetPosition({-0.4f, 0, 0});
    b->lastSpeed = 1.0f; // walking: half
    p->transform()->SetPosition({50, 0, 50});
    // Pushed by a to (-0.3, 0, 0), then from there by b (0.1 m apart): (0.6 - 0.1) * 0.5 more toward +x.
    const Vector3 q = p->Separate({0, 0, 0});
    EXPECT_NEAR(q.x, -0.3f + 0.25f, 1e-4f);
    // Two walkers on one spot are apart after a single step.
    head->SetPosition({10, 1.7f, 0});
    QuestPedestrian* w1 = Place(4, node);
    QuestPedestrian* w2 = Place(5, node);
    for (QuestPedestrian* w : {w1, w2}) {
        w->transform()->SetPosition({0, 0, 5});
        w->lastPosition = w->transform()->position();
        w->targetNode = node;
    }
    a->transform()->SetPosition({50, 0, 0});
    b->transform()->SetPosition({-50, 0, 0});
    Frames(1);
    const Vector3 d = w1->transform()->position() - w2->transform()->position();
    EXPECT_GT(std::hypot(d.x, d.z), 0.25f);
    // The runner 0.5 m away moves an idler out to 0.75 m in one step.
    head->SetPosition({0.5f, 1.7f, 40});
    Place(3, node, PedestrianRole::Idler)->transform()->SetPosition({0, 0, 40});
    QuestPedestrian* idler = manager->activePedestrians.back().get();
    idler->lastPosition = idler->transform()->position();
    Frames(1);
    const Vector3 at = idler->transform()->position();
    EXPECT_NEAR(std::hypot(at.x - 0.5f, at.z - 40.0f), 0.75f, 0.01f);
}

TEST_F(AvoidanceTest, KindsOfColliders) {
    BoxCollider* stop = Box("P-Collider", {5, 1, 5}, {0.6f, 2, 0.6f}, 0, true);
    BoxCollider* wall = Box("Wall", {9, 1, 5}, {1, 2, 1});
    BoxCollider* runner = Box("Runner", {12, 1, 5}, {1, 2, 1});
    runner->gameObject()->SetTag("Player");
    const Collider* own = p->GetComponent<Collider>();
    EXPECT_EQ(QuestPedestrian::KindOf(stop), QuestPedestrian::ColPCollider);
    EXPECT_EQ(QuestPedestrian::KindOf(wall), QuestPedestrian::ColObstacle);
    EXPECT_EQ(QuestPedestrian::KindOf(runner), QuestPedestrian::ColPedestrian);
    EXPECT_EQ(QuestPedestrian::KindOf(own), QuestPedestrian::ColPedestrian);
}

TEST_F(AvoidanceTest, AStopMarkerAheadHoldsAWalkerUntilItGoes) {
    head->SetPosition({50, 1.7f, 0});
    BoxCollider* stop = Box("P-Collider", {0, 1, 20}, {0.6f, 2, 0.6f}, 0, true);
    p->transform()->SetPosition({0, 0, 18.6f});
    p->lastPosition = p->transform()->position();
    p->laneOffset = 0.0f;
    Seconds(1.0f);
    EXPECT_TRUE(p->pathStop);
    EXPECT_FLOAT_EQ(p->lastSpeed, 0.0f);
    const float z = p->transform()->position().z;
    Seconds(2.0f);
    EXPECT_NEAR(p->transform()->position().z, z, 0.05f);
    stop->gameObject()->SetActive(false);
    Seconds(2.0f);
    EXPECT_FALSE(p->pathStop);
    EXPECT_GT(p->transform()->position().z, z + 0.5f);
}

TEST_F(AvoidanceTest, AnObstacleAheadStartsASideStepAwayFromTheHitSide) {
    head->SetPosition({50, 1.7f, 0});
    Box("Bench", {0.3f, 0.5f, 21}, {1.0f, 1.0f, 0.5f});
    p->transform()->SetPosition({0, 0, 20});
    p->lastPosition = p->transform()->position();
    p->targetNode = node;
    // The probe runs on frames that are multiples of 4 (with the citizen's seed).
    for (int k = 0; k < 8 && p->obstacleTimer <= 0.0f; ++k) Frames(1);
    EXPECT_GT(p->obstacleTimer, 0.0f);
    // Hit right of the line of sight: step to the left (-x for a walker facing +z).
    EXPECT_LT(p->obstacleAvoid.x, -0.9f);
    EXPECT_EQ(manager->stats.sideSteps, 1);
}

TEST_F(AvoidanceTest, AMoveThroughAThinWallIsTakenBack) {
    head->SetPosition({50, 1.7f, 0});
    Building({0, 2, 20.3f}, {4, 4, 0.05f});
    p->transform()->SetPosition({0, 0, 20});
    p->lastPosition = p->transform()->position();
    Seconds(3.0f);
    EXPECT_LT(p->transform()->position().z, 20.3f);
    EXPECT_GT(manager->stats.movesTakenBack, 0);
}

TEST_F(AvoidanceTest, AWalkerPressedAlongAFacadeNeverEndsInsideIt) {
    head->SetPosition({50, 1.7f, 0});
    Building({-5.0f, 5, 30}, {10, 10, 40}); // face at x = 0, from z = 10 to 50
    PedestrianNode* inside = Node({-3.0f, 0, 60}); // a target beyond the face, at a shallow angle
    p->transform()->SetPosition({0.6f, 0, 12});
    p->lastPosition = p->transform()->position();
    p->targetNode = inside;
    p->previousNode = nullptr;
    p->laneOffset = 0.0f;
    for (int k = 0; k < 72 * 30; ++k) {
        Frames(1);
        ASSERT_GT(p->transform()->position().x, -0.05f) << "inside the building at frame " << k;
    }
}

TEST_F(AvoidanceTest, ObstacleTopsCountFromEightCentimetresAboveTheFeet) {
    struct Case {
        float top;
        bool inside;
    } cases[] = {{0.05f, false}, {0.08f, false}, {0.081f, true}, {1.0f, true}};
    for (const Case& c : cases) {
        BoxCollider* b = Box("Slab", {0, c.top * 0.5f, 10}, {2, c.top, 2});
        EXPECT_EQ(p->InsideObstacle({0, 0, 10}), c.inside) << c.top;
        Object::DestroyImmediate(b->gameObject());
    }
    // Moving bodies and triggers never count.
    Car({0, 0.7f, 10}, {1, 0, 0});
    Box("Trigger", {0, 1, 10}, {2, 2, 2}, 0, true);
    EXPECT_FALSE(p->InsideObstacle({0, 0, 10}));
}

TEST_F(AvoidanceTest, RoofsAreNeverGround) {
    Building({0, 3, 10}, {4, 0.5f, 4}); // a balcony 3.25 m up on "Buildings"
    float h = -1.0f;
    ASSERT_TRUE(p->TryGround({0, 4, 10}, 6.0f, h));
    EXPECT_FLOAT_EQ(h, 0.0f);
    Box("Sidewalk_Raised", {5, 0.1f, 10}, {2, 0.2f, 2});
    ASSERT_TRUE(p->TryGround({5, 1, 10}, 3.5f, h));
    EXPECT_NEAR(h, 0.2f, 1e-4f);
    EXPECT_FALSE(p->TryGround({0, 4, 500}, 3.5f, h));
}

// A road with its top at y = 0 and a sidewalk whose kerb is `kerb` high from z = 25 on.
class KerbTest : public CrowdTest {
protected:
    QuestPedestrian* WalkOver(float kerb) {
        Box("Sidewalk_Kerb", {0, kerb * 0.5f, 35}, {10, kerb, 20});
        PedestrianNode* a = Node({0, 0, 20});
        PedestrianNode* b = Node({0, kerb, 45});
        Link(a, b);
        StartQuiet();
        head->SetPosition({50, 1.7f, 0});
        QuestPedestrian* p = WalkerOn(0, a, b);
        p->laneOffset = 0.0f;
        Seconds(15.0f);
        return p;
    }
};

TEST_F(KerbTest, AFiveCentimetreKerbIsWalked) {
    QuestPedestrian* p = WalkOver(0.05f);
    EXPECT_GT(p->transform()->position().z, 28.0f);
    EXPECT_NEAR(p->transform()->position().y, 0.05f, 0.01f);
}

TEST_F(KerbTest, AFifteenCentimetreKerbStallsAWalkerOnTheRoad) {
    QuestPedestrian* p = WalkOver(0.15f);
    // It never gets up: every move onto the kerb is taken back.
    EXPECT_LT(p->transform()->position().z, 25.0f);
    EXPECT_LT(p->transform()->position().y, 0.01f);
    EXPECT_GT(manager->stats.movesTakenBack, 0);
}

TEST_F(CrowdTest, FarCitizensStepLessOftenButCoverTheSameGround) {
    struct Case {
        float distance;
        int stride;
    } cases[] = {{20, 1}, {30, 2}, {50, 4}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        PedestrianNode* a = Node({0, 0, c.distance});
        PedestrianNode* b = Node({200, 0, c.distance}, 90);
        Link(a, b);
        StartQuiet();
        QuestPedestrian* p = WalkerOn(0, a, b);
        Frames(2);
        EXPECT_EQ(p->stride, c.stride) << c.distance;
        int steps = 0;
        float lastGait = p->gaitTimer;
        for (int k = 0; k < 72; ++k) {
            Frames(1);
            steps += p->gaitTimer != lastGait;
            lastGait = p->gaitTimer;
        }
        EXPECT_EQ(steps, 72 / c.stride) << c.distance;
    }
}

TEST_F(CrowdTest, AStepNeverUsesMoreThanAQuarterSecond) {
    PedestrianNode* a = Node({0, 0, 20});
    PedestrianNode* b = Node({0, 0, 80});
    Link(a, b);
    StartQuiet();
    QuestPedestrian* p = WalkerOn(0, a, b);
    Seconds(2.0f);
    const float before = p->gaitTimer;
    engine->Step(1.0f); // a long hitch (the engine caps a frame at a third of a second)
    EXPECT_NEAR(p->gaitTimer - before, 0.25f, 1e-5f);
}

} // namespace
} // namespace jv
