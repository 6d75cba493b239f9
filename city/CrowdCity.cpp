// Puts the street crowd into the city scene: "PedestrianManager" with the seven citizen models as
// templates, the procedural clips for the models without their own controller, synthesised footsteps and chatter,
// the cloth tint (38 copies of seven models need the variety).
#include "city/PedestrianFootsteps.h"
#include "city/PedestrianManager.h"
#include "city/StreetAudioClips.h"
#include "city/VoiceSystemManager.h"
#include "platform/physics/Physics.h"
#include "platform/anim/ProceduralClips.h"
#include "world/city/CityScene.h"
#include "world/humanoid/Humanoid.h"
#include "world/rig/PlayerRig.h"

namespace jv {
namespace {

// The street voices' store with its settings (kept across scene loads; made once).
void AddVoices() {
    if (VoiceSystemManager::Instance()) return;
    GameObject* go = GameObject::Create("VoiceSystemManager");
    auto* v = go->AddComponent<VoiceSystemManager>();
    v->hasSettings = true;
    v->settings.languageMappings = {
        {"it", {"it-it-corvo-medium", "it-it-lanza-low"}, {"it-it-mirta-medium", "it-it-selva-high"}},
        {"en", {"en-us-brevan-high", "en-gb-harlow-medium"}, {"en-us-tamsin-medium", "en-gb-wrenna-high"}},
    };
    v->settings.hasChildProfileModifier = true;
    v->settings.childProfileModifier.pitchOffset = 1.25f;
    v->settings.childProfileModifier.minPitch = 0.97f;
    v->settings.childProfileModifier.maxPitch = 1.03f;
    v->settings.childProfileModifier.minCutoff = 5200.0f;
    v->settings.childProfileModifier.maxCutoff = 9200.0f;
}

void AddCrowd(CityMap&) {
    AddVoices();
    // Citizens keep out of the runner's way by themselves (0.75 m); a capsule contact would stop a runner who
    // runs in place and cannot step round anyone.
    Physics::IgnoreLayerCollision(city_layers::Player, city_layers::People);
    PedestrianAppearance::TintShader(); // found by name at the manager's start
    GameObject* go = GameObject::Create("PedestrianManager");
    auto* mgr = go->AddComponent<PedestrianManager>();
    for (const HumanoidDesc& d : CitizenModels()) mgr->citizenPrefabs.push_back({d.name, [d] { return BuildHumanoid(d); }});
    if (GameObject* head = GameObject::Find(PlayerRigNames::CenterEye)) mgr->playerCamera = head->transform();
    mgr->walkClips = {ProceduralClip(ProceduralMotion::Stroll)};
    mgr->idleClips = {ProceduralClip(ProceduralMotion::Idle), ProceduralClip(ProceduralMotion::Idle2)};
    mgr->reactionClips = {ProceduralClip(ProceduralMotion::Wave)};
    for (AudioClip* c : PedestrianFootstepClips()) mgr->footstepClips.emplace_back(c);
    for (AudioClip* c : BabbleClips()) mgr->babbleClips.emplace_back(c);
    mgr->enableClothTint = true;
}

const bool g_registered = (CityScene::AddBuildStep(20, AddCrowd), true);

} // namespace
} // namespace jv
