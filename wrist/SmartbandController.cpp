/*
 * Drives the watch face's texts for clock, steps and pulse, and holds small components that feed
 * or view it. The face runs on routines that OnEnable starts and OnDisable stops, while the
 * counters are changed through the Add and Reset methods, which write the text at once. The step
 * counter and the pulse zone reach the face through those methods. The older steps text at the end
 * is separate and polls the locomotion's total instead.
 */
#include "wrist/SmartbandController.h"

#include <algorithm>

#include "core/GaitLocomotion.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/time/Clock.h"
#include "world/rig/BandModel.h"

namespace jv {

JV_REGISTER_COMPONENT(smartband_controller);
JV_REGISTER_COMPONENT(steps_calculator);
JV_REGISTER_COMPONENT(test_pulse_zone);
JV_REGISTER_COMPONENT(test_player_moove);
JV_REGISTER_COMPONENT(simple_mouse_rotation);
JV_REGISTER_COMPONENT(SmartbandStepsSync_Optimized);

namespace {
constexpr const char* kUnassigned = "ERROR_1: Some field/s are not assigned";
}

// ================================================================ face controller

bool smartband_controller::FieldsAssigned() const {
    return minute_text && hour_text && date_text && steps_text && pulse_text;
}

// Each enable sets the pulse back to its default but keeps the step count. All five texts must be
// set before this runs, since with one missing no routine starts until the next enable.
void smartband_controller::OnEnable() {
    if (!FieldsAssigned()) {
        Log::Error(kUnassigned);
        return;
    }
    pulse_counter = pulse_default;
    if (pulse_degrading) StartRoutine(PulseDegrade());
    WriteSteps();
    WritePulse();
    StartRoutine(ClockLoop());
    if (time_type == TIME_TYPE::CUSTOM) StartRoutine(CustomClockLoop());
}

// Switched off (as the watch does when it builds its own screen), the face stops.
void smartband_controller::OnDisable() { StopAllRoutines(); }

void smartband_controller::WriteSteps() {
    // Five digits with leading zeros: 42 steps read 00042, and the highest count, 65535, just
    // fits.
    if (Text* t = steps_text.get()) t->SetText(Format("{0:D5}", static_cast<int>(steps_counter)));
}

void smartband_controller::WritePulse() {
    if (Text* t = pulse_text.get()) t->SetText(Format("{0:D3}", static_cast<int>(pulse_counter)));
}

void smartband_controller::WriteClock(int minute, int hour, int day, int month, int year) {
    if (Text* t = minute_text.get()) t->SetText(Format("{0:00}", minute));
    if (Text* t = hour_text.get()) t->SetText(Format("{0:00}", hour));
    if (Text* t = date_text.get()) t->SetText(Format("{0:00}.{1:00}.{2:00}", day, month, year));
}

void smartband_controller::Add_Step() {
    // The count stops at the top, where one more step would wrap the 16-bit value to 0.
    if (steps_counter < kMaxSteps) ++steps_counter;
    WriteSteps();
}

void smartband_controller::Add_Pulse(int amount) {
    const int sum = static_cast<int>(pulse_counter) + amount;
    // A sum outside 0 to 150 is dropped whole, not clamped: at 145, adding 10 leaves 145. The sum
    // is made in int so that a negative amount cannot wrap.
    if (sum <= kMaxPulse && sum >= 0) pulse_counter = static_cast<uint16_t>(sum);
    WritePulse();
}

void smartband_controller::Reset_Steps() {
    steps_counter = 0;
    WriteSteps();
}

void smartband_controller::Reset_Pulse() {
    pulse_counter = pulse_default;
    WritePulse();
}

void smartband_controller::Set_Custom_Time(int hours, int minutes, int day, int month, int year) {
    // The arguments come hours first, but the array holds minutes first, as AdvanceCustomClock
    // reads it.
    custom_time = {minutes, hours};
    custom_date = {day, month, year};
}

void smartband_controller::AdvanceCustomClock() {
    int& minute = custom_time[0];
    int& hour = custom_time[1];
    int& day = custom_date[0];
    int& month = custom_date[1];
    int& year = custom_date[2];
    // Each carry feeds the next test, so the order from minute to year matters: 23:59 on 30.12.99
    // becomes 00:00 on 01.01.00 in one call.
    if (++minute >= 60) {
        minute = 0;
        ++hour;
    }
    if (hour >= 24) {
        hour = 0;
        ++day;
    }
    if (day > 30) {
        day = 1;
        ++month;
    }
    if (month > 12) {
        month = 1;
        ++year;
    }
    if (year > 99) year = 0;
    // A date never set reads as the first day of the first month.
    day = std::max(day, 1);
    month = std::max(month, 1);
}

Routine smartband_controller::PulseDegrade() {
    while (true) {
        co_await WaitForSecondsRealtime(pulse_deg_speed);
        // The default is the floor, so the decay ends there: at 52 with an amount of 5 the result
        // is 50, not 47. std::clamp needs pulse_default to be no higher than kMaxPulse.
        const int next = std::clamp(static_cast<int>(pulse_counter) - static_cast<int>(pulse_deg_amnt),
                                    static_cast<int>(pulse_default), static_cast<int>(kMaxPulse));
        pulse_counter = static_cast<uint16_t>(next);
        WritePulse();
    }
}

Routine smartband_controller::ClockLoop() {
    while (true) {
        // The time type is read on every pass, so a change between local and UTC shows at the next
        // one. For CUSTOM this loop writes nothing; the loop that does is started only in
        // OnEnable, so a switch to CUSTOM needs a new enable.
        if (time_type != TIME_TYPE::CUSTOM) {
            const DateTime now = time_type == TIME_TYPE::UTC ? Clock::UtcNow() : Clock::Now();
            WriteClock(now.minute, now.hour, now.day, now.month, now.year % 100);
        }
        co_await WaitForSecondsRealtime(time_update_interval);
    }
}

Routine smartband_controller::CustomClockLoop() {
    while (true) {
        // The clock advances before it is written, so a custom time of 10:00 first shows as 10:01.
        // With an interval of 1 and a multiplier of 4, a simulated minute passes every 0.25 s.
        AdvanceCustomClock();
        WriteClock(custom_time[0], custom_time[1], custom_date[0], custom_date[1], custom_date[2]);
        // A multiplier of 0 would stop the clock for good; it runs at 1.
        co_await WaitForSeconds(time_update_interval / static_cast<float>(std::max<uint8_t>(custom_time_multiplier, 1)));
    }
}

smartband_controller* AddFaceController(GameObject* band, smartband_controller::TIME_TYPE time) {
    const BandFace face = FindBandFace(band);
    if (!face.complete()) return nullptr;
    // Added to an active object it would be enabled at once, before its texts are set, and find them missing.
    const bool active = band->activeSelf();
    band->SetActive(false);
    auto* c = band->AddComponent<smartband_controller>();
    c->time_type = time;
    c->minute_text = Ref<Text>(face.minute);
    c->hour_text = Ref<Text>(face.hour);
    c->date_text = Ref<Text>(face.date);
    c->steps_text = Ref<Text>(face.steps);
    c->pulse_text = Ref<Text>(face.pulse);
    // If the band was active, this enables the controller with its texts and time type in place; a
    // band that was inactive stays so, and its controller waits.
    band->SetActive(active);
    return c;
}

// ================================================================ steps from movement

void steps_calculator::Start() {
    if (!sb_controller) {
        Log::Error(kUnassigned);
        return;
    }
    // The marker is not made a child of this object, so it stays where the last step was counted
    // while the object moves away.
    GameObject* marker = GameObject::Create("old_step");
    marker->transform()->SetPosition(transform()->position());
    old_step_ = Ref<Transform>(marker->transform());
    StartRoutine(Watch());
}

void steps_calculator::OnDestroy() {
    // Not being a child, the marker would outlive this object if it were not destroyed here.
    if (Transform* m = old_step_.get()) Object::Destroy(m->gameObject());
}

Routine steps_calculator::Watch() {
    while (true) {
        co_await WaitForSecondsRealtime(0.1f);
        Transform* m = old_step_.get();
        smartband_controller* c = sb_controller.get();
        // The wait stands at the top of the loop, so skipping a pass still waits 0.1 s and cannot
        // spin.
        if (!m || !c) continue;
        // At most one step is counted per check: with a length of 0.3, a move of 0.9 between two
        // checks adds one step, and the marker jumps to the new position.
        if (Vector3::Distance(transform()->position(), m->position()) >= step_length) {
            c->Add_Step();
            m->SetPosition(transform()->position());
        }
    }
}

// ================================================================ pulse zone

void test_pulse_zone::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Player")) return;
    // A player may bring several colliders, so entries are counted and the controller is let go
    // only when the last one has left.
    ++inside_;
    if (auto* c = other->gameObject()->GetComponentInChildren<smartband_controller>(true)) controller_ = Ref<smartband_controller>(c);
}

void test_pulse_zone::OnTriggerExit(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Player")) return;
    inside_ = std::max(inside_ - 1, 0);
    if (inside_ == 0) controller_ = {};
}

// Contacts come on enter and exit only: the pulse climbs in each physics step between the two.
void test_pulse_zone::FixedUpdate() {
    smartband_controller* c = controller_.get();
    if (inside_ > 0 && c && c->pulse_counter < smartband_controller::kMaxPulse) c->Add_Pulse(1);
}

// ================================================================ viewing helpers

void test_player_moove::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    transform()->Translate(Vector3(Input::GetAxis("Horizontal") * speed * dt, 0.0f, Input::GetAxis("Vertical") * speed * dt),
                           Space::Self);
}

void simple_mouse_rotation::Start() { start_ = transform()->localRotation(); }

void simple_mouse_rotation::Update() {
    if (Input::GetMouseButton(MouseButton::Right)) {
        // One unit of mouse movement is ten pixels, as a desktop pointer axis reads them.
        const Vector2 d = Input::mouseDelta() * 0.1f;
        // The range is the whole span, so 70 allows -35 to 35 degrees around the start. Sideways
        // movement turns about y, and vertical movement about x with its sign reversed.
        targetY_ = Mathf::Clamp(targetY_ + d.x * rotationSpeed, -rotationRange.y * 0.5f, rotationRange.y * 0.5f);
        targetX_ = Mathf::Clamp(targetX_ - d.y * rotationSpeed, -rotationRange.x * 0.5f, rotationRange.x * 0.5f);
    }
    const float dt = Time::deltaTime();
    // This runs with the button up too, so the object eases on to the last target after release.
    // The velocities vx_ and vy_ must be kept between frames for that.
    x_ = Mathf::SmoothDamp(x_, targetX_, vx_, dampingTime, Mathf::Infinity, dt);
    y_ = Mathf::SmoothDamp(y_, targetY_, vy_, dampingTime, Mathf::Infinity, dt);
    // Built from the start rotation each frame, so the turns do not add up.
    transform()->SetLocalRotation(start_ * Quaternion::Euler(x_, y_, 0.0f));
}

// ================================================================ older steps text

void SmartbandStepsSync_Optimized::Start() {
    if (!gaitLocomotion || !stepCounterText) {
        Log::Error("[SMARTBAND OPT] GaitLocomotion o Text mancanti!");
        SetEnabled(false);
        return;
    }
    // This also sets lastStepCount, so the first pass of Sync writes only if the total has changed
    // since.
    Write(gaitLocomotion->m_totalSteps);
    StartRoutine(Sync());
    Log::Info(Format("[SMARTBAND OPT] Steps sync ottimizzato attivato - Update ogni {0}s", updateInterval));
}

void SmartbandStepsSync_Optimized::Write(int steps) {
    lastStepCount = steps;
    if (Text* t = stepCounterText.get()) t->SetText(Format("{0}", steps));
}

void SmartbandStepsSync_Optimized::ForceUpdate() {
    if (GaitLocomotion* g = gaitLocomotion.get()) Write(g->m_totalSteps);
}

Routine SmartbandStepsSync_Optimized::Sync() {
    while (true) {
        co_await WaitForSeconds(updateInterval);
        GaitLocomotion* g = gaitLocomotion.get();
        if (!g) continue;
        // With caching off, the text is rewritten at every interval even when the total is the
        // same.
        if (!enableCaching || g->m_totalSteps != lastStepCount) Write(g->m_totalSteps);
    }
}

} // namespace jv
