#pragma once
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace jv {

// A triangle mesh in the transform's local space. Triangles face the side from which their corners run
// clockwise; rays hit only their front. Index triples that point outside the positions are dropped.
class MeshCollider final : public Collider {
    JV_COMPONENT(MeshCollider)
public:
    void SetMesh(std::vector<Vector3> positions, std::vector<int> indices) {
        positions_ = std::move(positions);
        indices_ = std::move(indices);
        ShapeChanged();
    }
    const std::vector<Vector3>& positions() const { return positions_; }
    const std::vector<int>& indices() const { return indices_; }
    Shape shape() const override {
        Shape s;
        s.kind = ShapeKind::Mesh;
        s.positions = &positions_;
        s.indices = &indices_;
        return s;
    }

private:
    std::vector<Vector3> positions_;
    std::vector<int> indices_;
};

} // namespace jv
