#pragma once
// Fonts. A FontFace is one TrueType file, loaded once per process and never changed (its glyph look-ups are
// remembered, which changes nothing observable). A Font is the engine asset text elements name: four
// styles of a primary family with a second family behind it for the characters the first one lacks.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/ui/UiTypes.h"

namespace jv {

class FontFace {
public:
    // The face of a file, loaded on first use; null (with one warning) when the file cannot be read.
    static const FontFace* Load(const std::string& path);
    ~FontFace();

    const std::string& path() const { return path_; }
    uint32_t id() const { return id_; }
    // Glyph index of a code point, 0 when the face lacks it.
    int FindGlyph(char32_t cp) const;
    // Horizontal advance in em units.
    float AdvanceEm(int glyph) const;
    // Font-wide vertical metrics in em units (descent positive, below the baseline).
    float ascentEm() const { return ascentEm_; }
    float descentEm() const { return descentEm_; }
    float lineGapEm() const { return lineGapEm_; }
    float lineHeightEm() const { return ascentEm_ + descentEm_ + lineGapEm_; }

    // Bitmap box of a glyph rasterised at `px` pixels per em: x right, y down from the baseline.
    void GlyphBox(int glyph, int px, int& x0, int& y0, int& x1, int& y1) const;
    // Draws the glyph into an 8-bit coverage bitmap of w x h with the given row stride.
    void Rasterise(int glyph, int px, uint8_t* dst, int w, int h, int stride) const;

private:
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    uint32_t id_ = 0;
    float ascentEm_ = 0.0f;
    float descentEm_ = 0.0f;
    float lineGapEm_ = 0.0f;
};

// Where a character is drawn from: a face and its glyph (glyph 0 is the face's box for a missing character;
// face null only when no font file could be read at all).
struct GlyphSource {
    const FontFace* face = nullptr;
    int glyph = 0;
};

class Font final : public Object {
public:
    // The built-in font: "LegacyRuntime.ttf" and "Arial.ttf" are both Liberation Sans, falling back to
    // DejaVu Sans. One asset per name per engine. Other names give null and a warning.
    static Font* Builtin(std::string_view name);
    // A font from explicit files (index by FontStyle); missing entries fall back to the regular face.
    // symbols: a third face, of one style, for the signs and emoji both families lack (may be empty).
    Font(std::string name, std::array<std::string, 4> primary, std::array<std::string, 4> fallback,
         const std::string& symbols = "");

    GlyphSource Resolve(char32_t cp, FontStyle style) const;
    // Metrics of the line: from the primary regular face (or whatever face loaded).
    const FontFace* metricsFace() const { return metrics_; }

private:
    std::array<const FontFace*, 4> primary_{};
    std::array<const FontFace*, 4> fallback_{};
    const FontFace* symbols_ = nullptr;
    const FontFace* metrics_ = nullptr;
};

// Glyph coverage rasterised on demand into one 8-bit bitmap the renderer uploads. `version` rises whenever
// pixels change; `generation` rises when earlier glyph positions become invalid (the bitmap grew or was
// cleared), so laid-out text must ask again.
class GlyphAtlas {
public:
    struct Entry {
        Vector2 uvMin, uvMax;      // normalised, v up
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box at `px`, y down from the baseline
        int px = 0;
    };
    explicit GlyphAtlas(int width = 1024, int height = 512, int maxHeight = 4096);

    const Entry& Get(const FontFace* face, int glyph, int px);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint64_t version() const { return version_; }
    uint64_t generation() const { return generation_; }
    size_t glyphCount() const;

private:
    struct Slot {
        int x, y, w, h;
        Entry entry;
    };
    bool Place(int w, int h, int& x, int& y);
    void Reset(int newHeight);
    int width_, height_, maxHeight_;
    std::vector<uint8_t> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    uint64_t version_ = 1, generation_ = 1;
    struct Map;
    std::shared_ptr<Map> map_;
};

} // namespace jv
