// The start screen: its stored options, the pointer's targets, the stick, confirm, the run start with and
// without the services it hands the choices to, and its texts.
#include <cmath>
#include <functional>

#include "MenuFixture.h"
#include "coach/VirtualCoachPacer.h"
#include "core/GaitLocomotion.h"
#include "core/QuestAudioManager.h"
#include "progress/GhostRunner.h"
#include "progress/RunProgress.h"
#include "support/AllocationCounter.h"

namespace jv::test {
namespace {

TEST_F(MenuTest, AnEmptyStoreGetsTheMarkerAndTheDefaultsFirst) {
    Make(false);
    EXPECT_EQ(Prefs::GetInt(RunScreens::kKeyFirstRunMarker, 0), 1);
    EXPECT_EQ(Prefs::GetInt(RunScreens::kKeyDuration, -1), 1);
    EXPECT_EQ(Prefs::GetInt(RunScreens::kKeyCoach, -1), 0);
    EXPECT_EQ(Prefs::GetInt(RunScreens::kKeyMode, -1), 0);
    EXPECT_EQ(rs->ChosenMinutes(), 15);
    EXPECT_EQ(rs->coachIdx(), 0);
    EXPECT_EQ(rs->modeIdx(), 0);
    EXPECT_EQ(rs->ghostIdx(), 0);
    EXPECT_EQ(rs->musicSrcIdx(), 0);
    EXPECT_EQ(rs->row(), 7);
    EXPECT_EQ(rs->state(), RunScreens::State::Start);
}

TEST_F(MenuTest, StoredOptionsAreClampedOnRead) {
    struct Case {
        int dur, coach, mode, ghost, music;
        int durIdx, coachIdx, modeIdx, ghostIdx, musicIdx;
    };
    const Case cases[] = {
        {9, 1, 7, 1, 3, 6, 1, 3, 1, 2},
        {-2, 5, -1, 2, -4, 0, 0, 0, 0, 0},
        {3, 0, 2, 0, 1, 3, 0, 2, 0, 1},
    };
    Make(false);
    for (const Case& c : cases) {
        Prefs::SetInt(RunScreens::kKeyDuration, c.dur);
        Prefs::SetInt(RunScreens::kKeyCoach, c.coach);
        Prefs::SetInt(RunScreens::kKeyMode, c.mode);
        Prefs::SetInt(RunScreens::kKeyGhost, c.ghost);
        Prefs::SetInt(RunScreens::kKeyMusicSource, c.music);
        rs->OnScene();
        EXPECT_EQ(rs->durIdx(), c.durIdx) << c.dur;
        EXPECT_EQ(rs->coachIdx(), c.coachIdx) << c.coach;
        EXPECT_EQ(rs->modeIdx(), c.modeIdx) << c.mode;
        EXPECT_EQ(rs->ghostIdx(), c.ghostIdx) << c.ghost;
        EXPECT_EQ(rs->musicSrcIdx(), c.musicIdx) << c.music;
    }
}

TEST_F(MenuTest, PointerTargetsAndTheirClicks) {
    Make();
    // Each click from the defaults (15 min, SARA, programme, ghost on, in-game music, music 0.28).
    struct Case {
        const char* what;
        int line;        // a body line, or -1 for the y below
        float x, y;
        int durIdx, coachIdx, modeIdx, ghostIdx, musicIdx;
        float music;
        RunScreens::State state;
    };
    const Case cases[] = {
        {"duration left of 0.46 steps back", 0, 0.45f, 0, 0, 0, 0, 0, 0, 0.28f, RunScreens::State::Start},
        {"duration at 0.46 steps on", 0, 0.46f, 0, 2, 0, 0, 0, 0, 0.28f, RunScreens::State::Start},
        {"coach toggles anywhere", 1, 0.15f, 0, 1, 1, 0, 0, 0, 0.28f, RunScreens::State::Start},
        {"mode left of 0.44 steps back", 2, 0.43f, 0, 1, 0, 3, 0, 0, 0.28f, RunScreens::State::Start},
        {"mode at 0.45 steps on", 2, 0.45f, 0, 1, 0, 1, 0, 0, 0.28f, RunScreens::State::Start},
        {"ghost toggles anywhere", 3, 0.85f, 0, 1, 0, 0, 1, 0, 0.28f, RunScreens::State::Start},
        {"music source left of 0.46 steps back", 4, 0.45f, 0, 1, 0, 0, 0, 2, 0.28f, RunScreens::State::Start},
        {"music volume left of 0.5 lowers", 5, 0.49f, 0, 1, 0, 0, 0, 0, 0.2f, RunScreens::State::Start},
        {"music volume at 0.5 raises", 5, 0.5f, 0, 1, 0, 0, 0, 0, 0.4f, RunScreens::State::Start},
        {"a gap off the lines changes nothing", -1, 0.45f, 0.5f, 1, 0, 0, 0, 0, 0.28f, RunScreens::State::Start},
        {"the start button over the profile line at 0.175", -1, 0.5f, 0.175f, 1, 0, 0, 0, 0, 0.28f,
         RunScreens::State::Running},
        {"the profile line just below", -1, 0.5f, 0.17f, 1, 0, 0, 0, 0, 0.28f, RunScreens::State::Profile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        QuestAudioManager::SetMusicVolume(0.28f);
        float y = c.y;
        if (c.line >= 0) y = LineY(c.line);
        // Lines lie 36 units apart, within 26 of a centre everywhere between them: the gap is above the first.
        else if (std::string(c.what).find("gap") != std::string::npos) y = LineY(0) + 30.0f / 1080.0f;
        Point(c.x, y);
        Click();
        EXPECT_EQ(rs->durIdx(), c.durIdx);
        EXPECT_EQ(rs->coachIdx(), c.coachIdx);
        EXPECT_EQ(rs->modeIdx(), c.modeIdx);
        EXPECT_EQ(rs->ghostIdx(), c.ghostIdx);
        EXPECT_EQ(rs->musicSrcIdx(), c.musicIdx);
        EXPECT_NEAR(QuestAudioManager::MusicVolume(), c.music, 1e-5f);
        EXPECT_EQ(rs->state(), c.state);
    }
}

// The trigger that clicks is also the confirm key: a click off the lines must not fall through to confirm.
TEST_F(MenuTest, AControllerClickOffTheLinesChangesNothing) {
    Make();
    GameObject* anchor = GameObject::Create("RightControllerAnchor");
    Headset().SetControllerConnected(Handedness::Right, true);
    Headset().SetControllerTracked(Handedness::Right, true, true);
    Transform* pt = rs->panel().panel()->transform();
    auto aim = [&](float x, float y) {
        const Vector3 at = pt->TransformPoint({(x - 0.5f) * 1920.0f, (y - 0.5f) * 1080.0f, 0.0f});
        anchor->transform()->SetPositionAndRotation(at - pt->forward() * 0.5f, pt->rotation());
        Frames(1);
    };
    aim(0.3f, LineY(0));
    ASSERT_EQ(rs->row(), 0);
    aim(0.3f, LineY(0) + 30.0f / 1080.0f);
    EXPECT_EQ(rs->row(), 0);
    Headset().SetIndexTrigger(Handedness::Right, 1.0f);
    Frames(1);
    Headset().SetIndexTrigger(Handedness::Right, 0.0f);
    Frames(1);
    EXPECT_EQ(rs->ChosenMinutes(), 15);
    // On the line the same click steps the duration back.
    aim(0.3f, LineY(0));
    Headset().SetIndexTrigger(Handedness::Right, 1.0f);
    Frames(1);
    EXPECT_EQ(rs->ChosenMinutes(), 10);
}

TEST_F(MenuTest, CyclesAndConfirmByRow) {
    Make();
    // The duration cycles through the seven lengths, the free run between 60 and 10.
    const int expected[] = {20, 30, 45, 60, 0, 10, 15};
    Key1(Key::UpArrow); // from the start button up to the effects volume ...
    for (int i = 0; i < 6; ++i) Key1(Key::UpArrow);
    ASSERT_EQ(rs->row(), 0);
    for (int minutes : expected) {
        Key1(Key::Return);
        EXPECT_EQ(rs->ChosenMinutes(), minutes);
    }
    Key1(Key::LeftArrow);
    EXPECT_EQ(rs->ChosenMinutes(), 10);
    Key1(Key::LeftArrow);
    EXPECT_EQ(rs->ChosenMinutes(), 0); // left from 10 is the free run
    // Modes: programme, free run, pacer, HIIT, and the coach sees them at once.
    Key1(Key::DownArrow);
    Key1(Key::DownArrow);
    ASSERT_EQ(rs->row(), 2);
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    ASSERT_NE(coach, nullptr);
    const VirtualCoachPacer::WorkoutMode modes[] = {VirtualCoachPacer::WorkoutMode::FreeRun,
                                                    VirtualCoachPacer::WorkoutMode::Pacer_600,
                                                    VirtualCoachPacer::WorkoutMode::HIIT_Intervals};
    for (auto m : modes) {
        Key1(Key::RightArrow);
        EXPECT_EQ(coach->currentWorkoutMode, m);
    }
    // The music source tells the player at once, to play now.
    Key1(Key::DownArrow);
    Key1(Key::DownArrow);
    Key1(Key::Space);
    ASSERT_FALSE(player->modes.empty());
    EXPECT_EQ(player->modes.back(), std::make_pair(1, true));
    EXPECT_EQ(Prefs::GetInt(RunScreens::kKeyMusicSource, -1), 1);
    // The row wraps: down from the profile line is the duration; confirm on row 8 opens the editor.
    for (int i = 0; i < 4; ++i) Key1(Key::DownArrow);
    ASSERT_EQ(rs->row(), 8);
    Key1(Key::DownArrow);
    EXPECT_EQ(rs->row(), 0);
    Key1(Key::UpArrow);
    Key1(Key::Return);
    EXPECT_EQ(rs->state(), RunScreens::State::Profile);
}

TEST_F(MenuTest, StickStepsAt72Fps) {
    Make(false);
    auto stick = [&](float x, float y) { Headset().SetThumbstick(Handedness::Right, {x, y}); };
    Headset().SetControllerConnected(Handedness::Right, true);
    const int start = rs->row();
    // Inside the dead zone and below 0.7 nothing moves; the other axis larger blocks it.
    for (Vector2 v : {Vector2(0.0f, -0.29f), Vector2(0.0f, -0.69f), Vector2(0.8f, -0.75f)}) {
        stick(v.x, v.y);
        Frames(10);
        EXPECT_EQ(rs->row(), start) << v.x << " " << v.y;
        stick(0, 0);
        Frames(1);
    }
    // Held down: one row at once, then one every 0.3 s (22 frames at 72 fps).
    stick(0.0f, -1.0f);
    Frames(1);
    EXPECT_EQ(rs->row(), (start + 1) % 9);
    Frames(20);
    EXPECT_EQ(rs->row(), (start + 1) % 9);
    Frames(3);
    EXPECT_EQ(rs->row(), (start + 2) % 9);
    // Released into the dead zone it is armed again at once.
    stick(0, 0);
    Frames(1);
    stick(0.0f, -1.0f);
    Frames(1);
    EXPECT_EQ(rs->row(), (start + 3) % 9);
    // Up moves up; the left stick counts when it is pushed further.
    stick(0, 0);
    Frames(1);
    Headset().SetControllerConnected(Handedness::Left, true);
    Headset().SetThumbstick(Handedness::Left, {0.0f, 1.0f});
    Frames(1);
    EXPECT_EQ(rs->row(), (start + 2) % 9);
    Headset().SetThumbstick(Handedness::Left, {0.0f, 0.0f});
    Frames(1);

    // For 0.25 s after a scene load nothing is read.
    rs->OnScene();
    Frames(1);
    stick(0.0f, -1.0f);
    Frames(15); // 0.21 s
    EXPECT_EQ(rs->row(), 7);
    Frames(5);
    EXPECT_EQ(rs->row(), 8);
}

TEST_F(MenuTest, BeginRunHandsOverInOrder) {
    Make();
    CoachDirector* director = CoachDirector::Instance();
    ASSERT_NE(director, nullptr);
    bool waitingAtStart = false;
    int queuedAtStart = -1;
    float startedMinutes = -1.0f;
    Subscription s = QuestGameManager::OnGameStarted.Subscribe([&](float m) {
        waitingAtStart = RunScreens::Waiting;
        queuedAtStart = director->queued();
        startedMinutes = m;
    });
    GameObject* rig = GameObject::Create("Rig");
    GaitLocomotion* gait = rig->AddComponent<GaitLocomotion>();
    Frames(2);
    EXPECT_FALSE(gait->enabled()); // the runner stands while a menu is up

    rs->BeginRun();
    EXPECT_TRUE(waitingAtStart);   // the workout starts while the menu still waits
    EXPECT_EQ(queuedAtStart, 0);   // and the coach's opening comes after it
    EXPECT_GT(director->queued(), 0);
    EXPECT_FLOAT_EQ(startedMinutes, 15.0f);
    EXPECT_FALSE(RunScreens::Waiting);
    EXPECT_EQ(rs->state(), RunScreens::State::Running);
    EXPECT_EQ(RunProgress::ActiveSessionDurationMinutes(), 15);
    EXPECT_TRUE(RunProgress::D().isProgramMode);
    EXPECT_TRUE(GhostRunner::ShowGhost);
    EXPECT_EQ(player->modes.back(), std::make_pair(0, false));
    Frames(1);
    EXPECT_FALSE(RunScreens::Visible);
    EXPECT_TRUE(gait->enabled());
    EXPECT_FALSE(rs->panel().shown());

    // The win brings the end screen, and the coach's run is closed once.
    const int sessions = director->sessionsStarted();
    gm->EndWorkoutNow();
    EXPECT_EQ(rs->state(), RunScreens::State::End);
    EXPECT_TRUE(RunScreens::Visible);
    EXPECT_FALSE(RunScreens::Waiting);
    const size_t pulses = XRInput::vibrationLog().size();
    QuestGameManager::OnGameWin.Invoke(); // a second end signal is ignored: no second end pulse
    EXPECT_EQ(rs->state(), RunScreens::State::End);
    EXPECT_EQ(XRInput::vibrationLog().size(), pulses);
    EXPECT_EQ(director->sessionsStarted(), sessions);
    Frames(1);
    EXPECT_FALSE(gait->enabled());
    EXPECT_TRUE(rs->panel().shown());
    EXPECT_EQ(Plain(rs->title()), "RUN COMPLETE");
}

TEST_F(MenuTest, BeginRunByDurationAndModeAndWithoutServices) {
    struct Case {
        int durIdx, modeIdx;
        bool services;
        float minutes;      // the workout's length, -1 none
        bool noTimeLimit;
        int session;
        VirtualCoachPacer::WorkoutMode coachMode;
    };
    const Case cases[] = {
        {6, 0, true, 1440.0f, true, 0, VirtualCoachPacer::WorkoutMode::FreeRun},   // free length, whatever the mode
        {1, 1, true, 15.0f, false, 15, VirtualCoachPacer::WorkoutMode::FreeRun},   // free mode at 15 minutes
        {2, 3, true, 20.0f, false, 20, VirtualCoachPacer::WorkoutMode::HIIT_Intervals},
        {1, 2, false, -1.0f, false, 15, VirtualCoachPacer::WorkoutMode::FreeRun},  // nothing to hand over to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.durIdx * 10 + c.modeIdx);
        Fresh();
        Prefs::SetInt(RunScreens::kKeyFirstRunMarker, 1);
        Prefs::SetInt(RunScreens::kKeyDuration, c.durIdx);
        Prefs::SetInt(RunScreens::kKeyMode, c.modeIdx);
        Make(c.services);
        rs->BeginRun();
        EXPECT_EQ(rs->state(), RunScreens::State::Running);
        EXPECT_EQ(RunProgress::ActiveSessionDurationMinutes(), c.session);
        if (!c.services) continue;
        EXPECT_TRUE(gm->IsGameActive());
        EXPECT_FLOAT_EQ(gm->InitialWorkoutMinutes(), c.minutes);
        EXPECT_EQ(gm->NoTimeLimit(), c.noTimeLimit);
        EXPECT_EQ(VirtualCoachPacer::Instance()->currentWorkoutMode, c.coachMode);
    }
}

TEST_F(MenuTest, StartScreenTexts) {
    Make();
    EXPECT_EQ(rs->Row(7, "Coach", "SARA"), "<color=#00E676><b>Coach:   <   SARA   ></b></color>\n");
    EXPECT_EQ(rs->Row(1, "Coach", "SARA"), "<color=#C8D3E0>Coach:   SARA</color>\n");
    EXPECT_EQ(rs->SliderRow(5, "♫ Music", 0.3f),
              "<color=#C8D3E0>♫ Music:   [ - ]  [ ■■■□□□□□□□ ]   30%  [ + ]</color>\n");
    EXPECT_EQ(RunScreens::GuideLabel(1), "GUIDE & SAFETY");
    EXPECT_EQ(RunScreens::GuideLabel(9), "GUIDE & SAFETY");
    EXPECT_EQ(RunScreens::GuideLabel(0), "GUIDA & SICUREZZA");

    EXPECT_EQ(Plain(rs->title()), "JORVANE");
    EXPECT_EQ(Plain(rs->startButton()), ">  START STAGE 1  <");
    // The subtitle: the month bar, the district, the stage; no streak without a recent run.
    const std::string sub = Plain(rs->sub());
    EXPECT_EQ(sub.rfind("Monthly goal: [", 0), 0u) << sub;
    EXPECT_NE(sub.find("   •   Zona: Piazza Centrale\nStage 1: "), std::string::npos) << sub;
    const std::string body = Plain(rs->body());
    EXPECT_EQ(body.rfind("Duration:   15 min\nCoach:   SARA\nMode:   COACH PROGRAM (Stage 1)\nGhost:   On\n", 0), 0u) << body;

    // The start button's label by mode, selected or not.
    struct Case {
        Key key;
        const char* button;
    };
    Key1(Key::UpArrow); // row 6: the button is not selected
    EXPECT_EQ(Plain(rs->startButton()), "START STAGE 1");
    for (int i = 0; i < 4; ++i) Key1(Key::UpArrow);
    ASSERT_EQ(rs->row(), 2);
    const char* labels[] = {"START FREE RUN", "START WORKOUT", "START WORKOUT", "START STAGE 1"};
    for (const char* label : labels) {
        Key1(Key::RightArrow);
        EXPECT_EQ(Plain(rs->startButton()), label);
    }
    // A file count on the music source only when the player found files.
    player->tracks = 12;
    Key1(Key::DownArrow);
    Key1(Key::DownArrow);
    Key1(Key::RightArrow);
    EXPECT_NE(Plain(rs->body()).find("Music source:   <   📂 Music folder (12 MP3)   >"), std::string::npos) << Plain(rs->body());
}

TEST_F(MenuTest, TheStreakLeadsTheSubtitleAfterARecentRun) {
    const int today = RunProgress::Today();
    struct Case {
        int runs, streak, lastDay;
        bool shown;
    };
    for (const Case& c : {Case{3, 4, today - 1, true}, Case{3, 4, today - 2, false}, Case{0, 4, today, false},
                          Case{3, 0, today, false}}) {
        SCOPED_TRACE(c.lastDay - today);
        Fresh();
        Prefs::SetInt(GhostRunner::kEpochKey, GhostRunner::BUILD_RESET_EPOCH); // past the one-time full reset
        Prefs::SetString(CoachDirector::PrefKey, "{\"runs\":" + std::to_string(c.runs) +
                                                     ",\"totalKm\":5,\"bestKm\":2,\"bestAvgKmh\":9,\"lastKm\":2,\"lastDay\":" +
                                                     std::to_string(c.lastDay) + ",\"streak\":" + std::to_string(c.streak) + "}");
        Make();
        const std::string sub = Plain(rs->sub());
        EXPECT_EQ(sub.rfind("Monthly goal", 0) != 0, c.shown) << sub;
        if (c.shown) {
            EXPECT_NE(sub.find("4"), std::string::npos);
        }
    }
}

// The timed refresh shows what changed elsewhere (a volume set from the watch, a new music folder count, the
// last run's figures) within a quarter second, and while nothing changes it rewrites nothing.
TEST_F(MenuTest, TheTimedRefreshShowsOutsideChangesAndIsQuietOtherwise) {
    Make();
    const std::string before = Plain(rs->body());
    long allocs = alloc_count::Allocations();
    Seconds(1.0f);
    if (alloc_count::kAllocationsCounted) {
        EXPECT_EQ(alloc_count::Allocations() - allocs, 0) << "nothing changed";
    }
    EXPECT_EQ(Plain(rs->body()), before);

    struct Case {
        const char* what;
        std::function<void()> change;
        const char* shown;
    };
    const Case cases[] = {
        {"music volume", [] { QuestAudioManager::SetMusicVolume(0.8f); }, "80%"},
        {"effects volume", [] { QuestAudioManager::SetSfxVolume(0.1f); }, "10%"},
        {"folder count", [this] {
             player->tracks = 9;
             for (int i = 0; i < 3; ++i) Key1(Key::UpArrow); // to the music source
             Key1(Key::RightArrow);                             // the folder as the source, showing 9
             player->tracks = 14;                               // and then more files are found
         }, "(14 MP3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Seconds(0.3f);
        EXPECT_NE(Plain(rs->body()).find(c.shown), std::string::npos) << Plain(rs->body());
    }

    // The end screen follows the last run's figures the same way.
    CoachDirector::LastRun = CoachDirector::RunSummary{};
    CoachDirector::LastRun->km = 1.25f;
    rs->OnGameEnded();
    Seconds(0.3f);
    EXPECT_NE(Plain(rs->body()).find("1.25 km"), std::string::npos) << Plain(rs->body());
    CoachDirector::LastRun->km = 2.5f;
    Seconds(0.3f);
    EXPECT_NE(Plain(rs->body()).find("2.50 km"), std::string::npos) << Plain(rs->body());
}

} // namespace
} // namespace jv::test
