#pragma once
// Runs the real program in a window under a virtual X server with Mesa's software renderer and loads the
// screenshot of its last frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Texture.h"

namespace jv::test {

inline constexpr int kShotWidth = 1280, kShotHeight = 720;

// `env` goes before the command (variables), `args` after the program; the frame lands in `shot`, what the
// program prints in `log`. Use under ASSERT_NO_FATAL_FAILURE.
inline void ShootWindow(const std::string& env, const std::string& args, const std::filesystem::path& shot,
                        const std::filesystem::path& log, Texture2D& image, int timeoutSeconds = 45,
                        const std::string& screen = "1280x720x24", int width = kShotWidth, int height = kShotHeight) {
    // The system's GL and D-Bus libraries keep a few allocations to the end; a sanitized build must not
    // count them as the program's leaks.
    const std::string cmd = env + " LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout " +
                            std::to_string(timeoutSeconds) + " xvfb-run -a -s \"-screen 0 " + screen + "\" " +
                            std::string(JV_BINARY_DIR) + "/app/jorvane " + args + " --screenshot " + shot.string() +
                            " > " + log.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream logFile(log);
    const std::string output((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rc, 0) << output;
    std::ifstream f(shot, std::ios::binary);
    ASSERT_TRUE(f) << "no screenshot; program said:\n" << output;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(image.LoadImage(bytes));
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
}

} // namespace jv::test
