// Citizens' animation (the model's controller or the three-clip mixer), standing facing and footsteps.
#include <cmath>

#include "city/PedestrianFootsteps.h"
#include "platform/anim/ProceduralClips.h"
#include "tests/city_crowd/CrowdFixture.h"

namespace jv {
namespace {

using test::CrowdTest;

// Two pooled citizens: one from a model with its controller (the casual man), one without (the suit).
class AnimationTest : public CrowdTest {
protected:
    // The prefabs and clips are set before StartQuiet because the pool is searched right after it.
    // The base SetUp runs first, since the manager used here comes from it.
    void SetUp() override {
        CrowdTest::SetUp();
        const auto models = CitizenModels();
        // Each builder holds its own copy of the model description, so it can still be called once
        // the local list is gone at the end of SetUp.
        manager->citizenPrefabs = {{models[0].name, [d = models[0]] { return BuildHumanoid(d); }},
                                   {models[1].name, [d = models[1]] { return BuildHumanoid(d); }}};
        manager->walkClips = {ProceduralClip(ProceduralMotion::Stroll)};
        manager->idleClips = {ProceduralClip(ProceduralMotion::Idle)};
        manager->reactionClips = {ProceduralClip(ProceduralMotion::Wave)};
        node = Node({0, 0, 10});
        far = Node({0, 0, 60});
        Link(node, far);
        StartQuiet();
        // Keeps the first citizen of each kind. The null checks stop later pool entries from
        // replacing it.
        for (const auto& r : manager->pedestrianPool) {
            if (r->useController && !controller) controller = r.get();
            if (!r->useController && !mixer) mixer = r.get();
        }
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use both pointers without checking them.
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(mixer, nullptr);
    }
    // Borrowed pointers: the citizens belong to the manager's pool.
    PedestrianNode *node = nullptr, *far = nullptr;
    QuestPedestrian *controller = nullptr, *mixer = nullptr;
};

// Checks both kinds while parked, then follows the controller citizen through one activation and
// one despawn. The mixer's inputs are idle at 0, walk at 1 and reaction at 2; a parked citizen has
// full weight on idle.
TEST_F(AnimationTest, EachModelTakesItsControllerOrTheMixer) {
    EXPECT_TRUE(controller->hasIdle2 && controller->hasTalk1 && controller->hasTalk2 && controller->hasListen);
    EXPECT_TRUE(mixer->customGraph.IsValid());
    EXPECT_TRUE(mixer->mixerPlayable.IsValid());
    EXPECT_EQ(mixer->customGraph.GetEditorName(), "QuestPedestrian_" + mixer->gameObject()->name());
    EXPECT_EQ(mixer->walkPlayable.GetAnimationClip(), ProceduralClip(ProceduralMotion::Stroll));
    EXPECT_EQ(mixer->mixerPlayable.GetInputWeight(0), 1.0f);
    EXPECT_EQ(mixer->animator->cullingMode(), AnimatorCullingMode::CullCompletely);
    EXPECT_FALSE(mixer->customGraph.IsPlaying()); // parked
    // Activation: the controller starts in one of its idles, the mixer's graph plays.
    Place(static_cast<int>(std::find_if(manager->pedestrianPool.begin(), manager->pedestrianPool.end(),
                                        [&](auto& r) { return r.get() == controller; }) - manager->pedestrianPool.begin()),
          node);
    // Either idle is accepted, so the test doesn't depend on which one the citizen was given.
    EXPECT_TRUE(controller->curStateHash == QuestPedestrian::H_Idle1() || controller->curStateHash == QuestPedestrian::H_Idle2());
    EXPECT_TRUE(controller->animator->enabled());
    // Despawning must switch the animator off again, or a parked citizen would go on animating.
    manager->DespawnPedestrian(controller);
    EXPECT_FALSE(controller->animator->enabled());
}

// Runs one citizen of each kind side by side, because the same cadence formula is clamped
// differently: 0.6 to 1.3 on the controller, 0.5 to 1.3 on the mixer.
TEST_F(AnimationTest, WalkPlaybackFollowsTheRealSpeed) {
    // In the street: a walking controller citizen plays "walk" at its cadence.
    auto idx = [&](QuestPedestrian* p) {
        // Place and WalkerOn take a pool index, so the pointer is turned back into its position in
        // the pool.
        return static_cast<int>(std::find_if(manager->pedestrianPool.begin(), manager->pedestrianPool.end(),
                                             [&](auto& r) { return r.get() == p; }) - manager->pedestrianPool.begin());
    };
    QuestPedestrian* c = WalkerOn(idx(controller), node, far);
    QuestPedestrian* m = WalkerOn(idx(mixer), node, far);
    // Both walkers start on the same link, so this one is moved 1.5 m aside. lastPosition is set
    // along with it, so that the jump doesn't look like a distance walked.
    m->transform()->SetPosition({1.5f, 0, 10});
    m->lastPosition = m->transform()->position();
    // Long enough for the speed to settle and the walk weight to reach exactly 1.
    Seconds(4.0f);
    EXPECT_EQ(c->curStateHash, QuestPedestrian::H_Walk());
    // Actual speed over the citizen's own pace, scaled by height, times 0.95. At full pace this
    // gives 0.95, inside both clamps; at half pace it gives 0.475, which both would raise to their
    // lower limit.
    const float cadence = c->currentVelocity.magnitude() / (c->walkSpeed * c->heightScale) * 0.95f;
    EXPECT_NEAR(c->animator->speed(), std::clamp(cadence, 0.6f, 1.3f), 1e-4f);
    EXPECT_FLOAT_EQ(m->walkWeight, 1.0f);
    EXPECT_FLOAT_EQ(m->idleWeight, 0.0f);
    EXPECT_FLOAT_EQ(m->mixerPlayable.GetInputWeight(1), 1.0f);
    const float mcad = m->currentVelocity.magnitude() / (m->walkSpeed * m->heightScale) * 0.95f;
    EXPECT_NEAR(m->walkPlayable.GetSpeed(), std::clamp(mcad, 0.5f, 1.3f), 1e-4f);
    // Blocked for more than 0.3 s: idle again, blending at 5 per second.
    m->waitTimer = 10.0f;
    Frames(1);
    // One frame at 72 per second moves the weight by 5/72, about 0.069, so walk falls from 1 to
    // about 0.931.
    EXPECT_NEAR(m->walkWeight, 1.0f - 5.0f / 72.0f, 1e-3f);
    // A full blend at 5 per second takes 0.2 s, so half a second surely ends it, and the weights
    // must land exactly on 0 and 1.
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(m->walkWeight, 0.0f);
    EXPECT_FLOAT_EQ(m->idleWeight, 1.0f);
    EXPECT_NE(c->curStateHash, 0);
    // A slow walk (about 0.25 m/s) holds the controller at 0.6 and the mixer at 0.5.
    m->waitTimer = 0.0f;
    // With 0.3 of the usual pace the cadence is about 0.3 * 0.95 = 0.285, below both lower limits,
    // so each citizen shows its own limit.
    c->individualSpeedMult = m->individualSpeedMult = 0.3f;
    Seconds(3.0f);
    // Fatal, because the playback speed checked next only says something about walking while the
    // walk state is current.
    ASSERT_EQ(c->curStateHash, QuestPedestrian::H_Walk());
    EXPECT_FLOAT_EQ(c->animator->speed(), 0.6f);
    EXPECT_FLOAT_EQ(static_cast<float>(m->walkPlayable.GetSpeed()), 0.5f);
}

TEST_F(AnimationTest, AReactionShowsTheClipFromItsStartOnTheMixerAndIdleOnTheController) {
    auto idx = [&](QuestPedestrian* p) {
        return static_cast<int>(std::find_if(manager->pedestrianPool.begin(), manager->pedestrianPool.end(),
                                             [&](auto& r) { return r.get() == p; }) - manager->pedestrianPool.begin());
    };
    Place(idx(mixer), node, PedestrianRole::Idler);
    // Moved 1.5 m aside, since both idlers are placed on the same node.
    Place(idx(controller), node, PedestrianRole::Idler)->transform()->SetPosition({1.5f, 0, 10});
    // The citizens stand at z = 10, so the head is about 5 m from both.
    head->SetPosition({0, 1.7f, 5}); // within 8 m: a reaction lasts
    Seconds(1.0f);
    // An odd start time makes the rewind visible: if the clip were already at 0, the check below
    // would pass without any reset.
    mixer->reactionPlayable.SetTime(1.3);
    mixer->TriggerReaction();
    EXPECT_DOUBLE_EQ(mixer->reactionPlayable.GetTime(), 0.0);
    controller->TriggerReaction();
    Seconds(0.5f);
    // Half a second after the trigger the reaction has taken over completely, and the mixer's
    // input 2 carries the same weight as the citizen's own field.
    EXPECT_FLOAT_EQ(mixer->reactionWeight, 1.0f);
    EXPECT_FLOAT_EQ(mixer->mixerPlayable.GetInputWeight(2), 1.0f);
    // The controller has no reaction state here, so it holds the idle picked for this citizen.
    EXPECT_TRUE(controller->curStateHash == controller->idleHash);
}

// Switches the clip flags off by hand to reach the fallbacks of PickConvoState: talk or idle when
// only the first talk is left, and always idle when none is.
TEST_F(AnimationTest, ATalkOnlyControllerTalksAQuarterOfTheTime) {
    controller->hasTalk2 = false;
    controller->hasListen = false;
    // Fixes the idle, so that the last check knows which state to expect.
    controller->idleHash = QuestPedestrian::H_Idle1();
    int talk = 0;
    for (int k = 0; k < 4000; ++k) talk += controller->PickConvoState() == QuestPedestrian::H_Talk1();
    // Over 4000 draws the standard deviation of the share is about 0.007, so the 0.03 margin is
    // more than four of them and chance alone hardly ever fails the test.
    EXPECT_NEAR(talk / 4000.0, 0.25, 0.03);
    controller->hasTalk1 = false;
    EXPECT_EQ(controller->PickConvoState(), QuestPedestrian::H_Idle1());
}

TEST_F(AnimationTest, CrossFadesAreRequestedOnlyOnAChange) {
    // The current state is written directly, so the next request names a state already held and
    // must not start a transition.
    controller->curStateHash = QuestPedestrian::H_Idle1();
    controller->CrossFadeTo(QuestPedestrian::H_Idle1());
    EXPECT_FALSE(controller->animator->IsInTransition(0));
    // The citizen is still parked with its animator off, so it's switched on before a real change
    // is requested.
    controller->animator->SetEnabled(true);
    controller->CrossFadeTo(QuestPedestrian::H_Walk());
    EXPECT_EQ(controller->curStateHash, QuestPedestrian::H_Walk());
}

// Calls IdleFacing directly, case by case, on one citizen. The fields set for one case carry over
// into the next unless they are reset, so the order of the blocks matters.
TEST_F(CrowdTest, StandingCitizensLookAbout) {
    PedestrianNode* n = Node({0, 0, 20});
    StartQuiet();
    QuestPedestrian* p = Place(0, n, PedestrianRole::Idler);
    // A conversation member faces the centre, turned by up to 40 degrees every 2.5 to 6 s.
    p->SetConversation({0, 0, 25}, 100.0f);
    // A timer that has run out makes the next call draw a new angle and a new waiting time.
    p->attentionTimer = 0.0f;
    const Vector3 d = p->IdleFacing(0.01f);
    EXPECT_GE(p->attentionTimer, 2.5f);
    EXPECT_LE(p->attentionTimer, 6.0f);
    EXPECT_LE(std::fabs(p->attentionYaw), 40.0f);
    // The centre at z = 25 lies straight ahead of the node at z = 20, so the angle measured from
    // forward is the drawn yaw itself.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), d, Vector3::up()), p->attentionYaw, 0.5f);
    // Waiting to cross: a slow swing of 50 sin(1.3 t) about the road.
    p->inConversation = false;
    p->lookAround = true;
    p->faceDir = Vector3::right();
    p->gaitTimer = 1.0f;
    // At t = 1 the swing is 50 * sin(1.3), about 48.2 degrees to the side of faceDir.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::right(), p->IdleFacing(0.01f), Vector3::up()), 50.0f * std::sin(1.3f), 0.5f);
    // A lone idler: up to 60 degrees every 3 to 8 s.
    p->lookAround = false;
    p->attentionTimer = 0.0f;
    p->IdleFacing(0.01f);
    EXPECT_GE(p->attentionTimer, 3.0f);
    EXPECT_LE(p->attentionTimer, 8.0f);
    EXPECT_LE(std::fabs(p->attentionYaw), 60.0f);
    // A pausing walker: no swing.
    p->currentRole = PedestrianRole::Walker;
    // A leftover yaw that must be ignored: the walker faces exactly along faceDir, still set to
    // the right from the crossing case.
    p->attentionYaw = 30.0f;
    EXPECT_NEAR(Vector3::Angle(p->IdleFacing(0.01f), Vector3::right()), 0.0f, 0.01f);
}

TEST_F(CrowdTest, FootstepsSoundNearTheRunnerAtTheCitizensStride) {
    // The clip is added before StartQuiet, so that footsteps are active and the four sources exist
    // once the crowd has started.
    manager->footstepClips.emplace_back(PedestrianFootstepClips().front());
    PedestrianNode* a = Node({2, 0, 0});
    PedestrianNode* b = Node({2, 0, 200});
    Link(a, b);
    StartQuiet();
    ASSERT_TRUE(manager->FootstepsActive());
    EXPECT_EQ(manager->stepSources.size(), 4u);
    EXPECT_EQ(manager->stepSources[0]->gameObject()->name(), "PedStep_0");
    QuestPedestrian* p = WalkerOn(0, a, b);
    manager->footstepRadius = 2.5f;
    // Held at 2 m from the runner, walking at 1 m/s: a step every 0.7 m, so about every 0.7 s.
    p->stepPhase = 0.0f;
    int before = manager->stats.footsteps;
    for (int k = 0; k < 72 * 7; ++k) {
        // Position, velocity and height scale are pinned before every frame, because the citizen's
        // own step would change them and with them the distance and the stride.
        p->transform()->SetPosition({2, 0, 0});
        p->lastPosition = p->transform()->position();
        p->currentVelocity = {0, 0, 1};
        p->heightScale = 1.0f;
        Frames(1);
    }
    // 504 frames are 7 s, thus 7 m at 1 m/s and 10 steps of 0.7 m. One more or less is allowed for
    // where the phase stands at the end.
    EXPECT_NEAR(manager->stats.footsteps - before, 10, 1);
    // 30 m away: never (its full step no longer runs every frame).
    before = manager->stats.footsteps;
    // A radius of 100 m takes in the citizen at 30 m, so the silence can't come from the radius.
    manager->footstepRadius = 100.0f;
    for (int k = 0; k < 72 * 3; ++k) {
        p->transform()->SetPosition({2, 0, 30});
        p->lastPosition = p->transform()->position();
        Frames(1);
    }
    EXPECT_EQ(manager->stats.footsteps, before);
}

TEST(PedestrianFootstepClips, SixShortStepsMadeAlikeEachTime) {
    // Declared outside the block, so the samples outlive the first engine and can be compared with
    // those of the second.
    std::vector<float> a;
    {
    Engine engine;
    const auto& clips = PedestrianFootstepClips();
    ASSERT_EQ(clips.size(), 6u);
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i]->name(), "PedStep_" + std::to_string(i));
        EXPECT_GE(clips[i]->length(), 0.06f);
        EXPECT_LE(clips[i]->length(), 0.12f);
        EXPECT_EQ(clips[i]->frequency(), 44100);
        EXPECT_EQ(clips[i]->channels(), 1);
    }
    // The clip is mono, so the sample count is also the number of floats.
    a.resize(static_cast<size_t>(clips[2]->samples()));
    clips[2]->GetData(a, 0);
    float peak = 0;
    for (float v : a) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
    EXPECT_LT(std::fabs(a.back()), 0.01f); // ends without a click
    }
    Engine again; // a new engine makes them afresh, the same
    std::vector<float> b(a.size());
    PedestrianFootstepClips()[2]->GetData(b, 0);
    // Compared exactly, without a tolerance: the clips must not depend on anything that differs
    // between two engines.
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace jv
