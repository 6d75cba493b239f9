/*
 * Dresses a coach avatar in sport accessories built from procedural meshes and hung on its
 * skeleton. A loadout is rolled slot by slot, then ApplyAccessoriesToCoach removes the old set,
 * finds the head and left forearm bones, fills the mesh cache, creates the materials and calls the
 * builder for each chosen piece. The meshes sit in one cache shared by the coaches, while the
 * materials are new on each application and go to the caller's list. The builders just read that
 * cache, so EnsureProceduralMeshes has to run before them. Removal and counting recognise the
 * pieces by the name prefix of their root containers, so a new root needs that prefix too.
 */
#include "coach/CoachFitnessAccessories.h"

#include <algorithm>
#include <cstdlib>

#include "core/Loc.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"
#include "platform/text/Utf8.h"

namespace jv {

using CFA = CoachFitnessAccessories;

// These poses are in the head bone's local space and serve twice: the contours are measured around
// them, and the finished pieces are placed at them. A mesh already in the cache keeps the fit of
// the pose it was measured with.
const Vector3 CFA::SaraCapCenter{0.0f, 0.137f, 0.018f};
const Quaternion CFA::SaraCapRot = Quaternion::Euler(1.0f, 0.0f, 0.0f);
const Vector3 CFA::AdamCapCenter{0.0f, 0.137f, 0.028f};
const Quaternion CFA::AdamCapRot = Quaternion::Euler(1.0f, 0.0f, 0.0f);
const Vector3 CFA::SaraHairbandCenter{0.0f, 0.136f, 0.006f};
const Quaternion CFA::SaraHairbandRot = Quaternion::Euler(-30.0f, 0.0f, 0.0f);
// The ear centres are both the reference point for building the headphone arch and the position of
// the headphones container, which is why the arch is later drawn at zero offset.
const Vector3 CFA::SaraEarCenter{0.0f, 0.079f, 0.031f};
const Vector3 CFA::AdamEarCenter{0.0f, 0.077f, 0.033f};

// The lens variant is reduced modulo the length of each palette, so variant 7 takes mirror row 1
// (7 % 6) and dark row 2 (7 % 5). Adding a colour changes which row an existing variant selects.
const std::array<Color, 6> CFA::SportMirrorColors = {
    Color(1.00f, 0.30f, 0.08f, 1.0f), Color(0.04f, 0.76f, 1.00f, 1.0f), Color(0.10f, 0.90f, 0.46f, 1.0f),
    Color(0.98f, 0.74f, 0.08f, 1.0f), Color(0.68f, 0.20f, 0.98f, 1.0f), Color(0.98f, 0.16f, 0.56f, 1.0f)};
const std::array<Color, 5> CFA::DarkSunglassColors = {
    Color(0.03f, 0.04f, 0.05f, 1.0f), Color(0.05f, 0.09f, 0.16f, 1.0f), Color(0.12f, 0.07f, 0.04f, 1.0f),
    Color(0.04f, 0.11f, 0.08f, 1.0f), Color(0.11f, 0.04f, 0.10f, 1.0f)};

namespace {

// Shared by the coaches, so the fitted meshes follow the head of the first coach of each sex that
// was measured; later ones reuse them.
EngineStatic<CFA::MeshCache> s_cache;

// Feeds the roll from the engine's shared generator. The Draws interface lets a caller supply its
// own sequence instead.
class SharedDraws final : public CFA::Draws {
public:
    int LensVariant() override { return Random::Range(0, 12); }
    float Unit() override { return Random::generator().NextFloat(); }
};

// A slot that yields no mesh counts as empty, which makes EnsureProceduralMeshes build it again.
bool Empty(const Ref<Mesh>& m) { return !m.get(); }

void Place(GameObject* go, Vector3 position, Quaternion rotation, Vector3 scale) {
    go->transform()->SetLocalPositionAndRotation(position, rotation);
    go->transform()->SetLocalScale(scale);
}

// Lists the node itself first and then its descendants, parents before their children.
// ClearExistingAccessories relies on this order when it goes backwards.
void Walk(Transform* t, std::vector<Transform*>& out) {
    out.push_back(t);
    for (Transform* c : t->children()) Walk(c, out);
}

// Depth-first search that returns the first match, the start node included. The suffix must
// already be lower case, because just the tail of the node's name is lowered here: "Rig:Head"
// matches ":head" but would not match ":Head".
Transform* FindEnding(Transform* t, std::string_view suffix) {
    const std::string& name = t->gameObject()->name();
    // The length test must come first: for a shorter name the unsigned subtraction would wrap
    // round and substr would throw.
    if (name.size() >= suffix.size() && ToLower(std::string_view(name).substr(name.size() - suffix.size())) == suffix)
        return t;
    for (Transform* c : t->children())
        if (Transform* hit = FindEnding(c, suffix)) return hit;
    return nullptr;
}

} // namespace

const CFA::MeshCache& CFA::Cache() { return s_cache.get(); }

// Joins the translated names in the fixed order headgear, eyewear, extra gear. A cap with
// sunglasses gives the translations of "Berretto Running" and "Occhiali da Sole" with " + "
// between them. The bool argument has no effect.
std::string CFA::AccessoryLoadout::GetSummaryLabel(bool) const {
    std::string out;
    auto add = [&](const char* label) {
        if (!out.empty()) out += " + ";
        out += Loc::T(label);
    };
    switch (headgear) {
    case HeadgearType::Hairband: add("Fascia Capelli"); break;
    case HeadgearType::RunningCap: add("Berretto Running"); break;
    case HeadgearType::SunVisor: add("Visiera Sport"); break;
    default: break;
    }
    if (eyewear != EyewearType::None) add(eyewear == EyewearType::Sunglasses ? "Occhiali da Sole" : "Occhiali Sportivi");
    if (extraGear == ExtraGearType::SportHeadphones) add("Cuffie Sport");
    else if (extraGear == ExtraGearType::GpsSportWatch) add("Orologio GPS");
    return out.empty() ? Loc::T("Nessun accessorio") : out;
}

// ================================================================ the set

CFA::AccessoryLoadout CFA::RollRandomLoadout(bool isFemale, float chancePerSlot) {
    SharedDraws draws;
    return RollRandomLoadout(isFemale, chancePerSlot, draws);
}

// The order of draws is part of the contract for a scripted Draws: the lens variant, then for each
// slot one draw against the chance and, on a hit, a second one for the kind. A roll therefore uses
// three to six Unit values, and a miss shifts the meaning of those that follow.
CFA::AccessoryLoadout CFA::RollRandomLoadout(bool isFemale, float chancePerSlot, Draws& draws) {
    AccessoryLoadout set;
    // Drawn even when the eyewear slot stays empty, since the watch display uses the mirror colour
    // as well.
    set.lensColorVariant = draws.LensVariant();
    if (draws.Unit() < chancePerSlot) {
        const float v = draws.Unit();
        // The limits are cumulative. With v = 0.7 a woman gets the cap (0.45 to 0.75) and a man
        // the visor (0.65 and up). Men have no hairband branch.
        if (isFemale)
            set.headgear = v < 0.45f ? HeadgearType::Hairband : v < 0.75f ? HeadgearType::RunningCap : HeadgearType::SunVisor;
        else
            set.headgear = v < 0.65f ? HeadgearType::RunningCap : HeadgearType::SunVisor;
    }
    if (draws.Unit() < chancePerSlot)
        set.eyewear = draws.Unit() < 0.5f ? EyewearType::Sunglasses : EyewearType::SportShield;
    // Headphones and watch share one slot, so a roll yields at most one of them.
    if (draws.Unit() < chancePerSlot)
        set.extraGear = draws.Unit() < 0.5f ? ExtraGearType::SportHeadphones : ExtraGearType::GpsSportWatch;
    return set;
}

// ================================================================ assembly

void CFA::ApplyAccessoriesToCoach(GameObject* root, bool isFemale, const AccessoryLoadout& loadout,
                                  const CoachOutfitStyle& outfit, const CoachShoeStyle& shoe,
                                  std::vector<Ref<Material>>& materials) {
    if (!root) return;
    // Runs before the test for an empty loadout, so applying an empty set takes the old
    // accessories off.
    ClearExistingAccessories(root);
    if (!loadout.HasAny()) return;
    // The colon ties the match to the whole bone name after the rig's prefix, so "Rig:Head" fits
    // and "Rig:ForeHead" does not. Either bone may be missing; the pieces that hang on it are then
    // left out.
    Transform* head = FindBoneEndingWith(root->transform(), ":Head");
    Transform* forearm = FindBoneEndingWith(root->transform(), ":LeftForeArm");
    EnsureProceduralMeshes(root, head, isFemale);

    const Color shoeColor = shoe.shoeColor;
    // Taking the absolute value first keeps a negative variant from becoming a huge index in the
    // conversion to size_t: -7 picks the same colours as 7.
    const size_t variant = static_cast<size_t>(std::abs(loadout.lensColorVariant));
    const Color row = SportMirrorColors[variant % SportMirrorColors.size()];
    // The mirror lens leans toward the shoes' colour so the set reads as one.
    const Color mirror(row.r + (shoeColor.r - row.r) * 0.3f, row.g + (shoeColor.g - row.g) * 0.3f,
                       row.b + (shoeColor.b - row.b) * 0.3f, 1.0f);
    // Black stays below the emission threshold in CreateAccessoryMaterial, so these materials do
    // not glow.
    const Color none = Color::black();
    // Six materials are created per call, whether or not the loadout uses them, and appended to
    // the caller's list without clearing what it already holds.
    Material* primary = CreateAccessoryMaterial("Acc_Primary", outfit.topColor, 0.3f, 0.05f, none, &materials);
    Material* secondary = CreateAccessoryMaterial("Acc_Secondary", outfit.bottomColor, 0.35f, 0.1f, none, &materials);
    Material* accent = CreateAccessoryMaterial("Acc_Accent", shoeColor, 0.5f, 0.18f, none, &materials);
    Material* darkFrame =
        CreateAccessoryMaterial("Acc_DarkFrame", Color(0.08f, 0.09f, 0.11f, 1.0f), 0.65f, 0.2f, none, &materials);
    // The one material here with emission: 18 % of its own colour, so a mirror channel of 0.5
    // emits 0.09. The watch display uses it too.
    Material* mirrorLens = CreateAccessoryMaterial(
        "Acc_SportMirrorLens", mirror, 0.92f, 0.45f, Color(mirror.r * 0.18f, mirror.g * 0.18f, mirror.b * 0.18f, 1.0f),
        &materials);
    Material* darkLens = CreateAccessoryMaterial("Acc_DarkSunLens", DarkSunglassColors[variant % DarkSunglassColors.size()],
                                                 0.9f, 0.25f, none, &materials);

    if (head) {
        if (loadout.headgear != HeadgearType::None)
            BuildHeadgear(head, isFemale, loadout.headgear, primary, secondary, accent);
        if (loadout.eyewear != EyewearType::None)
            BuildEyewear(head, isFemale, loadout.eyewear, darkFrame, accent, darkLens, mirrorLens);
        if (loadout.extraGear == ExtraGearType::SportHeadphones)
            BuildSportHeadphones(head, isFemale, loadout.headgear == HeadgearType::RunningCap, darkFrame, accent);
    }
    if (loadout.extraGear == ExtraGearType::GpsSportWatch && forearm)
        BuildGpsSportWatch(forearm, isFemale, accent, darkFrame, mirrorLens);
}

// Collects the nodes before destroying anything, so the tree is not changed while it is being
// walked. Going backwards handles descendants before their ancestors.
void CFA::ClearExistingAccessories(GameObject* root) {
    if (!root) return;
    std::vector<Transform*> nodes;
    Walk(root->transform(), nodes);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        GameObject* go = (*it)->gameObject();
        // The alive test skips objects that are already destroyed but still appear in the
        // hierarchy.
        if (go->alive() && go->name().starts_with(kRootPrefix)) Object::Destroy(go);
    }
}

// Case-insensitive: the suffix is lowered once here, as FindEnding requires. Returns null for a
// null root or when no node matches.
Transform* CFA::FindBoneEndingWith(Transform* root, std::string_view suffix) {
    if (!root) return nullptr;
    return FindEnding(root, ToLower(suffix));
}

// Counts the live renderers below the prefixed roots; the containers themselves carry none. A
// running cap (3 parts) with sunglasses (4) gives 7. The roots must not be nested in one another,
// or the inner parts would be counted twice.
int CFA::CountAccessoryParts(GameObject* root) {
    if (!root) return 0;
    std::vector<Transform*> nodes;
    Walk(root->transform(), nodes);
    int parts = 0;
    for (Transform* t : nodes) {
        if (!t->gameObject()->alive() || !t->gameObject()->name().starts_with(kRootPrefix)) continue;
        std::vector<MeshRenderer*> shown;
        t->gameObject()->GetComponentsInChildren<MeshRenderer>(shown, true);
        for (MeshRenderer* r : shown) parts += r->gameObject()->alive() ? 1 : 0;
    }
    return parts;
}

// Fills just the empty cache slots, so repeated calls cost little. Without a head bone the
// unfitted meshes are still built, and a later call with a head adds the fitted ones.
void CFA::EnsureProceduralMeshes(GameObject* root, Transform* head, bool isFemale) {
    MeshCache& c = s_cache.get();
    // The fitted meshes measure the head: without a head bone there is nothing to fit them to.
    if (head) {
        // The hairband is fitted for women alone, because BuildHeadgear gives a man the running
        // cap instead.
        if (isFemale) {
            if (c._saraHairbandContour.empty())
                c._saraHairbandContour =
                    MeasurePlaneRadialContour(root, head, SaraHairbandCenter, SaraHairbandRot, 0.013f, true);
            if (Empty(c._saraHairbandMesh))
                c._saraHairbandMesh = Ref<Mesh>(BuildContouredBandMesh(c._saraHairbandContour, 0.0012f, 0.004f));
        }
        // References into the cache, so that the assignments below are stored there; copies would
        // be lost on return.
        std::vector<float>& contour = isFemale ? c._saraCapContour : c._adamCapContour;
        Ref<Mesh>& band = isFemale ? c._saraVisorBandMesh : c._adamVisorBandMesh;
        Ref<Mesh>& crown = isFemale ? c._saraCapCrownMesh : c._adamCapCrownMesh;
        Ref<Mesh>& arch = isFemale ? c._saraHeadphoneArcMesh : c._adamHeadphoneArcMesh;
        const Vector3 capCenter = isFemale ? SaraCapCenter : AdamCapCenter;
        const Quaternion capRot = isFemale ? SaraCapRot : AdamCapRot;
        // Has to precede the band and the crown, which are both shaped from this contour and so
        // line up with each other.
        if (contour.empty()) contour = MeasurePlaneRadialContour(root, head, capCenter, capRot, 0.012f, isFemale);
        if (Empty(band)) band = Ref<Mesh>(BuildContouredBandMesh(contour, 0.0012f, 0.0042f));
        if (Empty(crown))
            crown = Ref<Mesh>(BuildFittedCapDomeMesh(root, head, capCenter, capRot, contour, isFemale ? 0.003f : 0.0032f));
        if (Empty(arch))
            arch = Ref<Mesh>(BuildContouredOverHeadArcMesh(root, head, isFemale ? SaraEarCenter : AdamEarCenter,
                                                           isFemale ? 0.081f : 0.084f));
    }
    if (Empty(c._curvedBrimMesh)) c._curvedBrimMesh = Ref<Mesh>(BuildCurvedVisorBrimMesh(24));
    // Frame and lenses come from a single call, so if either is missing both are replaced. The
    // shield's lens and brow below work the same way.
    if (Empty(c._sunglassesFrameMesh) || Empty(c._sunglassesLensesMesh)) {
        Mesh *frame = nullptr, *lenses = nullptr;
        BuildCurvedSunglassesMeshes(frame, lenses);
        c._sunglassesFrameMesh = Ref<Mesh>(frame);
        c._sunglassesLensesMesh = Ref<Mesh>(lenses);
    }
    if (Empty(c._sportShieldLensMesh) || Empty(c._sportShieldBrowMesh)) {
        Mesh *lens = nullptr, *brow = nullptr;
        BuildCurvedSportShieldMeshes(lens, brow);
        c._sportShieldLensMesh = Ref<Mesh>(lens);
        c._sportShieldBrowMesh = Ref<Mesh>(brow);
    }
    if (Empty(c._templeArmLeftMesh)) c._templeArmLeftMesh = Ref<Mesh>(BuildSculptedTempleArmMesh(-1.0f));
    if (Empty(c._templeArmRightMesh)) c._templeArmRightMesh = Ref<Mesh>(BuildSculptedTempleArmMesh(1.0f));
    // The disc serves as ear cushion, shell and centre cap, and also as the watch's bezel and
    // display; changing it alters them all.
    if (Empty(c._earcupMesh)) c._earcupMesh = Ref<Mesh>(BuildRoundedDiscMesh(20));
    if (Empty(c._wristStrapMesh)) c._wristStrapMesh = Ref<Mesh>(BuildUniformRingMesh(24, 0.9f, 1.0f));
}

// Works with either of two shaders whose property names differ: smoothness is _Glossiness in one
// and _Smoothness in the other. The HasProperty tests let one routine set whichever exists.
Material* CFA::CreateAccessoryMaterial(const std::string& name, Color color, float smoothness, float metallic,
                                       Color emissionColor, std::vector<Ref<Material>>* collector) {
    const Shader* shader = Shader::Find("Standard");
    if (!shader) shader = Shader::Find("Universal Render Pipeline/Lit");
    Material* m = Material::Create(shader, name);
    m->SetColor(color);
    if (m->HasProperty("_BaseColor")) m->SetColor("_BaseColor", color);
    if (m->HasProperty("_Glossiness")) m->SetFloat("_Glossiness", smoothness);
    if (m->HasProperty("_Smoothness")) m->SetFloat("_Smoothness", smoothness);
    if (m->HasProperty("_Metallic")) m->SetFloat("_Metallic", metallic);
    // The strongest channel decides. Without the _EMISSION keyword the shader would ignore the
    // emission colour.
    if (std::max({emissionColor.r, emissionColor.g, emissionColor.b}) > 0.001f) {
        m->EnableKeyword("_EMISSION");
        if (m->HasProperty("_EmissionColor")) m->SetColor("_EmissionColor", emissionColor);
    }
    // The collector may be null; the material is then handed back without being recorded.
    if (collector) collector->emplace_back(m);
    return m;
}

// Parents first and resets the local pose afterwards, so the new object coincides with its parent
// until a caller places it.
GameObject* CFA::CreateContainer(Transform* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    Place(go, Vector3::zero(), Quaternion::identity(), Vector3::one());
    return go;
}

// The mesh is assigned as shared, so the part refers to the cached one; editing it through one
// part would change the others. Parts receive shadows but cast none.
GameObject* CFA::CreateMeshPart(const std::string& name, Transform* parent, Mesh* mesh, Material* material) {
    GameObject* go = CreateContainer(parent, name);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(material);
    r->SetShadowCastingMode(ShadowCastingMode::Off);
    r->SetReceiveShadows(true);
    return go;
}

void CFA::BuildHeadgear(Transform* head, bool isFemale, HeadgearType type, Material* primary, Material* secondary,
                        Material* accent) {
    const MeshCache& c = s_cache.get();
    Transform* box = CreateContainer(head, "CoachFitnessAccessories_Root_Headgear")->transform();
    // No hairband is fitted to the man's head, so the request becomes a cap. This must precede the
    // switch.
    if (!isFemale && type == HeadgearType::Hairband) type = HeadgearType::RunningCap;
    const Vector3 capCenter = isFemale ? SaraCapCenter : AdamCapCenter;
    const Quaternion capRot = isFemale ? SaraCapRot : AdamCapRot;
    Mesh* crown = (isFemale ? c._saraCapCrownMesh : c._adamCapCrownMesh).get();
    Mesh* band = (isFemale ? c._saraVisorBandMesh : c._adamVisorBandMesh).get();
    // Entry 0 of the contour is taken as the radius at the front: 0.120 puts the brim at z =
    // 0.112. With no contour the fixed 0.106 stands in.
    const std::vector<float>& contour = isFemale ? c._saraCapContour : c._adamCapContour;
    // The brim starts just inside the cap's front edge.
    const float brimZ = contour.empty() ? 0.106f : contour[0] - 0.008f;
    const Quaternion brimTilt = Quaternion::Euler(8.0f, 0.0f, 0.0f);
    // Cap and visor share one brim mesh for both sexes, and this scale gives it its size on the
    // head.
    const Vector3 brimScale(0.08f, 0.012f, 0.065f);
    switch (type) {
    case HeadgearType::Hairband: {
        GameObject* bandGo = CreateMeshPart("WomensHairband", box, c._saraHairbandMesh.get(), accent);
        Place(bandGo, SaraHairbandCenter, SaraHairbandRot, Vector3(1.0f, 0.022f, 1.0f));
        // A child of the band, so the scales multiply: its height factor is 0.32 × 0.022 =
        // 0.00704, a narrow stripe, and the extra 0.8 % of width keeps it outside the band's
        // surface.
        GameObject* trim = CreateMeshPart("HairbandTrim", bandGo->transform(), c._saraHairbandMesh.get(), primary);
        Place(trim, Vector3::zero(), Quaternion::identity(), Vector3(1.008f, 0.32f, 1.008f));
        break;
    }
    case HeadgearType::RunningCap: {
        GameObject* cap = CreateContainer(box, "RunningCap");
        Place(cap, capCenter, capRot, Vector3::one());
        CreateMeshPart("CapCrown", cap->transform(), crown, primary);
        // Built from the same contour as the crown and drawn 0.5 % wider, so the two surfaces do
        // not coincide.
        Place(CreateMeshPart("CapBaseBand", cap->transform(), band, secondary), Vector3(0.0f, 0.002f, 0.0f),
              Quaternion::identity(), Vector3(1.005f, 0.016f, 1.005f));
        Place(CreateMeshPart("CapBrim", cap->transform(), c._curvedBrimMesh.get(), secondary),
              Vector3(0.0f, -0.002f, brimZ), brimTilt, brimScale);
        break;
    }
    case HeadgearType::SunVisor: {
        GameObject* visor = CreateContainer(box, "SportSunVisor");
        Place(visor, capCenter, capRot, Vector3::one());
        Place(CreateMeshPart("VisorBand", visor->transform(), band, primary), Vector3::zero(), Quaternion::identity(),
              Vector3(1.0f, 0.018f, 1.0f));
        Place(CreateMeshPart("VisorBrim", visor->transform(), c._curvedBrimMesh.get(), accent),
              Vector3(0.0f, -0.002f, brimZ), brimTilt, brimScale);
        break;
    }
    default: break;
    }
}

void CFA::BuildEyewear(Transform* head, bool isFemale, EyewearType type, Material* darkFrame, Material* accent,
                       Material* darkLens, Material* mirrorLens) {
    const MeshCache& c = s_cache.get();
    GameObject* box = CreateContainer(head, "CoachFitnessAccessories_Root_Eyewear");
    // Both sexes use the same eyewear meshes; the container adapts them, narrowing the woman's set
    // to 96 % of its width, temples included.
    Place(box, isFemale ? Vector3(0.0f, 0.101f, 0.153f) : Vector3(0.0f, 0.095f, 0.15f), Quaternion::identity(),
          isFemale ? Vector3(0.96f, 1.0f, 1.0f) : Vector3::one());
    Transform* t = box->transform();
    if (type == EyewearType::SportShield) {
        CreateMeshPart("SportShieldLens", t, c._sportShieldLensMesh.get(), mirrorLens);
        CreateMeshPart("SportShieldBrowFrame", t, c._sportShieldBrowMesh.get(), darkFrame);
        CreateMeshPart("LeftSportTemple", t, c._templeArmLeftMesh.get(), accent);
        CreateMeshPart("RightSportTemple", t, c._templeArmRightMesh.get(), accent);
    } else if (type == EyewearType::Sunglasses) {
        CreateMeshPart("SunglassesFrame", t, c._sunglassesFrameMesh.get(), darkFrame);
        CreateMeshPart("SunglassesDarkLenses", t, c._sunglassesLensesMesh.get(), darkLens);
        CreateMeshPart("LeftSunglassTemple", t, c._templeArmLeftMesh.get(), darkFrame);
        CreateMeshPart("RightSunglassTemple", t, c._templeArmRightMesh.get(), darkFrame);
    }
}

void CFA::BuildSportHeadphones(Transform* head, bool isFemale, bool wearingCap, Material* darkFrame,
                               Material* accent) {
    const MeshCache& c = s_cache.get();
    GameObject* box = CreateContainer(head, "CoachFitnessAccessories_Root_Headphones");
    Place(box, isFemale ? SaraEarCenter : AdamEarCenter, Quaternion::identity(), Vector3::one());
    const float e = isFemale ? 0.08f : 0.0835f;
    Mesh* cup = c._earcupMesh.get();
    // Runs for -1 (left) and 1 (right); the sign mirrors both the offset and the angles.
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float s = static_cast<float>(side);
        // The 86 degree yaw turns the cushion's local Z almost straight out to the side, so
        // positive Z offsets in its children point away from the head.
        GameObject* cushion = CreateMeshPart(left ? "LeftEarCushion" : "RightEarCushion", box->transform(), cup, darkFrame);
        Place(cushion, Vector3(s * e, 0.0f, 0.0f), Quaternion::Euler(0.0f, s * 86.0f, -s * 7.0f),
              Vector3(0.026f, 0.032f, 0.028f));
        // Shell and centre cap are nested, so their offsets and scales are relative to the parent.
        // The shell lies 0.42 × 0.028 = 0.01176 out from the cushion, and its width becomes 0.86 ×
        // 0.026 = 0.02236. Resizing the cushion resizes the whole stack.
        GameObject* shell = CreateMeshPart(left ? "LeftEarShell" : "RightEarShell", cushion->transform(), cup, accent);
        Place(shell, Vector3(0.0f, 0.0f, 0.42f), Quaternion::identity(), Vector3(0.86f, 0.86f, 0.48f));
        GameObject* capGo =
            CreateMeshPart(left ? "LeftEarCenterCap" : "RightEarCenterCap", shell->transform(), cup, darkFrame);
        Place(capGo, Vector3(0.0f, 0.0f, 0.38f), Quaternion::identity(), Vector3(0.6f, 0.6f, 0.45f));
    }
    Mesh* arch = (isFemale ? c._saraHeadphoneArcMesh : c._adamHeadphoneArcMesh).get();
    // Over a cap the arch is widened to clear the crown.
    GameObject* archGo = CreateMeshPart("OverHeadBandArch", box->transform(), arch, darkFrame);
    Place(archGo, Vector3::zero(), Quaternion::identity(), wearingCap ? Vector3(1.03f, 1.045f, 1.0f) : Vector3::one());
    // The same arch again as a coloured stripe, 1.2 % larger to stay outside the dark one and
    // about half as deep. As a child it also inherits the widening used over a cap.
    Place(CreateMeshPart("OverHeadBandAccent", archGo->transform(), arch, accent), Vector3::zero(),
          Quaternion::identity(), Vector3(1.012f, 1.012f, 0.52f));
}

void CFA::BuildGpsSportWatch(Transform* forearm, bool isFemale, Material* strap, Material* darkFrame,
                             Material* screen) {
    const MeshCache& c = s_cache.get();
    GameObject* box = CreateContainer(forearm, "CoachFitnessAccessories_Root_LeftSportWatch");
    Place(box, isFemale ? Vector3(-0.0013f, 0.222f, -0.0045f) : Vector3(-0.0013f, 0.222f, -0.002f),
          Quaternion::identity(), Vector3::one());
    // Sets the strap's depth and the bezel's position together: 0.0265 puts the bezel at z =
    // -0.02597, just inside the strap's outer scale.
    const float d = isFemale ? 0.0265f : 0.0285f;
    Place(CreateMeshPart("WatchStrap", box->transform(), c._wristStrapMesh.get(), strap), Vector3::zero(),
          Quaternion::identity(), Vector3(isFemale ? 0.0355f : 0.0345f, 0.012f, d));
    GameObject* bezel = CreateMeshPart("WatchBezel", box->transform(), c._earcupMesh.get(), darkFrame);
    // The half turn points the bezel's local Z away from the strap, so the display's offset of
    // 0.35 moves it outward by 0.35 × 0.005 = 0.00175. Without the turn the display would sink
    // toward the wrist.
    Place(bezel, Vector3(0.0f, 0.0f, -0.98f * d), Quaternion::Euler(0.0f, 180.0f, 0.0f), Vector3(0.017f, 0.02f, 0.005f));
    Place(CreateMeshPart("WatchDisplay", bezel->transform(), c._earcupMesh.get(), screen), Vector3(0.0f, 0.0f, 0.35f),
          Quaternion::identity(), Vector3(0.8f, 0.8f, 0.65f));
}

} // namespace jv
