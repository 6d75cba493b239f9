/*
 * Checks that counted steps become footstep sounds with the right foot, source, loudness, pitch
 * and clip. Steps come either from simulated head motion or from raising the gait's step counter
 * by hand, and the component reacts to them in the frames that follow. Sounds go round a pool of
 * three sources, so a test finds the source of a sound from its running number. Random variation
 * is predicted by seeding the shared generator and repeating the draws.
 */
#include <gtest/gtest.h>

#include "core/GaitSyncedFootsteps.h"
#include "core/QuestAudioManager.h"
#include "core_run/RunFixture.h"
#include "platform/scene/Random.h"

namespace jv::test {
namespace {

class Footsteps : public RigTest {
protected:
    // The rig has to exist before the component can be added to it. A single clip makes the clip
    // choice certain, and a volume of 1 leaves ducking as the only outside factor on loudness.
    void SetUp() override {
        RigTest::SetUp();
        MakeRig();
        steps = rig->AddComponent<GaitSyncedFootsteps>();
        clipA = MakeClip("A");
        clipB = MakeClip("B");
        steps->footstepClips = {clipA};
        QuestAudioManager::SetSfxVolume(1.0f);
        Warm();
    }
    static AudioClip* MakeClip(const char* name) {
        std::vector<float> s(2205, 0.1f);
        return AudioClip::Create(name, std::move(s));
    }
    // The source the n-th sound (from 1) went to.
    AudioSource* SourceOf(int n) const { return steps->audioPool()[static_cast<size_t>((n - 1) % 3)].get(); }
    // Counts a step by hand in the next frame.
    void ScriptStep(int count = 1) {
        // Raises the running total, then runs one frame with the head height unchanged so that the
        // component sees the difference.
        gait->m_totalSteps += count;
        StepAt(head->localPosition().y);
    }

    GaitSyncedFootsteps* steps = nullptr;
    AudioClip* clipA = nullptr;
    AudioClip* clipB = nullptr;
};

TEST_F(Footsteps, EveryStepSoundsAlternatingFeetThroughThePool) {
    Transform* pool = steps->poolNode();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->gameObject()->name(), "FootstepSources_Optimized");
    EXPECT_EQ(pool->parent(), rig->transform());
    ASSERT_EQ(steps->audioPool().size(), 3u);
    for (const auto& s : steps->audioPool()) {
        EXPECT_FALSE(s->playOnAwake());
        EXPECT_FLOAT_EQ(s->spatialBlend(), 1.0f);
        EXPECT_EQ(s->rolloffMode(), AudioRolloffMode::Logarithmic);
        EXPECT_FLOAT_EQ(s->minDistance(), 0.5f);
        EXPECT_FLOAT_EQ(s->maxDistance(), 15.0f);
        EXPECT_FLOAT_EQ(s->dopplerLevel(), 0.0f);
    }
    // Real steps 0.34 s apart, about three a second.
    for (int n = 1; n <= 6; ++n) {
        // Odd sounds are left feet at -0.2 and even ones right feet at 0.2. The pool node shifts
        // to the same side, 1 m below the rig's origin.
        Steps(1, 17);
        ASSERT_EQ(steps->soundsPlayed(), n);
        const bool left = n % 2 == 1;
        EXPECT_FLOAT_EQ(SourceOf(n)->panStereo(), left ? -0.2f : 0.2f) << "sound " << n;
        EXPECT_EQ(pool->localPosition(), Vector3(left ? -0.2f : 0.2f, -1.0f, 0.0f)) << "sound " << n;
        EXPECT_EQ(SourceOf(n)->clip(), clipA);
    }
    // The fourth sound went to the first source (a right foot after its first left one).
    EXPECT_FLOAT_EQ(steps->audioPool()[0]->panStereo(), 0.2f);
}

TEST_F(Footsteps, StepsTooCloseOrTogetherGiveOneSound) {
    Steps(1, 5);
    ASSERT_EQ(steps->soundsPlayed(), 1);
    ScriptStep(); // 0.1 s after the first sound
    EXPECT_EQ(steps->soundsPlayed(), 1);
    Hold(0.3f);
    ScriptStep(3); // three counted in one frame
    EXPECT_EQ(steps->soundsPlayed(), 2);
    // Nothing is queued: the other two steps of that frame do not sound later.
    Hold(0.3f);
    EXPECT_EQ(steps->soundsPlayed(), 2);
}

TEST_F(Footsteps, AirborneStepsPassSilently) {
    rig->transform()->SetPosition({0.0f, 3.0f, 0.0f});
    // One frame in the air lets the controller notice that it has lost the ground before the step
    // is counted.
    StepAt(kEye);
    ASSERT_FALSE(cc->isGrounded());
    ScriptStep();
    EXPECT_EQ(steps->soundsPlayed(), 0);
    Hold(2.0f); // landed: the step in the air never sounds late
    ASSERT_TRUE(cc->isGrounded());
    EXPECT_EQ(steps->soundsPlayed(), 0);
    ScriptStep();
    EXPECT_EQ(steps->soundsPlayed(), 1);
}

TEST_F(Footsteps, AStopStartsTheNextRunOnTheLeftFoot) {
    Steps(3, 17); // left, right, left
    ASSERT_EQ(steps->soundsPlayed(), 3);
    EXPECT_FALSE(steps->isLeftFoot());
    // Long enough for the gait to stop moving, which sets the next foot back to left. Without
    // that, sound 4 would be a right foot, as in the alternating test.
    Hold(1.0f);
    ASSERT_FALSE(gait->IsMoving());
    Steps(1, 17);
    ASSERT_EQ(steps->soundsPlayed(), 4);
    EXPECT_FLOAT_EQ(SourceOf(4)->panStereo(), -0.2f);
}

TEST_F(Footsteps, LoudnessAndPitchFollowSpeedVolumeAndDucking) {
    Steps(2, 17);
    ASSERT_TRUE(gait->IsMoving());
    gait->SetEnabled(false); // keeps its moving state; the speed is set by hand below
    struct Case {
        float speed;
        bool ducked;
        float volLo, volHi, pitchLo, pitchHi;
    };
    // The limits are the formula below with its random part at -0.1 and +0.1. Speed 3 gives t =
    // 0.5, so volume is 0.8 * 0.75 = 0.6 and pitch 1.0, each plus or minus 0.1. Speed 9 is capped
    // to the values of speed 6. Ducking scales the whole volume, random part included: 0.2 * (0.4
    // - 0.1) = 0.06.
    const Case cases[] = {
        {0.0f, false, 0.3f, 0.5f, 0.8f, 1.0f},
        {6.0f, false, 0.7f, 0.9f, 1.0f, 1.2f},
        {9.0f, false, 0.7f, 0.9f, 1.0f, 1.2f},
        {3.0f, false, 0.5f, 0.7f, 0.9f, 1.1f},
        {0.0f, true, 0.06f, 0.1f, 0.8f, 1.0f},
        {6.0f, true, 0.14f, 0.18f, 1.0f, 1.2f},
    };
    int n = steps->soundsPlayed();
    uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << (c.ducked ? " ducked" : ""));
        if (c.ducked) {
            // The request outlasts the case, and the half second lets the multiplier settle at 0.2
            // before the step.
            QuestAudioManager::RequestCoachDucking(5.0f);
            Hold(0.5f);
            ASSERT_NEAR(QuestAudioManager::DuckingMultiplier(), 0.2f, 1e-5f);
        }
        gait->m_gaitControls.m_actualSpeed = c.speed;
        // Clears the minimum gap since the previous sound, which would otherwise swallow the step.
        Hold(0.2f);
        // Draws the two offsets in advance, then seeds again so the component gets the same ones.
        // This fixes its order of draws: volume first, then pitch.
        Random::InitState(++seed);
        const float r1 = Random::Range(-0.1f, 0.1f);
        const float r2 = Random::Range(-0.1f, 0.1f);
        Random::InitState(seed);
        ScriptStep();
        ASSERT_EQ(steps->soundsPlayed(), ++n);
        const float t = std::min(c.speed / 6.0f, 1.0f);
        const float duck = QuestAudioManager::DuckingMultiplier();
        const AudioSource* s = SourceOf(n);
        EXPECT_FLOAT_EQ(s->volume(), duck * (0.8f * (0.5f + 0.5f * t) + r1));
        EXPECT_FLOAT_EQ(s->pitch(), 0.9f + 0.2f * t + r2);
        EXPECT_GE(s->volume(), c.volLo - 1e-6f);
        EXPECT_LE(s->volume(), c.volHi + 1e-6f);
        EXPECT_GE(s->pitch(), c.pitchLo - 1e-6f);
        EXPECT_LE(s->pitch(), c.pitchHi + 1e-6f);
    }
}

TEST_F(Footsteps, TwoClipsNeverRepeatAndNoClipsIsSilent) {
    // With two clips, never repeating means strict alternation. last starts as null, so the first
    // sound may use either clip.
    steps->footstepClips = {clipA, clipB};
    const AudioClip* last = nullptr;
    for (int n = 1; n <= 20; ++n) {
        Steps(1, 12);
        ASSERT_EQ(steps->soundsPlayed(), n);
        EXPECT_NE(SourceOf(n)->clip(), last) << "sound " << n;
        last = SourceOf(n)->clip();
    }
    steps->footstepClips.clear();
    Steps(3, 12);
    EXPECT_EQ(steps->soundsPlayed(), 20);
    // Steps taken in silence were handled: clips back, only new steps sound.
    steps->footstepClips = {clipA};
    Hold(0.3f);
    EXPECT_EQ(steps->soundsPlayed(), 20);
    Steps(1, 12);
    EXPECT_EQ(steps->soundsPlayed(), 21);
}

} // namespace
} // namespace jv::test
