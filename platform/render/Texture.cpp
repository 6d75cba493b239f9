/*
 * Keeps a texture's pixels in one CPU array, bottom row first, and moves them between colour
 * values, encoded image bytes and that array. Single reads go through Index, which applies the
 * wrap mode to both axes, while bulk edits address the array directly after a length check.
 * Decoding and encoding use the stb libraries, whose rows run top first, so both directions flip
 * the rows. Pixel edits leave the version alone until Apply raises it; Reinitialize and a
 * successful decode raise it themselves.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"
#include "platform/text/Log.h"

// The decoder's own code trips our warning set; it is not ours to change.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace jv {

namespace {

EngineStatic<Ref<Texture2D>> g_white;

// Largest side we accept from a decoder; anything bigger is a hostile or broken file for this game.
constexpr int kMaxImageSide = 8192;

// Maps any coordinate into 0..size-1. The size must be above zero, since the modulo would
// otherwise divide by zero; GetPixel32 ensures this by testing for an empty pixel array first.
int Wrap(int v, int size, TextureWrapMode mode) {
    if (v >= 0 && v < size) return v;
    switch (mode) {
    case TextureWrapMode::Clamp: return std::clamp(v, 0, size - 1);
    case TextureWrapMode::Mirror: {
        // The pattern repeats every two sizes, with the second half reversed. With size 4 the
        // period is 8: v = 4 gives m = 4 and so 7 - 4 = 3, and v = -1 gives m = 7 and so 0.
        int period = size * 2;
        int m = ((v % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::Repeat:
    // C++ remainders keep the sign of the dividend, hence the added size: for v = -1 and size 4,
    // -1 + 4 gives 3.
    default: return ((v % size) + size) % size;
    }
}

// Output callback for the stb writers. It appends rather than assigns because one image may arrive
// in several pieces.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

} // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mipChain_(mipChain) {
    Reinitialize(width, height);
}

Texture2D* Texture2D::Create(int width, int height, TextureFormat format, bool mipChain) {
    return Engine::Current().CreateAsset<Texture2D>(width, height, format, mipChain);
}

Texture2D* Texture2D::whiteTexture() {
    // Made on first use, then served from the held reference for as long as that still refers to a
    // texture.
    if (!g_white.get()) {
        Texture2D* t = Create(4, 4, TextureFormat::RGBA32, false);
        t->SetName("WhiteTexture");
        t->Fill(Color::white());
        t->Apply();
        g_white = Ref<Texture2D>(t);
    }
    return g_white.get().get();
}

void Texture2D::Reinitialize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // The cast comes first so that the product is computed in size_t, not int. Negative sizes have
    // become 0 by now and give an empty array.
    pixels_.assign(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
    ++version_;
}

int Texture2D::Index(int x, int y) const {
    return Wrap(y, height_, wrapMode_) * width_ + Wrap(x, width_, wrapMode_);
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // Writes outside the texture are dropped, so the wrap mode affects reads only.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Color32 p(c);
    // RGB24 has no alpha, but storage is four bytes per pixel in either format, so alpha is held
    // at opaque.
    if (format_ == TextureFormat::RGB24) p.a = 255;
    pixels_[Index(x, y)] = p;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (pixels_.empty()) return Color32(0, 0, 0, 0);
    return pixels_[Index(x, y)];
}

Color Texture2D::GetPixel(int x, int y) const { return Color(GetPixel32(x, y)); }

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (pixels_.empty()) return Color::clear();
    // Texel centres lie at half steps, hence the 0.5 shift. At width 4, u = 0.5 gives fx = 1.5, an
    // equal blend of columns 1 and 2.
    float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
    // A plain cast would round -0.5 to 0. Floor gives -1, which keeps tx within 0..1 and lets the
    // wrap mode choose the neighbour: u = 0 at width 4 under Repeat blends columns 3 and 0.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    Color bottom = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color top = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

bool Texture2D::PixelCountMatches(size_t n, const char* what) const {
    // The bulk setters index the pixel array by position in the list, so the lengths must be
    // equal: a 4 x 4 texture takes exactly 16 colours.
    if (n == pixels_.size()) return true;
    Log::Warning(std::string("[Render] ") + what + ": " + std::to_string(n) + " colours for a " +
                 std::to_string(width_) + "x" + std::to_string(height_) + " texture");
    return false;
}

void Texture2D::SetPixels(std::span<const Color> colors) {
    if (!PixelCountMatches(colors.size(), "SetPixels")) return;
    for (size_t i = 0; i < colors.size(); ++i) {
        pixels_[i] = Color32(colors[i]);
        if (format_ == TextureFormat::RGB24) pixels_[i].a = 255;
    }
}

void Texture2D::SetPixels32(std::span<const Color32> colors) {
    if (!PixelCountMatches(colors.size(), "SetPixels32")) return;
    std::copy(colors.begin(), colors.end(), pixels_.begin());
}

void Texture2D::GetPixels(std::vector<Color>& out) const {
    out.resize(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i) out[i] = Color(pixels_[i]);
}

void Texture2D::Fill(Color c) {
    Color32 p(c);
    if (format_ == TextureFormat::RGB24) p.a = 255;
    std::fill(pixels_.begin(), pixels_.end(), p);
}

void Texture2D::Apply(bool updateMipmaps) { ++version_; }

bool Texture2D::Decode(std::span<const uint8_t> bytes, std::string* error) {
    // The decoder takes its length as an int, so longer input is refused before the cast below.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        *error = "no image data";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    // Reads only the image's header, so that its size can be checked before the decoder allocates
    // memory for the pixels.
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
        *error = stbi_failure_reason() ? stbi_failure_reason() : "unknown image format";
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        *error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    // The final 4 asks for RGBA output whatever the file holds; channels still reports the file's
    // own count, which picks the format below.
    stbi_uc* rgba = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    if (!rgba) {
        *error = stbi_failure_reason() ? stbi_failure_reason() : "decode failed";
        return false;
    }
    // No member is written before this point, which is why a failed decode leaves the old image
    // whole.
    width_ = w;
    height_ = h;
    format_ = (channels == 3 || channels == 1) ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    pixels_.resize(static_cast<size_t>(w) * h);
    // Decoders hand rows top first; our row 0 is the bottom one.
    for (int y = 0; y < h; ++y) {
        // With h = 4, our row 0 is filled from decoder row 3.
        const stbi_uc* row = rgba + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x)
            pixels_[static_cast<size_t>(y) * w + x] = Color32(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
    }
    stbi_image_free(rgba);
    ++version_;
    return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
    std::string error;
    if (Decode(bytes, &error)) return true;
    Log::Warning("[Render] Image not decoded" + (name().empty() ? std::string() : " (" + name() + ")") + ": " + error);
    return false;
}

bool Texture2D::TryLoadImage(std::span<const uint8_t> bytes) {
    std::string error;
    return Decode(bytes, &error);
}

// Undoes the bottom-first order for the encoders. With 3 channels alpha is left out and the bytes
// stay tightly packed, as the JPEG writer expects.
void Texture2D::TopDownBytes(std::vector<uint8_t>& out, int channels) const {
    out.resize(static_cast<size_t>(width_) * height_ * channels);
    size_t o = 0;
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < width_; ++x) {
            const Color32& p = pixels_[static_cast<size_t>(y) * width_ + x];
            out[o++] = p.r;
            out[o++] = p.g;
            out[o++] = p.b;
            if (channels == 4) out[o++] = p.a;
        }
    }
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    std::vector<uint8_t> rgb;
    TopDownBytes(rgb, 3);
    if (!stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 3, rgb.data(), std::clamp(quality, 1, 100)))
        out.clear();
    return out;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    std::vector<uint8_t> rgba;
    TopDownBytes(rgba, 4);
    // The last argument is the row stride in bytes, four per pixel with no padding.
    if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, rgba.data(), width_ * 4)) out.clear();
    return out;
}

} // namespace jv
