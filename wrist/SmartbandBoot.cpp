/*
 * Finds the scene's band object and puts a SmartbandStatsSync on it, unless the scene already
 * holds one. The startup hook runs this once and then subscribes it to later scene loads, so each
 * load repeats the search and a second call for the same scene only logs.
 */
#include "wrist/SmartbandBoot.h"

#include <vector>

#include "platform/scene/Engine.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "wrist/SmartbandController.h"
#include "wrist/SmartbandStatsSync.h"

namespace jv {
namespace {

// Case and underscores do not count, so "Smart_Band_01" is compared as "smartband01" and matches.
// An object that is not alive ends the search of its whole branch.
GameObject* FindByName(Transform* t) {
    if (!t->gameObject()->alive()) return nullptr;
    std::string n = ToLower(t->gameObject()->name());
    std::erase(n, '_');
    if (n.find("smartband") != std::string::npos) return t->gameObject();
    for (Transform* c : t->children())
        if (GameObject* go = FindByName(c)) return go;
    return nullptr;
}

// A smartband_controller decides first; names are tried only without one.
GameObject* FindBandObject() {
    if (auto* c = FindObjectOfType<smartband_controller>(true)) return c->gameObject();
    for (GameObject* root : std::vector<GameObject*>(Engine::Current().rootObjects()))
        if (GameObject* go = FindByName(root->transform())) return go;
    return nullptr;
}

// The later scene loads of this engine; the event itself clears with the engine.
Subscription s_sceneLoaded;

} // namespace

JV_STARTUP_HOOK(SmartbandBootHook, StartupPhase::AfterSceneLoad, 0) {
    SmartbandBoot::Boot();
    s_sceneLoaded = SceneManager::sceneLoaded().Subscribe([](const std::string&) { SmartbandBoot::Boot(); });
}

void SmartbandBoot::Boot() {
    if (auto* existing = FindObjectOfType<SmartbandStatsSync>(true)) {
        Log::Info("[Smartband] Trovata: " + existing->gameObject()->name());
        return;
    }
    GameObject* band = FindBandObject();
    if (!band) {
        Log::Warning("[Smartband] Nessuna smartband trovata nella scena.");
        return;
    }
    band->AddComponent<SmartbandStatsSync>();
    Log::Info("[Smartband] Componenti aggiunti da soli a '" + band->name() + "': aggancio al polso + schermo dati.");
}

} // namespace jv
