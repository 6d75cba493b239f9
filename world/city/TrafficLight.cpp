/*
 * Switches the pedestrian-stop objects at the corners on and off from the city plan's walk times.
 * Apply gathers the lights below this object on its first call that has a layout, then keeps them
 * in a heap ordered by when each must next be looked at, so a frame handles only the lights that
 * are due. Start empties that state; Update passes on the game time.
 */
#include "world/city/TrafficLight.h"

#include <algorithm>
#include <cmath>

#include "world/city/CityScene.h"

namespace jv {

JV_REGISTER_COMPONENT(TrafficLight);
JV_REGISTER_COMPONENT(TrafficSignals);

namespace {
// A light is looked at this long before its computed change, so rounding never lets a change slip by;
// until the change shows it is looked at every frame.
constexpr double kLookEarly = 0.01;
bool LaterFirst(const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first > b.first; }
} // namespace

void TrafficSignals::Start() {
    lights_.clear();
    waiting_.clear();
    due_.clear();
    Apply(Time::timeAsDouble());
}

void TrafficSignals::Update() { Apply(Time::timeAsDouble()); }

void TrafficSignals::Apply(double t) {
    CityMap* map = GetComponent<CityMap>();
    if (!map || !map->layout) return;
    const city::CityLayout& city = *map->layout;
    if (lights_.empty()) {
        std::vector<TrafficLight*> found;
        GetComponentsInChildren(found, true);
        lights_.assign(found.begin(), found.end());
    }
    if (waiting_.size() != lights_.size()) {
        // 2 is neither walk (0) nor wait (1), so a light's first look always sets its object.
        waiting_.assign(lights_.size(), 2);
        due_.clear();
        for (size_t k = 0; k < lights_.size(); ++k) due_.emplace_back(-1.0e300, static_cast<int>(k));
        std::make_heap(due_.begin(), due_.end(), LaterFirst);
    }
    while (!due_.empty() && due_.front().first <= t) {
        std::pop_heap(due_.begin(), due_.end(), LaterFirst);
        const size_t k = static_cast<size_t>(due_.back().second);
        TrafficLight* l = lights_[k].get();
        if (!l || !l->pedestrianStopObject || l->intersection < 0) {
            due_.back().first = t + 1.0; // nothing to switch now; look again later
        } else {
            char wait = city.WalkAt(l->intersection, t) ? 0 : 1;
            if (wait != waiting_[k]) {
                waiting_[k] = wait;
                l->pedestrianStopObject->SetActive(wait != 0);
            }
            double at = t + city.SecondsToWalkChange(l->intersection, t) - kLookEarly;
            // A change 20 s away is looked at after 19.99 s. One 0.005 s away gives a time before
            // t, so the next representable time is used: this loop ends and a later frame looks
            // again.
            due_.back().first = at > t ? at : std::nextafter(t, 1.0e300);
        }
        std::push_heap(due_.begin(), due_.end(), LaterFirst);
    }
}

} // namespace jv
