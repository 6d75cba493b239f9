#pragma once
// A static box collider on its own object, the brick most physics and city fixtures build with.
#include "platform/physics/BoxCollider.h"
#include "platform/scene/GameObject.h"

namespace jv::test {

inline BoxCollider* PlaceBox(const char* name, Vector3 centre, Vector3 size, int layer = 0, bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(centre);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return box;
}

} // namespace jv::test
