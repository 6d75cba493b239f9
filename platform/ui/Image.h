#pragma once
// A sprite (or, without one, a plain rectangle) drawn over the element's rectangle, tinted by the colour.
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace jv {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image final : public Graphic {
    JV_COMPONENT(Image)
public:
    Image() = default;

    Sprite* sprite() const { return sprite_.get(); }
    void SetSprite(Sprite* s) { sprite_ = s; }
    ImageType type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    // 0 fills from the left (or bottom), 1 from the right (or top).
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = Mathf::Clamp01(f); }
    // Keeps the sprite's aspect ratio inside the rectangle, shrinking towards the pivot.
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v) { preserveAspect_ = v; }

protected:
    void PopulateQuads(std::vector<UiQuad>& out) override;

private:
    Ref<Sprite> sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    float fillAmount_ = 1.0f;
    bool preserveAspect_ = false;
};

} // namespace jv
