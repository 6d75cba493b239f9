// Puts the hand materials manager into the city with the game's two hand materials, and gives the rig's band
// model its own face controller, which the watch switches off as soon as it builds its screen.
#include "platform/render/Material.h"
#include "world/city/CityScene.h"
#include "world/rig/PlayerRig.h"
#include "wrist/SmartbandController.h"
#include "wrist/XRHandMaterials.h"

namespace jv {
namespace {

Material* HandMaterial(const char* name, Color c) {
    Material* m = Material::Create(Shader::Standard(), name);
    m->SetColor(c);
    m->SetFloat("_Glossiness", 0.3f);
    return m;
}

void AddHandsAndBandFace(CityMap&) {
    auto* manager = GameObject::Create("XRHandsManager")->AddComponent<XRHandsPersistentManager>();
    // The rig's hands exist from the start, so the set-up need not wait the default second: it runs with the
    // scene's other one-time work, before the steady frames.
    manager->setupDelay = 0.5f;
    manager->leftHandMaterial = Ref<Material>(HandMaterial("M_JorvaneHand_Left", {0.05f, 0.62f, 0.55f, 1.0f}));
    manager->rightHandMaterial = Ref<Material>(HandMaterial("M_JorvaneHand_Right", {0.05f, 0.55f, 0.66f, 1.0f}));
    if (GameObject* rig = GameObject::FindWithTag("Player"))
        if (Transform* band = rig->transform()->FindDeep(PlayerRigNames::Band)) AddFaceController(band->gameObject());
}

const bool g_registered = (CityScene::AddBuildStep(30, AddHandsAndBandFace), true);

} // namespace
} // namespace jv
