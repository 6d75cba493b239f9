// The simulated heart rate follows running intensity, the calories add up, and neither resets with a workout.
#include <cmath>

#include "core/QuestGameManager.h"
#include "core/UserProfile.h"
#include "wrist_watch/WatchFixture.h"

namespace jv::test {
namespace {

TEST(HeartRateTarget, SpeedAndCadenceSetTheEffort) {
    struct Row {
        float rest, max, speed, cadence, target;
    } rows[] = {
        {66.0f, 178.0f, 14.0f, 0.0f, 178.0f},    // 14 km/h is full effort
        {66.0f, 178.0f, 20.0f, 0.0f, 178.0f},    // and no more
        {66.0f, 178.0f, 0.0f, 185.0f, 161.2f},   // a cadence of 185 alone reaches 85 %
        {66.0f, 178.0f, 7.0f, 185.0f, 161.2f},   // the larger of the two counts
        {66.0f, 178.0f, 12.6f, 92.5f, 166.8f},   // 90 % by speed beats 42.5 % by cadence
        {72.0f, 178.0f, 0.0f, 0.0f, 72.0f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(SmartbandStatsSync::TargetHeartRate(r.rest, r.max, r.speed, r.cadence), r.target, 1e-3f)
            << r.speed << " km/h, " << r.cadence << " spm";
}

class BodyModelTest : public WatchTest {
protected:
    void SetUp() override {
        WatchTest::SetUp();
        StartRig();
    }
    // The profile sets the model's floor and ceiling from the second step on.
    void Profile(FitnessLevel level, int age) {
        UserProfile& p = UserProfile::Current();
        p.fitness = level;
        p.age = age;
    }
};

TEST_F(BodyModelTest, TheHeartRateRisesFastAndFallsSlowly) {
    Profile(FitnessLevel::AttivitaLeggera, 30); // resting 72
    stats->_currentHeartRate = 150.0f;
    for (int i = 0; i < 60; ++i) stats->UpdateBiometrics(1.0f / 60.0f, 0.0f, 0.0f);
    EXPECT_NEAR(stats->CurrentHeartRate(), 144.0f, 0.05f);
    for (int i = 0; i < 60 * 60; ++i) stats->UpdateBiometrics(1.0f / 60.0f, 0.0f, 0.0f);
    EXPECT_NEAR(stats->CurrentHeartRate(), 72.0f, 1.0f);
    // Rising, the time constant is 5 s: after 5 s at full effort it has gone 1 - 1/e of the way.
    Profile(FitnessLevel::AttivitaFrequente, 43); // resting 66, maximum 177.9
    stats->UpdateBiometrics(1.0f / 60.0f, 0.0f, 0.0f);
    const float start = stats->CurrentHeartRate();
    for (int i = 0; i < 300; ++i) stats->UpdateBiometrics(1.0f / 60.0f, 14.0f, 0.0f);
    const float max = UserProfile::Current().MaxHeartRate();
    EXPECT_NEAR((stats->CurrentHeartRate() - start) / (max - start), 1.0f - std::exp(-1.0f), 0.01f);
}

TEST_F(BodyModelTest, TheProfileTakesOverFromTheSecondStep) {
    Profile(FitnessLevel::Agonista, 60); // resting 50, maximum 166
    stats->restingHeartRate = 72.0f;
    stats->maxHeartRate = 178.0f;
    stats->_currentHeartRate = 100.0f;
    // First step: the defaults' target at 14 km/h is 178.
    stats->UpdateBiometrics(0.5f, 14.0f, 0.0f);
    EXPECT_NEAR(stats->CurrentHeartRate(), 100.0f + 78.0f * 0.1f, 1e-3f);
    EXPECT_EQ(stats->restingHeartRate, 50.0f);
    EXPECT_NEAR(stats->maxHeartRate, 166.0f, 1e-4f);
    const float before = stats->CurrentHeartRate();
    stats->UpdateBiometrics(0.5f, 14.0f, 0.0f);
    EXPECT_NEAR(stats->CurrentHeartRate(), before + (166.0f - before) * 0.1f, 1e-3f);
}

TEST_F(BodyModelTest, CaloriesAddUpAndAWorkoutResetsNothing) {
    GameObject::Create("GameManager")->AddComponent<QuestGameManager>();
    Seconds(5.0f);
    const float kcal = stats->TotalCaloriesKcal();
    const float clock = stats->_workoutElapsedSeconds;
    EXPECT_GT(kcal, 0.0f); // standing burns too
    EXPECT_NEAR(clock, 5.0f + 1.0f / 72.0f, 0.02f); // counted from the watch's first frame
    // Running: what the profile's formula gives at the model's heart rate, frame by frame.
    const UserProfile& p = UserProfile::Current();
    float met = 0.0f;
    const float perSecond = p.ComputeCaloriesPerSecond(11.0f, 170.0f, stats->CurrentHeartRate(), met);
    stats->UpdateBiometrics(1.0f, 11.0f, 170.0f);
    EXPECT_GT(stats->TotalCaloriesKcal() - kcal, 0.5f * perSecond);
    QuestGameManager::Instance()->StartGame(10.0f);
    Frames(2);
    EXPECT_GE(stats->TotalCaloriesKcal(), kcal);
    EXPECT_GT(stats->_workoutElapsedSeconds, clock);
}

} // namespace
} // namespace jv::test
