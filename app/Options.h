#pragma once
// Command line of the jorvane program.
#include <optional>
#include <string>
#include <vector>

#include "platform/time/DateTime.h"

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
    std::optional<int> mode;           // the coach's workout mode before the run: 0 free, 1 pacer, 2 hiit
    bool perf = false;                 // headless: run the performance monitor
    bool pickups = false;              // switch the city's arcade pickups on
    std::optional<DateTime> date;      // headless: the calendar clock's local date and time
    std::vector<std::string> errors;
};

Options ParseOptions(int argc, char** argv);
std::string UsageText();

} // namespace jv::app
