#pragma once
// A smooth path through a list of knots (centripetal Catmull-Rom), measured by arc length.
// Knots are in the local space of the component's transform; everything it answers is in world space.
// Distances along the path loop: any distance, negative or past the end, is wrapped into [0, length).
#include <functional>
#include <memory>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Event.h"
#include "platform/scene/Engine.h"

namespace jv {

class SplinePath final : public Component {
    JV_COMPONENT(SplinePath)

public:
    SplinePath() = default;

    const std::vector<Vector3>& knots() const { return knots_; }
    int knotCount() const { return static_cast<int>(knots_.size()); }
    bool closed() const { return closed_; }

    // Every change of the knots or of the closed flag raises changed() once.
    void SetKnots(std::vector<Vector3> localKnots, bool closed);
    void SetKnot(int index, const Vector3& localPosition);
    void AddKnot(const Vector3& localPosition);
    void SetClosed(bool closed);

    // Arc length in metres (world units of the knots' local space, before the transform's scale).
    float length() const;
    float Wrap(float distance) const;
    Vector3 EvaluatePosition(float distance) const;
    // Forward along the path, up as close to world up as it can be.
    Vector3 EvaluateTangent(float distance) const;
    Quaternion EvaluateRotation(float distance) const;
    // Distance along the path of the point of the path closest to a world point.
    float GetClosestDistance(const Vector3& worldPoint) const;

    // Raised after the knots or the closed flag changed. Subscribers keep the handle.
    [[nodiscard]] Subscription OnChanged(std::function<void()> handler);

    bool wantsFrameCalls() const override { return false; }

private:
    struct Sample {
        Vector3 local;   // point on the curve
        float distance;  // arc length from the start to this point
    };
    void Changed();
    void Rebuild() const;
    Vector3 CurvePoint(int span, float t) const;
    int SpanCount() const;
    // Index of the sample at or before a wrapped distance.
    int SampleAt(float wrapped) const;
    Vector3 LocalPosition(float distance) const;

    std::vector<Vector3> knots_;
    bool closed_ = false;
    mutable std::vector<Sample> samples_;
    mutable bool dirty_ = true;

    // A per-path multicast list (static events register engine resets, so they cannot live in a component).
    struct Listener {
        std::shared_ptr<bool> live;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
};

} // namespace jv
