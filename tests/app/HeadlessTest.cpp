#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/EngineFixture.h"

namespace jv {
namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs a program of the given path with args through the shell; its standard error joins the output
// when withErrors is set.
RunResult RunProgram(const std::string& program, const std::string& args, bool withErrors) {
    RunResult r;
    std::string cmd = program + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

RunResult RunJorvane(const std::string& args, bool withErrors = false) {
    return RunProgram(std::string(JV_BINARY_DIR) + "/app/jorvane", args, withErrors);
}

std::string LastLine(const std::string& s) {
    size_t end = s.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    size_t start = s.rfind('\n', end);
    return s.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(Headless, RunsForTheGivenGameTimeAndPrintsJson) {
    test::TempDir data;
    RunResult r = RunJorvane("--headless --cadence 160 --seconds 2 --seed 3 --data-dir " + data.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["frames"].get<int>(), 144);
    EXPECT_NEAR(j["game_seconds"].get<double>(), 2.0, 1e-3);
    // The city is the default scene, and the runner stands on a sidewalk.
    EXPECT_EQ(j["scene"], "City");
    ASSERT_TRUE(j.contains("rig_position")) << r.out;
    EXPECT_NEAR(j["rig_position"]["y"].get<double>(), 0.15, 0.01);
}

TEST(Headless, ATimedWorkoutRunsToItsWin) {
    test::TempDir data;
    RunResult r = RunJorvane("--headless --cadence 170 --minutes 0.25 --seconds 20 --data-dir " + data.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["won"].get<bool>());
    EXPECT_FALSE(j["active"].get<bool>());
    EXPECT_GT(j["steps"].get<int>(), 40);
    EXPECT_NEAR(j["cadence_spm"].get<double>(), 170.0, 12.0);
    EXPECT_TRUE(j["moving"].get<bool>());
    EXPECT_GT(j["speed_kmh"].get<double>(), 8.0);
    EXPECT_GT(j["distance_km"].get<double>(), 0.02);
    EXPECT_GT(j["world_distance_m"].get<double>(), 20.0);
    // The free run has no end of its own.
    r = RunJorvane("--headless --cadence 150 --minutes 0 --seconds 5 --data-dir " + data.path().string());
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["active"].get<bool>());
    EXPECT_FALSE(j["won"].get<bool>());
}

TEST(Headless, PerfAndPickupsReportTheirFigures) {
    test::TempDir data;
    RunResult r = RunJorvane("--headless --cadence 160 --minutes 1 --seconds 8 --perf --pickups --data-dir " +
                             data.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    // Frames of exactly 1/72 s: one CSV line a second at 72 fps, none of them slow.
    EXPECT_EQ(j["perf_frames"].get<int>(), 576);
    EXPECT_NEAR(j["perf_fps"].get<double>(), 72.0, 0.05);
    EXPECT_EQ(j["perf_slow_frames"].get<int>(), 0);
    const std::string csv = j["perf_report"].get<std::string>();
    ASSERT_EQ(csv.rfind("perf_", 0), 0u) << csv;
    const auto folder = data.path() / "PerfReports";
    EXPECT_TRUE(std::filesystem::exists(folder / csv));
    EXPECT_TRUE(std::filesystem::exists(folder / (csv.substr(0, csv.size() - 4) + "_riepilogo.txt")));
    // The first item comes as soon as the pool knows the runner and the nodes.
    EXPECT_GE(j["pickups_shown"].get<int>(), 1);
    EXPECT_GE(j["pickups_collected"].get<int>(), 0);
    EXPECT_EQ(j["lives"].get<int>(), 3);
    EXPECT_TRUE(j.contains("score") && j.contains("hydration") && j.contains("energy")) << r.out;
    // Without the options the keys stay out.
    r = RunJorvane("--headless --seconds 1 --data-dir " + data.path().string());
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    EXPECT_FALSE(j.contains("perf_report") || j.contains("pickups_shown")) << r.out;
}

TEST(Headless, RejectsBadOptions) {
    EXPECT_EQ(RunJorvane("--headless --seconds abc").exitCode, 2);
    EXPECT_EQ(RunJorvane("--frobnicate").exitCode, 2);
}

// Values that cannot run as asked are refused before anything starts, naming the option; the edges
// of what can run still do.
TEST(Headless, OptionValuesAreCheckedAgainstWhatCanRun) {
    test::TempDir data;
    const std::string dir = " --data-dir " + data.path().string();
    struct Case {
        std::string args;
        int exitCode;
        std::vector<std::string> said;  // texts the output holds
    };
    const Case cases[] = {
        {"--headless --seconds 2e17" + dir, 2, {"--seconds", "86400"}},
        {"--headless --seconds 0.5 --minutes 1e38" + dir, 2, {"--minutes", "1440"}},
        {"--headless --seconds 0.5 --data-dir ''", 2, {"--data-dir"}},
        {"--headless --seconds 0.5 --cadence 10" + dir, 2, {"--cadence", "30", "220"}},
        {"--headless --seconds 0.5 --cadence 221" + dir, 2, {"--cadence"}},
        {"--seconds 0.5 --screenshot shot.bmp" + dir, 2, {"--screenshot", ".png"}},
        {"--seconds 0.5 --screenshot " + (data.path() / "missing" / "shot.png").string() + dir, 2,
         {"--screenshot", "missing"}},
        {"--headless --seconds 0.5 --scene Nowhere" + dir, 2, {"--scene", "Nowhere", "City"}},
        {"--help", 0, {"--headless", "--seconds", "--cadence", "--minutes", "--seed", "--data-dir", "--scene",
                       "--screenshot", "default"}},
        {"-h", 0, {"--data-dir", "default"}},
        {"--headless --seconds 0 --cadence 220 --minutes 1440" + dir, 0, {"\"frames\":0"}},
        {"--headless --seconds 0.5 --cadence 0 --scene City" + dir, 0, {"\"scene\":\"City\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = RunJorvane(c.args, true);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        for (const std::string& text : c.said) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
    // Help is the program's answer, on standard output; errors are not.
    EXPECT_NE(RunJorvane("--help").out.find("--minutes"), std::string::npos);
    EXPECT_EQ(RunJorvane("--headless --cadence 10").out, "");
}

// A stop asked for by a signal finishes the frame, reports, saves and exits 128 + the signal.
TEST(Headless, ASignalStopsTheRunWithItsReport) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        test::TempDir data;
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const std::string bin = std::string(JV_BINARY_DIR) + "/app/jorvane";
        const std::string dir = data.path().string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            ::execl(bin.c_str(), bin.c_str(), "--headless", "--seconds", "3600", "--cadence", "160", "--minutes", "30",
                    "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // Wait until the game has saved its first preferences, so it is surely running.
        for (int i = 0; i < 200 && !std::filesystem::exists(data.path() / "prefs.json"); ++i) ::usleep(50000);
        ::usleep(1000000);  // and past the 1.5 s of game time before the workout starts
        ::kill(pid, sig);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        const auto j = nlohmann::json::parse(LastLine(text), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << text;
        EXPECT_LT(j["frames"].get<int>(), 3600 * 72);
        EXPECT_TRUE(j["active"].get<bool>());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "the JSON line alone on standard output";
    }
}

// `cmake --install` gives a copy that runs on its own resources.
TEST(Headless, TheInstalledGameRuns) {
    test::TempDir prefix;
    const std::string install = "cmake --install " + std::string(JV_BINARY_DIR) + " --prefix " +
                                prefix.path().string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix.path() / "share" / "jorvane" / "resources" / ".jorvane-resources"));
    test::TempDir data;
    const RunResult r = RunProgram((prefix.path() / "bin" / "jorvane").string(),
                                   "--headless --seconds 0.5 --data-dir " + data.path().string(), true);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("resources non trovata"), std::string::npos) << r.out;
    EXPECT_FALSE(nlohmann::json::parse(LastLine(r.out), nullptr, false).is_discarded()) << r.out;
}

// A data folder the game cannot write in: said once, at start, and the run goes on.
TEST(Headless, AnUnwritableDataFolderIsSaidOnce) {
    test::TempDir data;
    std::ofstream(data.path() / "blocker") << "a file where a folder should be";
    const RunResult r =
        RunJorvane("--headless --seconds 1 --data-dir " + (data.path() / "blocker" / "data").string(), true);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    size_t warnings = 0;
    for (size_t at = r.out.find("WARNING"); at != std::string::npos; at = r.out.find("WARNING", at + 1)) ++warnings;
    EXPECT_EQ(warnings, 1u) << r.out;
    EXPECT_NE(r.out.find("non salverà nulla"), std::string::npos) << r.out;
}

} // namespace
} // namespace jv
