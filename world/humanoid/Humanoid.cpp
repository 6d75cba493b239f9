/*
 * Turns a HumanoidDesc into a finished model. BuildHumanoid works out joint positions with Layout,
 * makes the skeleton, records the bind poses and collects prisms and boxes, each tied to one bone,
 * in one SkinBuilder per renderer; then it makes the materials, renderers and animator. A table
 * from slot to builder and sub-mesh lets the same body code serve citizens and both coaches. The
 * avatar and the two controllers are created on first use and shared by later models. CoachModel
 * and CitizenModels only supply descriptions.
 */
#include "world/humanoid/Humanoid.h"

#include <array>
#include <cmath>

#include "platform/anim/ProceduralClips.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Statics.h"
#include "world/humanoid/SkinBuilder.h"

namespace jv {

namespace {

using B = HumanBodyBones;

// Shared by every model of an engine: the bone names are the same on all of them.
EngineStatic<Ref<Avatar>> g_avatar;
EngineStatic<Ref<AnimatorController>> g_citizenController;
EngineStatic<Ref<AnimatorController>> g_coachController;

// Names both the bone objects and the avatar's mapping, so the two agree. A name changed in only
// one of those places would leave the avatar pointing at a bone that isn't there.
std::string RigName(B bone) {
    switch (bone) {
    case B::LeftLowerArm: return "Rig:LeftForeArm";
    case B::RightLowerArm: return "Rig:RightForeArm";
    default: return "Rig:" + std::string(HumanBoneName(bone));
    }
}

// The order fixes each bone's index in the skin: Hips 0, Head 4, LeftShoulder 5, LeftUpperLeg 13,
// RightFoot 18. Each entry needs a makeBone call in BuildHumanoid, since the bind pose loop reads
// every transform without a null test.
constexpr std::array<B, 19> kRigBones = {
    B::Hips,          B::Spine,         B::Chest,         B::Neck,         B::Head,
    B::LeftShoulder,  B::LeftUpperArm,  B::LeftLowerArm,  B::LeftHand,     B::RightShoulder,
    B::RightUpperArm, B::RightLowerArm, B::RightHand,     B::LeftUpperLeg, B::LeftLowerLeg,
    B::LeftFoot,      B::RightUpperLeg, B::RightLowerLeg, B::RightFoot,
};

Avatar* SharedAvatar() {
    if (!g_avatar.get()) {
        Avatar* a = Avatar::Create("HumanoidAvatar", true);
        for (B b : kRigBones) a->SetBoneName(b, RigName(b));
        g_avatar = Ref<Avatar>(a);
    }
    return g_avatar.get().get();
}

// The slot is a reference, so the assignment at the end fills the static that was chosen and the
// next call returns it. A state changed on the controller shows on every model that uses it.
AnimatorController* SharedController(bool coach) {
    EngineStatic<Ref<AnimatorController>>& slot = coach ? g_coachController : g_citizenController;
    if (!slot.get()) {
        AnimatorController* c = AnimatorController::Create(coach ? "CoachController" : "CitizenController");
        // "idle1" first: the default state.
        c->AddState("idle1", ProceduralClip(ProceduralMotion::Idle));
        c->AddState("idle2", ProceduralClip(ProceduralMotion::Idle2));
        // Citizens stroll at 0.8 m/s; the coach's walk is brisker.
        c->AddState("walk", ProceduralClip(coach ? ProceduralMotion::Walk : ProceduralMotion::Stroll));
        c->AddState("talk1", ProceduralClip(ProceduralMotion::Talk));
        c->AddState("talk2", ProceduralClip(ProceduralMotion::Talk2));
        c->AddState("listen", ProceduralClip(ProceduralMotion::Listen));
        if (coach) {
            // The same motion as "idle1" under a second name, so coaches have both.
            c->AddState("idle", ProceduralClip(ProceduralMotion::Idle));
            c->AddState("run", ProceduralClip(ProceduralMotion::Run));
            c->AddState("cheer", ProceduralClip(ProceduralMotion::Cheer));
        }
        slot = Ref<AnimatorController>(c);
    }
    return slot.get().get();
}

// Material slots of the body, in renderer order for citizens.
enum Slot { kSkin, kShirt, kPants, kShoes, kHair, kSocks, kSlotCount };

// Joint positions in model space (metres), worked out from the height.
struct Layout {
    // Scale factors: s is 1 at 1.75 m, torso stretches the spine alone, and head, girth and
    // shoulder multiply sizes on top of s.
    float s, head, torso, girth, shoulder;
    // Heights above the ground, except hipX and armX, which are sideways distances from the middle
    // and get their sign from the side.
    float hips, legTop, knee, ankle, spine, chest, neck, headBone, armY, elbow, wrist, hipX, armX;
    explicit Layout(const HumanoidDesc& model) {
        s = model.height / 1.75f;
        // Children have larger heads for their size.
        head = model.child ? 1.25f : 1.0f;
        girth = model.girth;
        shoulder = (model.female ? 0.92f : 1.0f) * girth;
        hips = 0.95f * s;
        legTop = hips - 0.05f * s;
        knee = legTop - 0.43f * s;
        ankle = knee - 0.40f * s;
        headBone = model.height - 0.19f * s * head;
        // The hips and head bone are fixed first and the spine fills what lies between, so a large
        // head shortens the torso rather than raising the crown. At 1.75 m: (1.56 - 0.95) / 0.61 =
        // 1, putting spine, chest and neck at 1.05, 1.25 and 1.48. For the 1.30 m boy: (1.124 -
        // 0.706) / 0.61 = 0.685, less than his s of 0.743.
        torso = (headBone - hips) / 0.61f;
        spine = hips + 0.10f * torso;
        chest = spine + 0.20f * torso;
        neck = chest + 0.23f * torso;
        armY = chest + 0.18f * torso;
        elbow = armY - 0.28f * s;
        wrist = elbow - 0.25f * s;
        hipX = 0.09f * s * girth * (model.female ? 1.05f : 1.0f);
        armX = 0.19f * s * shoulder;
    }
};

Material* SlotMaterial(const std::string& name, Color c) {
    Material* m = Material::Create(Shader::Standard(), name);
    m->SetColor(c);
    return m;
}

} // namespace

GameObject* BuildHumanoid(const HumanoidDesc& model) {
    const Layout L(model);
    const bool coach = model.look != HumanoidLook::Citizen;
    const bool sara = model.look == HumanoidLook::CoachSara;
    GameObject* root = GameObject::Create(model.name);

    // Skeleton, built at the origin so world and model space agree for the bind poses.
    std::array<Transform*, kHumanBoneCount> bone{};
    // A parent has to be made before its children, because its transform is looked up in bone;
    // LastBone stands for the root. The position is set in world space after parenting, so callers
    // pass joint positions from Layout and the local offset follows.
    auto makeBone = [&](B b, B parent, Vector3 at) {
        GameObject* go = GameObject::Create(RigName(b));
        Transform* p = parent == B::LastBone ? root->transform() : bone[static_cast<size_t>(parent)];
        go->transform()->SetParent(p, false);
        go->transform()->SetPosition(at);
        bone[static_cast<size_t>(b)] = go->transform();
    };
    makeBone(B::Hips, B::LastBone, {0, L.hips, 0});
    makeBone(B::Spine, B::Hips, {0, L.spine, 0});
    makeBone(B::Chest, B::Spine, {0, L.chest, 0});
    makeBone(B::Neck, B::Chest, {0, L.neck, 0});
    makeBone(B::Head, B::Neck, {0, L.headBone, 0});
    // Lower arms and hands: +y down the arm (the forearm turned half round its x axis keeps x-swings the same).
    const Quaternion alongArm = Quaternion::AngleAxis(180.0f, Vector3::right());
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float sx = static_cast<float>(side);
        makeBone(left ? B::LeftShoulder : B::RightShoulder, B::Chest, {sx * 0.04f * L.s, L.armY, 0});
        makeBone(left ? B::LeftUpperArm : B::RightUpperArm, left ? B::LeftShoulder : B::RightShoulder,
                 {sx * L.armX, L.armY, 0});
        makeBone(left ? B::LeftLowerArm : B::RightLowerArm, left ? B::LeftUpperArm : B::RightUpperArm,
                 {sx * L.armX, L.elbow, 0});
        // Turned before the hand is made: the hand then inherits the turn and is still put at the
        // wrist in world space. At 1.75 m it sits 0.25 m below the elbow, which is local y +0.25.
        // Turning the forearm afterwards would swing the hand up above the elbow.
        bone[static_cast<size_t>(left ? B::LeftLowerArm : B::RightLowerArm)]->SetRotation(alongArm);
        makeBone(left ? B::LeftHand : B::RightHand, left ? B::LeftLowerArm : B::RightLowerArm,
                 {sx * L.armX, L.wrist, 0});
        makeBone(left ? B::LeftUpperLeg : B::RightUpperLeg, B::Hips, {sx * L.hipX, L.legTop, 0});
        makeBone(left ? B::LeftLowerLeg : B::RightLowerLeg, left ? B::LeftUpperLeg : B::RightUpperLeg,
                 {sx * L.hipX, L.knee, 0});
        makeBone(left ? B::LeftFoot : B::RightFoot, left ? B::LeftLowerLeg : B::RightLowerLeg,
                 {sx * L.hipX, L.ankle, 0});
    }
    // Fitting points on the head.
    const float hs = L.s * L.head;
    auto point = [&](const char* name, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(bone[static_cast<size_t>(B::Head)], false);
        go->transform()->SetPosition(at);
    };
    point("HeadTop", {0, model.height, 0.02f * hs});
    // The depth matches the head prism below: its centre at 0.02 plus its front radius of 0.105
    // gives 0.125.
    point("Face", {0, L.headBone + 0.10f * hs, 0.125f * hs});

    // Bones of the skin, in rig order; the index of each humanoid bone in that list.
    std::vector<Ref<Transform>> skinBones;
    std::vector<Matrix4x4> bindposes;
    std::array<int, kHumanBoneCount> index{};
    index.fill(0);
    // Bones and bind poses are pushed together so that entry i of both is the same bone; the
    // builders receive these indices through bi.
    for (B b : kRigBones) {
        index[static_cast<size_t>(b)] = static_cast<int>(skinBones.size());
        skinBones.emplace_back(bone[static_cast<size_t>(b)]);
        bindposes.push_back(bone[static_cast<size_t>(b)]->worldToLocalMatrix());
    }
    auto bi = [&](B b) { return index[static_cast<size_t>(b)]; };

    // Where each slot goes: citizens have one renderer with a sub-mesh per slot; coaches a renderer per garment.
    struct Target {
        std::string object;
        // A slot's position in this list is both its sub-mesh number and its material's position
        // on the renderer.
        std::vector<Slot> slots;
    };
    std::vector<Target> targets;
    if (!coach) targets.push_back({"Body", {kSkin, kShirt, kPants, kShoes, kHair}});
    else if (sara)
        targets = {{"Sara_Body", {kSkin}}, {"Sara_Hair", {kHair}}, {"Sara_Cloth", {kShirt}},
                   {"Sara_Sneakers", {kShoes}}, {"Sara_Socks", {kSocks}}};
    else
        targets = {{"Adam_Body", {kSkin}}, {"Adam_Hair", {kHair}}, {"Adam_Top", {kShirt}},
                   {"Adam_Shorts", {kPants}}, {"Adam_Sneakers", {kShoes}}};
    std::vector<SkinBuilder> builders;
    // Slots that no target lists keep builder -1, such as socks on citizens and Adam, and parts
    // drawn in them are dropped.
    std::array<std::pair<int, int>, kSlotCount> where{};  // slot -> (builder, sub-mesh)
    where.fill({-1, 0});
    for (size_t t = 0; t < targets.size(); ++t) {
        builders.emplace_back(static_cast<int>(targets[t].slots.size()));
        for (size_t k = 0; k < targets[t].slots.size(); ++k)
            where[static_cast<size_t>(targets[t].slots[k])] = {static_cast<int>(t), static_cast<int>(k)};
    }
    if (sara) {
        // Sara's one-piece: top and bottom in one part, its uv height measured from the waist, so the outfit
        // shader can lay the top colour above it and the bottom colour below.
        const auto cloth = where[static_cast<size_t>(kShirt)];
        where[static_cast<size_t>(kPants)] = cloth;
        builders[static_cast<size_t>(cloth.first)].heightUv = true;
        // The hips prism ends and the belly prism starts at L.spine, so uv height zero falls on
        // the seam between bottom and top: 1.02 m up for the 1.70 m coach.
        builders[static_cast<size_t>(cloth.first)].uvLine = L.spine;
    }
    // base is a point in model space and y1 is an absolute height, not a length; limbs pass a y1
    // below base.y.
    auto prism = [&](Slot slot, B b, Vector3 base, float y1, float rx, float rz, float top = 1.0f, int sides = 8) {
        auto [t, sub] = where[static_cast<size_t>(slot)];
        if (t >= 0) builders[static_cast<size_t>(t)].Prism(base, y1, rx, rz, top, sides, bi(b), sub);
    };
    auto box = [&](Slot slot, B b, Vector3 lo, Vector3 hi) {
        auto [t, sub] = where[static_cast<size_t>(slot)];
        if (t >= 0) builders[static_cast<size_t>(t)].Box(lo, hi, bi(b), sub);
    };

    // Body parts.
    const float s = L.s, g = L.girth;
    const float waist = model.female ? 0.15f : 0.16f;
    // Starts 0.06 below the leg joints so it overlaps the tops of the thighs. Parts are rigid, and
    // ones that only touched would come apart when the joint bends.
    prism(kPants, B::Hips, {0, L.legTop - 0.06f * s, 0}, L.spine, 0.17f * s * g, 0.11f * s * g);
    prism(kShirt, B::Spine, {0, L.spine, 0}, L.chest, waist * s * g, 0.10f * s * g);
    prism(kShirt, B::Chest, {0, L.chest, 0}, L.armY + 0.04f * s, 0.18f * s * L.shoulder, 0.12f * s * g, 1.05f);
    // Wider than the pants prism (0.185 against 0.17, and 0.12 against 0.11), so it wraps around
    // it, from 0.80 to 1.07 at 1.75 m. It follows the hips, not the legs.
    if (model.jacket) prism(kShirt, B::Hips, {0, L.legTop - 0.10f * s, 0}, L.spine + 0.02f * s, 0.185f * s * g,
                           0.12f * s * g);
    prism(kSkin, B::Neck, {0, L.neck - 0.02f * s, 0}, L.headBone + 0.03f * s, 0.05f * s, 0.05f * s);
    const Vector3 headBase{0, L.headBone - 0.02f * hs, 0.02f * hs};
    // Ends just under the full height, so the hair cap, which reaches it, covers the top.
    prism(kSkin, B::Head, headBase, model.height - 0.005f * hs, 0.08f * hs, 0.105f * hs, 0.85f, 10);
    box(kSkin, B::Head, {-0.015f * hs, L.headBone + 0.06f * hs, 0.12f * hs},
        {0.015f * hs, L.headBone + 0.10f * hs, 0.14f * hs});
    // Hair: a cap over the crown, and what the style adds at the back.
    const Vector3 hairBase{0, L.headBone + 0.11f * hs, 0.01f * hs};
    // Slightly larger than the head and set back: behind, it reaches -0.102 against the head's
    // -0.085, while in front it stops at 0.122, short of the face at 0.125.
    prism(kHair, B::Head, hairBase, model.height, 0.086f * hs, 0.112f * hs, 0.8f, 10);
    if (model.hair == HairStyle::Long)
        box(kHair, B::Head, {-0.085f * hs, L.headBone - 0.08f * hs, -0.11f * hs},
            {0.085f * hs, L.headBone + 0.14f * hs, -0.05f * hs});
    // Reaches back to -0.14, so 0.038 of it stands out behind the cap. Styles other than Long and
    // Bun keep the cap alone.
    if (model.hair == HairStyle::Bun)
        box(kHair, B::Head, {-0.04f * hs, L.headBone + 0.10f * hs, -0.14f * hs},
            {0.04f * hs, L.headBone + 0.17f * hs, -0.08f * hs});
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float sx = static_cast<float>(side);
        const float ax = sx * L.armX, lx = sx * L.hipX;
        prism(kShirt, left ? B::LeftUpperArm : B::RightUpperArm, {ax, L.armY + 0.03f * s, 0}, L.elbow,
              0.055f * s * g, 0.055f * s * g);
        prism(model.longSleeves || model.jacket ? kShirt : kSkin, left ? B::LeftLowerArm : B::RightLowerArm,
              {ax, L.elbow, 0}, L.wrist, 0.045f * s * g, 0.045f * s * g, 0.85f);
        box(kSkin, left ? B::LeftHand : B::RightHand, {ax - 0.022f * s, L.wrist - 0.17f * s, -0.04f * s},
            {ax + 0.022f * s, L.wrist, 0.04f * s});
        prism(model.skirt ? kSkin : kPants, left ? B::LeftUpperLeg : B::RightUpperLeg, {lx, L.legTop, 0}, L.knee,
              0.075f * s * g, 0.075f * s * g, 0.8f);
        prism(model.shorts || model.skirt ? kSkin : kPants, left ? B::LeftLowerLeg : B::RightLowerLeg, {lx, L.knee, 0},
              L.ankle, 0.055f * s * g, 0.055f * s * g, 0.75f);
        prism(kSocks, left ? B::LeftLowerLeg : B::RightLowerLeg, {lx, L.ankle, 0}, L.ankle + 0.09f * s,
              0.05f * s, 0.05f * s);
        box(kShoes, left ? B::LeftFoot : B::RightFoot, {lx - 0.05f * s, 0, -0.06f * s},
            {lx + 0.05f * s, L.ankle + 0.03f * s, 0.18f * s});
    }
    // Follows the hips, so the legs swing separately from it, and takes its colour from the pants
    // slot. At 1.75 m it runs from 0.88 down to 0.57, leaving 0.10 of bare thigh above the knee.
    if (model.skirt)
        prism(kPants, B::Hips, {0, L.legTop - 0.02f * s, 0}, L.knee + 0.10f * s, 0.18f * s * g, 0.13f * s * g, 0.8f);

    // Slot materials.
    const std::string suffix = coach ? (sara ? "Sara" : "Adam") : model.tag;
    std::array<Material*, kSlotCount> mats{};
    mats[kSkin] = SlotMaterial("M_Skin_" + suffix, model.skin);
    mats[kShirt] = SlotMaterial((coach ? "M_Top_" : "M_Shirt_") + suffix, model.shirt);
    mats[kPants] = SlotMaterial((coach ? "M_Bottom_" : "M_Pants_") + suffix, model.pants);
    mats[kShoes] = SlotMaterial("M_Shoes_" + suffix, model.shoes);
    mats[kHair] = SlotMaterial("M_Hair_" + suffix, model.hairColor);
    mats[kSocks] = SlotMaterial("M_Socks_" + suffix, Color::white());

    for (size_t t = 0; t < targets.size(); ++t) {
        GameObject* go = GameObject::Create(targets[t].object);
        go->transform()->SetParent(root->transform(), false);
        auto* r = go->AddComponent<SkinnedMeshRenderer>();
        // The mesh's bind poses and the renderer's bones must keep the same order, as the vertex
        // bone indices count into both.
        r->SetSharedMesh(builders[t].Finish(model.name + "_" + targets[t].object, bindposes));
        r->SetBones(skinBones);
        r->SetRootBone(bone[static_cast<size_t>(B::Hips)]);
        std::vector<Ref<Material>> slots;
        for (Slot slot : targets[t].slots) slots.emplace_back(mats[static_cast<size_t>(slot)]);
        r->SetSharedMaterials(std::move(slots));
    }
    // Materials no renderer took (socks on citizens) are not kept.
    for (int k = 0; k < kSlotCount; ++k) {
        // Sara's pants material goes too: her one piece lists only kShirt, so its renderer starts
        // with the shirt material alone.
        bool taken = false;
        for (const Target& t : targets)
            for (Slot slot : t.slots) taken = taken || slot == k;
        if (!taken) Object::Destroy(mats[static_cast<size_t>(k)]);
    }

    if (coach) {
        // The model's own glasses; the coach hides them in favour of its fitted accessories.
        GameObject* glasses = GameObject::Create("Eyewear");
        glasses->transform()->SetParent(bone[static_cast<size_t>(B::Head)], false);
        glasses->transform()->SetPosition({0, L.headBone + 0.10f * hs, 0.135f * hs});
        glasses->transform()->SetLocalScale({0.15f * hs, 0.03f * hs, 0.01f * hs});
        glasses->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::SharedMesh(PrimitiveType::Cube));
        // Made after the clean-up and kept out of mats, so the loop above cannot destroy it.
        glasses->AddComponent<MeshRenderer>()->SetSharedMaterial(SlotMaterial("M_Eyewear_" + suffix, Color::black()));
    }

    auto* animator = root->AddComponent<Animator>();
    animator->SetAvatar(SharedAvatar());
    if (model.withController) animator->SetController(SharedController(coach));
    return root;
}

// Fields left out keep the defaults of HumanoidDesc, and the named ones must follow its
// declaration order or the code won't compile. Sara sets neither shorts nor skirt, so her legs are
// covered to the ankle as part of her one piece; Adam's shins are skin. tag plays no part here,
// since coach material names end in "Sara" or "Adam".
HumanoidDesc CoachModel(bool female) {
    using C = Color;
    if (female)
        return {.name = "Coach_SARA", .look = HumanoidLook::CoachSara, .height = 1.70f, .female = true, .girth = 0.95f,
                .hair = HairStyle::Long, .skin = C(0.93f, 0.76f, 0.64f), .hairColor = C(0.55f, 0.36f, 0.18f),
                .shirt = C(0.85f, 0.25f, 0.45f), .pants = C(0.15f, 0.15f, 0.20f), .shoes = C(0.95f, 0.95f, 0.95f)};
    return {.name = "Coach_ADAM", .look = HumanoidLook::CoachAdam, .height = 1.82f, .girth = 1.05f, .shorts = true,
            .skin = C(0.78f, 0.58f, 0.45f), .hairColor = C(0.10f, 0.08f, 0.06f), .shirt = C(0.15f, 0.45f, 0.85f),
            .pants = C(0.10f, 0.10f, 0.12f), .shoes = C(0.20f, 0.80f, 0.40f)};
}

// Every template keeps the default look and skin. The tag need not match the number in the name:
// "Citizen_Female_Casual_01" has "03" and so gets "M_Skin_03". A tag used twice would give two
// templates materials of the same name. For the skirted models, pants sets the skirt's colour.
std::vector<HumanoidDesc> CitizenModels() {
    using C = Color;
    return {
        {.name = "Citizen_Male_Casual_01", .height = 1.78f, .shirt = C(0.80f, 0.30f, 0.20f),
         .pants = C(0.25f, 0.32f, 0.55f), .tag = "01"},
        {.name = "Citizen_Male_Suit_02", .height = 1.76f, .jacket = true, .shirt = C(0.18f, 0.19f, 0.23f),
         .pants = C(0.16f, 0.17f, 0.20f), .shoes = C(0.08f, 0.05f, 0.03f), .tag = "02", .withController = false},
        {.name = "Citizen_Female_Casual_01", .height = 1.66f, .female = true, .girth = 0.92f, .hair = HairStyle::Long,
         .hairColor = C(0.75f, 0.60f, 0.30f), .shirt = C(0.95f, 0.80f, 0.30f), .pants = C(0.30f, 0.40f, 0.65f),
         .tag = "03"},
        {.name = "Citizen_Female_Office_02", .height = 1.68f, .female = true, .girth = 0.92f, .hair = HairStyle::Bun,
         .skirt = true, .jacket = true, .shirt = C(0.35f, 0.35f, 0.40f), .pants = C(0.25f, 0.25f, 0.30f),
         .tag = "04"},
        {.name = "Citizen_Granny_01", .height = 1.60f, .female = true, .girth = 1.05f, .hair = HairStyle::Bun,
         .longSleeves = true, .skirt = true, .hairColor = C(0.85f, 0.85f, 0.85f), .shirt = C(0.55f, 0.40f, 0.55f),
         .pants = C(0.40f, 0.30f, 0.30f), .tag = "05", .withController = false},
        {.name = "Citizen_Kid_Boy_01", .height = 1.30f, .child = true, .shorts = true, .shirt = C(0.20f, 0.70f, 0.40f),
         .pants = C(0.30f, 0.30f, 0.35f), .shoes = C(0.85f, 0.20f, 0.20f), .tag = "06"},
        {.name = "Citizen_Kid_Girl_01", .height = 1.28f, .female = true, .child = true, .girth = 0.95f,
         .hair = HairStyle::Long, .skirt = true, .hairColor = C(0.35f, 0.20f, 0.10f), .shirt = C(0.90f, 0.50f, 0.70f),
         .pants = C(0.55f, 0.30f, 0.60f), .tag = "07"},
    };
}

} // namespace jv
