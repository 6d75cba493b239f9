#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/EngineFixture.h"

namespace jv {
namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

RunResult RunJorvane(const std::string& args) {
    RunResult r;
    std::string cmd = std::string(JV_BINARY_DIR) + "/app/jorvane " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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
    // The frame cost over the steady frames (the second second): ordered, and far under a 72 Hz frame.
    for (const char* key : {"frame_ms_mean", "frame_ms_p99", "frame_ms_max", "allocs_per_frame"})
        ASSERT_TRUE(j.contains(key) && j[key].is_number()) << key << " in " << r.out;
    const double mean = j["frame_ms_mean"].get<double>(), p99 = j["frame_ms_p99"].get<double>(),
                 max = j["frame_ms_max"].get<double>();
    EXPECT_GT(mean, 0.0);
    EXPECT_LE(mean, max);
    EXPECT_LE(p99, max);
    EXPECT_LT(max, 1000.0 / 72.0);
    EXPECT_GE(j["allocs_per_frame"].get<double>(), 0.0);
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

} // namespace
} // namespace jv
