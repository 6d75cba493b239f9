#pragma once
// A developer's frame monitor: measures every rendered frame in real time, shows a small head-locked panel
// (frame rate against the display's, the 1% low, the share of slow frames, pedestrians and cars), writes
// one CSV line per second of measured time under "PerfReports" in the data folder, keeps the ten worst
// spikes and writes an Italian summary beside the CSV when the app pauses and when the monitor is disabled.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"

namespace jv {

class Text;

class PerfMonitor final : public Component {
    JV_COMPONENT(PerfMonitor)
public:
    struct Spike {
        float time = 0.0f; // sessionTime when it happened
        float ms = 0.0f;
        Vector3 pos;       // camera position
        int peds = 0;
    };

    static constexpr int kRing = 1024;

    // Settings.
    bool showHud = true;
    Vector3 hudOffset{-0.22f, 0.18f, 0.9f};
    float hudScale = 0.0009f;
    bool writeReport = true;
    float slowFrameFactor = 1.15f;

    // State.
    Ref<Transform> cam;
    Ref<GameObject> hud;
    Ref<Text> hudText;
    float targetFps = 72.0f;
    float windowTime = 0.0f;
    int windowFrames = 0;
    float windowMaxDt = 0.0f;
    float hudTimer = 0.0f;
    float sessionTime = 0.0f;
    int64_t totalFrames = 0;
    int64_t slowFrames = 0;
    double sumFps = 0.0;
    int fpsSamples = 0;
    float minFps = 999.0f;
    std::array<float, kRing> recentDt{};
    int recentIdx = 0;
    int recentCount = 0;
    float onePercentLow = 0.0f;
    float lowTimer = 0.0f;
    int gcStart = 0;
    std::vector<Spike> spikes;
    // The open report's text; each flush writes the whole file anew, atomically. None while closed.
    std::optional<std::string> csv;
    std::string reportBase; // report path without extension, empty until a report was opened
    int linesSinceFlush = 0;
    float lastFps = 0.0f;
    Ref<Transform> carContainer;
    float nextCarFind = 0.0f;
    bool justResumed = false;
    std::array<float, kRing> sortBuf{};

    // The first running XR display's refresh rate above 30 Hz; 72 when none reports one.
    static float DetectRefreshRate();
    // Active pedestrians of the crowd; 0 without one.
    static int PedCount();
    // Active direct children of "CarContainer"; looked up at most every 10 s of game time while missing.
    int CarCount();
    float ComputeOnePercentLow();
    void RecordSpike(float dt);
    void BuildHud();
    void RefreshHud();
    void OpenReport();
    void WriteCsvLine(float avgMs, float maxMs);
    void CloseReport();
    void WriteSummary();
    // The device model as it may stand in a file name: letters, digits, "-" and "_"; anything else "_".
    static std::string SafeFileName(std::string_view model);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    void Frame(float dt);
    void FlushCsv();
    Vector3 CameraPosition() const;

    double lastRealTime_ = 0.0;
    bool flushWarned_ = false;
    std::string hudLine_; // reused text of the panel
};

} // namespace jv
