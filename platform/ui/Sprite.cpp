/*
 * Builds sprites from a texture rectangle or a whole image file, and converts that rectangle to
 * texture coordinates. Both factories end in Create(), which checks the input before the engine
 * makes the asset, so callers must handle null.
 */
#include "platform/ui/Sprite.h"

#include "platform/scene/Engine.h"
#include "platform/store/AtomicFile.h"
#include "platform/text/Log.h"

namespace jv {

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border) {
    if (!texture || !texture->alive()) {
        Log::Warning("[UI] sprite without a texture");
        return nullptr;
    }
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 || rect.xMax() > texture->width() ||
        rect.yMax() > texture->height()) {
        Log::Warning("[UI] sprite rectangle outside its texture");
        return nullptr;
    }
    // A zero or negative pixelsPerUnit falls back to 100, which keeps later divisions by it valid.
    return Engine::Current().CreateAsset<Sprite>(texture, rect, pivot, pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f,
                                                 border);
}

Sprite::Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border)
    : texture_(texture), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit), border_(border) {}

Sprite* Sprite::FromFile(const std::filesystem::path& path, Vector2 pivot, float pixelsPerUnit) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        Log::Warning("[UI] cannot read sprite image " + path.string());
        return nullptr;
    }
    // The 2x2 size is only a start; the real dimensions are read after LoadImage succeeds. On
    // failure the texture is destroyed here, since no sprite refers to it.
    Texture2D* tex = Texture2D::Create(2, 2);
    if (!tex->LoadImage(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()))) {
        Object::Destroy(tex);
        return nullptr;
    }
    return Create(tex, Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())), pivot,
                  pixelsPerUnit);
}

Rect Sprite::uvRect() const {
    Texture2D* t = texture_.get();
    if (!t) return Rect(0, 0, 1, 1);
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    // A 64 pixel wide rect at x 128 in a 256 pixel texture gives x 0.5 and width 0.25.
    return Rect(rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h);
}

} // namespace jv
