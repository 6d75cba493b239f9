/*
 * Lays out a string as positioned glyphs and lines inside a rectangle. Populate() drives the
 * stages in a fixed order: Parse() turns text and tags into characters with sizes and advances,
 * Break() splits them into ranges, Measure() sizes each line, and Place() aligns the lines and
 * emits glyphs. The stages pass data through member vectors that each run overwrites, so none can
 * be run alone or out of order. With best fit, the first three repeat for several sizes before the
 * final placement.
 */
#include "platform/ui/TextGenerator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/text/Utf8.h"

namespace jv {

namespace {

// Tolerance for float rounding in fit tests: a line of 100.005 still fits a width of 100.
constexpr float kFitSlack = 0.01f;

// These characters get no advance and are not drawn, but stay in the character list. Newline and
// tab are left out because they affect the layout.
bool ZeroWidth(char32_t cp) {
    return (cp < 0x20 && cp != '\n' && cp != '\t') || cp == 0x200B || cp == 0x200C || cp == 0x200D ||
           cp == 0x2060 || cp == 0xFEFF || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

bool BreakSpace(char32_t cp) { return cp == ' ' || cp == '\t'; }

struct NamedColor {
    std::string_view name;
    Color color;
};
constexpr NamedColor kNamedColors[] = {
    {"aqua", {0, 1, 1}},          {"black", {0, 0, 0}},         {"blue", {0, 0, 1}},
    {"brown", {0.647f, 0.165f, 0.165f}}, {"cyan", {0, 1, 1}},  {"darkblue", {0, 0, 0.627f}},
    {"fuchsia", {1, 0, 1}},       {"green", {0, 0.502f, 0}},    {"grey", {0.502f, 0.502f, 0.502f}},
    {"gray", {0.502f, 0.502f, 0.502f}}, {"lightblue", {0.678f, 0.847f, 0.902f}}, {"lime", {0, 1, 0}},
    {"magenta", {1, 0, 1}},       {"maroon", {0.502f, 0, 0}},   {"navy", {0, 0, 0.502f}},
    {"olive", {0.502f, 0.502f, 0}}, {"orange", {1, 0.647f, 0}}, {"purple", {0.502f, 0, 0.502f}},
    {"red", {1, 0, 0}},           {"silver", {0.753f, 0.753f, 0.753f}}, {"teal", {0, 0.502f, 0.502f}},
    {"white", {1, 1, 1}},         {"yellow", {1, 1, 0}},
};

// Accepts a name or a # value, optionally in matching quotes. Names must match exactly in lower
// case, and a # value needs six or eight digits.
std::optional<Color> ParseTagColor(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        if (v.size() != 7 && v.size() != 9) return std::nullopt;
        return Color::FromHex(v);
    }
    for (const auto& n : kNamedColors)
        if (n.name == v) return n.color;
    return std::nullopt;
}

// Tag state while parsing. Closing tags without an open one are shown as plain text.
struct TagState {
    int bold = 0;
    int italic = 0;
    int underline = 0; // taken, not drawn: no line is ruled under the glyphs
    std::vector<float>* sizes;
    std::vector<Color>* colors;
};

// Consumes a tag at text[i] == '<' and updates the state; false when it is not one we know.
bool ApplyTag(std::string_view text, size_t& i, TagState& st, float sizeScale) {
    size_t close = text.find('>', i + 1);
    if (close == std::string_view::npos || close - i > 40) return false;
    std::string_view t = text.substr(i + 1, close - i - 1);
    // Only this helper moves i, so after a false return the caller decodes the '<' as an ordinary
    // character. Each kind of tag keeps its own count or stack, so differently nested closing tags
    // such as <b><i></b></i> are accepted.
    auto accept = [&] { i = close + 1; return true; };
    if (t == "b") { ++st.bold; return accept(); }
    if (t == "i") { ++st.italic; return accept(); }
    if (t == "u") { ++st.underline; return accept(); }
    if (t == "/u") { if (st.underline == 0) return false; --st.underline; return accept(); }
    if (t == "/b") { if (st.bold == 0) return false; --st.bold; return accept(); }
    if (t == "/i") { if (st.italic == 0) return false; --st.italic; return accept(); }
    if (t == "/size") { if (st.sizes->empty()) return false; st.sizes->pop_back(); return accept(); }
    if (t == "/color") { if (st.colors->empty()) return false; st.colors->pop_back(); return accept(); }
    if (t.starts_with("size=")) {
        std::string_view v = t.substr(5);
        float size = 0.0f;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
        // The whole value must be a number above 0 and at most 1000, so "12px" is refused; the
        // negated comparison also rejects NaN.
        if (ec != std::errc() || p != v.data() + v.size() || !(size > 0.0f) || size > 1000.0f) return false;
        // Tagged sizes follow best fit: with fontSize 20 tried at 10 the scale is 0.5, and size=40
        // becomes 20.
        st.sizes->push_back(size * sizeScale);
        return accept();
    }
    if (t.starts_with("color=")) {
        auto c = ParseTagColor(t.substr(6));
        if (!c) return false;
        st.colors->push_back(*c);
        return accept();
    }
    return false;
}

float AscentEm(const Font* f) { return f && f->metricsFace() ? f->metricsFace()->ascentEm() : 0.9f; }
float LineHeightEm(const Font* f) { return f && f->metricsFace() ? f->metricsFace()->lineHeightEm() : 1.15f; }

} // namespace

void TextGenerator::Parse(std::string_view text, const TextSettings& s, float sizeScale) {
    chars_.clear();
    std::vector<float>& sizes = sizeStack_;
    std::vector<Color>& colors = colorStack_;
    sizes.clear();
    colors.clear();
    TagState st{0, 0, 0, &sizes, &colors};
    const float baseSize = static_cast<float>(s.fontSize) * sizeScale;
    const int baseStyle = static_cast<int>(s.fontStyle);
    size_t i = 0;
    while (i < text.size()) {
        if (s.richText && text[i] == '<' && ApplyTag(text, i, st, sizeScale)) continue;
        // Byte offset in the original string, tags included, taken before decoding advances i.
        const int src = static_cast<int>(i);
        char32_t cp = DecodeUtf8(text, i);
        // Dropping the carriage return makes a CR LF pair count as one line break.
        if (cp == '\r') continue;
        Ch c{};
        c.cp = cp;
        c.src = src;
        c.size = sizes.empty() ? baseSize : sizes.back();
        // Bit 1 is bold and bit 2 italic, so tags add to the element's base style and cannot
        // remove it.
        c.style = static_cast<FontStyle>(baseStyle | (st.bold ? 1 : 0) | (st.italic ? 2 : 0));
        c.tagged = !colors.empty();
        if (c.tagged) c.color = colors.back();
        if (cp == '\n' || ZeroWidth(cp)) {
            c.advance = 0.0f;
        } else {
            // A tab is measured as a single space; there are no tab stops.
            const char32_t shape = cp == '\t' ? U' ' : cp;
            c.source = s.font ? s.font->Resolve(shape, c.style) : GlyphSource{};
            // With no font file at all a character still takes half an em, so layout never collapses.
            c.advance = c.source.face ? c.source.face->AdvanceEm(c.source.glyph) * c.size : 0.5f * c.size;
            c.drawn = !BreakSpace(cp) && c.source.face;
        }
        chars_.push_back(c);
    }
}

// Greedy line breaking into half-open ranges. The newline itself belongs to no range, and text
// ending in one yields a final empty line.
void TextGenerator::Break(bool wrap, float maxWidth) {
    ranges_.clear();
    const int n = static_cast<int>(chars_.size());
    if (n == 0) return;
    int lineStart = 0, lastSpace = -1;
    float pen = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Ch& c = chars_[i];
        if (c.cp == '\n') {
            ranges_.push_back({lineStart, i});
            lineStart = i + 1;
            pen = 0.0f;
            lastSpace = -1;
            continue;
        }
        // Blanks never cause a break, so trailing ones may hang past the edge.
        if (BreakSpace(c.cp)) {
            pen += c.advance;
            lastSpace = i;
            continue;
        }
        // Requiring i > lineStart leaves at least one character on a line, however narrow the
        // rectangle. With characters 10 wide and a width of 50, "abc def" overflows at 'e': the
        // first line becomes "abc " and 'd' moves down, restarting pen at 10.
        if (wrap && i > lineStart && c.advance > 0.0f && pen + c.advance > maxWidth + kFitSlack) {
            if (lastSpace >= lineStart) {
                // Break after the last blank; the word so far moves down.
                ranges_.push_back({lineStart, lastSpace + 1});
                lineStart = lastSpace + 1;
                pen = 0.0f;
                for (int k = lineStart; k < i; ++k) pen += chars_[k].advance;
            } else {
                // A word wider than the line is cut where it overflows.
                ranges_.push_back({lineStart, i});
                lineStart = i;
                pen = 0.0f;
            }
            lastSpace = -1;
        }
        pen += c.advance;
    }
    ranges_.push_back({lineStart, n});
}

void TextGenerator::Measure(const TextSettings& s) {
    all_.clear();
    ascents_.clear();
    textWidth_ = textHeight_ = 0.0f;
    const float lineEm = LineHeightEm(s.font), ascentEm = AscentEm(s.font);
    const int n = static_cast<int>(chars_.size());
    for (const Range& r : ranges_) {
        float x = 0.0f, width = 0.0f, maxSize = 0.0f;
        for (int k = r.start; k < r.end; ++k) {
            Ch& c = chars_[k];
            c.x = x;
            x += c.advance;
            // Width ends at the last non-blank character, so trailing blanks do not shift centred
            // or right-aligned lines.
            if (!BreakSpace(c.cp)) width = x;
            maxSize = std::max(maxSize, c.size);
        }
        // The line's own break counts towards its height, which gives an otherwise empty line a
        // size.
        if (r.end < n && chars_[r.end].cp == '\n') maxSize = std::max(maxSize, chars_[r.end].size);
        // An empty last line takes the size of the break before it.
        if (maxSize <= 0.0f && r.start > 0) maxSize = chars_[r.start - 1].size;
        TextLineInfo li;
        li.startCharIdx = r.start < n ? chars_[r.start].src : (n > 0 ? chars_[n - 1].src + 1 : 0);
        li.height = lineEm * maxSize * s.lineSpacing;
        li.width = width;
        all_.push_back(li);
        ascents_.push_back(ascentEm * maxSize);
        textWidth_ = std::max(textWidth_, width);
        textHeight_ += li.height;
    }
}

bool TextGenerator::Fits(const TextSettings& s, const Rect& rect) const {
    if (textHeight_ > rect.height + kFitSlack) return false;
    // When wrapping, width is not tested because Break() has already cut the lines to it.
    return s.horizontalOverflow == HorizontalWrapMode::Wrap || textWidth_ <= rect.width + kFitSlack;
}

void TextGenerator::Place(const TextSettings& s, const Rect& rect) {
    lines_.clear();
    glyphs_.clear();
    size_t visible = all_.size();
    float blockHeight = textHeight_;
    if (s.verticalOverflow == VerticalWrapMode::Truncate) {
        float h = 0.0f;
        visible = 0;
        while (visible < all_.size() && h + all_[visible].height <= rect.height + kFitSlack) h += all_[visible++].height;
        blockHeight = h;
    }
    const int a = static_cast<int>(s.alignment);
    // The anchor value encodes a 3 by 3 grid, so 5 means row 1 (middle), column 2 (right).
    const int row = a / 3, col = a % 3;
    // y points up, so top is the block's upper edge: a block of 40 centred in a rectangle from -50
    // to 50 starts at 20.
    float top = row == 0 ? rect.yMax() : row == 1 ? rect.y + (rect.height + blockHeight) * 0.5f : rect.y + blockHeight;
    for (size_t l = 0; l < visible; ++l) {
        TextLineInfo li = all_[l];
        li.topY = top;
        const float left = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - li.width) * 0.5f : rect.xMax() - li.width;
        const float baseline = top - ascents_[l];
        for (int k = ranges_[l].start; k < ranges_[l].end; ++k) {
            const Ch& c = chars_[k];
            if (!c.drawn) continue;
            glyphs_.push_back({c.source, c.size, left + c.x, baseline, c.color, c.tagged});
        }
        lines_.push_back(li);
        top -= li.height;
    }
}

void TextGenerator::Populate(std::string_view text, const TextSettings& s, const Rect& rect) {
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    // At least 1, so the scale never divides by zero.
    const float base = static_cast<float>(std::max(1, s.fontSize));
    auto run = [&](int size) {
        Parse(text, s, static_cast<float>(size) / base);
        Break(wrap, rect.width);
        Measure(s);
    };
    int size = s.fontSize;
    if (s.bestFit) {
        // If minSize exceeds maxSize, both bounds collapse to maxSize, or to 1 if that is lower.
        int lo = std::max(1, std::min(s.minSize, s.maxSize)), hi = std::max(lo, s.maxSize);
        // Largest size that fits; the lines only grow with the size.
        while (lo < hi) {
            // Rounding up is needed for the search to end: with 10 and 11 left, rounding down
            // would try 10 again and leave lo unchanged.
            const int mid = (lo + hi + 1) / 2;
            run(mid);
            if (Fits(s, rect)) lo = mid;
            else hi = mid - 1;
        }
        // The lower bound is used even when the text does not fit at that size.
        size = lo;
    }
    TextSettings used = s;
    used.fontSize = size;
    // The last size tried may differ from the chosen one, so the stages run again before Place()
    // reads their results.
    run(size);
    fontSizeUsed_ = size;
    Place(used, rect);
}

} // namespace jv
