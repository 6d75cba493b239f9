// The rig's tracked hands: a skinned hand built on the skeleton's bones once they exist, that follows them and
// shows only while the hand is tracked; and the band model's face.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/math/Bounds.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "platform/xr/XRHandMeshRenderer.h"
#include "support/EngineFixture.h"
#include "world/rig/BandModel.h"
#include "world/rig/PlayerRig.h"
#include "world/rig/TrackedHandMesh.h"

namespace jv {
namespace {

class TrackedHandTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        BuildPlayerRig(Vector3::zero(), 0.0f, 0);
        left = GameObject::Find(PlayerRigNames::LeftTrackedHand);
        right = GameObject::Find(PlayerRigNames::RightTrackedHand);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
    }
    static SkinnedMeshRenderer* Skin(GameObject* hand) { return hand->GetComponent<SkinnedMeshRenderer>(); }

    // The hand as drawn now, in the hand object's space: the lowest y and the farthest z of its vertices.
    static std::pair<float, float> LowestAndFarthest(GameObject* hand) {
        Mesh baked;
        Skin(hand)->BakeMesh(baked);
        float low = 1e9f, far = -1e9f;
        for (const Vector3& v : baked.vertices()) low = std::min(low, v.y), far = std::max(far, v.z);
        return {low, far};
    }

    GameObject* left = nullptr;
    GameObject* right = nullptr;
};

TEST_F(TrackedHandTest, EachHandHasTwoSlotsAndTheVendorsHandMesh) {
    for (GameObject* hand : {left, right}) {
        SkinnedMeshRenderer* skin = Skin(hand);
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->materialCount(), 2);
        EXPECT_EQ(skin->sharedMaterials()[TrackedHandMesh::kPalmSlot]->name(), "M_HandPalm");
        EXPECT_EQ(skin->sharedMaterials()[TrackedHandMesh::kFingerSlot]->name(), "M_HandFingers");
        auto* vendor = hand->GetComponent<XRHandMeshRenderer>();
        ASSERT_NE(vendor, nullptr);
        EXPECT_EQ(vendor->handType, hand->GetComponent<XRHand>()->handType);
        ASSERT_NE(vendor->GetMaterialField(XRHandMeshRenderer::kSystemGestureField), nullptr);
    }
    EXPECT_EQ(left->GetComponent<XRHand>()->handType, Handedness::Left);
    EXPECT_EQ(right->GetComponent<XRHand>()->handType, Handedness::Right);
}

TEST_F(TrackedHandTest, TheHandIsBuiltOnItsBonesAndShownOnlyWhileTracked) {
    Frames(3);
    // Untracked from the start: the skeleton has no bones yet, and nothing is drawn.
    for (GameObject* hand : {left, right}) {
        EXPECT_FALSE(hand->GetComponent<TrackedHandMesh>()->built());
        EXPECT_FALSE(Skin(hand)->ShouldDraw());
    }

    Headset().SetHandTracked(Handedness::Left, true);
    Frames(2);
    SkinnedMeshRenderer* skin = Skin(left);
    ASSERT_TRUE(left->GetComponent<TrackedHandMesh>()->built());
    EXPECT_TRUE(skin->ShouldDraw());
    EXPECT_FALSE(Skin(right)->ShouldDraw()) << "the right hand is not tracked";
    const auto* skeleton = left->GetComponent<XRHandSkeleton>();
    ASSERT_EQ(skin->bones().size(), skeleton->bones().size());
    for (size_t i = 0; i < skin->bones().size(); ++i) EXPECT_EQ(skin->bones()[i].get(), skeleton->bones()[i].transform.get());
    const Mesh* mesh = skin->sharedMesh();
    ASSERT_EQ(mesh->subMeshCount(), 2);
    // The palm spans the four knuckles, from behind the wrist joint to the fingers' roots 9 cm ahead.
    Bounds palm(mesh->vertices()[mesh->GetTriangles(TrackedHandMesh::kPalmSlot).at(0)], Vector3::zero());
    for (int i : mesh->GetTriangles(TrackedHandMesh::kPalmSlot)) palm.Encapsulate(mesh->vertices()[i]);
    EXPECT_NEAR(palm.min().z, -0.015f, 0.002f);
    EXPECT_NEAR(palm.max().z, 0.09f, 0.002f);
    EXPECT_GT(palm.size().x, 0.06f);
    // Five fingers of three joints, the thumb's metacarpal and the pinky's: 17 boxes of 12 triangles.
    EXPECT_EQ(mesh->GetTriangles(TrackedHandMesh::kFingerSlot).size(), 17u * 12u * 3u);

    // In the pose it was built in, the skinned hand is the mesh itself.
    Mesh baked;
    skin->BakeMesh(baked);
    ASSERT_EQ(baked.vertexCount(), mesh->vertexCount());
    float worst = 0.0f;
    for (int i = 0; i < mesh->vertexCount(); ++i)
        worst = std::max(worst, Vector3::Distance(baked.vertices()[i], mesh->vertices()[i]));
    EXPECT_LT(worst, 1e-4f);
    // A flat hand: nothing lower than the thumb's root 1 cm under the wrist, the middle fingertip about 17 cm
    // ahead of it.
    auto [low, far] = LowestAndFarthest(left);
    EXPECT_GT(low, -0.02f);
    EXPECT_NEAR(far, 0.175f, 0.01f);

    // The index finger bends down at its knuckle: its joints follow.
    Headset().SetBonePose(Handedness::Left, HandBone::Index1, {0.025f, 0.0f, 0.09f}, Quaternion::Euler(90.0f, 0.0f, 0.0f));
    Frames(1);
    std::tie(low, far) = LowestAndFarthest(left);
    EXPECT_LT(low, -0.07f);

    Headset().SetHandTracked(Handedness::Left, false);
    Frames(1);
    EXPECT_FALSE(skin->ShouldDraw());
    Headset().SetHandTracked(Handedness::Left, true);
    Frames(1);
    EXPECT_TRUE(skin->ShouldDraw());
}

TEST_F(TrackedHandTest, TheBandModelHasAFaceOfFiveEmptyTexts) {
    GameObject* band = GameObject::Find(PlayerRigNames::Band);
    ASSERT_NE(band, nullptr);
    const BandFace face = FindBandFace(band);
    ASSERT_TRUE(face.complete());
    for (Text* t : {face.minute, face.hour, face.date, face.steps, face.pulse}) {
        EXPECT_TRUE(t->text().empty());
        EXPECT_NE(t->GetComponentInParent<Canvas>(), nullptr);
    }
    // Missing one of them, the face is not complete.
    Object::DestroyImmediate(face.date->gameObject());
    EXPECT_FALSE(FindBandFace(band).complete());
    EXPECT_FALSE(FindBandFace(nullptr).complete());
}

} // namespace
} // namespace jv
