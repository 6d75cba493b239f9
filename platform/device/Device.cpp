#include "platform/device/Device.h"

#include <cstdlib>
#include <utility>

#include "platform/scene/Statics.h"

namespace jv {
namespace {

EngineStatic<std::string> s_languageForTests;
EngineStatic<std::string> s_localeForTests;

// The first of LC_ALL, LC_MESSAGES, LANG that is set and not empty.
std::string_view EnvironmentLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

// ISO 639-1 codes of the languages a headset is commonly set to; the rest read as "Unknown".
constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"bg", "Bulgarian"}, {"ca", "Catalan"},
    {"cs", "Czech"},     {"da", "Danish"},     {"de", "German"},    {"el", "Greek"},
    {"en", "English"},   {"es", "Spanish"},    {"et", "Estonian"},  {"eu", "Basque"},
    {"fi", "Finnish"},   {"fr", "French"},     {"he", "Hebrew"},    {"hu", "Hungarian"},
    {"id", "Indonesian"}, {"is", "Icelandic"}, {"it", "Italian"},   {"ja", "Japanese"},
    {"ko", "Korean"},    {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"nb", "Norwegian"},
    {"nl", "Dutch"},     {"no", "Norwegian"},  {"pl", "Polish"},    {"pt", "Portuguese"},
    {"ro", "Romanian"},  {"ru", "Russian"},    {"sk", "Slovak"},    {"sl", "Slovenian"},
    {"sr", "Serbian"},   {"sv", "Swedish"},    {"th", "Thai"},      {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

} // namespace

std::string Device::LanguageFromLocale(std::string_view locale) {
    // "de_DE.UTF-8@euro" -> "de"
    const size_t end = locale.find_first_of("_.@-");
    std::string code(locale.substr(0, end));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [iso, name] : kLanguages)
        if (code == iso) return std::string(name);
    return "Unknown";
}

std::string Device::SystemLanguage() {
    if (!s_languageForTests.get().empty()) return s_languageForTests.get();
    std::string_view locale = EnvironmentLocale();
    return locale.empty() ? "Unknown" : LanguageFromLocale(locale);
}

std::string Device::CountryFromLocale(std::string_view locale) {
    // "pt_BR.UTF-8@euro" -> "BR"; "C", "POSIX" and "it" have no territory.
    const size_t sep = locale.find('_');
    if (sep == std::string_view::npos) return "";
    std::string_view rest = locale.substr(sep + 1);
    rest = rest.substr(0, rest.find_first_of(".@"));
    if (rest.size() != 2) return "";
    std::string code;
    for (char c : rest) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return "";
        code.push_back(c);
    }
    return code;
}

std::string Device::SystemCountry() {
    if (!s_localeForTests.get().empty()) return CountryFromLocale(s_localeForTests.get());
    return CountryFromLocale(EnvironmentLocale());
}

void Device::SetSystemLocaleForTests(std::string_view locale) { s_localeForTests = std::string(locale); }

void Device::SetSystemLanguageForTests(std::string_view name) { s_languageForTests = std::string(name); }

} // namespace jv
