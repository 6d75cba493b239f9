/*
 * A box collider that keeps a local centre and size, a unit cube by default, and reports them
 * through shape(); each setter calls ShapeChanged() after storing its value.
 */
#pragma once
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace jv {

class BoxCollider final : public Collider {
    JV_COMPONENT(BoxCollider)
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c) { center_ = c; ShapeChanged(); }
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s) { size_ = s; ShapeChanged(); }
    Shape shape() const override { Shape s; s.kind = ShapeKind::Box; s.center = center_; s.size = size_; return s; }

private:
    Vector3 center_;
    Vector3 size_ = Vector3::one();
};

} // namespace jv
