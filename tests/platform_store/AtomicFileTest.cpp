/*
 * Writes files through WriteFileAtomic and Prefs, makes some of those writes fail, and checks both
 * the content left on disk and the names left in the folder. Failures are provoked with a file
 * size limit or with a plain file standing where a folder is needed. The last test checks how
 * Paths picks its folders from the environment. Paths and Prefs keep process-wide state, so
 * overrides and environment variables have to be put back after use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TempDataFolder.h"
#include "support/FileSizeLimit.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Log.h"

namespace jv {
namespace fs = std::filesystem;

using AtomicFileTest = TempDataFolder;

namespace {
// Lists hidden files too, so a leftover temporary with a leading dot would show. The iteration
// order is unspecified, which is harmless here because callers expect a single name.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}
} // namespace

TEST_F(AtomicFileTest, WritesReplacesAndCreatesFolders) {
    const fs::path file = folder_ / "a" / "b" / "ghost_202503.bin";
    // Begins and ends with a zero byte, so code treating the data as a C string would write
    // nothing. The explicit length 4 in the comparison below is needed for the same reason.
    const std::byte bin[] = {std::byte{0}, std::byte{0xff}, std::byte{0x80}, std::byte{0}};
    ASSERT_TRUE(WriteFileAtomic(file, std::span<const std::byte>(bin)));
    EXPECT_EQ(Read(file), std::string("\0\xff\x80\0", 4));
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view("new")));
    EXPECT_EQ(Read(file), "new");
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"ghost_202503.bin"});  // no temporary left
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileIntact) {
    const fs::path file = folder_ / "user_profile.json";
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view("{\"runnerName\":\"Old\"}")));
    const std::string big(4096, 'x');
    {
        // The limit lies far below the 4096 bytes to write, and the old file was written before it
        // applied. The block ends it before the checks on the folder.
        FileSizeLimit limit(64);
        LogCapture log;
        EXPECT_FALSE(WriteFileAtomic(file, big));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);

        std::string error;
        EXPECT_FALSE(WriteFileAtomic(file, big, &error));  // the caller logs with its own context
        // This is the system's own text for the error, so the real reason must reach the caller.
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    }
    EXPECT_EQ(Read(file), "{\"runnerName\":\"Old\"}");
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"user_profile.json"});
}

TEST_F(AtomicFileTest, ReadsAreBounded) {
    const fs::path file = folder_ / "phrases.json";
    ASSERT_TRUE(WriteFileAtomic(file, std::string(100, 'x')));
    std::string error;
    // The bound is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
    EXPECT_EQ(ReadFileBytes(file, 100).value_or(""), std::string(100, 'x'));
    EXPECT_FALSE(ReadFileBytes(file, 99, &error));
    EXPECT_NE(error.find("too large"), std::string::npos);
    EXPECT_FALSE(ReadFileBytes(folder_ / "missing", 100, &error));
    EXPECT_FALSE(ReadFileBytes(folder_, 100, &error));  // a folder is not a file
}

TEST_F(AtomicFileTest, PrefsSaveFailureKeepsValuesForTheNextTry) {
    ASSERT_TRUE(WriteFileAtomic(folder_ / "blocker", std::string_view("a file where a folder should be")));
    Paths::SetPersistentDataPath(folder_ / "blocker" / "data");
    LogCapture log;
    Prefs::SetInt("HLM_SKIP_ONBOARDING", 1);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Prefs]"));

    fs::remove(folder_ / "blocker");
    // No value is set again after the failure, so this save works only if the failed one left the
    // change pending. The new engine then shows that it reached the file.
    EXPECT_TRUE(Prefs::Save());
    NewEngine();
    EXPECT_EQ(Prefs::GetInt("HLM_SKIP_ONBOARDING"), 1);
}

TEST(Paths, DefaultsFollowTheEnvironmentAndTheResourcesMarker) {
    const fs::path root = fs::temp_directory_path() / ("jv_paths_" + std::to_string(::getpid()));
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because setenv may invalidate the pointers getenv returned. The old pointers
    // serve afterwards only to tell an unset variable from an empty one.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    // Needed after each change to the environment, so that the next lookup works the path out
    // again.
    Paths::ResetOverrides();
    EXPECT_EQ(Paths::PersistentDataPath(), root / "xdg" / "jorvane");
    EXPECT_TRUE(fs::is_directory(root / "xdg" / "jorvane"));

    // A relative XDG_DATA_HOME must be passed over, leaving the folder under HOME.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", (root / "home").c_str(), 1);
    Paths::ResetOverrides();
    EXPECT_EQ(Paths::PersistentDataPath(), root / "home" / ".local" / "share" / "jorvane");

    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    Paths::ResetOverrides();
    fs::remove_all(root);

    // Found upwards from the test program: the build tree's mirror of the source tree's folder.
    EXPECT_EQ(fs::canonical(Paths::ResourcesPath()), fs::canonical(fs::path(JV_BINARY_DIR) / "resources"));
    EXPECT_EQ(Paths::StreamingAssetsPath(), Paths::ResourcesPath() / "StreamingAssets");
    Paths::SetResourcesPath("/opt/res");
    EXPECT_EQ(Paths::StreamingAssetsPath(), fs::path("/opt/res/StreamingAssets"));
    // Otherwise later tests in this process would look for resources under /opt/res.
    Paths::ResetOverrides();
}

} // namespace jv
