/*
 * Turns runs into a monthly ghost stored on disk. Awake performs the one-time reset and loads the
 * current ghost; Begin starts a recording, Update adds a sample a second, and End trims it and
 * saves it when it beats the month's best. Loading and saving refresh the shared statics along
 * with the component's own samples. The director on the same object supplies the run count that
 * decides whether the ghost is offered.
 */
#include "progress/GhostRunner.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "coach/CoachDirector.h"
#include "core/RunEstimator.h"
#include "core/UserProfile.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "progress/RunProgress.h"

namespace jv {
namespace fs = std::filesystem;

JV_REGISTER_COMPONENT(GhostRunner);

namespace {

// Half a metre in a second, or 1.8 km/h; slower steps count as standing still when a recording is
// trimmed.
constexpr float kStillKm = 0.0005f;
// Far beyond any run (a sample a second: about 290 hours); a bigger file is not ours.
constexpr size_t kMaxGhostBytes = size_t{4} * 1024 * 1024;

bool IsGhostFileName(const std::string& name) {
    // Prefix and suffix take 10 characters, so at least one must stand between them. The old
    // ghost_best.bin passes as well.
    return name.size() > 10 && name.rfind("ghost_", 0) == 0 && name.compare(name.size() - 4, 4, ".bin") == 0;
}

// The ghost files of the data folder; none when it cannot be listed.
std::vector<fs::path> GhostFiles() {
    // Collected in full before returning, so callers can delete files without disturbing the
    // directory walk. An error during the walk ends it and keeps the paths found so far.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(Paths::PersistentDataPath(), ec), end; !ec && it != end; it.increment(ec)) {
        if (IsGhostFileName(it->path().filename().string())) files.push_back(it->path());
    }
    return files;
}

float ReadFloatLE(const char* p) {
    // Going through unsigned char stops bytes of 0x80 and above from spreading their sign bit; the
    // shifts make the result independent of the machine's byte order. Bytes 00 00 80 3F give
    // 0x3F800000, which is 1.0.
    const uint32_t bits = static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
                          static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
                          static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
                          static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
    return std::bit_cast<float>(bits);
}

void WriteFloatLE(float v, std::string& out) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

void Refuse(const fs::path& path, const std::string& why) {
    Log::Warning("[Fantasma] File del fantasma non valido, ignorato: " + path.filename().string() + " (" + why + ")");
}

// Sets GhostLink's deletion hook for the coach statistics' reset.
JV_STARTUP_HOOK(LinkGhostDeletion, StartupPhase::BeforeSceneLoad, -100) {
    GhostLink::deleteGhostData = &GhostRunner::DeleteGhostData;
}

} // namespace

// ------------------------------------------------------------------ the link's figures

bool GhostRunnerLink::ShowGhost() const { return GhostRunner::ShowGhost; }
bool GhostRunnerLink::FromLastMonth() const { return GhostRunner::FromLastMonth; }
float GhostRunnerLink::SavedTotalKm() const { return GhostRunner::SavedTotalKm; }
float GhostRunnerLink::SavedAvgKmh() const { return GhostRunner::SavedAvgKmh; }

// ------------------------------------------------------------------ files

fs::path GhostRunner::MonthPath(int monthId) {
    // Reverses MonthId: 24002 gives year 2000 and month 2 + 1, so ghost_200003.bin. Subtracting
    // one from a January id works too, as 23999 gives 1999 and 12.
    return Paths::PersistentDataPath() /
           Format(Culture::Invariant(), "ghost_{0:0000}{1:00}.bin", monthId / 12, monthId % 12 + 1);
}

fs::path GhostRunner::OldPath() { return Paths::PersistentDataPath() / "ghost_best.bin"; }

std::optional<GhostRunner::Samples> GhostRunner::Load(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec) || ec) return std::nullopt;
    std::string error;
    const std::optional<std::string> bytes = ReadFileBytes(path, kMaxGhostBytes, &error);
    if (!bytes) {
        Refuse(path, error);
        return std::nullopt;
    }
    if (bytes->size() < 8) return std::nullopt;
    const size_t n = bytes->size() / 4;
    Samples samples(n);
    for (size_t i = 0; i < n; ++i) {
        const float v = ReadFloatLE(bytes->data() + 4 * i);
        // A NaN would slip through the comparisons below, since they are all false for it.
        if (!std::isfinite(v) || v < 0.0f) {
            Refuse(path, Format(Culture::Invariant(), "campione {0} non valido", i));
            return std::nullopt;
        }
        // Distances are cumulative, so a sample may equal the one before but not fall below it.
        // One bad step rejects the whole file.
        if (i > 0 && (v < samples[i - 1] || v - samples[i - 1] > kMaxStepKm)) {
            Refuse(path, Format(Culture::Invariant(), "salto impossibile al campione {0}", i));
            return std::nullopt;
        }
        samples[i] = v;
    }
    if (const size_t tail = bytes->size() % 4; tail != 0)
        Log::Warning(Format(Culture::Invariant(), "[Fantasma] {0}: {1} byte in coda ignorati",
                            path.filename().string(), tail));
    return samples;
}

float GhostRunner::AvgKmh(std::span<const float> samples) {
    if (samples.size() < 2) return 0.0f;
    // Samples are a second apart, so n of them span n - 1 seconds: 1801 samples ending at 5 km
    // take half an hour and give 10 km/h. The last value can stand for the distance because
    // recordings start at 0.
    return samples.back() / (static_cast<float>(samples.size() - 1) / 3600.0f);
}

GhostRunner::Samples GhostRunner::TrimStill(std::span<const float> samples) {
    const size_t n = samples.size();
    if (n == 0) return {0.0f};
    // Stays at the last index when no step reaches kStillKm; the result is then a single 0.
    size_t s = n - 1;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (samples[i + 1] - samples[i] >= kStillKm) {
            s = i;
            break;
        }
    }
    // Cuts the still tail, while pauses between the two ends remain. From {0, 0, 0.003, 0.006,
    // 0.006} s is 1 and e is 3, giving {0, 0.003, 0.006}.
    size_t e = n - 1;
    while (e > s && samples[e] - samples[e - 1] < kStillKm) --e;
    Samples out(e - s + 1);
    for (size_t k = 0; k < out.size(); ++k) out[k] = samples[s + k] - samples[s];
    return out;
}

void GhostRunner::DeleteGhostData() {
    std::error_code ignored;
    for (const fs::path& file : GhostFiles()) fs::remove(file, ignored);
    fs::remove(OldPath(), ignored);
    SavedAvgKmh = 0.0f;
    SavedTotalKm = 0.0f;
    FromLastMonth = false;
    if (GhostRunner* g = FindObjectOfType<GhostRunner>(true)) g->ForgetGhost();

    std::vector<fs::path> left = GhostFiles();
    if (left.empty()) {
        Log::Info("[Fantasma] File e dati del fantasma cancellati con successo.");
        return;
    }
    std::string names;
    for (const fs::path& f : left) names += (names.empty() ? "" : ", ") + f.filename().string();
    Log::Warning("[Fantasma] Dati del fantasma azzerati, ma non si possono cancellare: " + names);
}

void GhostRunner::ForgetGhost() {
    best_.reset();
    monthBestKmh_ = 0.0f;
}

void GhostRunner::ResetEverything() {
    CoachDirector::ResetProgress();
    RunProgress::ResetOnlyProgressData();
    DeleteGhostData();
    // What this launch stored before the reset (one-time markers, the start spot of this run) stays.
    Prefs::DeleteAllReadFromFile();
    Prefs::Save();
    std::string error;
    const bool profileReset = UserProfile::ResetProfile(true, &error);
    if (!profileReset) Log::Warning("[Jorvane] Profilo non cancellato: " + error);
    UserProfile::WriteBuildResetToken("FULL_");
    Log::Info(profileReset
                  ? "<color=#4CAF50><b>[Jorvane] Reset completo eseguito: preferenze azzerate, file del fantasma "
                    "cancellati, profilo riportato ai valori iniziali (Atleta, 175 cm, 75 kg).</b></color>"
                  : "<color=#4CAF50><b>[Jorvane] Reset completo eseguito: preferenze azzerate, file del fantasma "
                    "cancellati; il profilo salvato non si e' potuto azzerare.</b></color>");
}

void GhostRunner::LoadMonth() {
    const int m = MonthId(Clock::Now());
    loadedMonth_ = m;
    const fs::path cur = MonthPath(m), prev = MonthPath(m - 1), old = OldPath();
    std::error_code ec;
    // The old file becomes last month's ghost just when neither month has one, so it cannot
    // replace a newer recording.
    if (fs::exists(old, ec) && !fs::exists(prev, ec) && !fs::exists(cur, ec) && !ec) fs::rename(old, prev, ec);
    ec.clear();
    const std::string curName = cur.filename().string(), prevName = prev.filename().string();
    for (const fs::path& file : GhostFiles()) {
        const std::string name = file.filename().string();
        // Keeps this month's and last month's files; ghost_best.bin, if still there, goes with the
        // rest.
        if (name != curName && name != prevName) fs::remove(file, ec);
    }

    std::optional<Samples> mine = Load(cur);
    // Stays 0 when just last month's ghost exists, so a slower first run can still open the new
    // month. It is computed before mine is moved away.
    monthBestKmh_ = mine ? AvgKmh(*mine) : 0.0f;
    FromLastMonth = !mine.has_value();
    best_ = mine ? std::move(mine) : Load(prev);
    SavedTotalKm = best_ && !best_->empty() ? best_->back() : 0.0f;
    SavedAvgKmh = best_ ? AvgKmh(*best_) : 0.0f;
    if (HasGhost()) {
        Log::Info(Format(Culture::Invariant(),
                         FromLastMonth ? "[Fantasma] Nuovo mese: corre con te il fantasma del mese scorso "
                                         "({0:0.00} km a {1:0.0} km/h)"
                                       : "[Fantasma] Fantasma del mese caricato: {0:0.00} km a {1:0.0} km/h di media",
                         SavedTotalKm.get(), SavedAvgKmh.get()));
    } else {
        Log::Info("[Fantasma] Nessun fantasma ancora salvato: finisci una corsa di almeno 1 km per generarlo.");
    }
}

void GhostRunner::SaveMonthBest(std::span<const float> samples) {
    std::string bytes;
    bytes.reserve(samples.size() * 4);
    for (float v : samples) WriteFloatLE(v, bytes);
    std::string error;
    // Memory changes after the file is written, so a failed save leaves the earlier ghost in use.
    if (!WriteFileAtomic(MonthPath(MonthId(Clock::Now())), bytes, &error)) {
        Log::Warning("[Fantasma] Salvataggio non riuscito: " + error);
        return;
    }
    best_ = Samples(samples.begin(), samples.end());
    SavedTotalKm = samples.empty() ? 0.0f : samples.back();
    SavedAvgKmh = AvgKmh(samples);
    monthBestKmh_ = SavedAvgKmh;
    FromLastMonth = false;
    savedThisRun_ = true;
    Log::Info(Format(Culture::Invariant(), "[Fantasma] Nuovo fantasma del mese (corsa piu' veloce): {0:0.00} km a {1:0.0} km/h.",
                     SavedTotalKm.get(), SavedAvgKmh.get()));
}

// ------------------------------------------------------------------ component

CoachDirector* GhostRunner::Director() const {
    if (!director_) director_ = gameObject()->GetComponent<CoachDirector>();
    return director_.get();
}

float GhostRunner::DistanceKm() const { return distance ? distance() : RunEstimator::DistanceKm(); }

bool GhostRunner::HasGhost() const {
    const CoachDirector* d = Director();
    return d && d->Stats().runs >= MinRunsRequired && best_ && best_->size() >= 2;
}

int GhostRunner::SessionResult() const {
    if (beatenSaid_) return 1;
    if (ghostWonSaid_) return -1;
    return 2;
}

void GhostRunner::Awake() {
    GhostLink::deleteGhostData = &GhostRunner::DeleteGhostData;
    rec_.reserve(kRecCapacity);
    director_ = gameObject()->GetComponent<CoachDirector>();
    // A missing key reads 0 and triggers the reset; the stored 2 prevents another. It is written
    // afterwards because the reset clears preferences, and so an interrupted reset runs again.
    if (Prefs::GetInt(kEpochKey, 0) <= 1) {
        ResetEverything();
        Prefs::SetInt(kEpochKey, BUILD_RESET_EPOCH);
        Prefs::Save();
    }
    LoadMonth();
    const CoachDirector* d = Director();
    // Comes after LoadMonth so that the figures it filled are cleared too.
    if (!d || d->Stats().runs <= 1) DeleteGhostData();
}

void GhostRunner::Begin(float realKmNow) {
    if (loadedMonth_ != MonthId(Clock::Now())) LoadMonth();
    active_ = true;
    // The distance reading may already be above zero, so samples are kept relative to this start.
    startKm_ = realKmNow;
    t_ = 0.0f;
    recTimer_ = 0.0f;
    rec_.clear();
    rec_.push_back(0.0f);
    beatenSaid_ = false;
    ghostWonSaid_ = false;
    savedThisRun_ = false;
}

void GhostRunner::Update() {
    if (!active_) return;
    const float dt = Time::deltaTime();
    t_ += dt;
    recTimer_ += dt;
    if (recTimer_ >= 1.0f) {
        // Carrying the remainder keeps samples from drifting: 1.02 leaves 0.02. A 2.5 s frame adds
        // one sample and leaves 1.5, so the next frame adds another.
        recTimer_ -= 1.0f;
        rec_.push_back(DistanceKm() - startKm_);
    }
}

void GhostRunner::End(bool valid) {
    if (!active_) return;
    active_ = false;
    rec_.push_back(DistanceKm() - startKm_);
    if (!valid || rec_.size() < 3) return;
    const Samples trimmed = TrimStill(rec_);
    // The margin of 0.05 km/h stops near-equal runs from replacing the file: against 10.0, 10.04
    // is not enough.
    if (trimmed.size() >= 2 && trimmed.back() >= minGhostKm && AvgKmh(trimmed) > monthBestKmh_ + 0.05f)
        SaveMonthBest(trimmed);
}

} // namespace jv
