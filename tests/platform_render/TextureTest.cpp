/*
 * Builds small textures with a known colour in each quarter, then checks what comes back from the
 * encoders, from LoadImage and from pixel reads past the edges. Since the four corners differ in
 * colour, a wrong orientation or a wrong wrap shows as a wrong colour. Failed loads and writes are
 * checked from both sides: the texture keeps its old contents, and the log capture holds exactly
 * the warnings expected.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

using TextureTest = test::EngineTest;

// Four flat quadrants, so a flipped or mirrored decode shows.
Texture2D* Quadrants(int size) {
    Texture2D* t = Texture2D::Create(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Row 0 belongs to the lower half. With size 4, (0,0) is red, (3,0) green, (0,3) white
            // and (3,3) blue.
            bool right = x >= size / 2, top = y >= size / 2;
            Color c = top ? (right ? Color::blue() : Color::white()) : (right ? Color::green() : Color::red());
            t->SetPixel(x, y, c);
        }
    t->Apply();
    return t;
}

// Takes the worst of the three colour channels. Alpha is left out because the JPEG case decodes to
// RGB24, which stores none.
int MaxChannelDifference(const Texture2D& a, const Texture2D& b, int x, int y) {
    Color32 p = a.GetPixel32(x, y), q = b.GetPixel32(x, y);
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
}

TEST_F(TextureTest, EncodedImagesDecodeBack) {
    Texture2D* src = Quadrants(16);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int tolerance;
        TextureFormat format;
    };
    // JPEG is lossy, so a channel may be off by up to 40; PNG is lossless and must match exactly.
    const Case cases[] = {{"jpg", src->EncodeToJPG(95), 40, TextureFormat::RGB24},
                          {"png", src->EncodeToPNG(), 0, TextureFormat::RGBA32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        Texture2D* dst = Texture2D::Create(2, 2);  // the decoder sizes it
        uint64_t v = dst->version();
        ASSERT_TRUE(dst->LoadImage(c.bytes));
        EXPECT_GT(dst->version(), v);
        EXPECT_EQ(dst->width(), 16);
        EXPECT_EQ(dst->height(), 16);
        EXPECT_EQ(dst->format(), c.format);
        // Away from the quadrant edges (where JPEG blurs), every pixel matches its source.
        for (int y : {1, 3, 12, 14})
            for (int x : {1, 3, 12, 14}) EXPECT_LE(MaxChannelDifference(*src, *dst, x, y), c.tolerance) << x << "," << y;
    }
}

TEST_F(TextureTest, BadImageBytesKeepTheTextureAndWarn) {
    Texture2D* src = Quadrants(8);
    std::vector<uint8_t> png = src->EncodeToPNG();
    // A PNG's signature and header chunk take 33 bytes, so 40 bytes still give a readable 8x8 size
    // but no complete pixel data. The width check below would catch a loader that resizes before
    // decoding succeeds.
    std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
    std::vector<uint8_t> garbage(300, 0x5a);
    const std::vector<uint8_t> cases[] = {{}, garbage, truncated};
    for (const auto& bytes : cases) {
        LogCapture log;
        Texture2D* t = Texture2D::Create(2, 2);
        t->SetPixel(0, 0, Color::red());
        EXPECT_FALSE(t->LoadImage(bytes));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
        EXPECT_EQ(t->width(), 2);
        EXPECT_EQ(t->GetPixel(0, 0), Color::red());
        // Drops the warning LoadImage just logged, so the empty log below shows that TryLoadImage
        // fails silently.
        log.Clear();
        EXPECT_FALSE(t->TryLoadImage(bytes));
        EXPECT_TRUE(log.entries().empty());
    }
}

TEST_F(TextureTest, PixelsWrapAndTheWhiteTextureIsShared) {
    Texture2D* t = Quadrants(4);
    EXPECT_EQ(t->GetPixel(0, 0), Color::red());
    EXPECT_EQ(t->GetPixel(3, 3), Color::blue());
    EXPECT_EQ(t->GetPixel(4, 0), Color::red());  // repeat
    t->SetWrapMode(TextureWrapMode::Clamp);
    // Clamping turns (9,-2) into (3,0), the green corner. Under repeat it would be (1,2), which is
    // white.
    EXPECT_EQ(t->GetPixel(9, -2), Color::green());

    LogCapture log;
    t->SetPixels(std::vector<Color>(3, Color::black()));  // wrong length: nothing changes
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(t->GetPixel(0, 0), Color::red());

    Texture2D* white = Texture2D::whiteTexture();
    EXPECT_EQ(white, Texture2D::whiteTexture());
    EXPECT_EQ(white->width(), 4);
    EXPECT_EQ(white->GetPixel(2, 1), Color::white());
}

} // namespace
} // namespace jv
