/*
 * Puts a light into RenderWorld's light list on construction, takes it out on destruction, and
 * searches that list for a directional light in use.
 */
#include "platform/render/Light.h"

#include "platform/render/RenderWorld.h"

namespace jv {

JV_REGISTER_COMPONENT(Light);

Light::Light() : world_(&RenderWorld::Get()) { world_->Add(world_->lightList(), this); }
Light::~Light() { world_->Remove(world_->lightList(), this); }

Light* Light::FirstDirectional() {
    for (Light* l : RenderWorld::Get().lights())
        if (l->alive() && l->isActiveAndEnabled() && l->type() == LightType::Directional) return l;
    return nullptr;
}

} // namespace jv
