#pragma once
// Command line of the jorvane program.
#include <optional>
#include <string>
#include <vector>

namespace jv::app {

struct Options {
    bool headless = false;
    float seconds = 10.0f;
    bool secondsGiven = false;         // the desktop runs until closed unless --seconds is given
    std::string screenshot;            // desktop: write the last frame here (.png, .jpg)
    float cadence = 0.0f;              // simulated runner's steps per minute (0: standing)
    std::optional<float> minutes;      // start a workout of this length (0: free run)
    std::optional<unsigned> seed;
    std::string dataDir;
    std::string scene;                 // empty: the city
    std::string newsConfig;            // the news feeds' addresses (empty: the resource)
    std::optional<int> tips;           // headless: draw this many tips once the scene has started
    bool perf = false;                 // headless: run the performance monitor
    bool pickups = false;              // switch the city's arcade pickups on
    std::vector<std::string> errors;
};

Options ParseOptions(int argc, char** argv);
std::string UsageText();

} // namespace jv::app
