#pragma once
// The headless host's view of the street crowd: the manager's own counts plus checks made from outside each
// frame (crossings started against the light, the closest citizen to the runner's head, citizens inside
// buildings, height off the ground).
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/scene/Object.h"

namespace jv {
class QuestPedestrian;
class PedestrianManager;
namespace city {
struct CityLayout;
}
} // namespace jv

namespace jv::app {

class CrowdReport {
public:
    // Call once per frame after the engine step.
    void Frame();
    nlohmann::json Json() const;
    // The street voices' store: language, phrase categories loaded, pooled citizens per voice type.
    nlohmann::json VoicesJson() const;

private:
    void Bind(PedestrianManager& mgr, const city::CityLayout& layout);
    Ref<PedestrianManager> manager_;
    const city::CityLayout* layout_ = nullptr;
    std::vector<std::vector<int>> buildingsOfBlock_;
    std::vector<int> lightOfNode_;        // governing light per walk node (-1 none), by node position
    std::vector<char> wasCrossing_;       // per pooled citizen
    double lastTime_ = 0.0;
    int onRed_ = 0;
    int insideBuilding_ = 0;
    float closest_ = -1.0f;
    float groundErrorMax_ = 0.0f;
};

} // namespace jv::app
