#pragma once
// Signals. A TrafficLight stands on one block corner; its pedestrian-stop object is active while people on
// that corner must wait. TrafficSignals (on the city root) runs every intersection's cycle from the city
// plan: north-south green, amber, an all-red scramble in which everyone may walk, a clearance, then the
// same for east-west.
#include <utility>
#include <vector>

#include "platform/scene/Engine.h"

namespace jv {

class TrafficLight final : public Component {
    JV_COMPONENT(TrafficLight)
public:
    Ref<GameObject> pedestrianStopObject; // the "P-Collider" trigger box at the pole
    int intersection = -1;                 // in the city plan

    bool wantsFrameCalls() const override { return false; }
};

class TrafficSignals final : public Component {
    JV_COMPONENT(TrafficSignals)
public:
    void Start() override;
    void Update() override;
    // Applies the state of game time t to every stop object (also used at build time).
    void Apply(double t);

private:
    std::vector<Ref<TrafficLight>> lights_;
    std::vector<char> waiting_;
    // (game time of the next look, light) as a min-heap: a light is looked at only near its phase changes.
    std::vector<std::pair<double, int>> due_;
};

} // namespace jv
