#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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

TEST(Headless, RejectsBadOptions) {
    EXPECT_EQ(RunJorvane("--headless --seconds abc").exitCode, 2);
    EXPECT_EQ(RunJorvane("--frobnicate").exitCode, 2);
}

} // namespace
} // namespace jv

namespace jv {
namespace {

nlohmann::json CrowdOf(const std::string& args) {
    test::TempDir data;
    RunResult r = RunJorvane(args + " --data-dir " + data.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out;
    if (j.is_discarded() || !j.contains("crowd")) return {};
    return j["crowd"];
}

TEST(Headless, TheCrowdFillsTheStreetsAndKeepsItsRules) {
    const auto c = CrowdOf("--headless --cadence 160 --seconds 120 --seed 7");
    ASSERT_FALSE(c.is_null());
    EXPECT_EQ(c, CrowdOf("--headless --cadence 160 --seconds 120 --seed 7")); // the same run twice
    EXPECT_EQ(c["pool"].get<int>(), 38);
    EXPECT_LE(c["active_max"].get<int>(), 25);
    EXPECT_GE(c["active_max"].get<int>(), 15);
    EXPECT_GE(c["spawn_min_m"].get<double>(), 14.0);
    EXPECT_GE(c["node_arrivals"].get<int>(), 50);
    EXPECT_GE(c["crossing_waits"].get<int>(), 1);
    EXPECT_EQ(c["crossings_on_red"].get<int>(), 0);
    EXPECT_GE(c["closest_runner_m"].get<double>(), 0.6);
    EXPECT_EQ(c["inside_building"].get<int>(), 0);
    EXPECT_LE(c["ground_error_max_m"].get<double>(), 0.1);
    EXPECT_GE(c["spawns"].get<int>(), c["despawns"].get<int>());

    // A runner standing at a corner sees citizens wait for the walk phase and cross, never on red.
    const auto still = CrowdOf("--headless --cadence 0 --seconds 240 --seed 7");
    ASSERT_FALSE(still.is_null());
    EXPECT_GE(still["crossings_done"].get<int>(), 2);
    EXPECT_GE(still["crossing_waits"].get<int>(), 1);
    EXPECT_EQ(still["crossings_on_red"].get<int>(), 0);
    EXPECT_EQ(still["active"].get<int>(), 25);
    EXPECT_GE(still["closest_runner_m"].get<double>(), 0.6);
    EXPECT_EQ(still["inside_building"].get<int>(), 0);
    EXPECT_LE(still["ground_error_max_m"].get<double>(), 0.1);
}

TEST(Headless, CitizensAreAnimatedTintedVariedAndHeard) {
    const auto c = CrowdOf("--headless --cadence 0 --seconds 240 --seed 7");
    ASSERT_FALSE(c.is_null());
    EXPECT_EQ(c, CrowdOf("--headless --cadence 0 --seconds 240 --seed 7"));
    const int pool = c["pool"].get<int>();
    EXPECT_GT(c["anim_controller"].get<int>(), 0);
    EXPECT_GT(c["anim_mixer"].get<int>(), 0);
    EXPECT_EQ(c["anim_controller"].get<int>() + c["anim_mixer"].get<int>(), pool);
    EXPECT_EQ(c["tinted"].get<int>(), pool);
    EXPECT_GE(c["footsteps"].get<int>(), 1);
    for (const char* b : {"thin", "normal", "heavy"}) EXPECT_GT(c["builds"][b].get<int>(), 0) << b;
}

} // namespace
} // namespace jv
