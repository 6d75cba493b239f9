#pragma once
// The character capsule: an upright capsule moved by Move(displacement) with collide-and-slide. It keeps
// skinWidth away from walls and ceilings and rests on the ground within kContactOffset of it (wherever it
// stepped or fell from), climbs steps up to stepOffset, walks slopes up to slopeLimit, slides
// along walls and steep slopes, and stops at anything else. It collides with solid (non-trigger) colliders on
// layers its own layer does not ignore, except colliders on its own object and below it and pairs set to be
// ignored. Move does not apply gravity: callers add it to the displacement.
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

namespace jv {

enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool HasFlag(CollisionFlags set, CollisionFlags f) {
    return (static_cast<int>(set) & static_cast<int>(f)) != 0;
}

class CharacterController final : public Collider {
    JV_COMPONENT(CharacterController)
public:
    // Largest gap between the capsule and the ground it rests on.
    static constexpr float kContactOffset = 0.005f;

    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c) { center_ = c; ShapeChanged(); }
    float radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; ShapeChanged(); }
    float height() const { return height_; }
    void SetHeight(float h) { height_ = h; ShapeChanged(); }
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float s) { skinWidth_ = s < 0.0001f ? 0.0001f : s; }
    float stepOffset() const { return stepOffset_; }
    void SetStepOffset(float s) { stepOffset_ = s < 0.0f ? 0.0f : s; }
    // Degrees from the vertical up to which ground counts as walkable.
    float slopeLimit() const { return slopeLimit_; }
    void SetSlopeLimit(float deg) { slopeLimit_ = deg < 0.0f ? 0.0f : (deg > 90.0f ? 90.0f : deg); }

    bool isGrounded() const { return HasFlag(flags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return flags_; }
    // The displacement of the last move over the frame (or fixed step) time.
    Vector3 velocity() const { return velocity_; }

    // Moves by the displacement, colliding and sliding; a disabled controller does not move. A zero move
    // still pushes the capsule out of what it overlaps and refreshes the grounded state (after the centre or
    // the transform was changed, for instance).
    CollisionFlags Move(Vector3 displacement);

    Shape shape() const override {
        Shape s;
        s.kind = ShapeKind::Upright;
        s.center = center_;
        s.radius = radius_;
        s.height = height_;
        return s;
    }

private:
    Vector3 SlideHorizontal(Vector3 c, Vector3 motion, CollisionFlags& flags) const;
    Vector3 MoveVertical(Vector3 c, float distance, CollisionFlags& flags, bool& groundWalkable,
                         float& groundY) const;
    bool Walkable(Vector3 normal) const;

    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float skinWidth_ = 0.08f;
    float stepOffset_ = 0.3f;
    float slopeLimit_ = 45.0f;
    CollisionFlags flags_ = CollisionFlags::None;
    Vector3 velocity_;
};

} // namespace jv
