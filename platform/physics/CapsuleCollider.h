#pragma once
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace jv {

// A capsule along one local axis; height is end to end (never less than twice the radius in effect).
class CapsuleCollider final : public Collider {
    JV_COMPONENT(CapsuleCollider)
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c) { center_ = c; ShapeChanged(); }
    float radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; ShapeChanged(); }
    float height() const { return height_; }
    void SetHeight(float h) { height_ = h; ShapeChanged(); }
    // 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void SetDirection(int d) { direction_ = d < 0 ? 0 : (d > 2 ? 2 : d); ShapeChanged(); }
    Shape shape() const override {
        Shape s;
        s.kind = ShapeKind::Capsule;
        s.center = center_;
        s.radius = radius_;
        s.height = height_;
        s.direction = direction_;
        return s;
    }

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

} // namespace jv
