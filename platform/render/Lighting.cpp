// Lights, render settings, full-screen passes.
#include <algorithm>

#include "platform/render/FullScreenPass.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Statics.h"

namespace jv {

JV_REGISTER_COMPONENT(Light);
JV_REGISTER_COMPONENT(FullScreenPass);

namespace {
EngineStatic<RenderSettingsData> g_settings;
} // namespace

RenderSettingsData& RenderSettings::Get() { return g_settings.get(); }

Light::Light() : world_(&RenderWorld::Get()) { world_->Add(world_->lightList(), this); }
Light::~Light() { world_->Remove(world_->lightList(), this); }

Light* Light::FirstDirectional() {
    for (Light* l : RenderWorld::Get().lights())
        if (l->alive() && l->isActiveAndEnabled() && l->type() == LightType::Directional) return l;
    return nullptr;
}

FullScreenPass::FullScreenPass() : world_(&RenderWorld::Get()) { world_->Add(world_->passList(), this); }
FullScreenPass::~FullScreenPass() { world_->Remove(world_->passList(), this); }

bool FullScreenPass::ShouldDraw() const {
    // A pass without a material still draws if its colour has some alpha; with no material and
    // alpha 0 there is nothing to show.
    return alive() && isActiveAndEnabled() && (material_ || color_.a > 0.0f);
}

// Empties out first, so a caller can reuse one vector. The pointers are borrowed: a pass destroyed
// later leaves passes_ but not a list collected earlier.
void RenderWorld::CollectPasses(std::vector<FullScreenPass*>& out) const {
    out.clear();
    for (FullScreenPass* p : passes_)
        if (p->ShouldDraw()) out.push_back(p);
    // Stability matters for ties: passes A, B, C with orders 1, 0, 1 come out as B, A, C, with A
    // still ahead of C.
    std::stable_sort(out.begin(), out.end(),
                     [](const FullScreenPass* a, const FullScreenPass* b) { return a->order() < b->order(); });
}

} // namespace jv
