/*
 * Builds the humanoid models and checks them against what the engine reports: body size, bone
 * lookup, part and material names, and animation reaching the mesh. Each test makes its own models
 * with BuildHumanoid, then inspects the resulting GameObject through its Animator, Transforms and
 * SkinnedMeshRenderers. Measurements of the body go through PosedExtent, which bakes the current
 * pose, so they cover the deformed skin and not just the bones. The animation test takes its
 * readings first, advances the engine with Frames, and then measures again.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "platform/anim/PlayableGraph.h"
#include "platform/anim/ProceduralClips.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "support/EngineFixture.h"
#include "world/humanoid/Humanoid.h"

namespace jv {
namespace {

using B = HumanBodyBones;
using HumanoidTest = test::EngineTest;

// Citizens come first, followed by the female and then the male coach. The standing test expects
// nine distinct names from this list, so adding a model here or to CitizenModels changes that
// count.
std::vector<HumanoidDesc> AllSpecs() {
    std::vector<HumanoidDesc> all = CitizenModels();
    all.push_back(CoachModel(true));
    all.push_back(CoachModel(false));
    return all;
}

// Highest and lowest points of every skinned part in its current pose, in world space.
void PosedExtent(GameObject* model, float& lowest, float& highest, float& front) {
    // The starting values lie far outside any body, so the first vertex replaces all three. A
    // model with no skinned vertices keeps them, which makes the height checks fail instead of
    // passing by accident.
    lowest = 1e9f, highest = -1e9f, front = -1e9f;
    std::vector<SkinnedMeshRenderer*> parts;
    model->GetComponentsInChildren<SkinnedMeshRenderer>(parts, true);
    // One mesh serves all parts. This relies on each bake replacing the previous vertices;
    // leftovers would be placed with the wrong part's transform.
    Mesh baked;
    for (auto* r : parts) {
        r->BakeMesh(baked);
        for (const Vector3& v : baked.vertices()) {
            // Baked vertices are relative to their renderer, so they must go through its transform
            // before parts can be compared with each other or with world heights.
            const Vector3 w = r->transform()->TransformPoint(v);
            lowest = std::min(lowest, w.y);
            highest = std::max(highest, w.y);
            front = std::max(front, w.z);
        }
    }
}

TEST_F(HumanoidTest, ModelsStandOnTheirFeetAtTheirHeightFacingForward) {
    std::set<std::string> names;
    for (const HumanoidDesc& model : AllSpecs()) {
        SCOPED_TRACE(model.name);
        GameObject* m = BuildHumanoid(model);
        names.insert(m->name());
        EXPECT_EQ(m->name(), model.name);
        // The accepted ranges are 1.2 to 1.4 m for children and 1.59 to 1.85 m for adults.
        if (model.child) EXPECT_NEAR(model.height, 1.3f, 0.1f);
        else EXPECT_NEAR(model.height, 1.72f, 0.13f);

        float lowest, highest, front;
        PosedExtent(m, lowest, highest, front);
        // The model is never moved after building, so world y = 0 is its own ground level. The
        // soles must match it within 0.1 mm, while the highest vertex may miss the stated height
        // by 5 mm.
        EXPECT_NEAR(lowest, 0.0f, 1e-4f);
        EXPECT_NEAR(highest, model.height, 0.005f);
        Transform* top = m->transform()->FindDeep("HeadTop");
        Transform* face = m->transform()->FindDeep("Face");
        // A missing marker ends the test here, before the pointers are used below.
        ASSERT_TRUE(top && face);
        EXPECT_NEAR(top->position().y, model.height, 1e-4f);
        // The face looks along +z and is on the front of the head, well below the crown.
        EXPECT_GT(face->position().z, 0.08f);
        EXPECT_LT(face->position().y, model.height - 0.05f);
        // Sharing a parent keeps the face and crown markers fixed relative to each other when the
        // head moves.
        EXPECT_EQ(face->parent(), top->parent());
        EXPECT_GT(front, 0.1f);  // toes and nose point forward
    }
    // The set drops duplicates, so two models sharing a name would give a smaller count.
    EXPECT_EQ(names.size(), 9u);
}

TEST_F(HumanoidTest, BonesAreFoundByHumanBoneAndByName) {
    GameObject* m = BuildHumanoid(CoachModel(true));
    auto* a = m->GetComponentInChildren<Animator>();
    ASSERT_TRUE(a && a->isHuman());
    struct Case {
        B bone;
        const char* name;
    };
    // Bone and object names do not always agree: LeftLowerArm is the object Rig:LeftForeArm, so
    // both are listed.
    for (Case c : {Case{B::Hips, "Rig:Hips"}, Case{B::Chest, "Rig:Chest"}, Case{B::Neck, "Rig:Neck"},
                   Case{B::Head, "Rig:Head"}, Case{B::LeftLowerArm, "Rig:LeftForeArm"},
                   Case{B::RightUpperLeg, "Rig:RightUpperLeg"}, Case{B::LeftFoot, "Rig:LeftFoot"}}) {
        Transform* t = a->GetBoneTransform(c.bone);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->gameObject()->name(), c.name);
        // Comparing pointers also catches a second object with the same name that the search would
        // reach first.
        EXPECT_EQ(m->transform()->FindDeep(c.name), t);
    }
    EXPECT_EQ(a->GetBoneTransform(B::UpperChest), nullptr);  // the glance falls back to the chest

    // The forearm's +y runs down the arm: a point 0.22 m along it is at the wrist, where a watch sits.
    Transform* fore = a->GetBoneTransform(B::LeftLowerArm);
    const Vector3 wrist = fore->TransformPoint({0, 0.222f, 0});
    // The tolerance lets the point lie from 0.01 m below the hand bone to 0.07 m above it.
    EXPECT_NEAR(wrist.y, a->GetBoneTransform(B::LeftHand)->position().y + 0.03f, 0.04f);
    EXPECT_NEAR(wrist.x, fore->position().x, 1e-3f);
    // The head's frame is the model's: x right, y up, z forward.
    EXPECT_EQ(a->GetBoneTransform(B::Head)->rotation(), Quaternion::identity());
}

TEST_F(HumanoidTest, CitizensCarryTheNamedSlotsAndStates) {
    int withoutController = 0;
    for (const HumanoidDesc& model : CitizenModels()) {
        SCOPED_TRACE(model.name);
        GameObject* m = BuildHumanoid(model);
        std::vector<SkinnedMeshRenderer*> parts;
        m->GetComponentsInChildren<SkinnedMeshRenderer>(parts, true);
        ASSERT_EQ(parts.size(), 1u);
        const auto& slots = parts[0]->sharedMaterials();
        // The fixed indices 0 to 4 below depend on this count, so a mismatch must stop the test.
        ASSERT_EQ(slots.size(), 5u);
        EXPECT_EQ(parts[0]->sharedMesh()->subMeshCount(), 5);
        const std::string& n = model.tag;
        EXPECT_EQ(slots[0]->name(), "M_Skin_" + n);
        for (int i = 1; i <= 3; ++i) {
            // The empty first entry keeps the array index equal to the slot index, since slot 0 is
            // checked separately as skin.
            static const char* kCloth[] = {"", "M_Shirt_", "M_Pants_", "M_Shoes_"};
            EXPECT_EQ(slots[static_cast<size_t>(i)]->name(), kCloth[i] + n);
            EXPECT_TRUE(slots[static_cast<size_t>(i)]->HasProperty("_MainTex"));
            EXPECT_EQ(slots[static_cast<size_t>(i)]->renderQueue(), 2000);
        }
        EXPECT_NE(slots[4]->name().find("Hair"), std::string::npos);
        EXPECT_TRUE(slots[4]->HasProperty("_Color"));

        // The crowd reads the child flag and the voice from the lower-cased name ("Skid" would be a child).
        std::string low = model.name;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto has = [&](const char* w) { return low.find(w) != std::string::npos; };
        EXPECT_EQ(has("child") || has("kid"), model.child);
        // "boy" overrules every female marker, so a name holding both "boy" and "_f_" counts as
        // male.
        const bool femaleVoice = !has("boy") && (has("girl") || has("_f_") || has("female") || has("granny"));
        EXPECT_EQ(femaleVoice, model.female);

        auto* a = m->GetComponent<Animator>();
        ASSERT_TRUE(a && a->isHuman());
        // Models without a controller have no states to look up, so they are counted and skipped;
        // exactly two are expected.
        if (!a->runtimeAnimatorController()) {
            ++withoutController;
            continue;
        }
        for (const char* state : {"walk", "idle1", "idle2", "talk1", "talk2", "listen"})
            EXPECT_TRUE(a->HasState(0, Animator::StringToHash(state))) << state;
        // No frame has run yet, so idle1 must already be current straight after building.
        EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("idle1"));
    }
    EXPECT_EQ(withoutController, 2);
}

TEST_F(HumanoidTest, CoachesNameTheirGarmentsAndGlasses) {
    struct Case {
        bool female;
        std::vector<std::string> parts;
    };
    // Names are compared index by index, so the order in which the renderers are found matters as
    // well as the set.
    for (const Case& c : {Case{true, {"Sara_Body", "Sara_Hair", "Sara_Cloth", "Sara_Sneakers", "Sara_Socks"}},
                          Case{false, {"Adam_Body", "Adam_Hair", "Adam_Top", "Adam_Shorts", "Adam_Sneakers"}}}) {
        GameObject* m = BuildHumanoid(CoachModel(c.female));
        std::vector<SkinnedMeshRenderer*> parts;
        m->GetComponentsInChildren<SkinnedMeshRenderer>(parts, true);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i]->gameObject()->name(), c.parts[i]);
            EXPECT_TRUE(parts[i]->sharedMaterial());
            EXPECT_GT(parts[i]->sharedMesh()->vertexCount(), 0);
        }
        Transform* glasses = m->transform()->FindDeep("Eyewear");
        ASSERT_TRUE(glasses);
        // Hanging from the head bone makes the glasses follow head movement without being skinned.
        EXPECT_EQ(glasses->parent()->gameObject()->name(), "Rig:Head");
        auto* a = m->GetComponent<Animator>();
        for (const char* state : {"idle", "walk", "run", "cheer"})
            EXPECT_TRUE(a->HasState(0, Animator::StringToHash(state))) << state;
    }
}

TEST_F(HumanoidTest, AnimationMovesTheSkinnedBodyOnBothPaths) {
    std::vector<HumanoidDesc> specs = CitizenModels();
    GameObject* walker = BuildHumanoid(specs[0]);     // with a controller
    GameObject* mixed = BuildHumanoid(specs[1]);      // without one: a hand-driven mixer
    // The shift is along x only, so it cannot affect the z distances measured below.
    mixed->transform()->SetPosition({3, 0, 0});
    walker->GetComponent<Animator>()->Play("walk");

    Animator* ma = mixed->GetComponent<Animator>();
    // With a controller present, this model would no longer test the path driven by the mixer
    // alone.
    ASSERT_EQ(ma->runtimeAnimatorController(), nullptr);
    PlayableGraph graph = PlayableGraph::Create("QuestPedestrian_" + mixed->name());
    auto mixer = AnimationMixerPlayable::Create(graph, 3);
    AnimationPlayableOutput::Create(graph, "Animation", ma).SetSourcePlayable(mixer);
    graph.Connect(AnimationClipPlayable::Create(graph, ProceduralClip(ProceduralMotion::Idle)), 0, mixer, 0);
    graph.Connect(AnimationClipPlayable::Create(graph, ProceduralClip(ProceduralMotion::Walk)), 0, mixer, 1);
    // Input 1 is the walk clip. Idle sits on input 0 and input 2 is left unconnected, so the
    // weight set here is what brings in the walk.
    mixer.SetInputWeight(1, 1.0f);
    graph.Play();

    struct Watch {
        GameObject* model;
        Transform* foot;
        float startZ, front0;
    };
    std::vector<Watch> watches;
    // Foot and front positions are recorded before any frames run, so the later differences
    // measure only what those frames changed.
    for (GameObject* m : {walker, mixed}) {
        Transform* foot = m->GetComponent<Animator>()->GetBoneTransform(B::LeftFoot);
        float low, high, front;
        PosedExtent(m, low, high, front);
        watches.push_back({m, foot, foot->position().z, front});
    }
    Frames(25);  // a quarter of the citizens' stroll (0.35 of the walk): the left foot swings forward
    for (const Watch& w : watches) {
        SCOPED_TRACE(w.model->name());
        EXPECT_GT(w.foot->position().z - w.startZ, 0.12f);  // the stroll takes shorter steps than the walk
        float low, high, front;
        PosedExtent(w.model, low, high, front);
        // The front is the largest z of any baked vertex, so it grows only if the mesh itself
        // deforms or moves, not merely the foot bone.
        EXPECT_GT(front - w.front0, 0.15f);  // the skin follows the bones
    }

    // Culling: with every renderer switched off the model stands still.
    walker->GetComponent<Animator>()->SetCullingMode(AnimatorCullingMode::CullCompletely);
    // Switching off the first renderer found is enough, because a citizen has just one skinned
    // part.
    walker->GetComponentInChildren<SkinnedMeshRenderer>()->SetEnabled(false);
    Transform* foot = walker->GetComponent<Animator>()->GetBoneTransform(B::LeftFoot);
    const Vector3 held = foot->position();
    Frames(10);
    // The comparison is exact: even a tiny step of the walk during the ten frames would fail it.
    EXPECT_EQ(foot->position(), held);
}

} // namespace
} // namespace jv
