/*
 * Holds one program-wide reference to the published component and casts it back to MusicPlayerLink
 * at each read, giving null when none is set.
 */
#include "core/MusicPlayerLink.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Statics.h"

namespace jv {
namespace {

EngineStatic<Ref<Component>> s_player;

} // namespace

void MusicPlayerLink::Publish(Component* player) {
    s_player = dynamic_cast<MusicPlayerLink*>(player) ? Ref<Component>(player) : Ref<Component>();
}

MusicPlayerLink* MusicPlayerLink::Current() { return dynamic_cast<MusicPlayerLink*>(s_player->get()); }

} // namespace jv
