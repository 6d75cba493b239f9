/*
 * Exercises the RunProgress service: calendar ids, weekly and monthly goals, coach stages, daily
 * challenges, medals and the saved record. The fixtures set the clock to a known date, put values
 * straight into the live record through D(), call the service, then compare the record, the stored
 * text and the lines a recording voice received. The record is read from the preferences on first
 * access, so stored text must be set before D() is touched, and a new engine is needed to load
 * again. Refresh must come before values are planted, because it may start a new week, month or
 * challenge over them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Culture.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "progress/RunProgress.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using WM = VirtualCoachPacer::WorkoutMode;

// Records what the service has the coach say.
struct FakeDirector : RunProgress::Voice {
    // Holds its own copy of the text, because SayText receives a string_view that need not outlive
    // the call.
    struct Said {
        std::string text;
        bool important, cheer;
    };
    std::vector<Said> lines;
    // Off by default, so a test records medal lines unless it asks otherwise; TickTest switches it
    // on to keep its line counts independent of medals earned on the way.
    bool skipMedals = false;  // for tests of the other lines
    void SayText(std::string_view text, bool important, bool cheer) override {
        // rfind with position 0 can match only at the very start, so this is a prefix test: a line
        // that merely mentions a medal later in its text is still recorded.
        if (skipMedals && text.rfind("MEDAL: ", 0) == 0) return;
        lines.push_back({std::string(text), important, cheer});
    }
};

// Base fixture for the tests here. Each test starts on Wednesday 5 March 2025, which is day 9195,
// week 1314 and month 24303; the expected ids further down rely on that date unless the test moves
// the clock.
class RunProgressTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        On(2025, 3, 5);
    }
    // The default hour of 10 keeps a test well away from midnight; the rollover tests pass 0 or 23
    // to stand just on either side of a day change.
    static void On(int y, int m, int d, int hour = 10) { Clock::Set(DateTime{y, m, d, hour, 0, 0, 0}); }
    // Hands out the live record by reference, so a test can plant values in it. The first call
    // after an engine starts is what loads the stored text.
    static RunProgress::Data& D() { return RunProgress::D(); }
    // Reads the raw preference text and not the loaded record, so it shows whether a save really
    // took place.
    static std::string Stored() { return Prefs::GetString(RunProgress::PrefKey); }
    const Culture& en = Culture::Get("en-US");
};

// ------------------------------------------------------------------ calendar

TEST_F(RunProgressTest, CalendarCountsDaysWeeksAndMonthsFromTheLocalDate) {
    // Day 0 is 1 January 2000, a Saturday, so week 0 has only two days and week 1 begins on Monday
    // the 3rd, day 2. The rows fit week = (day + 5) / 7 in whole numbers: day 8 gives 13 / 7 = 1,
    // day 9 gives 14 / 7 = 2. The month id is year * 12 + month, so 2025 and 3 give 24303. The
    // times of 23:59 and 0:01 show that only the local date matters.
    struct Case {
        DateTime date;
        int day, week, month;
    };
    const Case cases[] = {
        {{2000, 1, 1, 23, 59}, 0, 0, 2000 * 12 + 1},
        {{2000, 1, 2}, 1, 0, 2000 * 12 + 1},
        {{2000, 1, 3, 0, 1}, 2, 1, 2000 * 12 + 1},
        {{2000, 1, 9}, 8, 1, 2000 * 12 + 1},
        {{2000, 1, 10}, 9, 2, 2000 * 12 + 1},
        {{2025, 3, 5}, 9195, 1314, 24303},
        {{2024, 12, 31}, 9131, 1305, 24300},
        {{2025, 1, 1}, 9132, 1305, 24301},
    };
    for (const Case& c : cases) {
        Clock::Set(c.date);
        EXPECT_EQ(RunProgress::Today(), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(RunProgress::WeekOf(RunProgress::Today()), c.week) << c.day;
        EXPECT_EQ(RunProgress::MonthIdOf(Clock::Now()), c.month) << c.day;
    }

    // Rollovers by moving the clock: a month starts once, a week starts on Monday.
    On(2025, 3, 9);  // Sunday
    RunProgress::Refresh(nullptr);
    const int week = D().weekId;
    EXPECT_EQ(D().monthId, 24303);
    RunProgress::OnRunEnd(2.0f);
    // Still Sunday, one hour before the week ends: a Refresh here must leave the 2 km and the week
    // id alone.
    On(2025, 3, 9, 23);
    RunProgress::Refresh(nullptr);
    EXPECT_EQ(D().weekId, week);
    EXPECT_EQ(D().weekKm, 2.0f);
    On(2025, 3, 10, 0);  // Monday
    RunProgress::Refresh(nullptr);
    EXPECT_EQ(D().weekId, week + 1);
    EXPECT_EQ(D().weekKm, 0.0f);
    // The week and the month roll over separately. Monday the 10th clears the week's distance, but
    // the same 2 km still belongs to March until the clock reaches 1 April.
    EXPECT_EQ(D().monthKm, 2.0f);
    On(2025, 4, 1, 0);
    RunProgress::CheckMonthRollover();
    EXPECT_EQ(D().monthId, 24304);
    EXPECT_EQ(D().monthKm, 0.0f);
}

// ------------------------------------------------------------------ goals

TEST_F(RunProgressTest, WeekGoalFollowsTheLastWeek) {
    // For the week directly before, the larger distances fit 110 percent rounded half to even and
    // held between 5 and 60: 15 km gives 16.5, so 16, and 25 km gives 27.5, so 28, while 2 km
    // gives 2.2 and is lifted to 5. With only 1 km run the old goal shrinks to 80 percent instead,
    // 10 to 8. A skipped week also takes 80 percent of the old goal, 20 to 16, even after 30 km.
    struct Case {
        int weeksBefore;  // how far back the stored week lies; 0 = none stored yet
        float km, oldGoal, goal;
    };
    const Case cases[] = {
        {0, 0.0f, 10.0f, 10.0f},  // the first week
        {1, 2.0f, 10.0f, 5.0f},   {1, 5.0f, 10.0f, 6.0f},  {1, 15.0f, 10.0f, 16.0f}, {1, 25.0f, 10.0f, 28.0f},
        {1, 45.0f, 10.0f, 50.0f}, {1, 55.0f, 10.0f, 60.0f}, {1, 1.0f, 10.0f, 8.0f},  {1, 1.0f, 6.0f, 5.0f},
        {2, 30.0f, 20.0f, 16.0f},  // a gap lowers whatever was run
        {3, 0.0f, 13.0f, 10.0f},   // 10.4 rounded
        {1, 100.0f, 10.0f, 60.0f},
    };
    for (const Case& c : cases) {
        On(2025, 3, 12);
        const int w = RunProgress::WeekOf(RunProgress::Today());
        RunProgress::ResetOnlyProgressData();
        // A week id of -1 stands for a record that has never seen a week; its goal stays at 10 and
        // is not lowered as it would be after a gap.
        D().weekId = c.weeksBefore == 0 ? -1 : w - c.weeksBefore;
        D().weekKm = c.km;
        D().weekGoal = c.oldGoal;
        // Planted as reached so that the check below proves the new week clears the flag;
        // otherwise the new week's goal could never be counted.
        D().weekGoalDone = true;
        RunProgress::Refresh(nullptr);
        EXPECT_EQ(D().weekGoal, c.goal) << c.weeksBefore << " weeks back, " << c.km << " km of " << c.oldGoal;
        EXPECT_EQ(D().weekId, w);
        EXPECT_EQ(D().weekKm, 0.0f);
        EXPECT_FALSE(D().weekGoalDone);
    }
}

TEST_F(RunProgressTest, MonthGoalFollowsTheLastMonth) {
    // The month before leads to 110 percent of its distance, held between 15 and 60: 3.2 km gives
    // 3.52 and becomes 15, 15 km gives 16.5 and becomes 16, 60 km would give 66 and stays 60. A
    // month of 3 km or less, a gap, or no stored month gives the starting goal of 20, whatever
    // distance was stored.
    struct Case {
        int lastMonth;  // stored month id
        float km, goal;
    };
    const int march = 2025 * 12 + 3;
    const Case cases[] = {
        {march - 1, 3.0f, 20.0f},  {march - 1, 3.2f, 15.0f}, {march - 1, 15.0f, 16.0f},
        {march - 1, 60.0f, 60.0f}, {march - 2, 40.0f, 20.0f}, {-1, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        RunProgress::ResetOnlyProgressData();
        D().monthId = c.lastMonth;
        D().monthKm = c.km;
        D().monthGoalDone = true;
        RunProgress::CheckMonthRollover();
        EXPECT_EQ(D().monthGoal, c.goal) << c.lastMonth << ": " << c.km;
        EXPECT_EQ(D().monthId, march);
        EXPECT_EQ(D().monthKm, 0.0f);
        EXPECT_FALSE(D().monthGoalDone);
        EXPECT_FALSE(Stored().empty()) << "a new month is saved";
    }
    // December to January is consecutive.
    On(2025, 1, 10);
    RunProgress::ResetOnlyProgressData();
    // The ids are 24300 for December 2024 and 24301 for January 2025, so a plain difference of one
    // works across the year's end. The 30 km of December then give 30 * 1.1 = 33.
    D().monthId = 2024 * 12 + 12;
    D().monthKm = 30.0f;
    RunProgress::CheckMonthRollover();
    EXPECT_EQ(D().monthGoal, 33.0f);
    // The same month changes nothing and saves nothing.
    Prefs::DeleteKey(RunProgress::PrefKey);
    RunProgress::CheckMonthRollover();
    EXPECT_FALSE(Prefs::HasKey(RunProgress::PrefKey));
}

TEST_F(RunProgressTest, MonthBarShowsEightCellsAndThePercent) {
    // The bar and the percentage stop at full, but the distance in brackets does not: 30 of 20 km
    // reads 100% and 30.0. A goal below 1 km is measured and shown as 1 km, so 0.25 of 0.5 gives
    // 25% and two cells, not 50% and four. 2.5 of 20 km is 12.5%, shown as 12%, and exactly one
    // cell of eight.
    struct Case {
        float km, goal;
        const char* culture;
        std::string text;
    };
    // Each block character takes several bytes in UTF-8, so the cells are strings and the bar is
    // built by joining them; a single char could not hold one.
    const std::string F = "\u2588", L = "\u2591";
    auto bar = [&](int full) {
        std::string s;
        for (int i = 0; i < 8; ++i) s += i < full ? F : L;
        return s;
    };
    const Case cases[] = {
        {0.0f, 20.0f, "en-US", "[" + bar(0) + "] 0% (0.0 / 20 km)"},
        {10.0f, 20.0f, "en-US", "[" + bar(4) + "] 50% (10.0 / 20 km)"},
        {30.0f, 20.0f, "en-US", "[" + bar(8) + "] 100% (30.0 / 20 km)"},
        {2.5f, 20.0f, "en-US", "[" + bar(1) + "] 12% (2.5 / 20 km)"},
        {1.25f, 20.0f, "en-US", "[" + bar(0) + "] 6% (1.2 / 20 km)"},
        {0.25f, 0.5f, "en-US", "[" + bar(2) + "] 25% (0.2 / 1 km)"},
        {2.5f, 20.0f, "it-IT", "[" + bar(1) + "] 12% (2,5 / 20 km)"},
    };
    for (const Case& c : cases) {
        // Brings the record into the current month before distance and goal are planted. A
        // rollover after that point would set the distance to zero and choose another goal.
        RunProgress::CheckMonthRollover();
        D().monthKm = c.km;
        D().monthGoal = c.goal;
        EXPECT_EQ(RunProgress::GetMonthProgressBarText(Culture::Get(c.culture)), c.text) << c.km << " of " << c.goal;
    }
}

TEST_F(RunProgressTest, RunEndBooksFiniteDistancesAndCountsTheMonthGoalOnce) {
    RunProgress::Refresh(nullptr);
    // Lowered so that runs of 3 and 2 km reach it exactly: the goal counts as reached at 5.0, not
    // only beyond it.
    D().monthGoal = 5.0f;
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Removing the key first makes its presence after the call proof that this very call
        // saved, and not an earlier one.
        Prefs::DeleteKey(RunProgress::PrefKey);
        RunProgress::OnRunEnd(bad);
        EXPECT_EQ(D().weekKm, 0.0f) << bad;
        EXPECT_EQ(D().monthKm, 0.0f) << bad;
        EXPECT_TRUE(Prefs::HasKey(RunProgress::PrefKey)) << "saved anyway: " << bad;
    }
    RunProgress::OnRunEnd(3.0f);
    EXPECT_FALSE(D().monthGoalDone);
    RunProgress::OnRunEnd(2.0f);
    EXPECT_TRUE(D().monthGoalDone);
    RunProgress::OnRunEnd(4.0f);
    // The third run ends with the goal already marked as done, so its 4 km are added but the
    // counter of reached months stays at 1.
    EXPECT_EQ(D().monthsGoalReached, 1);
    EXPECT_EQ(D().weekKm, 9.0f);
    EXPECT_EQ(D().monthKm, 9.0f);
    EXPECT_FALSE(D().weekGoalDone) << "the week goal is checked live only";
    // A run in a week no Refresh has started yet joins the stored week.
    On(2025, 3, 10);
    RunProgress::OnRunEnd(1.0f);
    // OnRunEnd does not start a new week itself. Although the clock stands on Monday the 10th, the
    // 1 km is added to the 9 km of the stored week, which is why callers must Refresh first if
    // they want the new week.
    EXPECT_EQ(D().weekKm, 10.0f);
}

// ------------------------------------------------------------------ load and save

constexpr const char* kFixture =
    R"({"coachStage":4,"season":2,"isProgramMode":false,"monthId":24303,"monthKm":12.5,"monthGoal":22.0,)"
    R"("monthGoalDone":false,"monthsGoalReached":3,"weekId":1314,"weekKm":3.25,"weekGoal":7.0,"weekGoalDone":true,)"
    R"("weeksGoalReached":5,"chDay":9195,"chType":3,"chA":10.0,"chB":0.0,"chDone":true,"challengesDone":8,)"
    R"("rewardsUnlocked":6,"ghostWins":1,"medals":["m_first_run","m_season_1"]})";

// Save must give back the fixture byte for byte, which pins the order of the keys, the spelling of
// whole floats such as 22.0 and the order of the medals. Changing any of these changes the stored
// form and fails here.
TEST_F(RunProgressTest, StoredRecordRoundTripsInFieldOrder) {
    Prefs::SetString(RunProgress::PrefKey, kFixture);
    EXPECT_EQ(D().coachStage, 4);
    EXPECT_EQ(D().monthKm, 12.5f);
    EXPECT_EQ(D().medals, (std::vector<std::string>{"m_first_run", "m_season_1"}));
    RunProgress::Save();
    EXPECT_EQ(Stored(), kFixture);
    // The store has it on disk.
    engine.reset();
    // The old engine is destroyed before this one is built. Assigning directly would construct the
    // second while the first is still alive, because the right side is evaluated before the
    // pointer lets go of its old object.
    engine = std::make_unique<Engine>();
    EXPECT_EQ(Stored(), kFixture);
    EXPECT_EQ(D().ghostWins, 1);
}

// Stage and season below 1 are raised to 1 in memory, while a negative weekKm is taken as it
// stands. The stored text keeps its old values until something else saves, so merely reading the
// progress never rewrites it.
TEST_F(RunProgressTest, LoadRepairsStageAndSeasonOnlyAndDoesNotSave) {
    struct Case {
        const char* text;
        int stage, season;
        float weekKm;
    };
    const Case cases[] = {
        {R"({"coachStage":0,"season":-3,"weekKm":4.5})", 1, 1, 4.5f},
        {R"({"coachStage":-4,"season":0,"medals":[]})", 1, 1, 0.0f},
        {R"({"coachStage":7})", 7, 1, 0.0f},  // absent keys keep the defaults
        {R"({"season":3,"weekKm":-2})", 1, 3, -2.0f},
    };
    for (const Case& c : cases) {
        engine.reset();
        engine = std::make_unique<Engine>();
        // The text goes in before the first D() of this engine; once the record is loaded,
        // changing the preference would no longer affect it.
        Prefs::SetString(RunProgress::PrefKey, c.text);
        EXPECT_EQ(D().coachStage, c.stage) << c.text;
        EXPECT_EQ(D().season, c.season) << c.text;
        EXPECT_EQ(D().weekKm, c.weekKm) << c.text;
        EXPECT_EQ(D().weekGoal, 10.0f) << c.text;
        EXPECT_TRUE(D().medals.empty());
        EXPECT_EQ(Stored(), c.text) << "loading saves nothing";
    }
    EXPECT_FALSE(std::filesystem::exists(Paths::PersistentDataPath() / RunProgress::kCorruptFile));
}

TEST_F(RunProgressTest, UnreadableRecordIsKeptAsideWithAWarningAndStartsFresh) {
    // The list mixes broken syntax with valid JSON of the wrong shape: a number written as a
    // string, medals that are not strings, and an array where an object is expected. One bad field
    // rejects the whole record; nothing is salvaged from the rest.
    const std::string bad[] = {
        "not json {",
        R"({"coachStage":"4"})",
        R"({"medals":[1,2]})",
        R"({"monthKm":"NaN"})",
        R"({"chA":"Infinity"})",
        R"([1,2,3])",
    };
    const auto corrupt = Paths::PersistentDataPath() / RunProgress::kCorruptFile;
    for (const std::string& text : bad) {
        engine.reset();
        engine = std::make_unique<Engine>();
        // A file kept from the previous round would otherwise satisfy the later checks without
        // this round having written anything.
        std::filesystem::remove(corrupt);
        Prefs::SetString(RunProgress::PrefKey, text);
        // Starts capturing after the text is set and before D() loads it. The count of one also
        // shows that the second D() uses the fresh record and does not parse the bad text again.
        LogCapture log;
        EXPECT_EQ(D().coachStage, 1) << text;
        EXPECT_EQ(D().monthKm, 0.0f) << text;
        ASSERT_EQ(log.Count(LogLevel::Warning), 1u) << text;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[RunProgress] ")) << text;
        EXPECT_EQ(ReadFileBytes(corrupt).value_or(""), text);
        RunProgress::Save();
        EXPECT_EQ(Stored().rfind(R"({"coachStage":1,)", 0), 0u) << "the next save writes the fresh record";
    }

    // A value stored as a number is no record either.
    engine.reset();
    engine = std::make_unique<Engine>();
    std::filesystem::remove(corrupt);
    // The key exists but holds no text, which is different from an absent key: it is treated as
    // unreadable and leaves a file aside, while an absent key does not.
    Prefs::SetInt(RunProgress::PrefKey, 42);
    EXPECT_EQ(D().coachStage, 1);
    EXPECT_TRUE(std::filesystem::exists(corrupt));

    // Absent or empty text is a fresh record, silently.
    for (bool empty : {false, true}) {
        engine.reset();
        engine = std::make_unique<Engine>();
        std::filesystem::remove(corrupt);
        Prefs::DeleteKey(RunProgress::PrefKey);
        if (empty) Prefs::SetString(RunProgress::PrefKey, "");
        LogCapture log;
        EXPECT_EQ(D().weekGoal, 10.0f);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        EXPECT_FALSE(std::filesystem::exists(corrupt));
    }
}

TEST_F(RunProgressTest, ResetForgetsTheRecordButNotTheRun) {
    Prefs::SetString(RunProgress::PrefKey, kFixture);
    EXPECT_EQ(D().coachStage, 4);
    RunProgress::BeginSession(20);
    // The medals of the current run live outside the saved record. One is added by hand here so
    // that the reset has something it could wrongly clear.
    RunProgress::SessionMedals->push_back("m_run_3");
    RunProgress::ResetOnlyProgressData();
    EXPECT_FALSE(Prefs::HasKey(RunProgress::PrefKey));
    EXPECT_EQ(D().coachStage, 1);
    EXPECT_TRUE(D().medals.empty());
    EXPECT_EQ(RunProgress::ActiveSessionDurationMinutes(), 20);
    EXPECT_EQ(RunProgress::SessionMedals->size(), 1u);
}

// ------------------------------------------------------------------ stages

TEST_F(RunProgressTest, TimedStageTargets) {
    // Minute targets take a fixed share of the run, rounded half to even: stage 2 asks 65 percent,
    // so 10 minutes give 6.5 and become 6, and 30 give 19.5 and become 20. Distances grow with the
    // minutes but have a lower limit on short runs: stage 10 asks 8.1 km in 60 minutes, which in
    // proportion is about 1.4 km in 10 and 2.0 in 15, yet both ask for 2.2.
    struct Case {
        int stage;
        float at[6];  // at 10, 15, 20, 30, 45, 60 minutes
    };
    const int minutes[6] = {10, 15, 20, 30, 45, 60};
    const Case cases[] = {
        {1, {1.1f, 1.7f, 2.3f, 3.4f, 5.1f, 6.8f}},
        {2, {6, 10, 13, 20, 29, 39}},
        {3, {1.4f, 2.1f, 2.8f, 4.2f, 6.4f, 8.5f}},
        {6, {1.5f, 2.1f, 2.8f, 4.2f, 6.4f, 8.5f}},
        {9, {2.0f, 2.1f, 2.8f, 4.2f, 6.4f, 8.5f}},
        {10, {2.2f, 2.2f, 2.7f, 4.0f, 6.1f, 8.1f}},
        {11, {1.2f, 1.8f, 2.4f, 3.6f, 5.4f, 7.1f}},
        {12, {6, 10, 13, 20, 29, 39}},  // timed HIIT does not grow with the tier
        {5, {7, 10, 14, 21, 32, 42}},
        {8, {8, 11, 15, 22, 34, 45}},  // 22.5 ties to 22,
        {4, {1.2f, 1.8f, 2.4f, 3.6f, 5.4f, 7.2f}},
        {7, {1.8f, 1.9f, 2.6f, 3.8f, 5.7f, 7.6f}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 6; ++i) {
            const RunProgress::StageInfo s = RunProgress::GetStageInfo(c.stage, minutes[i], &en);
            const float got = s.isDistanceTarget ? s.targetDistanceKm : s.targetMinutes;
            EXPECT_EQ(got, c.at[i]) << "stage " << c.stage << " at " << minutes[i] << " min";
            // Exactly one of the two targets is in use; the other must stay zero, so code that
            // reads the wrong one gets nothing instead of a leftover number.
            EXPECT_EQ(s.isDistanceTarget ? s.targetMinutes : s.targetDistanceKm, 0.0f);
        }
}

TEST_F(RunProgressTest, UntimedStagesTitlesModesAndDescriptions) {
    // Stages repeat every ten with a higher target: stage 1 asks 1.0 km and stage 11 asks 1.5,
    // stage 2 asks 8 minutes and stage 22, two rounds on, asks 12. Stage 10 still belongs to the
    // first round and stage 20 to the second. Stages below 1 act as stage 1, and a run length of
    // zero or less means an untimed run.
    struct Case {
        int stage, minutes;
        const char* title;
        WM mode;
        float target;
        const char* description;
    };
    const Case cases[] = {
        {1, 0, "Avvio & Fondo", WM::FreeRun, 1.0f, "Run 1.0 km at your own pace"},
        {0, 0, "Avvio & Fondo", WM::FreeRun, 1.0f, "Run 1.0 km at your own pace"},
        {-4, 0, "Avvio & Fondo", WM::FreeRun, 1.0f, "Run 1.0 km at your own pace"},
        {11, 0, "Avvio & Fondo", WM::FreeRun, 1.5f, "Run 1.5 km at your own pace"},
        {1, 10, "Avvio & Fondo", WM::FreeRun, 1.1f, "Run 1.1 km in your 10 min"},
        {2, 0, "Intervalli HIIT", WM::HIIT_Intervals, 8.0f, "8 min of high-intensity HIIT intervals"},
        {22, 0, "Intervalli HIIT", WM::HIIT_Intervals, 12.0f, "12 min of high-intensity HIIT intervals"},
        {3, 0, "Ritmo Pacer", WM::Pacer_600, 1.5f, "Stay with the Coach for 1.5 km (10 km/h pace)"},
        {4, 0, "Resistenza Urbana", WM::FreeRun, 2.0f, "Run 2.0 km at your own pace"},
        {5, 0, "Super HIIT Brucia-Grassi", WM::HIIT_Intervals, 10.0f, "10 min of high-intensity HIIT intervals"},
        {6, 0, "Sfida Pacer", WM::Pacer_600, 2.0f, "Stay with the Coach for 2.0 km (10 km/h pace)"},
        {7, 0, "Fondo Medio", WM::FreeRun, 2.5f, "Run 2.5 km at your own pace"},
        {8, 0, "HIIT Sprint Max", WM::HIIT_Intervals, 12.0f, "12 min of high-intensity HIIT intervals"},
        {9, 0, "Pacer Endurance", WM::Pacer_600, 2.5f, "Stay with the Coach for 2.5 km (10 km/h pace)"},
        {10, 0, "Traguardo Campione", WM::FreeRun, 3.0f, "Run 3.0 km at your own pace"},
        {20, -5, "Traguardo Campione", WM::FreeRun, 3.5f, "Run 3.5 km at your own pace"},
    };
    for (const Case& c : cases) {
        const RunProgress::StageInfo s = RunProgress::GetStageInfo(c.stage, c.minutes, &en);
        EXPECT_EQ(s.stage, std::max(c.stage, 1));
        EXPECT_EQ(s.title, c.title) << c.stage;
        EXPECT_EQ(s.mode, c.mode) << c.stage;
        EXPECT_EQ(s.isDistanceTarget ? s.targetDistanceKm : s.targetMinutes, c.target) << c.stage;
        EXPECT_EQ(s.isDistanceTarget, c.mode != WM::HIIT_Intervals) << c.stage;
        EXPECT_EQ(s.description, c.description) << c.stage;
    }
    // The record's stage, and a culture's decimal mark.
    D().coachStage = 11;
    // The culture changes only how the number is written, 1,5 for 1.5; the sentence itself stays
    // in English.
    EXPECT_EQ(RunProgress::GetCurrentStage(0, &Culture::Get("it-IT")).description, "Run 1,5 km at your own pace");
}

// ------------------------------------------------------------------ daily challenge

TEST_F(RunProgressTest, DayHashPicksTheTypeAndAvoidsRepeats) {
    // The day is multiplied in unsigned 32-bit arithmetic and reduced modulo 6. Day 2 gives
    // 5308871522, which wraps to 1013904226 and leaves 4; without the wrap it would leave 2. The
    // same day therefore gives the same type on any platform.
    const int types[] = {0, 1, 4, 5};
    for (int day = 0; day < 4; ++day) {
        RunProgress::ResetOnlyProgressData();
        RunProgress::NewChallenge(day, nullptr);
        EXPECT_EQ(D().chType, types[day]) << day;
        EXPECT_EQ(D().chDay, day);
        EXPECT_FALSE(D().chDone);
    }
    struct Repeat {
        int day, stored, type;
    };
    // When the hash hits the type of the day before, the next type is taken, and 5 goes round to
    // 0. Day 2 hashes to 4: after a stored 4 it becomes 5, after a stored 3 it stays 4.
    for (const Repeat& r : {Repeat{2, 4, 5}, Repeat{3, 5, 0}, Repeat{2, 3, 4}}) {
        D().chDay = r.day - 1;
        D().chType = r.stored;
        D().chDone = true;
        RunProgress::NewChallenge(r.day, nullptr);
        EXPECT_EQ(D().chType, r.type) << r.day << " after " << r.stored;
        EXPECT_FALSE(D().chDone);
    }
    // A day number of today wraps in 32 bits.
    RunProgress::ResetOnlyProgressData();
    RunProgress::NewChallenge(9195, nullptr);
    EXPECT_EQ(D().chType, static_cast<int>((9195u * 2654435761u) % 6u));
    EXPECT_FALSE(Prefs::HasKey(RunProgress::PrefKey)) << "the caller saves";
}

TEST_F(RunProgressTest, ChallengeSizesFollowTheBestRun) {
    // Without a coach record the smallest sizes apply. With one, the sizes grow more slowly than
    // the best distance: going from 5 to 20 km lifts a running time from 30 to 45 minutes and HIIT
    // minutes from 10 to 15. Only type 1 uses the second value, a speed, which stays within 7.5
    // and 13.0 in these rows.
    struct Case {
        int type;
        float bestKm, bestKmh;  // bestKm < 0: no coach record
        float a, b;
    };
    const Case cases[] = {
        {0, -1, 0, 1.0f, 0.0f},  {1, -1, 0, 1.0f, 7.5f},  {2, -1, 0, 10.0f, 0.0f}, {3, -1, 0, 6.0f, 0.0f},
        {4, -1, 0, 1.0f, 0.0f},  {5, -1, 0, 4.0f, 0.0f},  {0, 5, 9, 4.0f, 0.0f},   {1, 5, 9, 2.0f, 8.5f},
        {2, 5, 9, 30.0f, 0.0f},  {3, 5, 9, 10.0f, 0.0f},  {4, 5, 9, 2.0f, 0.0f},   {5, 5, 9, 8.0f, 0.0f},
        {0, 20, 9, 9.5f, 0.0f},  {2, 20, 9, 45.0f, 0.0f}, {3, 20, 9, 15.0f, 0.0f}, {5, 20, 9, 12.0f, 0.0f},
        {1, 20, 3, 6.0f, 7.5f},  // a best speed of 4 km/h or less sizes as 15.2
        {1, 5, 20, 2.0f, 13.0f}, {1, 0.2f, 2, 1.0f, 7.5f},
    };
    // Days whose hash gives each type, with no earlier challenge.
    const int dayOf[6] = {0, 1, 4, 7, 2, 3};
    for (const Case& c : cases) {
        RunProgress::ResetOnlyProgressData();
        CoachProgress coach;
        coach.bestKm = c.bestKm;
        coach.bestAvgKmh = c.bestKmh;
        // The type cannot be passed in, so a day is chosen that hashes to it. Day 7, for instance,
        // wraps to 1401181143, which leaves 3. The reset above matters too, since a stored type
        // could push the choice to the next one.
        RunProgress::NewChallenge(dayOf[c.type], c.bestKm < 0 ? nullptr : &coach);
        ASSERT_EQ(D().chType, c.type) << dayOf[c.type];
        EXPECT_EQ(D().chA, c.a) << "type " << c.type << ", best " << c.bestKm;
        EXPECT_EQ(D().chB, c.b) << "type " << c.type << ", best " << c.bestKm;
    }
}

TEST_F(RunProgressTest, ChallengeTextsAndStrayTypes) {
    // Whole numbers lose their decimals, 2.0 becoming 2, and the decimal mark follows the culture.
    // Type numbers outside 0 to 5 take the wording of type 5, so a stray stored type still yields
    // a sentence.
    struct Case {
        int type;
        float a, b;
        const char* culture;
        const char* text;
    };
    const Case cases[] = {
        {0, 1.5f, 0, "en-US", "Run 1.5 km in a single run"},
        {0, 2.0f, 0, "en-US", "Run 2 km in a single run"},
        {1, 2.0f, 8.5f, "en-US", "Run 2 km averaging over 8.5 km/h"},
        {1, 1.5f, 8.0f, "it-IT", "Run 1,5 km averaging over 8 km/h"},
        {2, 30.0f, 0, "en-US", "Run for 30 minutes"},
        {3, 6.0f, 0, "en-US", "Do 6 minutes in HIIT mode"},
        {4, 1.0f, 0, "en-US", "Run 1 km in PACER mode"},
        {5, 4.0f, 0, "en-US", "Hold 4 minutes above 160 steps/min"},
        {9, 4.0f, 0, "en-US", "Hold 4 minutes above 160 steps/min"},
        {-1, 8.0f, 0, "en-US", "Hold 8 minutes above 160 steps/min"},
    };
    for (const Case& c : cases) {
        D().chType = c.type;
        D().chA = c.a;
        D().chB = c.b;
        EXPECT_EQ(RunProgress::ChallengeText(Culture::Get(c.culture)), c.text) << c.type;
    }
}

TEST_F(RunProgressTest, ChallengeFractionMeasuresEachType) {
    RunProgress::Live live;
    live.km = 2.0f;
    live.movingMin = 15.0f;
    live.avgKmh = 8.0f;
    live.hiitMin = 3.0f;
    live.pacerKm = 0.5f;
    live.cadenceMin = 2.0f;
    // Type 1 needs both distance and speed. With 2 km done at 8.0 km/h against 8.5 the fraction is
    // held at 0.99, so it cannot count as complete, while at 2 of 4 km it is simply 0.5. The
    // result has no upper limit: 2 km against the smallest divisor of 0.01 gives 200. Type 7 is
    // measured like type 5, by cadence minutes.
    struct Case {
        int type;
        float a, b, fraction;
    };
    const Case cases[] = {
        {0, 4.0f, 0, 0.5f},   {1, 2.0f, 8.5f, 0.99f}, {1, 4.0f, 8.5f, 0.5f}, {1, 2.0f, 8.0f, 1.0f},
        {2, 30.0f, 0, 0.5f},  {3, 6.0f, 0, 0.5f},     {4, 1.0f, 0, 0.5f},    {5, 4.0f, 0, 0.5f},
        {7, 4.0f, 0, 0.5f},   {0, 0.0f, 0, 200.0f},  // a target below 0.01 is measured against 0.01
    };
    for (const Case& c : cases) {
        D().chType = c.type;
        D().chA = c.a;
        D().chB = c.b;
        EXPECT_FLOAT_EQ(RunProgress::ChallengeFraction(live), c.fraction) << c.type << " " << c.a;
    }
}

// ------------------------------------------------------------------ live checks

class TickTest : public RunProgressTest {
protected:
    // Refresh runs first because it starts the week and picks the day's challenge; the values set
    // afterwards replace its choice. BeginSession then clears the flags of the run, and 0 selects
    // the untimed stage targets.
    void SetUp() override {
        RunProgressTest::SetUp();
        RunProgress::Refresh(nullptr);
        // A distance challenge of 3 km today; the week goal out of reach unless a case sets it.
        D().chType = 0;
        D().chA = 3.0f;
        D().chB = 0.0f;
        D().weekGoal = 50.0f;
        RunProgress::BeginSession(0);
        say.skipMedals = true;
    }
    // Advances the run to a total distance, not by a step. Moving time is set to match 10 km/h, so
    // 2 km means 12 minutes, whatever average speed is passed; other fields of live keep what the
    // test put there.
    void Tick(float km, float avgKmh = 10.0f) {
        live.km = km;
        live.movingMin = km * 6.0f;
        live.avgKmh = avgKmh;
        RunProgress::Tick(live, &say, en);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& l : say.lines) t.push_back(l.text);
        return t;
    }
    RunProgress::Live live;
    FakeDirector say;
};

TEST_F(TickTest, StageHalfwayOnceThenDone) {
    Tick(0.4f);
    EXPECT_TRUE(say.lines.empty());
    Tick(0.5f);
    Tick(0.6f);
    ASSERT_EQ(say.lines.size(), 1u);
    EXPECT_EQ(say.lines[0].text, "Halfway through Stage 1! Great pace!");
    EXPECT_FALSE(say.lines[0].important);
    EXPECT_FALSE(say.lines[0].cheer);
    Prefs::DeleteKey(RunProgress::PrefKey);
    Tick(1.0f);
    EXPECT_TRUE(RunProgress::StageDoneThisRun());
    EXPECT_EQ(D().coachStage, 2);
    // The finished stage alone raises this counter: the daily challenge needs 3 km and is still
    // open at 1 km.
    EXPECT_EQ(D().challengesDone, 1);
    EXPECT_TRUE(Prefs::HasKey(RunProgress::PrefKey));
    // One stage per run: the next stage waits for the next run.
    Tick(8.0f);
    EXPECT_EQ(D().coachStage, 2);
    RunProgress::BeginSession(0);
    EXPECT_FALSE(RunProgress::StageDoneThisRun());
    live.hiitMin = 7.0f;
    Tick(2.0f);  // twelve minutes on the move, seven of them intervals
    EXPECT_EQ(D().coachStage, 2) << "minutes on the move are not interval minutes";
    live.hiitMin = 8.0f;
    // Distance and moving time drop to zero here, so the 8 interval minutes alone must complete
    // stage 2, whose untimed target is exactly 8.
    Tick(0.0f);
    EXPECT_EQ(D().coachStage, 3) << "stage 2 counts HIIT minutes";
}

TEST_F(TickTest, TimedStageAndMinutesOfAnotherMode) {
    RunProgress::BeginSession(10);
    // A run of 10 minutes raises the target of stage 1 from 1.0 to 1.1 km. At 1.05 km the untimed
    // target would already be met, so this shows that the session length is taken into account.
    Tick(1.05f);
    EXPECT_EQ(D().coachStage, 1);
    Tick(1.1f);
    EXPECT_EQ(D().coachStage, 2);
    // Programme off: the stage is skipped, the challenge and the week still count.
    RunProgress::BeginSession(0);
    D().isProgramMode = false;
    D().weekGoal = 3.0f;
    // Far more than the 8 minutes stage 2 asks for, so only the switched-off programme can keep
    // the stage from being completed.
    live.hiitMin = 100.0f;
    Tick(3.0f);
    EXPECT_EQ(D().coachStage, 2);
    EXPECT_TRUE(D().chDone);
    EXPECT_TRUE(D().weekGoalDone);
}

TEST_F(TickTest, ChallengeHalfwayAndDone) {
    D().coachStage = 10;  // 3.0 km: out of the way until the challenge is done
    Tick(1.4f);
    EXPECT_TRUE(say.lines.empty());
    Tick(1.5f);
    Tick(2.0f);
    // Stage 10 and the challenge both ask for 3 km and so reach their halves together at 1.5. The
    // stage speaks first, and the tick at 2.0 km adds nothing because each halfway line is said
    // once per run.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Halfway through Stage 10! Great pace!", "Daily challenge: halfway there!"}));
    say.lines.clear();
    Tick(2.99f);
    EXPECT_FALSE(D().chDone);
    Tick(3.0f);
    ASSERT_GE(say.lines.size(), 1u);
    EXPECT_TRUE(D().chDone);
    EXPECT_TRUE(RunProgress::ChallengeDoneThisRun());
    EXPECT_EQ(D().challengesDone, 2) << "the stage and the challenge";
    // Stage first with its reward, then the challenge line and its reward.
    ASSERT_EQ(say.lines.size(), 3u);
    EXPECT_EQ(say.lines[0].text.rfind("\U0001F389 STAGE 10 MILESTONE REACHED!\n", 0), 0u) << say.lines[0].text;
    EXPECT_EQ(say.lines[1].text, "CHALLENGE COMPLETE! Awesome!");
    EXPECT_TRUE(say.lines[1].important);
    EXPECT_FALSE(say.lines[1].cheer);
    EXPECT_EQ(say.lines[2].text.rfind("\U0001F45F REWARD UNLOCKED", 0), 0u) << say.lines[2].text;
    EXPECT_TRUE(RunProgress::StageDoneThisRun());
    say.lines.clear();
    Tick(4.0f);
    EXPECT_TRUE(say.lines.empty());
    EXPECT_EQ(D().challengesDone, 2);
    // BeginSession clears the run's flags, not the day's.
    RunProgress::BeginSession(0);
    EXPECT_FALSE(RunProgress::ChallengeDoneThisRun());
    EXPECT_TRUE(D().chDone);
}

// Jumping from nothing to 3 km in one tick passes the halves and the ends together. Completion
// takes precedence, so a late or coarse update never announces a halfway point for something
// already finished.
TEST_F(TickTest, OneTickPastBothHalvesSaysOnlyTheDoneLines) {
    Tick(3.0f);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "\U0001F389 STAGE 1 MILESTONE REACHED!\n\U0001F381 REWARD UNLOCKED: New Emerald Sprint & "
                           "Slate outfit! Wearing it now for you!",
                           "CHALLENGE COMPLETE! Awesome!",
                           "\U0001F45F REWARD UNLOCKED: New Electric Cyan shoes! Trying them on now for you!"}));
    EXPECT_TRUE(RunProgress::StageDoneThisRun());
    EXPECT_TRUE(D().chDone);
}

TEST_F(TickTest, SpeedChallengeWaitsForTheAverage) {
    D().coachStage = 10;
    D().chType = 1;
    D().chA = 2.0f;
    D().chB = 8.5f;
    // The distance is beyond the 2 km asked, but 8.4 km/h is short of 8.5, so the challenge stays
    // open. It can still be won later in the run once the average comes up, and 8.5 exactly is
    // enough.
    Tick(2.5f, 8.4f);
    EXPECT_FALSE(D().chDone);
    EXPECT_FLOAT_EQ(RunProgress::ChallengeFraction(live), 0.99f);
    Tick(2.6f, 8.5f);
    EXPECT_TRUE(D().chDone);
}

TEST_F(TickTest, OldChallengeIsNotEvaluatedAfterMidnight) {
    D().coachStage = 10;
    // The stored challenge belongs to the 5th. A run that goes on past midnight could meet its 3
    // km but no longer completes it, because the challenge's day must be the current day.
    On(2025, 3, 6, 0);
    Tick(3.0f);
    EXPECT_FALSE(D().chDone);
    EXPECT_FALSE(RunProgress::ChallengeDoneThisRun());
}

TEST_F(TickTest, WeekGoalInclusiveAndKeptAfterAShortRun) {
    // Stage 10 and a challenge already marked as done keep the other checks quiet, so the single
    // line expected below can only be the weekly goal.
    D().coachStage = 10;
    D().chDone = true;
    D().weekKm = 4.75f;
    D().weekGoal = 5.0f;
    Tick(0.24f);
    EXPECT_FALSE(D().weekGoalDone);
    Prefs::DeleteKey(RunProgress::PrefKey);
    // The live distance is added to the stored week for the check: 4.75 + 0.25 = 5.0 meets the
    // goal exactly. Both numbers are exact in binary, so no rounding blurs the limit.
    Tick(0.25f);
    EXPECT_TRUE(D().weekGoalDone);
    EXPECT_EQ(D().weeksGoalReached, 1);
    EXPECT_TRUE(Prefs::HasKey(RunProgress::PrefKey));
    ASSERT_EQ(say.lines.size(), 1u);
    EXPECT_EQ(say.lines[0].text, "Weekly goal reached: 5 km!");
    EXPECT_TRUE(say.lines[0].important);
    // The run ends too short to be booked: the goal stays reached.
    RunProgress::BeginSession(0);
    Tick(0.5f);
    EXPECT_TRUE(D().weekGoalDone);
    EXPECT_EQ(D().weeksGoalReached, 1);
    // Tick compares against the week's total but does not add to it; only OnRunEnd books distance.
    // A second run that passes the goal again therefore finds the flag set and does not raise the
    // counter.
    EXPECT_EQ(D().weekKm, 4.75f);
}

TEST_F(TickTest, NoDirectorStillKeepsTheRecord) {
    // A null voice is allowed: the 1 km still completes stage 1 and moves the record on, just
    // without any spoken line.
    RunProgress::Tick(RunProgress::Live{1.0f, 6.0f, 10.0f}, nullptr, en);
    EXPECT_EQ(D().coachStage, 2);
}

// ------------------------------------------------------------------ the coach director's link

TEST_F(RunProgressTest, PublishedLinkReachesTheRecord) {
    engine->Start("");
    // The link is looked up after the engine has started. Calls through it act on the same record
    // the static functions use, which the checks compare from both sides.
    RunProgressLink* link = RunProgressLink::Current();
    ASSERT_NE(link, nullptr);
    CoachProgress stats;
    stats.bestKm = 5.0f;
    stats.bestAvgKmh = 9.0f;
    link->Refresh(stats);
    EXPECT_EQ(link->ChallengeDay(), RunProgress::Today());
    EXPECT_EQ(link->WeekGoal(), 10.0f);
    EXPECT_FALSE(link->ChallengeDone());
    RunProgress::BeginSession(15);
    // The link's version takes no run length, so it must clear the run's state without replacing
    // the 15 minutes set just before.
    link->BeginSession();
    EXPECT_EQ(RunProgress::ActiveSessionDurationMinutes(), 15) << "the start screen's run length stays";
    link->OnRunEnd(2.5f);
    EXPECT_EQ(link->WeekKm(), 2.5f);
    EXPECT_EQ(link->SessionMedalCount(), 0);
    EXPECT_EQ(link->Text("msg_challenge_done"), "CHALLENGE COMPLETE! Awesome!");
    // An unknown text key comes back as itself, so a missing entry shows up as its key and not as
    // an empty line.
    EXPECT_EQ(link->Text("no_such_key"), "no_such_key");
    EXPECT_EQ(link->ChallengeText(en), RunProgress::ChallengeText(en));
}

} // namespace
} // namespace jv

namespace jv {
namespace {

// ------------------------------------------------------------------ medals

class MedalTest : public RunProgressTest {
protected:
    // Earned medals are appended to the record, so the entries beyond the old size are exactly
    // those of this check, in the order they were granted. Remembering the size, not an iterator,
    // matters because growth may move the vector's storage.
    std::vector<std::string> Check(const RunProgress::Live& live) {
        const size_t before = D().medals.size();
        RunProgress::CheckMedals(live, &say);
        return {D().medals.begin() + static_cast<long>(before), D().medals.end()};
    }
    FakeDirector say;
};

TEST_F(MedalTest, EachSnapshotAndRecordEarnsItsMedalsInTableOrder) {
    using V = std::vector<std::string>;
    // Limits are inclusive: 3 km, 30 minutes and 10 km/h earn their medals, while 2.99, 29.9 and
    // 9.99 do not. One check grants each lower step as well, so 21.1 km brings the medals for 3,
    // 5, 10 and 21 km. The conditions are independent, which is why rows with no counted run can
    // earn distance medals without the first-run one.
    struct Case {
        RunProgress::Live live;
        int weeks, challenges, ghosts;
        V earned;
    };
    auto live = [](float km, float minutes, float kmh, int runs, int streak, float total) {
        RunProgress::Live l;
        l.km = km;
        l.movingMin = minutes;
        l.avgKmh = kmh;
        l.projRuns = runs;
        l.projStreak = streak;
        l.projTotalKm = total;
        return l;
    };
    const Case cases[] = {
        {live(0.2f, 2, 8, 0, 0, 0.2f), 0, 0, 0, V{}},
        {live(0.3f, 2, 8, 1, 1, 0.3f), 0, 0, 0, V{"m_first_run"}},
        {live(2.99f, 29.9f, 9.99f, 0, 2, 9.99f), 0, 0, 0, V{}},
        {live(3, 30, 10, 0, 3, 10), 0, 0, 0, V{"m_run_3", "m_time_30", "m_speed_10", "m_total_10", "m_streak_3"}},
        {live(1.9f, 0, 12, 0, 0, 0), 0, 0, 0, V{}},  // speedy needs 2 km
        {live(5, 60, 9, 0, 7, 42.2f), 0, 0, 0, V{"m_run_3", "m_run_5", "m_time_30", "m_time_60", "m_total_10", "m_total_42", "m_streak_3", "m_streak_7"}},
        {live(21.1f, 0, 0, 0, 14, 100), 0, 0, 0,
         V{"m_run_3", "m_run_5", "m_run_10", "m_run_21", "m_total_10", "m_total_42", "m_total_100", "m_streak_3", "m_streak_7", "m_streak_14"}},
        {live(0, 0, 0, 0, 30, 500), 0, 0, 0,
         V{"m_total_10", "m_total_42", "m_total_100", "m_total_250", "m_total_500", "m_streak_3", "m_streak_7", "m_streak_14", "m_streak_30"}},
        {live(0, 0, 0, 0, 0, 249.9f), 0, 0, 0, V{"m_total_10", "m_total_42", "m_total_100"}},
        {live(0, 0, 0, 0, 0, 0), 1, 1, 1, V{"m_week_1", "m_ch_1", "m_ghost_1"}},
        {live(0, 0, 0, 0, 0, 0), 12, 30, 5, V{"m_week_1", "m_week_4", "m_week_12", "m_ch_1", "m_ch_7", "m_ch_30", "m_ghost_1", "m_ghost_5"}},
        {live(0, 0, 0, 0, 0, 0), 3, 6, 4, V{"m_week_1", "m_ch_1", "m_ghost_1"}},
    };
    for (const Case& c : cases) {
        RunProgress::ResetOnlyProgressData();
        // Resetting the record leaves the medals of the run in place, so the new session is what
        // empties that list between cases; without it the comparison with SessionMedals would
        // include earlier rows.
        RunProgress::BeginSession(0);
        D().weeksGoalReached = c.weeks;
        D().challengesDone = c.challenges;
        D().ghostWins = c.ghosts;
        EXPECT_EQ(Check(c.live), c.earned) << c.live.km << " km, " << c.weeks << " weeks";
        EXPECT_EQ(RunProgress::SessionMedals.get(), c.earned);
    }
    // Taken together, the rows above earn each of the 25 medals at least once. A medal added to
    // the table changes this total and needs a row of its own.
    EXPECT_EQ(RunProgress::MedalTotal(), 25);
}

TEST_F(MedalTest, TwoInOneCheckAreAnnouncedStoredAndSavedOnce) {
    RunProgress::Live live;
    live.km = 3.0f;
    live.projTotalKm = 10.0f;
    live.projRuns = 1;
    ASSERT_EQ(Check(live), (std::vector<std::string>{"m_first_run", "m_run_3", "m_total_10"}));
    ASSERT_EQ(say.lines.size(), 3u);
    EXPECT_EQ(say.lines[0].text, "MEDAL: First run!");
    EXPECT_EQ(say.lines[1].text, "MEDAL: 3 km in one run!");
    EXPECT_EQ(say.lines[2].text, "MEDAL: 10 km total!");
    for (const auto& l : say.lines) EXPECT_TRUE(l.important && !l.cheer);
    EXPECT_NE(Stored().find(R"("medals":["m_first_run","m_run_3","m_total_10"])"), std::string::npos) << Stored();
    EXPECT_EQ(RunProgress::MedalCount(), 3);

    // Never taken back, never earned twice; nothing new saves nothing.
    Prefs::DeleteKey(RunProgress::PrefKey);
    say.lines.clear();
    // The distance now falls below 3 km, but the medal for it stays. The check adds only medals
    // the record lacks, and with none to add it neither speaks nor saves.
    live.km = 0.5f;
    EXPECT_TRUE(Check(live).empty());
    EXPECT_TRUE(say.lines.empty());
    EXPECT_FALSE(Prefs::HasKey(RunProgress::PrefKey));
    EXPECT_TRUE(RunProgress::HasMedal("m_run_3"));

    // The stored medals count after a restart; the run's list starts empty.
    RunProgress::Save();
    // The key was deleted above and the empty check did not write it back, so the explicit Save is
    // what gives the next engine a record to load.
    engine.reset();
    engine = std::make_unique<Engine>();
    EXPECT_TRUE(RunProgress::HasMedal("m_total_10"));
    EXPECT_TRUE(RunProgress::SessionMedals->empty());
    live.km = 5.0f;
    // At 5 km the limit for 3 km is met too, but that medal came back with the stored record, so
    // only the new one is granted and listed for this run.
    EXPECT_EQ(Check(live), (std::vector<std::string>{"m_run_5"}));
    EXPECT_EQ(RunProgress::SessionMedals->size(), 1u);
    RunProgress::BeginSession(0);
    EXPECT_TRUE(RunProgress::SessionMedals->empty());
    EXPECT_EQ(RunProgress::MedalCount(), 4);
}

TEST_F(MedalTest, TickChecksMedalsAfterTheGoals) {
    RunProgress::Refresh(nullptr);
    // The 1 km below completes the stage, this challenge and the week, since 4 + 1 = 5, all in one
    // tick. The week and challenge medals read counters raised earlier in that same tick; checking
    // medals before the goals would delay both to the next one. The medal lines follow the table
    // order, not the order in which the goals were reached.
    D().chType = 0;
    D().chA = 1.0f;
    D().weekGoal = 5.0f;
    D().weekKm = 4.0f;
    RunProgress::BeginSession(0);
    RunProgress::Live live;
    live.km = 1.0f;
    live.projRuns = 1;
    RunProgress::Tick(live, &say, en);
    std::vector<std::string> texts;
    for (const auto& l : say.lines) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "\U0001F389 STAGE 1 MILESTONE REACHED!\n\U0001F381 REWARD UNLOCKED: New Emerald Sprint & "
                         "Slate outfit! Wearing it now for you!",
                         "CHALLENGE COMPLETE! Awesome!",
                         "\U0001F45F REWARD UNLOCKED: New Electric Cyan shoes! Trying them on now for you!",
                         "Weekly goal reached: 5 km!",
                                               "MEDAL: First run!", "MEDAL: First weekly goal!",
                                               "MEDAL: First daily challenge!"}));
}

} // namespace
} // namespace jv
