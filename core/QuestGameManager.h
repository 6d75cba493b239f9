#pragma once
// The scene's workout: counts the clock down, publishes the time left and the end of the workout through
// static events, keeps the arcade stats (hydration, energy, lives, score, a timed speed boost), makes sure
// the scene has a music player, a coach and a coach director, and answers four keyboard shortcuts.
#include <string>
#include <string_view>

#include "platform/scene/Engine.h"
#include "platform/scene/Event.h"
#include "platform/scene/Statics.h"

namespace jv {

class GaitLocomotion;

class QuestGameManager final : public Component {
    JV_COMPONENT(QuestGameManager)
public:
    // Settings.
    bool fitnessWorkoutMode = true;      // false: arcade mode, stats drain and lives can run out
    float defaultWorkoutMinutes = 60.0f; // workout started by itself at scene start (unless the menu waits)
    float hydrationDepletionRate = 0.5f; // per second, arcade mode
    float energyDepletionRate = 0.3f;    // per second, arcade mode
    int startingLives = 3;

    static QuestGameManager* Instance() { return instance_.get().get(); }
    static inline Event<float> OnGameStarted;                    // minutes (1440 for a free run)
    static inline Event<float, float, int, int> OnStatsChanged;  // hydration, energy, lives, score
    static inline Event<float> OnTimeChanged;                    // seconds left, each frame of a workout
    static inline Event<> OnGameWin;
    static inline Event<> OnGameOver;

    bool IsGameActive() const { return isGameActive; }
    bool NoTimeLimit() const { return noTimeLimit; }
    float InitialWorkoutMinutes() const { return initialWorkoutMinutes; }
    float CurrentHydration() const { return hydration; }
    float CurrentEnergy() const { return energy; }
    float CurrentTimeRemaining() const { return timeRemaining; }
    int lives() const { return lives_; }
    int score() const { return score_; }
    bool speedBoostActive() const { return isSpeedBoostActive; }
    GaitLocomotion* playerLocomotion() const;

    void StartGame(float minutes);
    void StartFreeRun();
    void EndWorkoutNow();
    void AddHydration(float amount);
    void AddEnergy(float amount);
    void AddScore(int amount);
    void AddTime(float seconds);
    void ApplySpeedBoost(float duration, float multiplier);
    void TriggerUpdate();
    void LoseLife(std::string_view reason);
    void WinGame();
    void EndGame();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    static inline EngineStatic<Ref<QuestGameManager>> instance_;

    void PollShortcuts();
    void HandleShortcut(char letter);
    void EnsureSubsystem(const char* typeName);
    void SetRemaining(double seconds);

    float timeRemaining = 0.0f;
    // The clock behind it, counted in double precision: a single-precision countdown loses whole seconds
    // over an hour of frames (and a tenth of a day-long one); readers still get the single-precision value.
    double remaining_ = 0.0;
    float hydration = 100.0f;
    float energy = 100.0f;
    Ref<GaitLocomotion> playerLocomotion_;
    float speedBoostTimer = 0.0f;
    float originalSpeed = 0.0f;
    float originalMultiplier = 0.0f;
    bool isSpeedBoostActive = false;
    int lives_ = 0;
    int score_ = 0;
    bool isGameActive = false;
    float lastShortcutTime = -10.0f;
    float initialWorkoutMinutes = 15.0f;
    bool noTimeLimit = false;
    bool duplicate_ = false;
};

} // namespace jv
