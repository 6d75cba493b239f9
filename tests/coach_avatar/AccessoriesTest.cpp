// The coach's accessory set: the roll, the six materials, the parts under the right bones, clearing and
// re-dressing, models without a head bone, the names of the set, and the coach wearing its rolled set.
#include <deque>
#include <functional>
#include <set>

#include "coach_avatar/AccessoryFixture.h"
#include "coach_avatar/CoachFixture.h"
#include "core/Loc.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Random.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/Prefs.h"
#include "world/humanoid/Humanoid.h"

namespace jv::test {
namespace {

using CFA = CoachFitnessAccessories;
using H = CFA::HeadgearType;
using E = CFA::EyewearType;
using X = CFA::ExtraGearType;

// Follows the coach's accessories from the random roll to the finished parts on the model.
// ScriptedDraws stands in for the random source, so a roll can be traced draw by draw. The fixture
// dresses a synthetic model with a chosen set, and the tests read back names, parents, positions
// and materials, along with the meshes and contours kept in CFA::Cache(). Two things carry over
// between dressings in a test: that cache and the materials list, to which a dressing appends. The
// last test does the same with a real coach that rolls its own set.
class ScriptedDraws final : public CFA::Draws {
public:
    // The lens value is fixed and apart from the script; units holds the other draws in the order
    // they are handed out.
    ScriptedDraws(int lens, std::deque<float> units) : lens_(lens), units_(std::move(units)) {}
    int LensVariant() override {
        ++drawn;
        return lens_;
    }
    float Unit() override {
        ++drawn;
        // A roll that asks for too much fails the test here instead of reading from an empty
        // queue. The 0 returned lets the roll run on to its end.
        if (units_.empty()) {
            ADD_FAILURE() << "more draws than scripted";
            return 0.0f;
        }
        const float u = units_.front();
        units_.pop_front();
        return u;
    }
    // Counts lens draws and unit draws together, including those beyond the script's end.
    int drawn = 0;

private:
    int lens_;
    std::deque<float> units_;
};

// The top, bottom and shoe colours all differ, so a material that takes the wrong one shows up.
const CoachOutfitStyle kOutfit("Test", Color(0.9f, 0.1f, 0.2f, 1.0f), Color(0.1f, 0.2f, 0.8f, 1.0f),
                               Color(1.0f, 1.0f, 0.0f, 1.0f));
const CoachShoeStyle kShoe("Test", Color(0.5f, 0.5f, 0.0f, 1.0f));

class AccessoriesTest : public AccessoryTest {
protected:
    // A model with a bit of head and hair round the cap's plane.
    void MakeFittedModel(bool withHead = true) {
        MakeModel(withHead);
        if (!withHead) return;
        std::vector<Vector3> hair;
        // 48 points 7.5 degrees apart close the full circle. They start at 3.75, so they lie
        // halfway between the multiples of 7.5: 3.75, 11.25 and so on up to 356.25.
        for (int k = 0; k < 48; ++k) {
            const float a = (static_cast<float>(k) * 7.5f + 3.75f) * Mathf::Deg2Rad;
            // An ellipse level with the cap at y 0.137 and centred on its z of 0.018, 0.095 to the
            // sides and 0.12 to front and back. The foremost point reaches 0.12 x cos 3.75 =
            // 0.1197 from the centre.
            hair.push_back({std::sin(a) * 0.095f, 0.137f, 0.018f + std::cos(a) * 0.12f});
        }
        AddPart("Synth_Hair", hair);
    }
    // Appends to materials without clearing it, so a test that dresses twice finds the second
    // set's materials from index 6 on.
    void Dress(const CFA::AccessoryLoadout& set, bool female = true) {
        CFA::ApplyAccessoriesToCoach(root, female, set, kOutfit, kShoe, materials);
    }
    Transform* Node(const char* name) const { return root->transform()->FindDeep(name); }
    std::vector<Ref<Material>> materials;
};

// A roll draws the lens first, then for headgear, eyewear and extra gear a chance and, on a hit, a
// kind. A hit needs a draw below the chance. Three misses make 1 + 3 = 4 draws, three hits 1 + 6 =
// 7. The Sara 0.449 row goes: lens, 0.0 hits, 0.449 picks the hairband, 1.0 misses, 1.0 misses,
// which is 5 draws.
TEST_F(AccessoriesTest, RollFollowsItsDraws) {
    struct Case {
        const char* what;
        bool female;
        float chance;
        std::deque<float> units;
        H headgear;
        E eyewear;
        X extra;
        int draws;
    };
    // The kinds are tried on both sides of their limits. Sara gets a hairband below 0.45, a cap
    // below 0.75 and a visor from there; Adam a cap below 0.65, else a visor. Eyewear and extra
    // gear split at 0.5.
    const Case cases[] = {
        {"chance 0: three misses", true, 0.0f, {0.0f, 0.0f, 0.0f}, H::None, E::None, X::None, 4},
        {"chance 1: everything", true, 1.0f, {0.999f, 0.0f, 0.999f, 0.0f, 0.999f, 0.0f}, H::Hairband, E::Sunglasses,
         X::SportHeadphones, 7},
        {"a draw equal to the chance misses", true, 0.3f, {0.3f, 0.3f, 0.3f}, H::None, E::None, X::None, 4},
        {"Sara 0.449 hairband", true, 1.0f, {0.0f, 0.449f, 1.0f, 1.0f}, H::Hairband, E::None, X::None, 5},
        {"Sara 0.45 cap", true, 1.0f, {0.0f, 0.45f, 1.0f, 1.0f}, H::RunningCap, E::None, X::None, 5},
        {"Sara 0.749 cap", true, 1.0f, {0.0f, 0.749f, 1.0f, 1.0f}, H::RunningCap, E::None, X::None, 5},
        {"Sara 0.75 visor", true, 1.0f, {0.0f, 0.75f, 1.0f, 1.0f}, H::SunVisor, E::None, X::None, 5},
        {"Adam 0 cap, never a hairband", false, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}, H::RunningCap, E::None, X::None, 5},
        {"Adam 0.649 cap", false, 1.0f, {0.0f, 0.649f, 1.0f, 1.0f}, H::RunningCap, E::None, X::None, 5},
        {"Adam 0.65 visor", false, 1.0f, {0.0f, 0.65f, 1.0f, 1.0f}, H::SunVisor, E::None, X::None, 5},
        {"eyewear 0.5 shield, extra 0.5 watch", false, 0.5f, {0.6f, 0.4f, 0.5f, 0.2f, 0.5f}, H::None,
         E::SportShield, X::GpsSportWatch, 6},
        {"eyewear 0.499 sunglasses, extra 0.499 headphones", false, 0.5f, {0.6f, 0.4f, 0.499f, 0.2f, 0.499f},
         H::None, E::Sunglasses, X::SportHeadphones, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDraws draws(9, c.units);
        const CFA::AccessoryLoadout set = CFA::RollRandomLoadout(c.female, c.chance, draws);
        // The lens is drawn even when no eyewear comes of it.
        EXPECT_EQ(set.lensColorVariant, 9);
        EXPECT_EQ(set.headgear, c.headgear);
        EXPECT_EQ(set.eyewear, c.eyewear);
        EXPECT_EQ(set.extraGear, c.extra);
        // Catches a roll that draws too little: leftover units would not fail by themselves.
        EXPECT_EQ(draws.drawn, c.draws);
    }
}

TEST_F(AccessoriesTest, SharedGeneratorRollsEveryKindButAdamsHairband) {
    // A fixed seed gives the same 400 rolls on each run, so a kind cannot go missing by chance in
    // one run and turn up in the next.
    Random::InitState(11);
    std::set<int> sara, adam, lenses;
    for (int i = 0; i < 400; ++i) {
        const CFA::AccessoryLoadout s = CFA::RollRandomLoadout(true, 1.0f);
        const CFA::AccessoryLoadout a = CFA::RollRandomLoadout(false, 1.0f);
        EXPECT_TRUE(s.HasAny() && s.headgear != H::None && s.eyewear != E::None && s.extraGear != X::None);
        sara.insert(static_cast<int>(s.headgear));
        adam.insert(static_cast<int>(a.headgear));
        lenses.insert(s.lensColorVariant);
        // With chance 0 no draw can be below the chance, so the set stays empty.
        EXPECT_FALSE(CFA::RollRandomLoadout(true, 0.0f).HasAny());
    }
    // The numbers are those of the enum: 1 is the hairband, which Adam's set lacks, 2 and 3 the
    // cap and the visor.
    EXPECT_EQ(sara, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(adam, (std::set<int>{2, 3}));
    // Twelve different values with 11 the highest: with none negative, that is 0 to 11.
    EXPECT_EQ(lenses.size(), 12u);
    EXPECT_EQ(*lenses.rbegin(), 11);
}

TEST_F(AccessoriesTest, SixMaterialsInOrderWithTheLensVariantsColours) {
    // A negative variant has to be accepted and give the same colours as its positive twin.
    for (int variant : {7, -7}) {
        SCOPED_TRACE(variant);
        MakeFittedModel();
        // Needed because Dress appends; otherwise the second round would count twelve.
        materials.clear();
        // A visor alone still yields all six materials, whichever of them its parts use.
        Dress({H::SunVisor, E::None, X::None, variant});
        ASSERT_EQ(materials.size(), 6u);
        // Thirty per cent of the way from one colour to the other: red 0.04 + 0.138 = 0.178, green
        // 0.76 - 0.078 = 0.682, blue 1 - 0.3 = 0.7.
        const Color mirror(0.04f + (0.5f - 0.04f) * 0.3f, 0.76f + (0.5f - 0.76f) * 0.3f, 1.0f + (0.0f - 1.0f) * 0.3f, 1.0f);
        // The order is part of the contract: other tests pick materials by their index in this
        // list.
        const struct {
            const char* name;
            Color color;
            float smoothness, metallic;
            bool emission;
        } rows[] = {
            {"Acc_Primary", kOutfit.topColor, 0.3f, 0.05f, false},
            {"Acc_Secondary", kOutfit.bottomColor, 0.35f, 0.1f, false},
            {"Acc_Accent", kShoe.shoeColor, 0.5f, 0.18f, false},
            {"Acc_DarkFrame", Color(0.08f, 0.09f, 0.11f, 1.0f), 0.65f, 0.2f, false},
            {"Acc_SportMirrorLens", mirror, 0.92f, 0.45f, true},
            {"Acc_DarkSunLens", Color(0.12f, 0.07f, 0.04f, 1.0f), 0.9f, 0.25f, false},
        };
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(rows[i].name);
            Material* m = materials[i].get();
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->name(), rows[i].name);
            EXPECT_EQ(m->shader()->name(), "Standard");
            const Color c = m->color();
            EXPECT_NEAR(c.r, rows[i].color.r, 1e-6f);
            EXPECT_NEAR(c.g, rows[i].color.g, 1e-6f);
            EXPECT_NEAR(c.b, rows[i].color.b, 1e-6f);
            EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), rows[i].smoothness);
            EXPECT_FLOAT_EQ(m->GetFloat("_Metallic"), rows[i].metallic);
            EXPECT_EQ(m->IsKeywordEnabled("_EMISSION"), rows[i].emission);
            const Color e = m->GetColor("_EmissionColor");
            // The lens glows at 0.18 of its own colour, in green 0.682 x 0.18 = 0.123. The other
            // five stay black.
            EXPECT_NEAR(e.g, rows[i].emission ? mirror.g * 0.18f : 0.0f, 1e-6f);
        }
    }
}

// Dresses the coach with one item of each sort and checks the tree: a container under the head
// bone for each item, and the parts below it, some nested in others, as the ear's cap in its shell
// and the shell in its cushion.
TEST_F(AccessoriesTest, PartsHangUnderTheirBonesWithTheirMaterials) {
    MakeFittedModel();
    Dress({H::RunningCap, E::SportShield, X::SportHeadphones, 0});
    const struct {
        const char* part;
        const char* parent;
        int material; // index into the six, -1 for a container
    } rows[] = {
        {"CoachFitnessAccessories_Root_Headgear", "Rig:Head", -1},
        {"RunningCap", "CoachFitnessAccessories_Root_Headgear", -1},
        {"CapCrown", "RunningCap", 0},
        {"CapBaseBand", "RunningCap", 1},
        {"CapBrim", "RunningCap", 1},
        {"CoachFitnessAccessories_Root_Eyewear", "Rig:Head", -1},
        {"SportShieldLens", "CoachFitnessAccessories_Root_Eyewear", 4},
        {"SportShieldBrowFrame", "CoachFitnessAccessories_Root_Eyewear", 3},
        {"LeftSportTemple", "CoachFitnessAccessories_Root_Eyewear", 2},
        {"RightSportTemple", "CoachFitnessAccessories_Root_Eyewear", 2},
        {"CoachFitnessAccessories_Root_Headphones", "Rig:Head", -1},
        {"LeftEarCushion", "CoachFitnessAccessories_Root_Headphones", 3},
        {"LeftEarShell", "LeftEarCushion", 2},
        {"LeftEarCenterCap", "LeftEarShell", 3},
        {"RightEarCenterCap", "RightEarShell", 3},
        {"OverHeadBandArch", "CoachFitnessAccessories_Root_Headphones", 3},
        {"OverHeadBandAccent", "OverHeadBandArch", 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.part);
        Transform* t = Node(r.part);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->parent()->gameObject()->name(), r.parent);
        auto* shown = t->gameObject()->GetComponent<MeshRenderer>();
        // Containers only group and place their parts, so they carry no renderer and the mesh
        // checks do not apply.
        if (r.material < 0) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->sharedMaterial(), materials[static_cast<size_t>(r.material)].get());
        EXPECT_NE(t->gameObject()->GetComponent<MeshFilter>()->sharedMesh(), nullptr);
        EXPECT_EQ(shown->shadowCastingMode(), ShadowCastingMode::Off);
        EXPECT_TRUE(shown->receiveShadows());
    }
    // Cap 3, shield 4 (lens, brow frame, two temples), headphones 8 (three for each ear, the arch
    // and its accent). Containers are not counted.
    EXPECT_EQ(CFA::CountAccessoryParts(root), 3 + 4 + 8);
    // Places: the cap on Sara's plane, the brim just inside the contour's front, the right cup mirrored.
    const Transform* cap = Node("RunningCap");
    EXPECT_NEAR(cap->localPosition().y, 0.137f, 1e-6f);
    EXPECT_NEAR(cap->localPosition().z, 0.018f, 1e-6f);
    // The contour's first radius points straight ahead, and the brim starts 8 mm inside it, so it
    // overlaps the cap with no gap.
    EXPECT_NEAR(Node("CapBrim")->localPosition().z, CFA::Cache()._saraCapContour[0] - 0.008f, 1e-6f);
    EXPECT_GT(CFA::Cache()._saraCapContour[0], 0.115f); // the measured hair, not the default 0.104
    EXPECT_NEAR(Node("CapBrim")->localEulerAngles().x, 8.0f, 1e-3f);
    EXPECT_NEAR(Node("RightEarCushion")->localPosition().x, 0.08f, 1e-6f);
    EXPECT_NEAR(Node("LeftEarCushion")->localPosition().x, -0.08f, 1e-6f);
    EXPECT_NEAR(Node("RightEarCushion")->localEulerAngles().y, 86.0f, 1e-3f);
    EXPECT_NEAR(Node("LeftEarCushion")->localEulerAngles().z, 7.0f, 1e-3f);
    EXPECT_NEAR(Node("CoachFitnessAccessories_Root_Eyewear")->localScale().x, 0.96f, 1e-6f);
    // The part shares the cached mesh and has no copy of its own, so changing that mesh would
    // change the cap that is worn.
    EXPECT_EQ(Node("CapCrown")->gameObject()->GetComponent<MeshFilter>()->sharedMesh(), CFA::Cache()._saraCapCrownMesh.get());
}

// A cap lifts the band: the arch grows by 3 % in width and 4.5 % in height, its depth unchanged.
// The other headgear leaves it as it is.
TEST_F(AccessoriesTest, HeadphonesWidenOnlyOverACap) {
    const struct {
        H headgear;
        bool female;
        float sx;
    } cases[] = {{H::RunningCap, true, 1.03f}, {H::SunVisor, true, 1.0f}, {H::None, true, 1.0f},
                 {H::Hairband, true, 1.0f}, {H::RunningCap, false, 1.03f},
                 // Adam's hairband is built as a cap, but the set does not say cap.
                 {H::Hairband, false, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.headgear) << (c.female ? " Sara" : " Adam"));
        MakeFittedModel();
        Dress({c.headgear, E::None, X::SportHeadphones, 0}, c.female);
        const Vector3 s = Node("OverHeadBandArch")->localScale();
        EXPECT_FLOAT_EQ(s.x, c.sx);
        EXPECT_FLOAT_EQ(s.y, c.sx == 1.0f ? 1.0f : 1.045f);
        EXPECT_FLOAT_EQ(s.z, 1.0f);
        // The cups' distance depends on the coach alone and does not grow with the arch over a
        // cap.
        EXPECT_NEAR(Node("RightEarCushion")->localPosition().x, c.female ? 0.08f : 0.0835f, 1e-6f);
        if (!c.female && c.headgear == H::Hairband) {
            EXPECT_NE(Node("RunningCap"), nullptr);
        }
        if (c.headgear == H::Hairband && c.female) {
            EXPECT_NE(Node("WomensHairband"), nullptr);
            EXPECT_EQ(Node("HairbandTrim")->parent()->gameObject()->name(), "WomensHairband");
        }
    }
}

// Covers the brim's place when no contour has been measured.
TEST_F(AccessoriesTest, BrimStandsOnTheContoursFrontOrADefault) {
    MakeFittedModel();
    // Only the fixed meshes: no contour for this coach.
    CFA::EnsureProceduralMeshes(root, nullptr, false);
    EXPECT_TRUE(CFA::Cache()._adamCapContour.empty());
    EXPECT_EQ(CFA::Cache()._adamCapCrownMesh.get(), nullptr);
    // The brim is one of the fixed meshes, built without a head to fit, unlike the crown.
    ASSERT_NE(CFA::Cache()._curvedBrimMesh.get(), nullptr);
    // Called directly, since Dress would measure this model's head first and the default would
    // never be used.
    CFA::BuildHeadgear(head, false, H::SunVisor, nullptr, nullptr, nullptr);
    EXPECT_NEAR(Node("VisorBrim")->localPosition().z, 0.106f, 1e-6f);
    EXPECT_NEAR(Node("SportSunVisor")->localPosition().z, 0.028f, 1e-6f);
}

TEST_F(AccessoriesTest, RedressingLeavesOneSetAndReusesTheMeshes) {
    MakeFittedModel();
    Dress({H::RunningCap, E::Sunglasses, X::GpsSportWatch, 3});
    // Kept from the first dressing, to compare with the cache after two more.
    const Mesh* crown = CFA::Cache()._saraCapCrownMesh.get();
    Dress({H::RunningCap, E::Sunglasses, X::GpsSportWatch, 3});
    Dress({H::SunVisor, E::None, X::None, 3});
    // The cleared sets read as gone at once and are removed at the frame's end.
    EXPECT_EQ(CFA::CountAccessoryParts(root), 2);
    Frames(1);
    int containers = 0;
    // A std::function, because the lambda calls itself by name. It goes by the start of the name,
    // so containers of any item are found.
    std::function<void(Transform*)> walk = [&](Transform* t) {
        containers += t->gameObject()->name().starts_with("CoachFitnessAccessories_Root") ? 1 : 0;
        for (Transform* c : t->children()) walk(c);
    };
    walk(root->transform());
    EXPECT_EQ(containers, 1);
    EXPECT_EQ(CFA::Cache()._saraCapCrownMesh.get(), crown) << "the fitted crown is built once";
    // Three dressings of six each.
    EXPECT_EQ(materials.size(), 18u);
    // An empty set only clears.
    Dress({});
    Frames(1);
    EXPECT_EQ(CFA::CountAccessoryParts(root), 0);
    // An empty set returns before it makes materials, so the list does not grow.
    EXPECT_EQ(materials.size(), 18u);
    // A missing coach is ignored in the same way, even with a set to wear.
    CFA::ApplyAccessoriesToCoach(nullptr, true, {H::RunningCap, E::None, X::None, 0}, kOutfit, kShoe, materials);
    EXPECT_EQ(materials.size(), 18u);
}

// The watch hangs from the left forearm, so it does not depend on the head; headgear, eyewear and
// headphones do.
TEST_F(AccessoriesTest, WithoutAHeadBoneOnlyTheWatchIsBuilt) {
    MakeFittedModel(false);
    Dress({H::None, E::None, X::GpsSportWatch, 0}, false);
    Transform* watch = Node("CoachFitnessAccessories_Root_LeftSportWatch");
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->parent(), forearm);
    EXPECT_NEAR(watch->localPosition().z, -0.002f, 1e-6f);
    // The bezel sits at 0.98 of 0.0285, or 0.0279, on the negative z side.
    EXPECT_NEAR(Node("WatchBezel")->localPosition().z, -0.98f * 0.0285f, 1e-6f);
    // The display borrows the mirror lens material, the strap the shoe's accent colour.
    EXPECT_EQ(Node("WatchDisplay")->gameObject()->GetComponent<MeshRenderer>()->sharedMaterial(), materials[4].get());
    EXPECT_EQ(Node("WatchStrap")->gameObject()->GetComponent<MeshRenderer>()->sharedMaterial(), materials[2].get());
    EXPECT_NEAR(Node("WatchStrap")->localScale().x, 0.0345f, 1e-6f);
    EXPECT_EQ(CFA::CountAccessoryParts(root), 3);
    // Nothing to fit to: the fitted meshes and contours stay unbuilt, the fixed ones are there.
    EXPECT_TRUE(CFA::Cache()._adamCapContour.empty());
    EXPECT_EQ(CFA::Cache()._adamVisorBandMesh.get(), nullptr);
    EXPECT_EQ(CFA::Cache()._adamHeadphoneArcMesh.get(), nullptr);
    EXPECT_NE(CFA::Cache()._wristStrapMesh.get(), nullptr);
    // The head's items are skipped without a head.
    Dress({H::RunningCap, E::SportShield, X::SportHeadphones, 0}, true);
    // Nothing is built this time, and the watch of the first dressing has been cleared as well.
    EXPECT_EQ(CFA::CountAccessoryParts(root), 0);
    EXPECT_TRUE(CFA::Cache()._saraCapContour.empty());
}

TEST_F(AccessoriesTest, BonesAreFoundBySuffixIgnoringCase) {
    MakeModel();
    GameObject* hidden = GameObject::Create("Other:HEAD");
    // Directly under the root, and so higher up than the real head: a search level by level would
    // return this one.
    hidden->transform()->SetParent(root->transform(), false);
    hidden->SetActive(false);
    EXPECT_EQ(CFA::FindBoneEndingWith(root->transform(), ":head"), head) << "depth first: the hips' head first";
    // The search tests the node it starts from too, so the root can be its own result.
    EXPECT_EQ(CFA::FindBoneEndingWith(root->transform(), "synth"), root->transform());
    // Being inactive does not hide a bone from the search.
    EXPECT_EQ(CFA::FindBoneEndingWith(hidden->transform(), ":Head"), hidden->transform());
    // No match gives null, as does a null start in the next check, so a caller has to test the
    // result.
    EXPECT_EQ(CFA::FindBoneEndingWith(root->transform(), ":RightForeArm"), nullptr);
    EXPECT_EQ(CFA::FindBoneEndingWith(nullptr, ":Head"), nullptr);
}

// The label joins headgear, eyewear and extra gear in that order with " + " and leaves out what is
// None. The lens variant does not appear: the set with only variant 5 reads as no accessories.
TEST_F(AccessoriesTest, TheSetIsNamedInTheCurrentLanguage) {
    const struct {
        int lang;
        CFA::AccessoryLoadout set;
        const char* label;
    } cases[] = {
        {0, {H::Hairband, E::Sunglasses, X::None, 0}, "Fascia Capelli + Occhiali da Sole"},
        {1, {H::Hairband, E::Sunglasses, X::None, 0}, "Headband + Sunglasses"},
        {1, {H::None, E::None, X::None, 5}, "No accessories"},
        {1, {H::SunVisor, E::SportShield, X::GpsSportWatch, 0}, "Sport Visor + Sport Glasses + GPS Watch"},
        {1, {H::RunningCap, E::None, X::SportHeadphones, 0}, "Running Cap + Sport Headphones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The language is decided once per engine.
        engine.reset();
        // The old engine is gone before the new one is built. The language preference is then
        // written before the first label is asked for, as that is when it would be fixed.
        engine = std::make_unique<Engine>();
        Prefs::SetInt(Loc::kOverrideKey, c.lang);
        EXPECT_EQ(c.set.GetSummaryLabel(true), c.label);
        // The flag makes no difference to these names.
        EXPECT_EQ(c.set.GetSummaryLabel(false), c.label);
    }
}

// The coach rolls a set with its look and wears it on the code-built model, fitted to its head.
class CoachAccessoriesTest : public CoachTest {};

TEST_F(CoachAccessoriesTest, TheCoachWearsItsRolledSet) {
    MakeCoach(false);
    // Set before the first Tick, in which the coach is spawned and rolls; at 1 the set has an item
    // of each sort.
    coach->accessoryChancePerScene = 1.0f;
    coach->femaleCoachPrefab = [] { return BuildHumanoid(CoachModel(true)); };
    coach->maleCoachPrefab = [] { return BuildHumanoid(CoachModel(false)); };
    Tick();
    ASSERT_NE(coach->spawnedCoach(), nullptr);
    const CFA::AccessoryLoadout set = coach->accessories(true);
    ASSERT_TRUE(set.headgear != H::None && set.eyewear != E::None && set.extraGear != X::None);
    EXPECT_NE(coach->CurrentOutfitSummary().find(set.GetSummaryLabel(true)), std::string::npos);
    Transform* model = coach->spawnedCoach()->transform();
    Transform* headBone = model->FindDeep("Rig:Head");
    EXPECT_EQ(model->FindDeep("CoachFitnessAccessories_Root_Eyewear")->parent(), headBone);
    EXPECT_GT(CFA::CountAccessoryParts(coach->spawnedCoach()), 4);
    // The accessories' six materials go with the look's, and a re-dress replaces them after the frame.
    const std::vector<Ref<Material>> first = coach->runtimeOutfitMaterials();
    // Three materials of the look come first, then the accessories' six, which is why index 3 is
    // Acc_Primary.
    ASSERT_EQ(first.size(), 3u + 6u);
    EXPECT_EQ(first[3]->name(), "Acc_Primary");
    coach->WearReward(false, 2);
    Tick();
    // The copied Refs read null once their materials are destroyed, so this shows that the old
    // look leaves nothing behind.
    for (const auto& m : first) EXPECT_EQ(m.get(), nullptr);
    EXPECT_EQ(coach->runtimeOutfitMaterials().size(), 9u);
    EXPECT_EQ(coach->accessories(true).GetSummaryLabel(true), set.GetSummaryLabel(true)) << "a reward keeps the set";
    int eyewear = 0;
    std::function<void(Transform*)> walk = [&](Transform* t) {
        eyewear += t->gameObject()->name() == "CoachFitnessAccessories_Root_Eyewear";
        for (Transform* c : t->children()) walk(c);
    };
    walk(model);
    // The reward dressed the coach again; a second container would mean that the first set was
    // still on the model.
    EXPECT_EQ(eyewear, 1);
    // The cap's outline is measured on Sara's own head and hair (her long hair widens it at the back).
    const std::vector<float> plain =
        CFA::MeasurePlaneRadialContour(nullptr, headBone, CFA::SaraCapCenter, CFA::SaraCapRot, 0.012f, true);
    const std::vector<float>& fitted = CFA::Cache()._saraCapContour;
    // One radius for each 7.5 degrees round the head.
    ASSERT_EQ(fitted.size(), 48u);
    EXPECT_NE(fitted, plain);
    // Measuring the whole model may push the outline outwards but never pull it in, so no radius
    // falls below the plain one.
    for (size_t k = 0; k < 48; ++k) EXPECT_GE(fitted[k], plain[k]) << k;
}

} // namespace
} // namespace jv::test
