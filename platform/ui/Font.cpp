/*
 * Loads TrueType files, chooses a face for each character and packs rasterised glyphs into one
 * shared bitmap. Font::Resolve turns a character into a face and glyph index, and GlyphAtlas::Get
 * turns those and a pixel size into a box and texture coordinates, rasterising on first request.
 * Faces live in a process-wide cache, so fonts hold plain pointers to them. Atlas coordinates hold
 * only for one generation, after which they must be requested again.
 */
#include "platform/ui/Font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

#include "platform/scene/Engine.h"
#include "platform/text/Log.h"
#include "platform/ui/UiSystem.h"

namespace jv {

struct FontFace::Impl {
    // info keeps a pointer into these bytes, so they must stay unchanged and in place for as long
    // as the face is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float emScale = 0.0f; // em units per font unit
    std::array<int, 128> ascii{};
    // Both maps are filled by const look-ups and take no lock, so a face must not be queried from
    // two threads at once.
    mutable std::unordered_map<char32_t, int> glyphs;
    mutable std::unordered_map<int, float> advances;
};

// Defined here because unique_ptr needs the complete Impl to destroy it.
FontFace::~FontFace() = default;

const FontFace* FontFace::Load(const std::string& path) {
    // Immutable once loaded, so one copy serves every engine of the process.
    static std::map<std::string, std::unique_ptr<FontFace>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    static uint32_t nextId = 1;

    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<FontFace> face(new FontFace());
    face->impl_ = std::make_unique<Impl>();
    Impl& im = *face->impl_;
    // One bulk read: a font file is some hundred kilobytes, too many for a character-wise copy in a debug build.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg gives the file size before the seek back to the
    // start.
    if (in) {
        const std::streamoff size = in.tellg();
        if (size > 0) {
            im.data.resize(static_cast<size_t>(size));
            in.seekg(0);
            if (!in.read(reinterpret_cast<char*>(im.data.data()), size)) im.data.clear();
        }
    }
    int offset = im.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(im.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&im.info, im.data.data(), offset)) {
        Log::Warning("[UI] font not readable: " + path);
        // The failure is cached as well, so later requests for this path return null without
        // reading or warning again.
        cache.emplace(path, nullptr);
        return nullptr;
    }
    face->path_ = path;
    face->id_ = nextId++;
    // The scale at one pixel per em, which makes every scaled metric a fraction of the em. With
    // 2048 units per em, an advance of 1024 units becomes 0.5.
    im.emScale = stbtt_ScaleForMappingEmToPixels(&im.info, 1.0f);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&im.info, &ascent, &descent, &gap);
    face->ascentEm_ = ascent * im.emScale;
    // stb_truetype gives the descent as negative below the baseline; the sign is turned to match
    // the header.
    face->descentEm_ = -descent * im.emScale;
    face->lineGapEm_ = gap * im.emScale;
    for (int c = 0; c < 128; ++c) im.ascii[c] = stbtt_FindGlyphIndex(&im.info, c);
    return cache.emplace(path, std::move(face)).first->second.get();
}

int FontFace::FindGlyph(char32_t cp) const {
    if (cp < 128) return impl_->ascii[cp];
    auto it = impl_->glyphs.find(cp);
    if (it != impl_->glyphs.end()) return it->second;
    int g = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    // Glyph 0, the answer for a missing character, is remembered too, so fallback look-ups do not
    // search the file again.
    impl_->glyphs.emplace(cp, g);
    return g;
}

float FontFace::AdvanceEm(int glyph) const {
    auto it = impl_->advances.find(glyph);
    if (it != impl_->advances.end()) return it->second;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &adv, &lsb);
    float em = adv * impl_->emScale;
    impl_->advances.emplace(glyph, em);
    return em;
}

void FontFace::GlyphBox(int glyph, int px, int& x0, int& y0, int& x1, int& y1) const {
    // Must use the same scale as Rasterise, or the bitmap would not fit the box measured here.
    float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(px));
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, s, s, &x0, &y0, &x1, &y1);
}

void FontFace::Rasterise(int glyph, int px, uint8_t* dst, int w, int h, int stride) const {
    float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(px));
    stbtt_MakeGlyphBitmap(&impl_->info, dst, w, h, stride, s, s, glyph);
}

// ---- Font ----

namespace {
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation/LiberationSans-";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans";
constexpr const char* kSymbola = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
} // namespace

Font::Font(std::string name, std::array<std::string, 4> primary, std::array<std::string, 4> fallback,
           const std::string& symbols) {
    SetName(std::move(name));
    // The symbol face is optional: testing for the file first avoids the warning Load would give.
    if (!symbols.empty() && std::filesystem::exists(symbols)) symbols_ = FontFace::Load(symbols);
    for (int i = 0; i < 4; ++i) {
        primary_[i] = primary[i].empty() ? nullptr : FontFace::Load(primary[i]);
        fallback_[i] = fallback[i].empty() ? nullptr : FontFace::Load(fallback[i]);
    }
    // Runs after all four loads, so a style that is missing or unreadable borrows the regular face
    // of its own family. If that is null too, the entry stays null and Resolve skips it.
    for (int i = 1; i < 4; ++i) {
        if (!primary_[i]) primary_[i] = primary_[0];
        if (!fallback_[i]) fallback_[i] = fallback_[0];
    }
    metrics_ = primary_[0] ? primary_[0] : fallback_[0];
}

Font* Font::Builtin(std::string_view name) {
    if (name != "LegacyRuntime.ttf" && name != "Arial.ttf") {
        Log::Warning("[UI] unknown built-in font: " + std::string(name));
        return nullptr;
    }
    auto& fonts = UiSystem::Get().builtinFonts;
    for (auto& f : fonts)
        if (f && f->name() == name) return f.get();
    const std::string lib = kLiberation, dv = kDejaVu;
    Font* f = Engine::Current().CreateAsset<Font>(
        std::string(name),
        std::array<std::string, 4>{lib + "Regular.ttf", lib + "Bold.ttf", lib + "Italic.ttf", lib + "BoldItalic.ttf"},
        std::array<std::string, 4>{dv + ".ttf", dv + "-Bold.ttf", dv + "-Oblique.ttf", dv + "-BoldOblique.ttf"}, kSymbola);
    fonts.emplace_back(f);
    return f;
}

GlyphSource Font::Resolve(char32_t cp, FontStyle style) const {
    const int s = static_cast<int>(style) & 3;
    // The wanted style is tried in both families before the regular style, so a character missing
    // from both bold faces is drawn regular rather than lost. The symbol face comes last.
    const FontFace* order[5] = {primary_[s], fallback_[s], primary_[0], fallback_[0], symbols_};
    for (const FontFace* f : order)
        if (f)
            if (int g = f->FindGlyph(cp); g > 0) return {f, g};
    // Nobody has it: the primary face's box.
    return {metrics_, 0};
}

// ---- GlyphAtlas ----

struct GlyphAtlas::Map {
    std::unordered_map<uint64_t, Slot> slots;
};

GlyphAtlas::GlyphAtlas(int width, int height, int maxHeight)
    : width_(width), height_(height), maxHeight_(maxHeight), pixels_(static_cast<size_t>(width) * height, 0),
      map_(std::make_shared<Map>()) {}

size_t GlyphAtlas::glyphCount() const { return map_->slots.size(); }

// Empties the atlas. Every Entry reference handed out by Get dangles afterwards, and the raised
// generation tells holders to ask again.
void GlyphAtlas::Reset(int newHeight) {
    height_ = newHeight;
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    map_->slots.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
    ++generation_;
    ++version_;
}

// Shelf packing: glyphs go left to right, and a shelf is as high as its tallest glyph. At width
// 1024, with shelfX_ at 1000, a glyph 30 wide starts a new shelf. When the height then runs out,
// that new shelf stays open and a retry after growing continues on it.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w > width_) return false;
    if (shelfX_ + w > width_) {
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h > height_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w;
    if (h > shelfH_) shelfH_ = h;
    return true;
}

const GlyphAtlas::Entry& GlyphAtlas::Get(const FontFace* face, int glyph, int px) {
    // The pixel size takes bits 0..11, the glyph bits 12..35 and the face id the bits from 40 up.
    // Face 1, glyph 5 at 32 pixels gives 2^40 + 5 * 4096 + 32. Sizes must stay below 4096 to
    // remain distinct.
    const uint64_t key = (static_cast<uint64_t>(face ? face->id() : 0) << 40) |
                         (static_cast<uint64_t>(glyph & 0xFFFFFF) << 12) | static_cast<uint64_t>(px & 0xFFF);
    auto& slots = map_->slots;
    if (auto it = slots.find(key); it != slots.end()) return it->second.entry;

    Slot slot{};
    slot.entry.px = px;
    if (face) face->GlyphBox(glyph, px, slot.entry.x0, slot.entry.y0, slot.entry.x1, slot.entry.y1);
    const int gw = slot.entry.x1 - slot.entry.x0, gh = slot.entry.y1 - slot.entry.y0;
    // Glyphs without ink, such as a space, and requests with a null face have an empty box. They
    // take no pixels but are still stored, with w left at 0.
    if (gw > 0 && gh > 0) {
        // One pixel of padding keeps bilinear sampling from bleeding into the neighbours.
        int x = 0, y = 0;
        bool placed = false;
        for (;;) {
            if (Place(gw + 1, gh + 1, x, y)) {
                placed = true;
                break;
            }
            if (height_ * 2 <= maxHeight_) {
                // Rows are kept as they are; only the normalised coordinates change.
                height_ *= 2;
                // The width never changes and rows are stored one after another, so the added rows
                // extend the bitmap below without moving a pixel.
                pixels_.resize(static_cast<size_t>(width_) * height_, 0);
                ++generation_;
                // Only v depends on the height. A glyph at row 0 and 64 high goes from uvMin.y
                // 0.125 at height 512 to 0.0625 at 1024.
                for (auto& [k, s] : slots) {
                    if (s.w == 0) continue;
                    s.entry.uvMin.y = static_cast<float>(s.y + s.h) / height_;
                    s.entry.uvMax.y = static_cast<float>(s.y) / height_;
                }
                continue;
            }
            if (slots.empty()) break; // larger than the whole atlas: drawn empty
            // At full height everything is dropped and the glyph tried once more. slots is empty
            // after that, so a second failure ends the loop.
            Reset(height_);
        }
        if (placed) {
            slot.x = x;
            slot.y = y;
            slot.w = gw;
            slot.h = gh;
            // Drawn at its bare size, leaving the padding column and row at zero; the stride is
            // the atlas width, so each glyph row lands in its own bitmap row.
            face->Rasterise(glyph, px, pixels_.data() + static_cast<size_t>(y) * width_ + x, gw, gh, width_);
            // Bitmap rows run downwards, so the glyph's lower edge is the larger row. uvMin
            // belongs to the lower left corner and its y is therefore greater than uvMax.y.
            slot.entry.uvMin = {static_cast<float>(x) / width_, static_cast<float>(y + gh) / height_};
            slot.entry.uvMax = {static_cast<float>(x + gw) / width_, static_cast<float>(y) / height_};
            ++version_;
        }
    }
    // References to unordered_map elements survive later insertions, so the returned entry stays
    // valid until a Reset, though growing the atlas rewrites its v coordinates.
    return slots.emplace(key, slot).first->second.entry;
}

} // namespace jv
