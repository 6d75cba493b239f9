// Type-name registration of the collider components.
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"

namespace jv {

// These are the concrete collider classes; Collider itself has no line because its shape() is pure
// virtual, so no object of it can exist.
JV_REGISTER_COMPONENT(BoxCollider);
JV_REGISTER_COMPONENT(SphereCollider);
JV_REGISTER_COMPONENT(CapsuleCollider);
JV_REGISTER_COMPONENT(MeshCollider);
JV_REGISTER_COMPONENT(CharacterController);

} // namespace jv
