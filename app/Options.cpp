/*
 * Turns the command line into an Options value and holds the help texts. ParseOptions walks the
 * arguments once, left to right: an option that takes a value pulls the next argument through a
 * shared lambda, has it checked, and stores it or appends a message to errors. Parsing carries on
 * after a bad option, so one pass gathers the messages for the whole line, and a caller has to
 * look at errors before relying on the fields. Limits such as kMaxSeconds feed the checks, the
 * messages and the help alike.
 */
#include "app/Options.h"

#include <algorithm>

#include <cctype>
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
// The whole text has to be the number: comparing r.ptr with end refuses "10s", and empty text
// fails in from_chars itself. from_chars ignores the locale, so the decimal sign is a point on
// every machine. It also accepts "inf" and "nan", which is why isfinite is needed. out may have
// been written even when the result is false, so use it only after true.
bool ParseFloat(const char* s, float& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}
// from_chars takes no minus sign for an unsigned type, so "-1" fails instead of wrapping to a huge
// value, and a number too large for unsigned comes back as an error code.
bool ParseUnsigned(const char* s, unsigned& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return r.ec == std::errc() && r.ptr == end;
}
// YYYY-MM-DD or YYYY-MM-DDTHH:MM, a real calendar date.
bool ParseDate(const char* s, DateTime& out) {
    // Fixing the length first is what lets the code below index up to s[15] without looking for
    // the terminator.
    const size_t n = std::strlen(s);
    if (n != 10 && n != 16) return false;
    // Reads exactly count digits starting at position at; "07" gives 0, then 0 * 10 + 7 = 7. A
    // sign or a space is refused, which a general number parser might let through.
    auto digits = [&](size_t at, size_t count, int& v) {
        v = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    // Filled apart from out, so a refused date leaves the caller's value as it was. With the short
    // form, hour and minute keep the defaults of DateTime.
    DateTime d;
    if (!digits(0, 4, d.year) || s[4] != '-' || !digits(5, 2, d.month) || s[7] != '-' || !digits(8, 2, d.day))
        return false;
    if (n == 16 && (s[10] != 'T' || !digits(11, 2, d.hour) || s[13] != ':' || !digits(14, 2, d.minute)))
        return false;
    // The digit checks only prove the shape: 2023-02-30 gets this far and is turned away here.
    if (!d.IsValid()) return false;
    out = d;
    return true;
}

// One formatter for the limits quoted in the errors and in the help, so both show a figure the
// same way.
std::string Number(float v) { return Format(Culture::Invariant(), "{0}", v); }

// "a@30,b@40": each item a name of `names` and a number of game seconds; false on any bad item.
bool ParseTimedList(const std::string& text, std::initializer_list<const char*> names,
                    std::vector<Options::TimedInput>& out) {
    // The test is <= so that an empty item at the very end is still looked at. "a@1," has size 4
    // and leaves from at 4, where the empty item has no '@' and fails the list; without the
    // trailing comma from becomes size + 1 and the loop ends. Empty text fails the same way on the
    // first turn.
    size_t from = 0;
    while (from <= text.size()) {
        // The last item has no comma after it; min turns the npos from find into the end of the
        // text.
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        const size_t at = item.find('@');
        float f = 0.0f;
        // The split is at the first '@', so in "a@1@2" the number part is "1@2", which ParseFloat
        // refuses.
        if (at == std::string::npos || !ParseFloat(item.substr(at + 1).c_str(), f) || f < 0.0f || f > kMaxSeconds)
            return false;
        const std::string name = ToLower(item.substr(0, at));
        if (std::find_if(names.begin(), names.end(), [&](const char* n) { return name == n; }) == names.end())
            return false;
        // Items are appended as they pass, after whatever out already holds. When a later item is
        // bad, the earlier ones stay in out, and the false return is what tells the caller that
        // the list was refused.
        out.push_back({name, f});
        from = comma + 1;
    }
    return true;
}

// Why a screenshot cannot be written to path; empty when it can be tried.
std::string ScreenshotProblem(const std::string& path) {
    // Lower case first, so "shot.PNG" passes as well.
    const std::string ext = ToLower(std::filesystem::path(path).extension().string());
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") return "the file name must end in .png, .jpg or .jpeg";
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent path, meaning the current folder, and is_directory
    // would say no to an empty path. The overload with ec returns false on a file system error
    // instead of throwing, so an unreadable folder ends in the same message.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return "no folder " + folder.string() + " (it is not created)";
    return "";
}
} // namespace

Key KeyFromName(std::string name) {
    // tolower is undefined for negative values other than EOF, and a plain char can be negative,
    // hence the cast to unsigned char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Counts on the letters of Key running consecutively from Key::A: "c" gives Key::A + 2. The
    // digits below count on the same from Key::Alpha0.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
    static const std::pair<const char*, Key> kNames[] = {
        {"enter", Key::Return}, {"return", Key::Return}, {"space", Key::Space},     {"tab", Key::Tab},
        {"escape", Key::Escape}, {"up", Key::UpArrow},  {"down", Key::DownArrow},   {"left", Key::LeftArrow},
        {"right", Key::RightArrow}, {"pageup", Key::PageUp}, {"pagedown", Key::PageDown},
    };
    for (const auto& [n, k] : kNames)
        if (name == n) return k;
    return Key::None;
}

// Starts at 1 because argv[0] is the program's name. When an option is repeated, a single value is
// overwritten by the last accepted one, while presses, buttons, pinches and wristTaps grow with
// each use.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Hands out the next argument and moves i onto it, so the loop does not read the value as
        // an option afterwards. Whatever follows is taken, dashes or not: in "--seconds --perf"
        // the value is "--perf", which then fails as a number. Null means the line ended, and the
        // error is already recorded; callers only have to skip their own work.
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
            // Zero is let through for all three options because it has a meaning for cadence and
            // minutes.
            if (!ParseFloat(v, f) || f < 0.0f) {
                o.errors.push_back(a + ": not a non-negative number: " + v);
                continue;
            }
            if (a == "--seconds") {
                // A value over the limit is reported and still stored, here and for the cadence
                // and minutes below; only the entry in errors marks it as refused.
                if (f > kMaxSeconds) o.errors.push_back("--seconds: at most " + Number(kMaxSeconds) + ": " + v);
                o.seconds = f;
                o.secondsGiven = true;
            } else if (a == "--cadence") {
                // The lower bound is open and the upper one closed: kMinCadence itself is refused,
                // kMaxCadence is accepted. Zero is tested apart, since it lies outside that range
                // but stands for a runner who does not move.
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
            // The second test of v keeps a missing value from being reported twice, as the lambda
            // has already done it. The same pair of tests recurs in the options below.
            if (v && ParseUnsigned(v, u)) o.seed = u;
            else if (v) o.errors.push_back("--seed: not a whole number: " + std::string(v));
        } else if (a == "--data-dir") {
            if (const char* v = value("a folder")) {
                if (!*v) o.errors.push_back("--data-dir: the folder name is empty");
                o.dataDir = v;
            }
        } else if (a == "--screenshot") {
            if (const char* v = value("a file name")) {
                // Checked while parsing, so a wrong extension or folder shows up before a run and
                // not when its last frame is to be written.
                if (const std::string problem = ScreenshotProblem(v); !problem.empty())
                    o.errors.push_back("--screenshot: " + problem + ": " + v);
                o.screenshot = v;
            }
        } else if (a == "--scene") {
            // Any text is accepted at this point; the name is not compared with the registered
            // scenes here.
            if (const char* v = value("a scene name")) o.scene = v;
        } else if (a == "--mode" || a == "--coach" || a == "--ghost" || a == "--music") {
            // One row per option, with a member pointer to the field it fills, so a single loop
            // serves all four. The position of a name is the value stored: "--mode pacer" stores
            // 2. Reordering names therefore changes what the start screen is asked for, and has to
            // match the numbers documented in Options. Shorter lists are padded with null.
            struct Choice {
                const char* option;
                const char* names[4];
                std::optional<int> Options::*field;
            };
            static const Choice kChoices[] = {
                {"--mode", {"programme", "free", "pacer", "hiit"}, &Options::mode},
                {"--coach", {"sara", "adam", nullptr, nullptr}, &Options::coach},
                {"--ghost", {"on", "off", nullptr, nullptr}, &Options::ghost},
                {"--music", {"game", "folder", "mix", nullptr}, &Options::music},
            };
            for (const Choice& c : kChoices) {
                if (a != c.option) continue;
                // Built from the row itself, as in "sara|adam", and used for both the missing
                // value and the wrong one, so a name added to the table appears in the messages
                // too.
                std::string list;
                for (const char* n : c.names)
                    if (n) list += (list.empty() ? "" : "|") + std::string(n);
                const char* v = value(list.c_str());
                // Leaves only the loop over the choices; the lambda has recorded the error.
                if (!v) break;
                bool found = false;
                // Null padding is skipped before the comparison, because comparing a std::string
                // with a null pointer is undefined. The match is exact, so "Pacer" is refused.
                for (int k = 0; k < 4; ++k)
                    if (c.names[k] && std::string(v) == c.names[k]) {
                        o.*c.field = k;
                        found = true;
                    }
                if (!found) o.errors.push_back(a + ": not " + list + ": " + v);
            }
        } else if (a == "--stay-in-menu") {
            o.stayInMenu = true;
        } else if (a == "--restart") {
            o.restart = true;
        } else if (a == "--end-at") {
            const char* v = value("a number");
            float f = 0.0f;
            // Limited to kMaxSeconds like --seconds, but here a value out of range is not stored,
            // so endAt stays empty.
            if (v && ParseFloat(v, f) && f >= 0.0f && f <= kMaxSeconds) o.endAt = f;
            else if (v) o.errors.push_back("--end-at: not a game second from 0 to " + Number(kMaxSeconds) + ": " + v);
        } else if (a == "--window") {
            const char* v = value("WIDTHxHEIGHT");
            unsigned w = 0, h = 0;
            // Only a lower case x separates the two numbers. x stays null when the value is
            // missing or has no separator, and the condition below tests that before using it.
            const char* x = v ? std::strchr(v, 'x') : nullptr;
            // ParseUnsigned needs terminated text, so the part before the x is copied: "1280x720"
            // gives "1280" and, from x + 1, "720". A second x, as in "1280x720x2", makes the
            // height fail. The upper limits also keep both numbers well within int for the casts.
            if (v && x && ParseUnsigned(std::string(v, x).c_str(), w) && ParseUnsigned(x + 1, h) && w >= 320 && h >= 240 &&
                w <= 7680 && h <= 4320) {
                o.windowWidth = static_cast<int>(w);
                o.windowHeight = static_cast<int>(h);
            } else if (v) {
                o.errors.push_back("--window: not WIDTHxHEIGHT from 320x240 to 7680x4320: " + std::string(v));
            }
        } else if (a == "--profile") {
            if (const char* v = value("NAME:HEIGHT:WEIGHT:AGE")) {
                const std::string p = v;
                // Three colons give the four fields that MenuDriver::StepProfile splits apart.
                // Only this shape is tested; whether height, weight and age are numbers is not
                // looked at here.
                int colons = 0;
                for (char ch : p) colons += ch == ':';
                bool printable = true;
                // ch is unsigned so that the bytes of a non-ASCII letter count as above 126 and
                // are refused, whether or not char is signed. Punctuation and spaces within the
                // range pass.
                for (unsigned char ch : p) printable = printable && ch >= 32 && ch <= 126;
                if (colons == 3 && printable) o.profile = p;
                else o.errors.push_back("--profile: not NAME:HEIGHT:WEIGHT:AGE in plain letters and digits: " + p);
            }
        } else if (a == "--tips") {
            const char* v = value("a number");
            unsigned u = 0;
            // The limit is tested while the number is still unsigned, so the cast to int cannot
            // change it.
            if (v && ParseUnsigned(v, u) && u <= 10000) o.tips = static_cast<int>(u);
            else if (v) o.errors.push_back("--tips: not a whole number from 0 to 10000: " + std::string(v));
        } else if (a == "--news-config") {
            if (const char* v = value("a file name")) {
                // With ec the test answers false on a file system error instead of throwing. A
                // folder of that name is refused as well, since it is not a regular file.
                std::error_code ec;
                if (std::filesystem::is_regular_file(v, ec)) o.newsConfig = v;
                else o.errors.push_back("--news-config: no such file: " + std::string(v));
            }
        } else if (a == "--date") {
            DateTime d;
            if (const char* v = value("a date")) {
                // ParseDate writes d only on success, so o.date is set from a complete date or not
                // at all.
                if (ParseDate(v, d)) o.date = d;
                else o.errors.push_back("--date: not a date YYYY-MM-DD[THH:MM]: " + std::string(v));
            }
        } else if (a == "--deck-open") {
            const char* v = value("a number of seconds");
            float f = 0.0f;
            if (v && ParseFloat(v, f) && f >= 0.0f && f <= kMaxSeconds) o.deckOpen = f;
            else if (v) o.errors.push_back("--deck-open: not a number of seconds from 0 to " + Number(kMaxSeconds) + ": " + v);
        } else if (a == "--press") {
            if (const char* v = value("KEY@SECONDS")) {
                const std::string text = v;
                const size_t at = text.rfind('@');
                // A text without '@' is caught before substr: npos + 1 wraps to 0, and the whole
                // text would otherwise be taken for the time below. Key::None then makes ok false.
                const Key key = at == std::string::npos ? Key::None : KeyFromName(text.substr(0, at));
                // KEY@S taps the key; KEY@S-E holds it from S to E.
                const std::string when = at == std::string::npos ? std::string() : text.substr(at + 1);
                // Without a dash, substr(0, npos) is the whole text and until keeps -1, which
                // marks a tap. "space@2-5" gives f = 2 and until = 5. In "space@-3" the dash comes
                // first, the start is empty, and the press is refused.
                const size_t dash = when.find('-');
                float f = 0.0f, until = -1.0f;
                // The end has to lie after the start, so "space@5-5" is an error and not a tap. f
                // is parsed before the end is compared with it, which the order of the && terms
                // guarantees.
                const bool ok = key != Key::None && ParseFloat(when.substr(0, dash).c_str(), f) && f >= 0.0f &&
                                f <= kMaxSeconds &&
                                (dash == std::string::npos ||
                                 (ParseFloat(when.substr(dash + 1).c_str(), until) && until > f && until <= kMaxSeconds));
                if (ok)
                    o.presses.push_back({static_cast<int>(key), f, until});
                else
                    o.errors.push_back("--press: not KEY@SECONDS or KEY@START-END (a letter, a digit, enter, space, "
                                       "tab, escape, up, down, left, right, pageup or pagedown): " + text);
            }
        } else if (a == "--buttons") {
            // ParseTimedList lowers the names, so "LT@3" works too. It appends straight to
            // o.buttons, so a second --buttons adds to the first.
            if (const char* v = value("BUTTON@SECONDS,..."))
                if (!ParseTimedList(v, {"a", "b", "x", "y", "lt", "lg"}, o.buttons))
                    o.errors.push_back("--buttons: not BUTTON@SECONDS,... (a, b, x, y, lt, lg): " + std::string(v));
        } else if (a == "--pinches") {
            if (const char* v = value("HAND@SECONDS,..."))
                if (!ParseTimedList(v, {"ri", "rm", "li", "lm"}, o.pinches))
                    o.errors.push_back("--pinches: not HAND@SECONDS,... (ri, rm, li, lm): " + std::string(v));
        } else if (a == "--wrist-tap") {
            if (const char* v = value("SECONDS,...")) {
                // Parsed into a list of its own, so a bad item leaves wristTaps without any part
                // of this option, unlike the buttons and pinches above.
                std::vector<Options::TimedInput> taps;
                std::string list;
                // Plain seconds are rewritten into the form ParseTimedList knows, with the dummy
                // name t: "5,9" becomes "5,t@9" here and "t@5,t@9" in the call. Empty items and
                // the limits are thus handled by the same code as for the other lists.
                for (const char* c = v; *c; ++c) list += *c == ',' ? std::string(",t@") : std::string(1, *c);
                if (ParseTimedList("t@" + list, {"t"}, taps))
                    for (const auto& t : taps) o.wristTaps.push_back(t.seconds);
                else
                    o.errors.push_back("--wrist-tap: not SECONDS,...: " + std::string(v));
            }
        } else if (a == "--perf") {
            o.perf = true;
        } else if (a == "--pickups") {
            o.pickups = true;
        } else if (a == "--controllers-down") {
            o.controllersDown = true;
        } else if (a == "--calibrate") {
            o.calibrate = true;
        } else if (a == "--guide") {
            if (const char* v = value("close, stay or skip")) {
                // A std::string so that == compares the characters; on the char pointer it would
                // compare addresses. The words have to be in lower case.
                const std::string g = v;
                if (g == "close") o.guide = Options::Guide::Close;
                else if (g == "stay") o.guide = Options::Guide::Stay;
                else if (g == "skip") o.guide = Options::Guide::Skip;
                else o.errors.push_back("--guide: not close, stay or skip: " + g);
            }
        } else if (a == "--hand") {
            o.hand = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on, so errors before or after --help are still collected, and the
            // caller decides which of the two comes first.
            o.help = true;
        } else {
            // A stray word ends up here as well, for example the second one in "--scene City
            // Park".
            o.errors.push_back("unknown option: " + a);
        }
    }
    return o;
}

// Kept apart from the help so that it can follow an error by itself; HelpText opens with it. A new
// option has to be added by hand both here and there.
std::string UsageText() {
    return "usage: jorvane [--headless] [--seconds N] [--cadence C] [--minutes M] [--seed S]\n"
           "               [--data-dir DIR] [--scene NAME] [--screenshot FILE] [--perf] [--pickups]\n"
           "               [--mode programme|free|pacer|hiit] [--coach sara|adam] [--ghost on|off]\n"
           "               [--music game|folder|mix] [--stay-in-menu] [--window WxH]\n"
           "               [--profile NAME:HEIGHT:WEIGHT:AGE] [--end-at S] [--restart]\n"
           "               [--news-config FILE] [--tips N] [--controllers-down] [--calibrate]\n"
           "               [--date YYYY-MM-DD[THH:MM]] [--guide close|stay|skip] [--hand]\n"
           "               [--deck-open S] [--press KEY@S]... [--buttons B@S,...] [--pinches P@S,...]\n"
           "               [--wrist-tap S,...] [--help]\n";
}

// The limits are formatted from the constants the parser checks, so they follow a change of these.
// The other figures, such as the 10 seconds that Options::seconds starts with, are plain text and
// need editing along with the code.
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
           "                     free run without time limit; with 10, 15, 20, 30, 45, 60 or 0\n"
           "                     the start screen is worked as a runner would (stick and A), another\n"
           "                     length starts that workout directly (default: no workout)\n"
           "  --seed S           the city's seed, the shared random generator's and the headless runner's\n"
           "                     route (default: the city's own)\n"
           "  --data-dir DIR     the folder the game saves in (default: $XDG_DATA_HOME/jorvane, else\n"
           "                     ~/.local/share/jorvane)\n"
           "  --scene NAME       a registered scene instead of the city (default: City)\n"
           "  --screenshot FILE  the window writes its last frame to FILE, .png or .jpg/.jpeg, in a folder\n"
           "                     that exists (default: none)\n"
           "  --perf             headless: run the performance monitor and report its figures (default: off)\n"
           "  --pickups          switch the city's arcade pickups on (default: off)\n"
           "  --mode M           start screen: programme, free, pacer or hiit (default: as stored)\n"
           "  --coach C          start screen: sara or adam (default: as stored)\n"
           "  --ghost G          start screen: on or off (default: as stored)\n"
           "  --music S          start screen: game, folder or mix (default: as stored)\n"
           "  --stay-in-menu     headless without --minutes: keep the start screen up (default: it closes)\n"
           "  --window WxH       desktop: the window's size in pixels (default: the driver's)\n"
           "  --profile P        headless: type NAME:HEIGHT:WEIGHT:AGE into the profile editor first\n"
           "  --end-at S         headless: hold the menu button from game second S until the run ends\n"
           "  --restart          headless: on the end screen press A, so the scene reloads and runs again\n"
           "  --news-config FILE the news feed's addresses instead of the built-in resources/News/feeds.json\n"
           "                     (default: the built-in one)\n"
           "  --tips N           headless: draw N tips from the tips library and report them (default: none)\n"
           "  --date D           headless: the calendar's local date, YYYY-MM-DD or YYYY-MM-DDTHH:MM\n"
           "                     (default: today)\n"
           "  --controllers-down headless: the hands are tracked and both controllers lie tracked on a table, so\n"
           "                     the watch sits on the left wrist (default: controllers in hand)\n"
           "  --calibrate        headless: hold the left stick click 1.5 s, lift the watch 3 cm with the right\n"
           "                     grip, hold again; the new pose is saved (default: off)\n"
           "  --guide G          headless: once the guide takes input, close it with A, leave it up (stay), or\n"
           "                     tick its skip option with the right controller and then close it (skip)\n"
           "                     (default: close)\n"
           "  --hand             headless: do what --guide says with a tracked right hand's ray and pinch\n"
           "                     (default: the controller)\n"
           "  --buttons B@S,...  headless: press controller buttons at game seconds: a, b, x, y, lt (left index\n"
           "                     trigger), lg (left grip) (default: none)\n"
           "  --pinches P@S,...  headless: the hands are tracked and pinch at game seconds: ri, rm, li, lm (right\n"
           "                     or left, index or middle) (default: none)\n"
           "  --wrist-tap S,...  headless: swing the right controller out and back onto the watch at game seconds\n"
           "                     (default: none)\n"
           "  --deck-open S      headless: press Y on the left controller at game second S, which opens the\n"
           "                     side deck (default: never)\n"
           "  --press KEY@S      press KEY at game second S (KEY@S-E: hold it from S to E); may be repeated\n"
           "                     (default: none)\n"
           "  -h, --help         print this and exit\n";
}

} // namespace jv::app
