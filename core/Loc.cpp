/*
 * Decides the display language on first use and translates Italian texts into it. Current runs
 * Init once, which takes the stored override or else maps the system language; T then looks the
 * text up in LocTable and falls back to the Italian.
 */
#include "core/Loc.h"

#include "core/LocTable.h"
#include "platform/device/Device.h"
#include "platform/scene/Statics.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"

namespace jv {
namespace {

EngineStatic<bool> s_init(false);
EngineStatic<Loc::Lang> s_lang(Loc::Lang::EN);

// Both tables are indexed by the Lang value, so their order must match the enum, and InRange must
// match their length.
constexpr std::string_view kCodes[] = {"it", "en", "es", "fr", "de", "pt"};
constexpr std::string_view kNames[] = {"IT", "EN", "ES", "FR", "DE", "PT"};

bool InRange(int v) { return v >= 0 && v <= 5; }

} // namespace

void Loc::Init() {
    // Mark first: anything that reads the language while we decide gets the value being decided,
    // and the decision is never taken twice.
    s_init = true;
    const std::string system = Device::SystemLanguage();
    // The default of -1 is out of range, so a missing preference leads to the system language, as
    // does a stored 6.
    const int over = Prefs::GetInt(kOverrideKey, -1);
    s_lang = InRange(over) ? static_cast<Lang>(over) : FromSystem(system);
    Log::Info(Format(Culture::Invariant(), "[Loc] Lingua di sistema: {0} -> {1}", system, NameOf(s_lang)));
}

Loc::Lang Loc::Current() {
    if (!s_init) Init();
    return s_lang;
}

std::string_view Loc::CodeOf(int lang) { return InRange(lang) ? kCodes[lang] : "en"; }

std::string_view Loc::Code() { return CodeOf(static_cast<int>(Current())); }

std::string Loc::NameOf(Lang lang) {
    const int i = static_cast<int>(lang);
    return InRange(i) ? std::string(kNames[i]) : std::to_string(i);
}

Loc::Lang Loc::FromSystem(std::string_view s) {
    if (s == "French") return Lang::FR;
    if (s == "German") return Lang::DE;
    if (s == "Italian") return Lang::IT;
    if (s == "Portuguese") return Lang::PT;
    if (s == "Spanish") return Lang::ES;
    return Lang::EN;
}

std::string Loc::T(std::string_view italian) {
    if (italian.empty()) return {};
    const int lang = static_cast<int>(Current());
    if (lang == static_cast<int>(Lang::IT)) return std::string(italian);
    if (const LocTable::Row* row = LocTable::Find(italian)) {
        // Italian returned above, so lang is at least 1 here and the index cannot wrap; French, 3,
        // reads cell 2.
        const size_t i = static_cast<size_t>(lang - 1);
        // An empty cell counts as untranslated and falls through to the Italian.
        if (i < row->size() && !(*row)[i].empty()) return std::string((*row)[i]);
    }
    return std::string(italian);
}

} // namespace jv
