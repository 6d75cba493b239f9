#pragma once
// Street traffic. Each car is a direct child of "CarContainer" with a TrafficCar, a non-kinematic Rigidbody
// whose velocity is the car's real motion (the physics world moves it), a 1.8 x 1.4 x 4.4 m box collider,
// four wheels and a brake light. Cars keep to their lane, stop at red and amber lights before the stop line,
// queue behind each other, wait for anything standing in the box ahead of them, and stand still while any
// wheel has brake torque or while their status is WaitingForVehicle (set by whoever wants them to wait);
// they release themselves once that box has stayed clear for a moment.
// TrafficManager (on "CarContainer") keeps a pool of cars, about `activeTarget` of them on the roads around
// the runner, placed and taken back out of the runner's view.
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/Random.h"
#include "world/city/CityLayout.h"

namespace jv {

class Rigidbody;

class CarWheel final : public Component {
    JV_COMPONENT(CarWheel)
public:
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    bool wantsFrameCalls() const override { return false; }
};

enum class TrafficCarStatus : int { Driving = 0, WaitingForVehicle = 1, WaitingAtLight = 2 };

class TrafficCar final : public Component {
    JV_COMPONENT(TrafficCar)
public:
    TrafficCarStatus status = TrafficCarStatus::Driving;
    Ref<GameObject> brakeLight;
    std::vector<Ref<CarWheel>> wheels;

    float cruiseSpeed = 10.0f;   // m/s
    float acceleration = 2.5f;   // m/s^2
    float brakeDecel = 3.5f;     // comfortable stop at lights and behind cars
    float hardDecel = 9.0f;      // when told to stop
    float releaseDelay = 1.5f;   // box ahead clear this long: the car drives on
    static constexpr float kLength = 4.4f;

    // Puts the car on a lane at distance s from the lane's start, at rest or at cruise speed.
    void PlaceOnLane(int lane, float s, bool moving);
    int lane() const { return lane_; }
    // Distance along the lane of the car's centre.
    float LaneDistance() const;
    float speed() const;
    bool held() const; // told to stop (brake torque or status)

    void FixedUpdate() override;

private:
    friend class TrafficManager;
    bool BoxAheadOccupied() const;
    void Release();
    int lane_ = -1;
    float clearFor_ = 0.0f;
    class TrafficManager* manager_ = nullptr;
};

class TrafficManager final : public Component {
    JV_COMPONENT(TrafficManager)
public:
    // Enough cars that a running runner has about six within 70 m: the street's horns and its traffic bed
    // are tuned to that.
    int poolSize = 28;
    int activeTarget = 18;
    float spawnMin = 25.0f, spawnMax = 110.0f; // ring around the runner where cars appear
    float despawnDistance = 130.0f;
    float passInterval = 0.5f;
    // The runner's view: a cone of this half-angle, where only a building hides a car.
    float viewConeHalfAngle = 80.0f;

    const std::vector<Ref<TrafficCar>>& cars() const { return cars_; }
    // The nearest active car ahead on the same lane, and the gap between the two (bumper to bumper).
    TrafficCar* Leader(const TrafficCar& car, float& gap) const;
    // Creates the pool as inactive children (the scene builder calls this once).
    void BuildPool(uint32_t seed);
    // One placement pass around the runner (also run at start).
    void Pass();
    // Whether the runner at `eye` looking along the level `fwd` could see a car at `p`: inside the view cone
    // and not hidden by a building on both sight lines (to its body and to its roof).
    bool VisibleFrom(Vector3 eye, Vector3 fwd, Vector3 p) const;

    void Start() override;
    void Update() override;

private:
    bool FindRunner(Vector3& pos, Vector3& fwd) const;
    std::vector<Ref<TrafficCar>> cars_;
    std::vector<int> nearLanes_; // lanes that pass within spawnMax of the runner (this pass)
    SeededRandom rng_{7};
    float timer_ = 0.0f;
};

} // namespace jv
