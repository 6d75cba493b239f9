#pragma once
// The run core's optional pieces of the city scene: the arcade pickup pool (off unless switched on here
// before the city is built) and the eye camera's image pass.
#include "core/QuestPickupItem.h"
#include "platform/scene/GameObject.h"

namespace jv {

class CityExtras {
public:
    // Per engine; false (the pool's own default) until a host switches it.
    static void SetPickupsEnabled(bool on);
    static bool pickupsEnabled();

    // The item template of a type: a coloured primitive with a trigger sphere. Hazards: Skull and Bomb.
    static GameObject* BuildPickupTemplate(QuestPickupItem::PickupType type);
};

} // namespace jv
