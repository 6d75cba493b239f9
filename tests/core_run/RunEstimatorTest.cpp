#include <cmath>

#include "RunFixture.h"
#include "core/RunEstimator.h"

namespace jv {
namespace {

class Figures : public test::RigTest {
protected:
    void Boot() {
        RunEstimator::Boot();
        estimator = FindObjectOfType<RunEstimator>();
        ASSERT_NE(estimator, nullptr);
    }
    RunEstimator* estimator = nullptr;
};

TEST_F(Figures, SteadyRunSettlesOnTheCurveAndIntegratesDistance) {
    // Steps 0.3535 s apart keep exactly 17 of them in every 6 s window: a smoothed cadence of 170.
    Time::SetFixedDeltaTime(0.3535f / 18.0f);
    MakeRig();
    Boot();
    Warm();
    Steps(60, 18);
    EXPECT_NEAR(RunEstimator::Cadence(), 170.0f, 0.01f);
    EXPECT_NEAR(RunEstimator::SpeedKmh(), 11.322f, 0.005f);
    const float km0 = RunEstimator::DistanceKm();
    Steps(170, 18); // about one minute
    const float minutes = 170.0f * 0.3535f / 60.0f;
    EXPECT_NEAR((RunEstimator::DistanceKm() - km0) / minutes, 0.1887f, 0.0005f);

    // A second boot makes no second object.
    RunEstimator::Boot();
    std::vector<RunEstimator*> all;
    FindObjectsOfType(all, true);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_TRUE(estimator->gameObject()->dontDestroyOnLoad());
}

TEST_F(Figures, FallbackBelowSixtyAndStandstill) {
    // No capsule: the gait leaves a speed set by hand alone and its smoothed cadence stays below 60.
    MakeRig({.capsule = false});
    Boot();
    for (const auto& c : {std::pair{1.0f, 3.6f}, std::pair{5.0f, 12.0f}}) {
        gait->m_gaitControls.m_actualSpeed = c.first;
        Seconds(8.0f);
        EXPECT_LT(RunEstimator::Cadence(), 60.0f);
        EXPECT_NEAR(RunEstimator::SpeedKmh(), c.second, 0.01f) << c.first;
    }
    // Below 0.3 m/s: falls at 1.5/s toward 0, then snaps to 0 under 0.2 km/h.
    gait->m_gaitControls.m_actualSpeed = 0.29f;
    const float v0 = RunEstimator::SpeedKmh();
    engine->Step(0.1f);
    EXPECT_NEAR(RunEstimator::SpeedKmh(), v0 * (1.0f - 0.15f), 0.001f);
    Seconds(2.0f);
    EXPECT_GT(RunEstimator::SpeedKmh(), 0.2f);
    Seconds(1.0f);
    EXPECT_EQ(RunEstimator::SpeedKmh(), 0.0f);
}

TEST_F(Figures, SwitchedOffLocomotionCountsAsStandingStill) {
    MakeRig();
    Boot();
    Warm();
    Steps(40, 18);
    ASSERT_GT(RunEstimator::SpeedKmh(), 8.0f);
    const float frozenSpeed = gait->GetSpeed();
    const float frozenCadence = gait->GetCadenceSPM();
    // The menu switches the locomotion off: its values freeze, the figures decay and distance stops.
    gait->SetEnabled(false);
    Hold(8.0f);
    EXPECT_EQ(gait->GetSpeed(), frozenSpeed);
    EXPECT_EQ(gait->GetCadenceSPM(), frozenCadence);
    EXPECT_EQ(RunEstimator::SpeedKmh(), 0.0f);
    EXPECT_EQ(RunEstimator::Cadence(), 0.0f);
    const float km = RunEstimator::DistanceKm();
    Hold(5.0f);
    EXPECT_EQ(RunEstimator::DistanceKm(), km);
    // Switched on again, the figures follow it again.
    gait->SetEnabled(true);
    Steps(20, 18);
    EXPECT_GT(RunEstimator::SpeedKmh(), 5.0f);
}

TEST_F(Figures, SearchesEveryTwoSecondsAfterASceneReload) {
    SceneManager::Register("Street", [this] {
        MakeRig({.capsule = false});
        gait->m_gaitControls.m_actualSpeed = 5.0f;
    });
    engine->Start("Street"); // the after-scene hook boots the figures
    Seconds(3.0f);
    const float held = RunEstimator::SpeedKmh();
    ASSERT_GT(held, 10.0f);

    SceneManager::LoadScene("Street"); // the new scene's gait stands still
    gait->m_gaitControls.m_actualSpeed = 0.0f;
    Seconds(1.9f);
    EXPECT_EQ(RunEstimator::SpeedKmh(), held); // not found yet: the last values hold
    Seconds(0.3f);
    EXPECT_LT(RunEstimator::SpeedKmh(), held);
}

} // namespace
} // namespace jv
