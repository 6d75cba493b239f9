#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/store/AtomicFile.h"
#include "support/EngineFixture.h"
#include "support/TestHttpServer.h"

namespace jv {
namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs a program of the given path with args through the shell; its standard error joins the output
// when withErrors is set. `env` is put before the program ("env LANG=it_IT.UTF-8").
RunResult RunProgram(const std::string& program, const std::string& args, bool withErrors,
                     const std::string& env = "") {
    RunResult r;
    std::string cmd = env + " " + program + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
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

RunResult RunJorvaneWith(const std::string& env, const std::string& args, bool withErrors = false) {
    return RunProgram(std::string(JV_BINARY_DIR) + "/app/jorvane", args, withErrors, env);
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

// A whole timed run through the city, its start and its end-of-run save included: every steady frame but the
// coach's lines allocates nothing, and the game's own work stays under half a millisecond a frame (the
// mean; the 99th percentile and the longest frame get room for a busy machine, as they are its own
// thread's processor time but still share caches and clocks).
TEST(Headless, AWholeRunAllocatesOnlyWhenTheCoachSpeaksAndKeepsItsFrameBudget) {
    test::TempDir data;
    RunResult r = RunJorvane("--headless --cadence 170 --minutes 4 --seconds 250 --seed 1 --data-dir " +
                             data.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    ASSERT_TRUE(j["won"].get<bool>()) << "the run reaches its end-of-run save";
    ASSERT_TRUE(j["coach_session"]["saved"].get<bool>());
    EXPECT_EQ(j["alloc_frames_quiet"].get<long>(), 0) << r.out;
    EXPECT_LE(j["alloc_frames"].get<long>(), 12) << "only the coach's few lines";
    // The stored record reached the disk from the writer thread before the program ended.
    std::ifstream in(data.path() / "prefs.json");
    const std::string prefs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(prefs.find(R"("HLM_COACH_PROGRESS":{"s":"{\"runs\":1,)"), std::string::npos) << prefs;
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(j["frame_ms_mean"].get<double>(), 0.5);
    EXPECT_LT(j["frame_ms_p99"].get<double>(), 1.0);
    EXPECT_LT(j["frame_ms_max"].get<double>(), 6.0);
#endif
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
    // The won workout ends on the end screen, and the runner stands there.
    EXPECT_FALSE(j["moving"].get<bool>());
    EXPECT_FALSE(j["locomotion_enabled"].get<bool>());
    EXPECT_EQ(j["menu"]["state"], "End");
    EXPECT_EQ(j["end_screen"]["title"], "RUN COMPLETE");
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
    if (s["despawned_seen"].get<int>() > 0) {
        EXPECT_GT(s["visible_frames"].get<int>(), 0);
    }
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
    // Each finished flight returned once; a flock launched near the end may still be in the air.
    EXPECT_LE(returned, b["flights"].get<int>());
    EXPECT_LE(b["flights"].get<int>() - returned, b["pool"].get<int>());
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
    // The first run earns its medal past 300 m.
    EXPECT_EQ(j["medals"]["session"][0], "m_first_run") << j["medals"];
    EXPECT_EQ(j["medals"]["total"].get<int>(), 25);
    EXPECT_EQ(j["ghost_wins"].get<int>(), 0);
    // Stage 1 and that day's challenge done: the first outfit and shoes, and the deck's page in plain text.
    EXPECT_TRUE(p["challenge"]["done_this_run"].get<bool>()) << p;
    EXPECT_EQ(j["rewards"]["unlocked"].get<int>(), 2) << j["rewards"];
    EXPECT_EQ(j["rewards"]["outfits_unlocked"].get<int>(), 3);
    EXPECT_EQ(j["rewards"]["shoes_unlocked"].get<int>(), 3);
    EXPECT_EQ(j["rewards"]["total"].get<int>(), 20);
    EXPECT_EQ(j["rewards"]["season"].get<int>(), 1);
    const std::string deck = j["deck_text"].get<std::string>();
    EXPECT_EQ(deck.rfind("Streak: 1 days in a row\n", 0), 0u) << deck;
    EXPECT_NE(deck.find("Coach looks unlocked: 2 / 20"), std::string::npos) << deck;
    EXPECT_EQ(deck.find('<'), std::string::npos) << deck;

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
    EXPECT_TRUE(j["medals"]["session"].empty());
    EXPECT_GE(j["medals"]["count"].get<int>(), 1);
    EXPECT_EQ(j["medals"]["newest"].size(), std::min<size_t>(2, j["medals"]["count"].get<size_t>()));

    // A week later the goal is 110 % of that week's km, raised to 5.
    r = RunJorvane("--headless --seconds 2 --date 2025-04-08" + dir);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["progress"]["week"]["goal"].get<double>(), 5.0);
    EXPECT_EQ(j["progress"]["week"]["km"].get<double>(), 0.0);
    EXPECT_EQ(j["progress"]["week"]["id"].get<int>(), (9229 + 5) / 7);
}

TEST(Headless, TheCoachAnimatesGlancesAndWearsTheSeedsLook) {
    struct Case {
        const char* args;
        std::vector<double> anim;
    };
    std::set<std::string> looks;
    for (const Case& c : {Case{"--cadence 170 --seconds 10 --seed 3", {0, 0, 1, 0}},
                          Case{"--cadence 0 --minutes 1 --seconds 4 --seed 5", {1, 0, 0, 0}}}) {
        SCOPED_TRACE(c.args);
        test::TempDir data;
        RunResult r = RunJorvane(std::string("--headless ") + c.args + " --data-dir " + data.path().string());
        ASSERT_EQ(r.exitCode, 0) << r.out;
        auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        ASSERT_EQ(j["coach_anim"].size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(j["coach_anim"][i].get<double>(), c.anim[i], 0.01) << i;
        EXPECT_GE(j["coach_glances"].get<int>(), 1); // the greeting of a started run
        looks.insert(j["coach_look"].get<std::string>());
        // The accessory set is named in the look, and worn on the model exactly when there is one.
        const std::string set = j["coach_accessories"].get<std::string>();
        const int parts = j["coach_accessory_parts"].get<int>();
        if (set == "No accessories") EXPECT_EQ(parts, 0);
        else {
            EXPECT_GE(parts, 2);
            EXPECT_NE(j["coach_look"].get<std::string>().find(" + " + set), std::string::npos);
        }
    }
    EXPECT_EQ(looks.size(), 2u);
}

TEST(Headless, RejectsBadOptions) {
    EXPECT_EQ(RunJorvane("--headless --date 2025-02-29").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --date 2025-03-05T25:00").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --date 5.3.2025").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --seconds abc").exitCode, 2);
    EXPECT_EQ(RunJorvane("--frobnicate").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --ghost maybe").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --ghost").exitCode, 2);
    EXPECT_EQ(RunJorvane("--headless --news-config /nonexistent/feeds.json").exitCode, 2);
}

TEST(Headless, OfflineNewsFallsBackQuietly) {
    test::TempDir data;
    RunResult r = RunJorvaneWith("env -u LC_ALL -u LC_MESSAGES LANG=it_IT.UTF-8",
                                 "--headless --seconds 1 --data-dir " + data.path().string(), true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["news_country"], "IT");
    EXPECT_EQ(j["news_items"].get<int>(), 0);
    EXPECT_TRUE(j["news_failed"].get<bool>());
    EXPECT_TRUE(j["news_last_update"].is_null());
    EXPECT_TRUE(j["news_sources"].empty());
    EXPECT_NE(r.out.find("[Notizie] Paese: IT"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
}

TEST(Headless, NewsFromALocalServer) {
    test::TestHttpServer server;
    auto feed = [](const std::string& outlet) {
        std::string s = "<rss><channel><title>" + outlet + "</title>";
        for (int k = 0; k < 20; ++k)
            s += "<item><title>" + outlet + " headline " + std::to_string(k) + "</title><description>Body " +
                 std::to_string(k) + "</description></item>";
        return s + "</channel></rss>";
    };
    server.Set("/ansa", feed("ANSA"));
    server.Set("/rai", feed("Rai"));
    server.Set("/lookup", "ip=127.0.0.1\nloc=IT\n");
    server.Set("/search", "<rss><channel><title>Search</title><item><title>Tokyo headline here - Asahi</title>"
                          "<source url=\"x\">Asahi</source></item></channel></rss>");
    test::TempDir dir;
    const std::string config = (dir.path() / "feeds.json").string();
    {
        std::FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, R"({"country_lookup":"%s","news_search":"%s","feeds":{"IT":["%s","%s"]}})",
                     server.Url("/lookup").c_str(), server.Url("/search").c_str(), server.Url("/ansa").c_str(),
                     server.Url("/rai").c_str());
        std::fclose(f);
    }
    RunResult r = RunJorvane("--headless --seconds 1 --news-config " + config + " --data-dir " + dir.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["news_country"], "IT");
    EXPECT_EQ(j["news_items"].get<int>(), 16);
    EXPECT_FALSE(j["news_failed"].get<bool>());
    EXPECT_TRUE(j["news_last_update"].is_string());
    EXPECT_EQ(j["news_last_update"].get<std::string>().size(), 5u); // "HH:mm"
    ASSERT_EQ(j["news_sources"].size(), 16u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(j["news_sources"][i], i % 2 ? "RaiNews" : "ANSA") << i;

    // Japan reads the news search, its items naming their own sources.
    server.Set("/lookup", "loc=JP\n");
    test::TempDir data2;
    r = RunJorvane("--headless --seconds 1 --news-config " + config + " --data-dir " + data2.path().string());
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["news_country"], "JP");
    EXPECT_EQ(j["news_items"].get<int>(), 1);
    EXPECT_EQ(j["news_sources"], nlohmann::json::array({"Asahi"}));
}

TEST(Headless, TipsDrawnOnceTheSceneHasStarted) {
    test::TempDir data;
    const std::string args = "--headless --seconds 0.5 --tips 3 --data-dir " + data.path().string();
    const std::string english = "env -u LC_ALL -u LC_MESSAGES LANG=en_GB.UTF-8";
    RunResult r = RunJorvaneWith(english, args, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("[Consigli] Caricati 400 consigli (en)"), std::string::npos) << r.out;
    auto first = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(first.is_discarded()) << r.out;
    EXPECT_EQ(first["tips_count"].get<int>(), 400);
    EXPECT_EQ(first["tips_language"], "en");
    EXPECT_EQ(first["tips_cursor"].get<int>(), 3);
    ASSERT_EQ(first["tips_drawn"].size(), 3u);
    for (const auto& t : first["tips_drawn"]) {
        EXPECT_FALSE(t["text"].get<std::string>().empty());
        EXPECT_EQ(t["colour"].get<std::string>().size(), 7u);
        EXPECT_FALSE(t["label"].get<std::string>().empty());
    }

    // The same command again shows the next three.
    r = RunJorvaneWith(english, args);
    auto second = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(second.is_discarded()) << r.out;
    EXPECT_EQ(second["tips_cursor"].get<int>(), 6);
    EXPECT_NE(second["tips_drawn"][0]["text"], first["tips_drawn"][0]["text"]);

    // German starts from its own cursor, in the same order of lines.
    const auto prefsPath = data.path() / "prefs.json";
    std::ifstream in(prefsPath);
    nlohmann::json prefs = nlohmann::json::parse(in, nullptr, false);
    in.close();
    ASSERT_TRUE(prefs.is_object());
    prefs["HLM_LANG_OVERRIDE"] = {{"i", 4}};
    std::ofstream(prefsPath) << prefs.dump();
    r = RunJorvaneWith(english, args);
    auto german = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(german.is_discarded()) << r.out;
    EXPECT_EQ(german["tips_language"], "de");
    EXPECT_EQ(german["tips_cursor"].get<int>(), 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(german["tips_drawn"][i]["category"], first["tips_drawn"][i]["category"]) << i;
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
            const int log = ::open((dir + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, STDERR_FILENO);
            ::execl(bin.c_str(), bin.c_str(), "--headless", "--seconds", "3600", "--cadence", "160", "--minutes", "30",
                    "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // Wait until the workout has started (the start spot saves the preferences before the first frame, so a
        // saved file does not tell; a slow build needs longer than a second for the 1.5 s of game time).
        const auto started = [&] {
            std::ifstream in(data.path() / "log.txt");
            const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return log.find("INIZIO CORSA") != std::string::npos;
        };
        for (int i = 0; i < 600 && !started(); ++i) ::usleep(50000);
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

TEST(Headless, TheCoachOpensTheRunAndAfterTheWinTheEndScreenHoldsOffASecondSession) {
    test::TempDir data;
    // A 2-minute workout, then 120 s more jogging behind the end screen, then the quit.
    RunResult r = RunJorvane("--headless --cadence 170 --minutes 2 --seconds 250 --data-dir " + data.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["won"].get<bool>());
    EXPECT_EQ(j["coach_sessions"].get<int>(), 1);
    EXPECT_EQ(j["coach_runs"].get<int>(), 1);
    EXPECT_EQ(j["coach_streak"].get<int>(), 1);
    EXPECT_TRUE(j["coach_session"]["saved"].get<bool>());
    EXPECT_FLOAT_EQ(j["coach_goal_km"].get<float>(), 1.5f);
    const auto keys = j["coach_keys"].get<std::vector<std::string>>();
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(keys[1], "welcome_first");
    EXPECT_EQ(keys.back(), "end_next");
    EXPECT_EQ(j["coach_lines"].get<size_t>(), keys.size());
    EXPECT_GE(j["coach_voice"].get<int>(), 1);
}

} // namespace
} // namespace jv

namespace jv {
namespace {

// Runs the headless game once per argument list, all at once, and returns each run's "crowd" object.
std::vector<nlohmann::json> CrowdsOf(const std::vector<std::string>& argsList) {
    test::TempDir data;
    std::vector<FILE*> runs;
    for (size_t k = 0; k < argsList.size(); ++k) {
        const std::string cmd = std::string(JV_BINARY_DIR) + "/app/jorvane " + argsList[k] + " --data-dir " +
                                (data.path() / std::to_string(k)).string() + " 2>/dev/null";
        runs.push_back(popen(cmd.c_str(), "r"));
    }
    std::vector<nlohmann::json> crowds;
    for (FILE* run : runs) {
        std::string out;
        if (run) {
            std::array<char, 4096> buf{};
            while (size_t n = fread(buf.data(), 1, buf.size(), run)) out.append(buf.data(), n);
            EXPECT_EQ(pclose(run), 0) << out;
        }
        auto j = nlohmann::json::parse(LastLine(out), nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << out;
        crowds.push_back(!j.is_discarded() && j.contains("crowd") ? j["crowd"] : nlohmann::json());
    }
    return crowds;
}

TEST(Headless, TheCrowdFillsTheStreetsAndKeepsItsRules) {
    const auto runs = CrowdsOf({"--headless --cadence 160 --seconds 120 --seed 7",
                                "--headless --cadence 160 --seconds 120 --seed 7",
                                "--headless --cadence 0 --seconds 240 --seed 7"});
    const auto& c = runs[0];
    ASSERT_FALSE(c.is_null());
    EXPECT_EQ(c, runs[1]); // the same run twice
    EXPECT_EQ(c["pool"].get<int>(), 38);
    EXPECT_LE(c["active_max"].get<int>(), 25);
    // The street's count moves with the spawns ahead of the runner (14 to 25 in this run).
    EXPECT_GE(c["active_max"].get<int>(), 15);
    EXPECT_GE(c["active"].get<int>(), 10);
    EXPECT_GE(c["give_way"].get<int>(), 1);
    EXPECT_GE(c["spawn_min_m"].get<double>(), 14.0);
    EXPECT_GE(c["node_arrivals"].get<int>(), 50);
    // Whether the runner passes a citizen waiting at a red light hangs on the citizens' frame stagger, which
    // comes from their instance ids and so moves with every object the scene gains; the standing run below
    // checks the waits.
    EXPECT_EQ(c["crossings_on_red"].get<int>(), 0);
    EXPECT_GE(c["closest_runner_m"].get<double>(), 0.6);
    EXPECT_EQ(c["inside_building"].get<int>(), 0);
    EXPECT_LE(c["ground_error_max_m"].get<double>(), 0.1);
    EXPECT_GE(c["spawns"].get<int>(), c["despawns"].get<int>());

    // A runner standing at a corner sees citizens wait for the walk phase and cross, never on red.
    const auto& still = runs[2];
    ASSERT_FALSE(still.is_null());
    EXPECT_GE(still["crossings_done"].get<int>(), 2);
    EXPECT_GE(still["crossing_waits"].get<int>(), 1);
    EXPECT_EQ(still["crossings_on_red"].get<int>(), 0);
    // Full but for one leaving at that frame: the citizens' tick stagger follows object ids, so any new
    // object in the scene moves which one.
    EXPECT_GE(still["active"].get<int>(), 24);
    EXPECT_GE(still["closest_runner_m"].get<double>(), 0.6);
    EXPECT_EQ(still["inside_building"].get<int>(), 0);
    EXPECT_LE(still["ground_error_max_m"].get<double>(), 0.1);
}

TEST(Headless, StreetVoicesFollowTheSystemLanguage) {
    for (const auto& [locale, code] : {std::pair{"de_DE.UTF-8", "en"}, std::pair{"it_IT.UTF-8", "it"}}) {
        test::TempDir data;
        RunResult r = RunJorvaneWith(std::string("LANGUAGE= LC_ALL= LC_MESSAGES= LANG=") + locale,
                                     "--headless --cadence 0 --seconds 1 --seed 7 --data-dir " + data.path().string());
        auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        const auto& v = j["voices"];
        EXPECT_EQ(v["language"], code) << locale;
        EXPECT_GT(v["categories"].get<int>(), 0);
        int sum = 0;
        for (const char* t : {"Male", "Female", "Boy", "Girl"}) sum += v["types"][t].get<int>();
        EXPECT_EQ(sum, 38);
        EXPECT_GT(v["types"]["Boy"].get<int>() + v["types"]["Girl"].get<int>(), 0);
    }
}

// A running runner hears the street: about six cars within 70 m (what the horn rate and the traffic bed are
// tuned to), the nearest often well inside 35 m, a horn now and then and the chatter of groups passed.
TEST(Headless, TheStreetIsHeardAroundARunningRunner) {
    const auto a = SameTwice("--cadence 160 --seconds 120 --seed 7", "street_audio");
    if (a.empty()) return;
    EXPECT_GE(a["cars_within_70m_mean"].get<double>(), 5.0);
    EXPECT_LE(a["cars_within_70m_mean"].get<double>(), 8.0);
    EXPECT_LE(a["nearest_car_m_median"].get<double>(), 35.0);
    EXPECT_GT(a["nearest_car_m_median"].get<double>(), 0.0);
    EXPECT_GE(a["horns"].get<int>(), 1);
    EXPECT_GT(a["horn_rate"].get<double>(), 0.0);
    EXPECT_GE(a["babble_groups"].get<int>(), 1);
    EXPECT_GE(a["babble_voices_max"].get<int>(), 1);
    EXPECT_LE(a["babble_voices_max"].get<int>(), 3);
    // The beds between their ducked and their fullest levels: traffic 0.08 (up to x 1.35 near a car), birds
    // 0.012 (down to x 0.3), both x 0.2 at most while the coach speaks.
    EXPECT_GT(a["traffic_level"].get<double>(), 0.08 * 0.2);
    EXPECT_LE(a["traffic_level"].get<double>(), 0.08 * 1.35 + 1e-4);
    EXPECT_GT(a["birds_level"].get<double>(), 0.012 * 0.3 * 0.2);
    EXPECT_LE(a["birds_level"].get<double>(), 0.012 + 1e-4);
}

TEST(Headless, CitizensAreAnimatedTintedVariedAndHeard) {
    const auto runs = CrowdsOf({"--headless --cadence 0 --seconds 240 --seed 7", "--headless --cadence 0 --seconds 240 --seed 7"});
    const auto& c = runs[0];
    ASSERT_FALSE(c.is_null());
    EXPECT_EQ(c, runs[1]);
    const int pool = c["pool"].get<int>();
    EXPECT_GT(c["anim_controller"].get<int>(), 0);
    EXPECT_GT(c["anim_mixer"].get<int>(), 0);
    EXPECT_EQ(c["anim_controller"].get<int>() + c["anim_mixer"].get<int>(), pool);
    EXPECT_EQ(c["tinted"].get<int>(), pool);
    EXPECT_GE(c["footsteps"].get<int>(), 1);
    for (const char* b : {"thin", "normal", "heavy"}) EXPECT_GT(c["builds"][b].get<int>(), 0) << b;
}

// The watch on the runner's left wrist: its figures after a 10-minute run, on the wrist with the controllers
// put down, and a calibration that reaches the stored preferences.
TEST(Headless, TheWatchShowsTheRunAndKeepsItsCalibration) {
    test::TempDir data;
    RunResult r = RunJorvane("--headless --cadence 170 --minutes 10 --seconds 620 --data-dir " + data.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["watch_present"].get<bool>());
    EXPECT_TRUE(j["watch_shown"].get<bool>());
    EXPECT_FALSE(j["watch_band_visible"].get<bool>());
    EXPECT_EQ(j["watch_mount"], "controller");
    // 11.4 km/h with resting 66 and maximum 187: the heart rate settled near 165; the 10 minutes ended about
    // 18 s before the report, and since then the runner has stood on the end screen, so it is coming down.
    EXPECT_GT(j["watch_hr"].get<double>(), 155.0);
    EXPECT_LT(j["watch_hr"].get<double>(), 165.0);
    EXPECT_GT(j["watch_kcal"].get<double>(), 150.0);
    const auto& lines = j["watch_lines"];
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0].get<std::string>().substr(0, 13), "SARA \xE2\x80\xA2 \xE2\x99\xAB "); // coach and music
    EXPECT_NE(lines[1].get<std::string>().find(" km/h"), std::string::npos);
    EXPECT_EQ(lines[3].get<std::string>().substr(0, 5), "10:20");
    EXPECT_NE(lines[3].get<std::string>().find(" kcal"), std::string::npos);
    EXPECT_NE(lines[4].get<std::string>().find(" SPM)"), std::string::npos);
    EXPECT_EQ(j["watch_pose"], "-0.01;-0.0363;-0.0879;324.27;352.87;308.38;0.025;0.004;0.003;0;0;0");
    // The coach's summary reads the watch.
    EXPECT_GE(j["coach_session"]["avg_bpm"].get<int>(), 150);
    EXPECT_GT(j["coach_session"]["kcal"].get<int>(), 150);

    test::TempDir data2;
    r = RunJorvane("--headless --controllers-down --seconds 2 --data-dir " + data2.path().string());
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["watch_mount"], "hand");
    EXPECT_EQ(j["watch_parent"], "Hand_WristRoot");

    test::TempDir data3;
    r = RunJorvane("--headless --calibrate --seconds 9 --data-dir " + data3.path().string());
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    const std::string pose = j["watch_pose"];
    EXPECT_EQ(pose, "-0.01;-0.0063;-0.0879;324.27;352.87;308.38;0.025;0.004;0.003;0;0;0");
    std::ifstream prefs(data3.path() / "prefs.json");
    const std::string stored((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find(pose), std::string::npos) << stored;
}

// Half a second in, the city's manager dresses both tracked hands, every slot, and leaves one stopped override on
// each; the watch has switched the band model's own face off from the start.
TEST(Headless, TheHandsWearTheCitysMaterialsAndTheBandsFaceGivesWayToTheWatch) {
    const struct {
        const char* seconds;
        const char* left;
        const char* right;
        int slots, overrides;
        bool logged;
    } cases[] = {{"0.3", "M_HandPalm", "M_HandPalm", 1, 0, false},
                 {"2", "M_JorvaneHand_Left", "M_JorvaneHand_Right", 2, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        test::TempDir data;
        const RunResult r = RunJorvane(std::string("--headless --seconds ") + c.seconds + " --data-dir " + data.path().string(), true);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        const auto& hands = j["hand_materials"];
        EXPECT_EQ(hands["left"]["material"], c.left);
        EXPECT_EQ(hands["right"]["material"], c.right);
        EXPECT_EQ(hands["left"]["slots"].get<int>(), c.slots);
        EXPECT_EQ(hands["right"]["slots"].get<int>(), c.slots);
        EXPECT_EQ(hands["overrides"].get<int>(), c.overrides);
        EXPECT_EQ(r.out.find("[XR HANDS MANAGER] Setup completato per entrambe le mani") != std::string::npos, c.logged);
        EXPECT_FALSE(j["band_controller_enabled"].get<bool>());
        EXPECT_EQ(r.out.find("ERROR_1"), std::string::npos) << "the band's face started without its texts";
    }
}

} // namespace
} // namespace jv

namespace jv {
namespace {

// The guide at start: closed once it takes input, left up, or ticked "skip next time" with the controller's
// or the hand's pointer first, after which the next start goes straight past it.
TEST(Headless, TheGuideShowsAtStartAndRemembersTheSkipChoice) {
    const struct {
        const char* args;
        bool showing, skip;
    } cases[] = {{"", false, false}, {"--guide stay", true, false}, {"--guide skip", false, true},
                 {"--hand --guide skip", false, true}, {"--hand", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        test::TempDir data;
        const std::string dir = " --data-dir " + data.path().string();
        RunResult r = RunJorvane(std::string("--headless --seconds 2 ") + c.args + dir);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        const auto& g = j["guide"];
        EXPECT_TRUE(g["shown_at_start"].get<bool>());
        EXPECT_EQ(g["showing"].get<bool>(), c.showing);
        EXPECT_EQ(g["page"].get<int>(), 1);
        EXPECT_EQ(g["skip_next_time"].get<bool>(), c.skip);
        if (c.showing) {
            EXPECT_TRUE(g["closed_at_s"].is_null());
        } else {
            // The fade-in and the pause take 0.45 s, the fade-out 0.25 s.
            EXPECT_GE(g["closed_at_s"].get<double>(), 0.7);
            EXPECT_LT(g["closed_at_s"].get<double>(), 1.2);
        }

        r = RunJorvane("--headless --seconds 1" + dir);
        j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_EQ(j["guide"]["shown_at_start"].get<bool>(), !c.skip);
        EXPECT_EQ(j["guide"]["skip_next_time"].get<bool>(), c.skip);
    }
}

TEST(Headless, GuideOptionIsChecked) {
    RunResult r = RunJorvane("--headless --guide maybe", true);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("--guide: not close, stay or skip: maybe"), std::string::npos) << r.out;
}

TEST(Headless, TheMonthsGhostIsKeptFromTheSecondRunAndServesNextMonth) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "its forty game minutes outlast the sanitizer build's time limit; the ghost's own tests run there";
#endif
    test::TempDir data;
    const std::string dir = " --data-dir " + data.path().string();
    const std::string run = "--headless --cadence 170 --minutes 10 --seconds 620 --date 2025-03-05";
    // A fresh folder: the one-time reset, then a run that the next start's check drops (one saved run).
    RunResult r = RunJorvane(run + dir, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("[Jorvane] Reset completo eseguito"), std::string::npos);
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["reset_epoch"].get<int>(), 2);
    EXPECT_FALSE(j["ghost"]["has_ghost"].get<bool>());
    EXPECT_GE(j["ghost"]["recorded_samples"].get<int>(), 590);
    const auto spot = [](const std::string& out) {
        const size_t at = out.find("[CitySpawnDirector] Player posizionato");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    const std::string firstSpot = spot(r.out);

    r = RunJorvane(run + dir, true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Reset completo"), std::string::npos) << "once per installation";
    EXPECT_NE(spot(r.out), firstSpot) << "the start spots of this launch survive the reset";
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    const nlohmann::json& g = j["ghost"];
    EXPECT_TRUE(g["saved_this_run"].get<bool>()) << g;
    EXPECT_TRUE(g["has_ghost"].get<bool>()) << g;
    EXPECT_FALSE(g["from_last_month"].get<bool>());
    EXPECT_EQ(g["file"], "ghost_202503.bin");
    const auto size = std::filesystem::file_size(data.path() / "ghost_202503.bin");
    EXPECT_EQ(size % 4, 0u);
    EXPECT_GE(size, 4u * 590u) << "4 bytes a second";
    EXPECT_LE(size, 4u * 621u);
    EXPECT_GT(g["saved_total_km"].get<double>(), 1.0);
    EXPECT_EQ(g["saved_avg_kmh"], g["month_best_kmh"]);

    // A slower run meets that ghost beside it: the ghost leads and finishes first.
    r = RunJorvane("--headless --cadence 150 --minutes 15 --seconds 920 --date 2025-03-05" + dir, true);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_GT(j["ghost"]["gap_m"].get<double>(), 15.0) << j["ghost"];
    EXPECT_EQ(j["ghost"]["side"].get<int>(), 1);
    EXPECT_EQ(j["ghost"]["result"].get<int>(), -1);
    EXPECT_EQ(j["coach_session"]["ghost"].get<int>(), -1);
    EXPECT_GT(j["ghost"]["outcome_at_s"].get<double>(), 500.0);
    EXPECT_FALSE(j["ghost"]["figure_shown"].get<bool>()) << "gone once it has won";
    EXPECT_FALSE(j["ghost"]["saved_this_run"].get<bool>());
    // Not raced: no figure, no outcome, the run recorded all the same.
    r = RunJorvane("--headless --cadence 150 --minutes 15 --seconds 120 --date 2025-03-05 --ghost off" + dir, true);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_FALSE(j["ghost"]["figure_shown"].get<bool>());
    EXPECT_EQ(j["ghost"]["result"].get<int>(), 2);
    EXPECT_TRUE(j["ghost"]["outcome_at_s"].is_null());
    EXPECT_GT(j["ghost"]["recorded_samples"].get<int>(), 60);

    // A month later it is last month's ghost.
    r = RunJorvane("--headless --seconds 2 --date 2025-04-02 --ghost off" + dir, true);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["ghost"]["from_last_month"].get<bool>()) << j["ghost"];
    EXPECT_TRUE(j["ghost"]["has_ghost"].get<bool>());
    EXPECT_FALSE(j["ghost"]["show"].get<bool>());
    EXPECT_EQ(j["ghost"]["month_best_kmh"].get<double>(), 0.0);
    EXPECT_EQ(j["ghost"]["file"], "");
    EXPECT_NE(r.out.find("[Fantasma] Nuovo mese: corre con te il fantasma del mese scorso"), std::string::npos);

    // Bytes that are no run are refused and leave no ghost.
    std::string noise;
    for (int i = 0; i < 64; ++i) noise.push_back(static_cast<char>((i * 97 + 13) & 0xFF));
    ASSERT_TRUE(WriteFileAtomic(data.path() / "ghost_202503.bin", noise));
    r = RunJorvane("--headless --seconds 2 --date 2025-04-02" + dir, true);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_NE(r.out.find("[Fantasma] File del fantasma non valido, ignorato: ghost_202503.bin"), std::string::npos)
        << r.out;
    EXPECT_FALSE(j["ghost"]["has_ghost"].get<bool>());
    EXPECT_EQ(j["ghost"]["saved_total_km"].get<double>(), 0.0);
}

} // namespace
} // namespace jv

namespace jv {
namespace {

nlohmann::json Headless(const std::string& args, const test::TempDir& data) {
    RunResult r = RunJorvane("--headless " + args + " --data-dir " + data.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return nlohmann::json::parse(LastLine(r.out), nullptr, false);
}

// The start screen worked as a new runner would: choose 20 minutes, ADAM and the pacer, then start.
TEST(Headless, TheStartScreenIsWorkedAsARunnerWould) {
    test::TempDir data;
    auto j = Headless("--cadence 160 --minutes 20 --coach adam --mode pacer --seconds 8", data);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["menu"]["state"], "Running");
    EXPECT_FALSE(j["menu"]["visible"].get<bool>());
    EXPECT_FALSE(j["menu"]["waiting"].get<bool>());
    EXPECT_EQ(j["menu"]["choices"], nlohmann::json({{"minutes", 20}, {"coach", "adam"}, {"mode", "pacer"},
                                                   {"ghost", "on"}, {"music", "game"}}));
    EXPECT_TRUE(j["locomotion_enabled"].get<bool>());
    EXPECT_TRUE(j["active"].get<bool>());
    EXPECT_GT(j["seconds_left"].get<double>(), 20 * 60 - 8);
    EXPECT_EQ(j["coach_name"], "ADAM");
    EXPECT_EQ(j["coach_mode"], "PACER 6:00/km");
    EXPECT_FALSE(j["progress"]["program_mode"].get<bool>());

    // The choices were stored: the next start opens on them, the runner standing at the menu.
    j = Headless("--cadence 160 --stay-in-menu --seconds 3", data);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["menu"]["state"], "Start");
    EXPECT_TRUE(j["menu"]["visible"].get<bool>());
    EXPECT_TRUE(j["menu"]["waiting"].get<bool>());
    EXPECT_EQ(j["menu"]["choices"]["minutes"], 20);
    EXPECT_EQ(j["menu"]["title"], "JORVANE");
    EXPECT_EQ(j["menu"]["start_button"], ">  START WORKOUT  <");
    EXPECT_NE(j["menu"]["body"].get<std::string>().find("Coach:   ADAM"), std::string::npos) << j["menu"]["body"];
    EXPECT_FALSE(j["locomotion_enabled"].get<bool>());
    EXPECT_FALSE(j["moving"].get<bool>());
    EXPECT_EQ(j["steps"], 0);
}

// Set the profile, run, end the run with the menu button, run again from the end screen.
TEST(Headless, ProfileEndGestureAndRestart) {
    test::TempDir data;
    auto j = Headless("--cadence 170 --minutes 15 --profile \"Marco Rossi:182:72.5:34\" --end-at 30 --seconds 29", data);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["profile"]["name"], "Marco Rossi");
    EXPECT_EQ(j["profile"]["height_cm"], 182);
    EXPECT_FLOAT_EQ(j["profile"]["weight_kg"].get<float>(), 72.5f);
    EXPECT_EQ(j["profile"]["age"], 34);
    EXPECT_EQ(j["menu"]["state"], "Running"); // the menu button is held from second 30 only

    j = Headless("--cadence 170 --minutes 15 --end-at 30 --seconds 33", data);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["menu"]["state"], "End");
    EXPECT_TRUE(j["won"].get<bool>());
    EXPECT_FALSE(j["locomotion_enabled"].get<bool>());
    EXPECT_EQ(j["end_screen"]["title"], "RUN COMPLETE");
    EXPECT_EQ(j["end_screen"]["restart"], "RUN AGAIN");
    EXPECT_NE(j["end_screen"]["sub"].get<std::string>().find("Marco Rossi"), std::string::npos) << j["end_screen"];
    EXPECT_EQ(j["scene_loads"], 0);

    j = Headless("--cadence 170 --minutes 15 --end-at 30 --restart --seconds 40", data);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["scene_loads"], 1);
    EXPECT_EQ(j["menu"]["state"], "Running"); // the second run
    EXPECT_TRUE(j["active"].get<bool>());
    EXPECT_TRUE(j["locomotion_enabled"].get<bool>());
    EXPECT_GT(j["seconds_left"].get<double>(), 15 * 60 - 10);
}

// The game's own tracks play from the first frame; files in the music folder are found and counted.
TEST(Headless, MusicPlaysTheGameTracksAndFindsTheMusicFolder) {
    test::TempDir data, music;
    RunResult r = RunJorvaneWith("env XDG_MUSIC_DIR=" + music.path().string(),
                                 "--headless --seconds 2 --data-dir " + data.path().string());
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["music_playing"].get<bool>());
    EXPECT_EQ(j["music_started"].get<int>(), 1);
    EXPECT_EQ(j["music_mode"], "game");
    EXPECT_EQ(j["music_tracks"]["in_game"].get<int>(), 11);
    EXPECT_EQ(j["music_tracks"]["folder"].get<int>(), 0);
    EXPECT_EQ(j["music_label"].get<std::string>().rfind("♪ ", 0), 0u);
    EXPECT_FLOAT_EQ(j["music_duck"].get<float>(), 1.0f);
    // Three tracks copied into the music folder.
    for (int i = 1; i <= 3; ++i)
        std::filesystem::copy_file(std::filesystem::path(JV_BINARY_DIR) / "resources" / "WorkoutTracks" / "track01.ogg",
                                   music.path() / ("Mine " + std::to_string(i) + ".ogg"));
    r = RunJorvaneWith("env XDG_MUSIC_DIR=" + music.path().string(),
                       "--headless --seconds 2 --data-dir " + data.path().string(), true);
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["music_tracks"]["folder"].get<int>(), 3);
    EXPECT_NE(r.out.find("[QuestWebRadioPlayer] Caricato brano da cartella Music Quest: Mine 2"), std::string::npos);
}

// The side deck opened by the simulated left controller's Y: progress 10 s, audio 5 s, then a tips page every
// 12 s (offline: no news). A key press at a second does the same, and bad presses are refused.
TEST(Headless, TheSideDeckOpensAndPagesByItself) {
    test::TempDir data;
    RunResult r = RunJorvane("--headless --deck-open 5 --seconds 120 --data-dir " + data.path().string());
    auto j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["deck_open"].get<bool>());
    EXPECT_EQ(j["deck_kind"], "tips");
    std::vector<std::string> seen = {"progress", "audio"};
    seen.insert(seen.end(), 9, "tips");
    EXPECT_EQ(j["deck_pages_seen"].get<std::vector<std::string>>(), seen);
    EXPECT_EQ(j["tips_shown"].get<int>(), 27);
    EXPECT_EQ(j["deck_page"].get<int>(), 10);

    r = RunJorvane("--headless --press y@2 --press enter@4 --seconds 6 --data-dir " + data.path().string());
    j = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_TRUE(j["deck_open"].get<bool>());
    EXPECT_EQ(j["deck_kind"], "audio");
    EXPECT_EQ(j["deck_header"], "AUDIO SETTINGS");
    for (const char* bad : {"--press y", "--press nokey@2", "--press y@-1", "--press y@3-2", "--press y@2-x", "--deck-open x"})
        EXPECT_EQ(RunJorvane(std::string("--headless ") + bad).exitCode, 2) << bad;
}

// The watch as a remote from the command line: four buttons in a run, the same with the menu up, three taps.
TEST(Headless, TheWatchsButtonsAndTapsWorkTheRun) {
    test::TempDir a, b, c, d, e, f;
    auto run = [](const test::TempDir& data, const std::string& args) {
        RunResult r = RunJorvane("--headless " + args + " --data-dir " + data.path().string());
        return nlohmann::json::parse(LastLine(r.out), nullptr, false);
    };
    const auto plain = run(a, "--seconds 65 --minutes 10");
    const auto pressed = run(b, "--seconds 65 --minutes 10 --buttons a@30,b@40,x@50,y@60");
    ASSERT_FALSE(plain.is_discarded());
    ASSERT_FALSE(pressed.is_discarded());
    EXPECT_EQ(pressed["watch_actions"], nlohmann::json({"music", "coach", "mode", "deck"}));
    // A new track, counted before the first one would have ended by itself.
    const auto plainShort = run(e, "--seconds 35 --minutes 10"), skipped = run(f, "--seconds 35 --minutes 10 --buttons a@30");
    EXPECT_EQ(skipped["music_started"].get<int>(), plainShort["music_started"].get<int>() + 1);
    EXPECT_EQ(pressed["coach_name"], "ADAM");
    EXPECT_NE(pressed["coach_mode"], plain["coach_mode"]);
    EXPECT_TRUE(pressed["deck_open"].get<bool>());
    EXPECT_EQ(pressed["watch_banner"], "SIDEDECK APERTO");
    EXPECT_EQ(pressed["watch_vibrations"].get<int>(), 3);
    // While the start screen is up the watch takes no command, nor the A that starts the run from it.
    const auto menu = run(c, "--seconds 45 --stay-in-menu --buttons b@30,a@35");
    ASSERT_FALSE(menu.is_discarded());
    EXPECT_EQ(menu["menu"]["state"], "Running");
    EXPECT_EQ(menu["watch_actions"], nlohmann::json::array());
    EXPECT_EQ(menu["watch_vibrations"].get<int>(), 0);
    const auto taps = run(d, "--seconds 40 --minutes 10 --wrist-tap 30,32,34");
    ASSERT_FALSE(taps.is_discarded());
    EXPECT_EQ(taps["watch_actions"], nlohmann::json({"music", "coach", "mode"}));
}

} // namespace
} // namespace jv
