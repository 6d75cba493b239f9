#pragma once
// Sprites: a rectangle of a texture with a pivot. UiTexture is a plain CPU-side RGBA image filled in code,
// row 0 at the bottom, that sprites cut from; `version` rises on Apply so a renderer knows to upload.
#include <cstdint>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector4.h"
#include "platform/scene/Object.h"

namespace jv {

class UiTexture final : public Object {
public:
    UiTexture(int width, int height);
    static UiTexture* Create(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Out-of-range coordinates are ignored on write and read as clear.
    void SetPixel(int x, int y, Color32 c);
    Color32 GetPixel(int x, int y) const;
    void Fill(Color32 c);
    const std::vector<Color32>& pixels() const { return pixels_; }
    // Publishes the pixel changes.
    void Apply() { ++version_; }
    uint64_t version() const { return version_; }

private:
    int width_, height_;
    std::vector<Color32> pixels_;
    uint64_t version_ = 1;
};

class Sprite final : public Object {
public:
    // `rect` in texture pixels, `pivot` normalised within it, `border` (left, bottom, right, top) in pixels
    // for sliced drawing. Null (with a warning) when the texture is missing or the rect leaves it.
    static Sprite* Create(UiTexture* texture, Rect rect, Vector2 pivot, float pixelsPerUnit = 100.0f,
                          Vector4 border = Vector4::zero());
    Sprite(UiTexture* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border);

    UiTexture* texture() const { return texture_.get(); }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vector4 border() const { return border_; }
    // The rect in normalised texture coordinates.
    Rect uvRect() const;

private:
    Ref<UiTexture> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    Vector4 border_;
};

} // namespace jv
