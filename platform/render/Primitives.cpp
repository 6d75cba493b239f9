/*
 * Generates the six basic meshes and wraps them in ready-to-draw objects. The Build functions
 * collect vertices and triangles in a Builder, with Lathe making round sides and Disc flat caps,
 * and Finish turns the result into a Mesh. SharedMesh runs a Build function when its cache slot is
 * empty. Create attaches the shared mesh, the default material and, if wanted, a collider. Index
 * order follows the facing rule stated for Mesh.
 */
#include "platform/render/Primitives.h"

#include <array>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Statics.h"

namespace jv {

namespace {

// Process-wide wiring, not per-engine state: physics installs it once.
Primitives::ColliderFactory& Factory() {
    // A function-local static is constructed on first use, so the hook can be installed even while
    // other files' statics are still being initialised.
    static Primitives::ColliderFactory f;
    return f;
}

// Indexed by the numeric value of PrimitiveType, so the size must grow with the enum.
EngineStatic<std::array<Ref<Mesh>, 6>> g_meshes;

// The three vertex arrays grow together through Add, which returns the new vertex's index for use
// in t.
struct Builder {
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<Vector3> n;
    std::vector<int> t;
    int Add(Vector3 p, Vector2 u, Vector3 normal) {
        v.push_back(p);
        uv.push_back(u);
        n.push_back(normal);
        return static_cast<int>(v.size()) - 1;
    }
    // Corners in clockwise order as seen from the front.
    void Quad(int a, int b, int c, int d) { t.insert(t.end(), {a, b, c, a, c, d}); }
    // The order matters: SetVertices drops arrays of another length and SetTriangles checks
    // indices against the vertices, so positions go in first. Setting the triangles also computes
    // the bounds. The arrays are moved out, so a Builder is finished once.
    Mesh* Finish(const char* name) {
        Mesh* m = Mesh::Create(name);
        m->SetVertices(std::move(v));
        m->SetUVs(std::move(uv));
        m->SetNormals(std::move(n));
        m->SetAllTriangles(std::move(t));
        return m;
    }
};

Mesh* BuildCube() {
    Builder b;
    // Each face: a normal n and two in-plane axes (right, up) as seen from outside.
    struct Face { Vector3 n, r, u; };
    // In each row u x r equals n, which makes the quads below face outward; a new row must keep
    // that. Faces share no vertices, giving 24 in all, so the edges stay sharp.
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        // For the first face c is (0, 0, -0.5), and the corner a lands on (-0.5, -0.5, -0.5).
        Vector3 c = f.n * 0.5f;
        int a = b.Add(c - f.r * 0.5f - f.u * 0.5f, {0, 0}, f.n);
        int up = b.Add(c - f.r * 0.5f + f.u * 0.5f, {0, 1}, f.n);
        int ur = b.Add(c + f.r * 0.5f + f.u * 0.5f, {1, 1}, f.n);
        int rr = b.Add(c + f.r * 0.5f - f.u * 0.5f, {1, 0}, f.n);
        b.Quad(a, up, ur, rr);
    }
    return b.Finish("Cube");
}

// A surface of revolution about y: `profile(i)` gives (radius, height, centre height) for ring i; the normal
// points away from the axis point at the centre height, so the texture seam (its column repeats) and the
// poles shade smoothly. Rings run from bottom to top.
template <class Profile>
void Lathe(Builder& b, int rings, int segments, Profile profile) {
    // Indices are offset by what the builder already holds, so a lathe can be added to other
    // geometry. At least two rings are needed, since v divides by rings - 1.
    int base = static_cast<int>(b.v.size());
    for (int i = 0; i < rings; ++i) {
        Vector3 rh = profile(i);
        // One column more than segments: the last repeats the first position but has u = 1, so the
        // texture does not run backwards across the last strip.
        for (int j = 0; j <= segments; ++j) {
            float a = j * 2.0f * Mathf::PI / segments;
            Vector3 p{std::sin(a) * rh.x, rh.y, std::cos(a) * rh.x};
            Vector3 n = p - Vector3{0.0f, rh.z, 0.0f};
            // A ring of radius 0 at its own centre height would give a zero vector, so the
            // column's outward direction is used instead.
            if (n.sqrMagnitude() < 1e-12f) n = {std::sin(a), 0.0f, std::cos(a)};
            b.Add(p, {static_cast<float>(j) / segments, static_cast<float>(i) / (rings - 1)}, n.normalized());
        }
    }
    int row = segments + 1;
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            int p = base + i * row + j;
            // Going round +j turns from +z toward +x, so (next column, then up) faces outward.
            b.Quad(p, p + 1, p + row + 1, p + row);
        }
}

// 17 rings step the latitude from -90 to +90 degrees. Ring 8 has phi 0, the equator, with radius
// 0.5 and height 0. The first and last rings shrink to the poles.
Mesh* BuildSphere() {
    Builder b;
    const int rings = 17, segments = 24;
    Lathe(b, rings, segments, [&](int i) {
        float phi = -Mathf::PI * 0.5f + Mathf::PI * i / (rings - 1);
        return Vector3{0.5f * std::cos(phi), 0.5f * std::sin(phi), 0.0f};
    });
    return b.Finish("Sphere");
}

Mesh* BuildCapsule() {
    Builder b;
    const int half = 8, segments = 24;
    // Bottom hemisphere rings 0..half, top hemisphere rings half+1..2*half+1.
    Lathe(b, 2 * half + 2, segments, [&](int i) {
        // Both hemispheres have their own equator ring: i = 8 gives phi 0 at height -0.5, and i =
        // 9 gives k = 0 and phi 0 at height 0.5. The strip between them is the straight side, and
        // the poles lie at -1 and 1.
        bool top = i > half;
        int k = top ? i - half - 1 : i;
        float phi = -Mathf::PI * 0.5f + Mathf::PI * 0.5f * k / half + (top ? Mathf::PI * 0.5f : 0.0f);
        float centre = top ? 0.5f : -0.5f;
        return Vector3{0.5f * std::cos(phi), 0.5f * std::sin(phi) + centre, centre};
    });
    return b.Finish("Capsule");
}

// A triangle fan with its own rim vertices: sharing those of the side would lose the flat normal
// and the round texture mapping.
void Disc(Builder& b, float y, int segments, bool facingUp) {
    Vector3 n = facingUp ? Vector3::up() : Vector3::down();
    int centre = b.Add({0, y, 0}, {0.5f, 0.5f}, n);
    int first = static_cast<int>(b.v.size());
    for (int j = 0; j <= segments; ++j) {
        float a = j * 2.0f * Mathf::PI / segments;
        b.Add({std::sin(a) * 0.5f, y, std::cos(a) * 0.5f}, {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f}, n);
    }
    for (int j = 0; j < segments; ++j) {
        int p = first + j, q = first + j + 1;
        // Rim points turn from +z toward +x, so centre, p, q faces up; swapping p and q turns the
        // face down.
        if (facingUp) b.t.insert(b.t.end(), {centre, p, q});
        else b.t.insert(b.t.end(), {centre, q, p});
    }
}

Mesh* BuildCylinder() {
    Builder b;
    const int segments = 24;
    Lathe(b, 2, segments, [](int i) {
        float y = i == 0 ? -1.0f : 1.0f;
        // Passing the ring's own height as the centre height makes the side normals horizontal.
        return Vector3{0.5f, y, y};
    });
    Disc(b, 1.0f, segments, true);
    Disc(b, -1.0f, segments, false);
    return b.Finish("Cylinder");
}

Mesh* BuildPlane() {
    Builder b;
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.Add({-5.0f + x, 0.0f, -5.0f + z}, {static_cast<float>(x) / cells, static_cast<float>(z) / cells},
                  Vector3::up());
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Rows hold 11 vertices. For z = 2 and x = 3, p is 25 and the quad is 25, 36, 37, 26:
            // first toward +z, then +x, which faces up.
            int p = z * (cells + 1) + x;
            b.Quad(p, p + cells + 1, p + cells + 2, p + 1);
        }
    return b.Finish("Plane");
}

Mesh* BuildQuad() {
    Builder b;
    const Vector3 n = Vector3::back();
    int a = b.Add({-0.5f, -0.5f, 0}, {0, 0}, n);
    int up = b.Add({-0.5f, 0.5f, 0}, {0, 1}, n);
    int ur = b.Add({0.5f, 0.5f, 0}, {1, 1}, n);
    int r = b.Add({0.5f, -0.5f, 0}, {1, 0}, n);
    b.Quad(a, up, ur, r);
    return b.Finish("Quad");
}

} // namespace

// An empty function is allowed and turns colliders off, since Create tests the hook before calling
// it.
void Primitives::SetColliderFactory(ColliderFactory f) { Factory() = std::move(f); }

const char* Primitives::Name(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
    }
    // Reached only with a value outside the enum.
    return "Primitive";
}

Mesh* Primitives::SharedMesh(PrimitiveType type) {
    // A reference, so filling slot below fills the cache itself. Callers share the mesh: editing
    // it changes the other objects that show it.
    Ref<Mesh>& slot = g_meshes.get()[static_cast<size_t>(type)];
    if (!slot) {
        switch (type) {
        case PrimitiveType::Sphere: slot = Ref<Mesh>(BuildSphere()); break;
        case PrimitiveType::Capsule: slot = Ref<Mesh>(BuildCapsule()); break;
        case PrimitiveType::Cylinder: slot = Ref<Mesh>(BuildCylinder()); break;
        case PrimitiveType::Cube: slot = Ref<Mesh>(BuildCube()); break;
        case PrimitiveType::Plane: slot = Ref<Mesh>(BuildPlane()); break;
        case PrimitiveType::Quad: slot = Ref<Mesh>(BuildQuad()); break;
        }
    }
    return slot.get();
}

GameObject* Primitives::Create(PrimitiveType type, bool withCollider) {
    GameObject* go = GameObject::Create(Name(type));
    go->AddComponent<MeshFilter>()->SetSharedMesh(SharedMesh(type));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::defaultMaterial());
    // Called last, so the hook finds the filter and renderer already on the object.
    if (withCollider && Factory()) Factory()(go, type);
    return go;
}

} // namespace jv
