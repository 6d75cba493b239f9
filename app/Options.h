#pragma once
// Command line of the jorvane program.
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Input.h"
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
    std::optional<int> mode;           // start screen: 0 coach programme, 1 free run, 2 pacer, 3 hiit
    std::optional<int> coach;          // start screen: 0 SARA, 1 ADAM
    std::optional<int> ghost;          // start screen: 0 the ghost runs, 1 hidden
    std::optional<int> music;          // start screen: 0 the game's music, 1 the headset's folder, 2 both
    bool stayInMenu = false;           // headless without --minutes: keep the start screen up
    int windowWidth = 0, windowHeight = 0; // desktop: the window's size (0: the driver's default)
    std::optional<std::string> profile;// headless: NAME:HEIGHT:WEIGHT:AGE typed into the profile editor
    std::optional<float> endAt;        // headless: hold the menu button from this game second until the run ends
    bool restart = false;              // headless: restart from the end screen and run again
    std::string newsConfig;            // the news feeds' addresses (empty: the resource)
    std::optional<int> tips;           // headless: draw this many tips once the scene has started
    bool perf = false;                 // headless: run the performance monitor
    bool pickups = false;              // switch the city's arcade pickups on
    std::optional<DateTime> date;      // headless: the calendar clock's local date and time
    bool controllersDown = false;      // headless: hands tracked, controllers tracked but put down
    bool calibrate = false;            // headless: calibrate the watch with the controllers
    // Headless: what the scripted runner does with the guide once it takes input: close it, leave it up,
    // or tick "skip next time" with the pointer and then close it; --hand does it with a tracked hand.
    enum class Guide { Close, Stay, Skip } guide = Guide::Close;
    bool hand = false;
    struct TimedInput {
        std::string what;              // a button (a, b, x, y, lt, lg) or a pinch (ri, rm, li, lm)
        float seconds = 0.0f;
    };
    std::vector<TimedInput> buttons;   // headless: controller buttons pressed at game seconds
    std::vector<TimedInput> pinches;   // headless: tracked hands' pinches at game seconds
    std::vector<float> wristTaps;      // headless: right controller swung out and onto the watch at these seconds
    std::optional<float> deckOpen;     // headless: press Y on the left controller at this game second
    struct Press {
        int key = 0;                   // a platform Key
        float seconds = 0.0f;
        float until = -1.0f;           // held until this game second; below 0 a press released at once
    };
    std::vector<Press> presses;        // --press KEY@S or KEY@S-E: a key pressed at a game second (both hosts)
    std::vector<std::string> errors;
};

// A key by its --press name: a letter, a digit, enter, space, tab, escape, the arrows, pageup, pagedown;
// Key::None for anything else.
Key KeyFromName(std::string name);
Options ParseOptions(int argc, char** argv);
// The short form, for errors (standard error).
std::string UsageText();
// Every option with its default and meaning (--help, standard output).
std::string HelpText();

} // namespace jv::app
