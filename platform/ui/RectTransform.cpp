/*
 * Computes a UI element's rectangle from its parent's and writes the resulting position into the
 * Transform. Sizes are not cached: rect() climbs the parent chain on each call, while Apply() runs
 * down it, so a change reaches descendants through an unbroken chain of RectTransforms. The
 * setters store their values first and then call Apply().
 */
#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"

namespace jv {

JV_REGISTER_COMPONENT(RectTransform);

RectTransform* RectTransform::Of(GameObject* go) {
    if (!go) return nullptr;
    if (auto* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

// Looks only at the direct parent; a parent object without a RectTransform makes this element a
// root.
RectTransform* RectTransform::parentRect() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::rect() const {
    Vector2 size = sizeDelta_;
    if (RectTransform* parent = parentRect()) {
        Rect pr = parent->rect();
        // With a parent 200 wide, anchors 0 and 1 and sizeDelta -20 give 180; equal anchors leave
        // just sizeDelta.
        size = Vector2::Scale(pr.size(), anchorMax_ - anchorMin_) + sizeDelta_;
    } else if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->renderMode() != RenderMode::WorldSpace) {
        size = Canvas::screenSize();
    }
    return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

void RectTransform::Apply() {
    if (!gameObject()) return;
    if (RectTransform* parent = parentRect()) {
        Rect pr = parent->rect();
        Vector2 aMin = pr.min() + Vector2::Scale(pr.size(), anchorMin_);
        Vector2 aMax = pr.min() + Vector2::Scale(pr.size(), anchorMax_);
        // In a parent spanning -100 to 100, both anchors at 1 and anchoredPosition -10 put the
        // pivot at 90.
        Vector2 p = aMin + Vector2::Scale(aMax - aMin, pivot_) + anchoredPosition_;
        Vector3 lp = transform()->localPosition();
        if (lp.x != p.x || lp.y != p.y) transform()->SetLocalPosition({p.x, p.y, lp.z});
    }
    ApplyChildren();
}

void RectTransform::ApplyChildren() {
    for (Transform* c : transform()->children())
        if (auto* rt = c->gameObject()->GetComponent<RectTransform>()) rt->Apply();
}

void RectTransform::SetAnchorMin(Vector2 v) { anchorMin_ = v; Apply(); }
void RectTransform::SetAnchorMax(Vector2 v) { anchorMax_ = v; Apply(); }
void RectTransform::SetPivot(Vector2 v) { pivot_ = v; Apply(); }
void RectTransform::SetSizeDelta(Vector2 v) { sizeDelta_ = v; Apply(); }
void RectTransform::SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; Apply(); }

void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 d = v - offsetMin();
    sizeDelta_ -= d;
    // Shifting the position by the pivot's complement keeps the upper-right corner still: moving
    // the left edge by 10 at pivot 0.5 narrows the element by 10 and moves it by 5.
    anchoredPosition_ += Vector2::Scale(d, Vector2::one() - pivot_);
    Apply();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 d = v - offsetMax();
    sizeDelta_ += d;
    // Mirror case: weighting by the pivot itself holds the lower-left corner in place.
    anchoredPosition_ += Vector2::Scale(d, pivot_);
    Apply();
}

void RectTransform::Stretch(Vector2 min, Vector2 max, Vector2 offMin, Vector2 offMax) {
    anchorMin_ = min;
    anchorMax_ = max;
    // With both offsets known the size and position follow directly.
    sizeDelta_ = offMax - offMin;
    anchoredPosition_ = offMin + Vector2::Scale(sizeDelta_, pivot_);
    Apply();
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    Rect r = rect();
    out[0] = {r.xMin(), r.yMin(), 0.0f};
    out[1] = {r.xMin(), r.yMax(), 0.0f};
    out[2] = {r.xMax(), r.yMax(), 0.0f};
    out[3] = {r.xMax(), r.yMin(), 0.0f};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    for (int i = 0; i < 4; ++i) out[i] = transform()->TransformPoint(out[i]);
}

} // namespace jv
