#pragma once
// The band model's own watch-face scripts: the face controller (clock, steps, pulse), a step counter driven
// by movement, a pulse test zone, a test mover, a mouse rotator for viewing the model, and the older steps
// text updater. The game's watch replaces them: the watch boot takes the object that carries a controller,
// and the watch display switches every controller off once it builds its own screen.
#include <array>
#include <cstdint>

#include "platform/math/Quaternion.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"

namespace jv {

class GaitLocomotion;
class GameObject;

class smartband_controller : public Component {
    JV_COMPONENT(smartband_controller)
public:
    enum class TIME_TYPE : int { CURRENT = 0, UTC = 1, CUSTOM = 2 };

    TIME_TYPE time_type = TIME_TYPE::CURRENT;
    float time_update_interval = 1.0f;
    uint8_t custom_time_multiplier = 1;
    bool pulse_degrading = true;
    float pulse_deg_speed = 1.0f;
    uint8_t pulse_deg_amnt = 1;
    uint16_t pulse_default = 50;
    uint16_t pulse_counter = 0;
    uint16_t steps_counter = 0;
    Ref<Text> minute_text, hour_text, date_text, steps_text, pulse_text;
    std::array<int, 2> custom_time{0, 0};    // minutes, hours
    std::array<int, 3> custom_date{0, 0, 0}; // day, month, two-digit year

    static constexpr uint16_t kMaxPulse = 150;
    static constexpr uint16_t kMaxSteps = 65535;

    void Add_Step();
    void Add_Pulse(int amount);
    void Reset_Steps();
    void Reset_Pulse();
    // Takes effect at the next enable.
    void Set_Pulse_Degrad_Status(bool on) { pulse_degrading = on; }
    void Set_Custom_Time(int hours, int minutes, int day, int month, int year);
    // One minute of the simulated clock (the calendar of 30-day months and two-digit years).
    void AdvanceCustomClock();

    void OnEnable() override;
    void OnDisable() override;
    bool wantsFrameCalls() const override { return false; }

private:
    bool FieldsAssigned() const;
    void WriteSteps();
    void WritePulse();
    void WriteClock(int minute, int hour, int day, int month, int year);
    Routine PulseDegrade();
    Routine ClockLoop();
    Routine CustomClockLoop();
};

// Gives a band model (world/rig/BandModel.h) a face controller wired to the face's five texts, the controller
// enabled once its texts are in place. Null when the model has no complete face.
smartband_controller* AddFaceController(GameObject* band,
                                        smartband_controller::TIME_TYPE time = smartband_controller::TIME_TYPE::CURRENT);

// Counts a step each time its object has moved a step length from where the last one was counted.
class steps_calculator : public Component {
    JV_COMPONENT(steps_calculator)
public:
    Ref<smartband_controller> sb_controller;
    float step_length = 0.3f;
    void Start() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }
    Transform* marker() const { return old_step_.get(); }

private:
    Routine Watch();
    Ref<Transform> old_step_;
};

// A trigger zone that raises the pulse of a "Player" band while it stays inside.
class test_pulse_zone : public Component {
    JV_COMPONENT(test_pulse_zone)
public:
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void FixedUpdate() override;
    smartband_controller* controller() const { return controller_.get(); }

private:
    Ref<smartband_controller> controller_;
    int inside_ = 0;
};

// Moves its object on its own x and z axes by the horizontal and vertical input axes.
class test_player_moove : public Component {
    JV_COMPONENT(test_player_moove)
public:
    float speed = 1.0f;
    void FixedUpdate() override;
};

// Turns its object from its start rotation after the mouse while the right button is held.
class simple_mouse_rotation : public Component {
    JV_COMPONENT(simple_mouse_rotation)
public:
    float rotationSpeed = 10.0f;
    Vector2 rotationRange{70.0f, 70.0f};
    float dampingTime = 0.05f;
    void Start() override;
    void Update() override;

private:
    Quaternion start_ = Quaternion::identity();
    float targetX_ = 0.0f, targetY_ = 0.0f, x_ = 0.0f, y_ = 0.0f, vx_ = 0.0f, vy_ = 0.0f;
};

// Writes the runner's total steps into a text, at once and then on change.
class SmartbandStepsSync_Optimized : public Component {
    JV_COMPONENT(SmartbandStepsSync_Optimized)
public:
    Ref<GaitLocomotion> gaitLocomotion;
    Ref<Text> stepCounterText;
    float updateInterval = 0.5f;
    bool enableCaching = true;
    int lastStepCount = -1;
    void Start() override;
    void ForceUpdate();
    bool wantsFrameCalls() const override { return false; }

private:
    void Write(int steps);
    Routine Sync();
};

} // namespace jv
