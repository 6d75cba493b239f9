/*
 * Runs the workout as a small state machine around isGameActive: StartGame resets the run and sets
 * it, WinGame and EndGame clear it and raise their events. Update polls the shortcuts even without
 * a workout, then advances the clock, the arcade drain and the speed boost while one is active.
 * Stat changes go through the Add methods, which clamp, may cost a life and publish the result.
 * Pickups and menus can call the same methods as Update does.
 */
#include "core/QuestGameManager.h"

#include <cstring>
#include <vector>

#include "core/GaitLocomotion.h"
#include "core/RunLinks.h"
#include "menus/MenuFlags.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"

namespace jv {

JV_REGISTER_COMPONENT(QuestGameManager);

GaitLocomotion* QuestGameManager::playerLocomotion() const { return playerLocomotion_.get(); }

void QuestGameManager::Awake() {
    if (instance_.get()) {
        // Start and Update test this flag, so a duplicate neither starts a workout nor runs a
        // second clock if they are still called on it.
        duplicate_ = true;
        Object::Destroy(gameObject());
        return;
    }
    instance_ = Ref<QuestGameManager>(this);
    lives_ = startingLives;
    if (GameObject* player = GameObject::FindWithTag("Player"))
        playerLocomotion_ = player->GetComponent<GaitLocomotion>();
    EnsureSubsystem(run_types::MusicPlayer);
    EnsureSubsystem(run_types::CoachAvatar);
    EnsureSubsystem(run_types::CoachDirector);
}

void QuestGameManager::EnsureSubsystem(const char* typeName) {
    // An existing component wins, whether on this object or elsewhere in the scene, so a subsystem
    // placed by the scene is not doubled.
    if (gameObject()->GetComponent(typeName) || FindComponentByTypeName(typeName)) return;
    // Parts of the game not built into this program are simply absent.
    if (!ComponentRegistry::Has(typeName)) return;
    gameObject()->AddComponent(typeName);
}

void QuestGameManager::Start() {
    if (duplicate_) return;
    if (fitnessWorkoutMode && !isGameActive && !RunScreensFlags::Waiting) StartGame(defaultWorkoutMinutes);
}

void QuestGameManager::StartGame(float minutes) {
    SetRemaining(static_cast<double>(minutes) * 60.0);
    isGameActive = true;
    noTimeLimit = false;
    hydration = 100.0f;
    energy = 100.0f;
    lives_ = startingLives;
    score_ = 0;
    initialWorkoutMinutes = minutes;
    // The run's clock and stats are reset before this event, so its handlers already read the new
    // values.
    OnGameStarted.Invoke(minutes);
    TriggerUpdate();
}

void QuestGameManager::StartFreeRun() {
    // A day-long workout: its clock runs like any other, the flag tells readers there is no limit.
    StartGame(1440.0f);
    // Must follow StartGame, which clears the flag. The OnGameStarted handlers have run by then
    // and recognise a free run by its 1440 minutes.
    noTimeLimit = true;
}

void QuestGameManager::EndWorkoutNow() {
    if (!isGameActive) return;
    // Readers of the clock find zero when the win event arrives, just as after a natural end.
    SetRemaining(0.0);
    WinGame();
}

void QuestGameManager::Update() {
    if (duplicate_) return;
    PollShortcuts();
    if (!isGameActive) return;
    const float dt = Time::deltaTime();
    SetRemaining(remaining_ - static_cast<double>(dt));
    OnTimeChanged.Invoke(timeRemaining);
    if (remaining_ <= 0.0) {
        SetRemaining(0.0);
        WinGame();
    }
    if (!fitnessWorkoutMode) {
        AddHydration(-hydrationDepletionRate * dt);
        AddEnergy(-energyDepletionRate * dt);
    }
    if (isSpeedBoostActive) {
        speedBoostTimer -= dt;
        if (speedBoostTimer <= 0.0f) {
            if (GaitLocomotion* gait = playerLocomotion_.get()) {
                gait->m_gaitControls.m_speed = originalSpeed;
                gait->m_gaitControls.m_runSpeedMultiplier = originalMultiplier;
            }
            // The boost ends even if the runner's locomotion is gone; only restoring its settings
            // is skipped.
            isSpeedBoostActive = false;
            speedBoostTimer = 0.0f;
            Log::Info("[GAME] Speed Boost Expired.");
        }
    }
}

void QuestGameManager::SetRemaining(double seconds) {
    // Change the clock only through here, so that both copies agree. Near 86400 seconds single
    // precision moves in steps of about 0.0078, so a 72 Hz frame of 0.0139 would be subtracted as
    // 0.0156.
    remaining_ = seconds;
    timeRemaining = static_cast<float>(seconds);
}

void QuestGameManager::WinGame() {
    // Cleared before the event, so a handler that calls StartGame leaves the new run active.
    isGameActive = false;
    OnGameWin.Invoke();
    Log::Info("[GAME] Victory!");
}

void QuestGameManager::EndGame() {
    isGameActive = false;
    OnGameOver.Invoke();
    Log::Info("[GAME] Game Over!");
}

void QuestGameManager::TriggerUpdate() { OnStatsChanged.Invoke(hydration, energy, lives_, score_); }

void QuestGameManager::AddHydration(float amount) {
    hydration = Mathf::Clamp(hydration + amount, 0.0f, 100.0f);
    // The exact comparison works because the clamp yields exactly 0 for anything at or below it.
    // LoseLife then lifts the value to 50, so the next frame's drain doesn't cost another life. At
    // 0.5 per second, a full 100 lasts 200 seconds and the refilled 50 another 100.
    if (hydration == 0.0f) LoseLife("Dehydration");
    TriggerUpdate();
}

void QuestGameManager::AddEnergy(float amount) {
    energy = Mathf::Clamp(energy + amount, 0.0f, 100.0f);
    if (energy == 0.0f) LoseLife("Exhaustion");
    TriggerUpdate();
}

void QuestGameManager::AddScore(int amount) {
    score_ += amount;
    TriggerUpdate();
}

void QuestGameManager::AddTime(float seconds) {
    SetRemaining(remaining_ + static_cast<double>(seconds));
    TriggerUpdate();
}

void QuestGameManager::LoseLife(std::string_view reason) {
    --lives_;
    Log::Info(Format(Culture::Invariant(), "[GAME] Life Lost! Reason: {0}. Lives left: {1}", reason, lives_));
    // Both stats are raised to at least 50, whichever ran out, and a higher one is kept: energy at
    // 80 stays 80, at 20 it becomes 50.
    hydration = Mathf::Max(hydration, 50.0f);
    energy = Mathf::Max(energy, 50.0f);
    if (lives_ <= 0) EndGame();
    TriggerUpdate();
}

void QuestGameManager::ApplySpeedBoost(float duration, float multiplier) {
    GaitLocomotion* gait = playerLocomotion_.get();
    if (!gait) return;
    // A boost on top of a boost scales the remembered settings, so boosts never compound.
    if (!isSpeedBoostActive) {
        originalSpeed = gait->m_gaitControls.m_speed;
        // Saved only when no boost is running; otherwise the boosted values would be remembered
        // and restored as the normal ones.
        originalMultiplier = gait->m_gaitControls.m_runSpeedMultiplier;
    }
    gait->m_gaitControls.m_speed = originalSpeed * multiplier;
    gait->m_gaitControls.m_runSpeedMultiplier = originalMultiplier * multiplier;
    // The new duration replaces the time left and is not added to it: a 7 second boost taken with
    // 3 seconds left runs for 7.
    speedBoostTimer = duration;
    isSpeedBoostActive = true;
    Log::Info(Format(Culture::Invariant(), "[GAME] Speed Boost Active! x{0} for {1}s", multiplier, duration));
}

void QuestGameManager::PollShortcuts() {
    // Letters typed into the profile editor are its own.
    if (!Input::keyboardPresent() || RunScreensFlags::ProfileOpen) return;
    static constexpr struct {
        Key key;
        char letter;
    } kKeys[] = {{Key::C, 'C'}, {Key::O, 'O'}, {Key::R, 'R'}, {Key::M, 'M'}};
    for (const auto& k : kKeys)
        if (Input::GetKeyDown(k.key)) HandleShortcut(k.letter);
}

void QuestGameManager::HandleShortcut(char letter) {
    // One guard for all keys: a second key in the same frame, or a bounce, does nothing.
    const float now = Time::realtimeSinceStartup();
    if (now - lastShortcutTime < 0.15f) return;
    // The guard restarts for each accepted key, even one that then finds no coach or music player.
    // The starting value of -10 lets a key through right at launch.
    lastShortcutTime = now;
    WatchLink* watch = FindLink<WatchLink>();
    CoachAvatarLink* coach = FindLink<CoachAvatarLink>();
    auto banner = [watch](const std::string& text) {
        if (watch) watch->ShowWatchBanner(text, 3.0f);
    };
    switch (letter) {
    case 'C':
        if (!coach) return;
        coach->ToggleCoachGender();
        // The name is read after the toggle, so the banner shows the coach now active.
        banner("COACH: " + coach->ActiveCoachName());
        return;
    case 'M':
        if (!coach) return;
        coach->CycleWorkoutMode();
        banner(coach->CurrentModeLabel());
        return;
    case 'O':
        if (!coach) return;
        coach->CycleRandomOutfitAndShoes();
        banner("LOOK: " + coach->ActiveCoachName());
        return;
    case 'R':
        if (MusicPlayerLink* music = MusicPlayerLink::Current()) music->NextStation();
        return;
    default: return;
    }
}

} // namespace jv
