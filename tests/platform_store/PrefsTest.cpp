#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "TempDataFolder.h"
#include "platform/scene/Allocations.h"
#include "platform/store/Json.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"

namespace jv {

struct StoredRun {
    int runs = 0;
    float km = 0.0f;
    std::vector<std::string> medals;
};
JV_JSON_RECORD(StoredRun, runs, km, medals)

using PrefsTest = TempDataFolder;

// A record is kept as a copy and read back as its text; the background save writes the file on the store's
// own thread, the copy made again allocates nothing, and the store waits for the write before it reloads.
TEST_F(PrefsTest, RecordsSaveInTheBackgroundWithoutAllocatingOnTheCaller) {
    StoredRun run{3, 5.5f, {"m_first_run", "m_run_5"}};
    Prefs::SetRecord("HLM_RUN", run);
    const std::string text = R"({"runs":3,"km":5.5,"medals":["m_first_run","m_run_5"]})";
    EXPECT_EQ(Prefs::GetString("HLM_RUN"), text);
    EXPECT_EQ(Prefs::GetInt("HLM_RUN", -1), -1);
    Prefs::SaveSoon();
    Prefs::WaitForSaves();
    EXPECT_NE(ReadFileBytes(Prefs::FilePath()).value_or("").find(R"("HLM_RUN":{"s":"{\"runs\":3,)"),
              std::string::npos);

    // The copy after the record changed, and the save handed over: nothing taken from the heap here.
    run.runs = 4;
    run.km = 7.25f;
    run.medals[1] = "m_run_3";
    const long before = alloc_count::Allocations();
    Prefs::SetRecord("HLM_RUN", run);
    Prefs::SaveSoon();
    const long after = alloc_count::Allocations();
    if (alloc_count::kAllocationsCounted) {
        EXPECT_EQ(after - before, 0);
    }
    run.runs = 99;  // the store copied it: later changes are not saved

    // A new engine waits for the write and reads it back as text.
    NewEngine();
    EXPECT_EQ(Prefs::GetString("HLM_RUN"), R"({"runs":4,"km":7.25,"medals":["m_first_run","m_run_3"]})");
    // A plain value of the same key replaces the record.
    Prefs::SetInt("HLM_RUN", 2);
    EXPECT_EQ(Prefs::GetInt("HLM_RUN"), 2);
    EXPECT_EQ(Prefs::GetString("HLM_RUN", "x"), "x");
    ASSERT_TRUE(Prefs::Save());
    NewEngine();
    EXPECT_EQ(Prefs::GetInt("HLM_RUN"), 2);
}

// A background save that fails leaves the values dirty: the next save writes them.
TEST_F(PrefsTest, AFailedBackgroundSaveIsTriedAgain) {
    Prefs::SetRecord("HLM_RUN", StoredRun{1, 1.0f, {}});
    // A folder where the file should be: the write fails.
    std::filesystem::create_directories(Prefs::FilePath() / "blocked");
    {
        LogCapture log;
        Prefs::SaveSoon();
        Prefs::WaitForSaves();
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Prefs] Salvataggio preferenze fallito"));
    }
    std::filesystem::remove_all(Prefs::FilePath());
    Prefs::SaveSoon();
    Prefs::WaitForSaves();
    EXPECT_NE(ReadFileBytes(Prefs::FilePath()).value_or("").find("HLM_RUN"), std::string::npos);
}

TEST_F(PrefsTest, TypedValuesWithHasDeleteAndDeleteAll) {
    EXPECT_EQ(Prefs::GetInt("HLM_START_DUR", -1), -1);
    EXPECT_FALSE(Prefs::HasKey("HLM_START_DUR"));

    Prefs::SetInt("HLM_START_DUR", 3);
    Prefs::SetFloat("HLM_VOL_MUSIC", 0.28f);
    Prefs::SetString("HLM_USER_NAME", "Giulia");
    EXPECT_EQ(Prefs::GetInt("HLM_START_DUR"), 3);
    EXPECT_EQ(Prefs::GetFloat("HLM_VOL_MUSIC"), 0.28f);
    EXPECT_EQ(Prefs::GetString("HLM_USER_NAME"), "Giulia");

    // The store is typed: another type's getter answers its default, but the key exists.
    EXPECT_EQ(Prefs::GetFloat("HLM_START_DUR", 7.5f), 7.5f);
    EXPECT_EQ(Prefs::GetString("HLM_START_DUR", "x"), "x");
    EXPECT_EQ(Prefs::GetInt("HLM_VOL_MUSIC", -2), -2);
    EXPECT_TRUE(Prefs::HasKey("HLM_START_DUR"));
    // A set of another type replaces the value.
    Prefs::SetFloat("HLM_START_DUR", 1.5f);
    EXPECT_EQ(Prefs::GetInt("HLM_START_DUR", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("HLM_START_DUR"), 1.5f);

    Prefs::DeleteKey("HLM_START_DUR");
    EXPECT_FALSE(Prefs::HasKey("HLM_START_DUR"));
    EXPECT_TRUE(Prefs::HasKey("HLM_USER_NAME"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("HLM_USER_NAME"));
    EXPECT_FALSE(Prefs::HasKey("HLM_VOL_MUSIC"));
}

TEST_F(PrefsTest, SavedValuesSurviveANewEngineAndUnsavedOnesDoNot) {
    const float awkward[] = {0.1f,
                             1e-7f,
                             3.4e38f,
                             -0.0f,
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::denorm_min(),
                             16777217.0f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < std::size(awkward); ++i) Prefs::SetFloat("F" + std::to_string(i), awkward[i]);
    Prefs::SetFloat("NAN", std::numeric_limits<float>::quiet_NaN());
    const std::string texts[] = {"", "\"quoted\" \\ back", "a\nb\r\tc", "{\"runs\":3,\"medals\":[\"a\"]}",
                                 "Città – ☀", std::string("nul\0inside", 10)};
    for (size_t i = 0; i < std::size(texts); ++i) Prefs::SetString("S" + std::to_string(i), texts[i]);
    Prefs::SetInt("I_MIN", std::numeric_limits<int>::min());
    Prefs::SetInt("I_MAX", std::numeric_limits<int>::max());
    ASSERT_TRUE(Prefs::Save());
    Prefs::SetInt("UNSAVED", 1);

    NewEngine();
    EXPECT_FALSE(Prefs::HasKey("UNSAVED"));
    for (size_t i = 0; i < std::size(awkward); ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(Prefs::GetFloat("F" + std::to_string(i), 42.0f)),
                  std::bit_cast<uint32_t>(awkward[i]))
            << awkward[i];
    }
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("NAN")));
    for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(Prefs::GetString("S" + std::to_string(i), "?"), texts[i]);
    EXPECT_EQ(Prefs::GetInt("I_MIN"), std::numeric_limits<int>::min());
    EXPECT_EQ(Prefs::GetInt("I_MAX"), std::numeric_limits<int>::max());
}

TEST_F(PrefsTest, DeletingWhatTheFileHeldKeepsWhatThisLaunchWrote) {
    Prefs::SetInt("OLD", 1);
    Prefs::SetInt("REWRITTEN", 1);
    Prefs::SetInt("GONE", 1);
    ASSERT_TRUE(Prefs::Save());
    NewEngine();
    Prefs::SetInt("NEW", 2);
    Prefs::SetString("REWRITTEN", "this launch");
    Prefs::SetInt("GONE", 2);
    Prefs::DeleteKey("GONE");  // deleted after its write: stays deleted
    Prefs::DeleteAllReadFromFile();
    EXPECT_FALSE(Prefs::HasKey("OLD"));
    EXPECT_FALSE(Prefs::HasKey("GONE"));
    EXPECT_EQ(Prefs::GetInt("NEW"), 2);
    EXPECT_EQ(Prefs::GetString("REWRITTEN"), "this launch");
    ASSERT_TRUE(Prefs::Save());
    NewEngine();
    EXPECT_FALSE(Prefs::HasKey("OLD"));
    EXPECT_EQ(Prefs::GetInt("NEW"), 2);
    // In a new launch everything was read from the file.
    Prefs::DeleteAllReadFromFile();
    EXPECT_FALSE(Prefs::HasKey("NEW"));
    EXPECT_FALSE(Prefs::HasKey("REWRITTEN"));
}

TEST_F(PrefsTest, MissingFileStartsEmptyQuietly) {
    LogCapture log;
    EXPECT_FALSE(Prefs::HasKey("HLM_START_DUR"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_TRUE(Prefs::Save());  // nothing changed: nothing written
    EXPECT_FALSE(std::filesystem::exists(Prefs::FilePath()));
}

TEST_F(PrefsTest, UnreadableFileIsKeptUntouchedAndSetAsideAtSave) {
    struct Case {
        const char* content;
        bool keepsReadableKey;  // "GOOD" is an intact entry beside the bad one
    };
    const Case cases[] = {
        {"{\"GOOD\":{\"i\":5}, \"BAD\":", false},                      // cut short
        {"[1,2,3]", false},                                             // not an object
        {"{\"GOOD\":{\"i\":5},\"BAD\":{\"i\":\"five\"}}", true},        // one entry of the wrong type
        {"{\"GOOD\":{\"i\":5},\"BAD\":{\"i\":1e20}}", true},            // out of range
        {"{\"GOOD\":{\"i\":5},\"BAD\":{\"x\":1}}", true},               // unknown layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::filesystem::remove_all(folder_);
        NewEngine();
        const auto file = folder_ / "prefs.json";
        ASSERT_TRUE(WriteFileAtomic(file, std::string_view(c.content)));

        LogCapture log;
        EXPECT_EQ(Prefs::GetInt("GOOD", -1), c.keepsReadableKey ? 5 : -1);
        EXPECT_FALSE(Prefs::HasKey("BAD"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);

        Prefs::SetInt("NEW", 1);
        EXPECT_EQ(Read(file), c.content);  // changed in memory only, the file waits for Save
        ASSERT_TRUE(Prefs::Save());
        EXPECT_EQ(Read(folder_ / "prefs.json.corrupt"), c.content);

        NewEngine();
        LogCapture after;
        EXPECT_EQ(Prefs::GetInt("NEW"), 1);
        EXPECT_EQ(Prefs::GetInt("GOOD", -1), c.keepsReadableKey ? 5 : -1);
        EXPECT_EQ(after.Count(LogLevel::Warning), 0u);
    }
}

TEST_F(PrefsTest, AnEarlierCorruptCopyIsNotReplaced) {
    ASSERT_TRUE(WriteFileAtomic(folder_ / "prefs.json.corrupt", std::string_view("first")));
    ASSERT_TRUE(WriteFileAtomic(folder_ / "prefs.json", std::string_view("second")));
    LogCapture log;
    Prefs::SetInt("A", 1);
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(Read(folder_ / "prefs.json.corrupt"), "first");
    EXPECT_EQ(Read(folder_ / "prefs.json.corrupt.2"), "second");
}

TEST_F(PrefsTest, ChangingTheDataFolderReloadsFromTheNewOne) {
    Prefs::SetInt("A", 1);
    ASSERT_TRUE(Prefs::Save());
    const auto other = folder_ / "other";
    Paths::SetPersistentDataPath(other);
    EXPECT_FALSE(Prefs::HasKey("A"));
    EXPECT_EQ(Prefs::FilePath(), other / "prefs.json");
    Paths::SetPersistentDataPath(folder_);
    EXPECT_EQ(Prefs::GetInt("A"), 1);
}

} // namespace jv
