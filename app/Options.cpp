#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
                o.seconds = f;
                o.secondsGiven = true;
            } else if (a == "--cadence") {
                o.cadence = f;
            } else {
                o.minutes = f;
            }
        } else if (a == "--seed") {
            const char* v = value("a number");
            unsigned u = 0;
            if (v && ParseUnsigned(v, u)) o.seed = u;
            else if (v) o.errors.push_back("--seed: not a whole number: " + std::string(v));
        } else if (a == "--data-dir") {
            if (const char* v = value("a folder")) o.dataDir = v;
        } else if (a == "--screenshot") {
            if (const char* v = value("a file name")) o.screenshot = v;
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
        } else if (a == "--help" || a == "-h") {
            o.errors.push_back("");
        } else {
            o.errors.push_back("unknown option: " + a);
        }
    }
    return o;
}

std::string UsageText() {
    return "usage: jorvane [--headless] [--seconds N] [--cadence C] [--minutes M] [--seed S]\n"
           "               [--data-dir DIR] [--scene NAME] [--screenshot FILE] [--mode free|pacer|hiit]\n"
           "               [--perf] [--pickups] [--date YYYY-MM-DD[THH:MM]]\n";
}

} // namespace jv::app
