// The rule timelines over scripted figures: the moving test and the session gate, milestones, stops,
// heart rate, pacer and pace checks, voice phrases, motivation, the opening and the live snapshot.
#include "coach_director/DirectorFixture.h"
#include "core/QuestGameManager.h"
#include "menus/OnboardingSafetyScreen.h"

namespace jv::test {
namespace {

// Adds two ways to look at the waiting lines. HoldBubble needs the coach that Make creates, and
// since the queue takes six lines at most, a test that holds the bubble must expect no more than
// that. Tests that let lines through use Count, which covers shown and waiting lines alike.
class RulesTest : public DirectorTest {
protected:
    // A bubble that stays busy, so that important lines pile up in the queue where they can be read.
    void HoldBubble() { coach->ShowCoachCallout("busy", 1e6f); }
    std::vector<std::string> QueuedTexts() const {
        std::vector<std::string> out;
        for (int i = 0; i < director->queued(); ++i) out.push_back(director->queuedLine(i).text);
        return out;
    }
};

// The bounds are 0.8 m/s for locomotion and 2.5 km/h for the display. The last row has a fast gait
// with a display at zero, so one figure alone doesn't open a session.
TEST_F(RulesTest, TheRunnerMovesOnlyWhenBothSpeedsAreStrictlyAbove) {
    struct Case {
        float gait, kmh;
        bool session;
    };
    const Case cases[] = {{0.8f, 10.0f, false}, {0.81f, 2.5f, false}, {0.81f, 2.51f, true}, {3.0f, 0.0f, false}};
    for (const Case& c : cases) {
        // Restart clears the figures, and coach and director point into the new scene only after
        // Make, so the figures are set last.
        Restart();
        Make();
        fig.gaitSpeed = c.gait;
        fig.speedKmh = c.kmh;
        // Advance is called directly because Run would overwrite the gait speed with 3 m/s. Two
        // seconds are 16 frames, so four rule evaluations.
        Advance(2.0f, c.kmh);
        EXPECT_EQ(director->sessionActive(), c.session) << c.gait << " m/s, " << c.kmh << " km/h";
        EXPECT_EQ(director->sessionsStarted(), c.session ? 1 : 0);
    }
}

// At 18 km/h the runner covers 0.5 km in 100 s, so 205 s pass two milestones. Counted from the
// app's total of 3 km, the first text would name 3,5 instead of 0,5.
TEST_F(RulesTest, MilestonesEveryHalfKilometreFromTheSessionsStartInTheLanguagesCulture) {
    Make(0); // Italian: "0,5"
    engine->Step(kDt);
    HoldBubble();
    fig.distanceKm = 3.0f; // the app has run 3 km before this session
    Run(205.0f, 18.0f);    // 1.025 km
    const std::vector<std::string> texts = QueuedTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("0,5"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("1,0"), std::string::npos) << texts[1];
    EXPECT_TRUE(director->queuedLine(0).cheer);
}

TEST_F(RulesTest, ASessionOpenedFarIntoTheAppSaysNothingAtOnce) {
    StoreProgress({.runs = 2, .bestKm = 1.0f, .lastKm = 1.0f, .lastDay = CoachDirector::Today() - 1});
    FakeProgress progress;
    RunProgressLink::Publish(&progress);
    Make();
    engine->Step(kDt);
    director->BeginAfterMenu(); // goal 1.5 km
    // Empties the queue first, so that a line said at the session's start isn't dropped because
    // others are waiting.
    DrainBubble();
    const size_t opening = Keys().size();
    // The distance jumps while no session is open. The session must take it as its starting point:
    // the first snapshot then reads close to 0 km, not 2.
    fig.distanceKm = 2.0f;
    Run(1.0f);
    EXPECT_TRUE(director->sessionActive());
    EXPECT_EQ(Keys().size(), opening) << "milestone, halfway, goal or record said at the session's start";
    ASSERT_FALSE(progress.ticks.empty());
    EXPECT_LT(progress.ticks.front().km, 0.01f);
    EXPECT_EQ(progress.begins, 1);
}

// BeginAfterMenu is what sets the goal, and it isn't called here. A goal of zero must count as no
// goal, or the first metres would reach it. The four milestones, at 0.5, 1, 1.5 and 2 km, show
// that the other rules still run.
TEST_F(RulesTest, WithoutAnOpeningTheGoalIsZeroAndNeverReached) {
    Make();
    Run(410.0f, 18.0f); // 2.05 km
    EXPECT_EQ(director->goalKm(), 0.0f);
    EXPECT_EQ(Count("goal_reached"), 0);
    EXPECT_EQ(Count("halfway"), 0);
    EXPECT_EQ(Count("milestone_km"), 4);
}

TEST_F(RulesTest, HalfwayAndGoalOncePerSession) {
    Make();
    engine->Step(kDt);
    director->BeginAfterMenu(); // no saved run: 1.5 km
    // 400 s at 18 km/h are 2 km. Halfway (0.75 km) comes at 150 s and the goal at 300 s, which
    // leaves 100 s in which a repeated line would show up in the counts.
    Run(400.0f, 18.0f);
    EXPECT_EQ(Count("halfway"), 1);
    EXPECT_EQ(Count("goal_reached"), 1);
}

// Either flag alone must hold the session back, so each is raised in turn while the runner keeps
// moving. Once both are down, one second of running is enough to open it.
TEST_F(RulesTest, NoSessionAndNoSnapshotWhileAMenuShows) {
    FakeProgress progress;
    RunProgressLink::Publish(&progress);
    Make();
    RunScreens::Visible = true;
    Run(30.0f);
    EXPECT_EQ(director->sessionsStarted(), 0);
    RunScreens::Visible = false;
    OnboardingSafetyScreen::IsShowing = true;
    Run(30.0f);
    EXPECT_EQ(director->sessionsStarted(), 0);
    EXPECT_TRUE(progress.ticks.empty());
    // The director fixture's SetUp resets the RunScreens flags but not this one, so the test puts
    // it back itself.
    OnboardingSafetyScreen::IsShowing = false;
    Run(1.0f);
    EXPECT_EQ(director->sessionsStarted(), 1);
    EXPECT_FALSE(progress.ticks.empty());
    // A menu over a running session: nothing more goes to the progress evaluation.
    const size_t n = progress.ticks.size();
    RunScreens::Visible = true;
    Run(5.0f);
    EXPECT_EQ(progress.ticks.size(), n);
}

// Two conditions guard the stop line: more than 0.1 km run and more than 8 s standing. The first
// stop lasts long enough but comes at 0.05 km, and the second comes at 0.2 km. The resume line
// depends on a stop line having been said, so neither the first stop nor the later 5 s one leads
// to it.
TEST_F(RulesTest, StoppedOncePerStopBeyondATenthAndResumedOnlyAfterIt) {
    Make();
    Run(10.0f, 18.0f); // 0.05 km
    Stand(10.0f);
    EXPECT_EQ(Count("stopped"), 0) << "stopped before 0.1 km";
    Run(30.0f, 18.0f); // 0.2 km
    EXPECT_EQ(Count("resumed"), 0);
    Stand(8.0f);
    EXPECT_EQ(Count("stopped"), 0) << "8 s is not more than 8";
    // Half a second is four frames, just one more rule evaluation.
    Stand(0.5f);
    EXPECT_EQ(Count("stopped"), 1);
    Stand(30.0f);
    EXPECT_EQ(Count("stopped"), 1);
    Run(1.0f, 18.0f);
    EXPECT_EQ(Count("resumed"), 1);
    Stand(5.0f); // a short stop: no line either way
    Run(30.0f, 18.0f);
    EXPECT_EQ(Count("resumed"), 1);
    EXPECT_EQ(Count("stopped"), 1);
}

TEST_F(RulesTest, HighHeartRateAfter45SecondsThenEvery180WhileItLasts) {
    Make();
    FakeWatch* watch = AddWatch();
    watch->hr = 165.0f;
    Run(44.5f);
    EXPECT_EQ(Count("hr_high"), 0);
    Run(1.5f);
    EXPECT_EQ(Count("hr_high"), 1);
    // This brings the time to 224 s. The first line came at about 45 s, so the next is due at
    // about 225 s and falls in the 2 s run that follows.
    Run(178.0f);
    EXPECT_EQ(Count("hr_high"), 1);
    Run(2.0f);
    EXPECT_EQ(Count("hr_high"), 2);
    // A dip below 160 starts the 45 s again.
    watch->hr = 150.0f;
    Run(1.0f);
    watch->hr = 170.0f;
    // Long enough for a new stretch of 45 s, but too short for that and another 180 s (225 s
    // together), so exactly one line is added.
    Run(200.0f);
    EXPECT_EQ(Count("hr_high"), 3);
}

TEST_F(RulesTest, CaloriesEveryNewHundredOfTheWatch) {
    Make();
    FakeWatch* watch = AddWatch();
    watch->kcal = 250.0f;
    Run(30.0f);
    EXPECT_EQ(Count("calories"), 0) << "the next hundred above 250 is 300";
    // Rounding matters here: cut down to 299, the figure would not reach the mark of 300.
    watch->kcal = 299.5f; // rounds to even: 300
    Run(1.0f);
    ASSERT_EQ(Count("calories"), 1);
}

// A speed of 9.0 is still fine while 8.9 is too slow. The first verdict comes within a second of
// starting; after 60 s there is still one, and after 62 s the second has come.
TEST_F(RulesTest, PacerModeJudgesTheSpeedEveryMinute) {
    struct Case {
        float kmh;
        const char* key;
    };
    const Case cases[] = {{8.9f, "pacer_slow"}, {10.0f, "pacer_ok"}, {11.3f, "pacer_fast"}, {9.0f, "pacer_ok"}};
    for (const Case& c : cases) {
        Restart();
        Make();
        coach->currentWorkoutMode = VirtualCoachPacer::WorkoutMode::Pacer_600;
        Run(1.0f, c.kmh);
        EXPECT_EQ(Count(c.key), 1) << c.kmh;
        Run(59.0f, c.kmh);
        EXPECT_EQ(Count(c.key), 1) << c.kmh;
        Run(2.0f, c.kmh);
        EXPECT_EQ(Count(c.key), 2) << c.kmh;
        EXPECT_EQ(Count("pace_up") + Count("pace_down"), 0);
    }
}

// The bounds move with each check. 11.3 is above 11.2 (1.12 x 10), and 9.5 is below 9.605 (0.85 x
// 11.3), though measured against the first 10 it would raise no line. Around 9.5 the bounds are
// 8.075 and 10.64, so 10 says nothing.
TEST_F(RulesTest, PaceChecksCompareWithThePreviousCheckAndTheFirstOnlyRecords) {
    Make();
    Run(91.0f, 10.0f);
    EXPECT_EQ(Count("pace_up") + Count("pace_down"), 0);
    Run(80.0f, 11.3f); // above 1.12 x 10
    EXPECT_EQ(Count("pace_up"), 1);
    Run(80.0f, 9.5f); // below 0.85 x 11.3
    EXPECT_EQ(Count("pace_down"), 1);
    Run(80.0f, 10.0f); // within both bounds of 9.5
    EXPECT_EQ(Count("pace_up") + Count("pace_down"), 2);
}

TEST_F(RulesTest, AtMostThreeVoicePhrasesInAny270MovingSeconds) {
    Make();
    // Set after Make, which puts the voice delay out of reach. Equal ends of the interval fix the
    // spacing at 10 s.
    director->voiceStartDelay = 60.0f;
    director->voiceInterval = {10.0f, 10.0f};
    Run(1.0f);
    const float start = director->movingTime();
    // The rest is worked out from the director's own moving time, which need not equal the second
    // just run.
    Run(85.0f - start);
    EXPECT_EQ(director->voicePlayed(), 3); // at 60, 70 and 80 s
    Run(245.0f);                           // 330 s: the one at 60 s is still inside the window
    EXPECT_EQ(director->voicePlayed(), 3);
    Run(25.0f);
    EXPECT_EQ(director->voicePlayed(), 4);
    // Voice phrases are recorded under the motivation key; the ordinary motivation lines are still
    // switched off by Make.
    EXPECT_EQ(Count("motivation"), 4);
}

// One draw can lead to different lines: 0.1 gives the name cheer to Luca, a tip to Atleta, which
// counts as no name, and a late line to Atleta once 930 s have passed. Without the late minutes,
// Luca gets a tip at 0.4 and a city line at 0.5.
TEST_F(RulesTest, MotivationPicksByTheDrawTheNameAndTheMovingTime) {
    struct Case {
        const char* name;
        float r;
        bool late;
        const char* key;
    };
    const Case cases[] = {{"Luca", 0.1f, false, "cheer_name"}, {"Atleta", 0.1f, false, "tip"},
                          {"Atleta", 0.1f, true, "late"},       {"Luca", 0.32f, true, "late"},
                          {"Luca", 0.4f, false, "tip"},         {"Luca", 0.5f, false, "city"}};
    for (const Case& c : cases) {
        Restart();
        Make();
        UserProfile::Current().runnerName = c.name;
        // The first attempt after 30 moving seconds, or after 930 for the late minutes.
        const float wait = c.late ? 930.0f : 30.0f;
        director->motivationEvery = {wait, wait};
        // A single scripted value: once it is used, further draws in [0, 1] give 0.9.
        rs = {c.r};
        Run(wait + 1.0f, 10.0f);
        EXPECT_EQ(Count(c.key), 1) << c.name << " r " << c.r << " " << ::testing::PrintToString(Keys());
    }
}

// The hour sets the clock and the numbers fill the stored progress, with daysAgo counted back from
// today. The keys must match in full and in order; an empty welcome skips the text check.
struct OpeningCase {
    const char* name;
    int hour;
    int runs, streak, daysAgo;
    float lastKm;
    std::vector<std::string> keys;
    std::string welcome; // the welcome line's argument, when it has one
};

class OpeningTest : public RulesTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningTest, TheOpeningGreetsWelcomesAndSetsTheGoal) {
    const OpeningCase& c = GetParam();
    StoreProgress({.runs = c.runs, .bestKm = c.lastKm, .lastKm = c.lastKm,
                   .lastDay = CoachDirector::Today() - c.daysAgo, .streak = c.streak});
    // Same date as the fixture's clock with another hour, so the last day stored above keeps its
    // distance from today.
    Clock::Set(DateTime{2026, 12, 27, c.hour, 30, 0, 0});
    Make();
    UserProfile::Current().runnerName = c.name;
    engine->Step(kDt);
    HoldBubble();
    director->BeginAfterMenu();
    std::vector<std::string> keys;
    for (int i = 0; i < director->queued(); ++i) keys.emplace_back(director->queuedLine(i).key);
    EXPECT_EQ(keys, c.keys);
    if (!c.welcome.empty()) {
        const auto it = std::find_if(keys.begin(), keys.end(), [](const std::string& k) { return k.starts_with("welcome_"); });
        ASSERT_NE(it, keys.end());
        // The keys were copied in queue order, so the position found is also the line's index in
        // the queue.
        EXPECT_NE(director->queuedLine(static_cast<int>(it - keys.begin())).text.find(c.welcome), std::string::npos);
    }
    for (int i = 0; i < director->queued(); ++i) EXPECT_FALSE(director->queuedLine(i).cheer);
}

// A streak of 3 last kept yesterday is announced as 4, since today extends it, but as 3 if today
// already counted. Two days away gives the last distance, five days the gap even with a streak of
// 5, and a last run of 0.05 km no welcome at all. With the clock at half past, 11 is still
// morning, 17 still afternoon and 18 evening.
INSTANTIATE_TEST_SUITE_P(
    Table, OpeningTest,
    ::testing::Values(
        OpeningCase{"Atleta", 9, 0, 0, 0, 0.0f, {"greet_morning", "welcome_first", "goal"}, ""},
        OpeningCase{"Luca", 12, 0, 0, 0, 0.0f, {"greet_name", "greet_afternoon", "welcome_first", "goal"}, ""},
        OpeningCase{"Runner", 18, 0, 0, 0, 0.0f, {"greet_evening", "welcome_first", "goal"}, ""},
        OpeningCase{"", 11, 4, 3, 1, 2.0f, {"greet_morning", "welcome_streak", "goal"}, "4"},
        OpeningCase{"", 11, 4, 3, 0, 2.0f, {"greet_morning", "welcome_streak", "goal"}, "3"},
        OpeningCase{"", 11, 4, 1, 2, 2.0f, {"greet_morning", "welcome_last", "goal"}, "2.0"},
        OpeningCase{"", 11, 4, 1, 3, 0.05f, {"greet_morning", "goal"}, ""},
        OpeningCase{"", 17, 4, 5, 5, 2.0f, {"greet_afternoon", "welcome_gap", "goal"}, "5"}));

TEST_F(RulesTest, TheOpeningAddsTodaysChallengeUntilItIsDone) {
    FakeProgress progress;
    progress.chDay = CoachDirector::Today();
    RunProgressLink::Publish(&progress);
    Make();
    engine->Step(kDt);
    HoldBubble();
    director->BeginAfterMenu();
    ASSERT_EQ(director->queued(), 4);
    EXPECT_EQ(director->queuedLine(3).text, "CHALLENGE: Run 2 km");
    progress.chDone = true;
    director->BeginAfterMenu();
    // Three lines, where four were waiting before: a new opening replaces the waiting lines
    // instead of adding to them.
    EXPECT_EQ(director->queued(), 3);
}

// The last run was yesterday, so this one can extend the streak. At 0.2 km the projected runs and
// streak stay at the stored 4 and 2; at 0.4 km the run counts and they become 5 and 3.
TEST_F(RulesTest, TheSnapshotCarriesTheSessionAndTheProjectedRecord) {
    StoreProgress({.runs = 4, .totalKm = 10.0f, .lastDay = CoachDirector::Today() - 1, .streak = 2});
    FakeProgress progress;
    RunProgressLink::Publish(&progress);
    Make();
    Run(60.0f, 12.0f); // 0.2 km: not yet a run
    ASSERT_FALSE(progress.ticks.empty());
    // A copy, because further snapshots may reallocate the vector.
    RunProgressLive live = progress.ticks.back();
    EXPECT_EQ(live.projRuns, 4);
    EXPECT_EQ(live.projStreak, 2);
    EXPECT_NEAR(live.avgKmh, 12.0f, 1e-3f);
    EXPECT_NEAR(live.cadenceMin, 0.0f, 1e-6f);
    Run(60.0f, 12.0f); // 0.4 km: counts
    live = progress.ticks.back();
    EXPECT_EQ(live.projRuns, 5);
    EXPECT_EQ(live.projStreak, 3);
    EXPECT_NEAR(live.projTotalKm, 10.0f + live.km, 1e-4f);
    EXPECT_NEAR(live.movingMin, director->movingTime() / 60.0f, 1e-4f);
    // Standing, the snapshot still goes out.
    const size_t n = progress.ticks.size();
    Stand(5.0f);
    // 5 s are 40 frames, and one in four evaluates the rules, hence ten snapshots.
    EXPECT_EQ(progress.ticks.size(), n + 10);
}

TEST_F(RulesTest, LowHydrationIsImportantWithA90SecondCooldown) {
    Make();
    QuestGameManager* gm = GameObject::Create("Manager")->AddComponent<QuestGameManager>();
    gm->AddHydration(-80.0f);
    // Checks the precondition: the rule is tested with hydration below 30.
    ASSERT_LT(gm->CurrentHydration(), 30.0f);
    Run(1.0f);
    EXPECT_EQ(Count("hydration_low"), 1);
    // 89 s in all, still inside the cooldown; the next 3 s carry the run past it.
    Run(88.0f);
    EXPECT_EQ(Count("hydration_low"), 1);
    Run(3.0f);
    EXPECT_EQ(Count("hydration_low"), 2);
}

} // namespace
} // namespace jv::test
