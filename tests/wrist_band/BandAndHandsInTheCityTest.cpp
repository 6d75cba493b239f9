// The band model's face controller on a built band model, and what the city puts on the rig: the hands dressed
// in the city's materials shortly after the start, and the band's face switched off by the watch.
#include <gtest/gtest.h>

#include <vector>

#include "menus/RunScreens.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/text/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/xr/XRHandMeshRenderer.h"
#include "support/EngineFixture.h"
#include "world/city/CityScene.h"
#include "world/rig/BandModel.h"
#include "world/rig/PlayerRig.h"
#include "wrist/SmartbandController.h"
#include "wrist/SmartbandStatsSync.h"
#include "wrist/XRHandMaterials.h"

namespace jv::test {
namespace {

using TT = smartband_controller::TIME_TYPE;

class BandFaceTest : public EngineTest {};

TEST_F(BandFaceTest, AFaceControllerIsWiredToTheModelsTextsBeforeItStarts) {
    LogCapture log;
    GameObject* band = BuildBandModel("Band", nullptr, Vector3::zero());
    smartband_controller* c = AddFaceController(band, TT::CUSTOM);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->enabled());
    EXPECT_TRUE(band->activeSelf());
    EXPECT_EQ(c->time_type, TT::CUSTOM);
    EXPECT_FALSE(log.ContainsAny("ERROR_1")) << "the controller started before its texts were set";
    const BandFace face = FindBandFace(band);
    EXPECT_EQ(c->steps_text.get(), face.steps);
    EXPECT_EQ(c->pulse_text.get(), face.pulse);
    EXPECT_EQ(face.steps->text(), "00000");
    EXPECT_EQ(face.pulse->text(), "050");
    EXPECT_EQ(face.hour->text(), "00");
    EXPECT_EQ(face.minute->text(), "01");
    EXPECT_EQ(face.date->text(), "01.01.00");
    c->Add_Step();
    EXPECT_EQ(face.steps->text(), "00001");

    // A model without a complete face gets none, and an inactive one stays inactive.
    GameObject* bare = BuildBandModel("Bare", nullptr, Vector3::zero());
    bare->SetActive(false);
    Object::DestroyImmediate(FindBandFace(bare).pulse->gameObject());
    EXPECT_EQ(AddFaceController(bare), nullptr);
    EXPECT_EQ(bare->GetComponent<smartband_controller>(), nullptr);
    GameObject* off = BuildBandModel("Off", nullptr, Vector3::zero());
    off->SetActive(false);
    ASSERT_NE(AddFaceController(off), nullptr);
    EXPECT_FALSE(off->activeSelf());
}

// The city of 2 x 2 blocks with its rig, its watch and the hand materials manager.
class HandsInTheCityTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RunScreens::AutoBoot = false;
        city::CityParams p;
        p.blocksX = p.blocksZ = 2;
        CityScene::SetParams(p);
        engine->Start("City");
    }
    void TearDown() override {
        RunScreens::AutoBoot = true;
        EngineTest::TearDown();
    }
    static std::vector<std::string> Slots(const char* hand) {
        std::vector<std::string> names;
        for (const auto& m : GameObject::Find(hand)->GetComponent<SkinnedMeshRenderer>()->sharedMaterials())
            names.push_back(m ? m->name() : "");
        return names;
    }
};

TEST_F(HandsInTheCityTest, TheHandsWearTheCitysMaterialsAndTheOverridesStop) {
    LogCapture log;
    using S = std::vector<std::string>;
    auto* manager = FindObjectOfType<XRHandsPersistentManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->leftHandMaterial && manager->rightHandMaterial);
    EXPECT_NE(manager->leftHandMaterial.get(), manager->rightHandMaterial.get());
    Seconds(0.3f);
    EXPECT_EQ(Slots(PlayerRigNames::LeftTrackedHand), (S{"M_HandPalm", "M_HandFingers"}));
    Seconds(0.4f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS MANAGER] Setup completato per entrambe le mani"));
    const std::string l = manager->leftHandMaterial->name(), r = manager->rightHandMaterial->name();
    EXPECT_EQ(Slots(PlayerRigNames::LeftTrackedHand), (S{l, l}));
    EXPECT_EQ(Slots(PlayerRigNames::RightTrackedHand), (S{r, r}));
    for (const char* hand : {PlayerRigNames::LeftTrackedHand, PlayerRigNames::RightTrackedHand}) {
        std::vector<XRHandMaterialOverride*> overrides;
        GameObject::Find(hand)->GetComponents(overrides);
        ASSERT_EQ(overrides.size(), 1u) << hand;
        EXPECT_FALSE(overrides[0]->enabled()) << hand << ": the override keeps running every frame";
        // The vendor's gesture material is the hand's material too.
        EXPECT_EQ(GameObject::Find(hand)->GetComponent<XRHandMeshRenderer>()->systemGestureMaterial(),
                  overrides[0]->handMaterial.get());
    }
}

TEST_F(HandsInTheCityTest, TheWatchSwitchesTheBandsOwnFaceOff) {
    GameObject* band = GameObject::FindWithTag("Player")->transform()->FindDeep(PlayerRigNames::Band)->gameObject();
    auto* face = band->GetComponent<smartband_controller>();
    ASSERT_NE(face, nullptr);
    // The watch took this band: the face controller marked it.
    EXPECT_EQ(SmartbandStatsSync::Instance()->gameObject(), band);
    EXPECT_FALSE(face->enabled());
    EXPECT_FALSE(band->transform()->Find(BandModelNames::Face)->gameObject()->GetComponent<Canvas>()->enabled());
    // Its counters stopped with it: a step written now stays, the pulse does not fall.
    const std::string clock = face->minute_text->text();
    face->pulse_counter = 90;
    Seconds(2.5f);
    EXPECT_EQ(face->pulse_counter, 90);
    EXPECT_EQ(face->minute_text->text(), clock);
}

} // namespace
} // namespace jv::test
