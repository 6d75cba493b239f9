#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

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
           "               [--data-dir DIR] [--scene NAME] [--screenshot FILE] [--perf] [--pickups]\n"
           "               [--news-config FILE] [--tips N]\n";
}

} // namespace jv::app
