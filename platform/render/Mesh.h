#pragma once
// Meshes built in code: vertex arrays on the CPU, triangles as index triples in one or more sub-meshes.
// A triangle (a, b, c) faces the side toward which (b - a) x (c - a) points. `version()` rises with every
// change so a driver re-uploads lazily.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Object.h"

namespace jv {

// Up to four bones per vertex, weights summing to 1.
struct BoneWeight {
    std::array<int, 4> boneIndex{0, 0, 0, 0};
    std::array<float, 4> weight{0.0f, 0.0f, 0.0f, 0.0f};
};

class Mesh final : public Object {
public:
    Mesh() = default;
    // A copy of another mesh's data (the name included).
    explicit Mesh(const Mesh& src);

    // Makes an engine-owned mesh (free it with Object::Destroy).
    static Mesh* Create(std::string name = "Mesh");
    static Mesh* CreateCopy(const Mesh& src);

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vector3>& vertices() const { return vertices_; }
    // Setting positions keeps the other vertex arrays only when their length still matches.
    void SetVertices(std::vector<Vector3> v);
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(std::vector<Vector3> n);
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUVs(std::vector<Vector2> uv);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::vector<Color> c);
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    void SetBoneWeights(std::vector<BoneWeight> w);
    const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }
    void SetBindposes(std::vector<Matrix4x4> b);

    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int n);
    // Index triples of one sub-mesh. Indices outside the vertex range are rejected with a warning and the
    // sub-mesh is left unchanged.
    bool SetTriangles(std::vector<int> triangles, int subMesh = 0, bool calculateBounds = true);
    const std::vector<int>& GetTriangles(int subMesh) const;
    // All sub-meshes' triangles, one after another.
    std::vector<int> triangles() const;
    // Replaces everything with one sub-mesh.
    bool SetAllTriangles(std::vector<int> triangles) { SetSubMeshCount(1); return SetTriangles(std::move(triangles), 0); }

    // Per-vertex normals: the sum of the face normals (weighted by area) of the triangles that share the
    // vertex index, normalised. A vertex touched only by zero-area triangles (or none) gets +y, never NaN;
    // one whose faces cancel (a two-sided surface sharing its vertices) gets the zero vector.
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; ++version_; }

    void Clear(bool keepVertexLayout = true);
    // Called after editing vertex data in place through the Mutable* accessors.
    void MarkModified() { ++version_; }
    std::vector<Vector3>& MutableVertices() { return vertices_; }
    std::vector<Vector3>& MutableNormals() { return normals_; }
    // Takes over another mesh's vertices, normals, uv, colours, triangles and bounds (not its skin), reusing
    // this mesh's storage, so a mesh rewritten every frame allocates nothing once it has its size.
    void CopyGeometryFrom(const Mesh& src);

    bool isReadable() const { return true; }
    uint64_t version() const { return version_; }

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Matrix4x4> bindposes_;
    std::vector<std::vector<int>> subMeshes_ = {{}};
    Bounds bounds_;
    uint64_t version_ = 1;
};

} // namespace jv
