/*
 * Answers questions about the machine from environment variables, POSIX calls, /sys and /proc,
 * with a fallback where a source gives nothing. Pinned language, locale and model are looked at
 * before the system, and an empty pin counts as none. Language and country start from a locale
 * name, which the two FromLocale parsers cut apart without touching any state. The Android answers
 * are simulated: flag, permissions and API level come from the statics here, not from the OS.
 */
#include "platform/device/Device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <thread>
#include <utility>

#include "platform/scene/Statics.h"

namespace jv {
namespace {

EngineStatic<std::string> s_languageForTests;
EngineStatic<std::string> s_localeForTests;

EngineStatic<bool> s_android{false};
EngineStatic<std::string> s_modelForTests;
EngineStatic<bool> s_permissionsHeld{false};
// Seen through ApiLevel only while s_android is on.
EngineStatic<std::optional<int>> s_apiLevel{std::optional<int>(32)};
// Requests in the order they were made, repeats included. Adding one does not change
// s_permissionsHeld.
EngineStatic<std::vector<std::string>> s_requested;
EngineStatic<std::string> s_graphicsDevice{std::string("Headless")};

// Cuts the back first, so a text of nothing but blanks is already empty when the front is scanned.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// A missing file, a failed read and a blank first line all give an empty text, so callers have one
// case to test.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return Trimmed(line);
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

// Cuts the code at the first separator, lowers it and looks for an exact match. "C" becomes "c",
// which is not in the table, and so reads as "Unknown".
std::string Device::LanguageFromLocale(std::string_view locale) {
    // "de_DE.UTF-8@euro" -> "de"
    const size_t end = locale.find_first_of("_.@-");
    // Without a separator end is npos, and substr takes the whole text.
    std::string code(locale.substr(0, end));
    // Lowers ASCII letters by hand, so the result does not depend on the process's own C locale.
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [iso, name] : kLanguages)
        if (code == iso) return std::string(name);
    return "Unknown";
}

namespace {
// The first of the variables that is set and not empty; "C" when none is.
std::string FirstSet(std::initializer_list<const char*> vars) {
    // The order of the list is the order of precedence; an empty variable is passed over like an
    // unset one.
    for (const char* var : vars) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "C";
}
} // namespace

std::string Device::SystemLanguage() {
    // The pin is a finished language name, so it is returned as it stands and not parsed as a
    // locale.
    if (!s_languageForTests.get().empty()) return s_languageForTests.get();
    const std::string locale = FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    // LANGUAGE lists languages in order of preference ("fr:en"); the C locale switches it off.
    const char* list = std::getenv("LANGUAGE");
    if (list && *list && locale != "C" && locale != "POSIX") {
        const std::string_view all(list);
        // Without a colon find gives npos, and the whole list is the first entry.
        const std::string_view first = all.substr(0, all.find(':'));
        // A list that begins with a colon falls through to the locale. Otherwise the first entry
        // decides alone: "xx:en" gives "Unknown", not "English".
        if (!first.empty()) return LanguageFromLocale(first);
    }
    return LanguageFromLocale(locale);
}

std::string Device::SystemNumberLocale() { return FirstSet({"LC_ALL", "LC_NUMERIC", "LANG"}); }

std::string Device::CountryFromLocale(std::string_view locale) {
    // "pt_BR.UTF-8@euro" -> "BR"; "C", "POSIX" and "it" have no territory.
    const size_t sep = locale.find('_');
    if (sep == std::string_view::npos) return "";
    std::string_view rest = locale.substr(sep + 1);
    // Drops codeset and modifier, so "BR.UTF-8@euro" leaves "BR".
    rest = rest.substr(0, rest.find_first_of(".@"));
    // Numeric regions such as the "419" of "es_419" end here.
    if (rest.size() != 2) return "";
    std::string code;
    for (char c : rest) {
        // Raises the letter before the range test, so "it_it" gives "IT" while "it_1t" gives no
        // country.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return "";
        code.push_back(c);
    }
    return code;
}

std::string Device::SystemCountry() {
    // The pin is a whole locale, not a country code: "IT" alone has no underscore and gives no
    // country.
    if (!s_localeForTests.get().empty()) return CountryFromLocale(s_localeForTests.get());
    return CountryFromLocale(FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"}));
}

void Device::SetSystemLocaleForTests(std::string_view locale) { s_localeForTests = std::string(locale); }

void Device::SetSystemLanguageForTests(std::string_view name) { s_languageForTests = std::string(name); }

bool Device::IsAndroid() { return s_android; }
void Device::SetAndroidForTests(bool on) { s_android = on; }

std::vector<std::string> Device::MusicFolders() {
    if (IsAndroid()) return {"/sdcard/Music", "/storage/emulated/0/Music"};
    const char* xdg = std::getenv("XDG_MUSIC_DIR");
    if (xdg && *xdg) return {xdg};
    const char* home = std::getenv("HOME");
    if (home && *home) return {std::string(home) + "/Music"};
    // With neither variable set there is no folder to offer, so callers must cope with an empty
    // list.
    return {};
}

// The permission's name is not looked at; on simulated Android one flag answers for all of them.
bool Device::HasPermission(std::string_view permission) { return !IsAndroid() || s_permissionsHeld; }
void Device::RequestPermission(std::string_view permission) { s_requested.get().emplace_back(permission); }
std::optional<int> Device::ApiLevel() { return IsAndroid() ? s_apiLevel.get() : std::nullopt; }
void Device::SetPermissionsHeldForTests(bool held) { s_permissionsHeld = held; }
void Device::SetApiLevelForTests(std::optional<int> level) { s_apiLevel = level; }
// Refers to the live list, so later requests show up in it. Copy it to keep a snapshot.
const std::vector<std::string>& Device::RequestedPermissions() { return s_requested.get(); }

std::string Device::DeviceModel() {
    if (!s_modelForTests.get().empty()) return s_modelForTests.get();
    std::string model = FirstLine("/sys/class/dmi/id/product_name");
    if (!model.empty()) return model;
    char host[256] = {};
    // The buffer is zeroed and its last byte is kept from gethostname, so a name that fills the
    // rest still ends in a null.
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
    return "Unknown";
}
void Device::SetDeviceModelForTests(std::string_view model) { s_modelForTests = std::string(model); }

std::string Device::OperatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "Unknown";
    return std::string(u.sysname) + " " + u.release;
}

std::string Device::GraphicsDeviceName() { return s_graphicsDevice.get(); }
void Device::SetGraphicsDeviceName(std::string_view name) {
    s_graphicsDevice = name.empty() ? std::string("Headless") : std::string(name);
}

int Device::ProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when the count is not known; callers get at least 1.
    return n > 0 ? static_cast<int>(n) : 1;
}

int Device::SystemMemoryMB() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 on failure, which is reported as 0 MB.
    if (pages <= 0 || size <= 0) return 0;
    // Multiplies in 64 bits before dividing: 4194304 pages of 4096 bytes are 16 GiB, too much for
    // a 32-bit int, and come out as 16384.
    return static_cast<int>(static_cast<int64_t>(pages) * size / (1024 * 1024));
}

std::string Device::AppVersion() { return "0.1.0"; }
std::string Device::EngineName() { return "Jorvane Engine"; }
std::string Device::EngineVersion() { return "0.1"; }
std::string Device::QualityLevelName() { return "High"; }

int64_t Device::MemoryInUseBytes() {
    // statm: total and resident pages.
    std::ifstream in("/proc/self/statm");
    long long total = 0, resident = 0;
    // The total is read only to get past it to the resident count.
    if (!(in >> total >> resident) || resident < 0) return 0;
    const long page = sysconf(_SC_PAGE_SIZE);
    // Turns pages into bytes: 5000 resident pages of 4096 bytes give 20480000.
    return page > 0 ? static_cast<int64_t>(resident) * page : 0;
}

} // namespace jv
