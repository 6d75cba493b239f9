#pragma once
// Small flocks of pigeons over the street ahead of the runner, two or three times a workout: a pool of
// ready-made flocks, a schedule spread over the workout's length, a short straight route across or along the
// street with its ends pulled out of buildings, a drift steered away from facades, renderers switched by what
// the camera sees, and the flock returned once it has gone by or cannot be seen.
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "city/BoidFlock.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Vector2.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"

namespace jv::birds {

// What flocks are copied from: their settings and the function that builds one (the engine copies no objects).
struct FlockTemplate {
    BoidFlockSettings settings;
    std::function<BoidFlock*(const BoidFlockSettings&)> build = BuildFlock;
};

// The spawner's own copy of the start menu's run lengths, in minutes (0 = free run).
inline constexpr std::array<int, 7> kRunLengthsMinutes = {10, 15, 20, 30, 45, 60, 0};

class BirdFlockSpawner final : public Component {
    JV_COMPONENT(BirdFlockSpawner)
public:
    struct FlockTracker {
        Ref<BoidFlock> boids;
        Ref<AudioSource> audio;
        std::vector<Ref<Renderer>> activeRenderers;
        bool hasEnteredCameraView = false;
        float timeOutOfCameraView = 0.0f;
        bool renderersVisible = false;
        bool anyBirdInView = false;
        RoutineHandle despawnTimer;
        // For the host's step measure: bird positions at the last check (valid from the second frame).
        std::vector<Vector3> lastBirdPositions;
        bool lastValid = false;
    };

    // Settings.
    std::optional<FlockTemplate> flockTemplate;
    int poolSize = 2;
    Vector2 firstSpawnDelayRange{20.0f, 60.0f};
    struct IntRange {
        int x, y;
    };
    IntRange sessionAppearancesRange{2, 3}; // both ends included
    float flockSpeed = 11.5f;
    Vector2 pigeonScaleRange{0.26f, 0.35f};
    float flockDispersion = 4.0f;
    Vector2 forwardRange{25.0f, 50.0f};
    Vector2 flightHeight{12.0f, 25.0f};
    Vector2 streetWidth{10.0f, 18.0f};
    Ref<AudioClip> birdClip;
    float baseVolume = 0.5f;
    float volumeScale = 0.35f;
    float audioMaxRange = 75.0f;
    bool triggerFlockNow = false;

    // What the host reports: appearances attempted, flights launched, flights returned by reason, the
    // largest step of a bird between two frames, frames in which a flock steered around a building.
    struct Stats {
        long appearances = 0;
        long flights = 0;
        long seenLeft = 0, behind = 0, far = 0, unseen = 0, timer = 0;
        float maxBirdStep = 0.0f;
        long avoidFrames = 0;
    };
    Stats stats;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    void HandleGameStarted(float workoutMinutes);
    void ResetSessionSchedule(float explicitMinutes);
    float DetermineSessionDuration(float explicitMinutes) const;
    void EnsureInitialized();
    void SpawnUrbanFlock();
    void UpdateCameraReference();
    FlockTracker* GetAvailableTracker();
    void DespawnTracker(FlockTracker& t);
    Routine DespawnAfterTime(FlockTracker* t, float seconds);
    void UpdateBuildingAvoidance(FlockTracker& t, int buildingMask);

    const std::vector<FlockTracker>& trackerPool() const { return trackerPool_; }
    std::vector<FlockTracker>& trackerPoolForTests() { return trackerPool_; }
    int totalSpawnsAllowed() const { return totalSpawnsAllowed_; }
    int spawnsCount() const { return spawnsCount_; }
    float currentSessionDurationSeconds() const { return currentSessionDurationSeconds_; }
    bool scheduleRunning() const { return static_cast<bool>(sessionRoutine_); }
    Transform* playerTransform() const { return playerTransform_.get(); }
    Camera* cachedCam() const { return cachedCam_.get(); }
    // The route of the last launch (after the building probes).
    Vector3 lastStart() const { return lastStart_; }
    Vector3 lastEnd() const { return lastEnd_; }

private:
    Routine SessionScheduleRoutine();
    enum class Reason { SeenLeft, Behind, Far, Unseen, Timer };
    void Return(FlockTracker& t, Reason why);
    void MeasureSteps(FlockTracker& t);
    Vector3 OutOfBuildings(Vector3 p, Vector3 probeFrom, float reach, int mask) const;

    int totalSpawnsAllowed_ = 3;
    int spawnsCount_ = 0;
    float currentSessionDurationSeconds_ = 900.0f;
    std::vector<FlockTracker> trackerPool_;
    Ref<Transform> playerTransform_;
    Ref<Camera> cachedCam_;
    RoutineHandle sessionRoutine_;
    Subscription onGameStarted_;
    std::vector<Renderer*> scratch_;
    Vector3 lastStart_, lastEnd_;
};

} // namespace jv::birds
