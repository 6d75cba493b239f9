/*
 * Checks the table of progress texts and the lookups on it: T for a text by key, F for a text with
 * its placeholders filled, Pick for the choice of a language. The table test needs no engine; the
 * others call Lang first, because T and F without a language index answer in the language stored
 * in the preferences. Unknown keys and bad language indexes have defined answers, and the tests
 * pin those as well.
 */
#include <gtest/gtest.h>

#include "core/Loc.h"
#include "core_loc/TextChecks.h"
#include "platform/store/Prefs.h"
#include "progress/ProgressTexts.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class ProgressTextsTest : public test::EngineTest {
protected:
    // Drops the old engine before building the next, so two never exist at once, then stores the
    // language in the new engine's preferences. A test may call it again midway to change
    // language.
    void Lang(Loc::Lang lang) {
        engine.reset();
        engine = std::make_unique<Engine>();
        Prefs::SetInt(Loc::kOverrideKey, static_cast<int>(lang));
    }
};

TEST(ProgressTextsTable, EveryKeyHasSixTextsLikeTheEnglish) {
    const ProgressTexts::Map& s = ProgressTexts::S();
    EXPECT_EQ(s.size(), 148u);
    for (const auto& [key, texts] : s)
        for (size_t i = 0; i < texts.size(); ++i) {
            // Index 1 is English, the text that the others are held against; at i = 1 it is
            // compared with itself.
            test::ExpectLikeSource(texts[1], texts[i], std::string(key) + " [" + std::string(Loc::CodeOf(int(i))) + "]");
            EXPECT_TRUE(test::Tags(texts[i]).empty()) << key << ": callers add the markup";
            if (i == static_cast<size_t>(Loc::Lang::FR)) test::ExpectFrenchSpacing(texts[i], std::string(key) + " [fr]");
        }
}

TEST_F(ProgressTextsTest, CurrentLanguageAndItsFallbacks) {
    Lang(Loc::Lang::DE);
    EXPECT_EQ(ProgressTexts::T("deck_title"), "DEIN FORTSCHRITT");
    // The six languages have indexes 0 to 5, so 6 and -1 are both out of range. They give English,
    // not the current German.
    EXPECT_EQ(ProgressTexts::T("deck_title", 6), "YOUR PROGRESS");
    EXPECT_EQ(ProgressTexts::T("deck_title", -1), "YOUR PROGRESS");

    // The gap at index 2 falls back to index 1, the English text; a filled entry such as index 3
    // is returned as it stands.
    const ProgressTexts::Texts withGap = {"Ciao", "Hello", "", "Salut", "Hallo", "Olá"};
    EXPECT_EQ(ProgressTexts::Pick(withGap, 2), "Hello");
    EXPECT_EQ(ProgressTexts::Pick(withGap, 3), "Salut");

    EXPECT_EQ(ProgressTexts::T("no_such_key"), "no_such_key");
    EXPECT_EQ(ProgressTexts::F("no_such_key", 1, "x"), "no_such_key");
    EXPECT_EQ(ProgressTexts::F("{0} no key", 1), "{0} no key");
}

TEST_F(ProgressTextsTest, SeasonMedalIdsGiveTheSeasonLabel) {
    Lang(Loc::Lang::EN);
    EXPECT_EQ(ProgressTexts::T("m_season_3"), "Season 3 Champion");
    EXPECT_EQ(ProgressTexts::T("m_season_12"), "Season 12 Champion");
    // Whatever follows "m_season_" goes into the label unread, braces included. "m_season_label"
    // is the exception: it gives the label with {0} still open.
    EXPECT_EQ(ProgressTexts::T("m_season_{1}"), "Season {1} Champion");
    EXPECT_EQ(ProgressTexts::T("m_season_label"), "Season {0} Champion");
    EXPECT_EQ(ProgressTexts::T("m_season_3", 0), "Campione della Stagione 3");
    EXPECT_EQ(ProgressTexts::T("m_season_3", 9), "Season 3 Champion");
}

TEST_F(ProgressTextsTest, FormatsWithTheArguments) {
    Lang(Loc::Lang::EN);
    // Arguments may be text or whole numbers, mixed in one call. The percent is passed in
    // ready-made (12.5 of 10 is 125), not worked out by F.
    EXPECT_EQ(ProgressTexts::F("deck_week", "12.5", "10", 125), "This week: 12.5 / 10 km (125%)");
    EXPECT_EQ(ProgressTexts::F("prof_bmr", 1699, 190, 66), "BMR: 1699 kcal/day • Max HR: 190 bpm • Rest HR: 66 bpm");
    Lang(Loc::Lang::IT);
    EXPECT_EQ(ProgressTexts::F("st_start_stage", 4), "INIZIA TAPPA 4");
}

} // namespace
} // namespace jv
