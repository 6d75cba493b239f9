#pragma once
// Run-in-place locomotion on the player rig. Each fixed step it watches the head's height in tracking space:
// a rise counts a step, the fall that follows confirms it. Step times give an instant and a smoothed cadence,
// the cadence gives a target speed through the running figures' curve, and the speed eases toward it. Each
// frame the character capsule is kept under the head and moved along the run heading, which follows the
// view but ignores short glances aside.
#include <array>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Engine.h"

namespace jv {

class GaitLocomotion final : public Component {
    JV_COMPONENT(GaitLocomotion)
public:
    enum class GaitAlignment { Camera = 0, Direction = 1, Forward = 2, Path = 3 };

    struct GaitControls {
        float m_upThreshold = 0.005f;     // m of rise per fixed step that counts a step
        float m_downThreshold = 0.003f;   // m of fall per fixed step that confirms it
        float m_runSpeedMultiplier = 250.0f; // legacy model gain
        float m_stoppingTime = 0.5f;      // s without a confirmed fall until no longer moving
        float m_speed = 2.0f;             // speed setting; the cadence model uses its ratio to the first value
        float m_actualSpeed = 0.0f;       // output, m/s
    };

    // Settings.
    Ref<Transform> m_camera; // the head; the main camera's when unset at creation
    std::vector<Ref<Transform>> m_directionsToFollow;
    bool m_isMovingHMD = true;
    GaitAlignment m_gaitAlignment = GaitAlignment::Camera;
    GaitControls m_gaitControls;
    int m_totalSteps = 0;
    bool m_realisticRun = true;
    float m_worldSpeedScale = 1.6f;
    bool m_smoothMovement = true;
    bool m_capsuleFollowsHead = true;
    float m_minCapsuleRadius = 0.3f;
    float m_acceleration = 2.2f;
    float m_deceleration = 3.0f;
    float m_glanceIgnoreTime = 0.35f;
    float m_stepDistance = 1.0f;

    // The most steps per minute the instant cadence reads.
    static constexpr float kMaxCadence = 220.0f;
    // Holds every step of the last 6 s at the kMaxCadence steps/min the instant cadence allows.
    static constexpr int kStepRingCapacity = 32;

    float GetSpeed() const { return m_gaitControls.m_actualSpeed; }
    float GetSpeedKmh() const { return GetSpeed() * 3.6f; }
    float GetDistance() const;
    int GetTotalSteps() const { return m_totalSteps; }
    float GetCadenceSPM() const { return m_smoothedCadenceSPM; }
    bool IsMoving() const { return m_moving; }
    void ResetSteps();
    // The next fixed step seeds the run heading from the view.
    void SnapHeadingToView() { m_runHeading = Vector3::zero(); }
    // Instant cadence from the newest step times at game time `now`.
    float InstantCadence(float now) const;
    bool canMoveYet() const { return canMove; }
    Vector3 runHeading() const { return m_runHeading; }

    void Awake() override;
    void FixedUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Routine GetMovingCO();
    void UpdateSmoothedCadence(float now, float dt);
    void UpdateSpeedCadence(float now, float dt);
    void UpdateSpeedLegacy();
    Vector3 RunDirection(float dt);

    Vector3 m_moveDir;
    Vector3 m_runHeading;
    float m_glanceTimer = 0.0f;
    float m_baseSpeed = -1.0f;
    float m_previousDelta = 0.0f;
    bool m_tookStep = false;
    bool m_moving = false;
    bool m_Stopped = false;
    float m_stoppingCounter = 0.0f;
    bool canMove = false;
    Ref<CharacterController> m_cc;
    Vector3 m_oldPos, m_newPos;
    float m_stepCooldownTimer = 0.0f;
    std::array<float, kStepRingCapacity> m_recentStepTimes{};
    int m_stepTimeHead = 0;
    int m_stepTimeCount = 0;
    float m_smoothedCadenceSPM = 0.0f;
    float m_totalDistanceMeters = 0.0f;
};

// Drops the vertical component and normalises; a remainder shorter than 0.00001 gives zero.
Vector3 FlatDirection(Vector3 v);

} // namespace jv
