#pragma once
// The monthly ghost runner: records every run as one cumulative distance a second, keeps each month's
// fastest run in "ghost_YYYYMM.bin" (little-endian 32-bit floats, sample 0 = 0.0), and serves this month's
// (else last month's) as the ghost of the next runs. Its creation also runs, once per installation, the
// full reset of saved data.
//
// The coach director adds it by type name to its own object and drives it through GhostLink (Begin when
// its session starts, End when it ends). The loaded ghost's figures and the start screen's choice are
// statics of the type, not of one component: the side deck and the start screen read and write them with
// no ghost in the scene.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "coach/ProgressLinks.h"
#include "platform/math/Color.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Statics.h"
#include "platform/time/DateTime.h"

namespace jv {

class CoachDirector;

// GhostLink's figures under names the type's statics do not hide.
class GhostRunnerLink : public Component, public GhostLink {
public:
    bool ShowGhost() const override;
    bool FromLastMonth() const override;
    float SavedTotalKm() const override;
    float SavedAvgKmh() const override;
};

class GhostRunner final : public GhostRunnerLink {
    JV_COMPONENT(GhostRunner)
public:
    using Samples = std::vector<float>;

    static constexpr int MinRunsRequired = 2;
    static constexpr int BUILD_RESET_EPOCH = 2;
    static constexpr const char* kEpochKey = "HLM_BUILD_RESET_EPOCH";
    static constexpr size_t kRecCapacity = 3600;  // one hour of samples
    // Samples further apart than this (km in one second, 360 km/h) are not a run.
    static constexpr float kMaxStepKm = 0.1f;

    // ---- settings
    Color ghostColor{0.35f, 0.85f, 1.0f, 0.35f};
    float introSeconds = 5.0f;
    float minGhostKm = 1.0f;
    // The shared distance reading in km; null reads the running figures. Tests script it.
    std::function<float()> distance;

    // ---- the type's figures
    static inline EngineStatic<float> SavedTotalKm{0.0f};
    static inline EngineStatic<float> SavedAvgKmh{0.0f};
    static inline EngineStatic<bool> FromLastMonth{false};
    static inline EngineStatic<bool> ShowGhost{true};

    // ---- files
    // Ghost month id of a date: year * 12 + month - 1.
    static int MonthId(const DateTime& date) { return date.year * 12 + date.month - 1; }
    static std::filesystem::path MonthPath(int monthId);
    static std::filesystem::path OldPath();
    // The samples of a file, or none: missing, under 8 bytes, or not a run (with a warning).
    static std::optional<Samples> Load(const std::filesystem::path& path);
    static float AvgKmh(std::span<const float> samples);
    static Samples TrimStill(std::span<const float> samples);
    // Deletes every ghost file and forgets the loaded ghost.
    static void DeleteGhostData();
    // Deletes every stored record, preference, profile and ghost (once per installation).
    static void ResetEverything();

    void LoadMonth();
    void SaveMonthBest(std::span<const float> samples);

    // ---- GhostLink
    bool HasGhost() const override;
    void Begin(float realKmNow) override;
    void End(bool valid) override;
    int SessionResult() const override;

    // ---- read-only state, for the hosts and tests
    bool active() const { return active_; }
    const Samples& rec() const { return rec_; }
    const std::optional<Samples>& best() const { return best_; }
    float monthBestKmh() const { return monthBestKmh_; }
    int loadedMonth() const { return loadedMonth_; }
    float t() const { return t_; }
    // A run was saved as the month's ghost since the component was created.
    bool savedThisRun() const { return savedThisRun_; }

    void Awake() override;
    void Update() override;

private:
    float DistanceKm() const;
    CoachDirector* Director() const;
    void ForgetGhost();

    std::optional<Samples> best_;
    Samples rec_;
    bool active_ = false;
    float startKm_ = 0.0f;
    float t_ = 0.0f;
    float recTimer_ = 0.0f;
    bool beatenSaid_ = false;
    bool ghostWonSaid_ = false;
    float monthBestKmh_ = 0.0f;
    int loadedMonth_ = -1;
    bool savedThisRun_ = false;
    mutable Ref<CoachDirector> director_;
};

} // namespace jv
