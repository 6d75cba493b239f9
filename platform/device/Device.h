#pragma once
// Device and app information the game asks of the platform. For now: the system language.
#include <string>
#include <string_view>

namespace jv {

class Device {
public:
    // The system language as an English name ("Italian", "German", "Dutch", ...), "Unknown" when the
    // locale names none. Read as GNU programs read it: the first entry of LANGUAGE, unless the locale
    // (LC_ALL, LC_MESSAGES, then LANG: the first one set and not empty) is unset, "C" or "POSIX".
    static std::string SystemLanguage();

    // The locale numbers are written in: LC_ALL, LC_NUMERIC, then LANG (the first one set and not
    // empty); "C" when none is.
    static std::string SystemNumberLocale();

    // Pins the system language for tests; an empty name goes back to the environment.
    // Cleared when a new engine instance starts.
    static void SetSystemLanguageForTests(std::string_view name);

    // The language name of a POSIX locale such as "de_DE.UTF-8" or "pt_BR"; "Unknown" for "C",
    // "POSIX", an empty text or a code not in our list.
    static std::string LanguageFromLocale(std::string_view locale);
};

} // namespace jv
