#include <gtest/gtest.h>

#include <cmath>

#include "city/BirdFlockSpawner.h"
#include "city/BirdModel.h"
#include "core/QuestGameManager.h"
#include "menus/MenuFlags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"
#include "platform/render/Camera.h"
#include "platform/scene/Random.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv::test {
namespace {

using namespace jv::birds;

// A street: the runner (tagged "Player") at the origin facing +z, with its head camera 1.7 m up.
struct Spawner : EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        LayerMask::SetLayerName(11, "Buildings");
        player = GameObject::Create("PlayerRig");
        player->SetTag("Player");
        GameObject* head = GameObject::Create("CenterEyeAnchor");
        head->SetTag("MainCamera");
        head->transform()->SetParent(player->transform(), false);
        head->transform()->SetLocalPosition({0, 1.7f, 0});
        cam = head->AddComponent<Camera>();
    }
    BirdFlockSpawner* Make(bool withTemplate = true) {
        GameObject* go = GameObject::Create("BirdFlocks");
        go->SetActive(false);
        spawner = go->AddComponent<BirdFlockSpawner>();
        if (withTemplate) spawner->flockTemplate = PigeonFlockTemplate();
        spawner->birdClip = AudioClip::Create("chirp", std::vector<float>(4410, 0.1f));
        go->SetActive(true);
        return spawner;
    }
    BirdFlockSpawner::FlockTracker& Flying() {
        for (auto& t : spawner->trackerPoolForTests())
            if (t.boids->gameObject()->activeSelf()) return t;
        return spawner->trackerPoolForTests().front();
    }
    GameObject* Building(Vector3 centre, Vector3 size) {
        GameObject* b = GameObject::Create("Bldg_001_1");
        b->SetLayer(11);
        b->transform()->SetPosition(centre);
        b->AddComponent<BoxCollider>()->SetSize(size);
        return b;
    }
    GameObject* player = nullptr;
    Camera* cam = nullptr;
    BirdFlockSpawner* spawner = nullptr;
};

TEST_F(Spawner, SessionLength) {
    // The schedule reads the menu's stored index against its own copy of the menu's run lengths.
    EXPECT_EQ(kRunLengthsMinutes, RunScreensFlags::Durations);
    Make();
    EXPECT_EQ(spawner->DetermineSessionDuration(30.0f), 1800.0f);
    EXPECT_EQ(spawner->DetermineSessionDuration(-1.0f), 900.0f); // no workout, no stored choice: index 1
    const struct {
        int stored;
        float seconds;
    } stored[] = {{0, 600}, {1, 900}, {2, 1200}, {3, 1800}, {4, 2700}, {5, 3600}, {6, 1200}, {9, 1200}, {-3, 600}};
    for (auto c : stored) {
        Prefs::SetInt("HLM_START_DUR", c.stored);
        EXPECT_EQ(spawner->DetermineSessionDuration(-1.0f), c.seconds) << c.stored;
    }
    // A free run from the menu: its event carries 1440 minutes, the stored choice is the free run (6).
    Prefs::SetInt("HLM_START_DUR", 6);
    EXPECT_EQ(spawner->DetermineSessionDuration(1440.0f), 1200.0f);
    // A timed workout in progress counts when the event gives nothing.
    Prefs::DeleteKey("HLM_START_DUR");
    auto* gm = GameObject::Create("GameManager")->AddComponent<QuestGameManager>();
    gm->StartGame(45.0f);
    EXPECT_EQ(spawner->DetermineSessionDuration(-1.0f), 2700.0f);
    EXPECT_EQ(spawner->currentSessionDurationSeconds(), 2700.0f); // the started event restarted the schedule
    gm->StartFreeRun();
    EXPECT_EQ(spawner->currentSessionDurationSeconds(), 900.0f); // 1440 is no length: the stored choice (none)
}

TEST_F(Spawner, ThePoolIsBuiltOnceWithTheSpawnersValues) {
    Make();
    ASSERT_EQ(spawner->trackerPool().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& t = spawner->trackerPool()[static_cast<size_t>(i)];
        EXPECT_EQ(t.boids->gameObject()->name(), "BirdFlock_Pool_" + std::to_string(i));
        EXPECT_FALSE(t.boids->gameObject()->activeSelf());
        EXPECT_EQ(t.boids->birdsNum, 6);
        EXPECT_EQ(t.boids->flockNum, 1);
        EXPECT_EQ(t.boids->fragmentedBirds, 4);
        EXPECT_EQ(t.boids->fragmentedBirdsYLimit, 0.35f);
        EXPECT_EQ(t.boids->scaleRandom.x, 0.26f);
        EXPECT_EQ(t.boids->birds().size(), 6u);
        ASSERT_TRUE(t.audio);
        EXPECT_TRUE(t.audio->loop());
        EXPECT_EQ(t.audio->spatialBlend(), 1.0f);
        EXPECT_EQ(t.audio->maxDistance(), 75.0f);
        EXPECT_EQ(t.audio->minDistance(), 6.0f);
        EXPECT_FALSE(t.audio->playOnAwake());
        EXPECT_TRUE(t.activeRenderers.empty());
    }
    Transform* first = spawner->trackerPool()[0].boids->transform();
    spawner->EnsureInitialized();
    EXPECT_EQ(spawner->trackerPool()[0].boids->transform(), first);
}

TEST_F(Spawner, WithoutATemplateNothingFlies) {
    LogCapture log;
    Make(false);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[BirdFlockSpawner]"));
    EXPECT_TRUE(spawner->trackerPool().empty());
    spawner->SpawnUrbanFlock();
    EXPECT_EQ(spawner->stats.flights, 0);
    EXPECT_TRUE(spawner->scheduleRunning()); // the schedule still runs and counts
}

TEST_F(Spawner, TheFirstFlockComesTwentyToSixtySecondsIn) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        engine.reset();
        SetUp();
        Random::InitState(seed);
        Make();
        float t = 0;
        while (spawner->stats.appearances == 0 && t < 70) {
            engine->Step(0.05f);
            t += 0.05f;
        }
        EXPECT_GE(t, 20.0f - 0.1f);
        EXPECT_LE(t, 60.0f + 0.1f);
    }
}

TEST_F(Spawner, TheNextFlockWaitsItsShareOfWhatIsLeft) {
    Make();
    // 900 s, 3 appearances, the first at 40 s: 860 / 3 x U(0.85, 1.15) = 244 to 330 s.
    spawner->firstSpawnDelayRange = {40.0f, 40.0f};
    spawner->sessionAppearancesRange = {3, 3};
    spawner->ResetSessionSchedule(15.0f);
    Seconds(40.05f, 20.0f);
    ASSERT_EQ(spawner->spawnsCount(), 1);
    float t = 0;
    while (spawner->spawnsCount() == 1 && t < 400) {
        engine->Step(0.05f);
        t += 0.05f;
    }
    EXPECT_GE(t, 244.0f);
    EXPECT_LE(t, 330.5f);
    // Two appearances with 5 s left: max(90, 5) / 2 x U(0.85, 1.15), at least 40 s: 40 to 51.75 s.
    spawner->firstSpawnDelayRange = {55.0f, 55.0f};
    spawner->sessionAppearancesRange = {2, 2};
    spawner->ResetSessionSchedule(1.0f);
    Seconds(55.05f, 20.0f);
    ASSERT_EQ(spawner->spawnsCount(), 1);
    t = 0;
    while (spawner->spawnsCount() == 1 && t < 100) {
        engine->Step(0.05f);
        t += 0.05f;
    }
    EXPECT_GE(t, 40.0f);
    EXPECT_LE(t, 51.8f);
    Seconds(1.0f);
    EXPECT_FALSE(spawner->scheduleRunning()); // all attempted
    // Every started event restarts it.
    QuestGameManager::OnGameStarted.Invoke(30.0f);
    EXPECT_TRUE(spawner->scheduleRunning());
    EXPECT_EQ(spawner->spawnsCount(), 0);
    EXPECT_EQ(spawner->currentSessionDurationSeconds(), 1800.0f);
    EXPECT_GE(spawner->totalSpawnsAllowed(), 2);
    EXPECT_LE(spawner->totalSpawnsAllowed(), 3);
}

TEST_F(Spawner, ALaunchSetsTheFlockUp) {
    Make();
    Frames(1);
    for (int i = 0; i < 30; ++i) {
        spawner->SpawnUrbanFlock();
        auto& t = Flying();
        ASSERT_TRUE(t.boids->gameObject()->activeSelf());
        int on = 0;
        for (Transform* c : t.boids->transform()->children())
            if (c->gameObject()->name().find("Bird") != std::string::npos && c->gameObject()->activeSelf()) {
                ++on;
                EXPECT_GE(c->localScale().x, 0.26f);
                EXPECT_LE(c->localScale().x, 0.35f);
            }
        EXPECT_GE(on, 1);
        EXPECT_LE(on, 6);
        // Volume: half the product for one bird, all of it for six.
        EXPECT_NEAR(t.audio->volume(), 0.5f * 0.35f * (0.5f + 0.5f * std::min(1.0f, (on - 1) / 5.0f)), 1e-5f);
        EXPECT_TRUE(t.audio->isPlaying());
        const float v = t.boids->globalVelocity.magnitude();
        EXPECT_GE(v, 11.5f * 0.95f - 1e-3f);
        EXPECT_LE(v, 11.5f * 1.15f + 1e-3f);
        // The root faces its drift again after the reset.
        EXPECT_GT(Vector3::Dot(t.boids->transform()->forward(), t.boids->globalVelocity / v), 0.9999f);
        const Vector3 flatStart = spawner->lastStart();
        EXPECT_GE(flatStart.y, 12.0f * 0.85f - 1e-3f);
        EXPECT_LE(flatStart.y, 25.0f + 1e-3f);
        EXPECT_GT(flatStart.z, 16.0f);
        spawner->SpawnUrbanFlock(); // one at a time
        int flying = 0;
        for (auto& k : spawner->trackerPoolForTests()) flying += k.boids->gameObject()->activeSelf() ? 1 : 0;
        EXPECT_EQ(flying, 1);
        spawner->DespawnTracker(t);
        EXPECT_FALSE(t.audio->isPlaying());
        for (auto& r : t.activeRenderers) EXPECT_FALSE(r->enabled());
    }
}

// Replays the launch draws to know where the route would lie before the building probes.
struct Route {
    Vector3 start, end, C, C2;
    float w;
};
Route Replay(uint32_t seed) {
    Random::InitState(seed);
    const Vector3 F{0, 0, 1}, R{1, 0, 0}, up{0, 1, 0}, P{0, 0, 0};
    Route r{};
    const float d = Random::Range(25.0f, 50.0f);
    r.w = Random::Range(10.0f, 18.0f);
    const float h = Random::Range(12.0f, 25.0f);
    if (Random::value() < 0.7f) {
        const float s = Random::value() < 0.5f ? -r.w : r.w;
        r.start = P + F * (d - 6) + R * s + up * h;
        r.end = P + F * (d + 28) - R * s + up * (h + Random::Range(1.0f, 3.0f));
    } else {
        const float a = Random::Range(-4.0f, 4.0f), b = Random::Range(-5.0f, 5.0f);
        r.start = P + F * (d - 8) + R * a + up * (0.85f * h);
        r.end = P + F * (d + 45) + R * (a + b) + up * h;
    }
    r.C = P + F * d + up * h;
    r.C2 = P + F * (d + 35) + up * h;
    return r;
}

TEST_F(Spawner, RouteEndsArePulledOutOfBuildings) {
    Make();
    Frames(1);
    const uint32_t seed = 11;
    const Route r = Replay(seed);
    // Clear: the route as drawn.
    Random::InitState(seed);
    spawner->SpawnUrbanFlock();
    EXPECT_NEAR(Vector3::Distance(spawner->lastStart(), r.start), 0.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(spawner->lastEnd(), r.end), 0.0f, 1e-3f);
    spawner->DespawnTracker(Flying());
    // The start inside a building whose face the probe from C reaches: hit + normal x 3.5.
    const Vector3 toStart = (r.start - r.C).normalized();
    const Vector3 face = r.start - toStart * 1.0f; // the wall 1 m short of the start, toward C
    GameObject* b = Building(face + toStart * 5.0f, {10, 10, 10});
    b->transform()->SetRotation(Quaternion::LookRotation(toStart));
    Frames(1);
    Random::InitState(seed);
    spawner->SpawnUrbanFlock();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(r.C, toStart, hit, r.w + 10.0f, 1 << 11));
    EXPECT_NEAR(Vector3::Distance(spawner->lastStart(), hit.point + hit.normal * 3.5f), 0.0f, 1e-2f);
    spawner->DespawnTracker(Flying());
    Object::Destroy(b);
    Frames(1);
    // The start inside a building with no face within w + 10 m of C (C inside it too): the start is C.
    GameObject* big = Building(r.C, {200, 200, 200});
    Frames(1);
    Random::InitState(seed);
    spawner->SpawnUrbanFlock();
    EXPECT_NEAR(Vector3::Distance(spawner->lastStart(), r.C), 0.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(spawner->lastEnd(), r.C2), 0.0f, 1e-3f); // the end likewise, to C2
    (void)big;
}

TEST_F(Spawner, FlocksAreReturnedByWhatTheCameraSees) {
    Make();
    Frames(1);
    auto launch = [&](Vector3 at) {
        spawner->SpawnUrbanFlock();
        auto& t = Flying();
        t.boids->transform()->SetPosition(at);
        t.boids->globalVelocity = Vector3::zero();
        if (t.despawnTimer) spawner->StopRoutine(t.despawnTimer);
        t.despawnTimer = {};
        return &t;
    };
    auto runUntilReturned = [&](BirdFlockSpawner::FlockTracker* t, float limit) {
        float s = 0;
        while (t->boids->gameObject()->activeSelf() && s < limit) {
            engine->Step(0.02f);
            s += 0.02f;
        }
        return s;
    };
    // Seen, then out of view beside the camera (not behind): returned 2.2 s after the last bird left.
    auto* t = launch({0, 15, 40});
    engine->Step(0.02f);
    EXPECT_TRUE(t->hasEnteredCameraView);
    t->boids->transform()->SetPosition({60, 15, 5});
    EXPECT_NEAR(runUntilReturned(t, 20), 2.22f, 0.1f);
    EXPECT_EQ(spawner->stats.seenLeft, 1);
    // All birds at least 1.5 m behind the camera: 1.2 s.
    t = launch({0, 15, -30});
    EXPECT_NEAR(runUntilReturned(t, 20), 1.22f, 0.1f);
    EXPECT_EQ(spawner->stats.behind, 1);
    // Out of view beyond 95 m: at once. In view it is kept at any distance.
    t = launch({0, 15, 150});
    engine->Step(0.02f);
    EXPECT_TRUE(t->boids->gameObject()->activeSelf());
    t->boids->transform()->SetPosition({300, 15, 10});
    engine->Step(0.02f);
    EXPECT_FALSE(t->boids->gameObject()->activeSelf());
    EXPECT_EQ(spawner->stats.far, 1);
    // Never seen, near, beside: 8 s.
    t = launch({40, 15, 0.5f});
    EXPECT_NEAR(runUntilReturned(t, 20), 8.02f, 0.1f);
    EXPECT_EQ(spawner->stats.unseen, 1);
}

TEST_F(Spawner, RenderersSwitchWithABandBetweenOnAndOff) {
    Make();
    Frames(1);
    spawner->SpawnUrbanFlock();
    auto& t = Flying();
    t.boids->globalVelocity = Vector3::zero();
    Transform* bird = nullptr;
    for (const auto& b : t.boids->birds())
        if (b->gameObject()->activeSelf()) bird = b.get();
    ASSERT_TRUE(bird);
    Renderer* r = bird->gameObject()->GetComponent<Renderer>();
    // Place the bird at viewport x = u, 20 m ahead, at the camera's height, and see its renderer.
    auto at = [&](float u) {
        const Vector3 p = cam->ViewportToWorldPoint({u, 0.5f, 20.0f});
        bird->gameObject()->GetComponent<BirdWings>()->SetEnabled(false);
        t.boids->SetEnabled(false); // the flock holds still
        bird->SetPosition(p);
        engine->Step(0.02f);
        return r->enabled();
    };
    EXPECT_TRUE(at(0.5f));
    EXPECT_TRUE(at(1.2f));   // between the bands: kept on
    EXPECT_FALSE(at(1.3f));  // beyond 1.25: off
    EXPECT_FALSE(at(1.2f));  // between the bands: kept off
    EXPECT_TRUE(at(1.1f));   // inside 1.15: on again
}

TEST_F(Spawner, AFlockInViewIsHeldUpToEightSecondsPastItsTimer) {
    Make();
    Frames(1);
    spawner->SpawnUrbanFlock();
    auto& t = Flying();
    t.boids->SetEnabled(false);
    t.boids->transform()->SetPosition({0, 10, 30});
    spawner->StopRoutine(t.despawnTimer);
    t.despawnTimer = spawner->StartRoutine(spawner->DespawnAfterTime(&t, 1.0f));
    float s = 0;
    while (t.boids->gameObject()->activeSelf() && s < 30) {
        engine->Step(0.02f);
        s += 0.02f;
    }
    // 1 s, then sixteen waits of 0.5 s while in view; each wait ends on the first 0.02 s frame past it.
    EXPECT_GE(s, 9.0f);
    EXPECT_LE(s, 9.0f + 17 * 0.02f + 0.02f);
    EXPECT_EQ(spawner->stats.timer, 1);
}

TEST_F(Spawner, AvoidanceTurnsTheDriftGraduallyAndUpward) {
    Make();
    Frames(1);
    spawner->SpawnUrbanFlock();
    auto& t = Flying();
    Building({0, 15, 60}, {40, 40, 4}); // a wall across the drift
    Frames(1);
    t.boids->transform()->SetPosition({0, 15, 50});
    t.boids->globalVelocity = {0, 0, 12};
    const Vector3 before = t.boids->globalVelocity;
    spawner->UpdateBuildingAvoidance(t, 1 << 11);
    const Vector3 after = t.boids->globalVelocity;
    EXPECT_NEAR(after.magnitude(), 12.0f, 1e-3f);
    const float dt = Time::deltaTime();
    EXPECT_NEAR(Vector3::Angle(before, after) * Mathf::Deg2Rad, 4.2f * dt, 1e-3f);
    EXPECT_GT(after.y, 0.0f); // toward the upward-lifted escape
    EXPECT_GT(Vector3::Dot(t.boids->transform()->forward(), after.normalized()), 0.9999f);
    // Out of reach (more than 14 m + 3.2 m): nothing changes.
    t.boids->transform()->SetPosition({0, 15, 20});
    spawner->UpdateBuildingAvoidance(t, 1 << 11);
    EXPECT_EQ(t.boids->globalVelocity, after);
}

TEST_F(Spawner, AFlockLaunchedAtAWallNeverJumps) {
    // A wall 25 m ahead across the whole street: every flock meets it and steers away. No bird may move
    // more between two frames than its own flight plus the root's turn of at most 4.2 dt radians.
    Building({0, 20, 70}, {200, 60, 4});
    Make();
    Frames(1);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Random::InitState(seed);
        spawner->SpawnUrbanFlock();
        auto& t = Flying();
        std::vector<Vector3> last;
        for (const auto& b : t.boids->birds()) last.push_back(b->position());
        float worst = 0;
        for (int f = 0; f < 150 && t.boids->gameObject()->activeSelf(); ++f) {
            const Vector3 root = t.boids->transform()->position();
            engine->Step(1.0f / 72.0f);
            const float dt = 1.0f / 72.0f;
            for (size_t i = 0; i < t.boids->birds().size(); ++i) {
                Transform* b = t.boids->birds()[i].get();
                if (!b->gameObject()->activeSelf()) continue;
                const float radius = Vector3::Distance(last[i], root);
                const float own = 3.0f * 7.0f * dt + t.boids->globalVelocity.magnitude() * dt + 8.0f * 2.0f * dt;
                const float allowed = own + radius * 4.2f * dt + 0.05f;
                worst = std::max(worst, Vector3::Distance(b->position(), last[i]) - allowed);
                last[i] = b->position();
            }
        }
        EXPECT_LE(worst, 0.0f) << seed;
        spawner->DespawnTracker(t);
    }
    EXPECT_GT(spawner->stats.avoidFrames, 0);
    EXPECT_LT(spawner->stats.maxBirdStep, 3.0f);
}

TEST_F(Spawner, AFlockAlreadyCloseToAFacadeSteersOutOfIt) {
    // A facade along the street at x = -3; the flock starts 2.5 m from it (or just inside it), within the
    // avoidance probe's radius, so the probe reports no facade, only the way back. The drift must still lead
    // out of the building, stay a drift (never turned back or over the top), and no bird may jump.
    Building({-5, 20, 60}, {4, 40, 160});
    Make();
    Frames(1);
    const struct {
        const char* name;
        float x;
        Vector3 drift;
    } cases[] = {{"along the facade", -0.5f, {0, 0, 12}},
                 {"leaving it", -0.5f, {6, 0, 10.4f}},
                 {"into it", -0.5f, {-4, 0, 11.3f}},
                 {"inside it", -3.5f, {0, 0, 12}},
                 {"turned back at it, climbing", -0.5f, {-8, 6, 0.5f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Random::InitState(3);
        spawner->SpawnUrbanFlock();
        auto& t = Flying();
        spawner->stats.maxBirdStep = 0.0f;
        Transform* root = t.boids->transform();
        root->SetPosition({c.x, 15, 10});
        t.boids->globalVelocity = c.drift;
        root->SetRotation(Quaternion::LookRotation(c.drift, Vector3::up()));
        float steepest = 0, slowestOn = 100;
        for (int f = 0; f < 72 && t.boids->gameObject()->activeSelf(); ++f) {
            engine->Step(1.0f / 72.0f);
            const Vector3 v = t.boids->globalVelocity;
            steepest = std::max(steepest, 90.0f - Vector3::Angle(v, Vector3::up()));
            slowestOn = std::min(slowestOn, v.z);
        }
        EXPECT_GT(slowestOn, 0.0f); // still on its way along the street
        EXPECT_GT(root->position().x, c.x + 0.5f); // farther from the facade than it started
        EXPECT_LT(steepest, 60.0f);
        EXPECT_LT(spawner->stats.maxBirdStep, 1.5f);
        spawner->DespawnTracker(t);
    }
}

} // namespace
} // namespace jv::test
