// Citizens' looks: which slots are cloth and hair, the shared converted materials, the colouring draws and
// the body builds.
#include <cmath>

#include "city/PedestrianAppearance.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "tests/city_crowd/CrowdFixture.h"

namespace jv {
namespace {

using test::CrowdTest;

// Builds small models by hand, so each test decides which materials sit in which slot and needs no
// real citizen model.
class AppearanceTest : public CrowdTest {
protected:
    // The tint shader is fetched after the base SetUp, and anew for each test.
    void SetUp() override {
        CrowdTest::SetUp();
        tint = PedestrianAppearance::TintShader();
    }
    // A model with one renderer carrying the given materials.
    static GameObject* Model(std::vector<Material*> mats) {
        // The renderer sits on a child, as its own object below the root. The materials keep their
        // order, so a position in the list is the slot index the tests look up.
        GameObject* go = GameObject::Create("Model");
        GameObject* body = GameObject::Create("Body");
        body->transform()->SetParent(go->transform(), false);
        auto* r = body->AddComponent<MeshRenderer>();
        // A null pointer in the list becomes an empty slot and is not dropped, so the slots after
        // it keep their index.
        std::vector<Ref<Material>> refs(mats.begin(), mats.end());
        r->SetSharedMaterials(refs);
        return go;
    }
    static Material* Mat(const char* name, int queue = -1, const Shader* shader = Shader::Standard()) {
        Material* m = Material::Create(shader, name);
        // A negative queue means the material's queue is left as it is.
        if (queue >= 0) m->SetRenderQueue(queue);
        return m;
    }
    const Shader* tint = nullptr;
};

// One model holds all four kinds of slot, so the test also shows that the reported indices are
// slot positions in the renderer and not counts among the matches.
TEST_F(AppearanceTest, SlotsAreClassifiedByNameShaderAndQueue) {
    Material* hair = Mat("HaIr_01"); // opaque, with a "_MainTex": still hair, never converted
    Material* shirt = Mat("M_Shirt_01", 2450);
    Material* glass = Mat("M_Glass_01", 2451);
    // An empty slot must be passed over, and land in neither list.
    Material* nullSlot = nullptr;
    GameObject* go = Model({hair, shirt, glass, nullSlot});
    PedestrianAppearance look(go, tint);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(look.hairSlots().size(), 1u);
    EXPECT_EQ(look.hairSlots()[0].index, 0);
    ASSERT_EQ(look.clothSlots().size(), 1u);
    EXPECT_EQ(look.clothSlots()[0].index, 1);
    const auto& mats = look.renderers()[0]->sharedMaterials();
    // Hair keeps its source material and is coloured through a property block, while the cloth
    // slot now holds a converted material with the tint shader.
    EXPECT_EQ(mats[0].get(), hair);
    EXPECT_EQ(mats[1]->name(), "M_Shirt_01_ClothTint");
    EXPECT_EQ(mats[1]->shader(), tint);
    EXPECT_EQ(mats[2].get(), glass);
    // Without the tint shader nothing is cloth.
    PedestrianAppearance plain(Model({Mat("M_Pants_01")}), nullptr);
    EXPECT_TRUE(plain.clothSlots().empty());
}

TEST_F(AppearanceTest, HairWithoutAColourIsTintedFromWhite) {
    ShaderDesc d;
    d.name = "Test/NoColour";
    // The shader declares no "_Color", so there is no colour to read from the material and the
    // base falls back to white.
    d.properties = {{"_MainTex", ShaderPropertyType::Texture, {}}};
    const Shader* noColour = Shader::Register(d);
    GameObject* go = Model({Mat("M_Hair_02", -1, noColour)});
    PedestrianAppearance look(go, tint);
    ASSERT_EQ(look.hairSlots().size(), 1u);
    const Color base = look.hairSlots()[0].baseColor;
    EXPECT_EQ(base, Color::white());
    // With a chance of 0 the original colours are not kept.
    manager->keepOriginalColorsChance = 0.0f;
    BodyType body;
    look.Randomize(*manager, false, body);
    MaterialPropertyBlock b;
    look.renderers()[0]->GetPropertyBlock(b, 0);
    const Color c = b.GetColor("_Color");
    bool isTone = false;
    // A tone times white is the tone itself, so the applied colour must equal one of the table's
    // entries exactly. Alpha is left out here and checked on its own below.
    for (const Color& t : PedestrianAppearance::s_hairTones) isTone = isTone || (t.r == c.r && t.g == c.g && t.b == c.b);
    EXPECT_TRUE(isTone);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

// Sharing is checked by pointer: two looks built from one source must hold the same converted
// material. The source gets values unlike the defaults, so a property lost in the conversion shows
// up.
TEST_F(AppearanceTest, OneConvertedMaterialPerSourceForTheWholeCrowd) {
    Texture2D* tex = Texture2D::Create(4, 4);
    Texture2D* bump = Texture2D::Create(4, 4);
    Material* shirt = Mat("M_Shirt_07");
    shirt->SetMainTexture(tex);
    shirt->SetMainTextureScale({2, 3});
    shirt->SetMainTextureOffset({0.25f, 0.5f});
    shirt->SetColor(Color(0.2f, 0.4f, 0.6f, 1));
    shirt->SetTexture("_BumpMap", bump);
    PedestrianAppearance a(Model({shirt}), tint);
    PedestrianAppearance b(Model({shirt}), tint);
    Material* ca = a.renderers()[0]->sharedMaterial();
    EXPECT_EQ(ca, b.renderers()[0]->sharedMaterial());
    EXPECT_EQ(PedestrianAppearance::ConvertedCount(), 1u);
    EXPECT_EQ(ca->name(), "M_Shirt_07_ClothTint");
    EXPECT_EQ(ca->mainTexture(), tex);
    EXPECT_EQ(ca->mainTextureScale(), Vector2(2, 3));
    EXPECT_EQ(ca->mainTextureOffset(), Vector2(0.25f, 0.5f));
    EXPECT_EQ(ca->color(), Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(ca->GetTexture("_BumpMap"), bump);
    // Copying the normal map isn't enough: the keyword has to be on as well for a shader variant
    // with normal mapping to be used.
    EXPECT_TRUE(ca->IsKeywordEnabled("_NORMALMAP"));
    EXPECT_FALSE(ca->enableInstancing());
    // Emptying the cache makes the next look convert the source again, which brings the count back
    // from 0 to 1.
    PedestrianAppearance::ClearMaterialCache();
    EXPECT_EQ(PedestrianAppearance::ConvertedCount(), 0u);
    PedestrianAppearance c(Model({shirt}), tint);
    EXPECT_NE(c.renderers()[0]->sharedMaterial(), nullptr);
    EXPECT_EQ(PedestrianAppearance::ConvertedCount(), 1u);
}

// Replays the colouring draws in the documented order and compares with what Randomize applied.
TEST_F(AppearanceTest, ColouringDrawsComeInAFixedOrder) {
    GameObject* go = Model({Mat("M_Shirt_01"), Mat("M_Hair_01")});
    PedestrianAppearance look(go, tint);
    // The two chances force both branches, recoloured at 0 and kept at 1, which use different
    // numbers of draws.
    for (float keepChance : {0.0f, 1.0f}) {
        manager->keepOriginalColorsChance = keepChance;
        // Randomize and the replay below start from the same seed, so they agree only if both draw
        // the same values in the same order. A draw added, removed or moved in Randomize must be
        // followed here.
        Random::InitState(99);
        BodyType body;
        const Vector3 scale = look.Randomize(*manager, false, body);

        Random::InitState(99);
        const bool keep = Random::Range(0.0f, 1.0f) < keepChance;
        // When the colours are kept the hue draw is skipped altogether, so saturation is then the
        // second draw and not the third.
        const float hue = keep ? 0.0f : Random::Range(0.0f, 1.0f);
        const float sat = keep ? Random::Range(0.9f, 1.1f) : Random::Range(0.55f, 1.25f);
        const float val = keep ? Random::Range(0.9f, 1.08f) : Random::Range(0.7f, 1.12f);
        const int palette = Random::Range(0, 12);
        float strength = 0.0f;
        // The short circuit matters: a kept citizen draws nothing here, and a recoloured one draws
        // the strength only if the first draw is below 0.55.
        if (!keep && Random::Range(0.0f, 1.0f) < 0.55f) strength = Random::Range(0.45f, 0.85f);
        const int tone = Random::Range(0, 8);
        Random::Range(0.0f, 1.0f); // the build draw

        MaterialPropertyBlock cloth, hair;
        // Slot 0 is the shirt and slot 1 the hair, as listed when the model was built. Each has
        // its own property block, so the shared materials stay untouched.
        look.renderers()[0]->GetPropertyBlock(cloth, 0);
        look.renderers()[0]->GetPropertyBlock(hair, 1);
        EXPECT_FLOAT_EQ(cloth.GetFloat("_HueShift"), hue) << keepChance;
        EXPECT_FLOAT_EQ(cloth.GetFloat("_SatMul"), sat);
        EXPECT_FLOAT_EQ(cloth.GetFloat("_ValMul"), val);
        const Color g = cloth.GetColor("_GreyTint");
        EXPECT_FLOAT_EQ(g.r, PedestrianAppearance::s_clothPalette[static_cast<size_t>(palette)].r);
        // The strength travels in the alpha of the grey tint, where 0 means no tint was chosen.
        EXPECT_FLOAT_EQ(g.a, strength);
        const Color h = hair.GetColor("_Color");
        const Color base = look.hairSlots()[0].baseColor;
        // The tone is multiplied by the material's own colour and doesn't replace it.
        EXPECT_FLOAT_EQ(h.r, PedestrianAppearance::s_hairTones[static_cast<size_t>(tone)].r * base.r);
        EXPECT_GT(scale.x, 0.8f);
    }
    // Without hair variation no tone is drawn: the build draw comes right after the cloth.
    manager->varyHairColor = false;
    // Keeping the colours leaves out the hue and strength draws, so the cloth takes exactly four.
    manager->keepOriginalColorsChance = 1.0f;
    // Makes every build thin, so the draw after the build is known to come from 0.86 to 0.93.
    manager->thinProbability = 1.0f;
    Random::InitState(5);
    BodyType body;
    const Vector3 s = look.Randomize(*manager, false, body);
    Random::InitState(5);
    // Only the number of draws counts here, not their ranges: each call moves the generator on by
    // one, and the results are thrown away.
    for (int k = 0; k < 4; ++k) Random::Range(0.0f, 1.0f); // keep, sat, val, palette
    Random::Range(0.0f, 1.0f);                             // build
    // The sixth draw must be the width. If a hair tone were still drawn, the width would be the
    // seventh and the values would differ.
    EXPECT_FLOAT_EQ(s.x, Random::Range(0.86f, 0.93f));
}

// Probabilities of 0 and 1 force each build in turn, and 50 rounds sample its ranges. Height
// doesn't depend on the build, only on the flag passed to Randomize.
TEST_F(AppearanceTest, BuildsAndHeights) {
    PedestrianAppearance look(Model({Mat("M_Shirt_01")}), tint);
    struct Case {
        float thin, heavy;
        BodyType expect;
        // For the normal build the depth follows the width times 0.98 to 1.02, hence limits of
        // about 0.951 and 1.061.
        float xMin, xMax, zMin, zMax;
    } cases[] = {
        {1.0f, 0.0f, BodyType::Thin, 0.86f, 0.93f, 0.88f, 0.95f},
        {0.0f, 1.0f, BodyType::Heavy, 1.14f, 1.28f, 1.12f, 1.24f},
        {0.0f, 0.0f, BodyType::Normal, 0.97f, 1.04f, 0.97f * 0.98f, 1.04f * 1.02f},
    };
    for (const Case& c : cases) {
        manager->thinProbability = c.thin;
        manager->heavyProbability = c.heavy;
        for (int k = 0; k < 50; ++k) {
            BodyType body;
            // The flag alternates from round to round, so both height ranges are met: 0.92 to 1.06
            // when true, 0.95 to 1.05 when false.
            const Vector3 s = look.Randomize(*manager, k % 2 == 0, body);
            EXPECT_EQ(body, c.expect);
            EXPECT_GE(s.x, c.xMin);
            EXPECT_LE(s.x, c.xMax);
            EXPECT_GE(s.z, c.zMin);
            EXPECT_LE(s.z, c.zMax);
            EXPECT_GE(s.y, k % 2 == 0 ? 0.92f : 0.95f);
            EXPECT_LE(s.y, k % 2 == 0 ? 1.06f : 1.05f);
        }
    }
    // Thin and heavy above 1 together: never Normal.
    manager->thinProbability = 0.6f;
    // The two shares add up to 1.1, so the build draw between 0 and 1 has no room left for Normal.
    manager->heavyProbability = 0.5f;
    for (int k = 0; k < 200; ++k) {
        BodyType body;
        look.Randomize(*manager, false, body);
        EXPECT_NE(body, BodyType::Normal);
    }
}

// The look remembers the last state it was asked for and compares with that, not with the
// renderer. Code that switches a renderer directly therefore goes unnoticed by the look.
TEST_F(AppearanceTest, SwitchesTouchTheRenderersOnlyOnAChange) {
    PedestrianAppearance look(Model({Mat("M_Shirt_01")}), tint);
    Renderer* r = look.renderers()[0].get();
    look.SetShadows(true); // already on: nothing touched
    // TwoSided serves as a marker: a repeated SetShadows(true) that wrote to the renderer would
    // overwrite it.
    r->SetShadowCastingMode(ShadowCastingMode::TwoSided);
    look.SetShadows(true);
    EXPECT_EQ(r->shadowCastingMode(), ShadowCastingMode::TwoSided);
    look.SetShadows(false);
    EXPECT_EQ(r->shadowCastingMode(), ShadowCastingMode::Off);
    look.SetRenderersEnabled(false);
    EXPECT_FALSE(r->enabled());
    // Switched on behind the look's back. The repeated request to hide is no change for the look,
    // so the renderer stays on.
    r->SetEnabled(true);
    look.SetRenderersEnabled(false);
    EXPECT_TRUE(r->enabled());
}

// Follows a real citizen model through its whole cycle, parked, placed and despawned, and checks
// every renderer at each stage.
TEST_F(CrowdTest, ParkedCitizensAreHiddenAndActiveOnesShown) {
    manager->citizenPrefabs = {{"Citizen_Male_Casual_01", [] { return BuildHumanoid(CitizenModels().front()); }}};
    manager->enableClothTint = true;
    // Asked for before StartQuiet, so the shader is there when the pooled citizens' looks are
    // built.
    PedestrianAppearance::TintShader();
    PedestrianNode* n = Node({0, 0, 20});
    StartQuiet();
    QuestPedestrian* p = manager->pedestrianPool[0].get();
    // A cloth slot also proves that there is at least one renderer, without which the loops below
    // would pass with nothing checked.
    ASSERT_FALSE(p->appearance->clothSlots().empty());
    for (const auto& r : p->appearance->renderers()) EXPECT_FALSE(r->enabled());
    Place(0, n);
    for (const auto& r : p->appearance->renderers()) EXPECT_TRUE(r->enabled());
    manager->DespawnPedestrian(p);
    for (const auto& r : p->appearance->renderers()) EXPECT_FALSE(r->enabled());
}

} // namespace
} // namespace jv
