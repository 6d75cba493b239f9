#include "city/PedestrianAppearance.h"

namespace jv {

PedestrianAppearance::PedestrianAppearance(GameObject* root, const Shader* tintShader) {
    if (!root) return;
    std::vector<Renderer*> found;
    root->GetComponentsInChildren<Renderer>(found, true);
    renderers_.reserve(found.size());
    for (Renderer* r : found) {
        // A cheap crowd: no motion vectors and no reflection probes.
        r->SetMotionVectors(false);
        r->SetReflectionProbes(false);
        r->SetAllowOcclusionWhenDynamic(true);
        renderers_.emplace_back(r);
    }
}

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
