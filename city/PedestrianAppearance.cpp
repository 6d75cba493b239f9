/*
 * Varies the looks of pooled citizens while the whole crowd shares its materials. The constructor
 * goes through the renderers under a root once, sorts their material slots into hair and cloth,
 * swaps the cloth materials for copies cached by source id, and gives each slot a neutral property
 * block. Randomize then rewrites just those blocks, so a new colouring changes no material. The
 * cached copies and one scratch block are shared between instances, which is why nothing belonging
 * to one citizen may be stored on a material.
 */
#include "city/PedestrianAppearance.h"

#include <cctype>
#include <unordered_map>

#include "city/PedestrianManager.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"

namespace jv {

namespace {

// One converted material per source material for the whole crowd (by the source's id).
EngineStatic<std::unordered_map<uint64_t, Ref<Material>>> s_converted;
// One scratch block serves all slots. Each user clears and refills it before handing it to a
// renderer, so that no hair value is left over in a cloth slot.
EngineStatic<MaterialPropertyBlock> s_mpb;

// The names are turned into ids once, at the first call of ids(), so colouring a citizen needs no
// string lookup.
struct Ids {
    int hueShift = Shader::PropertyToID("_HueShift");
    int satMul = Shader::PropertyToID("_SatMul");
    int valMul = Shader::PropertyToID("_ValMul");
    int greyTint = Shader::PropertyToID("_GreyTint");
    int color = Shader::PropertyToID("_Color");
    int mainTex = Shader::PropertyToID("_MainTex");
    int bumpMap = Shader::PropertyToID("_BumpMap");
};
const Ids& ids() {
    static const Ids i;
    return i;
}

} // namespace

// Randomize takes only red, green and blue from here. The alpha of 1 is replaced by the drawn tint
// strength.
const std::array<Color, 12> PedestrianAppearance::s_clothPalette = {{
    {0.12f, 0.18f, 0.38f, 1.0f}, {0.45f, 0.08f, 0.12f, 1.0f}, {0.30f, 0.36f, 0.18f, 1.0f},
    {0.72f, 0.62f, 0.45f, 1.0f}, {0.25f, 0.38f, 0.58f, 1.0f}, {0.10f, 0.10f, 0.11f, 1.0f},
    {0.14f, 0.32f, 0.22f, 1.0f}, {0.78f, 0.58f, 0.15f, 1.0f}, {0.55f, 0.20f, 0.35f, 1.0f},
    {0.80f, 0.35f, 0.25f, 1.0f}, {0.55f, 0.65f, 0.75f, 1.0f}, {0.85f, 0.85f, 0.82f, 1.0f},
}};

// These are factors on a hair material's own colour, not final colours: the first entry, white,
// leaves the hair as it was.
const std::array<Color, 8> PedestrianAppearance::s_hairTones = {{
    {1.00f, 1.00f, 1.00f, 1.0f}, {1.00f, 0.92f, 0.78f, 1.0f}, {0.70f, 0.58f, 0.45f, 1.0f},
    {0.48f, 0.38f, 0.30f, 1.0f}, {0.30f, 0.25f, 0.22f, 1.0f}, {0.18f, 0.16f, 0.15f, 1.0f},
    {0.75f, 0.45f, 0.30f, 1.0f}, {0.80f, 0.80f, 0.80f, 1.0f},
}};

// The static's initialiser runs once, so later calls return the same registration.
// PedestrianManager::Start finds the shader by its name string, so the two strings must stay
// equal. The defaults are neutral: hue 0, factors 1 and a grey tint with alpha 0.
const Shader* PedestrianAppearance::TintShader() {
    static const Shader* s = [] {
        ShaderDesc d;
        d.name = "Jorvane/PedestrianClothTint";
        d.properties = {
            {"_MainTex", ShaderPropertyType::Texture, {}},
            {"_Color", ShaderPropertyType::Color, {1, 1, 1, 1}},
            {"_BumpMap", ShaderPropertyType::Texture, {}},
            {"_HueShift", ShaderPropertyType::Float, {0, 0, 0, 0}},
            {"_SatMul", ShaderPropertyType::Float, {1, 0, 0, 0}},
            {"_ValMul", ShaderPropertyType::Float, {1, 0, 0, 0}},
            {"_GreyTint", ShaderPropertyType::Color, {0, 0, 0, 0}},
        };
        d.keywords = {"_NORMALMAP"};
        return Shader::Register(std::move(d));
    }();
    return s;
}

bool PedestrianAppearance::IsHair(const Material* m) {
    if (!m) return false;
    std::string n = m->name();
    // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n.find("hair") != std::string::npos;
}

// Returns the one copy for a source material, building it if there is none or if the cached
// reference has gone empty. The key is the source's id alone, so the first call also settles the
// shader. src must not be null.
Material* PedestrianAppearance::GetConverted(Material* src, const Shader* tintShader) {
    auto& map = s_converted.get();
    auto it = map.find(src->instanceId());
    if (it != map.end())
        if (Material* m = it->second.get()) return m;
    const Ids& i = ids();
    Material* m = Material::Create(tintShader, src->name() + "_ClothTint");
    m->SetTexture(i.mainTex, src->GetTexture(i.mainTex));
    m->SetMainTextureScale(src->mainTextureScale());
    m->SetMainTextureOffset(src->mainTextureOffset());
    if (src->HasProperty(i.color)) m->SetColor(i.color, src->GetColor(i.color));
    if (src->HasProperty(i.bumpMap))
        if (Texture* bump = src->GetTexture(i.bumpMap)) {
            // The keyword goes on only together with a real texture; a source that has the
            // property but no map stays without it.
            m->SetTexture(i.bumpMap, bump);
            m->EnableKeyword("_NORMALMAP");
        }
    m->SetEnableInstancing(false);
    map[src->instanceId()] = Ref<Material>(m);
    return m;
}

size_t PedestrianAppearance::ConvertedCount() {
    size_t n = 0;
    for (const auto& [id, m] : s_converted.get()) n += m ? 1 : 0;
    return n;
}

// Destruction comes before clear() because the map is what lists the copies. Afterwards
// GetConverted builds them anew.
void PedestrianAppearance::ClearMaterialCache() {
    for (auto& [id, m] : s_converted.get())
        if (Material* p = m.get()) Object::Destroy(p);
    s_converted.get().clear();
}

// A null root leaves the lists empty. The other methods then loop over nothing, though Randomize
// still draws a build and a scale.
PedestrianAppearance::PedestrianAppearance(GameObject* root, const Shader* tintShader) {
    if (!root) return;
    std::vector<Renderer*> found;
    root->GetComponentsInChildren<Renderer>(found, true);
    renderers_.reserve(found.size());
    const Ids& ids_ = ids();
    for (Renderer* r : found) {
        renderers_.emplace_back(r);
        // A cheap crowd: no motion vectors, no reflection probes, skinning only while seen.
        if (auto* sk = dynamic_cast<SkinnedMeshRenderer*>(r)) {
            sk->SetQuality(2);
            sk->SetSkinnedMotionVectors(false);
            sk->SetUpdateWhenOffscreen(false);
        }
        r->SetMotionVectors(false);
        r->SetReflectionProbes(false);
        r->SetAllowOcclusionWhenDynamic(true);

        // This is a local list. The swaps reach the renderer in one call after the loop, and only
        // if a slot changed.
        std::vector<Ref<Material>> mats = r->sharedMaterials();
        bool replaced = false;
        for (size_t j = 0; j < mats.size(); ++j) {
            Material* m = mats[j].get();
            if (!m) continue;
            const int index = static_cast<int>(j);
            // Hair is tested first and keeps its own material. Its colour is remembered because
            // the property block will override it, and later tones must start from the original.
            if (IsHair(m)) {
                const Color base = m->HasProperty(ids_.color) ? m->GetColor(ids_.color) : Color::white();
                hairSlots_.push_back({r, index, base});
            } else if (tintShader && m->HasProperty(ids_.mainTex) && m->renderQueue() <= RenderQueue::AlphaTest) {
                // Only slots with a main texture and a queue up to AlphaTest get here, so
                // transparent materials keep their own shader.
                mats[j] = GetConverted(m, tintShader);
                clothSlots_.push_back({r, index, Color::white()});
                replaced = true;
            }
        }
        if (replaced) r->SetSharedMaterials(std::move(mats));
    }
    // Neutral blocks on every slot now, so that the colourings of later activations reuse their storage.
    MaterialPropertyBlock& mpb = s_mpb.get();
    for (const Slot& s : clothSlots_) {
        mpb.Clear();
        mpb.SetFloat(ids_.hueShift, 0.0f);
        mpb.SetFloat(ids_.satMul, 1.0f);
        mpb.SetFloat(ids_.valMul, 1.0f);
        mpb.SetColor(ids_.greyTint, Color(0.0f, 0.0f, 0.0f, 0.0f));
        s.renderer->SetPropertyBlock(mpb, s.index);
    }
    for (const Slot& s : hairSlots_) {
        mpb.Clear();
        // Neutral for hair means its own base colour; white would change any tinted hair material.
        mpb.SetColor(ids_.color, s.baseColor);
        s.renderer->SetPropertyBlock(mpb, s.index);
    }
}

// Draws one colouring for all cloth slots together, then a hair tone, then the build. `body` is
// purely an output, set in each of the three branches.
Vector3 PedestrianAppearance::Randomize(const PedestrianManager& cfg, bool isChild, BodyType& body) {
    const bool keep = Random::Range(0.0f, 1.0f) < cfg.keepOriginalColorsChance;
    float hue = 0.0f, sat = 0.0f, val = 0.0f;
    if (keep) {
        sat = Random::Range(0.9f, 1.1f);
        val = Random::Range(0.9f, 1.08f);
    } else {
        hue = Random::Range(0.0f, 1.0f);
        sat = Random::Range(0.55f, 1.25f);
        val = Random::Range(0.7f, 1.12f);
    }
    const Color grey = s_clothPalette[static_cast<size_t>(Random::Range(0, static_cast<int>(s_clothPalette.size())))];
    float strength = 0.0f;
    // Only recoloured citizens can get the palette tint. With keepOriginalColorsChance at 0.2,
    // that is 0.8 × 0.55 = 44% of them. For the rest strength stays 0 and the palette colour drawn
    // above has no effect.
    if (!keep && Random::Range(0.0f, 1.0f) < 0.55f) strength = Random::Range(0.45f, 0.85f);

    const Ids& i = ids();
    MaterialPropertyBlock& mpb = s_mpb.get();
    for (const Slot& s : clothSlots_) {
        Renderer* r = s.renderer.get();
        // The renderer may have been destroyed since the constructor found it.
        if (!r) continue;
        mpb.Clear();
        mpb.SetFloat(i.hueShift, hue);
        mpb.SetFloat(i.satMul, sat);
        mpb.SetFloat(i.valMul, val);
        mpb.SetColor(i.greyTint, Color(grey.r, grey.g, grey.b, strength));
        r->SetPropertyBlock(mpb, s.index);
    }
    // With hair variation off, the slots keep the block they last received, at first the base
    // colour from the constructor.
    if (cfg.varyHairColor && !hairSlots_.empty()) {
        const Color tone = s_hairTones[static_cast<size_t>(Random::Range(0, static_cast<int>(s_hairTones.size())))];
        for (const Slot& s : hairSlots_) {
            Renderer* r = s.renderer.get();
            if (!r) continue;
            mpb.Clear();
            const Color b = s.baseColor;
            // A tone of 0.48 on a base of 0.5 gives 0.24. Alpha comes from the base, so the hair's
            // opacity does not change.
            mpb.SetColor(i.color, Color(tone.r * b.r, tone.g * b.g, tone.b * b.b, b.a));
            r->SetPropertyBlock(mpb, s.index);
        }
    }

    const float b = Random::Range(0.0f, 1.0f);
    float x = 1.0f, z = 1.0f;
    // One draw is split into bands. With both probabilities at 0.2, 0.1 is thin, 0.3 is heavy
    // (below 0.4) and 0.7 is normal.
    if (b < cfg.thinProbability) {
        body = BodyType::Thin;
        x = Random::Range(0.86f, 0.93f);
        z = Random::Range(0.88f, 0.95f);
    } else if (b < cfg.thinProbability + cfg.heavyProbability) {
        body = BodyType::Heavy;
        x = Random::Range(1.14f, 1.28f);
        z = Random::Range(1.12f, 1.24f);
    } else {
        body = BodyType::Normal;
        x = Random::Range(0.97f, 1.04f);
        // Depth follows width here, so the two differ by at most 2%: a width of 1.04 gives a depth
        // of about 1.02 to 1.06.
        z = x * Random::Range(0.98f, 1.02f);
    }
    const float y = isChild ? Random::Range(0.92f, 1.06f) : Random::Range(0.95f, 1.05f);
    return {x, y, z};
}

// The flag starts as true, so the renderers are taken to be enabled at construction. A renderer
// switched from elsewhere goes unnoticed, and a call with the remembered state will not correct
// it.
void PedestrianAppearance::SetRenderersEnabled(bool on) {
    if (on == renderersEnabled_) return;
    renderersEnabled_ = on;
    for (const Ref<Renderer>& r : renderers_)
        if (Renderer* p = r.get()) p->SetEnabled(on);
}

void PedestrianAppearance::SetShadows(bool on) {
    if (on == shadowsEnabled_) return;
    shadowsEnabled_ = on;
    for (const Ref<Renderer>& r : renderers_)
        if (Renderer* p = r.get()) p->SetShadowCastingMode(on ? ShadowCastingMode::On : ShadowCastingMode::Off);
}

} // namespace jv
