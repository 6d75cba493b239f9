#pragma once
// Base of everything a canvas draws: a colour, whether pointers may hit it, and the quads it is made of.
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTypes.h"

namespace jv {

class Canvas;

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
    // The nearest canvas above (or on) the element; null when it is not under one.
    Canvas* canvas() const;
    // Colour multiplier of the enclosing canvas groups.
    float inheritedAlpha() const;

    // The element's quads in its own space, with its effects (shadows, outlines) applied, shadows first.
    void CollectQuads(std::vector<UiQuad>& out);

    void Awake() override { RectTransform::Of(gameObject()); }
    bool wantsFrameCalls() const override { return false; }

protected:
    explicit Graphic(Color c = Color::white()) : color_(c) {}
    virtual void PopulateQuads(std::vector<UiQuad>& out) = 0;

private:
    Color color_;
    bool raycastTarget_ = true;
};

} // namespace jv
