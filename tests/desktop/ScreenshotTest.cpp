// Starts the real program under a virtual X server with Mesa's software renderer, on the small desktop test
// scene, and checks its screenshots: the panel in the middle of the view is drawn with its text on it, and
// the two humanoids beside it are drawn posed by their animation (their limbs move between two shots).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

bool Near(Color32 a, Color32 b) { return std::abs(a.r - b.r) < 6 && std::abs(a.g - b.g) < 6 && std::abs(a.b - b.b) < 6; }

// A screen rectangle in image rows from the top, as the screenshot file is viewed.
struct Area {
    int x0, x1, top, bottom;
};

// Calls `f` on every other pixel of the area (x, and y counted from the bottom as the texture stores it).
void ForEachPixel(const Area& a, const std::function<void(int, int)>& f) {
    for (int y = kHeight - a.bottom; y < kHeight - a.top; y += 2)
        for (int x = a.x0; x < a.x1; x += 2) f(x, y);
}

class DesktopTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    }

    // Runs a desktop test scene for `seconds` and loads its screenshot into `image`.
    void Shoot(const std::string& seconds, Texture2D& image, const std::string& scene = "DesktopTest") {
        const std::filesystem::path shot = dataDir.path() / ("shot-" + scene + "-" + seconds + ".png");
        const std::filesystem::path out = dataDir.path() / "out.txt";
        // The system's GL and D-Bus libraries keep a few allocations to the end; a sanitized build must not
        // count them as the program's leaks.
        const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 45 xvfb-run -a -s \"-screen 0 1280x720x24\" " +
                                std::string(JV_BINARY_DIR) + "/app/jorvane --scene " + scene + " --seconds " + seconds +
                                " --data-dir " + dataDir.path().string() + " --screenshot " + shot.string() + " > " +
                                out.string() + " 2>&1";
        const int rc = std::system(cmd.c_str());
        std::ifstream log(out);
        const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        ASSERT_EQ(rc, 0) << output;
        std::ifstream f(shot, std::ios::binary);
        ASSERT_TRUE(f) << "no screenshot; program said:\n" << output;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(image.LoadImage(bytes));
        ASSERT_EQ(image.width(), kWidth);
        ASSERT_EQ(image.height(), kHeight);
    }

    // The scene clears to (0.1, 0.1, 0.12); its lit ground is this green.
    const Color32 clear{26, 26, 31, 255};
    const Color32 ground{75, 139, 78, 255};
};

TEST_F(DesktopTest, WindowShowsThePanelWithText) {
    Texture2D image(1, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("1.5", image));

    // The panel plate is dark blue and its text white. The middle fifth of the view lies on the panel.
    int plate = 0, bright = 0, cleared = 0, total = 0;
    ForEachPixel({kWidth * 2 / 5, kWidth * 3 / 5, kHeight * 2 / 5, kHeight * 3 / 5}, [&](int x, int y) {
        const Color32 c = image.GetPixel32(x, y);
        ++total;
        if (Near(c, clear)) ++cleared;
        if (c.b > 90 && c.r < 60) ++plate;
        if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
    });
    EXPECT_EQ(cleared, 0) << "the panel's pixels are the clear colour";
    EXPECT_GT(plate, total / 4) << "the plate is not drawn";
    EXPECT_GT(bright, total / 50) << "the text is not drawn";
}

TEST_F(DesktopTest, HumanoidsAreDrawnAndMove) {
    Texture2D early(1, 1), late(1, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("1.0", early));
    ASSERT_NO_FATAL_FAILURE(Shoot("1.3", late));

    // Where the scene puts the running coach (left of the panel) and the walking citizen (right of the box).
    const struct {
        const char* who;
        Area area;
    } cases[] = {{"coach", {255, 380, 325, 660}}, {"citizen", {1040, 1140, 310, 620}}};
    for (const auto& c : cases) {
        int figure = 0, moved = 0, total = 0;
        ForEachPixel(c.area, [&](int x, int y) {
            const Color32 a = early.GetPixel32(x, y), b = late.GetPixel32(x, y);
            ++total;
            if (!Near(a, clear) && !Near(a, ground)) ++figure;
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 40) ++moved;
        });
        EXPECT_GT(figure, total / 5) << c.who << " is not drawn";
        EXPECT_GT(moved, total / 20) << c.who << " stands still between the two shots";
    }
}

TEST_F(DesktopTest, TheCoachWearsItsAccessoriesOnItsHead) {
    Texture2D image(1, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("1.0", image));
    // Over the coach's head: the cyan cap (the outfit's top colour) and the lime headphones (the shoes').
    int cap = 0, phones = 0, total = 0;
    ForEachPixel({280, 360, 300, 360}, [&](int x, int y) {
        const Color32 c = image.GetPixel32(x, y);
        ++total;
        if (c.b > 150 && c.g > 120 && c.r < 90) ++cap;
        if (c.g > 150 && c.r > 90 && c.b < 90) ++phones;
    });
    EXPECT_GT(cap, total / 12) << "no cap on the coach's head";
    EXPECT_GT(phones, 2) << "no headphones";
    // The sport glasses' lens faces into the head by its corners; lit on the side seen, it shows its mirror
    // colour (green over blue) toward the sun-lit camera instead of a dark shade.
    int lens = 0;
    ForEachPixel({280, 360, 300, 360}, [&](int x, int y) {
        const Color32 c = image.GetPixel32(x, y);
        if (c.g > 120 && c.b > 90 && c.g > c.b + 5 && c.r < 90) ++lens;
    });
    EXPECT_GT(lens, 8) << "the lens is not lit on its seen side";
    // Nothing of the kind floats above the head.
    int above = 0;
    ForEachPixel({260, 380, 240, 295}, [&](int x, int y) {
        const Color32 c = image.GetPixel32(x, y);
        if (!Near(c, clear)) ++above;
    });
    EXPECT_EQ(above, 0);
}

TEST_F(DesktopTest, CityLifeModelsAreDrawn) {
    Texture2D image(1, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("2", image, "CityLifeTest"));
    // The pooled billboard at rest shows its front poster (orange), the prism board its blue one.
    int orange = 0, blue = 0, total = 0, totalPrism = 0;
    ForEachPixel({290, 540, 370, 520}, [&](int x, int y) {
        const Color32 c = image.GetPixel32(x, y);
        ++total;
        if (c.r > 200 && c.g > 60 && c.g < 220 && c.b < 110) ++orange;
    });
    ForEachPixel({760, 1030, 385, 480}, [&](int x, int y) {
        const Color32 c = image.GetPixel32(x, y);
        ++totalPrism;
        if (c.b > c.r + 30 && c.r < 80) ++blue;
    });
    EXPECT_GT(orange, total / 2) << "the billboard's poster is not drawn";
    EXPECT_GT(blue, totalPrism / 3) << "the prism board's poster is not drawn";
    // Each aircraft in its place high ahead: pixels that are neither sky blue nor cloud white.
    const Area craft[] = {{225, 295, 60, 125}, {380, 510, 90, 150}, {585, 695, 95, 145}, {790, 860, 95, 135}, {995, 1050, 105, 135}};
    for (const Area& a : craft) {
        int body = 0;
        ForEachPixel(a, [&](int x, int y) {
            const Color32 c = image.GetPixel32(x, y);
            if (c.b < 170 || c.r > c.b + 10) ++body;
        });
        EXPECT_GT(body, 8) << "no aircraft at x " << a.x0;
    }
}

TEST_F(DesktopTest, TwoCitizensOfOneModelWearDifferentHues) {
    Texture2D image(1, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("1.0", image, "DesktopCrowdTest"));
    // The shirts of the left and the right copy (rows counted from the top of the window).
    auto mean = [&](int x0, int x1) {
        long r = 0, g = 0, b = 0, n = 0;
        ForEachPixel({x0, x1, 335, 395}, [&](int x, int y) {
            const Color32 c = image.GetPixel32(x, y);
            if (Near(c, clear)) return;
            r += c.r, g += c.g, b += c.b, ++n;
        });
        return n ? Color32(static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n), 255)
                 : clear;
    };
    const Color32 left = mean(480, 540), right = mean(730, 790);
    EXPECT_FALSE(Near(left, clear)) << "the left citizen is not drawn";
    EXPECT_FALSE(Near(right, clear)) << "the right citizen is not drawn";
    EXPECT_GT(std::abs(left.r - right.r) + std::abs(left.g - right.g) + std::abs(left.b - right.b), 120)
        << "both shirts have one colour";
}

// The window's run takes the workout and the cadence from the command line as the headless one does.
TEST_F(DesktopTest, MinutesAndCadenceStartTheRun) {
    const std::filesystem::path out = dataDir.path() / "city.txt";
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a " +
                            std::string(JV_BINARY_DIR) + "/app/jorvane --seconds 3 --cadence 170 --minutes 1" +
                            " --data-dir " + dataDir.path().string() + " > " + out.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(out);
    const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rc, 0) << output;
    EXPECT_NE(output.find("[Host] workout of 1 min started"), std::string::npos) << output;
    EXPECT_NE(output.find("[Desktop] automatic run at 170 spm"), std::string::npos) << output;
    // Whatever the sound libraries print on a machine with or without a card reaches the log as one line.
    EXPECT_EQ(output.find("ALSA lib"), std::string::npos) << output;
    size_t audio = 0;
    for (size_t at = output.find("[Audio]"); at != std::string::npos; at = output.find("[Audio]", at + 1)) ++audio;
    EXPECT_LE(audio, 1u) << output;
}

// The watch is held at the lower left of the city's view with its figures readable: the area is read by OCR.
TEST_F(DesktopTest, TheWatchIsReadableAtTheLowerLeft) {
    if (std::system("command -v tesseract >/dev/null 2>&1") != 0) GTEST_SKIP() << "tesseract is not installed";
    Texture2D image(1, 1);
    ASSERT_NO_FATAL_FAILURE(Shoot("3", image, "City"));
    // The lower left third of the view, five times as large, for the reader.
    const Area a{0, kWidth / 3, kHeight / 2, kHeight - 40};
    const int w = a.x1 - a.x0, h = a.bottom - a.top;
    Texture2D crop(w * 5, h * 5, TextureFormat::RGBA32, false);
    for (int y = 0; y < h * 5; ++y)
        for (int x = 0; x < w * 5; ++x) {
            // Dark on light, as print is: the reader's best case.
            const Color c = image.GetPixelBilinear((static_cast<float>(a.x0) + (x + 0.5f) / 5.0f) / kWidth,
                                                   (static_cast<float>(kHeight - a.bottom) + (y + 0.5f) / 5.0f) / kHeight);
            const float ink = 1.0f - std::max({c.r, c.g, c.b});
            crop.SetPixel(x, y, Color(ink, ink, ink, 1.0f));
        }
    const std::vector<uint8_t> png = crop.EncodeToPNG();
    const std::filesystem::path file = dataDir.path() / "watch.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    const std::filesystem::path text = dataDir.path() / "watch";
    ASSERT_EQ(std::system(("tesseract " + file.string() + " " + text.string() + " >/dev/null 2>&1").c_str()), 0);
    std::ifstream in(text.string() + ".txt");
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* word : {"SARA", "km/h", "kcal"}) EXPECT_NE(read.find(word), std::string::npos) << word << " in:\n" << read;
}

} // namespace
} // namespace jv
