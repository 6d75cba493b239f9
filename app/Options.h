#pragma once
// Command line of the jorvane program.
#include <optional>
#include <string>
#include <vector>

#include "platform/time/DateTime.h"

namespace jv::app {

// The bounds of what the options can run as asked.
inline constexpr float kMaxSeconds = 86400.0f;      // a day of game time
inline constexpr float kMaxMinutes = 1440.0f;       // a workout of a day

struct Options {
    bool headless = false;
    bool help = false;                 // --help, -h: print the options and stop
    float seconds = 10.0f;
    bool secondsGiven = false;         // the desktop runs until closed unless --seconds is given
    std::string screenshot;            // desktop: write the last frame here (.png, .jpg, .jpeg)
    float cadence = 0.0f;              // simulated runner's steps per minute (0: standing)
    std::optional<float> minutes;      // start a workout of this length (0: free run)
    std::optional<unsigned> seed;
    std::string dataDir;
    std::string scene;                 // empty: the city
    std::optional<int> mode;           // the coach's workout mode before the run: 0 free, 1 pacer, 2 hiit
    std::string newsConfig;            // the news feeds' addresses (empty: the resource)
    std::optional<int> tips;           // headless: draw this many tips once the scene has started
    bool perf = false;                 // headless: run the performance monitor
    bool pickups = false;              // switch the city's arcade pickups on
    std::optional<DateTime> date;      // headless: the calendar clock's local date and time
    bool controllersDown = false;      // headless: hands tracked, controllers tracked but put down
    bool calibrate = false;            // headless: calibrate the watch with the controllers
    std::optional<bool> ghost;         // race the monthly ghost (as the start screen's ghost row sets it)
    std::vector<std::string> errors;
};

Options ParseOptions(int argc, char** argv);
// The short form, for errors (standard error).
std::string UsageText();
// Every option with its default and meaning (--help, standard output).
std::string HelpText();

} // namespace jv::app
