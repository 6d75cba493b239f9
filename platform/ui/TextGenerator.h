#pragma once
// Text layout: rich-text parsing, line breaking, alignment, truncation and best-fit sizing. Produces the
// laid-out lines (top and height, for pointer tests) and the glyphs with their pen positions (for drawing).
// Coordinates are the element's own space: canvas units, y up, the pivot at the origin.
// A generator keeps its buffers between runs, so laying out again allocates only when a text grows.
#include <string_view>
#include <vector>

#include "platform/math/Rect.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiTypes.h"

namespace jv {

struct TextSettings {
    const Font* font = nullptr;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;

    bool operator==(const TextSettings&) const = default;
};

struct TextLineInfo {
    int startCharIdx = 0; // byte offset of the line's first character in the source text
    float topY = 0.0f;    // top edge of the line
    float height = 0.0f;  // line height, spacing included; the next line starts at topY - height
    float width = 0.0f;   // advance of the line without trailing blanks
};

struct TextGlyph {
    GlyphSource source;
    float size = 0.0f;     // em size in canvas units
    float x = 0.0f;        // pen position on the baseline
    float baseline = 0.0f;
    Color color;           // from a colour tag when `tagged`
    bool tagged = false;
};

class TextGenerator {
public:
    // Lays out `text` in `rect`. With best fit on, the largest size between minSize and maxSize whose lines
    // fit the rectangle is used (minSize when none fits).
    void Populate(std::string_view text, const TextSettings& settings, const Rect& rect);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    // The lines shown (after vertical truncation).
    const std::vector<TextLineInfo>& lines() const { return lines_; }
    // The glyphs shown, spaces and invisible characters left out.
    const std::vector<TextGlyph>& glyphs() const { return glyphs_; }
    int fontSizeUsedForBestFit() const { return fontSizeUsed_; }
    // Widest line and total height of all lines, truncated ones included.
    float textWidth() const { return textWidth_; }
    float textHeight() const { return textHeight_; }

private:
    struct Ch {
        char32_t cp;
        int src;
        float size;
        FontStyle style;
        Color color;
        bool tagged;
        GlyphSource source;
        float advance;
        float x;
        bool drawn;
    };
    struct Range {
        int start, end; // [start, end) of chars_, a closing line break not included
    };
    void Parse(std::string_view text, const TextSettings& s, float sizeScale);
    void Break(bool wrap, float maxWidth);
    void Measure(const TextSettings& s);
    bool Fits(const TextSettings& s, const Rect& rect) const;
    void Place(const TextSettings& s, const Rect& rect);

    std::vector<Ch> chars_;
    std::vector<float> sizeStack_;
    std::vector<Color> colorStack_;
    std::vector<Range> ranges_;
    std::vector<TextLineInfo> all_;
    std::vector<float> ascents_;
    std::vector<TextLineInfo> lines_;
    std::vector<TextGlyph> glyphs_;
    int fontSizeUsed_ = 0;
    float textWidth_ = 0.0f;
    float textHeight_ = 0.0f;
};

} // namespace jv
