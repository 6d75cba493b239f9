/*
 * Writes the state of both tracked hands and of the band's face controller into a JSON object,
 * reading the live scene by object name and by type.
 */
#include "wrist/HandsReport.h"

#include <nlohmann/json.hpp>

#include "platform/render/SkinnedMeshRenderer.h"
#include "wrist/SmartbandController.h"
#include "wrist/XRHandMaterials.h"

namespace jv::hands {

void ReportHands(nlohmann::json& out) {
    int overrides = 0;
    // Each call also adds to the shared override count, so both hands must be read before that
    // total is stored. Overrides are counted ahead of the material check, so a hand with no
    // material still contributes its own.
    auto hand = [&overrides](const char* name) {
        nlohmann::json h = {{"material", ""}, {"slots", 0}};
        GameObject* go = GameObject::FindIncludingInactive(name);
        if (!go) return h;
        std::vector<XRHandMaterialOverride*> own;
        go->GetComponents(own);
        overrides += static_cast<int>(own.size());
        const SkinnedMeshRenderer* skin = go->GetComponent<SkinnedMeshRenderer>();
        const Material* first = skin ? skin->sharedMaterial() : nullptr;
        if (!first) return h;
        // Two slots sharing the first material give 2; differing ones give 1.
        int wearing = 0;
        for (const Ref<Material>& m : skin->sharedMaterials()) wearing += m.get() == first ? 1 : 0;
        h["material"] = first->name();
        h["slots"] = wearing;
        return h;
    };
    nlohmann::json materials;
    materials["left"] = hand(XRHandsPersistentManager::kLeftHandName);
    materials["right"] = hand(XRHandsPersistentManager::kRightHandName);
    materials["overrides"] = overrides;
    out["hand_materials"] = materials;
    const smartband_controller* c = FindObjectOfType<smartband_controller>(true);
    // False stands both for a disabled controller and for none found.
    out["band_controller_enabled"] = c && c->enabled();
}

} // namespace jv::hands
