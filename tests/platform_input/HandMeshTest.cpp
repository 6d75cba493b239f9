/*
 * Checks that a tracked hand's mesh shows the gesture material in all its slots while the system
 * gesture lasts, and gets its own materials back afterwards. The simulated headset sets tracking
 * and gesture state, a frame lets XRHandMeshRenderer react, and Slots() reads the result from the
 * SkinnedMeshRenderer beside it. State changes need that frame in between to become visible.
 */
#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "platform/xr/XRHandMeshRenderer.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

constexpr auto R = Handedness::Right;

class HandMeshTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* go = GameObject::Create("RightHand");
        skin = go->AddComponent<SkinnedMeshRenderer>();
        hand = go->AddComponent<XRHandMeshRenderer>(R);
        skinA = Material::Create(Shader::Standard(), "skinA");
        skinB = Material::Create(Shader::Standard(), "skinB");
        gesture = Material::Create(Shader::Standard(), "gesture");
        // Two different materials, so that restoring them in the wrong order or filling both slots
        // with one would show.
        skin->SetSharedMaterials({skinA, skinB});
        Headset().SetHandTracked(R, true);
    }
    std::vector<Material*> Slots() const {
        std::vector<Material*> out;
        for (const auto& m : skin->sharedMaterials()) out.push_back(m.get());
        return out;
    }
    SkinnedMeshRenderer* skin = nullptr;
    XRHandMeshRenderer* hand = nullptr;
    Material *skinA = nullptr, *skinB = nullptr, *gesture = nullptr;
};

TEST_F(HandMeshTest, TheGestureMaterialShowsOnEverySlotOnlyDuringTheGesture) {
    ASSERT_TRUE(hand->SetMaterialField(XRHandMeshRenderer::kSystemGestureField, gesture));
    EXPECT_EQ(hand->systemGestureMaterial(), gesture);
    EXPECT_FALSE(hand->SetMaterialField("_noSuchField", gesture));
    EXPECT_EQ(hand->GetMaterialField("_noSuchField"), nullptr);

    Frames(1);
    EXPECT_EQ(Slots(), (std::vector<Material*>{skinA, skinB}));
    Headset().SetSystemGesture(R, true);
    Frames(1);
    EXPECT_EQ(Slots(), (std::vector<Material*>{gesture, gesture}));
    // The gesture is held for further frames because the saved slots must survive them. Saving
    // again each frame would store the gesture material as the hand's own.
    Frames(2);
    Headset().SetSystemGesture(R, false);
    Frames(1);
    EXPECT_EQ(Slots(), (std::vector<Material*>{skinA, skinB}));

    // A gesture material swapped for the hand's own mid-gesture shows at once and the slots still come back.
    Headset().SetSystemGesture(R, true);
    Frames(1);
    hand->SetSystemGestureMaterial(skinB);
    Frames(1);
    EXPECT_EQ(Slots(), (std::vector<Material*>{skinB, skinB}));
    // The gesture itself is still switched on here; only tracking is lost.
    Headset().SetHandTracked(R, false);
    Frames(1);
    EXPECT_EQ(Slots(), (std::vector<Material*>{skinA, skinB})) << "losing the hand ends the gesture";
}

TEST_F(HandMeshTest, SlotsSetByOthersDuringTheGestureAreKept) {
    hand->SetSystemGestureMaterial(gesture);
    Headset().SetSystemGesture(R, true);
    Frames(1);
    // No frame runs between this change and the end of the gesture, so the renderer meets both at
    // once. It must notice that the slots are no longer the ones it set and leave them, instead of
    // putting back skinA and skinB.
    skin->SetSharedMaterials({skinB});
    Headset().SetSystemGesture(R, false);
    Frames(1);
    EXPECT_EQ(Slots(), (std::vector<Material*>{skinB}));
}

} // namespace
} // namespace jv
