// Gives the render layer's primitives their colliders: boxes, spheres and capsules fit the meshes'
// unit sizes; the cylinder takes a capsule as usual; planes and quads collide with their own mesh.
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"

namespace jv {
namespace {

void AddPrimitiveCollider(GameObject* go, PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Cube: go->AddComponent<BoxCollider>(); break;
    case PrimitiveType::Sphere: go->AddComponent<SphereCollider>(); break;
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder: go->AddComponent<CapsuleCollider>(); break;
    case PrimitiveType::Plane:
    case PrimitiveType::Quad:
        if (auto* f = go->GetComponent<MeshFilter>(); f && f->sharedMesh()) {
            go->AddComponent<MeshCollider>()->SetMesh(f->sharedMesh()->vertices(), f->sharedMesh()->triangles());
        }
        break;
    }
}

const bool g_installed = (Primitives::SetColliderFactory(&AddPrimitiveCollider), true);

} // namespace
} // namespace jv
