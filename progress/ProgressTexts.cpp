#include "progress/ProgressTexts.h"

#include "core/Loc.h"
#include "core/LocTable.h"
#include "core/UserProfile.h"

namespace jv {
namespace {

constexpr TextTable<ProgressTexts::Texts>::Entry kEntries[] = {
#include "progress/ProgressTextsData.inc"
};

constexpr std::string_view kSeasonPrefix = "m_season_";
constexpr std::string_view kSeasonLabel = "m_season_label";
constexpr size_t kEnglish = 1;

TextTable<ProgressTexts::Texts> s_table;

bool IsSeasonId(std::string_view id) { return id.starts_with(kSeasonPrefix) && id != kSeasonLabel; }

// The profile's fitness labels are texts of this table.
const bool g_fitnessTexts =
    (UserProfile::SetTextLookup([](std::string_view key) { return ProgressTexts::T(key); }), true);

} // namespace

const ProgressTexts::Map& ProgressTexts::S() { return s_table.Get(kEntries); }

std::string_view ProgressTexts::Pick(const Texts& texts, int lang) {
    if (lang >= 0 && static_cast<size_t>(lang) < texts.size() && !texts[static_cast<size_t>(lang)].empty())
        return texts[static_cast<size_t>(lang)];
    return texts[kEnglish];
}

bool ProgressTexts::Knows(std::string_view id) { return IsSeasonId(id) || S().contains(id); }

std::string ProgressTexts::T(std::string_view id) { return T(id, static_cast<int>(Loc::Current())); }

std::string ProgressTexts::T(std::string_view id, int lang) {
    const Map& table = S();
    if (IsSeasonId(id)) {
        // A season medal id carries its season after the prefix. It is put in as it stands, not
        // formatted, so braces in it stay literal.
        const std::string_view season = id.substr(kSeasonPrefix.size());
        std::string label(Pick(table.at(kSeasonLabel), lang));
        if (const size_t at = label.find("{0}"); at != std::string::npos) label.replace(at, 3, season);
        return label;
    }
    auto it = table.find(id);
    if (it == table.end()) return std::string(id);
    return std::string(Pick(it->second, lang));
}

} // namespace jv
