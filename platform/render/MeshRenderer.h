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
};

} // namespace jv
