// The game's materials on the tracked hands: the manager's setup, the override's start and recheck, and the
// debugger's diagnosis, with scripted hand objects (a two-slot skinned mesh and the hand-mesh component).
#include <gtest/gtest.h>

#include "platform/text/Log.h"
#include "support/EngineFixture.h"
#include "wrist/XRHandMaterials.h"

namespace jv::test {
namespace {

// The two materials belong to the engine that was running when they were made, so a test that
// replaces the engine has to make them again. Hands are plain objects with scripted components; no
// headset tracking is involved.
class HandMaterialsTest : public EngineTest {
protected:
    Material* NewMaterial(const char* name) { return Material::Create(Shader::Standard(), name); }
    // A hand with two slots (its own skin and a nail material) and, optionally, the hand-mesh component.
    GameObject* MakeHand(const char* name, bool withMesh = true, bool withVendor = true) {
        GameObject* go = GameObject::Create(name);
        if (withMesh) {
            auto* r = go->AddComponent<SkinnedMeshRenderer>();
            // Two different materials, so a test can tell whether the second slot was replaced or
            // left alone.
            r->SetSharedMaterials({Ref<Material>(NewMaterial("Skin")), Ref<Material>(NewMaterial("Nails"))});
        }
        if (withVendor) go->AddComponent<XRHandMeshRenderer>();
        return go;
    }
    // The settings are written after AddComponent but before any frame runs, and the manager acts
    // on them after its delay of about a second.
    XRHandsPersistentManager* MakeManager(bool allSlots, bool gestures) {
        auto* m = GameObject::Create("HandsManager")->AddComponent<XRHandsPersistentManager>();
        m->leftHandMaterial = Ref<Material>(left);
        m->rightHandMaterial = Ref<Material>(right);
        m->replaceAllMaterialSlots = allSlots;
        m->fixOVRGestureMaterials = gestures;
        return m;
    }
    // Returns the material pointers themselves, so comparisons are by identity and not by name.
    // The hand must have a skinned mesh renderer: the result of GetComponent is used without a
    // check.
    static std::vector<Material*> Slots(GameObject* hand) {
        std::vector<Material*> out;
        for (const auto& m : hand->GetComponent<SkinnedMeshRenderer>()->sharedMaterials()) out.push_back(m.get());
        return out;
    }
    void SetUp() override {
        EngineTest::SetUp();
        left = NewMaterial("M_HandLeft");
        right = NewMaterial("M_HandRight");
    }
    Material* left = nullptr;
    Material* right = nullptr;
};

TEST_F(HandMaterialsTest, SetupPutsTheMaterialsOnBothHands) {
    // All four combinations, because the two settings are independent: one decides how many slots
    // are replaced, the other whether the gesture material follows.
    const struct {
        bool allSlots, gestures;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "all slots " << c.allSlots << ", gestures " << c.gestures);
        // The old engine is destroyed before the next is made, so there are never two at once and
        // the last case's hands can't be found by name. The materials from SetUp went with it and
        // are made again below.
        engine.reset();
        engine = std::make_unique<Engine>();
        left = NewMaterial("M_HandLeft");
        right = NewMaterial("M_HandRight");
        LogCapture log;
        GameObject* l = MakeHand(XRHandsPersistentManager::kLeftHandName);
        GameObject* r = MakeHand(XRHandsPersistentManager::kRightHandName);
        // Remembered before the manager runs, as this is what the second slot must still hold when
        // only the first is replaced.
        Material* nails = Slots(l)[1];
        MakeManager(c.allSlots, c.gestures);
        // 0.9 s is still short of the delay, and the 0.3 s that follow make 1.2 s, which is past
        // it.
        Seconds(0.9f);
        EXPECT_EQ(Slots(l)[0]->name(), "Skin") << "not before the delay";
        Seconds(0.3f);
        EXPECT_EQ(Slots(l), (std::vector<Material*>{left, c.allSlots ? left : nails}));
        EXPECT_EQ(Slots(r)[0], right);
        // With the gesture setting off the vendor component's material stays null, as MakeHand
        // left it.
        EXPECT_EQ(l->GetComponent<XRHandMeshRenderer>()->systemGestureMaterial(), c.gestures ? left : nullptr);
        EXPECT_EQ(r->GetComponent<XRHandMeshRenderer>()->systemGestureMaterial(), c.gestures ? right : nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS MANAGER] Setup completato per entrambe le mani"));
        EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS MANAGER] Materiale applicato alla mano LEFT: M_HandLeft"));
        EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS MANAGER] Script override aggiunto alla mano RIGHT"));
        EXPECT_EQ(log.Contains(LogLevel::Info, "[XR HANDS MANAGER] System Gesture Material aggiornato per mano LEFT"),
                  c.gestures);
        EXPECT_EQ(log.Contains(LogLevel::Info, "[XR HANDS MANAGER] Public System Gesture Material aggiornato per mano RIGHT"),
                  c.gestures);
        // The added override took the manager's settings, applied once more when it started, and stopped.
        auto* o = l->GetComponent<XRHandMaterialOverride>();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->handMaterial.get(), left);
        EXPECT_EQ(o->replaceAllSlots, c.allSlots);
        EXPECT_EQ(o->fixOVRGestures, c.gestures);
        // The manager turns the repeated check off, so the override applies once at its start and
        // then disables itself.
        EXPECT_FALSE(o->overrideEveryFrame);
        EXPECT_FALSE(o->enabled());
        // The list holds one entry per slot the override wrote: two for all slots, one for the
        // first slot alone.
        EXPECT_EQ(o->lastAppliedMaterials.size(), c.allSlots ? 2u : 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Info, std::string("[HAND OVERRIDE] Setup completato per ") +
                                                     XRHandsPersistentManager::kLeftHandName +
                                                     " - Update disabilitato per performance"));
    }
}

TEST_F(HandMaterialsTest, ASecondSetupAddsNoOverrideAndAMissingHandOnlyWarns) {
    LogCapture log;
    // Only the right hand exists under the name the manager looks for, so the left side has to
    // warn without stopping the right side's setup.
    GameObject* r = MakeHand(XRHandsPersistentManager::kRightHandName);
    MakeHand("Left Hand Tracking"); // another name: not touched
    auto* m = MakeManager(true, true);
    Seconds(1.2f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[XR HANDS MANAGER] Mano LEFT o materiale mancante!"));
    EXPECT_EQ(Slots(r)[1], right);
    // Puts a foreign material on the hand, so the check after the second setup proves a new
    // application and not what was left from the first.
    r->GetComponent<SkinnedMeshRenderer>()->SetSharedMaterial(NewMaterial("Other"));
    m->SetupHandsNow();
    Seconds(1.2f);
    EXPECT_EQ(Slots(r)[0], right);
    std::vector<XRHandMaterialOverride*> overrides;
    r->GetComponents(overrides);
    // The second setup finds the override added by the first and keeps it, instead of stacking
    // another on the hand.
    EXPECT_EQ(overrides.size(), 1u);
    EXPECT_EQ(Slots(GameObject::Find("Left Hand Tracking"))[0]->name(), "Skin");
    // A missing material is the same warning.
    m->rightHandMaterial = {};
    // Cleared so that the warning checked below can come only from the setup that follows.
    log.Clear();
    m->SetupHandsNow();
    Seconds(1.2f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[XR HANDS MANAGER] Mano RIGHT o materiale mancante!"));
}

TEST_F(HandMaterialsTest, HandWithoutAMeshStillGetsItsGestureMaterialAndOverride) {
    LogCapture log;
    // Without a renderer there are no slots to fill, but the gesture material lives on the vendor
    // component and is still set.
    GameObject* l = MakeHand(XRHandsPersistentManager::kLeftHandName, false);
    MakeHand(XRHandsPersistentManager::kRightHandName);
    MakeManager(true, true);
    Seconds(1.2f);
    EXPECT_EQ(l->GetComponent<XRHandMeshRenderer>()->systemGestureMaterial(), left);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS MANAGER] Materiale applicato alla mano LEFT: M_HandLeft"));
    auto* o = l->GetComponent<XRHandMaterialOverride>();
    ASSERT_NE(o, nullptr);
    // The override switches itself off after it has applied its material. Here it had no renderer
    // to apply to, so it stays enabled.
    EXPECT_TRUE(o->enabled()) << "nothing to apply at its start";
}

TEST_F(HandMaterialsTest, OverrideRechecksOnlyWhenAskedAndWhenSlotsDiffer) {
    const struct {
        const char* what;
        bool everyFrame, allSlots, slotChanged;
        // Counted from what is visible: a changed slot that holds the hand's material again after
        // the recheck counts as a second application, anything else as the one at the start.
        int applications; // at start and at the recheck 2 s later
    } cases[] = {
        {"updates off after start", false, true, true, 1},
        {"the recheck finds a changed slot", true, true, true, 2},
        {"the recheck finds the slots as applied", true, true, false, 1},
        {"first slot only on a two-slot mesh", true, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* hand = MakeHand("Hand");
        auto* o = hand->AddComponent<XRHandMaterialOverride>();
        o->handMaterial = Ref<Material>(left);
        o->overrideEveryFrame = c.everyFrame;
        o->replaceAllSlots = c.allSlots;
        // One frame for the override's start, which applies at once without the manager's delay.
        Frames(1);
        EXPECT_EQ(Slots(hand)[0], left);
        Material* gesture = NewMaterial("Gesture");
        if (c.slotChanged) hand->GetComponent<SkinnedMeshRenderer>()->SetSharedMaterial(gesture);
        // 1.5 s is inside the 2 s interval; the 0.6 s further down bring it to 2.1 s, just past
        // the recheck.
        Seconds(1.5f);
        EXPECT_EQ(Slots(hand)[0], c.slotChanged ? gesture : left) << "not before the interval";
        // Copied before the recheck, to show that a recheck that finds nothing changed leaves the
        // list at the same length.
        const std::vector<Ref<Material>> kept = o->lastAppliedMaterials;
        Seconds(0.6f);
        const bool again = Slots(hand)[0] == left && c.slotChanged;
        EXPECT_EQ(again ? 2 : 1, c.applications);
        if (!c.slotChanged) EXPECT_EQ(o->lastAppliedMaterials.size(), kept.size());
        Object::Destroy(hand);
        Frames(1);
    }
    // The count differs at every recheck, so the first-slot override applies at every interval.
    GameObject* hand = MakeHand("Hand");
    auto* o = hand->AddComponent<XRHandMaterialOverride>();
    o->handMaterial = Ref<Material>(left);
    o->overrideEveryFrame = true;
    o->replaceAllSlots = false;
    Frames(1);
    // One remembered entry against two slots is a mismatch every time. Each round puts a new
    // material in the slot and runs 2.05 s, just over one interval, so every pass needs its own
    // application.
    for (int i = 0; i < 3; ++i) {
        Material* gesture = NewMaterial("Gesture");
        hand->GetComponent<SkinnedMeshRenderer>()->SetSharedMaterial(gesture);
        Seconds(2.05f);
        EXPECT_EQ(Slots(hand)[0], left) << i;
    }
}

TEST_F(HandMaterialsTest, DebuggerNamesTheHandsAndFixesThem) {
    LogCapture log;
    GameObject* a = MakeHand("Right Hand");
    GameObject* b = MakeHand("LeftHand");
    // No materials at all, which makes the debugger report this hand as an error. The fix then has
    // to give it a first slot, not just replace one.
    b->GetComponent<SkinnedMeshRenderer>()->SetSharedMaterials({});
    auto* d = GameObject::Create("Debugger")->AddComponent<XRHandsTextureDebugger>();
    d->leftHandMaterial = Ref<Material>(left);
    d->rightHandMaterial = Ref<Material>(right);
    // Past the debugger's own delay before it looks for hands. These names differ from the
    // manager's, so the search goes by parts of a name, not by one fixed name.
    Seconds(1.1f);
    ASSERT_EQ(d->handRenderers.size(), 2u);
    EXPECT_EQ(d->handRenderers[0]->gameObject(), a); // "Right Hand" comes before "LeftHand"
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS DEBUG] Iniziando diagnostica texture..."));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS DEBUG] Trovato: LeftHand"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS DEBUG] Right Hand materiale: Skin"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS DEBUG] Shader: Standard"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[XR HANDS DEBUG] ERRORE: LeftHand senza materiale!"));
    EXPECT_EQ(Slots(a)[0], right);
    EXPECT_EQ(Slots(b)[0], left);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[XR HANDS DEBUG] Applicato M_HandLeft a LeftHand"));
    // No hands: only the first line.
    Object::Destroy(a);
    Object::Destroy(b);
    log.Clear();
    d->ForceDiagnose();
    Seconds(1.1f);
    // The single entry is the line that announces the diagnosis; with no renderers there is
    // nothing to list and nothing to fix.
    EXPECT_EQ(log.entries().size(), 1u);
}

} // namespace
} // namespace jv::test
