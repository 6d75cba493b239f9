/*
 * Checks how the runner's profile is loaded, clamped, saved and reset across its two stores, a
 * JSON file and the preferences. Loading takes the file when it is readable and has a usable name,
 * else the preferences, with defaults for what is missing. Saving writes both, makes the saved
 * profile the current one and notifies subscribers. Restart drops the state in memory so that a
 * test sees what storage really holds. The physiology tests need no engine and check the formulas
 * on profiles built in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Loc.h"
#include "core/UserProfile.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

class UserProfileTest : public test::EngineTest {
protected:
    std::filesystem::path File() const { return UserProfile::ProfileFilePath(); }
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before a Load that follows. Binary mode keeps the bytes exact for comparison with ReadFile.
    void WriteFile(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }
    std::string ReadFile() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A new engine over the same data folder: what a restart of the game would read.
    void Restart() {
        // The preferences are saved while the old engine still exists, and that engine is
        // destroyed before its successor is built, so the new one starts from stored data alone.
        Prefs::Save();
        engine.reset();
        engine = std::make_unique<Engine>();
    }
    static void ExpectProfile(const UserProfile& p, const std::string& name, int h, float w, int age, FitnessLevel f) {
        EXPECT_EQ(p.runnerName, name);
        EXPECT_EQ(p.heightCm, h);
        EXPECT_FLOAT_EQ(p.weightKg, w);
        EXPECT_EQ(p.age, age);
        EXPECT_EQ(p.fitness, f);
    }
};

TEST_F(UserProfileTest, NothingStoredGivesTheDefaults) {
    // A first start without a file is normal: it gives no warning, and reading the defaults does
    // not create the file.
    LogCapture log;
    ExpectProfile(UserProfile::Current(), "Atleta", 175, 75.0f, 30, FitnessLevel::AttivitaFrequente);
    EXPECT_FALSE(UserProfile::HasCustomProfile());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(UserProfileTest, FileWinsAndIsClamped) {
    Prefs::SetString(UserProfile::kKeyName, "Luca");
    // Each value is pulled to the nearest end of its range: height 120 to 220, weight 35 to 160,
    // age 12 to 90, fitness from Sedentario to Agonista. The file's name wins over "Luca" and
    // stays "Runner", which the preferences would turn into "Atleta".
    WriteFile(R"({"runnerName":"Runner","heightCm":250,"weightKg":200.5,"age":5,"fitness":9})");
    LogCapture log;
    ExpectProfile(UserProfile::Load(), "Runner", 220, 160.0f, 12, FitnessLevel::Agonista);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[UserProfile]"));

    WriteFile(R"({"runnerName":"Mara","heightCm":100,"weightKg":20,"age":95,"fitness":-2})");
    ExpectProfile(UserProfile::Load(), "Mara", 120, 35.0f, 90, FitnessLevel::Sedentario);
}

TEST_F(UserProfileTest, PreferencesServeWhenTheFileHasNoName) {
    Prefs::SetString(UserProfile::kKeyName, "Runner");
    Prefs::SetInt(UserProfile::kKeyHeight, 300);
    Prefs::SetFloat(UserProfile::kKeyWeight, 10.0f);
    Prefs::SetInt(UserProfile::kKeyAge, 44);
    Prefs::SetInt(UserProfile::kKeyFitness, 7);
    // A blank name rules out the file as a whole, so its 190, 80 and 20 are not mixed in. The
    // preferences are clamped in the same way: 300 becomes 220, 10 becomes 35 and level 7 becomes
    // Agonista. This fallback is ordinary and gives no warning.
    WriteFile(R"({"runnerName":"   ","heightCm":190,"weightKg":80,"age":20,"fitness":1})");
    LogCapture log;
    ExpectProfile(UserProfile::Load(), "Atleta", 220, 35.0f, 44, FitnessLevel::Agonista);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(UserProfileTest, BadFileWarnsFallsBackAndStaysAsItWas) {
    Prefs::SetString(UserProfile::kKeyName, "Luca");
    Prefs::SetInt(UserProfile::kKeyHeight, 181);
    // Among these are cut-off JSON, a top level that is not an object, a name of the wrong type
    // and binary bytes. Each leads to the stored "Luca" and 181, with defaults for the keys the
    // preferences lack.
    for (const char* text : {"", "  \n", "{\"runnerName\":\"Mara\",", "[1,2]", "\"Mara\"", "{\"runnerName\":5}",
                             "\x89PNG\r\n\x1a\n"}) {
        SCOPED_TRACE(text);
        WriteFile(text);
        LogCapture log;
        ExpectProfile(UserProfile::Load(), "Luca", 181, 75.0f, 30, FitnessLevel::AttivitaFrequente);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[UserProfile] Errore lettura user_profile.json: "));
        // Loading does not repair or remove a file it can't read; its bytes stay until a save.
        EXPECT_EQ(ReadFile(), text);
    }
}

TEST_F(UserProfileTest, MissingKeysKeepTheirDefaults) {
    WriteFile(R"({"runnerName":"Mara","age":41})");
    LogCapture log;
    // A partial file is still used: the name and age come from it, the other three fields are
    // defaults, and a warning is logged.
    ExpectProfile(UserProfile::Current(), "Mara", 175, 75.0f, 41, FitnessLevel::AttivitaFrequente);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[UserProfile]"));
    EXPECT_EQ(ReadFile(), R"({"runnerName":"Mara","age":41})");
}

// Stored values the game did not write itself: each is read as well as it can be, warned about, and
// nothing the runner had is overwritten.
TEST_F(UserProfileTest, HostileStoredValuesFallBackAndAreKept) {
    struct Case {
        const char* what;
        const char* file;  // user_profile.json's text; empty: none; null: a FIFO of that name
        float prefsWeight;
        int height, age;
        float weight;
        const char* warning;
        bool keptAside;  // the next save keeps the old file as user_profile.json.corrupt
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad value costs only its own field, which takes the default and not the preference: a
    // NaN weight in the file gives 75 although the preferences hold 80. A file that can't be read
    // at all gives way to the preferences, so there the weight is 80. Only that second kind is
    // kept aside by the next save.
    const Case cases[] = {
        {"NaN weight in the file", R"({"runnerName":"Mara","heightCm":180,"weightKg":"NaN","age":40})", 80.0f, 180, 40,
         75.0f, "senza le chiavi: weightKg", false},
        {"infinite height in the file", R"({"runnerName":"Mara","heightCm":"Infinity","weightKg":60,"age":40})", 80.0f,
         175, 40, 60.0f, "senza le chiavi: heightCm", false},
        {"negative infinite age in the file", R"({"runnerName":"Mara","heightCm":180,"weightKg":60,"age":"-Infinity"})",
         80.0f, 180, 30, 60.0f, "senza le chiavi: age", false},
        {"NaN weight in the preferences", "", nan, 175, 30, 75.0f, "HLM_USER_WEIGHT", false},
        {"an unreadable file", R"({"runnerName":"Mara",)", 80.0f, 175, 30, 80.0f, "Errore lettura", true},
        {"a FIFO in the file's place", nullptr, 80.0f, 175, 30, 80.0f, "not a regular file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leftovers of the row before must go first: mkfifo fails on a path that exists, and an
        // old .corrupt file would make the check for a kept copy pass or fail wrongly.
        std::filesystem::remove(File());
        std::filesystem::remove(File().string() + ".corrupt");
        Prefs::DeleteAll();
        Prefs::SetFloat(UserProfile::kKeyWeight, c.prefsWeight);
        // A failed mkfifo ends the test, since the row would otherwise run with no file at all.
        if (!c.file) ASSERT_EQ(::mkfifo(File().c_str(), 0644), 0);
        else if (*c.file) WriteFile(c.file);
        ::alarm(20);  // a FIFO opened for reading would wait here for a writer
        LogCapture log;
        // If Load blocked, the alarm signal would end the process after 20 seconds instead of
        // leaving the run hanging. The alarm is cancelled right after, so that it can't strike
        // during the later steps.
        const UserProfile p = UserProfile::Load();
        ::alarm(0);
        EXPECT_EQ(p.heightCm, c.height);
        EXPECT_EQ(p.age, c.age);
        EXPECT_FLOAT_EQ(p.weightKg, c.weight);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
        // The last argument receives the met value, which is not needed here; the temporary float
        // lives until the call has returned. A NaN or infinity left in a field used by the formula
        // could surface in this result.
        const float calories = p.ComputeCaloriesPerSecond(10.0f, 160.0f, 150.0f, *std::make_unique<float>());
        EXPECT_TRUE(std::isfinite(calories));

        // Saving over an unreadable entry first moves it to the .corrupt name. A file that was
        // readable but had a bad value is simply replaced.
        UserProfile changed = p;
        changed.runnerName = "Nina";
        changed.Save();
        EXPECT_EQ(std::filesystem::exists(File().string() + ".corrupt"), c.keptAside);
        // The FIFO row is left out because opening the kept FIFO for reading would wait for a
        // writer.
        if (c.keptAside && c.file) {
            EXPECT_EQ(ReadFileBytes(File().string() + ".corrupt").value_or(""), c.file);
        }
        // Without the restart, Load would run beside the state that Save left in memory; now
        // "Nina" has to come from storage.
        Restart();
        EXPECT_EQ(UserProfile::Load().runnerName, "Nina");
    }
}

TEST_F(UserProfileTest, SaveWritesBothPlacesAndReloads) {
    int changes = 0;
    std::string seen;
    // The count is still 1 after the save, so neither subscribing nor calling Current nor setting
    // fields notifies anyone.
    Subscription sub = UserProfile::OnProfileChanged.Subscribe([&](const UserProfile& p) {
        ++changes;
        seen = p.runnerName;
    });
    // This is a reference to the live profile, so the edits below take effect in it even before
    // Save.
    UserProfile& p = UserProfile::Current();
    p.runnerName = "Mara";
    p.heightCm = 250; // out of range: the preferences get it clamped, the file as set
    p.weightKg = 68.5f;
    p.age = 41;
    p.fitness = FitnessLevel::Sportivo;
    p.Save();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, "Mara");
    EXPECT_EQ(UserProfile::Current().heightCm, 250);
    EXPECT_EQ(Prefs::GetInt(UserProfile::kKeyHeight, 0), 220);
    EXPECT_FLOAT_EQ(Prefs::GetFloat(UserProfile::kKeyWeight, 0.0f), 68.5f);
    EXPECT_EQ(Prefs::GetInt(UserProfile::kKeyFitness, 0), 3);
    // The text is compared whole, so key order, the lack of blanks and the number format are all
    // part of the check.
    EXPECT_EQ(ReadFile(), R"({"runnerName":"Mara","heightCm":250,"weightKg":68.5,"age":41,"fitness":3})");

    Restart();
    // The 250 in the file is clamped on loading, so the height is 220 after a restart although it
    // was 250 in the running game.
    ExpectProfile(UserProfile::Current(), "Mara", 220, 68.5f, 41, FitnessLevel::Sportivo);
    EXPECT_TRUE(UserProfile::HasCustomProfile());
}

TEST_F(UserProfileTest, SavingRunnerStoresAtleta) {
    UserProfile p;
    p.runnerName = "Runner";
    // Save changes the profile it is called on: the default name "Runner" is replaced by "Atleta"
    // in the object itself, in the preferences and in the current profile.
    p.Save();
    EXPECT_EQ(p.runnerName, "Atleta");
    EXPECT_EQ(Prefs::GetString(UserProfile::kKeyName, ""), "Atleta");
    EXPECT_EQ(UserProfile::Current().runnerName, "Atleta");
}

TEST_F(UserProfileTest, FailedFileWriteKeepsThePreferences) {
    // A regular file can't be renamed over a folder, so the file write fails. The preferences and
    // the current profile must take the new name all the same.
    std::filesystem::create_directories(File()); // nothing can replace a folder
    UserProfile p;
    p.runnerName = "Mara";
    LogCapture log;
    p.Save();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[UserProfile] Errore salvataggio user_profile.json: "));
    EXPECT_EQ(Prefs::GetString(UserProfile::kKeyName, ""), "Mara");
    EXPECT_EQ(UserProfile::Current().runnerName, "Mara");
    // With the folder gone there is no file, so after the restart the name can only come from the
    // preferences. This remove also needs the folder to be empty.
    std::filesystem::remove(File());
    Restart();
    EXPECT_EQ(UserProfile::Current().runnerName, "Mara");
}

TEST_F(UserProfileTest, ResetDeletesEverythingAndWritesTheToken) {
    UserProfile p;
    p.runnerName = "Mara";
    p.age = 50;
    p.Save();
    int changes = 0;
    // Subscribing after the save leaves the reset as the one change that is counted.
    Subscription sub = UserProfile::OnProfileChanged.Subscribe([&](const UserProfile&) { ++changes; });

    // The clock is set so that the token is known in advance. Its fields are padded with zeros:
    // month 3 becomes 03 and the last field, 21, becomes 021.
    Clock::Set(DateTime{2026, 3, 7, 9, 5, 4, 21});
    UserProfile::ResetProfile(true);
    EXPECT_EQ(changes, 1);
    ExpectProfile(UserProfile::Current(), "Atleta", 175, 75.0f, 30, FitnessLevel::AttivitaFrequente);
    EXPECT_FALSE(std::filesystem::exists(File()));
    for (const char* key : {UserProfile::kKeyName, UserProfile::kKeyHeight, UserProfile::kKeyWeight,
                            UserProfile::kKeyAge, UserProfile::kKeyFitness})
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
    const std::string token = Prefs::GetString(UserProfile::kKeyResetToken, "");
    EXPECT_EQ(token, "PROFILE_20260307090504021");

    Restart();
    EXPECT_EQ(UserProfile::Current().runnerName, "Atleta");
    UserProfile::ResetProfile(false); // nothing to delete; no token written over the old one
    EXPECT_EQ(Prefs::GetString(UserProfile::kKeyResetToken, ""), token);
}

TEST_F(UserProfileTest, CustomProfileNeedsStorageAndARealDifference) {
    struct Case {
        const char* name;
        int height;
        float weight;
        int age;
        FitnessLevel fitness;
        bool custom;
    };
    // Weight has a tolerance: 75.05 still counts as the default 75, and 75.2 does not. One year or
    // one centimetre is enough, but a different fitness level alone does not make a profile
    // custom.
    const Case cases[] = {
        {"Atleta", 175, 75.05f, 30, FitnessLevel::AttivitaFrequente, false},
        {"Atleta", 175, 75.2f, 30, FitnessLevel::AttivitaFrequente, true},
        {"Atleta", 175, 75.0f, 30, FitnessLevel::Agonista, false},
        {"Mara", 175, 75.0f, 30, FitnessLevel::AttivitaFrequente, true},
        {"Atleta", 176, 75.0f, 30, FitnessLevel::AttivitaFrequente, true},
        {"Atleta", 175, 75.0f, 31, FitnessLevel::AttivitaFrequente, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.weight));
        UserProfile p;
        p.runnerName = c.name;
        p.heightCm = c.height;
        p.weightKg = c.weight;
        p.age = c.age;
        p.fitness = c.fitness;
        p.Save();
        EXPECT_EQ(UserProfile::HasCustomProfile(), c.custom);
    }
    // A changed profile that was never stored is not a custom one.
    UserProfile::DeleteProfileKeys();
    // The name now differs from the default, so only the lack of stored data can make the answer
    // false.
    UserProfile::Current().runnerName = "Mara";
    EXPECT_FALSE(UserProfile::HasCustomProfile());
}

TEST(UserProfileNames, DefaultNames) {
    // Names made of blanks count as default, but the two real names must match exactly: "atleta"
    // fails on case and " Runner" on its leading blank.
    for (const char* n : {"", "   ", "\t", "Atleta", "Runner"}) EXPECT_TRUE(UserProfile::IsDefaultName(n)) << n;
    for (const char* n : {"atleta", "Mara", " Runner"}) EXPECT_FALSE(UserProfile::IsDefaultName(n)) << n;
}

TEST(UserProfilePhysiology, HeartRatesAndBasalRate) {
    // The values follow 208 - 0.7 * age: 30 gives 208 - 21 = 187. Age 120 would give 124, but the
    // expected rate is held at 140.
    const std::pair<int, float> maxByAge[] = {{30, 187.0f}, {90, 145.0f}, {12, 199.6f}, {25, 190.5f}, {120, 140.0f}};
    for (auto [age, hr] : maxByAge) {
        UserProfile p;
        p.age = age;
        EXPECT_FLOAT_EQ(p.MaxHeartRate(), hr) << age;
    }
    UserProfile young;
    young.age = 25;
    // The rate is 190.5, and lrintf rounds by the current mode, to even by default; std::lround
    // would give 191.
    EXPECT_EQ(std::lrintf(young.MaxHeartRate()), 190); // shown rounded, the tie to the even neighbour

    // Levels 0 to 4 have their own rates, falling as fitness rises; any other number here gets 68.
    const std::pair<int, float> restByLevel[] = {{0, 78.0f}, {1, 72.0f}, {2, 66.0f}, {3, 58.0f}, {4, 50.0f}, {7, 68.0f}, {-1, 68.0f}};
    for (auto [level, hr] : restByLevel) {
        UserProfile p;
        p.fitness = static_cast<FitnessLevel>(level);
        EXPECT_FLOAT_EQ(p.RestingHeartRate(), hr) << level;
    }
    // With the default 75 kg, 175 cm and 30 years this is 750 + 1093.75 - 150 + 5.
    EXPECT_FLOAT_EQ(UserProfile{}.BasalMetabolicRate(), 1698.75f);
}

TEST(UserProfilePhysiology, Calories) {
    struct Case {
        float kmh, spm, hr;
        int fitness, height;
        float met, kcalPerS, tol;
    };
    // The idle met of 1.25 times 3.5 gives 4.375, and 12000 is 200 * 60, which turns the result
    // into kcal per second: about 0.0273 for 75 kg.
    const float idle = 75.0f * 4.375f / 12000.0f;
    // The first two rows are idle, whatever the heart rate. The three fast ones share a met of
    // 16.5, so level and height scale only the calories: 1.08 for level 0, 0.92 for level 4, and a
    // height factor that is 1 at 175 cm.
    const Case cases[] = {
        {0.0f, 0.0f, 66.0f, 2, 175, 1.25f, idle, 1e-7f},
        {0.29f, 34.0f, 90.0f, 2, 175, 1.25f, idle, 1e-7f},
        {9.0f, 160.0f, 150.0f, 2, 175, 13.375f, 0.2926f, 1e-3f},
        {20.0f, 250.0f, 220.0f, 2, 175, 16.5f, 16.5f * 3.5f * 75.0f / 12000.0f, 1e-6f},
        {20.0f, 250.0f, 220.0f, 0, 175, 16.5f, 1.08f * 16.5f * 3.5f * 75.0f / 12000.0f, 1e-6f},
        {20.0f, 250.0f, 220.0f, 4, 200, 16.5f, 0.92f * std::pow(200.0f / 175.0f, 0.35f) * 16.5f * 3.5f * 75.0f / 12000.0f, 1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kmh) + " km/h " + std::to_string(c.spm) + " spm");
        UserProfile p;
        p.fitness = static_cast<FitnessLevel>(c.fitness);
        p.heightCm = c.height;
        float met = 0.0f;
        const float kcal = p.ComputeCaloriesPerSecond(c.kmh, c.spm, c.hr, met);
        // The tolerance is relative to the expected value, so a tol of 1e-3 on 13.375 allows about
        // 0.013.
        EXPECT_NEAR(met, c.met, c.met * c.tol);
        EXPECT_NEAR(kcal, c.kcalPerS, c.kcalPerS * c.tol);
    }

    // Slow with a real cadence is not idle.
    float met = 0.0f;
    // The speed is below the 0.29 km/h of an idle row above, so it is the cadence of 40 that lifts
    // the met over the idle 1.25.
    UserProfile{}.ComputeCaloriesPerSecond(0.2f, 40.0f, 70.0f, met);
    EXPECT_GT(met, 1.3f);

    // An unknown level: resting 68 and a factor of 1.
    UserProfile odd;
    odd.fitness = static_cast<FitnessLevel>(7);
    const float kcal = odd.ComputeCaloriesPerSecond(9.0f, 160.0f, 150.0f, met);
    // The expected value is built from the met just returned, so this line checks the factor alone
    // and not the met itself.
    EXPECT_FLOAT_EQ(kcal, met * 3.5f * 75.0f / 200.0f / 60.0f);
}

TEST_F(UserProfileTest, FitnessLabelInTheCurrentLanguage) {
    // The override must be stored before the first label is asked for, since the language is then
    // fixed; 1 is English.
    Prefs::SetInt(Loc::kOverrideKey, 1);
    UserProfile p;
    p.fitness = FitnessLevel::AttivitaLeggera;
    EXPECT_EQ(p.GetFitnessLabel(), "Light activity (1-2x/wk)");
    p.fitness = static_cast<FitnessLevel>(7);
    // A level without a label shows its number, as Loc::NameOf does for an unknown language.
    EXPECT_EQ(p.GetFitnessLabel(), "7");
}

} // namespace
} // namespace jv
