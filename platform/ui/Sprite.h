#pragma once
// Sprites: a rectangle of a texture with a pivot.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector4.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"

namespace jv {

class Sprite final : public Object {
public:
    // `rect` in texture pixels, `pivot` normalised within it, `border` (left, bottom, right, top) in pixels
    // for sliced drawing. Null (with a warning) when the texture is missing or the rect leaves it.
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit = 100.0f,
                          Vector4 border = Vector4::zero());
    Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border);

    // A sprite over the whole of an image file (JPEG or PNG); null with a warning when it can't be read.
    static Sprite* FromFile(const std::filesystem::path& path, Vector2 pivot = {0.5f, 0.5f},
                            float pixelsPerUnit = 100.0f);

    Texture2D* texture() const { return texture_.get(); }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vector4 border() const { return border_; }
    // The rect in normalised texture coordinates.
    Rect uvRect() const;

private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    Vector4 border_;
};

} // namespace jv
