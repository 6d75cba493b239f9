#include "platform/device/Device.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "platform/scene/Statics.h"

namespace jv {
namespace {

EngineStatic<std::string> s_languageForTests;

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

namespace {
// The first of the variables that is set and not empty; "C" when none is.
std::string FirstSet(std::initializer_list<const char*> vars) {
    for (const char* var : vars) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "C";
}
} // namespace

std::string Device::SystemLanguage() {
    if (!s_languageForTests.get().empty()) return s_languageForTests.get();
    const std::string locale = FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    // LANGUAGE lists languages in order of preference ("fr:en"); the C locale switches it off.
    const char* list = std::getenv("LANGUAGE");
    if (list && *list && locale != "C" && locale != "POSIX") {
        const std::string_view all(list);
        const std::string_view first = all.substr(0, all.find(':'));
        if (!first.empty()) return LanguageFromLocale(first);
    }
    return LanguageFromLocale(locale);
}

std::string Device::SystemNumberLocale() { return FirstSet({"LC_ALL", "LC_NUMERIC", "LANG"}); }

void Device::SetSystemLanguageForTests(std::string_view name) { s_languageForTests = std::string(name); }

} // namespace jv
