#include "core/RunLinks.h"

#include "platform/scene/Statics.h"

namespace jv {
namespace {

EngineStatic<Ref<Component>> s_coach;

} // namespace

void CoachAvatarLink::Publish(Component* coach) {
    s_coach = dynamic_cast<CoachAvatarLink*>(coach) ? Ref<Component>(coach) : Ref<Component>();
}

CoachAvatarLink* CoachAvatarLink::Current() { return dynamic_cast<CoachAvatarLink*>(s_coach->get()); }

bool BelongsToPedestrian(const Transform* t) {
    for (; t; t = t->parent())
        if (t->gameObject()->GetComponent(run_types::Pedestrian)) return true;
    return false;
}

} // namespace jv
