/*
 * Keeps one process-wide log state behind a mutex: the registered captures, the print level and
 * the print switch. The level shortcuts go through Write, which copies the line into each
 * registered capture and then prints it to stderr if the switch and the level allow. A capture
 * adds itself to the list when built and takes itself out when destroyed, so the list holds plain
 * pointers and owns nothing.
 */
#include "platform/text/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace jv {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
    LogLevel printLevel = LogLevel::Info;
    bool printEnabled = true;
};
// Built on first use, so a line logged while another static object is being constructed still
// finds a ready state.
LogState& State() {
    static LogState s;
    return s;
}
const char* Prefix(LogLevel l) {
    switch (l) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "WARNING: ";
    case LogLevel::Error: return "ERROR: ";
    }
    return "";
}
} // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto* c : s.captures) c->entries_.push_back({level, std::string(line)});
    if (s.printEnabled && level >= s.printLevel) {
        // The view need not end in a null byte, so its length goes in as the precision of %.*s.
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
    }
}

void Log::SetPrintLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().printLevel = level;
}

void Log::SetPrintEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().printEnabled = enabled;
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Removes by address under the lock, so no later Write can reach a capture that is gone.
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.level == level && e.text.find(text) != std::string::npos;
    });
}

bool LogCapture::ContainsAny(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.text.find(text) != std::string::npos; });
}

size_t LogCapture::Count(LogLevel level) const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.level == level; }));
}

} // namespace jv
