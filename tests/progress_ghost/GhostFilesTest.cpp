// The monthly ghost: file names and contents, month loading with migration and pruning, recording,
// saving the month's best, the creation step and the one-time full reset.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "coach/CoachDirector.h"
#include "core/UserProfile.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Json.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "progress/GhostRunner.h"
#include "progress/RunProgress.h"
#include "support/EngineFixture.h"
#include "support/FileSizeLimit.h"

namespace jv {
namespace {
namespace fs = std::filesystem;
using Samples = std::vector<float>;

// Builds the file image the tests expect: four bytes a sample, low byte first, taken by shifting
// the bit pattern so the result does not depend on the byte order of the machine. 1.0f is
// 0x3F800000 and comes out as 00 00 80 3F.
std::string Bytes(const Samples& samples) {
    std::string out;
    for (float v : samples) {
        const uint32_t b = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((b >> (8 * i)) & 0xFF));
    }
    return out;
}

// A run at a steady speed: one sample a second.
Samples Steady(float kmh, int seconds) {
    Samples s;
    // The bound is inclusive, so there is one sample more than there are seconds, and the values
    // are cumulative kilometres from zero. Steady(9.0f, 600) gives 601 samples ending at 1.5 km.
    for (int i = 0; i <= seconds; ++i) s.push_back(kmh * static_cast<float>(i) / 3600.0f);
    return s;
}

// Adding a GhostRunner already loads, migrates and prunes the ghost files, so a test writes its
// files and sets the date before it calls Make. From then on `km` is the runner's distance, and
// Frame moves it and the clock together.
class GhostTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // With this date ghost_202503.bin is this month's file and ghost_202502.bin last month's;
        // the names written in the tests depend on it.
        On(2025, 3, 5);
        // With the epoch already at 2, adding a GhostRunner does not start the full reset, which
        // would delete the files a test has just written.
        Prefs::SetInt(GhostRunner::kEpochKey, 2);
        Time::SetMaximumDeltaTime(5.0f);  // frames of whole seconds and more
    }
    static void On(int y, int m, int d) { Clock::Set(DateTime{y, m, d, 10, 0, 0, 0}); }
    fs::path File(std::string_view name) const { return dataDir.path() / name; }
    void Write(std::string_view name, const std::string& bytes) const { ASSERT_TRUE(WriteFileAtomic(File(name), bytes)); }
    bool Exists(std::string_view name) const { return fs::exists(File(name)); }
    // Lists entries by prefix alone, so ghost_best.bin counts too, and so does a directory with
    // such a name, which the deletion test relies on.
    std::set<std::string> GhostNames() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dataDir.path())) {
            const std::string n = e.path().filename().string();
            if (n.rfind("ghost_", 0) == 0) names.insert(n);
        }
        return names;
    }
    // The coach director with `runs` saved runs and its ghost, as the director's start adds it.
    GhostRunner* Make(int runs) {
        CoachProgress p;
        p.runs = runs;
        // Stored before the director is added, because the director reads it as it is created and
        // the ghost then decides from the number of runs whether the files stay.
        Prefs::SetString(CoachDirector::PrefKey, ToJson(p));
        GameObject* go = GameObject::Create("Coach");
        director = go->AddComponent<CoachDirector>();
        ghost = go->AddComponent<GhostRunner>();
        // The callback reads the fixture's field at each call, so a test can change the distance
        // between Begin, Frame and End without touching the runner again.
        ghost->distance = [this] { return km; };
        return ghost;
    }
    // The run at km per frame of dt.
    void Frame(float dt, float kmNow) {
        // Set before the step, so that a sample taken during this frame already sees the new
        // distance.
        km = kmNow;
        engine->Step(dt);
    }

    CoachDirector* director = nullptr;
    GhostRunner* ghost = nullptr;
    float km = 0.0f;
};

TEST_F(GhostTest, MonthIdsAndFileNames) {
    struct Case {
        DateTime date;
        const char *file, *before;
    };
    const Case cases[] = {
        {{2025, 3, 5}, "ghost_202503.bin", "ghost_202502.bin"},
        {{2025, 1, 1}, "ghost_202501.bin", "ghost_202412.bin"},
        {{2024, 12, 31}, "ghost_202412.bin", "ghost_202411.bin"},
        {{999, 7, 1}, "ghost_099907.bin", "ghost_099906.bin"},
    };
    for (const Case& c : cases) {
        const int m = GhostRunner::MonthId(c.date);
        // Counting months from year zero makes "the month before" a plain subtraction across new
        // year: January 2025 is 24300, and 24299 is 2024 * 12 + 11, December 2024.
        EXPECT_EQ(m, c.date.year * 12 + c.date.month - 1);
        EXPECT_EQ(GhostRunner::MonthPath(m).filename(), c.file);
        EXPECT_EQ(GhostRunner::MonthPath(m - 1).filename(), c.before);
        EXPECT_EQ(GhostRunner::MonthPath(m).parent_path(), dataDir.path());
    }
    EXPECT_EQ(GhostRunner::OldPath(), dataDir.path() / "ghost_best.bin");
}

TEST_F(GhostTest, LoadTakesOnlyRealRuns) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<Samples> loaded;
        bool warns;
    };
    // Fewer than two whole floats count as no ghost, without a warning. Bytes left over after the
    // last whole float are dropped with a warning and the rest is kept. A bad value anywhere
    // refuses the whole file. Standing still is allowed, falling is not, and the largest step
    // accepted in a second lies from 0.1 km up to somewhere below 0.2 km.
    const Case cases[] = {
        {"7 bytes", std::string(7, '\0'), std::nullopt, false},
        {"8 bytes", Bytes({0.0f, 0.002f}), Samples{0.0f, 0.002f}, false},
        {"9 bytes", Bytes({0.0f, 0.002f}) + "x", Samples{0.0f, 0.002f}, true},
        {"NaN", Bytes({0.0f, nan, 0.1f}), std::nullopt, true},
        {"infinite", Bytes({0.0f, std::numeric_limits<float>::infinity()}), std::nullopt, true},
        {"negative", Bytes({-0.001f, 0.0f}), std::nullopt, true},
        {"falling", Bytes({0.0f, 0.05f, 0.04f}), std::nullopt, true},
        {"0.2 km in a second", Bytes({0.0f, 0.2f}), std::nullopt, true},
        {"0.1 km in a second", Bytes({0.0f, 0.1f}), Samples{0.0f, 0.1f}, false},
        {"still", Bytes({0.0f, 0.0f, 0.0f}), Samples{0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        Write("ghost_202503.bin", c.bytes);
        // A new capture for each case, so that the count below holds only this case's warnings.
        LogCapture log;
        EXPECT_EQ(GhostRunner::Load(File("ghost_202503.bin")), c.loaded) << c.what;
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warns ? 1u : 0u) << c.what;
        if (c.warns) {
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Fantasma] ")) << c.what;
        }
    }
    EXPECT_EQ(GhostRunner::Load(File("ghost_missing.bin")), std::nullopt);

    // An hour of samples goes out and comes back bit for bit, little-endian.
    const Samples hour = Steady(9.5f, 3599);
    ASSERT_EQ(hour.size(), 3600u);
    GhostRunner* g = Make(3);
    // No ghost file is valid for this month yet, so nothing stands in the way of this save. The
    // 3600 samples make 14400 bytes.
    g->SaveMonthBest(hour);
    const std::string bytes = ReadFileBytes(File("ghost_202503.bin")).value_or("");
    ASSERT_EQ(bytes.size(), 14400u);
    EXPECT_EQ(bytes, Bytes(hour));
    // The second sample is checked because the first is 0.0f, whose four bytes are all zero and
    // would look the same in either order.
    const uint32_t second = std::bit_cast<uint32_t>(hour[1]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<unsigned char>(bytes[static_cast<size_t>(4 + i)]), (second >> (8 * i)) & 0xFFu)
            << "low byte first";
    EXPECT_EQ(GhostRunner::Load(File("ghost_202503.bin")), hour);
}

TEST_F(GhostTest, LoadMonthMigratesPrunesAndPrefersThisMonth) {
    const Samples fast = Steady(12.0f, 600), slow = Steady(9.0f, 600);
    // Only the old single file: it becomes last month's ghost.
    Write("ghost_best.bin", Bytes(slow));
    GhostRunner* g = Make(3);
    EXPECT_EQ(GhostNames(), std::set<std::string>{"ghost_202502.bin"});
    EXPECT_TRUE(GhostRunner::FromLastMonth);
    // A ghost from last month is shown but does not count as this month's best. The best stays at
    // zero, so the first qualifying run of the new month can replace it even when it is slower.
    EXPECT_EQ(g->monthBestKmh(), 0.0f);
    EXPECT_TRUE(g->HasGhost());
    EXPECT_FLOAT_EQ(GhostRunner::SavedTotalKm, slow.back());
    EXPECT_NEAR(GhostRunner::SavedAvgKmh, 9.0f, 1e-3f);
    // The month recorded is the current one, March 2025, although the ghost itself came from
    // February's file.
    EXPECT_EQ(g->loadedMonth(), 2025 * 12 + 2);

    // The old file beside this month's: deleted, this month's loaded.
    Write("ghost_best.bin", Bytes(slow));
    Write("ghost_202503.bin", Bytes(fast));
    g->LoadMonth();
    EXPECT_EQ(GhostNames(), (std::set<std::string>{"ghost_202502.bin", "ghost_202503.bin"}));
    EXPECT_FALSE(GhostRunner::FromLastMonth);
    EXPECT_NEAR(g->monthBestKmh(), 12.0f, 1e-3f);
    EXPECT_EQ(g->best(), fast);

    // In January, November's file goes and December's is last month's.
    On(2025, 1, 10);
    Write("ghost_202411.bin", Bytes(fast));
    Write("ghost_202412.bin", Bytes(slow));
    g->LoadMonth();
    // Pruning keeps this month and the one before and nothing else. The February and March 2025
    // files left from above go as well, although they are later than the new date.
    EXPECT_EQ(GhostNames(), std::set<std::string>{"ghost_202412.bin"});
    EXPECT_TRUE(GhostRunner::FromLastMonth);
    EXPECT_EQ(g->best(), slow);

    // A refused file counts as absent.
    Write("ghost_202412.bin", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    LogCapture log;
    g->LoadMonth();
    EXPECT_FALSE(g->best().has_value());
    EXPECT_FALSE(g->HasGhost());
    EXPECT_EQ(GhostRunner::SavedTotalKm, 0.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Fantasma] Nessun fantasma ancora salvato"));
}

TEST_F(GhostTest, RecordingTakesASampleASecondAndEndKeepsTheRunIfItQualifies) {
    GhostRunner* g = Make(3);
    km = 5.0f;
    // The argument is the distance at the start, and samples are stored relative to it: 5.02 km on
    // the counter becomes 0.02. Begin itself records the first sample, 0.
    g->Begin(5.0f);
    EXPECT_EQ(g->rec(), Samples{0.0f});
    // The address of the buffer is kept to show later that recording never had to reallocate it.
    const float* storage = g->rec().data();
    Frame(0.6f, 5.01f);
    EXPECT_EQ(g->rec().size(), 1u);
    Frame(2.5f, 5.02f);  // 3.1 s: one sample this frame, the rest carried
    Frame(0.2f, 5.03f);  // 3.3 s: the carried second
    Frame(0.6f, 5.04f);  // 3.9 s: 1.9 s carried, one more sample
    // The start plus one sample from each of the last three frames. A late sample holds the
    // distance of the frame that takes it, with no interpolation back to the second it was due.
    ASSERT_EQ(g->rec().size(), 4u);
    EXPECT_NEAR(g->rec()[1], 0.02f, 1e-6f);
    EXPECT_NEAR(g->rec()[2], 0.03f, 1e-6f);
    EXPECT_NEAR(g->rec()[3], 0.04f, 1e-6f);
    EXPECT_NEAR(g->t(), 3.9f, 1e-5f);
    // An hour fits the buffer made at creation.
    for (int i = 0; i < 3500; ++i) Frame(1.0f, 5.04f + 0.002f * static_cast<float>(i + 1));
    EXPECT_EQ(g->rec().data(), storage);
    g->End(false);  // not counted: never saved, whatever its length
    EXPECT_FALSE(g->active());
    EXPECT_TRUE(GhostNames().empty());

    // Too short in samples: the first and the closing one are not a run.
    g->Begin(0.0f);
    km = 1.5f;
    g->End(true);
    EXPECT_EQ(g->rec().size(), 2u);
    EXPECT_TRUE(GhostNames().empty());
    g->End(true);  // a second End does nothing

    // The closing sample comes however little time has passed.
    g->Begin(0.0f);
    for (int i = 1; i <= 400; ++i) Frame(1.0f, 0.0025f * static_cast<float>(i));
    Frame(0.3f, 1.004f);
    g->End(true);
    // One sample at the start, 400 from the whole seconds and the closing one from End, 0.3 s
    // after the last. Without the closing sample the run would end at 1.0 km and not at 1.004.
    EXPECT_EQ(g->rec().size(), 402u);
    EXPECT_FLOAT_EQ(g->rec().back(), 1.004f);
    ASSERT_TRUE(g->best().has_value());
    EXPECT_FLOAT_EQ(g->best()->back(), 1.004f);
    EXPECT_TRUE(g->savedThisRun());
    EXPECT_EQ(GhostNames(), std::set<std::string>{"ghost_202503.bin"});
}

TEST_F(GhostTest, TrimStillCutsTheStillEnds) {
    struct Case {
        Samples in, out;
    };
    // The result always starts at 0: the last still sample before the first real step becomes the
    // origin and is subtracted from the others. In the first case two of the three leading zeros
    // go, and so do the repeated 0.002 at the end. A pause between two moving stretches stays, as
    // 0.0012 does in the last case. Steps are judged one by one, so 0.4 m a second is standing
    // even when it adds up to more than a metre. Nothing left gives {0}, not an empty list.
    const Case cases[] = {
        {{0, 0, 0, 0.001f, 0.002f, 0.002f, 0.002f}, {0, 0.001f, 0.002f}},
        {{0, 0, 0}, {0}},
        {{}, {0}},
        {{0.5f}, {0}},
        {{0, 0.0004f, 0.0008f, 0.0012f}, {0}},  // steps under half a metre are standing
        {{0.1f, 0.101f, 0.102f}, {0, 0.001f, 0.002f}},
        {{0, 0.001f, 0.0012f, 0.003f, 0.003f}, {0, 0.001f, 0.0012f, 0.003f}},
    };
    for (const Case& c : cases) {
        const Samples got = GhostRunner::TrimStill(c.in);
        ASSERT_EQ(got.size(), c.out.size()) << c.in.size() << " samples";
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.out[i], 1e-7f) << i;
        if (!got.empty()) {
            EXPECT_EQ(got[0], 0.0f);
        }
    }
    EXPECT_EQ(GhostRunner::AvgKmh(Samples{0.0f}), 0.0f);
    // Three samples span two seconds: 1 km / 2 s * 3600 = 1800 km/h. A single sample spans no
    // time, and its speed is 0, not a division by zero.
    EXPECT_FLOAT_EQ(GhostRunner::AvgKmh(Samples{0.0f, 0.5f, 1.0f}), 1800.0f);
}

TEST_F(GhostTest, SavingNeedsAKilometreAndAFasterRunThanThisMonths) {
    struct Case {
        float monthKmh;   // this month's ghost, 0 for none
        float lastKmh;    // last month's, 0 for none
        float runKm;
        float runKmh;
        bool saved;
    };
    // The limits are a kilometre, with 0.99 km just short of it, and a small margin over this
    // month's ghost. Last month's speed plays no part in the decision.
    const Case cases[] = {
        {0, 0, 1.0f, 8.0f, true},   {0, 0, 0.99f, 8.0f, false}, {9.0f, 0, 2.0f, 9.05f, false},
        {9.0f, 0, 2.0f, 9.06f, true}, {0, 12.0f, 1.5f, 8.0f, true},  // the month's first run, slower than last month's
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(dataDir.path()))
            if (e.path().filename().string().rfind("ghost_", 0) == 0) fs::remove(e.path());
        if (c.monthKmh > 0) Write("ghost_202503.bin", Bytes(Steady(c.monthKmh, 900)));
        if (c.lastKmh > 0) Write("ghost_202502.bin", Bytes(Steady(c.lastKmh, 900)));
        GhostRunner* g = Make(3);
        g->Begin(0.0f);
        // Rounding to whole seconds shifts the speed a little: 2 km at 9.05 takes 796 s, which is
        // 9.045 km/h, and at 9.06 it takes 795 s, which is 9.057. The required margin over 9.0
        // lies between those two, and the tolerance below allows for the shift.
        const int seconds = static_cast<int>(std::nearbyint(c.runKm / c.runKmh * 3600.0f));
        for (int i = 1; i <= seconds; ++i) Frame(1.0f, c.runKm * static_cast<float>(i) / static_cast<float>(seconds));
        g->End(true);
        EXPECT_EQ(g->savedThisRun(), c.saved) << c.runKm << " km at " << c.runKmh << " against " << c.monthKmh;
        if (c.saved) {
            EXPECT_NEAR(g->monthBestKmh(), c.runKmh, 0.02f);
            EXPECT_FALSE(GhostRunner::FromLastMonth);
            EXPECT_NEAR(GhostRunner::SavedTotalKm, c.runKm, 1e-4f);
        }
        // The runner's saved figures are static and shared, so this one is destroyed, and a step
        // is run, before the next case makes another.
        Object::Destroy(g->gameObject(), 0.0f);
        engine->Step(0.0f);
    }
}

TEST_F(GhostTest, AFailedSaveKeepsTheOldGhostAndItsFigures) {
    const Samples old = Steady(8.0f, 1200);
    Write("ghost_202503.bin", Bytes(old));
    GhostRunner* g = Make(3);
    const float total = GhostRunner::SavedTotalKm;
    {
        // The 1201 samples need 4804 bytes, so the write fails at this limit although the run is
        // faster than the stored one. The limit ends with the block, before the file is read back.
        FileSizeLimit limit(64);
        LogCapture log;
        g->SaveMonthBest(Steady(12.0f, 1200));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Fantasma] Salvataggio non riuscito: ")) << log.entries().size();
    }
    // Memory and disk must agree after a failure: best, total and speed change only once the new
    // file is in place, and the old file is still whole.
    EXPECT_EQ(g->best(), old);
    EXPECT_EQ(GhostRunner::SavedTotalKm, total);
    EXPECT_NEAR(g->monthBestKmh(), 8.0f, 1e-3f);
    EXPECT_FALSE(g->savedThisRun());
    EXPECT_EQ(GhostRunner::Load(File("ghost_202503.bin")), old);
}

TEST_F(GhostTest, CreationKeepsGhostsOnlyFromTheSecondSavedRun) {
    Write("ghost_202503.bin", Bytes(Steady(10.0f, 900)));
    Write("ghost_202502.bin", Bytes(Steady(10.0f, 900)));
    // One saved run is not enough for a ghost, so both files are deleted at creation, and not
    // merely ignored.
    GhostRunner* g = Make(1);
    EXPECT_TRUE(GhostNames().empty());
    EXPECT_FALSE(g->HasGhost());
    EXPECT_EQ(GhostRunner::SavedTotalKm, 0.0f);
    // 2 is also the answer when there is no ghost to compare with.
    EXPECT_EQ(g->SessionResult(), 2);
    Object::Destroy(g->gameObject(), 0.0f);
    engine->Step(0.0f);

    Write("ghost_202503.bin", Bytes(Steady(10.0f, 900)));
    g = Make(5);
    EXPECT_EQ(GhostNames(), std::set<std::string>{"ghost_202503.bin"});
    EXPECT_TRUE(g->HasGhost());
    g->Begin(0.0f);
    EXPECT_EQ(g->SessionResult(), 2) << "neither finished ahead";

    // Without a director nothing is shown and the files go.
    GameObject* lone = GameObject::Create("Lone");
    // The March file written above is still on disk at this point, so the empty list below shows
    // that this runner deleted it.
    GhostRunner* alone = lone->AddComponent<GhostRunner>();
    EXPECT_FALSE(alone->HasGhost());
    EXPECT_TRUE(GhostNames().empty());
}

TEST_F(GhostTest, DeletingSaysWhatStays) {
    Write("ghost_202503.bin", Bytes(Steady(10.0f, 900)));
    Write("ghost_best.bin", Bytes(Steady(10.0f, 900)));
    // A plain remove fails on a directory that is not empty. It bears last month's name so that
    // the pruning in Make does not try to remove it first.
    fs::create_directories(File("ghost_202502.bin") / "stuck");  // cannot be deleted
    GhostRunner* g = Make(3);
    EXPECT_TRUE(g->HasGhost());
    LogCapture log;
    // A static call, yet it also clears the ghost held by the live runner. Memory is cleared even
    // when a file stays behind; only the success message is withheld.
    GhostRunner::DeleteGhostData();
    EXPECT_FALSE(log.ContainsAny("cancellati con successo"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "ghost_202502.bin"));
    EXPECT_EQ(GhostNames(), std::set<std::string>{"ghost_202502.bin"});
    EXPECT_FALSE(g->best().has_value());
    EXPECT_EQ(g->monthBestKmh(), 0.0f);
    EXPECT_EQ(GhostRunner::SavedTotalKm, 0.0f);
    EXPECT_EQ(GhostRunner::SavedAvgKmh, 0.0f);

    fs::remove_all(File("ghost_202502.bin"));
    log.Clear();
    // With no ghost file left to delete, the call still counts as a success.
    GhostRunner::DeleteGhostData();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Fantasma] File e dati del fantasma cancellati con successo."));
}

// ------------------------------------------------------------------ the full reset

class ResetTest : public GhostTest {
protected:
    // A device used before: stored records, preferences, a profile and ghosts; then a new launch.
    void UsedDevice(std::optional<int> epoch) {
        // SetUp has stored epoch 2; it must go, or a call without an epoch would not look like a
        // device that never had one.
        Prefs::DeleteAll();
        if (epoch) Prefs::SetInt(GhostRunner::kEpochKey, *epoch);
        Prefs::SetFloat("HLM_VOL_MUSIC", 0.9f);
        Prefs::SetString("HLM_USER_NAME", "Giulia");
        Prefs::SetString(RunProgress::PrefKey, R"({"coachStage":4})");
        ASSERT_TRUE(Prefs::Save());
        Write("user_profile.json", R"({"runnerName":"Giulia","heightCm":160})");
        Write("ghost_202503.bin", Bytes(Steady(10.0f, 900)));
        Write("ghost_best.bin", Bytes(Steady(10.0f, 900)));
        // The old engine is destroyed before the new one is built. Assigning directly would
        // construct the second while the first still existed.
        engine.reset();
        engine = std::make_unique<Engine>();
        On(2025, 3, 5);
        // This launch's one-time markers and start spot, written before the coach starts.
        Prefs::SetInt("HLM_AUDIO_BALANCED_V2", 1);
        Prefs::SetInt("HLM_INIT_DEFAULT_15MIN_V1", 1);
        Prefs::SetString("HLM_LAST_SPAWN_INDICES", "3");
    }
    // The keys of the store's file.
    std::set<std::string> StoredKeys() {
        std::set<std::string> keys;
        // A missing store file is read as an empty object, and the last argument stops the parser
        // from throwing on bad text.
        const auto j = nlohmann::json::parse(ReadFileBytes(Prefs::FilePath()).value_or("{}"), nullptr, false);
        for (const auto& [k, v] : j.items()) keys.insert(k);
        return keys;
    }
};

TEST_F(ResetTest, AnOldDeviceIsResetOnceAndKeepsThisLaunchsKeys) {
    // No epoch stored and an older epoch must both lead to the reset. UsedDevice rebuilds the
    // whole state for the second pass.
    for (std::optional<int> epoch : {std::optional<int>(), std::optional<int>(1)}) {
        UsedDevice(epoch);
        LogCapture log;
        CoachProgress stats;
        stats.runs = 4;
        Prefs::SetString(CoachDirector::PrefKey, ToJson(stats));  // read by the director before its ghost
        GameObject* go = GameObject::Create("Coach");
        CoachDirector* d = go->AddComponent<CoachDirector>();
        // Shows that the director really held four runs, so the zero after the ghost is added
        // comes from the reset and not from an empty start.
        ASSERT_EQ(d->Stats().runs, 4);
        go->AddComponent<GhostRunner>();
        EXPECT_EQ(d->Stats().runs, 0) << "the coach's statistics start again";
        // The set is exact: the two keys written by the reset and the three set by this launch.
        // The coach's statistics were also written during this launch, but they are run data and
        // go with the rest.
        EXPECT_EQ(StoredKeys(), (std::set<std::string>{"HLM_APPLIED_RESET_TOKEN", "HLM_AUDIO_BALANCED_V2",
                                                       "HLM_BUILD_RESET_EPOCH", "HLM_INIT_DEFAULT_15MIN_V1",
                                                       "HLM_LAST_SPAWN_INDICES"}))
            << (epoch ? *epoch : -1);
        EXPECT_EQ(Prefs::GetInt(GhostRunner::kEpochKey), 2);
        const std::string token = Prefs::GetString("HLM_APPLIED_RESET_TOKEN");
        // Five characters for "FULL_" and 17 for the digits, which are checked from index 5 on.
        ASSERT_EQ(token.size(), 5u + 17u) << token;
        EXPECT_EQ(token.rfind("FULL_", 0), 0u);
        EXPECT_EQ(token.find_first_not_of("0123456789", 5), std::string::npos) << token;
        EXPECT_EQ(Prefs::GetString("HLM_LAST_SPAWN_INDICES"), "3");
        EXPECT_FALSE(Exists("user_profile.json"));
        EXPECT_TRUE(GhostNames().empty());
        EXPECT_EQ(UserProfile::Current().runnerName, "Atleta");
        EXPECT_EQ(UserProfile::Current().heightCm, 175);
        EXPECT_EQ(RunProgress::D().coachStage, 1);
        EXPECT_TRUE(log.Contains(LogLevel::Info, "[Jorvane] Reset completo eseguito"));
        EXPECT_TRUE(log.Contains(LogLevel::Info, "(Atleta, 175 cm, 75 kg)"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        Object::Destroy(go, 0.0f);
        engine->Step(0.0f);
    }
}

TEST_F(ResetTest, EpochTwoResetsNothing) {
    UsedDevice(2);
    LogCapture log;
    Make(3);
    EXPECT_FALSE(log.ContainsAny("Reset completo"));
    EXPECT_EQ(Prefs::GetString("HLM_USER_NAME"), "Giulia");
    EXPECT_EQ(Prefs::GetFloat("HLM_VOL_MUSIC"), 0.9f);
    EXPECT_TRUE(Exists("user_profile.json"));
    EXPECT_EQ(GhostNames(), std::set<std::string>{"ghost_202503.bin"}) << "the old file beside this month's goes";
}

TEST_F(ResetTest, AProfileThatCannotBeDeletedIsSaid) {
    UsedDevice(std::nullopt);
    fs::remove(File("user_profile.json"));
    // A directory with something in it takes the place of the profile, so deleting it by name
    // fails.
    fs::create_directories(File("user_profile.json") / "stuck");
    LogCapture log;
    Make(3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "user_profile.json")) << log.entries().size();
    EXPECT_TRUE(log.ContainsAny("il profilo salvato non si e' potuto azzerare"));
    EXPECT_FALSE(log.ContainsAny("(Atleta, 175 cm, 75 kg)"));
    // Since a stored epoch of 2 resets nothing, a failure here does not make the next launch wipe
    // the device again.
    EXPECT_EQ(Prefs::GetInt(GhostRunner::kEpochKey), 2) << "the epoch is stored all the same";
}

} // namespace
} // namespace jv
