#include <gtest/gtest.h>

#include <functional>

#include "platform/anim/Animator.h"
#include "platform/anim/PlayableGraph.h"
#include "platform/anim/ProceduralClips.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using B = HumanBodyBones;

// A bare skeleton (no meshes): hips, spine, chest, neck, head and both legs, each bone named "Bone_" + the
// standard name, mapped by a humanoid avatar.
class AnimatorTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* root = GameObject::Create("Rig");
        avatar = Avatar::Create("RigAvatar", true);
        Transform* hips = Bone(B::Hips, root->transform(), {0, 1, 0});
        Transform* spine = Bone(B::Spine, hips, {0, 0.1f, 0});
        Transform* chest = Bone(B::Chest, spine, {0, 0.2f, 0});
        Transform* neck = Bone(B::Neck, chest, {0, 0.2f, 0});
        Bone(B::Head, neck, {0, 0.1f, 0});
        for (bool left : {true, false}) {
            const float x = left ? -0.1f : 0.1f;
            Transform* up = Bone(left ? B::LeftUpperLeg : B::RightUpperLeg, hips, {x, -0.05f, 0});
            Transform* low = Bone(left ? B::LeftLowerLeg : B::RightLowerLeg, up, {0, -0.45f, 0});
            Bone(left ? B::LeftFoot : B::RightFoot, low, {0, -0.45f, 0});
        }
        animator = root->AddComponent<Animator>();
        animator->SetAvatar(avatar);
        rig = root;
    }

    Transform* Bone(B b, Transform* parent, Vector3 local) {
        GameObject* go = GameObject::Create("Bone_" + std::string(HumanBoneName(b)));
        go->transform()->SetParent(parent, false);
        go->transform()->SetLocalPosition(local);
        avatar->SetBoneName(b, go->name());
        return go->transform();
    }

    // A clip that holds one bone turned by a constant yaw.
    static AnimationClip* Hold(const char* name, B bone, float yaw, float length = 1.0f) {
        AnimationClip* c = AnimationClip::Create(name, length, true);
        c->AddChannel({bone, false, {0, yaw, 0}, {}, 1.0f, 0.0f});
        return c;
    }

    float HeadYaw() const {
        float y = animator->GetBoneTransform(B::Head)->localEulerAngles().y;
        return y > 180.0f ? y - 360.0f : y;
    }

    GameObject* rig = nullptr;
    Avatar* avatar = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, BonesAreFoundByHumanBoneAndStandardName) {
    EXPECT_EQ(animator->GetBoneTransform(B::Head)->gameObject()->name(), "Bone_Head");
    EXPECT_EQ(animator->GetBoneTransform(B::LeftLowerLeg)->parent(), animator->GetBoneTransform(B::LeftUpperLeg));
    EXPECT_EQ(animator->GetBoneTransform(B::UpperChest), nullptr);  // not mapped
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto bone = static_cast<B>(i);
        EXPECT_EQ(HumanBoneFromName(HumanBoneName(bone)), bone);
    }
    EXPECT_EQ(HumanBoneFromName("LeftForeArm"), std::nullopt);
    EXPECT_EQ(avatar->BoneOfObject("Bone_Neck"), B::Neck);

    // A generic (non-humanoid) avatar answers no bones.
    animator->SetAvatar(Avatar::Create("Generic", false));
    EXPECT_FALSE(animator->isHuman());
    EXPECT_EQ(animator->GetBoneTransform(B::Head), nullptr);
}

TEST_F(AnimatorTest, CrossFadeBlendsOverFixedTimeAndReportsStates) {
    auto* ctrl = AnimatorController::Create("Ctrl");
    ctrl->AddState("idle1", Hold("A", B::Head, 0.0f, 2.0f));
    ctrl->AddState("walk", Hold("B", B::Head, 90.0f));
    animator->SetController(ctrl);
    EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("walk")));
    EXPECT_FALSE(animator->HasState(0, Animator::StringToHash("talk1")));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle1"));  // the default state

    Frames(1, 10.0f);
    animator->CrossFadeInFixedTime("walk", 0.4f);
    EXPECT_TRUE(animator->IsInTransition(0));
    Frames(2, 10.0f);  // half way
    EXPECT_NEAR(HeadYaw(), 45.0f, 0.5f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle1"));
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("walk"));
    EXPECT_NEAR(animator->GetNextAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);

    // A repeated request for the state being faded to changes nothing.
    animator->CrossFadeInFixedTime("walk", 5.0f);
    Frames(2, 10.0f);
    EXPECT_FALSE(animator->IsInTransition(0));
    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.name, "walk");
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("walk"));
    EXPECT_TRUE(info.IsName("Base Layer.walk"));
    EXPECT_NEAR(info.normalizedTime, 0.4f, 1e-4f);
    EXPECT_NEAR(HeadYaw(), 90.0f, 0.01f);

    // Normalised duration: a fraction of the current state's length (1 s here), at animator speed 2.
    animator->SetSpeed(2.0f);
    animator->CrossFade("idle1", 0.5f);
    Frames(1, 10.0f);
    EXPECT_NEAR(HeadYaw(), 54.5f, 1.0f);  // 40 % of the way back after 0.2 s of a 0.5 s fade
    Frames(2, 10.0f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle1"));
    EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(AnimatorTest, InterruptedFadeStartsFromThePoseShown) {
    auto* ctrl = AnimatorController::Create("Ctrl");
    ctrl->AddState("a", Hold("A", B::Head, 0.0f));
    ctrl->AddState("b", Hold("B", B::Head, 80.0f));
    ctrl->AddState("c", Hold("C", B::Head, -80.0f));
    animator->SetController(ctrl);
    Frames(1, 10.0f);
    animator->CrossFadeInFixedTime("b", 1.0f);
    Frames(5, 10.0f);
    const float before = HeadYaw();
    EXPECT_NEAR(before, 40.0f, 3.0f);
    animator->CrossFadeInFixedTime("c", 1.0f);
    Frames(1, 10.0f);
    // One tenth of the way from the shown pose toward c: no jump back to a.
    EXPECT_NEAR(HeadYaw(), before + (-80.0f - before) * 0.1f, 4.0f);
    Frames(10, 10.0f);
    EXPECT_NEAR(HeadYaw(), -80.0f, 0.01f);
}

TEST_F(AnimatorTest, PlayJumpsAndKeepsTheCurrentStateUnlessTimeIsGiven) {
    auto* ctrl = AnimatorController::Create("Ctrl");
    ctrl->AddState("idle1", Hold("A", B::Head, 0.0f, 2.0f));
    ctrl->AddState("talk1", Hold("B", B::Head, 30.0f, 2.0f));
    animator->SetController(ctrl);
    animator->Play("talk1", 0, 0.25f);
    Frames(1, 10.0f);
    EXPECT_NEAR(HeadYaw(), 30.0f, 0.01f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-4f);
    animator->Play("talk1");  // already playing: goes on
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-4f);
    animator->Play("talk1", 0, 0.0f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    animator->Play("nothing");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("talk1"));

    // Switching the animator off freezes the bones; on again it starts over in the default state.
    animator->SetEnabled(false);
    Frames(3, 10.0f);
    animator->SetEnabled(true);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle1"));
}

TEST_F(AnimatorTest, ParametersKeepTypedValues) {
    auto* ctrl = AnimatorController::Create("Ctrl");
    ctrl->AddParameter({"Speed", 0, AnimatorControllerParameterType::Float, 1.5f});
    ctrl->AddParameter({"Mode", 0, AnimatorControllerParameterType::Int, 0.0f, 3});
    ctrl->AddParameter({"Moving", 0, AnimatorControllerParameterType::Bool});
    ctrl->AddParameter({"Wave", 0, AnimatorControllerParameterType::Trigger});
    animator->SetController(ctrl);
    EXPECT_EQ(animator->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(animator->GetInteger("Mode"), 3);
    animator->SetFloat("Speed", 2.0f);
    animator->SetInteger("Speed", 7);  // wrong type: ignored
    animator->SetBool("Moving", true);
    animator->SetTrigger("Wave");
    animator->SetFloat("Missing", 1.0f);
    EXPECT_EQ(animator->GetFloat("Speed"), 2.0f);
    EXPECT_TRUE(animator->GetBool("Moving"));
    EXPECT_TRUE(animator->GetBool("Wave"));
    animator->ResetTrigger("Wave");
    EXPECT_FALSE(animator->GetBool("Wave"));
    EXPECT_FALSE(animator->HasParameter("Missing"));
    EXPECT_EQ(animator->GetFloat("Missing"), 0.0f);
}

// Records the head's yaw in LateUpdate and then turns the head a little, as a head glance would.
class LateTurner : public Component {
public:
    std::function<void()> late;
    void LateUpdate() override { late(); }
};

TEST_F(AnimatorTest, AnimationIsAppliedAfterUpdateAndBeforeLateUpdate) {
    auto* ctrl = AnimatorController::Create("Ctrl");
    ctrl->AddState("idle1", Hold("A", B::Head, 0.0f));
    ctrl->AddState("walk", Hold("B", B::Head, 20.0f));
    animator->SetController(ctrl);
    Frames(1);

    std::vector<float> seen;
    // Added after the animator, so its LateUpdate would run after the animator's own calls anyway; the order
    // that matters is with Update: the Play below happens in Update and must show in the same frame.
    auto* turner = GameObject::Create("Turner")->AddComponent<LateTurner>();
    turner->late = [&] {
        seen.push_back(HeadYaw());
        Transform* head = animator->GetBoneTransform(B::Head);
        head->SetRotation(Quaternion::AngleAxis(10.0f, Vector3::up()) * head->rotation());
    };
    struct Player : Component {
        Animator* a = nullptr;
        void Update() override { a->Play("walk"); }
    };
    GameObject::Create("Player")->AddComponent<Player>()->a = animator;
    Frames(3);
    ASSERT_EQ(seen.size(), 3u);
    for (float y : seen) EXPECT_NEAR(y, 20.0f, 0.01f);  // animated this frame, turns never pile up
    EXPECT_NEAR(HeadYaw(), 30.0f, 0.01f);
}

TEST_F(AnimatorTest, ProceduralWalkSwingsTheLegsInOpposition) {
    auto* ctrl = AnimatorController::Create("Ctrl");
    ctrl->AddState("walk", ProceduralClip(ProceduralMotion::Walk));
    animator->SetController(ctrl);
    Transform* left = animator->GetBoneTransform(B::LeftUpperLeg);
    Transform* right = animator->GetBoneTransform(B::RightUpperLeg);
    Transform* hips = animator->GetBoneTransform(B::Hips);
    const Vector3 kneeBind = animator->GetBoneTransform(B::LeftLowerLeg)->position();

    // Frames of 0.05 s: a quarter cycle after 5 frames (left leg fully forward), three quarters after 15.
    Frames(5, 20.0f);
    const Vector3 kneeForward = animator->GetBoneTransform(B::LeftLowerLeg)->position();
    const Vector3 leftDir = left->rotation() * Vector3::down();
    const Vector3 rightDir = right->rotation() * Vector3::down();
    EXPECT_GT(leftDir.z, 0.3f);   // left thigh points forward
    EXPECT_LT(rightDir.z, -0.3f); // right thigh points back
    EXPECT_GT(kneeForward.z - kneeBind.z, 0.15f);
    Frames(10, 20.0f);
    EXPECT_LT((left->rotation() * Vector3::down()).z, -0.3f);
    EXPECT_GT((right->rotation() * Vector3::down()).z, 0.3f);
    // The hips stay over the feet (in place, no root motion) and bob by centimetres.
    EXPECT_NEAR(hips->localPosition().z, 0.0f, 1e-5f);
    EXPECT_NEAR(hips->localPosition().y, 1.0f, 0.05f);
    EXPECT_EQ(ProceduralClip(ProceduralMotion::Walk)->name(), "Proc_Walk");
    EXPECT_EQ(ProceduralClip(ProceduralMotion::Walk), ProceduralClip(ProceduralMotion::Walk));
}

TEST_F(AnimatorTest, MixerBlendsInputsByHandDrivenWeights) {
    auto* ctrl = AnimatorController::Create("Ctrl");
    ctrl->AddState("idle1", Hold("Ctl", B::Head, -30.0f));
    animator->SetController(ctrl);

    PlayableGraph graph = PlayableGraph::Create("TestGraph");
    auto out = AnimationPlayableOutput::Create(graph, "Animation", animator);
    auto mixer = AnimationMixerPlayable::Create(graph, 3);
    out.SetSourcePlayable(mixer);
    auto a = AnimationClipPlayable::Create(graph, Hold("A", B::Head, 0.0f));
    auto b = AnimationClipPlayable::Create(graph, Hold("B", B::Head, 90.0f));
    ASSERT_TRUE(graph.Connect(a, 0, mixer, 0));
    ASSERT_TRUE(graph.Connect(b, 0, mixer, 1));
    EXPECT_FALSE(graph.Connect(b, 0, mixer, 3));
    EXPECT_EQ(mixer.GetInput(1), b);
    EXPECT_TRUE(mixer.GetInput(2).IsNull());

    // Not playing yet: the controller animates.
    Frames(1, 10.0f);
    EXPECT_NEAR(HeadYaw(), -30.0f, 0.01f);

    graph.Play();
    struct Case {
        float wa, wb, yaw;
    };
    for (Case c : {Case{1, 0, 0}, Case{0, 1, 90}, Case{0.5f, 0.5f, 45}, Case{0, 0.5f, 45}, Case{0, 0, 0}}) {
        mixer.SetInputWeight(0, c.wa);
        mixer.SetInputWeight(1, c.wb);
        Frames(1, 10.0f);
        EXPECT_NEAR(HeadYaw(), c.yaw, 0.5f) << c.wa << " / " << c.wb;
    }
    EXPECT_TRUE(animator->hasBoundPlayables());

    // Times advance with the clock at each player's speed; speed 0 holds a time set by hand.
    a.SetSpeed(0.0);
    a.SetTime(0.25);
    b.SetSpeed(2.0);
    const double bStart = b.GetTime();
    Frames(2, 10.0f);
    EXPECT_DOUBLE_EQ(a.GetTime(), 0.25);
    EXPECT_NEAR(b.GetTime() - bStart, 0.4, 1e-6);

    // Stopped: the controller animates again; destroyed: every handle is invalid.
    graph.Stop();
    Frames(1, 10.0f);
    EXPECT_NEAR(HeadYaw(), -30.0f, 0.01f);
    graph.Play();
    Frames(1, 10.0f);
    EXPECT_NEAR(HeadYaw(), 0.0f, 0.5f);
    PlayableGraph copy = graph;
    graph.Destroy();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(mixer.IsValid());
    EXPECT_FALSE(a.IsValid());
    mixer.SetInputWeight(0, 1.0f);  // harmless on a dead handle
    Frames(1, 10.0f);
    EXPECT_FALSE(animator->hasBoundPlayables());
    EXPECT_NEAR(HeadYaw(), -30.0f, 0.01f);
}

TEST_F(AnimatorTest, ClipPlayerAsSourceFollowsTheClipAndDiesWithTheEngine) {
    AnimationClip* run = ProceduralClip(ProceduralMotion::Run);
    PlayableGraph graph = PlayableGraph::Create("GhostRunner");
    auto player = AnimationClipPlayable::Create(graph, run);
    AnimationPlayableOutput::Create(graph, "Animation", animator).SetSourcePlayable(player);
    graph.Play();
    EXPECT_EQ(graph.GetEditorName(), "GhostRunner");
    EXPECT_EQ(player.GetAnimationClip(), run);
    Frames(7, 20.0f);  // 0.35 s: half the run cycle

    HumanPose expected;
    run->Sample(0.35f, expected);
    EXPECT_NEAR(Quaternion::Angle(animator->GetBoneTransform(B::LeftUpperLeg)->localRotation(),
                                  expected.rotation[static_cast<size_t>(B::LeftUpperLeg)]),
                0.0f, 0.1f);

    engine.reset();
    engine = std::make_unique<Engine>();
    EXPECT_FALSE(graph.IsValid());
    EXPECT_FALSE(player.IsValid());
}

} // namespace
} // namespace jv
