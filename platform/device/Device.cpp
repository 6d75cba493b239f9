#include "platform/device/Device.h"

#include <cstdlib>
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

std::string Device::SystemLanguage() {
    if (!s_languageForTests.get().empty()) return s_languageForTests.get();
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return LanguageFromLocale(v);
    }
    return "Unknown";
}

void Device::SetSystemLanguageForTests(std::string_view name) { s_languageForTests = std::string(name); }

} // namespace jv
