#pragma once
// Device and app information the game asks of the platform. For now: the system language and country.
#include <string>
#include <string_view>

namespace jv {

class Device {
public:
    // The system language as an English name ("Italian", "German", "Dutch", ...), "Unknown" when the
    // locale names none. Read from LC_ALL, LC_MESSAGES, then LANG (the first one set and not empty).
    static std::string SystemLanguage();

    // Pins the system language for tests; an empty name goes back to the environment.
    // Cleared when a new engine instance starts.
    static void SetSystemLanguageForTests(std::string_view name);

    // The language name of a POSIX locale such as "de_DE.UTF-8" or "pt_BR"; "Unknown" for "C",
    // "POSIX", an empty text or a code not in our list.
    static std::string LanguageFromLocale(std::string_view locale);

    // The locale's territory in upper case ("IT" for "it_IT.UTF-8"), "" when the locale names none
    // ("C", "POSIX", "it", a territory that is not two letters). Same variables as SystemLanguage.
    static std::string SystemCountry();
    static std::string CountryFromLocale(std::string_view locale);
    // Pins the locale the country is read from for tests ("" reads the environment again; "C" names no
    // country). Cleared when a new engine instance starts.
    static void SetSystemLocaleForTests(std::string_view locale);
};

} // namespace jv
