#pragma once
// Skinned meshes built in code from rigid parts: every vertex follows one bone fully.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/render/Mesh.h"

namespace jv {

// One skinned mesh under construction: rigid parts, each vertex weighted fully to one bone.
struct SkinBuilder {
    std::vector<Vector3> vertices, normals;
    std::vector<BoneWeight> weights;
    std::vector<std::vector<int>> subMeshes;
    // With a height line, each vertex's uv is (x, height above the line) of the model as built.
    bool heightUv = false;
    float uvLine = 0.0f;

    explicit SkinBuilder(int subMeshCount) : subMeshes(static_cast<size_t>(subMeshCount)) {}
    bool empty() const { return vertices.empty(); }

    // A flat quad whose face is turned toward `outward`.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, int bone, int sub) {
        Vector3 n = Vector3::Cross(b - a, c - a);
        if (Vector3::Dot(n, outward) < 0.0f) {
            std::swap(b, d);
            n = -n;
        }
        n = n.normalized();
        const int base = static_cast<int>(vertices.size());
        for (Vector3 p : {a, b, c, d}) {
            vertices.push_back(p);
            normals.push_back(n);
            BoneWeight w;
            w.boneIndex[0] = bone;
            w.weight[0] = 1.0f;
            weights.push_back(w);
        }
        auto& t = subMeshes[static_cast<size_t>(sub)];
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    // A closed polygonal prism between two heights, elliptical section (rx, rz), the top ring scaled.
    void Prism(Vector3 bottomCentre, float y1, float rx, float rz, float topScale, int sides, int bone, int sub) {
        const Vector3 topCentre{bottomCentre.x, y1, bottomCentre.z};
        const Vector3 upward = y1 >= bottomCentre.y ? Vector3::up() : Vector3::down();
        auto ring = [&](int i, const Vector3& c, float s) {
            const float a = 2.0f * Mathf::PI * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
            return c + Vector3{std::cos(a) * rx * s, 0.0f, std::sin(a) * rz * s};
        };
        for (int i = 0; i < sides; ++i) {
            const Vector3 b0 = ring(i, bottomCentre, 1.0f), b1 = ring(i + 1, bottomCentre, 1.0f);
            const Vector3 t0 = ring(i, topCentre, topScale), t1 = ring(i + 1, topCentre, topScale);
            Vector3 out = (b0 + b1 + t0 + t1) * 0.25f - (bottomCentre + topCentre) * 0.5f;
            out.y = 0.0f;
            Quad(b0, b1, t1, t0, out, bone, sub);
            // Caps as fans of quads meeting at the centre.
            Quad(bottomCentre, b0, b1, bottomCentre, -upward, bone, sub);
            Quad(topCentre, t0, t1, topCentre, upward, bone, sub);
        }
    }

    // An axis-aligned box between two corners.
    void Box(Vector3 lo, Vector3 hi, int bone, int sub) {
        auto P = [&](int x, int y, int z) { return Vector3{x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z}; };
        Quad(P(0, 0, 0), P(0, 1, 0), P(0, 1, 1), P(0, 0, 1), {-1, 0, 0}, bone, sub);
        Quad(P(1, 0, 0), P(1, 1, 0), P(1, 1, 1), P(1, 0, 1), {1, 0, 0}, bone, sub);
        Quad(P(0, 0, 0), P(1, 0, 0), P(1, 0, 1), P(0, 0, 1), {0, -1, 0}, bone, sub);
        Quad(P(0, 1, 0), P(1, 1, 0), P(1, 1, 1), P(0, 1, 1), {0, 1, 0}, bone, sub);
        Quad(P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), {0, 0, -1}, bone, sub);
        Quad(P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1), {0, 0, 1}, bone, sub);
    }

    Mesh* Finish(const std::string& name, const std::vector<Matrix4x4>& bindposes) {
        Mesh* m = Mesh::Create(name);
        m->SetVertices(vertices);
        m->SetNormals(normals);
        if (heightUv) {
            std::vector<Vector2> uv;
            uv.reserve(vertices.size());
            for (const Vector3& p : vertices) uv.emplace_back(p.x, p.y - uvLine);
            m->SetUVs(std::move(uv));
        }
        m->SetBoneWeights(weights);
        m->SetBindposes(bindposes);
        m->SetSubMeshCount(static_cast<int>(subMeshes.size()));
        for (size_t i = 0; i < subMeshes.size(); ++i) m->SetTriangles(subMeshes[i], static_cast<int>(i));
        m->RecalculateBounds();
        return m;
    }
};

} // namespace jv
