#pragma once
// Textures filled in code or decoded from image bytes. Pixels live on the CPU as RGBA bytes, row 0 at the
// bottom; `version()` rises with every Apply (or decode), so a driver re-uploads only what changed.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/scene/Object.h"

namespace jv {

enum class TextureFormat { RGBA32, RGB24, Alpha8 };
enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

class Texture : public Object {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode() const { return filterMode_; }
    void SetFilterMode(FilterMode m) { filterMode_ = m; ++version_; }
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(TextureWrapMode m) { wrapMode_ = m; ++version_; }
    int anisoLevel() const { return anisoLevel_; }
    void SetAnisoLevel(int a) { anisoLevel_ = a; ++version_; }
    uint64_t version() const { return version_; }

protected:
    int width_ = 0;
    int height_ = 0;
    FilterMode filterMode_ = FilterMode::Bilinear;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
    int anisoLevel_ = 1;
    uint64_t version_ = 1;
};

class Texture2D final : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);

    // Makes an engine-owned texture (the usual way; free it with Object::Destroy).
    static Texture2D* Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                             bool mipChain = true);
    // A shared plain white 4 x 4 texture, made once per engine.
    static Texture2D* whiteTexture();

    TextureFormat format() const { return format_; }
    bool mipChain() const { return mipChain_; }

    // Pixel edits reach the driver at the next Apply. Coordinates outside the texture follow the wrap mode.
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    // Bilinear read at texture fractions u, v (0..1).
    Color GetPixelBilinear(float u, float v) const;
    // Row by row from the bottom; a list of the wrong length changes nothing (and logs a warning).
    void SetPixels(std::span<const Color> colors);
    void SetPixels32(std::span<const Color32> colors);
    void GetPixels(std::vector<Color>& out) const;
    void Fill(Color c);
    void Apply(bool updateMipmaps = true);
    // Changes the size; the pixels become transparent black.
    void Reinitialize(int width, int height);

    // Decodes PNG or JPEG (or any format the decoder knows) into this texture, which takes the image's size
    // and RGB24 (no alpha in the image) or RGBA32. Undecodable bytes leave the texture as it was and return
    // false with a logged warning; TryLoadImage does the same silently, for callers that skip bad files quietly.
    bool LoadImage(std::span<const uint8_t> bytes);
    bool TryLoadImage(std::span<const uint8_t> bytes);
    // Encoded images (empty on failure). Quality 1..100.
    std::vector<uint8_t> EncodeToJPG(int quality = 75) const;
    std::vector<uint8_t> EncodeToPNG() const;

    // For drivers: width x height RGBA bytes, bottom row first.
    const std::vector<Color32>& pixels() const { return pixels_; }

private:
    int Index(int x, int y) const;
    bool PixelCountMatches(size_t n, const char* what) const;
    bool Decode(std::span<const uint8_t> bytes, std::string* error);
    void TopDownBytes(std::vector<uint8_t>& out, int channels) const;

    TextureFormat format_;
    bool mipChain_;
    std::vector<Color32> pixels_;
};

} // namespace jv
