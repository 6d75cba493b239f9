#pragma once
// Ready-made shapes: an object with a MeshFilter and MeshRenderer (default material) and, when asked, a
// collider made by the hook that the physics layer installs.
//   Cube 1 x 1 x 1; Sphere 1 across; Cylinder 2 high, 1 across; Capsule 2 high, radius 0.5;
//   Plane 10 x 10 in x-z facing +y; Quad 1 x 1 in x-y facing -z (toward a camera that looks along +z).
// All are centred on the object's origin. Meshes are shared per engine.
#include <functional>

#include "platform/render/Mesh.h"
#include "platform/scene/GameObject.h"

namespace jv {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class Primitives {
public:
    using ColliderFactory = std::function<void(GameObject*, PrimitiveType)>;
    // Installed once by whoever wires physics in; without one, primitives get no collider.
    static void SetColliderFactory(ColliderFactory f);

    // A new object named after the type ("Cube", "Sphere", ...).
    static GameObject* Create(PrimitiveType type, bool withCollider = true);
    // The shared mesh of a type (made on first use in each engine).
    static Mesh* SharedMesh(PrimitiveType type);
    static const char* Name(PrimitiveType type);
};

inline GameObject* CreatePrimitive(PrimitiveType type, bool withCollider = true) {
    return Primitives::Create(type, withCollider);
}

} // namespace jv
