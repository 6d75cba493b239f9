/*
 * Puts chosen materials on the hand meshes and reports what they wear. The manager waits, finds
 * both hands by name, applies their materials and adds an override component to a hand that has
 * none. That component applies its material again in its own Start, then either switches itself
 * off or keeps comparing the mesh's slots with those it last applied. The debugger works apart
 * from both: it logs the hands it finds and, if allowed, puts on materials of its own.
 */
#include "wrist/XRHandMaterials.h"

#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"

namespace jv {

JV_REGISTER_COMPONENT(XRHandsPersistentManager);
JV_REGISTER_COMPONENT(XRHandMaterialOverride);
JV_REGISTER_COMPONENT(XRHandsTextureDebugger);

namespace {

// Every slot of the mesh, or only the first, takes the material; returns the slots now on the mesh.
std::vector<Ref<Material>> PutOnSlots(SkinnedMeshRenderer& r, Material* m, bool allSlots) {
    if (allSlots) {
        // The slot count is kept: a mesh with three slots gets three references to the same
        // material.
        std::vector<Ref<Material>> slots(r.sharedMaterials().size(), Ref<Material>(m));
        r.SetSharedMaterials(slots);
        return slots;
    }
    r.SetSharedMaterial(m);
    return {Ref<Material>(m)};
}

} // namespace

// ================================================================ manager

void XRHandsPersistentManager::Start() {
    if (autoSetupOnPlay) StartRoutine(Setup());
}

// Works whatever autoSetupOnPlay says, and waits out the same delay.
void XRHandsPersistentManager::SetupHandsNow() { StartRoutine(Setup()); }

Routine XRHandsPersistentManager::Setup() {
    co_await WaitForSeconds(setupDelay);
    // The hands are looked up after the wait, so those created during it are found too. Each hand
    // is handled alone: if one is missing, the other is still set up.
    ApplyMaterialToHand(GameObject::Find(kLeftHandName), leftHandMaterial.get(), "LEFT");
    ApplyMaterialToHand(GameObject::Find(kRightHandName), rightHandMaterial.get(), "RIGHT");
    Log::Info("[XR HANDS MANAGER] Setup completato per entrambe le mani");
}

void XRHandsPersistentManager::ApplyMaterialToHand(GameObject* hand, Material* material, const std::string& side) {
    if (!hand || !material) {
        Log::Warning("[XR HANDS MANAGER] Mano " + side + " o materiale mancante!");
        return;
    }
    // A hand without this renderer is not an early exit; the gesture materials and the override
    // below are still dealt with.
    if (auto* r = hand->GetComponent<SkinnedMeshRenderer>()) {
        const auto slots = PutOnSlots(*r, material, replaceAllMaterialSlots);
        if (replaceAllMaterialSlots)
            Log::Info(Format("[XR HANDS MANAGER] Sostituiti {0} materiali sulla mano {1}", slots.size(), side));
    }
    if (fixOVRGestureMaterials) {
        if (auto* ovr = hand->GetComponent<XRHandMeshRenderer>()) {
            if (ovr->SetMaterialField(XRHandMeshRenderer::kSystemGestureField, material))
                Log::Info("[XR HANDS MANAGER] System Gesture Material aggiornato per mano " + side);
            ovr->SetSystemGestureMaterial(material);
            Log::Info("[XR HANDS MANAGER] Public System Gesture Material aggiornato per mano " + side);
        }
    }
    Log::Info("[XR HANDS MANAGER] Materiale applicato alla mano " + side + ": " + material->name());
    // This keeps repeated setups from stacking overrides. One already on the hand is left as it
    // is, with its own material and flags.
    if (!hand->GetComponent<XRHandMaterialOverride>()) {
        auto* o = hand->AddComponent<XRHandMaterialOverride>();
        // The override's Start reads these fields, so they must be set before it runs. With
        // overrideEveryFrame false it applies the material once and then disables itself.
        o->handMaterial = Ref<Material>(material);
        o->overrideOnStart = true;
        o->overrideEveryFrame = false;
        o->replaceAllSlots = replaceAllMaterialSlots;
        o->fixOVRGestures = fixOVRGestureMaterials;
        Log::Info("[XR HANDS MANAGER] Script override aggiunto alla mano " + side);
    }
}

// ================================================================ override

void XRHandMaterialOverride::OnValidate() {
    // Only empty references are filled here, so one set by hand survives; Start looks both up
    // again regardless.
    if (!skinnedMeshRenderer) skinnedMeshRenderer = Ref<SkinnedMeshRenderer>(GetComponent<SkinnedMeshRenderer>());
    if (!ovrMeshRenderer) ovrMeshRenderer = Ref<XRHandMeshRenderer>(GetComponent<XRHandMeshRenderer>());
}

void XRHandMaterialOverride::Start() {
    skinnedMeshRenderer = Ref<SkinnedMeshRenderer>(GetComponent<SkinnedMeshRenderer>());
    ovrMeshRenderer = Ref<XRHandMeshRenderer>(GetComponent<XRHandMeshRenderer>());
    // Without a material or a renderer the component stays enabled, and Update tests both again at
    // each check.
    if (overrideOnStart && handMaterial && skinnedMeshRenderer) {
        OverrideMaterial();
        if (!overrideEveryFrame) {
            SetEnabled(false);
            Log::Info("[HAND OVERRIDE] Setup completato per " + gameObject()->name() + " - Update disabilitato per performance");
        }
    }
    nextCheckTime = Time::time() + checkInterval;
}

void XRHandMaterialOverride::Update() {
    // Even with overrideEveryFrame set, the slots are checked once per checkInterval, not each
    // frame.
    if (!overrideEveryFrame || Time::time() < nextCheckTime) return;
    if (handMaterial && skinnedMeshRenderer && SlotsDiffer()) OverrideMaterial();
    nextCheckTime = Time::time() + checkInterval;
}

bool XRHandMaterialOverride::SlotsDiffer() const {
    const auto& now = skinnedMeshRenderer->sharedMaterials();
    // The sizes must be compared first, because the loop below indexes both lists by the mesh's
    // slot count.
    if (now.size() != lastAppliedMaterials.size()) return true;

    // Slots are compared by identity: a different material object counts as a change, but an edit
    // inside the same material goes unnoticed.
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i].get() != lastAppliedMaterials[i].get()) return true;
    return false;
}

void XRHandMaterialOverride::OverrideMaterial() {
    SkinnedMeshRenderer* r = skinnedMeshRenderer.get();
    Material* m = handMaterial.get();
    if (!r || !m) return;
    // The returned list becomes the baseline for SlotsDiffer.
    lastAppliedMaterials = PutOnSlots(*r, m, replaceAllSlots);
    if (replaceAllSlots)
        Log::Info(Format("[HAND OVERRIDE] Sostituiti {0} materiali su {1}", lastAppliedMaterials.size(), gameObject()->name()));
    XRHandMeshRenderer* ovr = ovrMeshRenderer.get();
    if (!fixOVRGestures || !ovr) return;
    if (ovr->SetMaterialField(XRHandMeshRenderer::kSystemGestureField, m))
        Log::Info("[HAND OVERRIDE] System gesture material sostituito su " + gameObject()->name());
    // Besides the system gesture field, every material field with "gesture" in its name, in any
    // letter case, gets the hand's material.
    for (const auto& field : ovr->materialFields()) {
        if (ToLower(field.name).find("gesture") == std::string::npos) continue;
        if (ovr->SetMaterialField(field.name, m))
            Log::Info(std::string("[HAND OVERRIDE] Campo ") + field.name + " sostituito su " + gameObject()->name());
    }
}

// ================================================================ debugger

void XRHandsTextureDebugger::Start() {
    if (debugInPlayMode) StartRoutine(Diagnose());
}

void XRHandsTextureDebugger::ForceDiagnose() { StartRoutine(Diagnose()); }

Routine XRHandsTextureDebugger::Diagnose() {
    co_await WaitForSeconds(1.0f);
    Log::Info("[XR HANDS DEBUG] Iniziando diagnostica texture...");
    // Cleared first so that a repeated diagnosis does not list the same renderers twice.
    handRenderers.clear();
    for (const char* name : {"Left Hand", "Right Hand", "LeftHand", "RightHand"}) {
        GameObject* go = GameObject::Find(name);
        if (!go) continue;
        if (auto* r = go->GetComponent<SkinnedMeshRenderer>()) {
            handRenderers.emplace_back(r);
            Log::Info(std::string("[XR HANDS DEBUG] Trovato: ") + name);
        }
    }
    for (const Ref<SkinnedMeshRenderer>& rr : handRenderers) {
        SkinnedMeshRenderer* r = rr.get();
        if (!r) continue;
        const std::string& who = r->gameObject()->name();
        if (Material* m = r->sharedMaterial()) {
            Log::Info("[XR HANDS DEBUG] " + who + " materiale: " + m->name());
            Log::Info("[XR HANDS DEBUG] Shader: " + m->shader()->name());
        } else {
            Log::Error("[XR HANDS DEBUG] ERRORE: " + who + " senza materiale!");
        }
    }
    // Fixing comes after the report, so the log above shows the materials as they were found.
    if (!autoFixMaterials) co_return;
    for (const Ref<SkinnedMeshRenderer>& rr : handRenderers) {
        SkinnedMeshRenderer* r = rr.get();
        if (!r) continue;
        const std::string& who = r->gameObject()->name();
        // A name containing "left" in any case selects the left material and every other name the
        // right one: "LeftHand" gets the left, "Right Hand" the right.
        Material* m = (ToLower(who).find("left") != std::string::npos ? leftHandMaterial : rightHandMaterial).get();
        // With no material assigned for that side, the hand keeps what it has.
        if (!m) continue;
        r->SetSharedMaterial(m);
        Log::Info("[XR HANDS DEBUG] Applicato " + m->name() + " a " + who);
    }
}

} // namespace jv
