#pragma once
// Draws the mesh of the object's MeshFilter, one material slot per sub-mesh.
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace jv {

class MeshRenderer final : public Renderer {
    JV_COMPONENT(MeshRenderer)
public:
    // The filter's mesh, or null.
    Mesh* mesh() const;
    RendererKind kind() const override { return RendererKind::Mesh; }
    Bounds bounds() const override;
    bool ShouldDraw() const override { return Renderer::ShouldDraw() && mesh(); }

private:
    mutable Ref<MeshFilter> filter_; // found once; looked for again when it is gone
    mutable Bounds bounds_;
    mutable uint64_t boundsMesh_ = 0; // the mesh's instance id
    mutable uint64_t boundsPose_ = 0;
    mutable uint64_t boundsMeshVersion_ = 0;
    mutable bool boundsValid_ = false;
};

} // namespace jv
