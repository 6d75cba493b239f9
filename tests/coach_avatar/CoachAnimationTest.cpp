// The coach's mixer, gait phase, cheer and head glance, on the code-built coach models with exact clocks.
// The coach component is switched off after its start, so each test drives the animation step itself.
#include <cmath>

#include "coach_avatar/CoachFixture.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ProceduralClips.h"
#include "platform/text/Log.h"
#include "world/humanoid/Humanoid.h"

namespace jv::test {
namespace {

using Mode = VirtualCoachPacer::WorkoutMode;

// The tests build a coach with MakeAnimatedCoach, push it along with Animate and read the mixer
// weights, gait phase and timers back. Speed is an argument of the animation step, so the runner's
// rig plays no part in the blend.
class CoachAnimTest : public CoachTest {
protected:
    // A coach with the real models and Sara's procedural clips, started and then left to the test.
    void MakeAnimatedCoach(bool clips = true) {
        // The small templates are declined because the humanoid ones below take their place.
        // Models and clips both have to be set before the first frame, which is when the coach
        // spawns its model and tries to build the graph.
        MakeCoach(false);
        coach->femaleCoachPrefab = [] { return BuildHumanoid(CoachModel(true)); };
        coach->maleCoachPrefab = [] { return BuildHumanoid(CoachModel(false)); };
        if (clips) {
            coach->femaleIdleClip = ProceduralClip(ProceduralMotion::Idle);
            coach->femaleWalkClip = ProceduralClip(ProceduralMotion::Walk);
            coach->femaleRunClip = ProceduralClip(ProceduralMotion::Run);
            coach->femaleCheerClip = ProceduralClip(ProceduralMotion::Cheer);
        }
        // One frame runs the coach's start with everything assigned. With clips=false this spawn
        // leaves a model without a graph, and a test can set its own clips and call
        // SpawnActiveCoachModel again.
        Tick();
        coach->SetEnabled(false);
    }
    // Frames of 1/fps, each followed by the animation step at speed v.
    void Animate(float v, float seconds, float fps = 64.0f) {
        // Rounds to whole frames, so a duration can be off by up to half a frame: 2.9 s at 64 fps
        // is 185.6 and becomes 186 frames, or 2.906 s.
        const int n = static_cast<int>(std::lrintf(seconds * fps));
        for (int i = 0; i < n; ++i) {
            engine->Step(1.0f / fps);
            // The engine steps first because the animation step is given only a speed and takes
            // the frame length from the engine's clock.
            coach->UpdateCoachAnimations(v);
        }
    }
    // The inputs are idle, walk, run and cheer, in that order. The small tolerance leaves room for
    // a smoothed speed that approaches its target without quite reaching it.
    void ExpectWeights(std::array<float, 4> want) {
        const std::array<float, 4> w = coach->MixerWeights();
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(w[i], want[i], 0.002f) << "input " << i;
    }
};

// A graph belongs to one spawned model: it is built with the model, replaced when the coach is
// switched, and destroyed with the component.
TEST_F(CoachAnimTest, TheGraphIsBuiltAtSpawnWithItsFourInputs) {
    MakeAnimatedCoach();
    ASSERT_TRUE(coach->graphValid());
    EXPECT_EQ(coach->playableGraph().GetEditorName(), "CoachGraph_SARA");
    EXPECT_EQ(coach->mixer().GetInputCount(), 4);
    ExpectWeights({1, 0, 0, 0});
    EXPECT_FLOAT_EQ(coach->walkLen(), 1.0f);
    EXPECT_FLOAT_EQ(coach->runLen(), 0.7f);
    // A coach switch builds a new graph for the new model; the old one is gone.
    const PlayableGraph old = coach->playableGraph();
    // The handle was copied before the switch, so it still names the old graph and can report that
    // this graph is no longer valid.
    coach->ToggleCoachGender();
    EXPECT_FALSE(old.IsValid());
    EXPECT_TRUE(coach->graphValid());
    EXPECT_EQ(coach->playableGraph().GetEditorName(), "CoachGraph_ADAM");
    // The component's end takes the graph with it.
    const PlayableGraph last = coach->playableGraph();
    Object::Destroy(coachObject);
    // Destruction is carried out by the frame, not by the Destroy call, so the handle is checked
    // only after a tick.
    Tick();
    EXPECT_FALSE(last.IsValid());
}

TEST_F(CoachAnimTest, WeightsAfterSettlingFollowTheSpeed) {
    MakeAnimatedCoach();
    struct Case {
        float v;
        std::array<float, 4> w;
    };
    for (const Case& c : {Case{0.1f, {1, 0, 0, 0}}, Case{1.1f, {0.5f, 0.5f, 0, 0}}, Case{2.0f, {0, 1, 0, 0}},
                          Case{2.25f, {0, 0.5f, 0.5f, 0}}, Case{2.5f, {0, 0, 1, 0}}}) {
        SCOPED_TRACE(c.v);
        // Each case starts from the speed the last one left. At 64 fps a frame closes 6/64 of the
        // gap, so after 256 frames practically nothing of the old speed remains.
        Animate(c.v, 4.0f);
        ExpectWeights(c.w);
    }
}

// The pacer lifts a moving runner's 1.0 to 2.75 and a HIIT sprint lifts it to 3.3, while recovery
// brings 3.0 down to 1.8. Near standstill (0.25 and 0.3) the speed passes through unchanged, so
// the coach does not run beside a standing runner. Free run ignores the sprint phase that the HIIT
// cases leave set.
TEST_F(CoachAnimTest, TheWorkoutModeBendsTheSpeedTheAnimationFollows) {
    MakeAnimatedCoach();
    struct Case {
        Mode mode;
        bool sprint;
        float v, animated;
    };
    for (const Case& c : {Case{Mode::Pacer_600, true, 1.0f, 2.75f}, Case{Mode::Pacer_600, true, 0.25f, 0.25f},
                          Case{Mode::HIIT_Intervals, false, 3.0f, 1.8f}, Case{Mode::HIIT_Intervals, true, 1.0f, 3.3f},
                          Case{Mode::HIIT_Intervals, true, 0.3f, 0.3f}, Case{Mode::FreeRun, true, 1.0f, 1.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 100 + static_cast<int>(c.v * 10.0f));
        // The mode is set before the phase is flipped, because the HIIT clock advances only in
        // HIIT mode.
        coach->currentWorkoutMode = c.mode;
        // A whole phase of the HIIT step flips sprint and recovery.
        if (c.mode == Mode::HIIT_Intervals && coach->hiitIsSprint() != c.sprint)
            coach->UpdateWorkoutLogic(VirtualCoachPacer::kHiitPhaseSeconds);
        ASSERT_TRUE(c.mode != Mode::HIIT_Intervals || coach->hiitIsSprint() == c.sprint);
        Animate(c.v, 4.0f);
        EXPECT_NEAR(coach->currentAnimSpeed(), c.animated, 0.001f);
    }
    coach->currentWorkoutMode = Mode::Pacer_600;
    // The blend sees the bent speed, not the runner's: 1.0 becomes 2.75, which is past 2.5 and
    // therefore full run.
    Animate(1.0f, 4.0f);
    ExpectWeights({0, 0, 1, 0}); // the pacer runs for a runner who walks
}

// At 60 fps each frame closes 6/60 = 0.1 of the gap, so 30 frames leave 0.9^30, about 0.042, and
// the speed reaches about 0.958 of its target. The bounds of 0.94 and 0.97 bracket that value.
TEST_F(CoachAnimTest, TheSpeedRisesAtSixPerSecondLimitedToAFullStep) {
    MakeAnimatedCoach();
    Animate(3.0f, 0.5f, 60.0f);
    const float share = coach->currentAnimSpeed() / 3.0f;
    EXPECT_GT(share, 0.94f);
    EXPECT_LT(share, 0.97f);
    // A frame longer than 1/6 s takes the full step and never overshoots.
    engine->Step(0.5f);
    // Here 6 * 0.5 = 3 would carry the speed far below zero. Limited to 1, the step lands on the
    // target exactly, which is why the check has no smoothing tolerance.
    coach->UpdateCoachAnimations(0.0f);
    EXPECT_FLOAT_EQ(coach->currentAnimSpeed(), 0.0f);
}

// One phase from 0 to 1 places both clips, so the feet stay in step while walk and run are
// blended. At 1.4 a cycle takes the walk clip's 1.0 s, and at 3.2 it takes the run clip's 0.7 s.
// At 0.5 plain scaling from 1.4 would give about 0.36 cycles per second, but the expected rate is
// 0.6.
TEST_F(CoachAnimTest, WalkAndRunArePlacedAtOneSharedGaitPhase) {
    MakeAnimatedCoach();
    struct Case {
        float v;
        float cyclesPerSecond;
    };
    for (const Case& c : {Case{1.4f, 1.0f}, Case{0.5f, 0.6f}, Case{3.2f, 1.0f / 0.7f}}) {
        SCOPED_TRACE(c.v);
        Animate(c.v, 4.0f);
        const float before = coach->gaitPhase();
        Animate(c.v, 0.25f);
        float moved = coach->gaitPhase() - before;
        // The phase wraps at 1, so a move from 0.9 to 0.15 reads as -0.75 and becomes 0.25. One
        // correction is enough, since a quarter second covers at most about 0.36 of a cycle.
        if (moved < 0.0f) moved += 1.0f;
        EXPECT_NEAR(moved / 0.25f, c.cyclesPerSecond, 0.002f);
        const Playable walk = coach->mixer().GetInput(1), run = coach->mixer().GetInput(2);
        // Each clip's time is its own length times the phase: at phase 0.5 the walk stands at 0.5
        // s and the run at 0.35 s. The playables have speed 0, because a graph that also advanced
        // them would pull the two apart.
        EXPECT_NEAR(walk.GetTime(), coach->walkLen() * coach->gaitPhase(), 1e-5);
        EXPECT_NEAR(run.GetTime(), coach->runLen() * coach->gaitPhase(), 1e-5);
        EXPECT_DOUBLE_EQ(walk.GetSpeed(), 0.0);
        EXPECT_DOUBLE_EQ(run.GetSpeed(), 0.0);
    }
}

TEST_F(CoachAnimTest, ACheerShowsOnlyWhileStandingAndItsTimerRunsEitherWay) {
    MakeAnimatedCoach();
    Animate(0.0f, 1.0f);
    coach->SetCheerTimer(3.0f);
    // 186 frames use 2.906 s of the 3 s, so the cheer still holds full weight. The 13 frames that
    // follow pass the end, and idle has to be back at full weight by then.
    Animate(0.0f, 2.9f);
    ExpectWeights({0, 0, 0, 1});
    Animate(0.0f, 0.2f);
    ExpectWeights({1, 0, 0, 0});

    // Three seconds at speed settle the run before the cheer is asked for, so the weights below
    // show the running case and not a transition.
    Animate(3.0f, 3.0f);
    coach->SetCheerTimer(3.0f);
    Animate(3.0f, 1.0f);
    ExpectWeights({0, 0, 1, 0});
    // The hidden cheer still loses its second. A cheer called during a run therefore expires
    // instead of waiting to play at the next stop.
    EXPECT_NEAR(coach->cheerTimer(), 2.0f, 0.001f);
    Animate(3.0f, 2.1f);
    EXPECT_LE(coach->cheerTimer(), 0.0f);
}

// Without a graph the animation step leaves the cheer timer alone, and MixerWeights answers four
// zeros instead of reading a mixer that does not exist.
TEST_F(CoachAnimTest, WithoutAGraphTheCheerTimerStandsStill) {
    MakeAnimatedCoach(false);
    EXPECT_FALSE(coach->graphValid());
    coach->SetCheerTimer(3.0f);
    Animate(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(coach->cheerTimer(), 3.0f);
    EXPECT_EQ(coach->MixerWeights(), (std::array<float, 4>{}));
}

// Adam borrows Sara's whole set only when the flag is on and her run clip exists; otherwise his
// own clips are used. A missing walk of his is filled from Sara even with the flag off, and a
// missing cheer falls back to his idle.
TEST_F(CoachAnimTest, ClipChoiceForEachCoach) {
    AnimationClip* sIdle = AnimationClip::Create("S_Idle", 2, true);
    AnimationClip* sWalk = AnimationClip::Create("S_Walk", 1, true);
    AnimationClip* sRun = AnimationClip::Create("S_Run", 0.7f, true);
    AnimationClip* sCheer = AnimationClip::Create("S_Cheer", 1, true);
    AnimationClip* aIdle = AnimationClip::Create("A_Idle", 2, true);
    AnimationClip* aWalk = AnimationClip::Create("A_Walk", 1.2f, true);
    AnimationClip* aRun = AnimationClip::Create("A_Run", 0.8f, true);
    struct Case {
        const char* what;
        bool adam, adamUsesSara, saraRun, adamWalk, adamCheer;
        std::array<AnimationClip*, 4> want;
    };
    const Case cases[] = {
        {"sara", false, true, true, true, false, {sIdle, sWalk, sRun, sCheer}},
        {"adam plays sara's", true, true, true, true, false, {sIdle, sWalk, sRun, sCheer}},
        {"adam without sara's run", true, true, false, true, false, {aIdle, aWalk, aRun, aIdle}},
        {"adam's own set", true, false, true, true, false, {aIdle, aWalk, aRun, aIdle}},
        {"adam's missing walk from sara", true, false, true, false, false, {aIdle, sWalk, aRun, aIdle}},
        {"adam's own cheer", true, false, true, true, true, {aIdle, aWalk, aRun, sCheer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Started without clips, the coach has no graph yet, so the one checked below comes from
        // the explicit spawn with this case's clips.
        MakeAnimatedCoach(false);
        coach->femaleIdleClip = sIdle;
        coach->femaleWalkClip = sWalk;
        coach->femaleRunClip = c.saraRun ? sRun : nullptr;
        coach->femaleCheerClip = sCheer;
        coach->maleIdleClip = aIdle;
        coach->maleWalkClip = c.adamWalk ? aWalk : nullptr;
        coach->maleRunClip = aRun;
        coach->maleCheerClip = c.adamCheer ? sCheer : nullptr;
        coach->adamUsesSaraAnimations = c.adamUsesSara;
        coach->activeCoach = c.adam ? VirtualCoachPacer::CoachGender::Male_Adam : VirtualCoachPacer::CoachGender::Female_Sara;
        coach->SpawnActiveCoachModel();
        ASSERT_TRUE(coach->graphValid());
        EXPECT_EQ(coach->GraphClips(), c.want);
        // The old coach has to be gone before the next case creates one, because a second coach in
        // the scene removes its own object.
        Object::Destroy(coachObject);
        Tick();
    }
}

TEST_F(CoachAnimTest, MissingClipsGiveAWarningAndNoGraph) {
    // The capture opens before the coach is made, since the warning is written during the coach's
    // first frame. The models are assigned, so only the clips are missing.
    LogCapture log;
    MakeAnimatedCoach(false);
    EXPECT_FALSE(coach->graphValid());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[VirtualCoachPacer]"));
    // The model keeps its built pose: no graph drives its animator.
    Animator* animator = coach->spawnedCoach()->GetComponentInChildren<Animator>(true);
    ASSERT_NE(animator, nullptr);
    EXPECT_FALSE(animator->hasBoundPlayables());
}

// ---------------------------------------------------------------- glance

class CoachGlanceTest : public CoachAnimTest {
protected:
    // A still clip for every input: the animation writes the bind pose each frame, so the glance's turn
    // is all that moves the bones.
    void MakeStillCoach() {
        // The first spawn has no clips and so no graph. The second, with the same still clip in
        // idle, walk and run, builds one.
        MakeAnimatedCoach(false);
        AnimationClip* still = AnimationClip::Create("Still", 1.0f, true);
        coach->femaleIdleClip = coach->femaleWalkClip = coach->femaleRunClip = still;
        coach->SpawnActiveCoachModel();
        ASSERT_TRUE(coach->graphValid());
        // Fetched after the second spawn, because that spawn replaces the model and pointers into
        // the first one would go stale.
        animator = coach->spawnedCoach()->GetComponentInChildren<Animator>(true);
        model = coach->spawnedCoach()->transform();
    }
    // One frame and the late glance step.
    void GlanceFrames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Step(kDt);
            // The glance has to follow the engine step. The graph writes the bind pose during the
            // step and would wipe out a turn applied before it.
            coach->UpdateHeadGlance();
        }
    }
    // Puts the runner's head at a point of the coach's frame (x right, z forward of the model's head bone).
    void PutRunnerHead(Vector3 local) {
        Transform* h = animator->GetBoneTransform(HumanBodyBones::Head);
        const Vector3 at = h->position() + model->right() * local.x + Vector3::up() * local.y + model->forward() * local.z;
        rig->SetActive(false); // the runner stands where the test puts its head
        // Detached with its world position kept, the head neither follows the rig nor counts as
        // inactive along with it.
        head->SetParent(nullptr, true);
        head->SetPosition(at);
    }
    // Yaw (about world up, from the model's forward) and pitch (positive up) of a bone's forward axis.
    std::pair<float, float> Aim(HumanBodyBones b) const {
        const Vector3 f = animator->GetBoneTransform(b)->forward();
        const Vector3 mf = model->forward();
        // Both directions are flattened first, so pitch does not leak into yaw. A positive yaw is
        // a turn to the coach's right.
        const float yaw = Vector3::SignedAngle({mf.x, 0, mf.z}, {f.x, 0, f.z}, Vector3::up());
        const float pitch = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)) * Mathf::Rad2Deg;
        return {yaw, pitch};
    }
    Animator* animator = nullptr;
    Transform* model = nullptr;
};

TEST_F(CoachGlanceTest, TheFirstGlanceComesAfterEightSecondsThenEvery18To35) {
    MakeStillCoach(); // the coach's first frame ran the glance step once, with the greeting's glance
    EXPECT_EQ(coach->glancesStarted(), 1);
    // 510 frames stop just short of 8 s and three more pass it. The lower bounds below allow for
    // those three frames, which may already have run off the freshly drawn timers.
    GlanceFrames(8 * 64 - 2);
    EXPECT_EQ(coach->glancesStarted(), 1);
    GlanceFrames(3);
    EXPECT_EQ(coach->glancesStarted(), 2);
    EXPECT_GE(coach->glanceTimer(), 1.4f - 3 * kDt);
    EXPECT_LE(coach->glanceTimer(), 2.4f);
    EXPECT_GE(coach->glanceNext(), 18.0f - 3 * kDt);
    EXPECT_LE(coach->glanceNext(), 35.0f);
    for (int k = 0; k < 6; ++k) {
        const float wait = coach->glanceNext();
        const int started = coach->glancesStarted();
        // The cast drops a part of a frame and the two extra frames make sure the wait is over. As
        // the next wait is at least 18 s, exactly one glance can start in this span.
        GlanceFrames(static_cast<int>(wait * 64.0f) + 2);
        EXPECT_EQ(coach->glancesStarted(), started + 1);
        EXPECT_GE(coach->glanceNext(), 17.9f);
        EXPECT_LE(coach->glanceNext(), 35.0f);
    }
}

TEST_F(CoachGlanceTest, CalloutsAndRequestsRaiseTheGlanceAndTheWeightFadesAt2Point2) {
    MakeStillCoach();
    PutRunnerHead({0, 0, 2});
    GlanceFrames(64 * 3); // the greeting's glance is over
    ASSERT_FLOAT_EQ(coach->glanceWeight(), 0.0f);
    coach->ShowCoachCallout("Dai!", 10.0f);
    EXPECT_FLOAT_EQ(coach->glanceTimer(), 2.2f);
    coach->ShowCoachCallout("Dai!", 1.5f);
    EXPECT_FLOAT_EQ(coach->glanceTimer(), 2.2f); // never lowered
    coach->LookAtPlayerBriefly(3.0f);
    EXPECT_FLOAT_EQ(coach->glanceTimer(), 3.0f);
    GlanceFrames(16);
    // 16 frames are 0.25 s, so at 2.2 per second the weight has climbed to 0.55.
    EXPECT_NEAR(coach->glanceWeight(), 2.2f * 0.25f, 1e-4f);
    // With the 16 frames above this makes 4 s. The glance holds for 3 s and the fade from full
    // weight needs 1 / 2.2, about 0.45 s.
    GlanceFrames(64 * 3 + 48);
    EXPECT_FLOAT_EQ(coach->glanceWeight(), 0.0f);
    // The greeting's glance and this one: three requests in a row raise a single glance. The test
    // stays near 7 s, short of the first automatic glance at 8 s.
    EXPECT_EQ(coach->glancesStarted(), 2);
}

// The bones inherit their parents' turns, so the shares add up: yaw reaches 30% at the chest, 60%
// at the neck and 100% at the head, while pitch starts at the neck with 40%. A runner at 90
// degrees gives 27, 54 and 90. Yaw stops at 110 degrees and downward pitch at 20, and the small x
// of the runner behind settles which way the coach turns.
TEST_F(CoachGlanceTest, YawAndPitchSplitAlongTheChainWithoutBuildingUp) {
    MakeStillCoach();
    struct Case {
        const char* what;
        Vector3 runner;   // in the coach's frame
        float yaw, pitch; // whole turn at the head
    };
    const float upPitch = std::atan2(0.5f, 2.0f) * Mathf::Rad2Deg; // about 14 degrees up
    const Case cases[] = {
        {"right side", {2, 0, 0}, 90.0f, 0.0f},
        {"behind, limited", {0.05f, 0, -2}, 110.0f, 0.0f},
        {"head higher at 2 m", {0, 0.5f, 2}, 0.0f, upPitch},
        {"far below, limited", {0, -3, 2}, 0.0f, -20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutRunnerHead(c.runner);
        coach->LookAtPlayerBriefly(5.0f);
        GlanceFrames(64); // full weight
        ASSERT_FLOAT_EQ(coach->glanceWeight(), 1.0f);
        const auto [spineYaw, spinePitch] = Aim(HumanBodyBones::Chest);
        const auto [neckYaw, neckPitch] = Aim(HumanBodyBones::Neck);
        const auto [headYaw, headPitch] = Aim(HumanBodyBones::Head);
        EXPECT_NEAR(spineYaw, 0.3f * c.yaw, 0.3f);
        EXPECT_NEAR(spinePitch, 0.0f, 0.3f);
        EXPECT_NEAR(neckYaw, 0.6f * c.yaw, 0.3f);
        EXPECT_NEAR(neckPitch, 0.4f * c.pitch, 0.3f);
        EXPECT_NEAR(headYaw, c.yaw, 0.3f);
        EXPECT_NEAR(headPitch, c.pitch, 0.3f);
        // A further frame must give the same angles. The turn is applied to a freshly written
        // pose, so it does not add to the previous frame's.
        GlanceFrames(1);
        EXPECT_NEAR(Aim(HumanBodyBones::Head).first, headYaw, 1e-3f);
        EXPECT_NEAR(Aim(HumanBodyBones::Head).second, headPitch, 1e-3f);
    }
}

TEST_F(CoachGlanceTest, ARunnerAtTheHeadsOwnSpotOrANonHumanModelTurnsNothing) {
    MakeStillCoach();
    PutRunnerHead({0, 1, 0}); // straight above: no horizontal direction
    coach->LookAtPlayerBriefly(5.0f);
    GlanceFrames(64);
    EXPECT_NEAR(Aim(HumanBodyBones::Head).first, 0.0f, 1e-3f);
    EXPECT_NEAR(Aim(HumanBodyBones::Head).second, 0.0f, 1e-3f);

    // Without a humanoid avatar the timers stand still.
    animator->SetAvatar(Avatar::Create("Plain", false));
    coach->SpawnActiveCoachModel();
    // The respawn made a new model with a humanoid avatar, so the animator is fetched again and
    // the plain avatar set on it. The cached model pointer is not renewed and should not be used
    // after this.
    animator = coach->spawnedCoach()->GetComponentInChildren<Animator>(true);
    animator->SetAvatar(Avatar::Create("Plain", false));
    const float next = coach->glanceNext();
    GlanceFrames(64);
    EXPECT_FLOAT_EQ(coach->glanceNext(), next);
}

} // namespace
} // namespace jv::test
