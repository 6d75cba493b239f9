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

// The same headless run twice, each with its own data folder: the report of `key` from the first run,
// after checking that both runs reported it alike.
nlohmann::json SameTwice(const std::string& options, const char* key) {
    test::TempDir a, b;
    const std::string args = "--headless " + options + " --data-dir ";
    RunResult r1 = RunJorvane(args + a.path().string()), r2 = RunJorvane(args + b.path().string());
    auto j = nlohmann::json::parse(LastLine(r1.out), nullptr, false);
    auto k = nlohmann::json::parse(LastLine(r2.out), nullptr, false);
    if (j.is_discarded() || k.is_discarded() || !j.contains(key)) {
        ADD_FAILURE() << "no \"" << key << "\" in: " << r1.out;
        return nlohmann::json::object();
    }
    EXPECT_EQ(j[key], k[key]);
    return j[key];
}

TEST(Headless, BillboardsTurnAndKeepTheirFrames) {
    const auto bb = SameTwice("--cadence 160 --seconds 120 --seed 7", "billboards");
    if (bb.empty()) return;
    EXPECT_GT(bb["anchors"].get<int>(), 16);
    EXPECT_EQ(bb["pool"].get<int>(), 16);
    EXPECT_LE(bb["active_max"].get<int>(), 16);
    EXPECT_GT(bb["active"].get<int>(), 0);
    EXPECT_EQ(bb["images"].get<int>(), 8);
    EXPECT_GE(bb["turns"].get<int>(), 50);
    EXPECT_EQ(bb["frames_off_in_view"].get<int>(), 0);
    EXPECT_GE(bb["prism_turns"].get<int>(), 8);
    // Each completed turn of the first board moved its cycler on by one mode.
    EXPECT_NE(bb["prism_mode"].get<int>(), 0);
}

TEST(Headless, SkyTrafficFliesFromItsBuiltPool) {
    const auto s = SameTwice("--cadence 160 --seconds 200 --seed 7", "sky");
    if (s.empty()) return;
    EXPECT_EQ(s["meshes"].get<int>(), 18);
    EXPECT_EQ(s["vertices"].get<int>(), 1680);
    EXPECT_EQ(s["triangles"].get<int>(), 2152);
    EXPECT_GE(s["spawns"].get<int>(), 2);
    EXPECT_EQ(s["spawns"].get<int>(),
              s["withdrawn_unseen"].get<int>() + s["despawned_seen"].get<int>() + s["flying"].get<int>());
    if (s["despawned_seen"].get<int>() > 0) EXPECT_GT(s["visible_frames"].get<int>(), 0);
    EXPECT_NE(s["kind"], "none");
}

TEST(Headless, PigeonsFlyAndCloudsFollow) {
    const std::string options = "--cadence 160 --minutes 2 --seconds 150 --seed 7";
    const auto b = SameTwice(options, "birds");
    const auto c = SameTwice(options, "clouds");
    if (b.empty() || c.empty()) return;
    EXPECT_EQ(b["pool"].get<int>(), 2);
    EXPECT_GE(b["appearances"].get<int>(), 2);
    EXPECT_GE(b["flights"].get<int>(), 1);
    int returned = 0;
    for (const char* k : {"seen_left", "behind", "far", "unseen", "timer"}) returned += b["returned"][k].get<int>();
    EXPECT_EQ(returned, b["flights"].get<int>()); // each finished flight returned once (none left in the air)
    EXPECT_LE(b["max_bird_step_m"].get<double>(), 3.0);
    EXPECT_TRUE(c["layer"].get<bool>());
    EXPECT_GE(c["speed"].get<double>(), 0.02);
    EXPECT_LE(c["speed"].get<double>(), 0.07);
    EXPECT_GE(c["density_min"].get<double>(), 1.2);
    EXPECT_LE(c["density_max"].get<double>(), 2.2);
    EXPECT_EQ(c["height"].get<double>(), 250.0);
    EXPECT_GE(c["follow_error_m"].get<double>(), 0.0);
    EXPECT_LT(c["follow_error_m"].get<double>(), 0.01);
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
