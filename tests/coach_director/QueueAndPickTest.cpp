// The line queue, the bubble hand-over, the variant choice, the distance text and the goal.
#include "coach_director/DirectorFixture.h"

namespace jv::test {
namespace {

class QueueTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Make();
        engine->Step(kDt); // Start: nothing moving, nothing said
    }
};

TEST_F(QueueTest, TimeOnShowGrowsWithTheTextAndCheersShowAsCheers) {
    struct Case {
        size_t units;
        bool cheer;
        float callout, cheerTimer;
    };
    // 0.055 x length + 2.5 s, within 3.5 and 7 s; a cheer is handed d - 1 s and shows for d.
    const Case cases[] = {{18, false, 3.5f, 0.0f}, {50, false, 5.25f, 0.0f}, {82, false, 7.0f, 0.0f},
                          {200, false, 7.0f, 0.0f}, {50, true, 5.25f, 4.25f}};
    for (const Case& c : cases) {
        coach->ShowCoachCallout("", 0.0f);
        coach->TriggerCheer("", 0.0f); // clears the cheer timer's last value
        coach->ShowCoachCallout("", 0.0f);
        director->SayText(std::string(c.units, 'a'), true, c.cheer);
        director->FlushQueue();
        EXPECT_NEAR(coach->calloutTimer(), c.callout, 1e-4f) << c.units;
        EXPECT_NEAR(coach->cheerTimer(), c.cheerTimer, 1e-4f) << c.units;
        EXPECT_EQ(director->queued(), 0);
        EXPECT_EQ(director->sinceLast(), 0.0f);
    }
    // Text units are UTF-16 units: 18 "é" are 18 units, 36 bytes.
    coach->ShowCoachCallout("", 0.0f);
    std::string accents;
    for (int i = 0; i < 50; ++i) accents += "\xc3\xa9";
    director->SayText(accents, true, false);
    director->FlushQueue();
    EXPECT_NEAR(coach->calloutTimer(), 5.25f, 1e-4f);
}

TEST_F(QueueTest, OrdinaryLinesNeedTheGapAndAnEmptyQueueImportantOnesUpToSix) {
    director->SayText("first", true, false);
    director->FlushQueue();
    coach->ShowCoachCallout("", 0.0f);
    // 21.875 s after the last line: dropped; 22 s: queued.
    Advance(21.875f, 0.0f);
    EXPECT_LT(director->sinceLast(), 22.0f);
    coach->ShowCoachCallout("busy", 30.0f); // keep the bubble busy so nothing leaves the queue
    director->SayText("ordinary", false, false);
    EXPECT_EQ(director->queued(), 0);
    Advance(0.125f, 0.0f);
    EXPECT_GE(director->sinceLast(), 22.0f);
    director->SayText("ordinary", false, false);
    EXPECT_EQ(director->queued(), 1);
    // While a line waits, an ordinary line is dropped.
    director->SayText("another", false, false);
    EXPECT_EQ(director->queued(), 1);
    // Important lines fill the queue to six; the seventh is dropped.
    for (int i = 0; i < 6; ++i) director->SayText("imp " + std::to_string(i), true, false);
    ASSERT_EQ(director->queued(), 6);
    EXPECT_EQ(director->queuedLine(0).text, "ordinary");
    EXPECT_EQ(director->queuedLine(5).text, "imp 4");
    director->SayText("", true, false);
    EXPECT_EQ(director->queued(), 6);
    // Lines leave oldest first, one each time the bubble is free.
    coach->ShowCoachCallout("", 0.0f);
    director->FlushQueue();
    EXPECT_EQ(director->queued(), 5);
    EXPECT_EQ(director->queuedLine(0).text, "imp 0");
}

TEST_F(QueueTest, WithoutAnAvatarLinesWait) {
    Object::Destroy(coach);
    engine->Step(kDt);
    director->SayText("waits", true, false);
    engine->Step(kDt);
    EXPECT_EQ(director->queued(), 1);
}

TEST_F(QueueTest, PickNeverRepeatsAVariantAndAnUnknownKeyGivesNothing) {
    // One variant always; two alternate even when the draw repeats; three avoid the last one.
    EXPECT_EQ(director->Pick("end_avg"), "Average {0} km/h and {1} kcal burned.");
    EXPECT_EQ(director->Pick("end_avg"), "Average {0} km/h and {1} kcal burned.");
    indices = {0, 0, 0, 1};
    EXPECT_EQ(director->Pick("halfway"), "Halfway to the goal! Now the fun begins.");
    EXPECT_EQ(director->Pick("halfway"), "We're halfway there. Hang in there!");
    EXPECT_EQ(director->Pick("halfway"), "Halfway to the goal! Now the fun begins.");
    EXPECT_EQ(director->Pick("halfway"), "We're halfway there. Hang in there!");
    indices = {2, 2};
    EXPECT_EQ(director->Pick("goal"), "Goal of the day: {0} km!");
    EXPECT_EQ(director->Pick("goal"), "Today's goal: {0} km. You can do it!");
    EXPECT_TRUE(director->Pick("no_such_key").empty());
    director->Say("no_such_key", true, false);
    EXPECT_EQ(director->queued(), 0);
}

TEST_F(QueueTest, ArgumentsAreTextNeverAFormat) {
    director->Say("cheer_name", "{0}<b>", true, false);
    ASSERT_EQ(director->queued(), 1);
    EXPECT_EQ(director->queuedLine(0).text, "Great pace, {0}<b>!");
    EXPECT_EQ(director->queuedLine(0).key, "cheer_name");
}

TEST(CoachCulture, EveryLanguageHasItsNumberCultureAndOthersAreEnglish) {
    const char* names[] = {"it-IT", "en-US", "es-ES", "fr-FR", "de-DE", "pt-BR"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(CoachDirector::CultureFor(static_cast<Loc::Lang>(i)).name(), names[i]);
    EXPECT_EQ(CoachDirector::CultureFor(static_cast<Loc::Lang>(6)).name(), "en-US");
    EXPECT_EQ(CoachDirector::CultureFor(static_cast<Loc::Lang>(-1)).name(), "en-US");
}

class KmTest : public DirectorTest {};

TEST_F(KmTest, DistancesHaveOneDecimalBelowTenKmInTheLanguagesCulture) {
    Make(0); // Italian
    EXPECT_EQ(director->Culture().name(), "it-IT");
    EXPECT_EQ(director->Km(0.5f), "0,5");
    EXPECT_EQ(director->Km(9.94f), "9,9");
    EXPECT_EQ(director->Km(10.0f), "10");
    EXPECT_EQ(director->Km(12.6f), "13");
    // The culture is the one at creation, not a later language change.
    Prefs::SetInt(Loc::kOverrideKey, 1);
    EXPECT_EQ(director->Km(1.5f), "1,5");
}

struct GoalCase {
    int runs;
    float lastKm;
    int daysAgo;
    float goal;
};

class GoalTest : public DirectorTest, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(GoalTest, TheGoalFollowsTheLastRunInHalfKilometres) {
    const GoalCase c = GetParam();
    CoachProgress p;
    p.runs = c.runs;
    p.lastKm = c.lastKm;
    p.lastDay = CoachDirector::Today() - c.daysAgo;
    StoreProgress(p);
    Make();
    EXPECT_FLOAT_EQ(director->ComputeGoal(), c.goal);
}

INSTANTIATE_TEST_SUITE_P(Table, GoalTest,
                         ::testing::Values(GoalCase{0, 0.0f, 0, 1.5f},   // no saved run
                                           GoalCase{3, 0.45f, 1, 1.5f},  // a short last run
                                           GoalCase{3, 3.0f, 1, 3.5f},   // 6.6 rounds to 7
                                           GoalCase{3, 3.0f, 3, 3.5f},   // three days is still recent
                                           GoalCase{3, 3.0f, 5, 2.5f},   // 5.4 rounds to 5
                                           GoalCase{3, 0.6f, 1, 1.0f})); // 1.32 rounds to 1: at least 1 km

} // namespace
} // namespace jv::test
