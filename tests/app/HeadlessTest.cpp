#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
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

TEST(Headless, TheRunnerRunsThroughTheCityRoundCornersAndOverRoads) {
    // Three cities at once: a ten-minute workout at 170 spm, and twenty seconds more.
    test::TempDir data;
    const unsigned seeds[] = {1, 2, 3};
    std::vector<FILE*> runs;
    for (unsigned seed : seeds) {
        const std::string cmd = std::string(JV_BINARY_DIR) + "/app/jorvane --headless --cadence 170 --minutes 10 " +
                                "--seconds 620 --seed " + std::to_string(seed) + " --data-dir " +
                                (data.path() / std::to_string(seed)).string() + " 2>/dev/null";
        runs.push_back(popen(cmd.c_str(), "r"));
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(seeds[k]);
        ASSERT_NE(runs[k], nullptr);
        std::string out;
        std::array<char, 4096> buf{};
        while (size_t n = fread(buf.data(), 1, buf.size(), runs[k])) out.append(buf.data(), n);
        pclose(runs[k]);
        auto j = nlohmann::json::parse(LastLine(out), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << out;
        EXPECT_TRUE(j["won"].get<bool>());
        // The rig really ran what the locomotion commanded, never stood against a wall, and went round
        // block corners and over roads.
        const double commanded = j["world_distance_m"].get<double>();
        EXPECT_GT(commanded, 2500.0);
        EXPECT_GE(j["moved_m"].get<double>(), 0.95 * commanded);
        EXPECT_LT(j["stuck_s"].get<double>(), 1.0);
        EXPECT_GE(j["crossings"].get<int>(), 1);
        EXPECT_GE(j["corners"].get<int>(), 1);
        // On a sidewalk or a road, resting on it.
        const double y = j["rig_position"]["y"].get<double>();
        EXPECT_TRUE(std::fabs(y - 0.15) < 0.01 || std::fabs(y - 0.10) < 0.01) << y;
    }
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

TEST(Headless, TheCoachAnimatesGlancesAndWearsTheSeedsLook) {
    struct Case {
        const char* args;
        std::vector<double> anim;
    };
    std::set<std::string> looks;
    for (const Case& c : {Case{"--cadence 170 --seconds 10 --seed 3", {0, 0, 1, 0}},
                          Case{"--cadence 0 --seconds 3 --seed 5", {1, 0, 0, 0}}}) {
        SCOPED_TRACE(c.args);
        test::TempDir data;
        RunResult r = RunJorvane(std::string("--headless ") + c.args + " --data-dir " + data.path().string());
        ASSERT_EQ(r.exitCode, 0) << r.out;
        auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        ASSERT_EQ(j["coach_anim"].size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(j["coach_anim"][i].get<double>(), c.anim[i], 0.01) << i;
        EXPECT_GE(j["coach_glances"].get<int>(), 1); // the greeting
        looks.insert(j["coach_look"].get<std::string>());
    }
    EXPECT_EQ(looks.size(), 2u);
}

TEST(Headless, RejectsBadOptions) {
    EXPECT_EQ(RunJorvane("--headless --seconds abc").exitCode, 2);
    EXPECT_EQ(RunJorvane("--frobnicate").exitCode, 2);
}

} // namespace
} // namespace jv
