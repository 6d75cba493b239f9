#include "platform/ui/Sprite.h"

#include "platform/scene/Engine.h"
#include "platform/text/Log.h"

namespace jv {

UiTexture::UiTexture(int width, int height)
    : width_(width > 0 ? width : 1), height_(height > 0 ? height : 1),
      pixels_(static_cast<size_t>(width_) * height_, Color32(255, 255, 255, 255)) {}

UiTexture* UiTexture::Create(int width, int height) { return Engine::Current().CreateAsset<UiTexture>(width, height); }

void UiTexture::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

Color32 UiTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32(0, 0, 0, 0);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void UiTexture::Fill(Color32 c) { std::fill(pixels_.begin(), pixels_.end(), c); }

Sprite* Sprite::Create(UiTexture* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border) {
    if (!texture || !texture->alive()) {
        Log::Warning("[UI] sprite without a texture");
        return nullptr;
    }
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 || rect.xMax() > texture->width() ||
        rect.yMax() > texture->height()) {
        Log::Warning("[UI] sprite rectangle outside its texture");
        return nullptr;
    }
    return Engine::Current().CreateAsset<Sprite>(texture, rect, pivot, pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f,
                                                 border);
}

Sprite::Sprite(UiTexture* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border)
    : texture_(texture), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit), border_(border) {}

Rect Sprite::uvRect() const {
    UiTexture* t = texture_.get();
    if (!t) return Rect(0, 0, 1, 1);
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    return Rect(rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h);
}

} // namespace jv
