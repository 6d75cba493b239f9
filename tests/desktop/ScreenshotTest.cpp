// Starts the real program under a virtual X server with Mesa's software renderer, on the small desktop test
// scene, and checks its screenshot: the panel in the middle of the view is drawn, with its text on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class DesktopTest : public test::EngineTest {};

TEST_F(DesktopTest, WindowShowsThePanelWithText) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::filesystem::path shot = dataDir.path() / "shot.png";
    // The system's GL and D-Bus libraries keep a few allocations to the end; a sanitized build must not
    // count them as the program's leaks.
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 45 xvfb-run -a -s \"-screen 0 1280x720x24\" " +
                            std::string(JV_BINARY_DIR) + "/app/jorvane --scene DesktopTest --seconds 1.5" +
                            " --data-dir " + dataDir.path().string() + " --screenshot " + shot.string() +
                            " > " + (dataDir.path() / "out.txt").string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(dataDir.path() / "out.txt");
    const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rc, 0) << output;

    std::ifstream f(shot, std::ios::binary);
    ASSERT_TRUE(f) << "no screenshot; program said:\n" << output;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Texture2D image(1, 1);
    ASSERT_TRUE(image.LoadImage(bytes));
    ASSERT_EQ(image.width(), 1280);
    ASSERT_EQ(image.height(), 720);

    // The scene clears to (0.1, 0.1, 0.12); the panel plate is dark blue and its text white. The middle
    // fifth of the view lies on the panel.
    const Color32 clear(26, 26, 31, 255);
    int plate = 0, bright = 0, cleared = 0, total = 0;
    for (int y = 720 * 2 / 5; y < 720 * 3 / 5; y += 2)
        for (int x = 1280 * 2 / 5; x < 1280 * 3 / 5; x += 2) {
            const Color32 c = image.GetPixel32(x, y);
            ++total;
            if (std::abs(c.r - clear.r) < 6 && std::abs(c.g - clear.g) < 6 && std::abs(c.b - clear.b) < 6) ++cleared;
            if (c.b > 90 && c.r < 60) ++plate;
            if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
        }
    EXPECT_EQ(cleared, 0) << "the panel's pixels are the clear colour";
    EXPECT_GT(plate, total / 4) << "the plate is not drawn";
    EXPECT_GT(bright, total / 50) << "the text is not drawn";
}

} // namespace
} // namespace jv
