/*
 * Adds the birds and the clouds to the city as one build step and reports on both as JSON. The
 * step is registered during static initialisation and, when the city is built, creates one object
 * with a flock spawner and one with a cloud manager. The report shares no state with the step: it
 * looks the two components up in the scene, reads their counters and writes them under "birds" and
 * "clouds".
 */
#include "city/BirdCity.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "city/BirdFlockSpawner.h"
#include "city/BirdModel.h"
#include "city/CloudLayer.h"
#include "world/city/CityScene.h"

namespace jv::birds {

namespace {

// The comma expression drops AddBuildStep's result and stores true, so the constant exists for the
// side effect of registering the step.
const bool g_registered = (CityScene::AddBuildStep(22,
                                                   [](CityMap&) {
                                                       // Switched off while the settings go in: the
                                                       // components wake with them.
                                                       GameObject* b = GameObject::Create("BirdFlocks");
                                                       b->SetActive(false);
                                                       auto* spawner = b->AddComponent<BirdFlockSpawner>();
                                                       spawner->flockTemplate = PigeonFlockTemplate();
                                                       spawner->birdClip = SynthesiseFlockSound();
                                                       // Waking builds the pool from flockTemplate and
                                                       // gives birdClip to each flock's audio source, so
                                                       // both must be set before this call.
                                                       b->SetActive(true);

                                                       GameObject* c = GameObject::Create("Clouds");
                                                       c->SetActive(false);
                                                       c->AddComponent<clouds::QuestCloudManager>()->cloudPrefab =
                                                           clouds::BuildCloudLayer;
                                                       c->SetActive(true);
                                                   }),
                           true);

} // namespace

void ReportBirdsAndClouds(nlohmann::json& out) {
    nlohmann::json b;
    // With no spawner in the scene the keys are still written, with zeros, so a reader finds the
    // same layout either way.
    BirdFlockSpawner* s = FindObjectOfType<BirdFlockSpawner>(true);
    b["pool"] = s ? s->trackerPool().size() : 0;
    b["appearances"] = s ? s->stats.appearances : 0;
    b["flights"] = s ? s->stats.flights : 0;
    b["returned"] = {{"seen_left", s ? s->stats.seenLeft : 0}, {"behind", s ? s->stats.behind : 0},
                     {"far", s ? s->stats.far : 0},           {"unseen", s ? s->stats.unseen : 0},
                     {"timer", s ? s->stats.timer : 0}};
    b["max_bird_step_m"] = s ? s->stats.maxBirdStep : 0.0f;
    b["avoid_frames"] = s ? s->stats.avoidFrames : 0;
    out["birds"] = b;

    nlohmann::json c;
    clouds::QuestCloudManager* m = FindObjectOfType<clouds::QuestCloudManager>(true);
    GameObject* layer = m ? m->skyObj() : nullptr;
    c["layer"] = layer != nullptr;
    c["speed"] = m ? m->skySpeed : 0.0f;
    c["density"] = m ? m->skyDensity : 0.0f;
    c["density_min"] = m ? m->densityMin() : 0.0f;
    c["density_max"] = m ? m->densityMax() : 0.0f;
    c["height"] = layer ? layer->transform()->position().y : 0.0f;
    // -1 means no distance could be measured, which a real distance can't be. Height is left out:
    // a layer at x 3, z 4 with the player at the origin gives 5 at any altitude.
    float follow = -1.0f;
    if (layer && m->playerTransform) {
        const Vector3 a = layer->transform()->position(), p = m->playerTransform->position();
        follow = std::hypot(a.x - p.x, a.z - p.z);
    }
    c["follow_error_m"] = follow;
    out["clouds"] = c;
}

} // namespace jv::birds
