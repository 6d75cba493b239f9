/*
 * Checks that the game picks one language, looks its Italian source texts up in a table and fills
 * in numbers by a separate culture setting. Start builds a new engine and then sets the stored
 * override and the system language. This comes before the first question to Loc, which fixes its
 * answer for the life of that engine. Environment variables and the current culture outlive an
 * engine, so the tests that change them put them back. The last test needs no engine and runs
 * every table row through the checks in TextChecks.h.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/Loc.h"
#include "core/LocalizedText.h"
#include "platform/ui/Text.h"
#include "core/LocTable.h"
#include "core_loc/TextChecks.h"
#include "platform/device/Device.h"
#include "platform/store/Prefs.h"
#include "platform/text/Culture.h"
#include "platform/text/Log.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class LocTest : public test::EngineTest {
protected:
    // A new engine instance with this override (nullopt: none stored) and system language.
    void Start(std::optional<int> over, const char* system) {
        // The old engine is gone before the new one is built; a plain assignment would build the
        // new one while the old one still lived. The override and language can follow afterwards
        // because Loc decides only when first asked.
        engine.reset();
        engine = std::make_unique<Engine>();
        Prefs::DeleteAll();
        if (over) Prefs::SetInt(Loc::kOverrideKey, *over);
        Device::SetSystemLanguageForTests(system);
    }
    void StartIn(Loc::Lang lang) { Start(static_cast<int>(lang), "English"); }
};

TEST_F(LocTest, LanguageComesFromTheOverrideElseTheSystem) {
    struct Case {
        std::optional<int> over;
        const char* system;
        Loc::Lang lang;
        const char* code;
    };
    // The override numbers are the Lang values: 0 IT, 1 EN, 2 ES, 3 FR, 4 DE, 5 PT. One in that
    // range beats the system language, so 3 with German gives FR. Numbers outside it (6, -1, -7)
    // count as no override, and a system language without a column, such as Dutch, gives English.
    const Case cases[] = {
        {std::nullopt, "German", Loc::Lang::DE, "de"},  {std::nullopt, "Dutch", Loc::Lang::EN, "en"},
        {std::nullopt, "Italian", Loc::Lang::IT, "it"}, {std::nullopt, "Spanish", Loc::Lang::ES, "es"},
        {std::nullopt, "French", Loc::Lang::FR, "fr"},  {std::nullopt, "Portuguese", Loc::Lang::PT, "pt"},
        {std::nullopt, "English", Loc::Lang::EN, "en"}, {std::nullopt, "Unknown", Loc::Lang::EN, "en"},
        {3, "German", Loc::Lang::FR, "fr"},             {0, "English", Loc::Lang::IT, "it"},
        {5, "Italian", Loc::Lang::PT, "pt"},            {1, "Spanish", Loc::Lang::EN, "en"},
        {6, "Italian", Loc::Lang::IT, "it"},            {-1, "German", Loc::Lang::DE, "de"},
        {-7, "Spanish", Loc::Lang::ES, "es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " override " + (c.over ? std::to_string(*c.over) : "none"));
        Start(c.over, c.system);
        EXPECT_EQ(Loc::Current(), c.lang);
        EXPECT_EQ(Loc::Code(), c.code);
    }
}

TEST_F(LocTest, DecidedOnceAndLogged) {
    Start(std::nullopt, "German");
    // The capture starts after Start and still sees the line, so the choice is made by the first
    // Current call and not by the engine's construction.
    LogCapture log;
    EXPECT_EQ(Loc::Current(), Loc::Lang::DE);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Loc] Lingua di sistema: German -> DE"));

    // Override 0 would mean Italian if the choice were made again. Both sources now disagree with
    // DE, yet the language, the translations and the single log line stay.
    Prefs::SetInt(Loc::kOverrideKey, 0);
    Device::SetSystemLanguageForTests("French");
    EXPECT_EQ(Loc::Current(), Loc::Lang::DE);
    EXPECT_EQ(Loc::T("SALVATA"), "GESPEICHERT");
    EXPECT_EQ(log.Count(LogLevel::Info), 1u);
}

TEST_F(LocTest, CodesAndNamesOutsideTheRange) {
    // CodeOf answers "en" for an index outside 0 to 5, while NameOf gives the bare number, so 9
    // reads "9".
    EXPECT_EQ(Loc::CodeOf(6), "en");
    EXPECT_EQ(Loc::CodeOf(-1), "en");
    EXPECT_EQ(Loc::CodeOf(4), "de");
    EXPECT_EQ(Loc::NameOf(static_cast<Loc::Lang>(9)), "9");
}

TEST_F(LocTest, SystemLanguageFromTheLocale) {
    // Only the part before the territory, codeset and modifier counts, and its case does not:
    // "EN_us" is English. C, POSIX and unlisted codes give "Unknown", which Loc then treats as
    // English.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "German"}, {"pt_BR", "Portuguese"}, {"it_IT.UTF-8@euro", "Italian"},
        {"nl_NL", "Dutch"},        {"EN_us", "English"},    {"C", "Unknown"},
        {"POSIX", "Unknown"},      {"", "Unknown"},         {"xx_YY", "Unknown"},
    };
    for (auto [locale, name] : cases) EXPECT_EQ(Device::LanguageFromLocale(locale), name) << locale;

    // The environment, when no test language is pinned.
    const char* old = std::getenv("LC_ALL");
    // A copy is needed because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    Device::SetSystemLanguageForTests("");
    EXPECT_EQ(Device::SystemLanguage(), "French");
    Device::SetSystemLanguageForTests("German");
    EXPECT_EQ(Device::SystemLanguage(), "German");
    if (old) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}

// The environment as GNU programs read it: LANGUAGE's first entry names the language unless the locale
// is C; numbers follow LC_ALL, LC_NUMERIC, then LANG.
TEST_F(LocTest, SystemLanguageAndNumbersFromTheEnvironment) {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG", "LANGUAGE"};
    std::vector<std::optional<std::string>> saved;
    // Each value is copied before the loop overwrites it, and nullopt keeps "unset" apart from
    // "set but empty" for the restore at the end.
    for (const char* v : vars) saved.push_back(std::getenv(v) ? std::optional<std::string>(std::getenv(v)) : std::nullopt);
    struct Case {
        const char *lcAll, *lcMessages, *lcNumeric, *lang, *language;
        const char* language_;   // Device::SystemLanguage
        const char* numbers;     // the culture numbers are written in
    };
    // Language and numbers are resolved apart. With LANG en_GB and LC_NUMERIC de_AT the language
    // is English and the numbers are de-DE, the one German culture. LC_ALL overrules both: pt_PT
    // gives Portuguese and pt-BR although LC_NUMERIC says de_DE. Dutch numbers have no culture of
    // their own and end in the unnamed one.
    const Case cases[] = {
        {"", "", "", "it_IT.UTF-8", "", "Italian", "it-IT"},
        {"", "", "", "it_IT.UTF-8", "fr:de", "French", "it-IT"},
        {"", "", "", "C", "fr", "Unknown", ""},
        {"", "", "", "", "fr", "Unknown", ""},
        {"", "", "de_AT.UTF-8", "en_GB.UTF-8", "", "English", "de-DE"},
        {"pt_PT.UTF-8", "", "de_DE.UTF-8", "en_US.UTF-8", "", "Portuguese", "pt-BR"},
        {"", "es_ES.UTF-8", "", "nl_NL.UTF-8", "", "Spanish", ""},
    };
    Device::SetSystemLanguageForTests("");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lcAll << "|" << c.lcMessages << "|" << c.lcNumeric << "|" << c.lang << "|"
                                        << c.language);
        const char* values[] = {c.lcAll, c.lcMessages, c.lcNumeric, c.lang, c.language};
        // The values stand in the same order as vars, so a new variable must be added to both
        // arrays at the same place.
        for (size_t i = 0; i < std::size(vars); ++i) setenv(vars[i], values[i], 1);
        EXPECT_EQ(Device::SystemLanguage(), c.language_);
        EXPECT_EQ(Culture::ForLocale(Device::SystemNumberLocale()).name(), c.numbers);
    }
    for (size_t i = 0; i < std::size(vars); ++i)
        saved[i] ? setenv(vars[i], saved[i]->c_str(), 1) : unsetenv(vars[i]);
}

TEST_F(LocTest, ItalianIsReturnedAsWritten) {
    // The table's keys are the Italian texts themselves, so a known and an unknown text both come
    // back unchanged.
    StartIn(Loc::Lang::IT);
    EXPECT_EQ(Loc::T("SALVATA"), "SALVATA");
    EXPECT_EQ(Loc::T("Testo senza traduzione"), "Testo senza traduzione");
    EXPECT_EQ(Loc::T(""), "");
}

TEST_F(LocTest, TranslatesHitsAndKeepsMisses) {
    StartIn(Loc::Lang::EN);
    EXPECT_EQ(Loc::T("SALVATA"), "SAVED");
    EXPECT_EQ(Loc::T("Salvata"), "Salvata");            // the key is exact, case included
    EXPECT_EQ(Loc::T("Levetta: pagina Y: chiudi"), "Levetta: pagina Y: chiudi"); // blanks count too
    EXPECT_EQ(Loc::T(""), "");
    // The pattern is looked up with its placeholder still in it and filled afterwards; filling in
    // 500 first would make a key that no row has. A pattern without a row is still filled.
    EXPECT_EQ(Loc::F("Ottimo lavoro! Hai superato {0} metri!", 500), "Great job! You've passed 500 meters!");
    EXPECT_EQ(Loc::F("Nessuna riga per {0}", 7), "Nessuna riga per 7");
}

TEST_F(LocTest, PlacedTextIsTranslatedOnceWhenCreated) {
    StartIn(Loc::Lang::EN);
    auto* go = GameObject::Create("Label");
    // The object stays inactive until its text and both components are in place, so the text to
    // translate is there before activation.
    go->SetActive(false);
    auto* text = go->AddComponent<Text>();
    text->SetText("CALIBRAZIONE");
    go->AddComponent<LocalizedText>();
    go->SetActive(true);
    EXPECT_EQ(text->text(), "CALIBRATION");
    text->SetText("SALVATA"); // later changes stay as they are
    // "SALVATA" has an English entry, so a component that translated again on a later frame would
    // turn it into "SAVED" here.
    Frames(2);
    EXPECT_EQ(text->text(), "SALVATA");
}

TEST_F(LocTest, EachLanguagePicksItsColumn) {
    const char* expected[] = {"CORSA LIBERA", "FREE RUN", "CARRERA LIBRE", "COURSE LIBRE", "FREIER LAUF", "CORRIDA LIVRE"};
    // The loop index serves as both Lang value and position in expected, so the order of the two
    // must match.
    for (int lang = 0; lang < 6; ++lang) {
        StartIn(static_cast<Loc::Lang>(lang));
        EXPECT_EQ(Loc::T("CORSA LIBERA"), expected[lang]);
    }
}

TEST_F(LocTest, FormatsNumbersInTheProcessCulture) {
    StartIn(Loc::Lang::DE);
    const std::pair<const char*, const char*> cases[] = {
        {"it-IT", "9,2"}, {"en-US", "9.2"}, {"es-ES", "9,2"}, {"fr-FR", "9,2"}, {"de-DE", "9,2"}, {"pt-BR", "9,2"},
    };
    for (auto [culture, number] : cases) {
        // The words stay German while the culture changes: under en-US the text still says "Tempo"
        // but the number is "9.2".
        Culture::SetCurrent(Culture::Get(culture));
        // 9.25 is exact in binary: the tie goes to the even digit.
        EXPECT_EQ(Loc::F("Passo: {0:F1} km/h  |  Cadenza: {1} SPM", 9.25f, 160),
                  std::string("Tempo: ") + number + " km/h  |  Kadenz: 160 SPM")
            << culture;
    }
    // The culture is shared by the whole process and would otherwise carry over into tests that
    // run later.
    Culture::SetCurrent(Culture::Invariant());
}

TEST(LocTable, EveryRowTranslatesLikeItsSource) {
    const LocTable::Map& m = LocTable::Entries();
    EXPECT_EQ(m.size(), 48u);
    for (const auto& [italian, row] : m)
        for (size_t i = 0; i < row.size(); ++i) {
            // Italian is the key and has no column, so row[i] belongs to language i + 1: i = 0 is
            // English and i = 2 is French, the one language with spacing rules of its own.
            const std::string where = std::string(italian) + " [" + std::string(Loc::CodeOf(int(i) + 1)) + "]";
            test::ExpectLikeSource(italian, row[i], where);
            if (i + 1 == static_cast<size_t>(Loc::Lang::FR)) test::ExpectFrenchSpacing(row[i], where);
        }
}

} // namespace
} // namespace jv
