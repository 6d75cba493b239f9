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

TEST(Headless, ProgressRecordFollowsTheCalendarAndTheStages) {
    test::TempDir data;
    const std::string dir = " --data-dir " + data.path().string();
    // A new user's 10-minute run ends stage 1 (1.1 km at 10 minutes).
    RunResult r = RunJorvane("--headless --cadence 170 --minutes 10 --seconds 620 --date 2025-03-31" + dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    const nlohmann::json& p = j["progress"];
    EXPECT_EQ(p["today"].get<int>(), 9221);
    EXPECT_EQ(p["session_minutes"].get<int>(), 10);
    EXPECT_TRUE(p["program_mode"].get<bool>());
    EXPECT_TRUE(p["stage"]["done_this_run"].get<bool>()) << p;
    EXPECT_EQ(p["stage"]["number"].get<int>(), 2);
    EXPECT_EQ(p["stage"]["title"], "Intervalli HIIT");
    const double km = p["week"]["km"].get<double>();
    EXPECT_GT(km, 1.1) << p;
    EXPECT_LT(km * 1.1, 4.5) << "the next week's goal must come from the lower limit";
    EXPECT_EQ(p["week"]["goal"].get<double>(), 10.0);
    EXPECT_EQ(p["month"]["id"].get<int>(), 2025 * 12 + 3);
    EXPECT_EQ(p["month"]["km"].get<double>(), km);
    EXPECT_EQ(p["challenge"]["day"].get<int>(), 9221);
    EXPECT_FALSE(p["challenge"]["text"].get<std::string>().empty());

    // The next day is a new month that starts at 0 km, in the same week.
    r = RunJorvane("--headless --seconds 2 --date 2025-04-01T08:30" + dir);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["progress"]["month"]["id"].get<int>(), 2025 * 12 + 4);
    EXPECT_EQ(j["progress"]["month"]["km"].get<double>(), 0.0);
    EXPECT_EQ(j["progress"]["month"]["goal"].get<double>(), 20.0);
    EXPECT_EQ(j["progress"]["month"]["bar"], "[\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591] 0% (0.0 / 20 km)");
    EXPECT_EQ(j["progress"]["week"]["km"].get<double>(), km);
    EXPECT_FALSE(j["progress"]["stage"]["done_this_run"].get<bool>());

    // A week later the goal is 110 % of that week's km, raised to 5.
    r = RunJorvane("--headless --seconds 2 --date 2025-04-08" + dir);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["progress"]["week"]["goal"].get<double>(), 5.0);
    EXPECT_EQ(j["progress"]["week"]["km"].get<double>(), 0.0);
    EXPECT_EQ(j["progress"]["week"]["id"].get<int>(), (9229 + 5) / 7);
}

TEST(Headless, RejectsBadOptions) {
    EXPECT_EQ(RunJorvane("--headless --seconds abc").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --date 2025-02-29").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --date 2025-03-05T25:00").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --date 5.3.2025").exitCode, 2);
    EXPECT_EQ(RunJorvane("--frobnicate").exitCode, 2);
}

} // namespace
} // namespace jv
