/*
 * Holds the current coach as a component reference and finds other components by type name or by
 * walking up the parents.
 */
#include "core/RunLinks.h"

#include <cstring>

#include "platform/scene/Statics.h"

namespace jv {
namespace {

EngineStatic<Ref<Component>> s_coach;

} // namespace

void CoachAvatarLink::Publish(Component* coach) {
    // The cast only tests the type: a component without the link clears the coach, as null does.
    s_coach = dynamic_cast<CoachAvatarLink*>(coach) ? Ref<Component>(coach) : Ref<Component>();
}

CoachAvatarLink* CoachAvatarLink::Current() { return dynamic_cast<CoachAvatarLink*>(s_coach->get()); }

Component* FindComponentByTypeName(const char* typeName) {
    for (Component* c : detail::AllComponents())
        if (c && c->alive() && std::strcmp(c->typeName(), typeName) == 0) return c;
    return nullptr;
}

bool BelongsToPedestrian(const Transform* t) {
    for (; t; t = t->parent())
        if (t->gameObject()->GetComponent(run_types::Pedestrian)) return true;
    return false;
}

} // namespace jv
