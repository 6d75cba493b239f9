#include <string>
#include <vector>

#include "RunFixture.h"
#include "core/MusicPlayerLink.h"
#include "core/QuestGameManager.h"
#include "core/QuestStartMenu.h"
#include "core/RunLinks.h"
#include "menus/RunScreens.h"
#include "platform/input/Input.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"

namespace jv {
namespace {

// Stand-ins for the coach and the watch, which live in other parts of the game.
class FakeCoach final : public Component, public CoachAvatarLink {
public:
    void ToggleCoachGender() override { adam = !adam; ++toggles; }
    void CycleWorkoutMode() override { ++modes; }
    void CycleRandomOutfitAndShoes() override { ++looks; }
    std::string ActiveCoachName() const override { return adam ? "ADAM" : "SARA"; }
    std::string CurrentModeLabel() const override { return "PACER 6:00"; }
    void SnapToPlayer() override {}
    Transform* CoachNode() const override { return transform(); }
    bool adam = false;
    int toggles = 0, modes = 0, looks = 0;
};

class FakeWatch final : public Component, public WatchLink {
public:
    void ShowWatchBanner(const std::string& banner, float seconds) override {
        banners.push_back(Format(Culture::Invariant(), "{0}/{1}", banner, seconds));
    }
    float CurrentHeartRate() const override { return 0.0f; }
    float TotalCaloriesKcal() const override { return 0.0f; }
    std::vector<std::string> banners;
};

class FakeRadio final : public Component, public MusicPlayerLink {
public:
    void Awake() override { MusicPlayerLink::Publish(this); }
    // Stands in for the scene's player, so the manager adds no real one.
    const char* typeName() const override { return run_types::MusicPlayer; }
    void SetVolume(float) override { ++volumeCalls; }
    void RequestDucking(float) override { ++volumeCalls; }
    void NextStation() override { ++stations; }
    int volumeCalls = 0, stations = 0;
};

class Workout : public test::RigTest {
protected:
    QuestGameManager* MakeManager(bool fitness = true) {
        GameObject* go = GameObject::Create("GameManager");
        go->SetActive(false);
        auto* gm = go->AddComponent<QuestGameManager>();
        gm->fitnessWorkoutMode = fitness;
        go->SetActive(true);
        return gm;
    }
    // Every event, in order, as text.
    void Record() {
        subs.push_back(QuestGameManager::OnGameStarted.Subscribe([this](float m) {
            events.push_back(Format(Culture::Invariant(), "started {0} limit={1}", m,
                                    QuestGameManager::Instance()->NoTimeLimit()));
        }));
        subs.push_back(QuestGameManager::OnStatsChanged.Subscribe([this](float h, float e, int l, int s) {
            events.push_back(Format(Culture::Invariant(), "stats {0:0.#} {1:0.#} {2} {3}", h, e, l, s));
        }));
        subs.push_back(QuestGameManager::OnTimeChanged.Subscribe([this](float t) { times.push_back(t); }));
        subs.push_back(QuestGameManager::OnGameWin.Subscribe([this] {
            events.push_back(Format(Culture::Invariant(), "win active={0}", QuestGameManager::Instance()->IsGameActive()));
        }));
        subs.push_back(QuestGameManager::OnGameOver.Subscribe([this] { events.push_back("over"); }));
    }
    std::vector<std::string> events;
    std::vector<float> times;
    std::vector<Subscription> subs;
};

TEST_F(Workout, TimedAndFreeWorkoutsRaiseTheirEventsInOrder) {
    QuestGameManager* gm = MakeManager();
    Record();
    Frames(3);
    EXPECT_TRUE(events.empty()); // the menu waits: no workout by itself
    EXPECT_FALSE(gm->IsGameActive());
    EXPECT_EQ(gm->InitialWorkoutMinutes(), 15.0f);

    gm->StartGame(15.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"started 15 limit=False", "stats 100 100 3 0"}));
    Frames(3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 900.0f - 1.0f / 72.0f, 1e-3f);
    EXPECT_LT(times[2], times[1]);

    // Ended early: one win, with the workout already inactive, and no time event for it.
    events.clear(), times.clear();
    gm->EndWorkoutNow();
    EXPECT_EQ(events, (std::vector<std::string>{"win active=False"}));
    EXPECT_EQ(gm->CurrentTimeRemaining(), 0.0f);
    gm->EndWorkoutNow(); // idle: nothing
    Frames(2);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(times.empty());

    // The free run: a day-long clock, flagged only after its start event.
    events.clear();
    gm->StartFreeRun();
    EXPECT_EQ(events, (std::vector<std::string>{"started 1440 limit=False", "stats 100 100 3 0"}));
    EXPECT_TRUE(gm->NoTimeLimit());
    EXPECT_EQ(gm->InitialWorkoutMinutes(), 1440.0f);

    // A short workout counts down to its win; the last time event can read 0 or below.
    events.clear(), times.clear();
    gm->StartGame(0.05f);
    EXPECT_FALSE(gm->NoTimeLimit());
    Seconds(3.1f);
    EXPECT_EQ(events.back(), "win active=False");
    EXPECT_EQ(std::count(events.begin(), events.end(), "win active=False"), 1);
    EXPECT_LE(times.back(), 0.0f);
    EXPECT_FALSE(gm->IsGameActive());
    EXPECT_EQ(gm->InitialWorkoutMinutes(), 0.05f);
}

TEST_F(Workout, TheClockEndsWithinAFrameOfTheWorkoutAtEveryFrameRate) {
    QuestGameManager* gm = MakeManager();
    for (float fps : {60.0f, 72.0f, 90.0f, 120.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        const float dt = 1.0f / fps;
        // A whole hour: it ends within one frame of its length, on the frame the clock runs out.
        gm->StartGame(60.0f);
        long frames = 0;
        while (gm->IsGameActive() && frames < 4000L * 144L) {
            engine->Step(dt);
            ++frames;
        }
        EXPECT_NEAR(static_cast<double>(frames) * dt, 3600.0, dt);
        // The free run's day counts down as truly: after ten minutes a day less ten minutes is left.
        gm->StartFreeRun();
        const long tenMinutes = static_cast<long>(600.0f * fps + 0.5f);
        for (long i = 0; i < tenMinutes; ++i) engine->Step(dt);
        EXPECT_NEAR(gm->CurrentTimeRemaining(), 86400.0 - static_cast<double>(tenMinutes) * dt, dt);
    }
}

TEST_F(Workout, AutomaticStartOnlyWhenTheMenuDoesNotWait) {
    RunScreens::Waiting = false;
    QuestGameManager* gm = MakeManager();
    Record();
    engine->Step(0.01f);
    EXPECT_TRUE(gm->IsGameActive());
    EXPECT_EQ(gm->InitialWorkoutMinutes(), 60.0f);

    // Arcade mode does not start by itself.
    engine.reset();
    engine = std::make_unique<Engine>();
    EXPECT_TRUE(RunScreens::Waiting); // flags reset with the engine
    RunScreens::Waiting = false;
    EXPECT_FALSE(MakeManager(false)->IsGameActive());
}

TEST_F(Workout, ArcadeStatsLivesAndGameOver) {
    QuestGameManager* gm = MakeManager(false);
    LogCapture log;
    Record();
    gm->StartGame(60.0f);
    for (int i = 0; i < 2010; ++i) engine->Step(0.1f); // 201 s
    EXPECT_EQ(gm->lives(), 2);
    EXPECT_TRUE(log.ContainsAny("[GAME] Life Lost! Reason: Dehydration. Lives left: 2"));
    EXPECT_NEAR(gm->CurrentHydration(), 50.0f - 0.5f, 0.1f);
    EXPECT_NEAR(gm->CurrentEnergy(), 50.0f - 0.3f, 0.1f);
    for (int i = 0; i < 1980; ++i) engine->Step(0.1f); // 399 s
    EXPECT_EQ(gm->lives(), 1);
    EXPECT_TRUE(gm->IsGameActive());
    for (int i = 0; i < 20; ++i) engine->Step(0.1f); // 401 s
    EXPECT_FALSE(gm->IsGameActive());
    EXPECT_EQ(std::count(events.begin(), events.end(), "over"), 1);
    EXPECT_TRUE(log.ContainsAny("[GAME] Game Over!"));

    // Clamping and the refill after a life lost.
    gm->fitnessWorkoutMode = true;
    gm->StartGame(10.0f);
    gm->AddHydration(-10.0f);
    gm->AddHydration(30.0f);
    EXPECT_EQ(gm->CurrentHydration(), 100.0f);
    gm->AddHydration(-200.0f);
    EXPECT_EQ(gm->CurrentHydration(), 50.0f);
    EXPECT_EQ(gm->lives(), 2);
    gm->AddScore(5);
    gm->AddTime(30.0f);
    EXPECT_EQ(events.back(), "stats 50 100 2 5");
    EXPECT_NEAR(gm->CurrentTimeRemaining(), 630.0f, 1e-3f);
    // Fitness mode never drains.
    Seconds(5.0f);
    EXPECT_EQ(gm->CurrentEnergy(), 100.0f);
}

TEST_F(Workout, SpeedBoostDoesNotCompoundAndExpires) {
    MakeRig();
    QuestGameManager* gm = MakeManager();
    ASSERT_EQ(gm->playerLocomotion(), gait);
    LogCapture log;
    gm->StartGame(30.0f);
    gm->ApplySpeedBoost(7.0f, 1.5f);
    EXPECT_TRUE(log.ContainsAny("[GAME] Speed Boost Active! x1.5 for 7s"));
    Seconds(3.0f);
    gm->ApplySpeedBoost(7.0f, 1.5f);
    EXPECT_FLOAT_EQ(gait->m_gaitControls.m_speed, 3.0f);
    EXPECT_FLOAT_EQ(gait->m_gaitControls.m_runSpeedMultiplier, 375.0f);
    Seconds(6.9f);
    EXPECT_TRUE(gm->speedBoostActive());
    Seconds(0.2f);
    EXPECT_FALSE(gm->speedBoostActive());
    EXPECT_EQ(gait->m_gaitControls.m_speed, 2.0f);
    EXPECT_EQ(gait->m_gaitControls.m_runSpeedMultiplier, 250.0f);
    EXPECT_TRUE(log.ContainsAny("[GAME] Speed Boost Expired."));
}

TEST_F(Workout, BoostWithoutPlayerDoesNothing) {
    QuestGameManager* gm = MakeManager();
    gm->StartGame(5.0f);
    gm->ApplySpeedBoost(5.0f, 2.0f);
    EXPECT_FALSE(gm->speedBoostActive());
}

TEST_F(Workout, ShortcutsShareOneGuard) {
    GameObject* coachGo = GameObject::Create("Coach");
    FakeCoach* coach = coachGo->AddComponent<FakeCoach>();
    FakeWatch* watch = GameObject::Create("Band")->AddComponent<FakeWatch>();
    FakeRadio* radio = GameObject::Create("Radio")->AddComponent<FakeRadio>();
    MakeManager();
    InputFeed::SetKeyboardPresent(true);

    // C and O in the same frame: the coach only.
    InputFeed::Press(Key::C), InputFeed::Press(Key::O);
    engine->Step(0.02f);
    EXPECT_EQ(coach->toggles, 1);
    EXPECT_EQ(coach->looks, 0);
    EXPECT_EQ(watch->banners, (std::vector<std::string>{"COACH: ADAM/3"}));
    InputFeed::Release(Key::C), InputFeed::Release(Key::O);
    engine->Step(0.02f);
    // C again within 0.1 s: ignored.
    InputFeed::Tap(Key::C);
    engine->Step(0.05f);
    EXPECT_EQ(coach->toggles, 1);
    engine->Step(0.1f);
    InputFeed::Tap(Key::M);
    engine->Step(0.02f);
    InputFeed::Tap(Key::O);
    engine->Step(0.2f);
    engine->Step(0.02f);
    EXPECT_EQ(coach->modes, 1);
    EXPECT_EQ(coach->looks, 1);
    EXPECT_EQ(watch->banners, (std::vector<std::string>{"COACH: ADAM/3", "PACER 6:00/3", "LOOK: ADAM/3"}));
    // R moves the music on, and nothing else of the player is called.
    engine->Step(0.2f);
    InputFeed::Tap(Key::R);
    engine->Step(0.02f);
    EXPECT_EQ(radio->stations, 1);
    EXPECT_EQ(radio->volumeCalls, 0);
    // Without a watch the action still runs.
    Object::Destroy(watch->gameObject());
    engine->Step(0.2f);
    InputFeed::Tap(Key::C);
    engine->Step(0.02f);
    EXPECT_EQ(coach->toggles, 2);
}

TEST_F(Workout, OneManagerPerSceneAndMissingPartsAreSkipped) {
    LogCapture log;
    QuestGameManager* first = MakeManager();
    for (const char* type : {run_types::MusicPlayer, run_types::CoachAvatar, run_types::CoachDirector}) {
        // Parts of the game built into this program are added once; absent ones are skipped quietly.
        const bool present = first->gameObject()->GetComponent(type) != nullptr;
        EXPECT_EQ(present, ComponentRegistry::Has(type)) << type;
    }
    EXPECT_FALSE(log.ContainsAny("unknown component type"));

    GameObject* second = GameObject::Create("GameManager2");
    second->AddComponent<QuestGameManager>();
    EXPECT_EQ(QuestGameManager::Instance(), first);
    EXPECT_FALSE(second->alive());
    Frames(1);

    // The scene's manager is gone with its scene; a new one takes its place.
    Object::Destroy(first->gameObject());
    Frames(1);
    EXPECT_EQ(QuestGameManager::Instance(), nullptr);
    QuestGameManager* next = MakeManager();
    EXPECT_EQ(QuestGameManager::Instance(), next);
}

TEST_F(Workout, StartMenuStartsTheChosenLength) {
    QuestGameManager* gm = MakeManager();
    GameObject* panel = GameObject::Create("Panel");
    panel->SetActive(false);
    GameObject* menuGo = GameObject::Create("Menu");
    menuGo->SetActive(false);
    QuestStartMenu* menu = menuGo->AddComponent<QuestStartMenu>();
    menu->menuPanel = panel;
    menuGo->SetActive(true);
    engine->Step(0.02f);
    EXPECT_TRUE(panel->activeSelf());
    LogCapture log;
    menu->Select45Min();
    EXPECT_TRUE(log.ContainsAny("[MENU] Selezionata durata: 45 minuti."));
    EXPECT_TRUE(gm->IsGameActive());
    EXPECT_EQ(gm->InitialWorkoutMinutes(), 45.0f);
    EXPECT_FALSE(panel->activeSelf());
}

} // namespace
} // namespace jv
