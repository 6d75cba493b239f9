/*
 * Holds a sphere as a centre and a radius and builds a fresh Shape from them at each call; both
 * setters store the value before calling ShapeChanged, so a shape read from then on has it.
 */
#pragma once
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace jv {

class SphereCollider final : public Collider {
    JV_COMPONENT(SphereCollider)
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c) { center_ = c; ShapeChanged(); }
    float radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; ShapeChanged(); }
    Shape shape() const override {
        Shape s;
        s.kind = ShapeKind::Sphere;
        s.center = center_;
        s.radius = radius_;
        return s;
    }

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

} // namespace jv
