#include "world/city/TrafficLight.h"

#include "world/city/CityScene.h"

namespace jv {

JV_REGISTER_COMPONENT(TrafficLight);
JV_REGISTER_COMPONENT(TrafficSignals);

void TrafficSignals::Start() {
    lights_.clear();
    waiting_.clear();
    Apply(Time::timeAsDouble());
}

void TrafficSignals::Update() { Apply(Time::timeAsDouble()); }

void TrafficSignals::Apply(double t) {
    CityMap* map = GetComponent<CityMap>();
    if (!map || !map->layout) return;
    if (lights_.empty()) {
        std::vector<TrafficLight*> found;
        GetComponentsInChildren(found, true);
        lights_.assign(found.begin(), found.end());
    }
    waiting_.resize(lights_.size(), 2);
    for (size_t k = 0; k < lights_.size(); ++k) {
        TrafficLight* l = lights_[k].get();
        if (!l || !l->pedestrianStopObject || l->intersection < 0) continue;
        char wait = map->layout->WalkAt(l->intersection, t) ? 0 : 1;
        if (wait == waiting_[k]) continue; // switch objects only on a change of phase
        waiting_[k] = wait;
        l->pedestrianStopObject->SetActive(wait != 0);
    }
}

} // namespace jv
