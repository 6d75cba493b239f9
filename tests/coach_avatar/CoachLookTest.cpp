// The coach's look: the palettes' pick, the stored rows, the recolouring of the code-built models with and
// without the outfit shader, the reward look and the look's name.
#include <fstream>
#include <set>
#include <sstream>

#include "coach/ProgressLinks.h"
#include "coach_avatar/CoachFixture.h"
#include "core_audio/AudioTestKit.h"
#include "platform/render/Shader.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Random.h"
#include "world/humanoid/Humanoid.h"

namespace jv::test {
namespace {

using VCP = VirtualCoachPacer;

// Supplies unlock counts that a test sets freely. The link keeps hold of the published object, so
// a test can change outfits and shoes afterwards and the next pick sees them. The tests declare it
// as a local, so they publish nullptr before returning.
class FakeProgress final : public RunProgressLink {
public:
    int outfits = 2, shoes = 2;
    int OutfitsUnlocked() const override { return outfits; }
    int ShoesUnlocked() const override { return shoes; }
    // The rest of the record does not touch the look.
    void Refresh(const CoachProgress&) override {}
    void BeginSession() override {}
    void Tick(const RunProgressLive&, CoachDirector&, const Culture&) override {}
    void OnRunEnd(float) override {}
    int ChallengeDay() const override { return 0; }
    bool ChallengeDone() const override { return false; }
    bool ChallengeDoneThisRun() const override { return false; }
    std::string ChallengeText(const Culture&) const override { return {}; }
    int SessionMedalCount() const override { return 0; }
    float WeekKm() const override { return 0.0f; }
    float WeekGoal() const override { return 0.0f; }
    std::string Text(std::string_view id) const override { return std::string(id); }
};

class CoachLookTest : public CoachTest {
protected:
    // The prefabs and the accessory chance are set between MakeCoach and Tick, because that first
    // tick spawns the model from them and dresses it.
    void MakeDressedCoach() {
        MakeCoach(false);
        // The accessories bring materials and a name of their own; these cases are about the outfit.
        coach->accessoryChancePerScene = 0.0f;
        coach->femaleCoachPrefab = [] { return BuildHumanoid(CoachModel(true)); };
        coach->maleCoachPrefab = [] { return BuildHumanoid(CoachModel(false)); };
        Tick();
    }
    // Searches the model that is spawned at the time of the call, inactive children included, so
    // after a gender switch it finds the new coach's parts. A name without a match gives nullptr.
    SkinnedMeshRenderer* Part(const char* name) const {
        std::vector<SkinnedMeshRenderer*> all;
        coach->spawnedCoach()->GetComponentsInChildren<SkinnedMeshRenderer>(all, true);
        for (SkinnedMeshRenderer* r : all)
            if (r->gameObject()->name() == name) return r;
        return nullptr;
    }
    // Distinct results of n picks.
    static std::set<int> Picks(int count, int previous, int avoid, int n = 300) {
        std::set<int> seen;
        // With ten allowed rows, equally likely, the chance that 300 picks miss one is about 10 x
        // 0.9^300, or 2 in 10^13, so the sets can be compared exactly without a fixed seed.
        for (int i = 0; i < n; ++i) seen.insert(VCP::PickDifferentRandomIndex(count, previous, avoid));
        return seen;
    }
};

TEST_F(CoachLookTest, PickingADifferentRow) {
    struct Case {
        const char* what;
        int count, previous, avoid;
        std::set<int> results;
    };
    // The second exclusion needs at least three rows. With two it is dropped, even when previous
    // is -1 and a row would remain. With one row or none the result is 0, even if 0 was the
    // previous row.
    const Case cases[] = {
        {"one row", 1, 0, 0, {0}},
        {"no rows", 0, -1, -1, {0}},
        {"two rows avoid only the previous", 2, 0, 1, {1}},
        {"two rows, no previous: the second exclusion is ignored", 2, -1, 0, {0, 1}},
        {"three rows", 3, 0, 1, {2}},
        {"-1 excludes nothing", 3, -1, -1, {0, 1, 2}},
        {"out of range excludes nothing", 3, 7, -4, {0, 1, 2}},
        {"twelve rows", 12, 3, 5, {0, 1, 2, 4, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Picks(c.count, c.previous, c.avoid), c.results);
    }
}

TEST_F(CoachLookTest, TheScenePickDrawsInOrderStoresAndFlushesAndLeavesTheModel) {
    MakeDressedCoach();
    FakeProgress progress;
    progress.outfits = progress.shoes = 12;
    RunProgressLink::Publish(&progress);
    // These are the previous rows of the reference picks below, so the coach has to take its own
    // from Prefs, although they are written after it is up.
    Prefs::SetInt("Helmora_SaraOutfitIdx", 4);
    Prefs::SetInt("Helmora_SaraShoeIdx", 5);
    Prefs::SetInt("Helmora_AdamOutfitIdx", 6);
    Prefs::SetInt("Helmora_AdamShoeIdx", 7);
    Material* before = Part("Sara_Cloth")->sharedMaterial();

    // Seeding twice with the same value replays the random stream, first through the static pick
    // for the expected rows, then through the coach. The match therefore also fixes the order of
    // the draws: Sara's outfit, her shoes, Adam's outfit, his shoes.
    Random::InitState(77);
    const int so = VCP::PickDifferentRandomIndex(12, 4, -1), ss = VCP::PickDifferentRandomIndex(12, 5, -1);
    // Adam avoids his own previous row and the one Sara has just drawn, so with twelve rows the
    // two cannot end up alike.
    const int ao = VCP::PickDifferentRandomIndex(12, 6, so), as = VCP::PickDifferentRandomIndex(12, 7, ss);
    Random::InitState(77);
    coach->SelectNewSceneOutfitsAndShoes();
    EXPECT_EQ(coach->outfitIndex(true), so);
    EXPECT_EQ(coach->shoeIndex(true), ss);
    EXPECT_EQ(coach->outfitIndex(false), ao);
    EXPECT_EQ(coach->shoeIndex(false), as);
    EXPECT_NE(ao, so);

    // Reads the file itself, since GetInt alone would not show that the values reached the disk.
    std::ifstream file(Prefs::FilePath());
    std::stringstream text;
    text << file.rdbuf();
    for (const char* key : {"Helmora_SaraOutfitIdx", "Helmora_SaraShoeIdx", "Helmora_AdamOutfitIdx", "Helmora_AdamShoeIdx"})
        EXPECT_NE(text.str().find(key), std::string::npos) << key;
    EXPECT_EQ(Prefs::GetInt("Helmora_AdamOutfitIdx"), ao);
    // The same pointer means the model was not redressed: the scene pick changes and stores the
    // rows only.
    EXPECT_EQ(Part("Sara_Cloth")->sharedMaterial(), before);
    RunProgressLink::Publish(nullptr);
}

TEST_F(CoachLookTest, UnlockedCountsAreHeldToThePalette) {
    MakeDressedCoach();
    FakeProgress progress;
    RunProgressLink::Publish(&progress);
    struct Case {
        int unlocked;
        int maxSeen; // the largest row over many picks
    };
    // Zero and negative counts leave row 0 alone, and 40 is held to the twelve palette rows, so
    // the highest index is 11.
    for (const Case& c : {Case{0, 0}, Case{-3, 0}, Case{1, 0}, Case{2, 1}, Case{40, 11}}) {
        SCOPED_TRACE(c.unlocked);
        progress.outfits = progress.shoes = c.unlocked;
        int most = 0;
        // The top row has to be reached, not merely never passed. With two rows the ban on the
        // previous one makes the pick alternate, so 1 shows within two rounds; with twelve, 160
        // draws make a missing row 11 very unlikely.
        for (int i = 0; i < 40; ++i) {
            coach->SelectNewSceneOutfitsAndShoes();
            most = std::max({most, coach->outfitIndex(true), coach->outfitIndex(false), coach->shoeIndex(true),
                             coach->shoeIndex(false)});
        }
        EXPECT_EQ(most, c.maxSeen);
    }
    // Without a progress record: the two starting rows.
    RunProgressLink::Publish(nullptr);
    for (int i = 0; i < 20; ++i) {
        coach->SelectNewSceneOutfitsAndShoes();
        EXPECT_LE(coach->outfitIndex(false), 1);
        EXPECT_LE(coach->shoeIndex(true), 1);
    }
}

TEST_F(CoachLookTest, PartModesByName) {
    struct Case {
        const char* name;
        bool sara;
        int mode;
    };
    // The match ignores case and finds a word anywhere in the name, and the first rule that fits
    // wins: for Sara cloth beats shoe (cloth_shoe gives 1) and shoe beats sock (Shoe_Socks gives
    // 2), for Adam top beats short (Top_Short gives 4). Cloth and Sock mean nothing for Adam. 0
    // marks a part the look leaves alone.
    for (const Case& c : {Case{"cloth_shoe", true, 1}, Case{"Socks", true, 3}, Case{"Top_Short", false, 4},
                          Case{"Sneaker", false, 6}, Case{"Cloth", false, 0}, Case{"", true, 0}, Case{"CLOTH", true, 1},
                          Case{"Sara_Sneakers", true, 2}, Case{"Adam_Shorts", false, 5}, Case{"Hoodie", true, 0},
                          Case{"Sock", false, 0}, Case{"Adam_Body", false, 0}, Case{"Shoe_Socks", true, 2}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VCP::GetOutfitPartMode(c.name, c.sara), c.mode);
    }
}

TEST_F(CoachLookTest, DressingWithTheOutfitShader) {
    MakeDressedCoach();
    const bool sara = true;
    const CoachOutfitStyle& o = VCP::OutfitPalette[static_cast<size_t>(coach->outfitIndex(sara))];
    const CoachShoeStyle& s = VCP::ShoePalette[static_cast<size_t>(coach->shoeIndex(sara))];
    struct Case {
        const char* part;
        int mode;
        const char* material;
    };
    for (const Case& c : {Case{"Sara_Cloth", 1, "M_Top_Sara_SceneLook"}, Case{"Sara_Sneakers", 2, "M_Shoes_Sara_SceneLook"},
                          Case{"Sara_Socks", 3, "M_Socks_Sara_SceneLook"}}) {
        SCOPED_TRACE(c.part);
        const Material* m = Part(c.part)->sharedMaterial();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name(), c.material);
        EXPECT_EQ(m->shader()->name(), "Helmora/CoachOutfitStandard");
        // The three materials carry the same five colours whatever their part, and _OutfitPartMode
        // sets the parts apart.
        EXPECT_FLOAT_EQ(m->GetFloat("_OutfitPartMode"), static_cast<float>(c.mode));
        EXPECT_EQ(m->GetColor("_TopColor"), o.topColor);
        EXPECT_EQ(m->GetColor("_BottomColor"), o.bottomColor);
        EXPECT_EQ(m->GetColor("_ShoeColor"), s.shoeColor);
        EXPECT_EQ(m->GetColor("_SockColor"), o.sockOrStripeColor);
        EXPECT_EQ(m->GetColor("_StripeColor"), o.sockOrStripeColor);
    }
    // Skin and hair are not the look's.
    EXPECT_EQ(Part("Sara_Body")->sharedMaterial()->name(), "M_Skin_Sara");
    EXPECT_EQ(Part("Sara_Hair")->sharedMaterial()->name(), "M_Hair_Sara");
    EXPECT_EQ(coach->runtimeOutfitMaterials().size(), 3u);
}

TEST_F(CoachLookTest, WithoutTheShaderEachPartTakesItsPlainColour) {
    Material* shared = Material::Create(Shader::Standard(), "M_Part");
    // This grey must vanish: the look sets the colour outright, whereas multiplying would halve
    // the palette colour.
    shared->SetColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    const CoachOutfitStyle& o = VCP::OutfitPalette[3];
    const CoachShoeStyle& s = VCP::ShoePalette[8];
    struct Case {
        int mode;
        Color want;
    };
    for (const Case& c : {Case{1, o.topColor}, Case{4, o.topColor}, Case{5, o.bottomColor}, Case{3, o.sockOrStripeColor},
                          Case{2, s.shoeColor}, Case{6, s.shoeColor}}) {
        SCOPED_TRACE(c.mode);
        // The null last argument is the missing outfit shader; the copy then keeps the shared
        // material's shader and takes a single colour.
        Material* m = VCP::MakeLookMaterial(shared, c.mode, o, s, nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->shader(), Shader::Standard());
        EXPECT_EQ(m->color(), c.want);
        EXPECT_EQ(m->name(), "M_Part_SceneLook");
    }
    // Without a part mode or a source material there is no look material, so a caller has to
    // handle nullptr.
    EXPECT_EQ(VCP::MakeLookMaterial(shared, 0, o, s, nullptr), nullptr);
    EXPECT_EQ(VCP::MakeLookMaterial(nullptr, 1, o, s, nullptr), nullptr);
}

TEST_F(CoachLookTest, DressingTwiceLeavesOnlyTheSecondSetAfterTheFrame) {
    MakeDressedCoach();
    GameObject* model = coach->spawnedCoach();
    // A Ref reads as null once its object is destroyed, so these copies of the list show later
    // which materials are gone.
    const std::vector<Ref<Material>> first = coach->runtimeOutfitMaterials();
    ASSERT_EQ(first.size(), 3u);
    coach->WearReward(true, 7);
    const std::vector<Ref<Material>> second = coach->runtimeOutfitMaterials();
    coach->ApplyOutfitAndShoesToCoach(model, true);
    const std::vector<Ref<Material>> third = coach->runtimeOutfitMaterials();
    // Replaced materials are expected to be gone only once the frame has ended, hence the tick
    // before the checks.
    Tick();
    for (const auto& m : first) EXPECT_EQ(m.get(), nullptr);
    for (const auto& m : second) EXPECT_EQ(m.get(), nullptr);
    ASSERT_EQ(third.size(), 3u);
    for (const auto& m : third) ASSERT_NE(m.get(), nullptr);
    const Material* cloth = Part("Sara_Cloth")->sharedMaterial();
    EXPECT_EQ(cloth, third[0].get());
    // Each dressing copies the material worn at that moment, so three dressings append the suffix
    // three times. The worn material must still be alive while its successor is made.
    EXPECT_EQ(cloth->name(), "M_Top_Sara_SceneLook_SceneLook_SceneLook");
    EXPECT_EQ(cloth->GetColor("_TopColor"), VCP::OutfitPalette[7].topColor);
    // The component's end takes its look's materials.
    Object::Destroy(coachObject);
    Tick();
    for (const auto& m : third) EXPECT_EQ(m.get(), nullptr);
}

TEST_F(CoachLookTest, ARewardIsWornAtOnceWithACheerAndTheDoubleChime) {
    MakeDressedCoach();
    auto voices = RecordVoices();
    // The flag picks outfit (true) or shoes (false), and the row is held to the palette: 40
    // becomes 11 and, further down, -5 becomes 0.
    coach->WearReward(true, 40);
    EXPECT_EQ(coach->outfitIndex(true), 11);
    EXPECT_EQ(Prefs::GetInt("Helmora_SaraOutfitIdx"), 11);
    EXPECT_FLOAT_EQ(coach->cheerTimer(), 3.0f);
    EXPECT_EQ(Part("Sara_Cloth")->sharedMaterial()->GetColor("_TopColor"), VCP::OutfitPalette[11].topColor);
    ASSERT_EQ(voices->size(), 1u);
    EXPECT_TRUE((*voices)[0].Plays(CoachVoiceFx::ChimeDoubleClip()));
    coach->WearReward(false, -5);
    EXPECT_EQ(coach->shoeIndex(true), 0);
    EXPECT_EQ(Part("Sara_Sneakers")->sharedMaterial()->GetColor("_ShoeColor"), VCP::ShoePalette[0].shoeColor);
}

TEST_F(CoachLookTest, ANewLookNowAndItsNameInEnglish) {
    Prefs::SetInt(Loc::kOverrideKey, 1);
    MakeDressedCoach();
    coach->WearReward(true, 0);
    coach->WearReward(false, 0);
    EXPECT_EQ(coach->CurrentOutfitSummary(), "Cyber Cyan & Navy + Volt Neon Shoes");
    coach->CycleRandomOutfitAndShoes();
    // The new rows are random, so the message is compared with the summary taken after the pick.
    EXPECT_EQ(Message(), "New look: " + coach->CurrentOutfitSummary() + "!");
    EXPECT_FLOAT_EQ(coach->calloutTimer(), 4.0f);
    // The model shows the picked rows; the switch brings Adam in his own.
    EXPECT_EQ(Part("Sara_Cloth")->sharedMaterial()->GetColor("_TopColor"),
              VCP::OutfitPalette[static_cast<size_t>(coach->outfitIndex(true))].topColor);
    // The swap is complete when the call returns: Adam's parts are looked up without a tick in
    // between, already dressed in his own rows.
    coach->ToggleCoachGender();
    EXPECT_EQ(Part("Adam_Top")->sharedMaterial()->GetColor("_TopColor"),
              VCP::OutfitPalette[static_cast<size_t>(coach->outfitIndex(false))].topColor);
    EXPECT_EQ(Part("Adam_Shorts")->sharedMaterial()->GetFloat("_OutfitPartMode"), 5.0f);
}

TEST_F(CoachLookTest, ASceneLoadRedressesOnlyAfterTheFirstFrames) {
    MakeDressedCoach();
    SceneManager::Register("Empty", [] {});
    // Frame count is small: a load right after start keeps the look.
    const Material* first = Part("Sara_Cloth")->sharedMaterial();
    // Without this the load would destroy the coach along with the old scene.
    engine->DontDestroyOnLoad(coachObject);
    SceneManager::LoadScene("Empty");
    Tick();
    ASSERT_NE(coach->spawnedCoach(), nullptr);
    EXPECT_EQ(Part("Sara_Cloth")->sharedMaterial(), first);
    Tick(5);
    SceneManager::LoadScene("Empty");
    Tick();
    // A new pointer means a new dressing. The old one is only compared and not dereferenced,
    // because its material may be gone after the tick.
    EXPECT_NE(Part("Sara_Cloth")->sharedMaterial(), first);
}

} // namespace
} // namespace jv::test
