// What the store meets on disks it does not own: special files, leftovers of killed saves, piles of
// corrupt copies, a second game on the same folder, folders it cannot write and very large files.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDataFolder.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"

namespace jv {
namespace fs = std::filesystem;

using HostileInputTest = TempDataFolder;

namespace {

// The id of a process that has already ended.
pid_t DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

bool IsFifo(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

TEST_F(HostileInputTest, StoreInputsWarnFallBackAndLoseNothing) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> arrange;  // the folder as the game finds it
        std::function<void(const fs::path&, LogCapture&)> check;  // after reading, one change and a save
    };
    const Case cases[] = {
        {"a FIFO named prefs.json is neither opened nor lost",
         [](const fs::path& f) { ASSERT_EQ(::mkfifo((f / "prefs.json").c_str(), 0644), 0); },
         [](const fs::path& f, LogCapture& log) {
             EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a regular file")) << "the reason, not \"Success\"";
             EXPECT_FALSE(log.Contains(LogLevel::Warning, "Success"));
             EXPECT_TRUE(IsFifo(f / "prefs.json.corrupt"));
             EXPECT_TRUE(fs::is_regular_file(f / "prefs.json"));
         }},
        {"temporary files of a killed save are removed, a live writer's and others' stay",
         [](const fs::path& f) {
             fs::create_directories(f);
             const std::string dead = std::to_string(DeadPid()), live = std::to_string(::getppid());
             for (const std::string& name : {".prefs.json.tmp." + dead + ".0", ".user_profile.json.tmp." + dead + ".3",
                                            ".prefs.json.tmp." + live + ".0", std::string(".prefs.json.tmp.x.0"), std::string("notes.tmp.1.2")})
                 std::ofstream(f / name) << "half";  // not through the store, which would clear them
         },
         [](const fs::path& f, LogCapture&) {
             std::vector<std::string> names;
             for (const auto& e : fs::directory_iterator(f)) names.push_back(e.path().filename().string());
             std::sort(names.begin(), names.end());
             const std::string live = std::to_string(::getppid());
             EXPECT_EQ(names, (std::vector<std::string>{".prefs.json.tmp." + live + ".0", ".prefs.json.tmp.x.0",
                                                        "notes.tmp.1.2", "prefs.json"}));
         }},
        {"the newest ten corrupt copies are kept",
         [](const fs::path& f) {
             for (int n = 1; n <= 11; ++n)
                 ASSERT_TRUE(WriteFileAtomic(f / (n == 1 ? std::string("prefs.json.corrupt")
                                                          : "prefs.json.corrupt." + std::to_string(n)),
                                             std::to_string(n)));
             ASSERT_TRUE(WriteFileAtomic(f / "prefs.json", std::string_view("newest")));
         },
         [](const fs::path& f, LogCapture&) {
             EXPECT_EQ(ReadFileBytes(f / "prefs.json.corrupt.12").value_or(""), "newest");
             int kept = 0;
             for (const auto& e : fs::directory_iterator(f))
                 kept += e.path().filename().string().starts_with("prefs.json.corrupt");
             EXPECT_EQ(kept, 10);
             EXPECT_FALSE(fs::exists(f / "prefs.json.corrupt"));
             EXPECT_FALSE(fs::exists(f / "prefs.json.corrupt.2"));
             EXPECT_EQ(ReadFileBytes(f / "prefs.json.corrupt.3").value_or(""), "3");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        c.arrange(folder_);
        NewEngine();
        ::alarm(20);  // a read that blocks fails the test instead of hanging it
        LogCapture log;
        EXPECT_EQ(Prefs::GetInt("A", 7), 7);
        Prefs::SetInt("A", 1);
        EXPECT_TRUE(Prefs::Save());
        ::alarm(0);
        c.check(folder_, log);
        NewEngine();
        EXPECT_EQ(Prefs::GetInt("A"), 1);
    }
}

// Two games on one folder: the later one would drop the other's keys when it saved.
TEST_F(HostileInputTest, ASecondInstanceWarnsOnceAndSavesNothing) {
    Prefs::SetInt("OURS", 1);
    ASSERT_TRUE(Prefs::Save());
    const int other = ::open((folder_ / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    NewEngine();
    LogCapture log;
    EXPECT_FALSE(Paths::ClaimDataFolder());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "in uso"));
    EXPECT_EQ(Prefs::GetInt("OURS"), 1);  // reading goes on
    Prefs::DeleteAll();
    Prefs::SetInt("THEIRS", 2);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(WriteFileAtomic(folder_ / "ghost.bin", std::string_view("x"), nullptr));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);  // the direct write says why; the store stays quiet
    NewEngine();
    EXPECT_EQ(Prefs::GetInt("OURS"), 1);
    EXPECT_FALSE(fs::exists(folder_ / "ghost.bin"));

    // Once the other game has gone the folder is ours.
    ::close(other);
    EXPECT_TRUE(Paths::ClaimDataFolder());
    Prefs::SetInt("THEIRS", 2);
    EXPECT_TRUE(Prefs::Save());
}

TEST_F(HostileInputTest, AnUnwritableDataFolderIsSaidOnceAtStart) {
    ASSERT_TRUE(WriteFileAtomic(folder_ / "blocker", std::string_view("a file where a folder should be")));
    Paths::SetPersistentDataPath(folder_ / "blocker" / "data");
    LogCapture log;
    EXPECT_FALSE(Paths::ClaimDataFolder());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "non salverà nulla"));
    Prefs::SetInt("A", 1);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

// An ordered JSON object looks up each key among the earlier ones: 100,000 keys took 21 s to save.
TEST_F(HostileInputTest, LargeStoresLoadAndSaveInLinearTime) {
    std::string text = "{";
    for (int i = 0; i < 100000; ++i) text += (i ? ",\"K" : "\"K") + std::to_string(i) + "\":{\"i\":" + std::to_string(i) + "}";
    text += "}";
    ASSERT_TRUE(WriteFileAtomic(folder_ / "prefs.json", text));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Prefs::GetInt("K99999"), 99999);
    Prefs::SetInt("NEW", 1);
    ASSERT_TRUE(Prefs::Save());
    NewEngine();
    EXPECT_EQ(Prefs::GetInt("K12345"), 12345);
    // About half a second in an optimised build; unoptimised and sanitized builds run several times slower.
#ifdef NDEBUG
    constexpr double kBound = 8.0;
#else
    constexpr double kBound = 40.0;
#endif
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kBound);
}

} // namespace jv
