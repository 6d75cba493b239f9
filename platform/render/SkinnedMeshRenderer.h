#pragma once
// A mesh deformed by bones: each vertex follows its weighted bones (bone pose times the mesh's bind pose).
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace jv {

class SkinnedMeshRenderer final : public Renderer {
    JV_COMPONENT(SkinnedMeshRenderer)
public:
    Mesh* sharedMesh() const { return mesh_.get(); }
    void SetSharedMesh(Mesh* m) { mesh_ = Ref<Mesh>(m); }
    const std::vector<Ref<Transform>>& bones() const { return bones_; }
    void SetBones(std::vector<Ref<Transform>> b) { bones_ = std::move(b); }
    Transform* rootBone() const { return rootBone_.get(); }
    void SetRootBone(Transform* t) { rootBone_ = Ref<Transform>(t); }
    // Bones per vertex used when drawing (1, 2 or 4; 0 = as many as the mesh has).
    int quality() const { return quality_; }
    void SetQuality(int q) { quality_ = q; }
    bool updateWhenOffscreen() const { return updateWhenOffscreen_; }
    void SetUpdateWhenOffscreen(bool on) { updateWhenOffscreen_ = on; }
    bool skinnedMotionVectors() const { return skinnedMotionVectors_; }
    void SetSkinnedMotionVectors(bool on) { skinnedMotionVectors_ = on; }

    // Writes the mesh in its current pose into `out`, in this renderer's local space. Without bone weights,
    // bind poses or bones the shared mesh is copied as it is.
    void BakeMesh(Mesh& out) const;

    RendererKind kind() const override { return RendererKind::SkinnedMesh; }
    Bounds bounds() const override;
    bool ShouldDraw() const override { return Renderer::ShouldDraw() && sharedMesh(); }

private:
    Ref<Mesh> mesh_;
    std::vector<Ref<Transform>> bones_;
    mutable std::vector<Matrix4x4> skinScratch_;
    mutable std::vector<char> validScratch_;
    Ref<Transform> rootBone_;
    int quality_ = 0;
    bool updateWhenOffscreen_ = false;
    bool skinnedMotionVectors_ = true;
};

} // namespace jv
