/*
 * Turns the real time between Update calls into frame statistics, a panel and two report files.
 * Update passes each gap to Frame, which feeds the one-second window, the ring of recent frames
 * and the spike list, and from there triggers the CSV line and the panel refresh. LateUpdate only
 * places the panel and finds the camera whose position the lines and spikes record. OnEnable must
 * come first, since it sets the target rate that the limits divide by and the start time of the
 * first gap. The CSV grows in memory and is rewritten whole at each flush.
 */
#include "core/PerfMonitor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/RunLinks.h"
#include "platform/device/Device.h"
#include "platform/render/Camera.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/xr/XR.h"

namespace jv {

JV_REGISTER_COMPONENT(PerfMonitor);

namespace {

// A longer gap is treated as an interruption, not as a frame, and enters no statistic.
constexpr float kMaxCountedDt = 0.5f;
constexpr float kWarmUp = 5.0f;        // seconds before frame rates and spikes count
constexpr float kLowInterval = 5.0f;
constexpr float kHudInterval = 0.5f;
constexpr float kCarSearchInterval = 10.0f;
constexpr int kMaxSpikes = 10;
constexpr int kFlushEvery = 10;
constexpr int64_t kMb = 1048576;
constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kHeader = "t_s,fps,avg_ms,max_ms,slow_frames,peds,cars,x,z,gc0,mem_mb\n";

const Culture& Inv() { return Culture::Invariant(); }

} // namespace

std::string PerfMonitor::SafeFileName(std::string_view model) {
    std::string out;
    out.reserve(model.size());
    for (size_t i = 0; i < model.size(); ++i) {
        const auto c = static_cast<unsigned char>(model[i]);
        // In UTF-8 the bytes after the first one of a character look like 10xxxxxx. Skipping them
        // turns a two-byte letter such as "é" into one "_" instead of two.
        if ((c & 0xC0) == 0x80) continue; // the rest of a character already replaced
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        out += keep ? static_cast<char>(c) : '_';
    }
    return out;
}

float PerfMonitor::DetectRefreshRate() {
    if (XRDisplay::displayPresent()) {
        const float hz = XRDisplay::refreshRate();
        // The result is later used as a divisor, so a zero or implausibly low rate must not get
        // through.
        if (hz > 30.0f) return hz;
    }
    return 72.0f;
}

int PerfMonitor::PedCount() {
    const CrowdLink* crowd = CrowdLink::Current();
    return crowd ? crowd->ActivePedestrianCount() : 0;
}

int PerfMonitor::CarCount() {
    if (!carContainer) {
        // While the container is missing, calls inside the waiting time return 0 without repeating
        // the search by name. Once found, the reference is kept and no timer applies.
        if (Time::time() < nextCarFind) return 0;
        nextCarFind = Time::time() + kCarSearchInterval;
        GameObject* go = GameObject::Find("CarContainer");
        if (!go) return 0;
        carContainer = go->transform();
    }
    int n = 0;
    for (Transform* child : carContainer->children())
        if (child->gameObject()->activeInHierarchy()) ++n;
    return n;
}

// More than kMaxSpikes, so recording a spike never has to grow the vector in the middle of a
// frame.
void PerfMonitor::Awake() { spikes.reserve(16); }

void PerfMonitor::OnEnable() {
    targetFps = DetectRefreshRate();
    gcStart = Device::GcCollectionCount();
    // Restarting the clock here keeps the time spent disabled out of the first measured gap.
    lastRealTime_ = Time::realtimeSinceStartupAsDouble();
    if (showHud) BuildHud();
    if (writeReport) OpenReport();
}

void PerfMonitor::OnDisable() {
    WriteSummary();
    CloseReport();
    if (GameObject* panel = hud.get()) Object::Destroy(panel);
    // Both references are emptied so that the next OnEnable builds a new panel; BuildHud returns
    // early while hud is set.
    hud = Ref<GameObject>();
    hudText = Ref<Text>();
}

void PerfMonitor::OnApplicationPause(bool paused) {
    if (paused) {
        // A paused app may be ended by the system without OnDisable being called, so both files
        // are brought up to date now.
        WriteSummary();
        FlushCsv();
    } else {
        justResumed = true;
    }
}

void PerfMonitor::OnApplicationFocus(bool focused) {
    if (focused) justResumed = true;
}

void PerfMonitor::Update() {
    const double now = Time::realtimeSinceStartupAsDouble();
    // The subtraction is done in double and only the small difference becomes a float, so
    // precision does not fade as the running time grows. Real time also keeps a changed time scale
    // out of the figures.
    const float dt = static_cast<float>(now - lastRealTime_);
    lastRealTime_ = now;
    Frame(dt);
}

void PerfMonitor::Frame(float dt) {
    // This returns before justResumed is looked at, so the flag waits for the first frame with a
    // positive length.
    if (dt <= 0.0f) return;
    // The first frame after a pause or a return of focus is dropped whatever its length, because
    // it may span time when nothing was drawn. Dropped frames do not advance sessionTime or the
    // timers below either.
    if (dt > kMaxCountedDt || justResumed) {
        justResumed = false;
        return;
    }
    sessionTime += dt;
    ++totalFrames;
    ++windowFrames;
    windowTime += dt;
    windowMaxDt = std::max(windowMaxDt, dt);
    // At 72 Hz and a factor of 1.15 the limit is 1.15 / 72 = 16.0 ms, against 13.9 ms for a frame
    // on time.
    if (dt > slowFrameFactor / targetFps) ++slowFrames;

    // The oldest entry is overwritten once the ring is full; at 72 frames per second its 1024
    // entries cover about 14 seconds.
    recentDt[static_cast<size_t>(recentIdx)] = dt;
    recentIdx = (recentIdx + 1) % kRing;
    recentCount = std::min(recentCount + 1, kRing);

    // A spike is a frame longer than two refresh periods, 27.8 ms at 72 Hz. The warm-up keeps
    // start-up hitches from filling the list.
    if (dt > 2.0f / targetFps && sessionTime > kWarmUp) RecordSpike(dt);

    // The sort behind this figure is too costly for every frame, so it runs once per interval and
    // the value is reused in between.
    lowTimer -= dt;
    if (lowTimer <= 0.0f) {
        lowTimer = kLowInterval;
        onePercentLow = ComputeOnePercentLow();
    }

    if (windowTime >= 1.0f) {
        // Frames divided by the measured time, not by one second, since the window ends a little
        // late: 72 frames in 1.008 s give 71.4. lastFps must be set before WriteCsvLine, which
        // writes it.
        lastFps = static_cast<float>(windowFrames) / windowTime;
        // The warm-up is left out of the average and the minimum only; its seconds still get their
        // CSV lines.
        if (sessionTime > kWarmUp) {
            sumFps += lastFps;
            ++fpsSamples;
            minFps = std::min(minFps, lastFps);
        }
        WriteCsvLine(windowTime / static_cast<float>(windowFrames) * 1000.0f, windowMaxDt * 1000.0f);
        windowTime = 0.0f;
        windowFrames = 0;
        windowMaxDt = 0.0f;
    }

    hudTimer -= dt;
    if (hudText && hudTimer <= 0.0f) {
        hudTimer = kHudInterval;
        RefreshHud();
    }
}

float PerfMonitor::ComputeOnePercentLow() {
    const int n = recentCount;
    // Too few frames for a meaningful hundredth; 0 stands for no figure yet.
    if (n < 50) return 0.0f;
    // A copy is sorted because the ring must keep its order for the next overwrite.
    std::copy_n(recentDt.begin(), n, sortBuf.begin());
    std::sort(sortBuf.begin(), sortBuf.begin() + n);
    // With a full ring k is 1024 / 100 = 10, and below 200 frames it is 1. The k longest frames
    // lie at the end after sorting; if they average 25 ms, the result is 1 / 0.025 = 40 fps.
    const int k = std::max(1, n / 100);
    float sum = 0.0f;
    for (int i = n - k; i < n; ++i) sum += sortBuf[static_cast<size_t>(i)];
    return 1.0f / (sum / static_cast<float>(k));
}

void PerfMonitor::RecordSpike(float dt) {
    const Spike s{sessionTime, dt * 1000.0f, CameraPosition(), PedCount()};
    if (static_cast<int>(spikes.size()) < kMaxSpikes) {
        spikes.push_back(s);
        return;
    }
    size_t smallest = 0;
    for (size_t i = 1; i < spikes.size(); ++i)
        if (spikes[i].ms < spikes[smallest].ms) smallest = i;
    // With the list full, the new spike replaces the mildest one only if it is longer; on a tie
    // the earlier one stays.
    if (s.ms > spikes[smallest].ms) spikes[smallest] = s;
}

Vector3 PerfMonitor::CameraPosition() const {
    const Transform* c = cam.get();
    return c ? c->position() : Vector3::zero();
}

void PerfMonitor::LateUpdate() {
    if (!hud) return;
    if (!cam) {
        Camera* main = Camera::main();
        if (!main) return;
        cam = main->transform();
    }
    const Transform* c = cam.get();
    const Quaternion r = c->rotation();
    // The offset is turned by the head's rotation, so the panel keeps its place in the view. Doing
    // this in LateUpdate uses the pose left by the frame's Update calls.
    hud->transform()->SetPositionAndRotation(c->position() + r * hudOffset, r);
}

// ---- panel

void PerfMonitor::BuildHud() {
    if (hud) return;
    GameObject* panel = GameObject::Create("PerfHUD");
    panel->transform()->SetParent(transform(), false);
    Canvas* canvas = panel->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetSortingOrder(32000);
    canvas->SetSize({330.0f, 150.0f});
    // At the default scale of 0.0009 the 330 x 150 canvas measures about 0.30 x 0.14 world units.
    panel->transform()->SetLocalScale(Vector3(hudScale, hudScale, hudScale));

    GameObject* bg = GameObject::Create("Bg");
    bg->transform()->SetParent(panel->transform(), false);
    RectTransform::Of(bg)->Stretch(Vector2::zero(), Vector2::one());
    bg->AddComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.55f));

    GameObject* label = GameObject::Create("Text");
    label->transform()->SetParent(panel->transform(), false);
    RectTransform::Of(label)->Stretch(Vector2::zero(), Vector2::one(), Vector2(10.0f, 6.0f), Vector2(-10.0f, -6.0f));
    Text* text = label->AddComponent<Text>();
    text->SetFont(Font::Builtin("LegacyRuntime.ttf"));
    text->SetFontSize(26);
    text->SetSupportRichText(true);
    text->SetAlignment(TextAnchor::UpperLeft);
    text->SetColor(Color::white());
    text->SetText("FPS ...");
    hud = panel;
    hudText = text;
}

void PerfMonitor::RefreshHud() {
    Text* text = hudText.get();
    if (!text) return;
    // For a 72 Hz target the panel is green from 70 fps, amber from 61.2 and red below that.
    const char* colour = lastFps >= targetFps - 2.0f            ? "#00E676"
                         : lastFps >= 0.85f * targetFps ? "#FFD740"
                                                                  : "#FF5252";
    const float slowPct =
        totalFrames > 0 ? static_cast<float>(static_cast<double>(slowFrames) * 100.0 / static_cast<double>(totalFrames))
                        : 0.0f;
    const Culture& c = Culture::Current();
    hudLine_ = Format(c, "<color={0}><b>{1:0} FPS</b></color>  / {2:0} Hz\n", colour, lastFps, targetFps);
    hudLine_ += Format(c, "1% low {0:0}   lenti {1:0.0}%\n", onePercentLow, slowPct);
    hudLine_ += Format(c, "pedoni {0}   auto {1}", PedCount(), CarCount());
    text->SetText(hudLine_);
}

// ---- report files

void PerfMonitor::OpenReport() {
    // An earlier report is written out and closed first, so its last lines are not lost when the
    // base path changes.
    CloseReport();
    std::error_code ec;
    const std::filesystem::path folder = Paths::PersistentDataPath() / "PerfReports";
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Warning("[PerfMonitor] Report non disponibile: " + ec.message());
        return;
    }
    const std::string base =
        Format(Inv(), "perf_{0:yyyyMMdd_HHmmss}_{1}", Clock::Now(), SafeFileName(Device::DeviceModel()));
    reportBase = (folder / base).string();
    std::string text = std::string(kBom) + kHeader;
    std::string error;
    // Writing the header at once shows whether the folder accepts files. csv is filled only after
    // that succeeds, and while it is empty WriteCsvLine and FlushCsv do nothing.
    if (!WriteFileAtomic(reportBase + ".csv", text, &error)) {
        Log::Warning("[PerfMonitor] Report non disponibile: " + error);
        return;
    }
    // Room for an hour of lines, so that appending a line rarely needs more memory.
    text.reserve(64 * 3600);
    csv = std::move(text);
    linesSinceFlush = 0;
    flushWarned_ = false;
    Log::Info("[PerfMonitor] Report: " + reportBase + ".csv");
}

void PerfMonitor::WriteCsvLine(float avgMs, float maxMs) {
    if (!csv) return;
    const Vector3 p = CameraPosition();
    const int64_t memMb = Device::MemoryInUseBytes() / kMb;
    *csv += Format(Inv(), "{0:0},{1:0.0},{2:0.00},{3:0.00},{4},{5},{6},{7:0},{8:0},{9},{10}", sessionTime, lastFps,
                   avgMs, maxMs, slowFrames, PedCount(), CarCount(), p.x, p.z, Device::GcCollectionCount() - gcStart,
                   memMb);
    *csv += '\n';
    // Rewriting the file for each line would cost more as it grows; batching means a sudden end
    // loses about ten seconds of lines.
    if (++linesSinceFlush >= kFlushEvery) FlushCsv();
}

void PerfMonitor::FlushCsv() {
    if (!csv) return;
    // Reset before the write, so after a failure the next automatic try comes ten lines later
    // rather than on the next line.
    linesSinceFlush = 0;
    std::string error;
    if (!WriteFileAtomic(reportBase + ".csv", *csv, &error) && !flushWarned_) {
        // The lines stay in memory; the next flush tries again.
        flushWarned_ = true;
        Log::Warning("[PerfMonitor] Report non disponibile: " + error);
    }
}

void PerfMonitor::CloseReport() {
    if (!csv) return;
    std::string error;
    WriteFileAtomic(reportBase + ".csv", *csv, &error); // closing ignores errors
    csv.reset();
    linesSinceFlush = 0;
}

void PerfMonitor::WriteSummary() {
    // The sample count is a divisor below, and it stays 0 until a window closes after the warm-up.
    // A later summary with the same base path replaces the earlier one.
    if (!writeReport || reportBase.empty() || fpsSamples <= 0) return;
    const Culture& cur = Culture::Current();
    const int64_t memMb = Device::MemoryInUseBytes() / kMb;
    std::string s = "=== JORVANE - REPORT PRESTAZIONI ===\n";
    s += Format(cur, "Data: {0:yyyy-MM-dd HH:mm}\n", Clock::Now());
    s += "Dispositivo: " + Device::DeviceModel() + " | " + Device::OperatingSystem() + "\n";
    s += Format(cur, "GPU: {0} | CPU core: {1} | RAM: {2} MB\n", Device::GraphicsDeviceName(), Device::ProcessorCount(),
                Device::SystemMemoryMB());
    s += "App: " + Device::AppVersion() + " | " + Device::EngineName() + " " + Device::EngineVersion() +
         " | Scena: " + SceneManager::ActiveSceneName() + "\n";
    s += Format(cur, "Refresh: {0:0} Hz | Qualita': {1} | ", targetFps, Device::QualityLevelName());
    s += Format(cur, "Eye texture: {0}x{1} (scala {2})\n", XRDisplay::eyeTextureWidth(), XRDisplay::eyeTextureHeight(),
                ToString(XRDisplay::eyeTextureResolutionScale(), "0.00", Inv()));
    s += "\n";
    s += Format(cur, "Durata: {0:0.0} min | Frame: {1}\n", sessionTime / 60.0f, totalFrames);
    s += "FPS medi: " + ToString(sumFps / fpsSamples, "0.0", Inv()) + " | FPS minimi (1 s): " +
         ToString(minFps, "0.0", Inv()) + " | 1% low (ultimi): " + ToString(onePercentLow, "0.0", Inv()) + "\n";
    const double slowPct = static_cast<double>(slowFrames) * 100.0 / static_cast<double>(std::max<int64_t>(totalFrames, 1));
    s += Format(cur, "Frame lenti (> {0}x target): {1} ({2}%)\n", ToString(slowFrameFactor, "0.00", Inv()), slowFrames,
                ToString(slowPct, "0.00", Inv()));
    s += Format(cur, "Garbage collection (gen0): {0} | Memoria gestita: {1} MB\n",
                Device::GcCollectionCount() - gcStart, memMb);
    s += "\n";
    s += "Scatti peggiori (ms @ tempo s, posizione x/z, pedoni attivi):\n";
    // Sorting a copy, longest first, leaves the live list as it is, since recording goes on after
    // a pause.
    std::vector<Spike> sorted(spikes);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Spike& a, const Spike& b) { return a.ms > b.ms; });
    for (const Spike& k : sorted)
        s += Format(cur, "  {0} ms @ {1:0} s  pos ({2:0}, {3:0})  pedoni {4}\n", ToString(k.ms, "0.0", Inv()), k.time,
                    k.pos.x, k.pos.z, k.peds);
    std::string error;
    if (!WriteFileAtomic(reportBase + "_riepilogo.txt", s, &error))
        Log::Warning("[PerfMonitor] Riepilogo non scritto: " + error);
}

} // namespace jv
