/*
 * Parses one language's tips, shuffles them with a stored seed and hands them out one at a time.
 * Count and Next both go through Init, which reloads only when the current language code differs
 * from the loaded one, so a language switch takes effect at the next call. Code, tips, order and
 * cursor are set together there and must match: the order is a permutation of the tips' indices,
 * and the cursor is a position in the order, not in the tips. One seed serves all languages.
 */
#include "wrist/TipsLibrary.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "core/Loc.h"
#include "platform/scene/Random.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"

namespace jv {
namespace {

struct CategoryRow {
    std::string_view category;
    std::string_view label; // Italian key of the localisation table
    std::string_view colour;
};

constexpr CategoryRow kCategories[] = {
    {"run", "CORSA", "#4FC3F7"},          {"recovery", "RECUPERO", "#81C784"},
    {"food", "ALIMENTAZIONE", "#FF8A65"}, {"water", "IDRATAZIONE", "#64B5F6"},
    {"train", "ALLENAMENTO", "#FFB74D"},  {"mind", "MENTE", "#F48FB1"},
    {"sleep", "SONNO", "#B39DDB"},
};
constexpr CategoryRow kOtherCategory{"fact", "CURIOSITÀ", "#FFD54F"};

// A tips resource is a few tens of KB; anything far larger is not one.
constexpr size_t kMaxResourceBytes = size_t{1} * 1024 * 1024;

} // namespace

std::vector<TipsLibrary::Tip> TipsLibrary::ParseText(std::string_view text) {
    std::vector<Tip> tips;
    tips.reserve(128);
    for (std::string_view raw : Split(text, "\n")) {
        std::string_view line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const size_t bar = line.find('|');
        // Both halves must be non-empty, so a bar at either end of the trimmed line drops it. Only
        // the first bar splits: "run|a|b" gives the text "a|b".
        if (bar == std::string_view::npos || bar == 0 || bar == line.size() - 1) continue;
        Tip t{ToLower(Trim(line.substr(0, bar))), std::string(Trim(line.substr(bar + 1)))};
        tips.push_back(std::move(t));
    }
    return tips;
}

std::vector<TipsLibrary::Tip> TipsLibrary::Load(std::string_view code) {
    const std::string name = "tips_" + std::string(code);
    const std::filesystem::path path = Paths::ResourcesPath() / "Tips" / (name + ".txt");
    std::error_code ec;
    std::optional<std::string> text;
    if (std::filesystem::is_regular_file(path, ec)) {
        std::string error;
        text = ReadFileBytes(path, kMaxResourceBytes, &error);
        if (!text) Log::Warning("[Consigli] Risorsa Tips/" + name + " non leggibile: " + error);
    }
    // An unreadable file falls back to the built-in copy just as a missing one does.
    if (!text) {
        const char* embedded = TipsEmbedded::Get(code);
        Log::Warning("[Consigli] Risorsa Tips/" + name + " non trovata, uso la copia interna");
        if (!embedded) return {};
        text = std::string(embedded);
    }
    if (text->empty()) return {};
    return ParseText(*text);
}

std::vector<int> TipsLibrary::Shuffle(int n, int seed) {
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    // Its own generator: the shared one is never drawn from here.
    SeededRandom rng(static_cast<uint32_t>(seed));
    // The order of these draws is part of the stored state: changing it would reshuffle under a
    // saved cursor, repeating some tips and skipping others. For n = 4 it draws three times, at i
    // = 3, 2 and 1; for n below 2, not at all.
    for (int i = n - 1; i >= 1; --i) {
        const int j = rng.Next(i + 1);
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }
    return order;
}

void TipsLibrary::Init() {
    const std::string code(Loc::Code());
    if (s_loaded && s_code.get() == code) return;
    s_code = code;
    s_tips = Load(code);
    // s_code stays on the requested code here also because the early return compares it; storing
    // "en" would reload at every call.
    if (s_tips->empty() && code != "en") s_tips = Load("en"); // the cursor key keeps the current code
    s_loaded = true;
    const int count = static_cast<int>(s_tips->size());
    if (count > 0)
        Log::Info("[Consigli] Caricati " + std::to_string(count) + " consigli (" + code + ")");
    else
        Log::Warning("[Consigli] Nessun file di consigli per la lingua (" + code + ")");

    // 0 stands for "no seed yet", which is why the draw starts at 1.
    int seed = Prefs::GetInt(SeedKey, 0);
    if (seed == 0) {
        seed = Random::Range(1, INT_MAX); // 1 .. 2^31 - 2
        Prefs::SetInt(SeedKey, seed);
    }
    s_order = Shuffle(count, seed);
    // A tips text may have become shorter since the cursor was stored: 50 with 40 tips left
    // becomes 39. Zero tips are handled apart because clamp needs its lower bound not above the
    // upper.
    s_cursor = count > 0 ? std::clamp(Prefs::GetInt(CursorKey(), 0), 0, count - 1) : 0;
}

int TipsLibrary::Count() {
    Init();
    return static_cast<int>(s_tips->size());
}

TipsLibrary::Tip TipsLibrary::Next() {
    Init();
    const int count = static_cast<int>(s_tips->size());
    if (count == 0) return {};
    Tip t = s_tips.get()[static_cast<size_t>(s_order.get()[static_cast<size_t>(s_cursor.get())])];
    s_cursor = (s_cursor + 1) % count;
    Prefs::SetInt(CursorKey(), s_cursor); // no flush: the store saves at quit
    return t;
}

std::string TipsLibrary::CategoryLabel(std::string_view category, std::string& colorHex) {
    const CategoryRow* row = &kOtherCategory;
    // The match is exact, which works for parsed tips because ParseText lower-cases the category;
    // an unknown one keeps the "fact" row.
    for (const CategoryRow& r : kCategories)
        if (r.category == category) row = &r;
    colorHex = std::string(row->colour);
    return Loc::T(row->label);
}

std::string TipsLibrary::CursorKey() { return CursorKeyPrefix + s_code.get(); }

} // namespace jv
