/*
 * Turns the head's height changes into steps, a cadence, a speed and finally capsule movement.
 * FixedUpdate detects steps, stamps them into a ring of times and eases the speed; with smooth
 * movement it leaves the direction in m_moveDir for Update to move along each frame, otherwise it
 * moves the capsule itself. Both cadence readers walk that ring backwards from m_stepTimeHead. No
 * step is counted until the routine started in Awake sets canMove. Under Path alignment the speed
 * is still worked out here, but no direction is chosen.
 */
#include "core/GaitLocomotion.h"

#include <cmath>

#include "core/RunEstimator.h"
#include "core/SplinePathRunner.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace jv {

JV_REGISTER_COMPONENT(GaitLocomotion);

Vector3 FlatDirection(Vector3 v) {
    v.y = 0.0f;
    const float len = v.magnitude();
    if (len < 0.00001f) return Vector3::zero();
    return v / len;
}

// Takes the larger of metres commanded and steps times step length, so steps count as distance
// even when no metres were added here: 120 steps at 1 m read at least 120.
float GaitLocomotion::GetDistance() const {
    return Mathf::Max(m_totalDistanceMeters, m_stepDistance * static_cast<float>(m_totalSteps));
}

// Zeroing the count is enough to empty the ring, because both cadence readers go back no further
// than m_stepTimeCount entries; the head index may stay where it is.
void GaitLocomotion::ResetSteps() {
    m_totalSteps = 0;
    m_smoothedCadenceSPM = 0.0f;
    m_totalDistanceMeters = 0.0f;
    m_stepTimeCount = 0;
}

void GaitLocomotion::Awake() {
    m_cc = GetComponent<CharacterController>();
    if (!m_camera) {
        if (Camera* main = Camera::main()) m_camera = main->transform();
    }
    StartRoutine(GetMovingCO());
    // Widens only: a capsule already at or above the minimum keeps its radius.
    if (m_cc && m_cc->radius() < m_minCapsuleRadius) m_cc->SetRadius(m_minCapsuleRadius);
    if (m_camera) {
        // A far near plane clips the runner's own hands and the watch.
        if (Camera* cam = m_camera->gameObject()->GetComponent<Camera>(); cam && cam->nearClipPlane() > 0.05f)
            cam->SetNearClipPlane(0.05f);
    }
    // Overrides the configured alignment when a path runner sits on the same object.
    if (GetComponent<SplinePathRunner>()) m_gaitAlignment = GaitAlignment::Path;
}

Routine GaitLocomotion::GetMovingCO() {
    // The first moments after spawning carry tracking jumps that would read as steps.
    co_await WaitForSeconds(1.5f);
    if (m_camera) {
        // Seeded before canMove is set, so the first fixed step measures from here and not from a
        // stale height that could read as a rise.
        m_oldPos = m_camera->localPosition();
        m_newPos = m_oldPos;
    }
    canMove = true;
}

// Averages up to the four latest intervals between steps. Steps at 10.0, 10.4 and 10.8 s give n =
// 2, a mean of 0.4 s and 150 steps/min.
float GaitLocomotion::InstantCadence(float now) const {
    if (m_stepTimeCount < 2) return 0.0f;
    // The head is the next slot to write, so the newest entry is one behind it; adding the
    // capacity keeps the index from going negative (head 0 gives 31).
    const int newestIdx = (m_stepTimeHead - 1 + kStepRingCapacity) % kStepRingCapacity;
    const float newest = m_recentStepTimes[newestIdx];
    // Silence this long means standing. It also means intervals above 0.75 s, under 80 steps/min,
    // drop to zero before the next step arrives.
    if (now - newest > 0.75f) return 0.0f;
    const int n = Mathf::Min(m_stepTimeCount - 1, 4);
    const int oldIdx = (newestIdx - n + kStepRingCapacity) % kStepRingCapacity;
    const float mean = (newest - m_recentStepTimes[oldIdx]) / static_cast<float>(n);
    if (mean <= 0.0001f) return 0.0f;
    return Mathf::Min(60.0f / mean, kMaxCadence);
}

// Counts the steps of the last 6 s and multiplies by 10 for a minute: 15 steps aim at 150. The
// value closes 3 * dt of the gap per call, 6% at 0.02 s, and the clamp stops a long dt from
// overshooting.
void GaitLocomotion::UpdateSmoothedCadence(float now, float dt) {
    int k = 0;
    int idx = m_stepTimeHead;
    for (int i = 0; i < m_stepTimeCount; ++i) {
        idx = (idx - 1 + kStepRingCapacity) % kStepRingCapacity;
        if (now - m_recentStepTimes[idx] <= 6.0f) ++k;
    }
    const float target = static_cast<float>(k) * 10.0f;
    m_smoothedCadenceSPM += (target - m_smoothedCadenceSPM) * Mathf::Clamp(3.0f * dt, 0.0f, 1.0f);
}

void GaitLocomotion::UpdateSpeedCadence(float now, float dt) {
    GaitControls& g = m_gaitControls;
    const float cadence = InstantCadence(now);
    // The first call fixes the base, floored to keep the division below valid. Later changes of
    // m_speed then scale the run: a base of 2 and a setting of 3 give 1.5 times the speed.
    if (m_baseSpeed <= 0.0f) m_baseSpeed = Mathf::Max(g.m_speed, 0.01f);
    // Zero cadence bypasses the curve so the target is exactly 0. Otherwise km/h become m/s: 9
    // km/h is 2.5 m/s, or 4 m/s at ratio 1 and scale 1.6.
    const float target = cadence == 0.0f ? 0.0f
                                         : (g.m_speed / m_baseSpeed) * (RunEstimator::KmhFromCadence(cadence) / 3.6f) *
                                               m_worldSpeedScale;
    const float rate = target > g.m_actualSpeed ? m_acceleration : m_deceleration;
    g.m_actualSpeed = Mathf::MoveTowards(g.m_actualSpeed, target, rate * dt);
}

// Drives the speed from m_previousDelta, the averaged head movement per fixed step: 0.004 m * 2 *
// 250 aims at 2. The easing fractions apply per call, not per second, so their pace depends on the
// fixed step length.
void GaitLocomotion::UpdateSpeedLegacy() {
    GaitControls& g = m_gaitControls;
    const float gain = m_moving ? m_previousDelta * g.m_speed * g.m_runSpeedMultiplier : 0.0f;
    if (m_isMovingHMD) g.m_actualSpeed += (gain - g.m_actualSpeed) * 0.05f;
    else g.m_actualSpeed += (gain * 4.0f - g.m_actualSpeed) * 0.01f;
}

// Returns a flat unit vector, or zero when there is no usable direction. Reads m_camera unchecked,
// so the caller must test it first.
Vector3 GaitLocomotion::RunDirection(float dt) {
    const Vector3 rig = FlatDirection(transform()->forward());
    Vector3 view = FlatDirection(m_camera->forward());
    // A flattened view has length 1 or 0. Looking straight up or down gives 0, which leaves the
    // stored heading untouched and returns no direction.
    if (m_realisticRun && m_gaitAlignment == GaitAlignment::Camera && view.sqrMagnitude() > 0.5f) {
        if (m_runHeading.sqrMagnitude() < 0.5f) m_runHeading = view;
        const float angle = Vector3::Angle(view, m_runHeading);
        // Time constant of the turn: a 0.02 s step closes about 6.5% of the angle at 0.3, but only
        // about 0.7% at 3.0.
        float tau = 0.3f;
        if (angle > 20.0f) {
            // A look aside shorter than the glance time barely moves the heading.
            m_glanceTimer += dt;
            if (m_glanceTimer < m_glanceIgnoreTime) tau = 3.0f;
        } else {
            // Back within 20 degrees, so the next glance gets its full ignore time.
            m_glanceTimer = 0.0f;
        }
        // Turned about the vertical only: a spherical turn toward a view exactly behind picks its axis at
        // random and can tip the heading toward the ground.
        const float turn = Vector3::SignedAngle(m_runHeading, view, Vector3::up()) * (1.0f - std::exp(-dt / tau));
        m_runHeading = FlatDirection(Quaternion::AngleAxis(turn, Vector3::up()) * m_runHeading);
        view = m_runHeading;
    }
    switch (m_gaitAlignment) {
    case GaitAlignment::Forward: return rig;
    case GaitAlignment::Direction: {
        if (m_directionsToFollow.empty()) return view;
        Vector3 sum;
        int present = 0;
        for (const Ref<Transform>& t : m_directionsToFollow) {
            // Vanished targets are skipped and left out of the average; if none remain, the view
            // decides.
            if (!t) continue;
            sum += t->forward();
            ++present;
        }
        if (present == 0) return view;
        return FlatDirection(sum / static_cast<float>(present));
    }
    default: return view;
    }
}

// Switched off (a menu is up) the runner stands; switched on again, head motion made meanwhile is no step.
void GaitLocomotion::OnDisable() {
    m_moving = false;
    m_tookStep = false;
}

void GaitLocomotion::OnEnable() {
    if (m_camera) m_oldPos = m_newPos = m_camera->localPosition();
}

// Order matters: the stop timer reads the m_Stopped left by the previous step, detection then
// updates the flags and the ring, and the speed is worked out from those fresh values.
void GaitLocomotion::FixedUpdate() {
    if (!canMove) return;
    const float dt = Time::deltaTime();
    const float now = Time::time();
    GaitControls& g = m_gaitControls;

    // A pending step lapses (it stays counted) when no fall comes within its window.
    if (m_stepCooldownTimer > 0.0f) {
        m_stepCooldownTimer -= dt;
        if (m_stepCooldownTimer <= 0.0f) m_tookStep = false;
    }
    if (m_Stopped) {
        // Capped just past the limit, so the counter can exceed m_stoppingTime without growing on:
        // 0.5 s tops out at 0.6.
        m_stoppingCounter = Mathf::Clamp(m_stoppingCounter + dt, 0.0f, g.m_stoppingTime + 0.1f);
        if (m_stoppingCounter > g.m_stoppingTime) m_moving = false;
    } else {
        m_stoppingCounter = 0.0f;
    }
    // Assumed each step; a confirmed fall below clears it, which resets the counter on the next
    // step.
    m_Stopped = true;

    float change = 0.0f;
    if (m_camera) {
        m_newPos = m_camera->localPosition();
        change = m_newPos.y - m_oldPos.y;
        m_oldPos = m_newPos;
    }

    if (change > g.m_upThreshold && !m_tookStep) {
        // While m_tookStep is set, a rise spread over several fixed steps counts once; a fall or
        // the end of these 0.2 s frees the next count.
        m_stepCooldownTimer = 0.2f;
        m_tookStep = true;
        ++m_totalSteps;
        m_recentStepTimes[m_stepTimeHead] = now;
        m_stepTimeHead = (m_stepTimeHead + 1) % kStepRingCapacity;
        if (m_stepTimeCount < kStepRingCapacity) ++m_stepTimeCount;
    } else if (change < -g.m_downThreshold && m_tookStep) {
        // A fall with no pending rise is ignored, so merely crouching does not start movement.
        m_tookStep = false;
        m_moving = true;
        m_Stopped = false;
    }

    if (m_camera && m_cc) {
        m_previousDelta += (std::fabs(change) - m_previousDelta) * 0.05f;
        if (m_realisticRun) UpdateSpeedCadence(now, dt);
        else UpdateSpeedLegacy();
        if (m_gaitAlignment != GaitAlignment::Path) {
            const Vector3 dir = RunDirection(dt);
            if (m_smoothMovement) {
                m_moveDir = dir.sqrMagnitude() > 0.001f ? dir : Vector3::zero();
            } else if (dir.sqrMagnitude() > 0.001f) {
                const Vector3 step = dir * g.m_actualSpeed * dt;
                m_cc->Move(step);
                m_totalDistanceMeters += step.magnitude();
            }
        }
        // Gravity serves as a constant fall speed that does not build up. With smooth movement
        // Update applies it, so it must not be added here too.
        if (!m_smoothMovement) m_cc->Move(Physics::gravity() * dt);
    }
    UpdateSmoothedCadence(now, dt);
}

void GaitLocomotion::Update() {
    const float dt = Time::deltaTime();
    if (m_capsuleFollowsHead && m_cc && m_camera) {
        // The capsule centre is local to the rig, so the head is brought into that space; the
        // height of the centre is kept.
        const Vector3 head = transform()->InverseTransformPoint(m_camera->position());
        Vector3 c = m_cc->center();
        // Half a centimetre of slack avoids rewriting the centre for tiny sways.
        if (std::fabs(c.x - head.x) > 0.005f || std::fabs(c.z - head.z) > 0.005f) {
            c.x = head.x;
            c.z = head.z;
            m_cc->SetCenter(c);
        }
        // Gives the controller a move in the frames where the block below makes none.
        if (!m_smoothMovement || !canMove) m_cc->Move(Vector3::zero());
    }
    if (m_smoothMovement && canMove && m_cc) {
        Vector3 d = Physics::gravity() * dt;
        const float speed = m_gaitControls.m_actualSpeed;
        // Without a head the speed stays as it was, but nothing steers it: the rig stops.
        if (m_camera && m_moveDir.sqrMagnitude() > 0.001f && speed > 0.0f) {
            d += m_moveDir * speed * dt;
            // The commanded length counts even where a wall stops the capsule.
            m_totalDistanceMeters += speed * dt;
        }
        m_cc->Move(d);
    }
}

} // namespace jv
