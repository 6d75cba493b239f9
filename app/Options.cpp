#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/GaitLocomotion.h"
#include "core/RunBob.h"
#include "platform/text/Format.h"
#include "platform/text/Utf8.h"

namespace jv::app {
namespace {
bool ParseFloat(const char* s, float& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}
bool ParseUnsigned(const char* s, unsigned& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end;
}
// YYYY-MM-DD or YYYY-MM-DDTHH:MM, a real calendar date.
bool ParseDate(const char* s, DateTime& out) {
    const size_t n = std::strlen(s);
    if (n != 10 && n != 16) return false;
    auto digits = [&](size_t at, size_t count, int& v) {
        v = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    DateTime d;
    if (!digits(0, 4, d.year) || s[4] != '-' || !digits(5, 2, d.month) || s[7] != '-' || !digits(8, 2, d.day))
        return false;
    if (n == 16 && (s[10] != 'T' || !digits(11, 2, d.hour) || s[13] != ':' || !digits(14, 2, d.minute)))
        return false;
    if (!d.IsValid()) return false;
    out = d;
    return true;
}

std::string Number(float v) { return Format(Culture::Invariant(), "{0}", v); }

// Why a screenshot cannot be written to path; empty when it can be tried.
std::string ScreenshotProblem(const std::string& path) {
    const std::string ext = ToLower(std::filesystem::path(path).extension().string());
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") return "the file name must end in .png, .jpg or .jpeg";
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return "no folder " + folder.string() + " (it is not created)";
    return "";
}
} // namespace

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                o.errors.push_back(a + " needs " + what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--seconds" || a == "--cadence" || a == "--minutes") {
            const char* v = value("a number");
            float f = 0.0f;
            if (!v) continue;
            if (!ParseFloat(v, f) || f < 0.0f) {
                o.errors.push_back(a + ": not a non-negative number: " + v);
                continue;
            }
            if (a == "--seconds") {
                if (f > kMaxSeconds) o.errors.push_back("--seconds: at most " + Number(kMaxSeconds) + ": " + v);
                o.seconds = f;
                o.secondsGiven = true;
            } else if (a == "--cadence") {
                if (f != 0.0f && !(f > RunBob::kMinCadence && f <= GaitLocomotion::kMaxCadence))
                    o.errors.push_back("--cadence: 0 (standing) or above " + Number(RunBob::kMinCadence) +
                                       " and at most " + Number(GaitLocomotion::kMaxCadence) + " steps per minute: " + v);
                o.cadence = f;
            } else {
                if (f > kMaxMinutes) o.errors.push_back("--minutes: at most " + Number(kMaxMinutes) + ": " + v);
                o.minutes = f;
            }
        } else if (a == "--seed") {
            const char* v = value("a number");
            unsigned u = 0;
            if (v && ParseUnsigned(v, u)) o.seed = u;
            else if (v) o.errors.push_back("--seed: not a whole number: " + std::string(v));
        } else if (a == "--data-dir") {
            if (const char* v = value("a folder")) {
                if (!*v) o.errors.push_back("--data-dir: the folder name is empty");
                o.dataDir = v;
            }
        } else if (a == "--screenshot") {
            if (const char* v = value("a file name")) {
                if (const std::string problem = ScreenshotProblem(v); !problem.empty())
                    o.errors.push_back("--screenshot: " + problem + ": " + v);
                o.screenshot = v;
            }
        } else if (a == "--scene") {
            if (const char* v = value("a scene name")) o.scene = v;
        } else if (a == "--mode") {
            if (const char* v = value("free, pacer or hiit")) {
                const std::string m = v;
                if (m == "free") o.mode = 0;
                else if (m == "pacer") o.mode = 1;
                else if (m == "hiit") o.mode = 2;
                else o.errors.push_back("--mode: not free, pacer or hiit: " + m);
            }
        } else if (a == "--tips") {
            const char* v = value("a number");
            unsigned u = 0;
            if (v && ParseUnsigned(v, u) && u <= 10000) o.tips = static_cast<int>(u);
            else if (v) o.errors.push_back("--tips: not a whole number from 0 to 10000: " + std::string(v));
        } else if (a == "--news-config") {
            if (const char* v = value("a file name")) {
                std::error_code ec;
                if (std::filesystem::is_regular_file(v, ec)) o.newsConfig = v;
                else o.errors.push_back("--news-config: no such file: " + std::string(v));
            }
        } else if (a == "--date") {
            DateTime d;
            if (const char* v = value("a date")) {
                if (ParseDate(v, d)) o.date = d;
                else o.errors.push_back("--date: not a date YYYY-MM-DD[THH:MM]: " + std::string(v));
            }
        } else if (a == "--perf") {
            o.perf = true;
        } else if (a == "--pickups") {
            o.pickups = true;
        } else if (a == "--ghost") {
            if (const char* v = value("on or off")) {
                const std::string g = v;
                if (g == "on") o.ghost = true;
                else if (g == "off") o.ghost = false;
                else o.errors.push_back("--ghost: not on or off: " + g);
            }
        } else if (a == "--controllers-down") {
            o.controllersDown = true;
        } else if (a == "--calibrate") {
            o.calibrate = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            o.errors.push_back("unknown option: " + a);
        }
    }
    return o;
}

std::string UsageText() {
    return "usage: jorvane [--headless] [--seconds N] [--cadence C] [--minutes M] [--seed S]\n"
           "               [--data-dir DIR] [--scene NAME] [--screenshot FILE] [--perf] [--pickups]\n"
           "               [--mode free|pacer|hiit] [--news-config FILE] [--tips N]\n"
           "               [--date YYYY-MM-DD[THH:MM]] [--ghost on|off] [--controllers-down] [--calibrate]\n"
           "               [--help]\n";
}

std::string HelpText() {
    return UsageText() +
           "\n"
           "Opens the game in a window; --headless runs it without one and prints one JSON line of figures.\n"
           "\n"
           "  --headless         no window: step the game at 72 frames per second, print the JSON line at the\n"
           "                     end (default: the window)\n"
           "  --seconds N        game seconds to run, at most " + Number(kMaxSeconds) + " (default: 10 headless; the window runs\n"
           "                     until closed)\n"
           "  --cadence C        the simulated runner's steps per minute: 0 stands, or above " + Number(RunBob::kMinCadence) +
           " and at most\n"
           "                     " + Number(GaitLocomotion::kMaxCadence) + "; the window runs automatically at it (default: 0)\n"
           "  --minutes M        start a workout of M minutes, at most " + Number(kMaxMinutes) + ", once the runner is up; 0 is a\n"
           "                     free run without time limit (default: no workout)\n"
           "  --seed S           the city's seed, the shared random generator's and the headless runner's\n"
           "                     route (default: the city's own)\n"
           "  --data-dir DIR     the folder the game saves in (default: $XDG_DATA_HOME/jorvane, else\n"
           "                     ~/.local/share/jorvane)\n"
           "  --scene NAME       a registered scene instead of the city (default: City)\n"
           "  --screenshot FILE  the window writes its last frame to FILE, .png or .jpg/.jpeg, in a folder\n"
           "                     that exists (default: none)\n"
           "  --perf             headless: run the performance monitor and report its figures (default: off)\n"
           "  --pickups          switch the city's arcade pickups on (default: off)\n"
           "  --mode M           the coach's workout mode before the run: free, pacer or hiit (default: free)\n"
           "  --news-config FILE the news feed's addresses instead of the built-in resources/News/feeds.json\n"
           "                     (default: the built-in one)\n"
           "  --tips N           headless: draw N tips from the tips library and report them (default: none)\n"
           "  --date D           headless: the calendar's local date, YYYY-MM-DD or YYYY-MM-DDTHH:MM\n"
           "                     (default: today)\n"
           "  --ghost on|off     headless: race the month's ghost in this run, as the start screen's ghost\n"
           "                     row sets it (default: on)\n"
           "  --controllers-down headless: the hands are tracked and both controllers lie tracked on a table, so\n"
           "                     the watch sits on the left wrist (default: controllers in hand)\n"
           "  --calibrate        headless: hold the left stick click 1.5 s, lift the watch 3 cm with the right\n"
           "                     grip, hold again; the new pose is saved (default: off)\n"
           "  -h, --help         print this and exit\n";
}

} // namespace jv::app
