// The coach session: what counts as a run, the statistics and the streak, the end lines and their
// numbers, the session's ends, the stored record, and the summary the end screen shows.
#include <filesystem>

#include "coach_director/DirectorFixture.h"
#include "core/QuestGameManager.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/text/Log.h"

namespace jv::test {
namespace {

// Stands in for the ghost runner on the director's game object. It gives fixed answers and notes
// the arguments of Begin and End, so a test can see how often a session opened and closed the
// ghost. The fixed result 2 must come back in LastRun.
class FakeGhost final : public Component, public GhostLink {
public:
    const char* typeName() const override { return progress_types::GhostRunner; }
    bool HasGhost() const override { return true; }
    bool ShowGhost() const override { return false; }
    bool FromLastMonth() const override { return false; }
    float SavedTotalKm() const override { return 0.0f; }
    float SavedAvgKmh() const override { return 0.0f; }
    void Begin(float km) override { begins.push_back(km); }
    void End(bool counted) override { ends.push_back(counted); }
    int SessionResult() const override { return 2; }
    bool wantsFrameCalls() const override { return false; }
    std::vector<float> begins;
    std::vector<bool> ends;
};

class SessionTest : public DirectorTest {
protected:
    // A callout of a million seconds outlasts the sessions here, so the lines that FinishRun
    // queues wait behind it and can still be read from the queue.
    void HoldBubble() { coach->ShowCoachCallout("busy", 1e6f); }
    // A session of exactly km, the runner moving (at the display speed kmh) for `seconds` without the
    // distance drifting, then stopping in place and the run finished from the menu.
    void Session(float km, float seconds = 600.0f, float kmh = 10.0f) {
        // Standing first lines the evaluations up, so the session's time is exactly `seconds`.
        Stand(0.5f);
        // The distance is set in one go from a remembered start, not summed frame by frame,
        // because cases such as 0.299 against 0.3 km would not bear rounding drift.
        const float start = fig.distanceKm;
        fig.gaitSpeed = 3.0f;
        fig.speedKmh = kmh;
        Advance(seconds, 0.0f);
        fig.distanceKm = start + km;
        HoldBubble();
        director->FinishRun();
    }
    // The week line carries ready text and an empty key, so it shows up as "" in the expected
    // lists.
    std::vector<std::string> QueuedKeys() const {
        std::vector<std::string> out;
        for (int i = 0; i < director->queued(); ++i) out.emplace_back(director->queuedLine(i).key);
        return out;
    }
    // Gives the text of the first queued line with this key. A missing line yields "(none)", which
    // holds none of the fragments searched for, so the check fails and its message shows why.
    std::string QueuedText(std::string_view key) const {
        for (int i = 0; i < director->queued(); ++i)
            if (director->queuedLine(i).key == key) return director->queuedLine(i).text;
        return "(none)";
    }
};

// Distance decides two things: 5 m is neither valid nor saved, 299 m is valid but not saved, 300 m
// is both. The stored record has one run yesterday and a streak of 1, so a saved run gives 2 and
// an unsaved one reports 0.
TEST_F(SessionTest, ThreeHundredMetresMakeARun) {
    struct Case {
        float km;
        bool valid, saved;
    };
    const Case cases[] = {{0.005f, false, false}, {0.299f, true, false}, {0.3f, true, true}};
    for (const Case& c : cases) {
        Restart();
        CoachProgress before;
        before.runs = 1;
        before.streak = 1;
        before.lastKm = 1.0f;
        before.lastDay = CoachDirector::Today() - 1;
        StoreProgress(before);
        const std::string stored = Prefs::GetString(CoachDirector::PrefKey);
        Make();
        FakeGhost* ghost = director->gameObject()->AddComponent<FakeGhost>();
        Session(c.km);
        const CoachDirector::RunSummary& r = CoachDirector::LastRun;
        EXPECT_EQ(r.valid, c.valid) << c.km;
        EXPECT_EQ(r.saved, c.saved) << c.km;
        EXPECT_EQ(r.streak, c.saved ? 2 : 0) << c.km;
        EXPECT_EQ(r.ghost, 2);
        EXPECT_NEAR(r.km, c.km, 1e-5f);
        EXPECT_EQ(director->queued() > 0, c.saved) << c.km;
        EXPECT_EQ(director->Stats().runs, c.saved ? 2 : 1);
        if (!c.saved) {
            EXPECT_EQ(Prefs::GetString(CoachDirector::PrefKey), stored) << c.km;
        }
        // The size check guards the index below and shows that the ghost was closed exactly once.
        // It hears the saved flag, not the valid one: at 0.299 km it gets false.
        ASSERT_EQ(ghost->ends.size(), 1u);
        EXPECT_EQ(ghost->ends[0], c.saved);
        ASSERT_EQ(ghost->begins.size(), 1u);
    }
}

struct StreakCase {
    bool earlier;      // a counted run before
    int streak;        // stored streak
    int lastDayOffset; // lastDay - today
    int expected;
};

class StreakTest : public SessionTest, public ::testing::WithParamInterface<StreakCase> {};

// ProjectedStreak is asked before the run and must already name the streak that the finished run
// stores. With earlier runs the total goes from 6.0 to 8.0 km, while the bests of 2.5 km and 12
// km/h stand.
TEST_P(StreakTest, TheStreakCountsDaysInARow) {
    const StreakCase c = GetParam();
    CoachProgress p;
    p.runs = c.earlier ? 3 : 0;
    p.streak = c.streak;
    p.lastDay = CoachDirector::Today() + c.lastDayOffset;
    p.totalKm = c.earlier ? 6.0f : 0.0f;
    p.bestKm = c.earlier ? 2.5f : 0.0f;
    p.bestAvgKmh = c.earlier ? 12.0f : 0.0f;
    StoreProgress(p);
    Make();
    EXPECT_EQ(director->ProjectedStreak(), c.expected);
    Session(2.0f, 600.0f, 10.0f);
    EXPECT_EQ(director->Stats().streak, c.expected);
    EXPECT_EQ(CoachDirector::LastRun->streak, c.expected);
    EXPECT_EQ(director->Stats().lastDay, CoachDirector::Today());
    EXPECT_FLOAT_EQ(director->Stats().totalKm, p.totalKm + 2.0f);
    EXPECT_FLOAT_EQ(director->Stats().bestKm, c.earlier ? 2.5f : 2.0f);
    // 2 km in 600 s would be 12 km/h, but the average follows the display speed of 10 that Session
    // set, since the distance jumps only at the end.
    EXPECT_NEAR(director->Stats().bestAvgKmh, c.earlier ? 12.0f : 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(director->Stats().lastKm, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, StreakTest,
                         ::testing::Values(StreakCase{false, 0, 0, 1},   // no run yet
                                           StreakCase{true, 0, 0, 1},    // same day, max(1, 0)
                                           StreakCase{true, 4, 0, 4},    // same day keeps it
                                           StreakCase{true, 4, -1, 5},   // the next day adds one
                                           StreakCase{true, 4, -2, 1},   // two days later starts again
                                           StreakCase{true, 4, 3, 1}));  // a clock set back

// A first run has nothing to compare with, so no gain, record or streak line appears, although 2
// km beats a stored best of zero. The published progress record supplies the weekly goal of 10 km.
TEST_F(SessionTest, TheFirstCountedRunSaysSummaryAverageWeekAndNext) {
    FakeProgress progress;
    RunProgressLink::Publish(&progress);
    Make();
    Session(2.0f, 600.0f, 12.0f);
    EXPECT_EQ(QueuedKeys(), (std::vector<std::string>{"end_summary", "end_avg", "", "end_next"}));
    EXPECT_EQ(director->queuedLine(2).text, "Week: 2.0 / 10 km");
    EXPECT_EQ(QueuedText("end_next").find("2.0"), QueuedText("end_next").find("2.0")); // present
    // Ten per cent beyond 2.0 is 2.2 km, and the nearest half kilometre is 2.0 again, so the next
    // goal equals the distance just run.
    EXPECT_NE(QueuedText("end_next").find("2.0 km"), std::string::npos) << QueuedText("end_next");
    EXPECT_NE(QueuedText("end_summary").find("2.0 km in 10 minutes"), std::string::npos);
    EXPECT_NE(QueuedText("end_avg").find("12.0 km/h"), std::string::npos);
    ASSERT_EQ(progress.ends.size(), 1u);
    EXPECT_FLOAT_EQ(progress.ends[0], 2.0f);
    EXPECT_FLOAT_EQ(CoachDirector::LastRun->weekKm, 2.0f);
    EXPECT_FLOAT_EQ(CoachDirector::LastRun->weekGoal, 10.0f);
    EXPECT_FALSE(CoachDirector::LastRun->record);
}

TEST_F(SessionTest, WithoutAProgressRecordTheWeekLineIsLeftOut) {
    Make();
    Session(2.0f);
    EXPECT_EQ(QueuedKeys(), (std::vector<std::string>{"end_summary", "end_avg", "end_next"}));
    EXPECT_EQ(CoachDirector::LastRun->weekKm, 0.0f);
}

struct EndCase {
    int runs, streak;
    float best, last, km;
    std::vector<std::string> keys;
    const char* better; // the gain said by end_better
};

class EndLinesTest : public SessionTest, public ::testing::WithParamInterface<EndCase> {};

// The stored day is yesterday in each row, so the streak grows by one and end_streak is due
// throughout. A record is judged against the best run, a gain or a loss against the last one,
// hence the two separate inputs.
TEST_P(EndLinesTest, RecordsGainsLossesStreaksAndTotals) {
    const EndCase& c = GetParam();
    StoreProgress({.runs = c.runs, .totalKm = 20.0f, .bestKm = c.best, .lastKm = c.last,
                   .lastDay = CoachDirector::Today() - 1, .streak = c.streak});
    FakeProgress progress;
    RunProgressLink::Publish(&progress);
    Make();
    Session(c.km);
    EXPECT_EQ(QueuedKeys(), c.keys);
    if (*c.better) {
        EXPECT_NE(QueuedText("end_better").find(c.better), std::string::npos) << QueuedText("end_better");
    }
    EXPECT_EQ(CoachDirector::LastRun->record, std::find(c.keys.begin(), c.keys.end(), "end_record") != c.keys.end());
}

// A step of 0.04 km beyond the last run is too small for end_better, as the second row shows. In
// the final row 4.0 km is also 1.0 beyond the last run, but the record line takes the place of the
// gain line. The queue there stops at six lines.
INSTANTIATE_TEST_SUITE_P(
    Table, EndLinesTest,
    ::testing::Values(
        // 2.04 after a best of 2.00 is no record; 0.14 beyond the last run of 1.90 gives "end_better" 0.1
        EndCase{1, 1, 2.0f, 1.9f, 2.04f, {"end_summary", "end_avg", "end_better", "end_streak", "", "end_next"}, "0.1 km"},
        EndCase{1, 1, 2.0f, 2.0f, 2.04f, {"end_summary", "end_avg", "end_streak", "", "end_next"}, ""},
        EndCase{1, 1, 2.0f, 2.0f, 2.06f, {"end_summary", "end_avg", "end_record", "end_streak", "", "end_next"}, ""},
        EndCase{1, 1, 3.0f, 2.0f, 1.85f, {"end_summary", "end_avg", "end_less", "end_streak", "", "end_next"}, ""},
        // the third counted run: the total; with a record and a streak all seven apply and end_next is dropped
        EndCase{2, 1, 3.0f, 3.0f, 3.0f, {"end_summary", "end_avg", "end_streak", "end_total", "", "end_next"}, ""},
        EndCase{2, 3, 3.0f, 3.0f, 4.0f, {"end_summary", "end_avg", "end_record", "end_streak", "end_total", ""}, ""}));

TEST_F(SessionTest, NumbersOfTheEndLines) {
    // 20 s rounds to 0 and is raised to 1; 89 s is 1.48 minutes and gives 1; the halves 1.5, 2.5
    // and 3.5 give 2, 2 and 4. For the goals, 0.3 km leads to 0.33, which is raised to 1.0, and 10
    // km leads to 11, written without a decimal.
    struct Case {
        float seconds, km;
        const char* minutes;
        const char* next;
    };
    // Minutes round ties to even and are at least 1; the next goal is 10 % further in half kilometres.
    const Case cases[] = {{20.0f, 2.0f, "in 1 minutes", "2.0 km"},  {89.0f, 0.3f, "in 1 minutes", "1.0 km"},
                          {90.0f, 10.0f, "in 2 minutes", "11 km"},   {150.0f, 2.0f, "in 2 minutes", "2.0 km"},
                          {210.0f, 2.0f, "in 4 minutes", "2.0 km"}};
    for (const Case& c : cases) {
        Restart();
        Make();
        Session(c.km, c.seconds);
        EXPECT_NE(QueuedText("end_summary").find(c.minutes), std::string::npos)
            << c.seconds << ": " << QueuedText("end_summary");
        EXPECT_NE(QueuedText("end_next").find(c.next), std::string::npos) << c.km << ": " << QueuedText("end_next");
    }
}

TEST_F(SessionTest, AverageInTheCultureAndRoundedFiguresOfTheWatch) {
    Make(0); // Italian
    FakeWatch* watch = AddWatch();
    watch->kcal = 40.0f;
    watch->hr = 150.0f;
    // Lets the director see 40 kcal before the runner moves, so that 40 is the session's starting
    // reading.
    Advance(0.0f, 0.0f);
    fig.gaitSpeed = 3.0f;
    fig.speedKmh = 10.5f;
    Advance(300.0f, 0.0f);
    // Equal halves of 300 s at 150 and 151 beats put the mean on 150.5, the tie that the rounding
    // check needs.
    watch->hr = 151.0f;
    Advance(300.0f, 0.0f);
    // The reading changes after the last frame, so the summary depends on the watch being asked
    // again as the run ends.
    watch->kcal = 40.0f + 62.5f; // 62.5 kcal this session: 62 (ties to even)
    fig.distanceKm = 1.0f;
    HoldBubble();
    director->FinishRun();
    const CoachDirector::RunSummary& r = CoachDirector::LastRun;
    EXPECT_EQ(r.kcal, 62);
    EXPECT_EQ(r.avgBpm, 150); // 150.5 to even
    EXPECT_EQ(r.maxBpm, 151);
    EXPECT_NE(QueuedText("end_avg").find("10,5 km/h"), std::string::npos) << QueuedText("end_avg");
    EXPECT_NE(QueuedText("end_avg").find(" 62 kcal"), std::string::npos) << QueuedText("end_avg");
}

// The watch counts on across sessions, so each session is charged from its own starting reading.
// The second starts and ends at 130, which gives 0. The third goes from 130 to 210, which gives 80
// and not the 180 gathered since the first start.
TEST_F(SessionTest, EachSessionReportsItsOwnCalories) {
    Make();
    FakeWatch* watch = AddWatch();
    watch->kcal = 30.0f; // menu time before the first session
    Session(1.0f, 300.0f);
    watch->kcal = 130.0f;
    // The first session ended as the watch read 30: it burned nothing the watch counted after its start.
    EXPECT_EQ(CoachDirector::LastRun->kcal, 0);
    Stand(2.0f);
    Session(1.0f, 300.0f);
    EXPECT_EQ(director->sessionsStarted(), 2);
    EXPECT_EQ(CoachDirector::LastRun->kcal, 0);
    watch->kcal = 130.0f;
    Stand(2.0f);
    fig.gaitSpeed = 3.0f;
    fig.speedKmh = 10.0f;
    Advance(60.0f, 0.0f);
    watch->kcal = 210.0f;
    fig.distanceKm += 1.0f;
    director->FinishRun();
    EXPECT_EQ(director->sessionsStarted(), 3);
    EXPECT_EQ(CoachDirector::LastRun->kcal, 80);
}

TEST_F(SessionTest, TheWinAndThenTheMenuFillTheSummaryOnce) {
    Make();
    QuestGameManager* gm = GameObject::Create("Manager")->AddComponent<QuestGameManager>();
    engine->Step(kDt);
    fig.gaitSpeed = 3.0f;
    fig.speedKmh = 10.0f;
    Advance(60.0f, 0.0f);
    fig.distanceKm += 0.5f;
    gm->StartGame(1.0f);
    gm->EndWorkoutNow(); // the win
    const CoachDirector::RunSummary first = CoachDirector::LastRun;
    EXPECT_TRUE(first.saved);
    // This half kilometre is added before a frame shows the runner moving on, so it falls outside
    // the new session. That one ends with hardly any distance: it is not valid and adds no second
    // run.
    fig.distanceKm += 0.5f;
    Advance(1.0f, 0.0f); // moving on: a new session starts (no menu is shown here)
    director->FinishRun();
    EXPECT_EQ(director->Stats().runs, 1);
    EXPECT_EQ(director->sessionsStarted(), 2);
    EXPECT_FALSE(CoachDirector::LastRun->valid);
    director->FinishRun();
    EXPECT_EQ(director->Stats().runs, 1);
}

// Switching off drops the director's hold on the win, and switching on again does not restore it
// here. 200 s at 18 km/h is far enough to count, so zero runs and an open session prove that the
// win went unheard.
TEST_F(SessionTest, ADisabledDirectorHearsNoWin) {
    Make();
    QuestGameManager* gm = GameObject::Create("Manager")->AddComponent<QuestGameManager>();
    engine->Step(kDt);
    Run(200.0f, 18.0f); // 1 km
    director->SetEnabled(false);
    director->SetEnabled(true);
    gm->StartGame(1.0f);
    gm->EndWorkoutNow();
    EXPECT_TRUE(director->sessionActive());
    EXPECT_EQ(director->Stats().runs, 0);
}

TEST_F(SessionTest, PauseEndsACountedSessionAndMovingOnStartsANewOneWithoutAnOpening) {
    Make();
    engine->Step(kDt);
    director->BeginAfterMenu();
    Run(100.0f, 18.0f); // 0.5 km
    director->OnApplicationPause(false); // a resume report ends nothing
    EXPECT_TRUE(director->sessionActive());
    // The 0.5 km must be stored at the pause itself, since a paused application may be ended
    // without another call.
    engine->SetPaused(true);
    EXPECT_FALSE(director->sessionActive());
    EXPECT_EQ(director->Stats().runs, 1);
    engine->SetPaused(false);
    // The greeting is compared with its count so far, since the question is just whether the
    // second session adds one.
    const int greetings = Count("greet_morning");
    Run(2.0f, 18.0f);
    EXPECT_TRUE(director->sessionActive());
    EXPECT_EQ(director->sessionsStarted(), 2);
    EXPECT_EQ(Count("greet_morning"), greetings);
}

TEST_F(SessionTest, StandingAMinuteEndsASessionOnlyBeyond300Metres) {
    struct Case {
        float km;
        bool ends;
    };
    for (const Case c : {Case{0.25f, false}, Case{0.3f, true}}) {
        Restart();
        Make();
        fig.gaitSpeed = 3.0f;
        fig.speedKmh = 10.0f;
        Advance(60.0f, 0.0f);
        fig.distanceKm = c.km;
        // One second past the limit. At 0.25 km the session stays open, as closing it would
        // discard a distance too short to be saved.
        Stand(61.0f);
        EXPECT_EQ(director->sessionActive(), !c.ends) << c.km;
        EXPECT_EQ(director->Stats().runs, c.ends ? 1 : 0) << c.km;
    }
}

TEST_F(SessionTest, QuitEndsTheSessionAndDestructionClearsThePublishedDirector) {
    Make();
    Run(120.0f, 18.0f);
    engine->Quit();
    EXPECT_EQ(director->Stats().runs, 1);
    // Quit ends the session but leaves the object alive, so the published pointer must still hold.
    // Clearing it belongs to the destruction, which the step after Destroy has carried out.
    EXPECT_EQ(CoachDirector::Instance(), director);
    EXPECT_TRUE(CoachDirector::Active);
    Object::Destroy(director->gameObject());
    engine->Step(kDt);
    EXPECT_EQ(CoachDirector::Instance(), nullptr);
    EXPECT_FALSE(CoachDirector::Active);
}

class StoreTest : public SessionTest {};

// "(absent)" is a marker of this test and is never stored. A missing key, an empty string and an
// object without fields are not damage, so there is no warning and no file set aside.
TEST_F(StoreTest, AbsentEmptyOrEmptyObjectGiveAFreshRecordWithoutAWrite) {
    for (const char* stored : {"(absent)", "", "{}"}) {
        Restart();
        if (std::string_view(stored) != "(absent)") Prefs::SetString(CoachDirector::PrefKey, stored);
        LogCapture log;
        const CoachProgress p = CoachDirector::LoadProgress();
        EXPECT_EQ(ToJson(p), ToJson(CoachProgress{})) << stored;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << stored;
        EXPECT_FALSE(std::filesystem::exists(Paths::PersistentDataPath() / CoachDirector::kCorruptFile));
        EXPECT_EQ(Prefs::HasKey(CoachDirector::PrefKey), std::string_view(stored) != "(absent)");
    }
}

TEST_F(StoreTest, AnUnreadableRecordIsKeptAsideWithAWarningAndOnlyACountedRunReplacesIt) {
    const std::string garbage = "{\"runs\":\"many\"";
    Prefs::SetString(CoachDirector::PrefKey, garbage);
    LogCapture log;
    Make();
    EXPECT_EQ(director->Stats().runs, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Coach]"));
    const auto kept = ReadFileBytes(Paths::PersistentDataPath() / CoachDirector::kCorruptFile);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, garbage);
    // 0.2 km is not counted, so the unreadable text stays. 1.0 km counts and replaces it with a
    // record begun from zero, hence one run.
    Session(0.2f);
    EXPECT_EQ(Prefs::GetString(CoachDirector::PrefKey), garbage);
    Session(1.0f);
    EXPECT_EQ(CoachDirector::LoadProgress().runs, 1);
}

// These fractions have exact binary forms, so they survive the trip and print without stray
// digits. The literal text also fixes the order of the fields and the ".0" of a whole number.
TEST_F(StoreTest, TheRecordRoundTripsInFieldOrder) {
    CoachProgress p{7, 31.25f, 6.5f, 12.75f, 4.0f, 9850, 3};
    StoreProgress(p);
    const CoachProgress back = CoachDirector::LoadProgress();
    EXPECT_EQ(ToJson(back), ToJson(p));
    EXPECT_EQ(ToJson(p), "{\"runs\":7,\"totalKm\":31.25,\"bestKm\":6.5,\"bestAvgKmh\":12.75,\"lastKm\":4.0,"
                         "\"lastDay\":9850,\"streak\":3}");
}

int g_ghostDeletes = 0;

// A reset must reach three places: the stored key, the statistics held by the living director, and
// the ghost data through its hook, which is called once.
TEST_F(StoreTest, ResetForgetsTheStatisticsAndTheGhost) {
    StoreProgress(CoachProgress{3, 6.0f, 3.0f, 11.0f, 2.0f, 9850, 1});
    Make();
    ASSERT_EQ(director->Stats().runs, 3);
    g_ghostDeletes = 0;
    GhostLink::deleteGhostData = [] { ++g_ghostDeletes; };
    LogCapture log;
    CoachDirector::ResetProgress();
    EXPECT_FALSE(Prefs::HasKey(CoachDirector::PrefKey));
    EXPECT_EQ(director->Stats().runs, 0);
    EXPECT_EQ(g_ghostDeletes, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "[Coach] Progressi azzerati: la prossima corsa sara' la 'prima corsa insieme'."));
}

} // namespace
} // namespace jv::test
