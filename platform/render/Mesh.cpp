/*
 * Fills and edits mesh data on the CPU and raises version_ after a change. Vertices come first:
 * SetTriangles checks indices against the current vertex count and by default refreshes the bounds
 * too. Normals are computed on request from the positions and triangles present at that moment.
 * Replacing vertices later leaves triangles and bounds as they were, so callers recompute what
 * they need.
 */
#include "platform/render/Mesh.h"

#include <cmath>
#include <string>

#include "platform/scene/Engine.h"
#include "platform/text/Log.h"

namespace jv {

Mesh::Mesh(const Mesh& src)
    : Object(),
      vertices_(src.vertices_),
      normals_(src.normals_),
      uv_(src.uv_),
      colors_(src.colors_),
      boneWeights_(src.boneWeights_),
      bindposes_(src.bindposes_),
      subMeshes_(src.subMeshes_),
      bounds_(src.bounds_) {
    SetName(src.name());
}

Mesh* Mesh::Create(std::string name) {
    Mesh* m = Engine::Current().CreateAsset<Mesh>();
    m->SetName(std::move(name));
    return m;
}

Mesh* Mesh::CreateCopy(const Mesh& src) { return Engine::Current().CreateAsset<Mesh>(src); }

namespace {
template <class T>
void DropIfMismatched(std::vector<T>& v, size_t n) {
    // An empty array means the attribute is absent, so it is left alone; a wrong length would no
    // longer pair up with the vertices.
    if (!v.empty() && v.size() != n) v.clear();
}
} // namespace

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    size_t n = vertices_.size();
    DropIfMismatched(normals_, n);
    DropIfMismatched(uv_, n);
    DropIfMismatched(colors_, n);
    DropIfMismatched(boneWeights_, n);
    ++version_;
}

void Mesh::CopyGeometryFrom(const Mesh& src) {
    // Without this check a self-copy would wipe the mesh's own skin in the clears below.
    if (&src == this) return;
    vertices_ = src.vertices_;
    normals_ = src.normals_;
    uv_ = src.uv_;
    colors_ = src.colors_;
    // Bone weights are per vertex, so the old ones would not fit the new vertices.
    boneWeights_.clear();
    bindposes_.clear();
    subMeshes_ = src.subMeshes_;
    bounds_ = src.bounds_;
    ++version_;
}

void Mesh::SetNormals(std::vector<Vector3> n) { normals_ = std::move(n); ++version_; }
void Mesh::SetUVs(std::vector<Vector2> uv) { uv_ = std::move(uv); ++version_; }
void Mesh::SetColors(std::vector<Color> c) { colors_ = std::move(c); ++version_; }
void Mesh::SetBoneWeights(std::vector<BoneWeight> w) { boneWeights_ = std::move(w); ++version_; }
void Mesh::SetBindposes(std::vector<Matrix4x4> b) { bindposes_ = std::move(b); ++version_; }

void Mesh::SetSubMeshCount(int n) {
    // At least one sub-mesh remains, so 0 or -2 gives 1. Growing adds empty lists, and shrinking
    // drops the last ones with their triangles.
    subMeshes_.resize(static_cast<size_t>(n < 1 ? 1 : n));
    ++version_;
}

// All checks run before the list is moved in, so a false return leaves the mesh untouched. An
// empty list passes and clears the sub-mesh. With 4 vertices, {0, 1, 2} is accepted and {0, 1, 4}
// is refused.
bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh, bool calculateBounds) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::Warning("[Render] Mesh '" + name() + "': sub-mesh " + std::to_string(subMesh) + " out of range");
        return false;
    }
    if (triangles.size() % 3 != 0) {
        Log::Warning("[Render] Mesh '" + name() + "': triangle list length is not a multiple of 3");
        return false;
    }
    int n = vertexCount();
    for (int i : triangles) {
        if (i < 0 || i >= n) {
            Log::Warning("[Render] Mesh '" + name() + "': triangle index " + std::to_string(i) +
                         " outside the " + std::to_string(n) + " vertices");
            return false;
        }
    }
    subMeshes_[subMesh] = std::move(triangles);
    if (calculateBounds) RecalculateBounds();
    ++version_;
    return true;
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    // A static empty list gives the returned reference something lasting to point to when the
    // index is out of range.
    static const std::vector<int> empty;
    return (subMesh >= 0 && subMesh < subMeshCount()) ? subMeshes_[subMesh] : empty;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::RecalculateNormals() {
    // sum gathers the face normals with their signs, area their lengths. Comparing the two
    // afterwards tells faces that cancel from faces that are merely tiny.
    std::vector<Vector3> sum(vertices_.size(), Vector3::zero());
    std::vector<float> area(vertices_.size(), 0.0f);
    const int n = vertexCount();
    for (const auto& tris : subMeshes_) {
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            // Negative indices never get past SetTriangles, so testing the upper limit is enough.
            int a = tris[t], b = tris[t + 1], c = tris[t + 2];
            // Vertices may have been replaced by a shorter list since the triangles were set.
            if (a >= n || b >= n || c >= n) continue;
            // The cross product is left unnormalised: its length is twice the triangle's area,
            // which gives large faces more weight.
            Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            sum[a] += n;
            sum[b] += n;
            sum[c] += n;
            const float m = n.magnitude();
            area[a] += m;
            area[b] += m;
            area[c] += m;
        }
    }
    for (size_t i = 0; i < sum.size(); ++i) {
        Vector3& v = sum[i];
        // Own normalisation: meshes in metres have millimetre triangles whose cross products are far
        // below the vector epsilon, and they still have a direction.
        float sq = v.sqrMagnitude();
        // Two opposite faces with cross products of length 1 give area 2 and sum 0, within the
        // limit of 2e-5, so the result is zero. A lone triangle with 1 mm legs has a cross product
        // of length 1e-6 and sq 1e-12, which is above 1e-30, so it is scaled to unit length.
        if (area[i] > 1e-15f && std::sqrt(sq) <= area[i] * 1e-5f) v = Vector3::zero(); // front and back cancel
        else v = (sq > 1e-30f && std::isfinite(sq)) ? v * (1.0f / std::sqrt(sq)) : Vector3::up();
    }
    normals_ = std::move(sum);
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
    } else {
        // Starting from a real vertex rather than zero keeps the origin out of the box when the
        // mesh lies away from it.
        Vector3 lo = vertices_[0], hi = vertices_[0];
        for (const auto& v : vertices_) {
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
        bounds_.SetMinMax(lo, hi);
    }
    ++version_;
}

void Mesh::Clear(bool keepVertexLayout) {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    boneWeights_.clear();
    // Empties the lists but keeps their number, so a mesh with three sub-meshes still has three
    // slots to refill.
    subMeshes_.assign(subMeshes_.size(), {});
    bounds_ = Bounds();
    ++version_;
}

} // namespace jv
