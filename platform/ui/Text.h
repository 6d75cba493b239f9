#pragma once
// A text element: a string (with optional rich-text tags) laid out in the element's rectangle in a font.
// Layout runs lazily and only again when the text, a setting or the rectangle's size changes.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextGenerator.h"

namespace jv {

class Text final : public Graphic {
    JV_COMPONENT(Text)
public:
    Text();

    const std::string& text() const { return text_; }
    void SetText(std::string_view t);
    // The built-in font unless set otherwise.
    Font* font() const { return font_.get(); }
    void SetFont(Font* f);
    int fontSize() const { return settings_.fontSize; }
    void SetFontSize(int s) { Set(settings_.fontSize, s); }
    FontStyle fontStyle() const { return settings_.fontStyle; }
    void SetFontStyle(FontStyle s) { Set(settings_.fontStyle, s); }
    TextAnchor alignment() const { return settings_.alignment; }
    void SetAlignment(TextAnchor a) { Set(settings_.alignment, a); }
    bool supportRichText() const { return settings_.richText; }
    void SetSupportRichText(bool v) { Set(settings_.richText, v); }
    HorizontalWrapMode horizontalOverflow() const { return settings_.horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode m) { Set(settings_.horizontalOverflow, m); }
    VerticalWrapMode verticalOverflow() const { return settings_.verticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode m) { Set(settings_.verticalOverflow, m); }
    float lineSpacing() const { return settings_.lineSpacing; }
    void SetLineSpacing(float v) { Set(settings_.lineSpacing, v); }
    bool resizeTextForBestFit() const { return settings_.bestFit; }
    void SetResizeTextForBestFit(bool v) { Set(settings_.bestFit, v); }
    int resizeTextMinSize() const { return settings_.minSize; }
    void SetResizeTextMinSize(int v) { Set(settings_.minSize, v); }
    int resizeTextMaxSize() const { return settings_.maxSize; }
    void SetResizeTextMaxSize(int v) { Set(settings_.maxSize, v); }

    // Width of the text on one line per line break, at fontSize (no wrapping, no best fit).
    float preferredWidth();
    // Height of the text wrapped at the rectangle's width (when wrapping), at fontSize, all lines.
    float preferredHeight();
    // The layout as drawn: lines (top, height), glyphs and the best-fit size chosen.
    const TextGenerator& cachedTextGenerator();

    // Glyph quads in the element's space, texture coordinates in the engine's glyph atlas (UiSystem).
    const std::vector<UiQuad>& glyphQuads();

protected:
    void PopulateQuads(std::vector<UiQuad>& out) override;

private:
    template <class T> void Set(T& field, T v) {
        if (field == v) return;
        field = v;
        ++version_;
    }
    TextSettings Current() const;

    std::string text_;
    Ref<Font> font_;
    TextSettings settings_;
    uint64_t version_ = 1;

    TextGenerator layout_;
    uint64_t layoutVersion_ = 0;
    Rect layoutRect_;

    TextGenerator measure_;
    uint64_t prefWidthVersion_ = 0, prefHeightVersion_ = 0;
    float prefWidth_ = 0.0f, prefHeight_ = 0.0f, prefHeightForWidth_ = -1.0f;

    std::vector<UiQuad> quads_;
    uint64_t quadsLayoutStamp_ = 0, quadsAtlasGeneration_ = 0;
    Color quadsColor_;
    uint64_t layoutStamp_ = 0; // rises with every new layout
};

} // namespace jv
