/*
 * Registers a city build step that creates the arcade pickup pool, hands it a template function
 * for each of ten pickup types, and puts the anti-aliasing component on the eye object.
 * Registration happens during static initialisation, but the step reads the pickup switch only
 * when the city is built, so a host must set it before then. When the pool calls a template
 * function, BuildPickupTemplate looks up the shape and colour, then assembles the item around one
 * cached material per type.
 */
#include "core/CityExtras.h"

#include <array>

#include "core/OptimizedAntiAliasing.h"
#include "core/QuestPickupPool.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/scene/Statics.h"
#include "world/city/CityScene.h"

namespace jv {
namespace {

using Type = QuestPickupItem::PickupType;

EngineStatic<bool> s_pickups{false};
// One material per type, shared by the copies of its template.
EngineStatic<std::array<Ref<Material>, 10>> s_materials;

struct Look {
    PrimitiveType shape;
    Color colour;
};

// Shape and colour together tell the types apart: Water and ExtraTime are both cylinders, so only
// the colour separates them. A value outside the ten cases gives a white cube.
Look LookOf(Type t) {
    switch (t) {
    case Type::Water: return {PrimitiveType::Cylinder, Color(0.2f, 0.55f, 1.0f, 1.0f)};
    case Type::HealthyFood: return {PrimitiveType::Sphere, Color(0.3f, 0.85f, 0.3f, 1.0f)};
    case Type::JunkFood: return {PrimitiveType::Cube, Color(0.75f, 0.45f, 0.15f, 1.0f)};
    case Type::Battery: return {PrimitiveType::Capsule, Color(1.0f, 0.85f, 0.1f, 1.0f)};
    case Type::ExtraTime: return {PrimitiveType::Cylinder, Color(0.2f, 0.9f, 0.9f, 1.0f)};
    case Type::ScoreBonus: return {PrimitiveType::Cube, Color(1.0f, 0.7f, 0.0f, 1.0f)};
    case Type::Skull: return {PrimitiveType::Sphere, Color(0.9f, 0.9f, 0.85f, 1.0f)};
    case Type::Bomb: return {PrimitiveType::Sphere, Color(0.08f, 0.08f, 0.08f, 1.0f)};
    case Type::Medpack: return {PrimitiveType::Cube, Color(0.95f, 0.15f, 0.15f, 1.0f)};
    case Type::SpeedBoost: return {PrimitiveType::Capsule, Color(0.85f, 0.2f, 0.9f, 1.0f)};
    }
    return {PrimitiveType::Cube, Color::white()};
}

constexpr Type kTypes[] = {Type::Water,      Type::HealthyFood, Type::JunkFood, Type::Battery, Type::ExtraTime,
                           Type::ScoreBonus, Type::Skull,       Type::Bomb,     Type::Medpack, Type::SpeedBoost};

// The pool in the city: one template per type, off unless a host switched it on.
const bool g_registered = (CityScene::AddBuildStep(10,
                                                   [](CityMap&) {
                                                       GameObject* go = GameObject::Create("PickupPool");
                                                       // Inactive while the switch and templates are filled
                                                       // in, so the pool wakes with them already set.
                                                       go->SetActive(false);
                                                       auto* pool = go->AddComponent<QuestPickupPool>();
                                                       pool->disableArcadePickups = !s_pickups;
                                                       // The type is captured by value because the function
                                                       // can be called long after the loop has ended.
                                                       for (Type t : kTypes)
                                                           pool->pickupPrefabs.push_back(
                                                               [t] { return CityExtras::BuildPickupTemplate(t); });
                                                       go->SetActive(true);
                                                       // Does not depend on the pickup switch; skipped when
                                                       // the scene has no object of this name.
                                                       if (GameObject* eye = GameObject::Find("CenterEyeAnchor"))
                                                           eye->AddComponent<OptimizedAntiAliasing>();
                                                   }),
                           true);

} // namespace

void CityExtras::SetPickupsEnabled(bool on) { s_pickups = on; }
bool CityExtras::pickupsEnabled() { return s_pickups; }

GameObject* CityExtras::BuildPickupTemplate(Type type) {
    const Look look = LookOf(type);
    GameObject* go = Primitives::Create(look.shape, false);
    go->SetName(std::string("Pickup_") + QuestPickupItem::TypeName(type));
    // The enum's value is the index, so a type numbered 10 or higher needs a larger array.
    Ref<Material>& shared = s_materials.get()[static_cast<size_t>(type)];
    // Made on the first build of a type, then reused; recolouring it later changes every item that
    // shares it.
    if (!shared) {
        shared = Material::Create(Shader::Standard(), go->name());
        shared->SetColor(look.colour);
    }
    go->GetComponent<MeshRenderer>()->SetSharedMaterial(shared.get());
    auto* trigger = go->AddComponent<SphereCollider>();
    trigger->SetIsTrigger(true);
    trigger->SetRadius(1.0f); // the item shows at half a metre; the touch reaches a little beyond it
    auto* item = go->AddComponent<QuestPickupItem>();
    item->type = type;
    item->isHazard = type == Type::Skull || type == Type::Bomb;
    item->value = 25.0f;
    item->scoreValue = 100;
    return go;
}

} // namespace jv
