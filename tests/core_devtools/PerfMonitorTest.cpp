/*
 * Drives the performance monitor with frames of chosen length and checks its counters, its CSV and
 * summary reports and its on-screen panel. Each test builds a monitor through Make, steps the
 * engine with Run, and then reads the monitor's fields or the files under the temporary data
 * folder. Clock and device name are fixed because both end up in the report. Many frame lengths
 * are binary fractions such as 1/32 or 1/64 s, so that one-second windows close on an exact frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/PerfMonitor.h"
#include "core/RunLinks.h"
#include "platform/device/Device.h"
#include "platform/render/Camera.h"
#include "platform/store/Paths.h"
#include "platform/text/Culture.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "platform/ui/Text.h"
#include "support/AllocationCounter.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

namespace fs = std::filesystem;

// Supplies a fixed pedestrian count through the crowd link, so that 7 can be recognised in the
// report and on the panel.
class FakeCrowd final : public Component, public CrowdLink {
public:
    void Awake() override { CrowdLink::Publish(this); }
    int ActivePedestrianCount() const override { return count; }
    int count = 7;
};

class Monitor : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Clock::Set(DateTime{2026, 3, 15, 8, 15, 0, 0});
        Device::SetDeviceModelForTests("Test Rig");
    }
    PerfMonitor* Make(bool hud = false, bool report = true) {
        GameObject* go = GameObject::Create("Monitor");
        // The object stays inactive until the flags are set, because the panel and the report file
        // are created on activation, before any frame runs.
        go->SetActive(false);
        monitor = go->AddComponent<PerfMonitor>();
        monitor->showHud = hud;
        monitor->writeReport = report;
        go->SetActive(true);
        return monitor;
    }
    void Run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) engine->Step(dt);
    }
    static std::string Read(const fs::path& p) {
        // Binary mode keeps the byte order mark and line ends as written. A file that cannot be
        // opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path Csv() const { return fs::path(monitor->reportBase + ".csv"); }
    fs::path Summary() const { return fs::path(monitor->reportBase + "_riepilogo.txt"); }

    PerfMonitor* monitor = nullptr;
};

TEST_F(Monitor, LeavesOutFramesThatDoNotMeasureTheGame) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> frame;
        int64_t counted;
    };
    // Frames with no time, frames of 0.6 s and the first frame after a resume or a focus gain are
    // dropped; 0.5 s still counts.
    const Case cases[] = {
        {"a normal frame", [](Engine& e) { e.Step(0.02f); }, 1},
        {"no time", [](Engine& e) { e.Step(0.0f); }, 0},
        {"a loading stall", [](Engine& e) { e.Step(0.6f); }, 0},
        {"just under the stall limit", [](Engine& e) { e.Step(0.5f); }, 1},
        {"after a resume", [](Engine& e) { e.SetPaused(true); e.SetPaused(false); e.Step(0.02f); }, 0},
        {"after regaining focus", [](Engine& e) { e.SetFocus(true); e.Step(0.02f); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh engine and data folder by running the fixture by hand. The
        // framework's own TearDown then closes the last one.
        TearDown();
        SetUp();
        Make(false, false);
        c.frame(*engine);
        EXPECT_EQ(monitor->totalFrames, c.counted);
        EXPECT_EQ(monitor->recentCount, c.counted);
        Run(1, 0.02f); // the frame after counts again
        EXPECT_EQ(monitor->totalFrames, c.counted + 1);
    }
}

TEST_F(Monitor, SlowFramesCountAtOnceAndSpikesOnlyAfterFiveSeconds) {
    Make(false, false);
    ASSERT_FLOAT_EQ(monitor->targetFps, 72.0f);
    // The slow limit is 1.15 / 72 = 15.97 ms, so 15.9 ms passes and 16.0 ms counts as slow.
    Run(1, 0.0159f); // under 1.15 / 72
    Run(1, 0.0160f);
    EXPECT_EQ(monitor->slowFrames, 1);
    Run(1, 0.0300f); // a spike's length, but within the first 5 s
    EXPECT_TRUE(monitor->spikes.empty());
    // 400 frames of 13.9 ms add 5.56 s, which takes the session past the five seconds in which
    // spikes are ignored.
    Run(400, 0.0139f);
    ASSERT_GT(monitor->sessionTime, 5.0f);
    // The spike limit is 2 / 72 = 27.78 ms, so this frame is slow but no spike, and the 27.9 ms
    // frame below is both.
    Run(1, 0.0277f); // under 2 / 72
    EXPECT_TRUE(monitor->spikes.empty());
    Run(1, 0.0279f);
    ASSERT_EQ(monitor->spikes.size(), 1u);
    EXPECT_NEAR(monitor->spikes[0].ms, 27.9f, 1e-3f);
    // The frames of 16.0, 30.0, 27.7 and 27.9 ms: the five-second wait holds back spikes only, not
    // slow frames.
    EXPECT_EQ(monitor->slowFrames, 4);
    engine->SetPaused(true);
    EXPECT_FALSE(fs::exists(dataDir.path() / "PerfReports")); // no report asked for
}

TEST_F(Monitor, OnePercentLowFromTheSlowestFramesOfTheRing) {
    struct Case {
        int frames;
        std::vector<float> slow; // the slowest frames among 10 ms ones
        float expected;
    };
    // The result is one over the mean of the slowest hundredth. 49 frames are too few and give 0;
    // 150 use one frame, 1 / 0.04 = 25; 1024 use ten, whose mean is 34.5 ms, leaving out the 20 ms
    // frame. Together the last two cases show that the ring holds at least 1024 frames but fewer
    // than 1500.
    const Case cases[] = {
        {49, {0.04f}, 0.0f},
        {150, {0.04f, 0.02f}, 25.0f},
        {1024, {0.03f, 0.031f, 0.032f, 0.033f, 0.034f, 0.035f, 0.036f, 0.037f, 0.038f, 0.039f, 0.02f}, 1.0f / 0.0345f},
        {1500, {0.04f}, 100.0f}, // the slow frame has left the ring
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        TearDown();
        SetUp();
        Make(false, false);
        // The slow frames go first, so in the longest case they are the oldest entries and get
        // overwritten.
        for (float dt : c.slow) Run(1, dt);
        Run(c.frames - static_cast<int>(c.slow.size()), 0.01f);
        EXPECT_NEAR(monitor->ComputeOnePercentLow(), c.expected, 0.01f);
    }
}

TEST_F(Monitor, KeepsTheTenWorstSpikes) {
    Make(false, false);
    for (int i = 0; i < 10; ++i) {
        // RecordSpike stamps the spike with the session time, so setting it by hand gives each
        // entry a time to recognise it by. Calling it directly also bypasses the five-second wait.
        monitor->sessionTime = static_cast<float>(i);
        monitor->RecordSpike(0.030f + 0.001f * static_cast<float>(i));
    }
    monitor->RecordSpike(0.030f); // equal to the smallest: dropped
    monitor->RecordSpike(0.020f);
    ASSERT_EQ(monitor->spikes.size(), 10u);
    // Still the first entry, from time 0: a tie does not replace an older spike.
    EXPECT_NEAR(monitor->spikes[0].ms, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(monitor->spikes[0].time, 0.0f);
    monitor->sessionTime = 42.0f;
    monitor->RecordSpike(0.050f); // replaces the smallest
    // The new spike takes over the slot of the smallest, so the list is not kept in order of size.
    EXPECT_NEAR(monitor->spikes[0].ms, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(monitor->spikes[0].time, 42.0f);
    EXPECT_EQ(monitor->spikes.size(), 10u);
}

TEST_F(Monitor, WritesOneCsvLinePerSecondUnderPerfReports) {
    // The slash, the space, both dots and the control character each become an underscore, giving
    // a_b____. The device name therefore cannot add a folder to the path.
    Device::SetDeviceModelForTests("a/b ..\x01");
    LogCapture log;
    Make(false, true);
    const fs::path expected = dataDir.path() / "PerfReports" / "perf_20260315_081500_a_b____";
    EXPECT_EQ(fs::path(monitor->reportBase), expected);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[PerfMonitor] Report: " + expected.string() + ".csv"));
    // The header must already be on disk before the first frame. The three leading bytes are the
    // UTF-8 byte order mark.
    EXPECT_EQ(Read(Csv()), "\xEF\xBB\xBFt_s,fps,avg_ms,max_ms,slow_frames,peds,cars,x,z,gc0,mem_mb\n");

    // Exactly one second, so one window closes: 32 frames of 31.25 ms, all above the slow limit.
    Run(32, 1.0f / 32.0f);
    monitor->gameObject()->SetActive(false); // closes the report
    const std::string csv = Read(Csv());
    const std::string first = "\xEF\xBB\xBFt_s,fps,avg_ms,max_ms,slow_frames,peds,cars,x,z,gc0,mem_mb\n"
                              "1,32.0,31.25,31.25,32,0,0,0,0,0,";
    ASSERT_EQ(csv.substr(0, first.size()), first);
    const std::string mem = csv.substr(first.size());
    // Memory use varies from run to run, so the last column is only checked for being a positive
    // number.
    ASSERT_FALSE(mem.empty());
    EXPECT_EQ(mem.back(), '\n');
    EXPECT_GT(std::stoi(mem), 0); // the process's resident memory
    for (const auto& entry : fs::directory_iterator(dataDir.path() / "PerfReports"))
        EXPECT_EQ(entry.path().parent_path(), dataDir.path() / "PerfReports");
}

TEST_F(Monitor, FlushesEveryTenLinesAndCountsCrowdAndCars) {
    GameObject::Create("Crowd")->AddComponent<FakeCrowd>();
    GameObject* cars = GameObject::Create("CarContainer");
    for (int i = 0; i < 3; ++i) GameObject::Create("Car")->transform()->SetParent(cars->transform(), false);
    // Inactive cars are not counted, so three children give 2 in the report.
    cars->transform()->GetChild(1)->gameObject()->SetActive(false);
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    camera->transform()->SetPosition({12.4f, 1.6f, -3.6f});
    Make(true, true); // the panel looks the camera up
    Run(9 * 32, 1.0f / 32.0f);
    const std::string early = Read(Csv());
    // Nine lines have been produced by now but are still held in the buffer; the tenth sends them
    // all to disk.
    EXPECT_EQ(std::count(early.begin(), early.end(), '\n'), 1); // the header only
    Run(32, 1.0f / 32.0f);
    const std::string csv = Read(Csv());
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11);
    // Slow frames accumulate over the session, 10 * 32 = 320, while the timings cover the last
    // second. The position is rounded: 12.4 becomes 12 and -3.6 becomes -4.
    EXPECT_NE(csv.find("\n10,32.0,31.25,31.25,320,7,2,12,-4,0,"), std::string::npos) << csv;
}

TEST_F(Monitor, SearchesForTheCarContainerAtMostEveryTenSeconds) {
    Make(false, false);
    // This search finds nothing, and the miss is remembered, so a container created right
    // afterwards stays unseen until the next search is due.
    EXPECT_EQ(monitor->CarCount(), 0);
    GameObject* cars = GameObject::Create("CarContainer");
    GameObject::Create("Car")->transform()->SetParent(cars->transform(), false);
    Run(9 * 72, 1.0f / 72.0f);
    EXPECT_EQ(monitor->CarCount(), 0);
    Run(72, 1.0f / 72.0f);
    EXPECT_EQ(monitor->CarCount(), 1);
}

TEST_F(Monitor, SummaryAfterTheFirstSampleRewrittenAtEveryPause) {
    Culture::SetCurrent(Culture::Get("it-IT"));
    Make(false, true);
    constexpr float kDt = 1.0f / 64.0f; // neither slow nor a spike
    Run(5 * 64, kDt); // windows end at 1..5 s: none after 5 s yet
    // A pause writes the summary only once a one-second sample has been taken after the first five
    // seconds, and there is none yet.
    engine->SetPaused(true);
    engine->SetPaused(false);
    EXPECT_FALSE(fs::exists(Summary()));

    Run(1, kDt); // dropped: just resumed
    Run(2 * 64, kDt);
    engine->SetPaused(true);
    ASSERT_TRUE(fs::exists(Summary()));
    std::string s = Read(Summary());
    // Searching backwards from position 0 makes this a test that the text starts with the heading.
    EXPECT_EQ(s.rfind("=== JORVANE - REPORT PRESTAZIONI ===\nData: 2026-03-15 08:15\nDispositivo: Test Rig | ", 0), 0u)
        << s;
    // The duration follows the Italian culture with its comma, while the rates below keep a point.
    // The frames are 320 + 128 = 448, without the one dropped after the resume.
    EXPECT_NE(s.find("\nDurata: 0,1 min | Frame: 448\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nFPS medi: 64.0 | FPS minimi (1 s): 64.0 | 1% low (ultimi): 64.0\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nFrame lenti (> 1.15x target): 0 (0.00%)\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nRefresh: 72 Hz | Qualita': "), std::string::npos) << s;
    EXPECT_NE(s.find(" | Eye texture: 1440x1584 (scala 1.00)\n\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nGarbage collection (gen0): 0 | Memoria gestita: "), std::string::npos) << s;
    const std::string tail = "\n\nScatti peggiori (ms @ tempo s, posizione x/z, pedoni attivi):\n";
    ASSERT_GT(s.size(), tail.size());
    // With no spikes recorded the list is empty, so the file ends right after its heading.
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail) << s;

    engine->SetPaused(false);
    Run(1, kDt);
    for (int i = 0; i < 3; ++i) Run(1, 0.0400f + 0.001f * static_cast<float>(i)); // spikes after 5 s
    Run(64 * 60, kDt);
    engine->SetPaused(true);
    s = Read(Summary());
    // 448 + 3 spikes + 3840 frames make 4291, again without the dropped one. About 67 s is 1,1
    // minutes.
    EXPECT_NE(s.find("\nDurata: 1,1 min | Frame: 4291\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nFrame lenti (> 1.15x target): 3 (0.07%)\n"), std::string::npos) << s;
    // The summary lists the worst spike first, although they occurred in rising order.
    EXPECT_NE(s.find("pedoni attivi):\n  42.0 ms @ 7 s  pos (0, 0)  pedoni 0\n  41.0 ms @ 7 s  pos (0, 0)  pedoni 0\n"
                     "  40.0 ms @ 7 s  pos (0, 0)  pedoni 0\n"),
              std::string::npos)
        << s;
}

TEST_F(Monitor, AReportThatCannotBeOpenedOnlyWarns) {
    const fs::path blocker = dataDir.path() / "not-a-folder";
    // An ordinary file stands where the data folder should be, so the report folder cannot be
    // created inside it.
    std::ofstream(blocker) << "x";
    Paths::SetPersistentDataPath(blocker);
    LogCapture log;
    Make(true, true);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[PerfMonitor] Report non disponibile: "));
    EXPECT_FALSE(monitor->csv);
    Run(8 * 32, 1.0f / 32.0f);
    // Measuring goes on without a file; only the writing is given up.
    EXPECT_EQ(monitor->totalFrames, 8 * 32);
    EXPECT_GT(monitor->fpsSamples, 0);
    engine->SetPaused(true); // nothing to write the summary beside
    monitor->gameObject()->SetActive(false);
    // Restored before the check, so that the path is valid again for whatever runs next.
    Paths::SetPersistentDataPath(dataDir.path());
    EXPECT_FALSE(fs::exists(dataDir.path() / "PerfReports"));
}

TEST_F(Monitor, PanelColoursAgainstTheDisplayRate) {
    struct Case {
        float fps;
        const char* colour;
    };
    // Green reaches down to 2 below the display rate, 72 - 2 = 70; yellow to 85% of it, 0.85 * 72
    // = 61.2; anything lower is red.
    const Case cases[] = {{72.0f, "#00E676"}, {70.0f, "#00E676"}, {69.9f, "#FFD740"},
                          {61.2f, "#FFD740"}, {61.1f, "#FF5252"}, {0.0f, "#FF5252"}};
    Culture::SetCurrent(Culture::Get("de-DE"));
    GameObject::Create("Crowd")->AddComponent<FakeCrowd>();
    Make(true, false);
    ASSERT_TRUE(monitor->hudText);
    EXPECT_EQ(monitor->hud->name(), "PerfHUD");
    EXPECT_EQ(monitor->hudText->text(), "FPS ...");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        // Setting the fields and refreshing by hand tests the text without running frames that
        // would overwrite them.
        monitor->lastFps = c.fps;
        monitor->RefreshHud();
        EXPECT_EQ(monitor->hudText->text().rfind(std::string("<color=") + c.colour + "><b>", 0), 0u);
    }
    monitor->lastFps = 71.6f;
    monitor->onePercentLow = 48.4f;
    monitor->totalFrames = 1000;
    monitor->slowFrames = 25;
    monitor->RefreshHud();
    // 71.6 and 48.4 are rounded to whole numbers, and 25 of 1000 frames give 2,5% with the German
    // comma.
    EXPECT_EQ(monitor->hudText->text(),
              "<color=#00E676><b>72 FPS</b></color>  / 72 Hz\n1% low 48   lenti 2,5%\npedoni 7   auto 0");
    monitor->gameObject()->SetActive(false);
    // The panel is a separate object; after its monitor is disabled it is gone by the next frame.
    Frames(1);
    EXPECT_EQ(GameObject::Find("PerfHUD"), nullptr);
}

TEST_F(Monitor, PanelFollowsTheCamera) {
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    // Turned by 90 degrees the camera looks along +x, so an offset applied in world axes instead
    // of view axes would fail below.
    camera->transform()->SetPositionAndRotation({1.0f, 1.6f, 2.0f}, Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Make(true, false);
    Frames(1);
    const Vector3 p = monitor->hud->transform()->position();
    // Left of the view is world +z when looking along +x.
    EXPECT_NEAR(p.x, 1.0f + 0.9f, 1e-4f);
    EXPECT_NEAR(p.y, 1.6f + 0.18f, 1e-4f);
    EXPECT_NEAR(p.z, 2.0f + 0.22f, 1e-4f);
}

TEST_F(Monitor, SteadyFramesAllocateNothing) {
    if (!alloc_count::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
    Make(true, true);
    Run(3 * 72 + 2, 1.0f / 72.0f); // past a window end and a panel refresh
    // Between two window ends and two panel refreshes.
    const long before = alloc_count::Allocations();
    // 30 frames last about 0.42 s, short enough to stay between the one-second window ends.
    // Writing a line or refreshing the panel is not covered by the zero.
    Run(30, 1.0f / 72.0f);
    EXPECT_EQ(alloc_count::Allocations() - before, 0);
}

} // namespace
} // namespace jv
