/*
 * Turns an image element into coloured, textured quads in the element's own space, appended to the
 * caller's list. The rectangle comes from the RectTransform and the texture area from the sprite,
 * or the full 0 to 1 range without one. Sliced drawing returns early with up to nine quads;
 * otherwise a single quad is emitted, trimmed first when the type is Filled.
 */
#include "platform/ui/Image.h"

#include <algorithm>

namespace jv {

JV_REGISTER_COMPONENT(Image);

void Image::PopulateQuads(std::vector<UiQuad>& out) {
    Rect r = rectTransform()->rect();
    const Sprite* s = sprite_.get();
    const Rect uv = s ? s->uvRect() : Rect(0, 0, 1, 1);
    const Color c = color();

    // A 200x100 sprite (aspect 2) in a 100x100 rectangle becomes 100x50; with pivot y 0.5 the
    // spare 50 puts it 25 above the bottom.
    if (preserveAspect_ && s && type_ != ImageType::Sliced && s->rect().height > 0 && r.height > 0) {
        const float spriteAspect = s->rect().width / s->rect().height;
        Vector2 size = r.size();
        if (size.x / size.y > spriteAspect) size.x = size.y * spriteAspect;
        else size.y = size.x / spriteAspect;
        const Vector2 pv = rectTransform()->pivot();
        r = Rect(r.x + (r.width - size.x) * pv.x, r.y + (r.height - size.y) * pv.y, size.x, size.y);
    }

    if (type_ == ImageType::Sliced && s && s->border().sqrMagnitude() > 0.0f) {
        const Vector4 b = s->border();
        // Borders are in sprite pixels; 100 sprite pixels per unit make one canvas unit each.
        const float unit = 100.0f / s->pixelsPerUnit();
        float l = b.x * unit, bo = b.y * unit, rt = b.z * unit, tp = b.w * unit;
        // Opposite borders too wide for the rectangle shrink by one factor: 30 and 10 in a width
        // of 20 become 15 and 5.
        if (l + rt > r.width && l + rt > 0) { const float k = r.width / (l + rt); l *= k; rt *= k; }
        if (bo + tp > r.height && bo + tp > 0) { const float k = r.height / (bo + tp); bo *= k; tp *= k; }
        const float tw = s->texture() ? static_cast<float>(s->texture()->width()) : 1.0f;
        const float th = s->texture() ? static_cast<float>(s->texture()->height()) : 1.0f;
        const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rt, r.xMax()};
        const float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - tp, r.yMax()};
        // Texture cuts use the unscaled border pixels, so a shrunken border squeezes its artwork
        // instead of cropping it.
        const float us[4] = {uv.xMin(), uv.xMin() + b.x / tw, uv.xMax() - b.z / tw, uv.xMax()};
        const float vs[4] = {uv.yMin(), uv.yMin() + b.y / th, uv.yMax() - b.w / th, uv.yMax()};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                out.push_back({{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c});
            }
        return;
    }

    UiQuad q{r.min(), r.max(), uv.min(), uv.max(), c};
    if (type_ == ImageType::Filled) {
        if (fillAmount_ <= 0.0f) return;
        const int axis = fillMethod_ == FillMethod::Horizontal ? 0 : 1;
        const float f = fillAmount_;
        // Position and texture coordinates are cut by the same fraction, so the sprite is revealed
        // rather than squashed.
        if (fillOrigin_ == 0) {
            q.max[axis] = q.min[axis] + (q.max[axis] - q.min[axis]) * f;
            q.uvMax[axis] = q.uvMin[axis] + (q.uvMax[axis] - q.uvMin[axis]) * f;
        } else {
            q.min[axis] = q.max[axis] - (q.max[axis] - q.min[axis]) * f;
            q.uvMin[axis] = q.uvMax[axis] - (q.uvMax[axis] - q.uvMin[axis]) * f;
        }
    }
    out.push_back(q);
}

} // namespace jv
