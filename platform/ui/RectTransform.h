#pragma once
// The 2D layout rectangle of a UI element, kept beside the object's Transform. Anchors are fractions of the
// parent's rectangle; the element's pivot is placed at the anchor reference point plus anchoredPosition,
// and its size is the anchor span plus sizeDelta. Changing any of them moves the Transform's local x and y
// (z is left alone) and re-lays out the children. A root (no parent rectangle) is placed by its Transform.
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"

namespace jv {

class RectTransform final : public Component {
    JV_COMPONENT(RectTransform)
public:
    // The object's RectTransform, added when it has none.
    static RectTransform* Of(GameObject* go);

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }
    Vector2 offsetMax() const { return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_); }
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Anchors both corners to (min, max) of the parent with the given insets (left/bottom, right/top).
    void Stretch(Vector2 min, Vector2 max, Vector2 offMin = Vector2::zero(), Vector2 offMax = Vector2::zero());

    // The rectangle in the element's own space, with the pivot at the origin.
    Rect rect() const;
    // Bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vector3 out[4]) const;
    void GetWorldCorners(Vector3 out[4]) const;
    // The parent object's RectTransform, null for a root.
    RectTransform* parentRect() const;

    // Re-applies the layout to the Transform and to the children (done by every setter).
    void Apply();

    bool wantsFrameCalls() const override { return false; }
    void Awake() override { Apply(); }
    void OnTransformParentChanged() override { Apply(); }

private:
    void ApplyChildren();
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchoredPosition_{0.0f, 0.0f};
};

} // namespace jv
