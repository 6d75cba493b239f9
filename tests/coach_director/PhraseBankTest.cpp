// The phrase bank: its keys and variant counts, six complete languages with the same placeholders, texts
// that format with their argument count, no markup; and the voice clips the build speaks from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "coach/CoachDirector.h"
#include "coach/CoachPhrases.h"
#include "core/Loc.h"
#include "platform/text/Format.h"

namespace jv::test {
namespace {

struct KeyCount {
    const char* key;
    size_t variants;
};

// Row order is part of the check, as row k is compared with entry k of the bank. A new key or
// variant needs its row changed here as well as the total of 144 below, which is the sum of this
// column.
constexpr KeyCount kKeys[] = {
    {"greet_name", 3},   {"cheer_name", 6},      {"greet_morning", 3},   {"greet_afternoon", 3},
    {"greet_evening", 3}, {"welcome_first", 2},  {"welcome_streak", 2},  {"welcome_gap", 2},
    {"welcome_last", 2}, {"goal", 3},            {"milestone_km", 4},    {"halfway", 2},
    {"goal_reached", 2}, {"record_distance", 2}, {"time_minutes", 3},    {"pace_up", 2},
    {"pace_down", 2},    {"pacer_slow", 2},      {"pacer_fast", 2},      {"pacer_ok", 2},
    {"cadence_low", 2},  {"hr_high", 2},         {"hr_fatburn", 2},      {"stopped", 3},
    {"resumed", 2},      {"calories", 2},        {"hydration_low", 2},   {"motivation", 30},
    {"tip", 12},         {"city", 10},           {"late", 10},           {"end_summary", 2},
    {"end_avg", 1},      {"end_record", 2},      {"end_better", 2},      {"end_less", 2},
    {"end_streak", 2},   {"end_total", 2},       {"end_next", 2},
};

// The result is a set, so order and repeats don't count: a translation may swap "{0}" and "{1}" in
// its sentence and still match. The pattern takes one digit between braces and nothing else.
std::set<std::string> Placeholders(std::string_view text) {
    static const std::regex item(R"(\{\d\})");
    std::set<std::string> out;
    // The regex iterators point into this copy, so it must outlive the loop.
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), item); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(CoachPhrases, KeysInOrderWithTheirVariantCountsInEveryLanguage) {
    const auto& bank = CoachPhrases::Bank();
    // Stops the test on a size mismatch, because the loop indexes kKeys with the bank's positions
    // and could run past its end.
    ASSERT_EQ(bank.size(), std::size(kKeys));
    size_t perLanguage = 0;
    for (size_t k = 0; k < bank.size(); ++k) {
        EXPECT_EQ(bank[k].key, kKeys[k].key) << k;
        for (int lang = 0; lang < CoachPhrases::kLanguages; ++lang) {
            const auto& list = bank[k].texts[static_cast<size_t>(lang)];
            EXPECT_EQ(list.size(), kKeys[k].variants) << kKeys[k].key << " lang " << lang;
            for (std::string_view t : list) EXPECT_FALSE(t.empty()) << kKeys[k].key << " lang " << lang;
        }
        perLanguage += kKeys[k].variants;
    }
    // Adds up the table's own column; with the list sizes checked above, the total holds for each
    // language.
    EXPECT_EQ(perLanguage, 144u);
    EXPECT_EQ(CoachPhrases::Find("no_such_key"), nullptr);
    EXPECT_EQ(CoachPhrases::For("goal", 1)[2], "Goal of the day: {0} km!");
    EXPECT_EQ(CoachPhrases::For("end_avg", 1)[0], "Average {0} km/h and {1} kcal burned.");
}

TEST(CoachPhrases, EveryTextKeepsItsKeysPlaceholdersFormatsAndCarriesNoMarkup) {
    for (const auto& e : CoachPhrases::Bank()) {
        const auto& english = e.texts[1];
        for (size_t v = 0; v < english.size(); ++v) {
            const std::set<std::string> want = Placeholders(english[v]);
            // One argument per placeholder: the end summary and average take two, the others at most one.
            EXPECT_LE(want.size(), (e.key == "end_summary" || e.key == "end_avg") ? 2u : 1u) << e.key;
            // The index v comes from the English list, so this loop relies on the equal list
            // lengths that the test above checks.
            for (int lang = 0; lang < CoachPhrases::kLanguages; ++lang) {
                const std::string_view t = e.texts[static_cast<size_t>(lang)][v];
                EXPECT_EQ(Placeholders(t), want) << e.key << " " << v << " lang " << lang << ": " << t;
                EXPECT_EQ(t.find('<'), std::string_view::npos) << t;
                // A text without a placeholder is formatted with one argument too. A brace left in
                // the result means an unfilled placeholder or a stray brace that the pattern above
                // doesn't match.
                const std::string out = want.size() == 2 ? Format(t, "A", "B") : Format(t, "A");
                EXPECT_EQ(out.find('{'), std::string::npos) << t;
                EXPECT_EQ(out.find('}'), std::string::npos) << t;
            }
        }
    }
}

TEST(CoachPhrases, AMissingLanguageFallsBackToEnglish) {
    EXPECT_EQ(CoachPhrases::For("halfway", 9), CoachPhrases::For("halfway", 1));
    EXPECT_EQ(CoachPhrases::For("halfway", -1), CoachPhrases::For("halfway", 1));
    // Italian must differ, or a lookup that gave English for each language would pass the two
    // checks before.
    EXPECT_NE(CoachPhrases::For("halfway", 0), CoachPhrases::For("halfway", 1));
    EXPECT_TRUE(CoachPhrases::For("no_such_key", 1).empty());
}

TEST(CoachVoiceClips, TheBuildSpokeTwentyEightClipsPerLanguageAndCoach) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(JV_BINARY_DIR) / "resources" / "CoachVoice";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no voice clips in " << root << ": espeak-ng did not run";
    for (int lang = 0; lang < 6; ++lang) {
        for (const char* gender : {"Female", "Male"}) {
            // The directory iterator throws when its folder is missing, so a root that lacks one
            // language or coach fails the test instead of skipping it.
            const fs::path folder = root / std::string(Loc::CodeOf(lang)) / gender;
            std::vector<std::string> names;
            for (const auto& f : fs::directory_iterator(folder)) {
                names.push_back(f.path().filename().string());
                EXPECT_GT(fs::file_size(f.path()), 1000u) << f.path();
            }
            // Directory order is unspecified, so the names are sorted before the first and last
            // are read; two-digit numbers make text order the number order.
            std::sort(names.begin(), names.end());
            // An assert, because front() and back() need a non-empty list.
            ASSERT_EQ(names.size(), static_cast<size_t>(CoachDirector::kVoiceTexts)) << folder;
            EXPECT_EQ(names.front(), "00.wav");
            EXPECT_EQ(names.back(), "27.wav");
        }
    }
}

} // namespace
} // namespace jv::test
