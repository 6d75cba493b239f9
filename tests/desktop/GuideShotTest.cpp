// The guide as a new user first sees it in the window (fresh data folder, English): the panel drawn in
// front of the runner with its backdrop and its three cards, the running figure moving between two shots,
// and its texts legible to OCR, page 2 after the automatic turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/store/AtomicFile.h"
#include "desktop/WindowShot.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
// The panel is 1.6896 m x 0.9504 m at 1.45 m, seen through the head's 60 degree vertical field of view.
constexpr float kTanHalfV = 0.57735f, kTanHalfH = kTanHalfV * kWidth / kHeight;
constexpr float kPanelW = kWidth * (0.8448f / 1.45f) / kTanHalfH, kPanelH = kHeight * (0.4752f / 1.45f) / kTanHalfV;

// Window pixel of a point of the panel in normalised panel coordinates (x, and y from the image's top).
int PixelX(float nx) { return static_cast<int>(kWidth * 0.5f + (nx - 0.5f) * kPanelW); }
int PixelTop(float ny) { return static_cast<int>(kHeight * 0.5f - (ny - 0.5f) * kPanelH); }

struct Area {
    float x0, y0, x1, y1; // normalised panel coordinates, y up
};

class GuideShotTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        if (std::system("command -v tesseract >/dev/null 2>&1") != 0) GTEST_SKIP() << "tesseract is not installed";
    }

    // Runs the city in the window for `seconds` on a fresh data folder, in English.
    void Shoot(const std::string& seconds, Texture2D& image) {
        test::TempDir data;
        const std::filesystem::path shot = dataDir.path() / ("guide-" + seconds + ".png");
        test::ShootWindow("LANGUAGE=en LANG=en_US.UTF-8 LC_ALL=", "--seconds " + seconds + " --data-dir " + data.path().string(),
                          shot, dataDir.path() / "out.txt", image, 90, "1920x1080x24");
    }

    // Share of the area's pixels (every other one) for which `near` holds.
    template <class F>
    static float Share(const Texture2D& image, const Area& a, F near) {
        int hit = 0, total = 0;
        for (int top = PixelTop(a.y1); top < PixelTop(a.y0); top += 2)
            for (int x = PixelX(a.x0); x < PixelX(a.x1); x += 2) {
                ++total;
                hit += near(image.GetPixel32(x, kHeight - 1 - top));
            }
        return total ? static_cast<float>(hit) / static_cast<float>(total) : 0.0f;
    }

    // The text OCR reads in an area of the panel, scaled up three times. Only the guide's cyan and green
    // texts are kept, as black on white: the performance monitor's panel hangs in front of the guide's
    // top-left corner in the desktop build, and its white and red figures are left out.
    // With dropFirstWord the first word is blanked: the card titles begin with an emoji, which OCR would
    // read as letters run into the title's first word.
    std::string Read(const Texture2D& image, const Area& a, bool dropFirstWord = false) {
        const int x0 = PixelX(a.x0), x1 = PixelX(a.x1), top = PixelTop(a.y1), bottom = PixelTop(a.y0);
        constexpr int kPad = 24; // a white margin: OCR reads a line better away from the image's edge
        const int w = (x1 - x0) * 3 + 2 * kPad, h = (bottom - top) * 3 + 2 * kPad;
        Texture2D big(w, h, TextureFormat::RGBA32, false);
        big.Fill(Color::white());
        for (int y = 0; y < h - 2 * kPad; ++y)
            for (int x = 0; x < w - 2 * kPad; ++x) {
                const Color c = image.GetPixelBilinear((x0 + (x + 0.5f) / 3.0f) / kWidth,
                                                       (kHeight - bottom + (y + 0.5f) / 3.0f) / kHeight);
                const bool ink = c.g > c.r + 0.16f && c.b > c.r + 0.16f && c.g > 0.3f;
                if (ink) big.SetPixel(x + kPad, y + kPad, Color::black());
            }
        if (dropFirstWord) {
            auto inkAt = [&](int x) {
                for (int y = 0; y < h; ++y)
                    if (big.GetPixel32(x, y).r < 128) return true;
                return false;
            };
            int x = 0;
            while (x < w && !inkAt(x)) ++x;
            for (int gap = 0; x < w && gap < 6; ++x) {
                gap = inkAt(x) ? 0 : gap + 1;
                for (int y = 0; y < h; ++y) big.SetPixel(x, y, Color::white());
            }
        }
        const std::vector<uint8_t> png = big.EncodeToPNG();
        const std::filesystem::path in = dataDir.path() / "ocr.png", text = dataDir.path() / "ocr";
        EXPECT_TRUE(WriteFileAtomic(in, std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
        const std::string cmd = "tesseract " + in.string() + " " + text.string() + " --psm 11 >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream f(text.string() + ".txt");
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
};

// The panel title, the page indicator and the first card's title, inside their rectangles.
constexpr Area kTitle{0.3f, 0.91f, 0.7f, 0.98f}, kIndicator{0.3f, 0.805f, 0.7f, 0.85f};
constexpr Area kFirstCardTitle{0.045f, 0.742f, 0.325f, 0.786f};

bool Dark(Color32 c) { return c.r < 40 && c.g < 50 && c.b < 70; }

TEST_F(GuideShotTest, FirstStartShowsTheGuide) {
    Texture2D early(1, 1), late(1, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("1.5", early));

    // The backdrop: the strips the cards and texts leave free are its dark blue.
    for (const Area& a : {Area{0.006f, 0.2f, 0.03f, 0.4f}, Area{0.97f, 0.2f, 0.994f, 0.4f}, Area{0.05f, 0.81f, 0.2f, 0.84f},
                          Area{0.05f, 0.185f, 0.2f, 0.188f}})
        EXPECT_GT(Share(early, a, Dark), 0.9f) << a.x0 << " " << a.y0;
    // The three cards in their colours (alpha 0.94 over the city), their texts sparse on them.
    const struct {
        Area area;
        Color32 colour;
    } cards[] = {{{0.04f, 0.2f, 0.33f, 0.79f}, {10, 41, 61, 255}},
                 {{0.355f, 0.2f, 0.645f, 0.79f}, {46, 38, 13, 255}},
                 {{0.67f, 0.2f, 0.96f, 0.79f}, {56, 20, 18, 255}}};
    for (const auto& c : cards)
        EXPECT_GT(Share(early, c.area, [&](Color32 p) {
                      return std::abs(p.r - c.colour.r) < 14 && std::abs(p.g - c.colour.g) < 14 && std::abs(p.b - c.colour.b) < 14;
                  }), 0.5f)
            << "card at " << c.area.x0;

    // The running figure changes between the shots (its frame under the first card's body). A quarter of a
    // second is about five of its twelve frames; the window's clock is real time, so on a slow build two runs
    // can lag apart by a stride and meet the same frame: a later shot then decides.
    const Area runner{0.035f + 0.3f * 0.18f, 0.19f + 0.61f * 0.055f, 0.035f + 0.3f * 0.82f, 0.19f + 0.61f * 0.27f};
    int moved = 0, figure = 0;
    for (const char* later : {"1.75", "2.0", "2.25"}) {
        ASSERT_NO_FATAL_FAILURE(Shoot(later, late));
        moved = figure = 0;
        for (int top = PixelTop(runner.y1); top < PixelTop(runner.y0); ++top)
            for (int x = PixelX(runner.x0); x < PixelX(runner.x1); ++x) {
                const Color32 a = early.GetPixel32(x, kHeight - 1 - top), b = late.GetPixel32(x, kHeight - 1 - top);
                figure += std::abs(a.r - 10) + std::abs(a.g - 41) + std::abs(a.b - 61) > 60;
                moved += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
            }
        if (moved > 20) break;
    }
    EXPECT_GT(figure, 40) << "no running figure";
#if !defined(__SANITIZE_ADDRESS__)
    // Under the sanitizer a loaded machine renders a handful of frames a second, too few to tell the shots apart.
    EXPECT_GT(moved, 20) << "the figure stands still between the shots";
#endif

    const std::string title = Read(early, kTitle), card = Read(early, kFirstCardTitle, true);
    EXPECT_NE(title.find("JORVANE"), std::string::npos) << title;
    EXPECT_NE(card.find("HOW TO RUN"), std::string::npos) << card;
}

TEST_F(GuideShotTest, PageTwoFollowsAfterTenSeconds) {
    Texture2D image(1, 1);
    // Past the ten seconds with room to spare: the window clamps slow frames, so game time may lag.
    ASSERT_NO_FATAL_FAILURE(Shoot("15", image));
    const std::string card = Read(image, kFirstCardTitle, true), indicator = Read(image, kIndicator);
    EXPECT_NE(card.find("COACH PROGRAM"), std::string::npos) << card;
    EXPECT_NE(indicator.find("WORKOUT"), std::string::npos) << indicator;
    EXPECT_NE(indicator.find("(2/2)"), std::string::npos) << indicator;
}

} // namespace
} // namespace jv
