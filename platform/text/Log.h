#pragma once
// The one log: info, warning and error. A line goes out exactly as the caller wrote it, Italian text and
// rich-text tags included.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jv {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);

    // Lines below this level are not printed (they still reach captures). Default Info.
    static void SetPrintLevel(LogLevel level);
    static void SetPrintEnabled(bool enabled);
};

// Collects every log line while it lives (nested captures all receive the lines). Used by tests.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    // True if some line of this level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    bool ContainsAny(std::string_view text) const;
    size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    friend class Log;
    std::vector<Entry> entries_;
};

} // namespace jv
