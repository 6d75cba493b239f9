/*
 * Keeps a string's layout, preferred sizes and glyph quads, and rebuilds each only when its inputs
 * have changed. Changes to text, font or settings raise version_, which the layout and the
 * measurements compare with the version they were made from. A new layout raises layoutStamp_,
 * which in turn makes the quads stale. Drawing pulls through this chain: PopulateQuads asks for
 * quads, and those ask for the layout.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UiSystem.h"

namespace jv {

JV_REGISTER_COMPONENT(Text);

Text::Text() : Graphic(Color(0.196f, 0.196f, 0.196f, 1.0f)), font_(Font::Builtin("LegacyRuntime.ttf")) {}

void Text::SetText(std::string_view t) {
    if (text_ == t) return;
    // Room to grow: a reading that gains a digit or a longer word keeps its buffer.
    if (t.size() > text_.capacity()) text_.reserve(std::max<size_t>(t.size() + t.size() / 2, 32));
    text_.assign(t);
    ++version_;
}

void Text::SetFont(Font* f) {
    if (font_.get() == f) return;
    font_ = f;
    ++version_;
}

TextSettings Text::Current() const {
    TextSettings s = settings_;
    s.font = font_.get();
    return s;
}

const TextGenerator& Text::cachedTextGenerator() {
    const Rect r = rectTransform()->rect();
    // The whole rectangle is compared, so a pivot change that only shifts its origin also triggers
    // a new layout.
    if (layoutVersion_ != version_ || r != layoutRect_) {
        layout_.Populate(text_, Current(), r);
        layoutVersion_ = version_;
        layoutRect_ = r;
        ++layoutStamp_;
    }
    return layout_;
}

float Text::preferredWidth() {
    if (prefWidthVersion_ != version_) {
        TextSettings m = Current();
        m.bestFit = false;
        m.horizontalOverflow = HorizontalWrapMode::Overflow;
        m.verticalOverflow = VerticalWrapMode::Overflow;
        // Measuring uses its own generator so that layout_, which callers hold by reference, stays
        // as drawn. Without wrapping the rectangle has no effect on the width, hence the empty
        // one.
        measure_.Populate(text_, m, Rect());
        prefWidth_ = measure_.textWidth();
        prefWidthVersion_ = version_;
    }
    return prefWidth_;
}

float Text::preferredHeight() {
    const float width = rectTransform()->rect().width;
    if (prefHeightVersion_ != version_ || width != prefHeightForWidth_) {
        TextSettings m = Current();
        m.bestFit = false;
        m.verticalOverflow = VerticalWrapMode::Overflow;
        measure_.Populate(text_, m, Rect(0.0f, 0.0f, width, 0.0f));
        prefHeight_ = measure_.textHeight();
        prefHeightVersion_ = version_;
        prefHeightForWidth_ = width;
    }
    return prefHeight_;
}

const std::vector<UiQuad>& Text::glyphQuads() {
    const TextGenerator& gen = cachedTextGenerator();
    GlyphAtlas& atlas = UiSystem::Get().atlas;
    const Color base = color();
    // Layout, atlas contents and base colour must all match, because the quads hold copies of data
    // from each.
    if (quadsLayoutStamp_ == layoutStamp_ && quadsAtlasGeneration_ == atlas.generation() && quadsColor_ == base)
        return quads_;
    // A full atlas starts over while we fill it; then the earlier glyphs of this text are asked again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint64_t generation = atlas.generation();
        quads_.clear();
        for (const TextGlyph& g : gen.glyphs()) {
            // Glyphs are requested at whole pixel sizes from 1 to 256 and scaled by k: size 300
            // uses the 256 entry enlarged by about 1.17.
            const int px = std::clamp(static_cast<int>(std::lrint(g.size)), 1, 256);
            const GlyphAtlas::Entry& e = atlas.Get(g.source.face, g.source.glyph, px);
            if (e.x1 <= e.x0 || e.y1 <= e.y0 || e.uvMax.x <= e.uvMin.x) continue;
            const float k = g.size / static_cast<float>(px);
            UiQuad q;
            // Atlas entries measure y downwards from the baseline while the element's y points up,
            // so y1 gives the bottom edge.
            q.min = {g.x + e.x0 * k, g.baseline - e.y1 * k};
            q.max = {g.x + e.x1 * k, g.baseline - e.y0 * k};
            q.uvMin = e.uvMin;
            q.uvMax = e.uvMax;
            q.color = g.tagged ? g.color : base;
            quads_.push_back(q);
        }
        if (generation == atlas.generation()) break;
    }
    quadsLayoutStamp_ = layoutStamp_;
    quadsAtlasGeneration_ = atlas.generation();
    quadsColor_ = base;
    return quads_;
}

void Text::PopulateQuads(std::vector<UiQuad>& out) {
    const auto& q = glyphQuads();
    out.insert(out.end(), q.begin(), q.end());
}

} // namespace jv
