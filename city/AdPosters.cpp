/*
 * Paints a fixed set of advertising posters in memory and turns each into a texture, so billboards
 * have pictures without a download. DrawDefaultPosters gives every poster a new Canvas, lets Paint
 * layer a background, shapes and text onto it, then copies the pixels into a texture. Nearly all
 * drawing goes through Canvas::Blend, which clips at the edges; only the gradient writes pixels
 * directly, and it must come first because it overwrites the whole canvas. Row 0 is the bottom of
 * the poster throughout, so larger y is higher.
 */
#include "city/AdPosters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/Format.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Font.h"

namespace jv::billboard {

namespace {

struct Canvas {
    std::vector<Color> px = std::vector<Color>(static_cast<size_t>(kPosterWidth) * kPosterHeight);
    // Unchecked: callers must keep x and y inside the poster, as Blend does by testing first.
    Color& at(int x, int y) { return px[static_cast<size_t>(y) * kPosterWidth + x]; }
    // Mixes c over the pixel by a alone; c's own alpha is ignored and the result stays opaque.
    // Dropping out-of-range pixels here is what lets shapes and text run past the edges.
    void Blend(int x, int y, Color c, float a) {
        if (x < 0 || y < 0 || x >= kPosterWidth || y >= kPosterHeight || a <= 0.0f) return;
        Color& d = at(x, y);
        a = std::min(a, 1.0f);
        d = Color(d.r + (c.r - d.r) * a, d.g + (c.g - d.g) * a, d.b + (c.b - d.b) * a, 1.0f);
    }
};

Color Mix(Color a, Color b, float t) { return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f); }

// Vertical gradient, bottom to top.
void Gradient(Canvas& c, Color bottom, Color top) {
    for (int y = 0; y < kPosterHeight; ++y) {
        // Dividing by height - 1 makes the last row exactly the top colour.
        Color row = Mix(bottom, top, static_cast<float>(y) / static_cast<float>(kPosterHeight - 1));
        for (int x = 0; x < kPosterWidth; ++x) c.at(x, y) = row;
    }
}

// A soft-edged disc, or a ring when width > 0.
void Disc(Canvas& c, float cx, float cy, float r, Color col, float ringWidth = 0.0f) {
    // The box is 2 pixels wider than the radius on each side, so the soft edge isn't cut off.
    for (int y = static_cast<int>(cy - r - 2); y <= static_cast<int>(cy + r + 2); ++y)
        for (int x = static_cast<int>(cx - r - 2); x <= static_cast<int>(cx + r + 2); ++x) {
            float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            // Coverage falls from 1 to 0 over one pixel around the edge: with r = 34, a distance
            // of 33.5 gives 1, 34 gives 0.5 and 34.5 gives 0.
            float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            // The same ramp reversed cuts out the middle. For r = 70 and width 8 the inner edge
            // lies at 62, where coverage is 0.5.
            if (ringWidth > 0.0f) a = std::min(a, std::clamp(d - (r - ringWidth) + 0.5f, 0.0f, 1.0f));
            c.Blend(x, y, col, a);
        }
}

// Diagonal bands across the whole poster.
void Stripes(Canvas& c, float period, float width, Color col, float slope) {
    for (int y = 0; y < kPosterHeight; ++y)
        for (int x = 0; x < kPosterWidth; ++x) {
            // With slope 0 the bands are vertical; with 0.7 they shift 7 pixels left for every 10
            // rows up. The period must not be zero.
            float u = std::fmod(static_cast<float>(x) + slope * static_cast<float>(y), period);
            // fmod keeps the sign of its first operand, so a negative slope would otherwise give
            // negative u and fill whole areas as if they were bands.
            if (u < 0.0f) u += period;
            if (u < width) c.Blend(x, y, col, 0.55f);
        }
}

// x1 and y1 are exclusive: y from 0 to 26 fills rows 0 to 25.
void Rect(Canvas& c, int x0, int y0, int x1, int y1, Color col, float a = 1.0f) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) c.Blend(x, y, col, a);
}

// One line of text centred on (cx, baseline) at px pixels per em, with a dark offset shadow.
void Slogan(Canvas& c, const std::string& text, float cx, int baseline, int px, Color col) {
    // Works in two passes: the first resolves the glyphs and adds up their advances, since the
    // full width is needed for centring; the second draws. Without the font the poster simply has
    // no text.
    Font* font = Font::Builtin("LegacyRuntime.ttf");
    if (!font) return;
    struct G {
        GlyphSource src;
        float x;
    };
    std::vector<G> glyphs;
    float pen = 0.0f;
    for (size_t pos = 0; pos < text.size();) {
        // DecodeUtf8 moves pos past the character it reads, which is why the loop header has no
        // increment.
        char32_t cp = DecodeUtf8(text, pos);
        GlyphSource g = font->Resolve(cp, FontStyle::Bold);
        // One character without a face drops the whole line, as nothing has been drawn yet.
        if (!g.face) return;
        glyphs.push_back({g, pen});
        pen += g.face->AdvanceEm(g.glyph) * static_cast<float>(px);
    }
    const int left = static_cast<int>(cx - pen * 0.5f);
    std::vector<uint8_t> bmp;
    for (const G& g : glyphs) {
        int x0, y0, x1, y1;
        g.src.face->GlyphBox(g.src.glyph, px, x0, y0, x1, y1);
        const int w = x1 - x0, h = y1 - y0;
        // Glyphs with an empty box, such as a space, have no pixels; their advance is already in
        // the later glyphs' x.
        if (w <= 0 || h <= 0) continue;
        bmp.assign(static_cast<size_t>(w) * h, 0);
        g.src.face->Rasterise(g.src.glyph, px, bmp.data(), w, h, w);
        const int gx = left + static_cast<int>(g.x) + x0;
        // Shadow first, 3 pixels right and down at 60% strength, then the ink over it.
        for (int shadow = 1; shadow >= 0; --shadow) {
            const Color ink = shadow ? Color(0.05f, 0.05f, 0.08f, 1.0f) : col;
            const int off = shadow ? 3 : 0;
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    // Bitmap rows run down from the glyph's top; our rows run up.
                    const int y = baseline - (y0 + yy) - off;
                    // Rows above the baseline have negative y0 + yy: with baseline 70 and y0 =
                    // -20, the top row lands at y = 90 and its shadow at 87.
                    c.Blend(gx + xx + off, y, ink, bmp[static_cast<size_t>(yy) * w + xx] / 255.0f * (shadow ? 0.6f : 1.0f));
                }
        }
    }
}

// Each poster: background, shapes, slogan and a small strap line.
void Paint(Canvas& c, int k) {
    // Later calls cover earlier ones, so the order within a case matters. Every k outside 0 to 6
    // gets the default poster.
    const float W = kPosterWidth, H = kPosterHeight;
    switch (k) {
    case 0: // fruit juice at sunrise
        Gradient(c, {0.98f, 0.42f, 0.08f, 1}, {1.0f, 0.86f, 0.25f, 1});
        Disc(c, W * 0.78f, H * 0.62f, 52, {1.0f, 0.97f, 0.7f, 1});
        Stripes(c, 46, 10, {1.0f, 0.7f, 0.2f, 1}, 0.0f);
        Slogan(c, "SUCCO SOLARE", W * 0.4f, 70, 38, Color::white());
        Slogan(c, "spremuto stamattina", W * 0.42f, 34, 20, {0.35f, 0.12f, 0.02f, 1});
        break;
    case 1: // an airline of its own
        Gradient(c, {0.05f, 0.32f, 0.72f, 1}, {0.55f, 0.82f, 1.0f, 1});
        Disc(c, W * 0.2f, H * 0.7f, 34, {1, 1, 1, 1});
        Disc(c, W * 0.28f, H * 0.72f, 26, {1, 1, 1, 1});
        Rect(c, 0, 0, kPosterWidth, 26, {0.02f, 0.15f, 0.4f, 1});
        Slogan(c, "VOLA CON NUBIA", W * 0.55f, 100, 40, Color::white());
        Slogan(c, "ogni giorno, ovunque", W * 0.55f, 62, 20, {0.9f, 0.95f, 1, 1});
        break;
    case 2: // ice cream
        Gradient(c, {0.55f, 0.92f, 0.8f, 1}, {0.85f, 1.0f, 0.95f, 1});
        for (int i = 0; i < 7; ++i) Disc(c, 30.0f + i * 55.0f, H * 0.78f + (i % 2) * 18.0f, 16, {1, 1, 1, 1});
        // The centre lies below the poster, so only a dome reaching up to about y = 70 shows.
        Disc(c, W * 0.5f, -40, 110, {0.98f, 0.55f, 0.7f, 1});
        Slogan(c, "GELATO POLARE", W * 0.5f, 110, 42, {0.1f, 0.35f, 0.45f, 1});
        Slogan(c, "freddo come piace a te", W * 0.5f, 30, 20, Color::white());
        break;
    case 3: // running shoes
        Gradient(c, {0.04f, 0.08f, 0.25f, 1}, {0.1f, 0.2f, 0.5f, 1});
        Stripes(c, 60, 18, {0.2f, 0.95f, 0.45f, 1}, 0.7f);
        // Darkens the stripes behind both lines of text, whose baselines are 100 and 60, to keep
        // them readable.
        Rect(c, 0, 46, kPosterWidth, 128, {0.04f, 0.08f, 0.25f, 1}, 0.85f);
        Slogan(c, "CORRI LIBERO", W * 0.5f, 100, 46, {0.3f, 1.0f, 0.55f, 1});
        Slogan(c, "scarpe Passolungo", W * 0.5f, 60, 20, Color::white());
        break;
    case 4: // theatre
        Gradient(c, {0.2f, 0.05f, 0.35f, 1}, {0.5f, 0.2f, 0.7f, 1});
        Disc(c, W * 0.82f, H * 0.7f, 40, {0.98f, 0.95f, 0.75f, 1});
        // Nearly the background's colour and slightly offset, this disc covers part of the one
        // before and leaves a crescent.
        Disc(c, W * 0.82f + 16, H * 0.7f + 10, 36, {0.32f, 0.1f, 0.5f, 1});
        Rect(c, 0, 0, kPosterWidth, 14, {0.95f, 0.75f, 0.2f, 1});
        Slogan(c, "TEATRO LUNA", W * 0.42f, 110, 44, {0.98f, 0.85f, 0.35f, 1});
        Slogan(c, "stasera in scena", W * 0.42f, 70, 22, Color::white());
        break;
    case 5: // bakery
        Gradient(c, {0.55f, 0.32f, 0.15f, 1}, {0.95f, 0.78f, 0.5f, 1});
        for (int i = 0; i < 12; ++i) Disc(c, 20.0f + i * 32.0f, 22.0f + (i % 3) * 8.0f, 7, {1.0f, 0.92f, 0.6f, 1});
        Disc(c, W * 0.5f, H * 0.62f, 70, {1, 1, 1, 1}, 8);
        Slogan(c, "PANE & SORRISI", W * 0.5f, 132, 36, {0.35f, 0.15f, 0.05f, 1});
        Slogan(c, "forno di quartiere", W * 0.5f, 70, 20, Color::white());
        break;
    case 6: // night radio
        Gradient(c, {0.05f, 0.02f, 0.08f, 1}, {0.6f, 0.05f, 0.45f, 1});
        for (int i = 0; i < 16; ++i) {
            // Bar heights run from 20 to under 80: i = 0 gives 20, i = 2 gives 20 + 58 = 78. Each
            // bar is 14 wide on a pitch of 23, leaving gaps of 9.
            const int h = 20 + static_cast<int>(60.0f * std::fabs(std::sin(i * 0.9f)));
            Rect(c, 14 + i * 23, 18, 28 + i * 23, 18 + h, {0.2f, 0.9f, 1.0f, 1}, 0.8f);
        }
        Slogan(c, "RADIO NOTTURNA", W * 0.5f, 150, 38, Color::white());
        Slogan(c, "musica fino all'alba", W * 0.5f, 118, 20, {1.0f, 0.7f, 0.95f, 1});
        break;
    default: // green market
        Gradient(c, {0.12f, 0.45f, 0.15f, 1}, {0.55f, 0.85f, 0.35f, 1});
        Disc(c, W * 0.15f, H * 0.5f, 48, {1.0f, 0.95f, 0.4f, 1}, 10);
        Disc(c, W * 0.85f, H * 0.5f, 48, {1.0f, 0.5f, 0.3f, 1}, 10);
        Slogan(c, "MERCATO VERDE", W * 0.5f, 120, 36, Color::white());
        Slogan(c, "frutta di stagione", W * 0.5f, 84, 20, {0.1f, 0.25f, 0.05f, 1});
        break;
    }
}

} // namespace

// Each call creates a new set of textures, in poster order; nothing is cached here.
std::vector<Texture2D*> DrawDefaultPosters() {
    std::vector<Texture2D*> out;
    for (int k = 0; k < kPosterCount; ++k) {
        Canvas c;
        Paint(c, k);
        Texture2D* t = Texture2D::Create(kPosterWidth, kPosterHeight, TextureFormat::RGBA32, true);
        t->SetName(Format("Poster_{0}", k));
        // Clamping keeps filtering at a border from picking up colour from the opposite edge.
        t->SetWrapMode(TextureWrapMode::Clamp);
        t->SetPixels(c.px);
        t->Apply();
        out.push_back(t);
    }
    return out;
}

} // namespace jv::billboard
