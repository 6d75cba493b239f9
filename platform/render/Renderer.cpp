/*
 * Keeps the render world's list of renderers and implements the mesh, skinned and line renderers
 * in it. A renderer joins the list in its constructor and leaves in its destructor;
 * CollectDrawable filters the list for drawing. Materials and meshes stay shared until
 * materials(), material() or MeshFilter::mesh() makes a copy, which then takes the shared one's
 * place. BakeMesh poses vertices on the CPU, back in the renderer's own space.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace jv {

JV_REGISTER_COMPONENT(MeshFilter);
JV_REGISTER_COMPONENT(MeshRenderer);
JV_REGISTER_COMPONENT(SkinnedMeshRenderer);
JV_REGISTER_COMPONENT(LineRenderer);

// ---------------------------------------------------------------- render world

void RenderWorld::AddRenderer(Renderer* r) {
    r->worldIndex_ = static_cast<int>(renderers_.size());
    renderers_.push_back(r);
}

// Needs no search, because the renderer stores its own index. The guard turns a second removal
// into a no-op. With A, B, C listed, removing A leaves C, B and gives C index 0.
void RenderWorld::RemoveRenderer(Renderer* r) {
    int i = r->worldIndex_;
    if (i < 0 || i >= static_cast<int>(renderers_.size()) || renderers_[i] != r) return;
    // Draw order comes from the render queue, so the list may be reordered: swap with the last one.
    renderers_[i] = renderers_.back();
    renderers_[i]->worldIndex_ = i;
    renderers_.pop_back();
    // Must follow the index update above: when r is itself the last entry, that update writes its
    // old index back.
    r->worldIndex_ = -1;
}

void RenderWorld::CollectDrawable(std::vector<Renderer*>& out) const {
    out.clear();
    for (Renderer* r : renderers_)
        if (r->alive() && r->ShouldDraw()) out.push_back(r);
}

// ---------------------------------------------------------------- renderer

Renderer::Renderer() : world_(&RenderWorld::Get()) { world_->AddRenderer(this); }

// Uses the world stored at construction, since another engine may be current by now.
Renderer::~Renderer() { world_->RemoveRenderer(this); }

// Also destroys copies whose slot has since been reassigned, because ownCopies_ keeps them; shared
// materials are left alone.
void Renderer::OnDestroy() {
    for (auto& m : ownCopies_)
        if (m) Object::Destroy(m.get());
    ownCopies_.clear();
}

void Renderer::SetSharedMaterials(std::vector<Ref<Material>> m) { materials_ = std::move(m); }

void Renderer::SetSharedMaterial(Material* m) {
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = Ref<Material>(m);
}

namespace {
bool Owns(const std::vector<Ref<Material>>& own, const Material* m) {
    return std::any_of(own.begin(), own.end(), [m](const Ref<Material>& o) { return o.get() == m; });
}
Material* InstanceOf(const Material* src) {
    Material* copy = Material::CreateCopy(*src);
    copy->SetName(src->name() + " (Instance)");
    return copy;
}
} // namespace

const std::vector<Ref<Material>>& Renderer::materials() {
    // Slots assigned after the copies were made are copied too, so the renderer never edits a shared one.
    for (auto& slot : materials_) {
        Material* m = slot.get();
        // Owned slots are skipped, so repeated calls return the same copies. Two slots sharing one
        // material get separate copies, because Owns compares with the copies and not with their
        // sources.
        if (!m || Owns(ownCopies_, m)) continue;
        Material* copy = InstanceOf(m);
        ownCopies_.emplace_back(copy);
        slot = Ref<Material>(copy);
    }
    return materials_;
}

Material* Renderer::material() {
    if (materials_.empty()) return nullptr;
    Material* m = materials_[0].get();
    if (!m || Owns(ownCopies_, m)) return m;
    Material* copy = InstanceOf(m);
    ownCopies_.emplace_back(copy);
    materials_[0] = Ref<Material>(copy);
    return copy;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
    hasBlock_ = !block.isEmpty();
    if (hasBlock_) block_ = block;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
    if (materialIndex < 0) return;
    // The index is not checked against the material count: index 3 on an empty list makes four
    // entries, with 0 to 2 holding no block. Growing can move the blocks, so don't keep pointers
    // from propertyBlockFor across this call.
    if (static_cast<int>(slotBlocks_.size()) <= materialIndex) slotBlocks_.resize(materialIndex + 1);
    if (block.isEmpty()) slotBlocks_[materialIndex].reset();
    else slotBlocks_[materialIndex] = block;
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const {
    if (hasBlock_) out = block_;
    else out.Clear();
}

// Reports only the slot's own block, without propertyBlockFor's fallback to the whole-renderer
// one.
void Renderer::GetPropertyBlock(MaterialPropertyBlock& out, int materialIndex) const {
    if (materialIndex >= 0 && materialIndex < static_cast<int>(slotBlocks_.size()) && slotBlocks_[materialIndex])
        out = *slotBlocks_[materialIndex];
    else out.Clear();
}

bool Renderer::HasPropertyBlock() const {
    return hasBlock_ || std::any_of(slotBlocks_.begin(), slotBlocks_.end(),
                                             [](const auto& b) { return b.has_value(); });
}

const MaterialPropertyBlock* Renderer::propertyBlockFor(int materialIndex) const {
    if (materialIndex >= 0 && materialIndex < static_cast<int>(slotBlocks_.size()) && slotBlocks_[materialIndex])
        return &*slotBlocks_[materialIndex];
    return hasBlock_ ? &block_ : nullptr;
}

namespace {
// Gives an axis-aligned box that encloses the transformed one. A rotation of 90 degrees about z
// turns extents (1, 2, 3) into (2, 1, 3); translation affects only the centre.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
    Vector3 c = m.MultiplyPoint3x4(local.center);
    Vector3 e = local.extents;
    // Extents of a transformed box: the absolute matrix applied to the half sizes.
    Vector3 we{std::abs(m(0, 0)) * e.x + std::abs(m(0, 1)) * e.y + std::abs(m(0, 2)) * e.z,
               std::abs(m(1, 0)) * e.x + std::abs(m(1, 1)) * e.y + std::abs(m(1, 2)) * e.z,
               std::abs(m(2, 0)) * e.x + std::abs(m(2, 1)) * e.y + std::abs(m(2, 2)) * e.z};
    Bounds b;
    b.center = c;
    b.extents = we;
    return b;
}
} // namespace

Bounds Renderer::WorldBounds(const Bounds& local) const {
    return TransformBounds(transform()->localToWorldMatrix(), local);
}

// ---------------------------------------------------------------- mesh filter and renderer

Mesh* MeshFilter::mesh() {
    // The copy is reused only while it is still the assigned mesh; once another is assigned, the
    // next call copies that one.
    if (ownCopy_ && mesh_.get() == ownCopy_.get()) return ownCopy_.get();
    Mesh* copy = mesh_ ? Mesh::CreateCopy(*mesh_) : Mesh::Create();
    ownCopy_ = Ref<Mesh>(copy);
    mesh_ = ownCopy_;
    return copy;
}

Mesh* MeshRenderer::mesh() const {
    MeshFilter* f = filter_.get();
    if (!f) {
        f = GetComponent<MeshFilter>();
        filter_ = Ref<MeshFilter>(f);
    }
    return f ? f->sharedMesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    // Asked for every renderer every frame (culling): kept until the object or its mesh changes.
    Mesh* m = mesh();
    // These three values form the cache key: a moved transform, a different mesh or an edited mesh
    // each forces a new box.
    const uint64_t pose = transform()->worldVersion(), meshId = m ? m->instanceId() : 0,
                   meshVersion = m ? m->version() : 0;
    if (boundsValid_ && meshId == boundsMesh_ && pose == boundsPose_ && meshVersion == boundsMeshVersion_) return bounds_;
    Bounds b;
    b.center = transform()->position();
    bounds_ = m ? WorldBounds(m->bounds()) : b;
    boundsMesh_ = meshId;
    boundsPose_ = pose;
    boundsMeshVersion_ = meshVersion;
    boundsValid_ = true;
    return bounds_;
}

// ---------------------------------------------------------------- skinned mesh renderer

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
    Mesh* src = mesh_.get();
    if (!src) {
        out.Clear();
        return;
    }
    // Drawn every frame an animated model moves: everything reuses storage kept from the last bake.
    out.CopyGeometryFrom(*src);

    const auto& weights = src->boneWeights();
    const auto& bind = src->bindposes();
    // Without one weight entry per vertex, bind poses and bones, the copied geometry stays
    // unskinned.
    if (weights.size() == src->vertices().size() && !bind.empty() && !bones_.empty()) {
        // Skin into world space, then back into this renderer's space.
        skinScratch_.assign(bones_.size(), Matrix4x4::identity());
        // Bones that are null or lack a bind pose stay 0 and are skipped below, so their identity
        // placeholder moves no vertex.
        validScratch_.assign(bones_.size(), 0);
        for (size_t i = 0; i < bones_.size() && i < bind.size(); ++i) {
            if (Transform* t = bones_[i].get()) {
                // Applied right to left: the bind pose takes a mesh vertex into bone space, then
                // the bone's current pose takes it into world space.
                skinScratch_[i] = t->localToWorldMatrix() * bind[i];
                validScratch_[i] = 1;
            }
        }
        const Matrix4x4 toLocal = transform()->worldToLocalMatrix();
        const std::vector<Vector3>& srcVertices = src->vertices();
        const std::vector<Vector3>& srcNormals = src->normals();
        std::vector<Vector3>& v = out.MutableVertices();
        std::vector<Vector3>& normals = out.MutableNormals();
        for (size_t k = 0; k < v.size(); ++k) {
            Vector3 p = Vector3::zero(), n = Vector3::zero();
            float total = 0.0f;
            for (int j = 0; j < 4; ++j) {
                int bi = weights[k].boneIndex[j];
                float w = weights[k].weight[j];
                if (w <= 0.0f || bi < 0 || bi >= static_cast<int>(skinScratch_.size()) || !validScratch_[bi]) continue;
                p += skinScratch_[bi].MultiplyPoint3x4(srcVertices[k]) * w;
                if (k < srcNormals.size()) n += skinScratch_[bi].MultiplyVector(srcNormals[k]) * w;
                total += w;
            }
            if (total <= 0.0f) continue;
            // Dividing by the weight actually used makes up for skipped bones. With weights 0.5
            // and 0.3 and the second bone missing, total is 0.5 and the vertex follows the first
            // bone fully; undivided, it would land halfway to the world origin.
            v[k] = toLocal.MultiplyPoint3x4(p / total);
            if (k < normals.size()) normals[k] = toLocal.MultiplyVector(n).normalized();
        }
        out.MarkModified();
    }
    out.RecalculateBounds();
}

Bounds SkinnedMeshRenderer::bounds() const {
    // The mesh's bounds are in this renderer's space (the bind pose), whatever bone is the root.
    Mesh* m = mesh_.get();
    Transform* frame = transform();
    if (!m) {
        Bounds b;
        b.center = frame->position();
        return b;
    }
    return TransformBounds(frame->localToWorldMatrix(), m->bounds());
}

// ---------------------------------------------------------------- line renderer

void LineRenderer::SetPosition(int i, Vector3 p) {
    if (i >= 0 && i < positionCount()) positions_[i] = p;
}

Vector3 LineRenderer::GetPosition(int i) const {
    return (i >= 0 && i < positionCount()) ? positions_[i] : Vector3::zero();
}

// With widths 2 and 4 and multiplier 0.5, t = 0.25 gives 2.5 * 0.5 = 1.25.
float LineRenderer::WidthAt(float t) const {
    return Mathf::Lerp(startWidth_, endWidth_, t) * widthMultiplier_;
}

Vector3 LineRenderer::WorldPosition(int i) const {
    Vector3 p = GetPosition(i);
    return useWorldSpace_ ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::bounds() const {
    Bounds b;
    if (positions_.empty()) {
        b.center = transform()->position();
        return b;
    }
    Vector3 first = WorldPosition(0);
    // Starting at the first point keeps the default box centre from being enclosed as well.
    b.center = first;
    for (int i = 1; i < positionCount(); ++i) b.Encapsulate(WorldPosition(i));
    // Widths between the two ends do not exceed the wider one, so that one sets the margin.
    b.Expand(std::max(std::abs(startWidth_), std::abs(endWidth_)) * widthMultiplier_);
    return b;
}

} // namespace jv
