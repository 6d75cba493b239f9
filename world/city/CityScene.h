#pragma once
// The city scene built in code from a CityLayout:
//   "City"             CityMap (the layout), TrafficSignals; children "Roads", "Sidewalks", "Buildings",
//                      "TrafficLights" (TrafficLight + "P-Collider" trigger), "BillboardAnchors", "PrismBillboards"
//   "PedestrianNodes"  "Node_00000".. with PedestrianNode
//   "CarContainer"     TrafficManager; its direct children are the pooled TrafficCar objects
//   "RunPath"          SplinePath: the closed loop for path mode
//   "CityAmbience"     CityAmbienceMixer
//   "PlayerRig"        the runner (world/rig/PlayerRig.h), at the first start spot
// Registered as the scene "City"; the host picks the seed and size with CityScene::SetParams before loading.
#include <functional>
#include <memory>

#include "platform/scene/Engine.h"
#include "world/city/CityLayout.h"

namespace jv {

// Layer numbers the city names when it is built.
namespace city_layers {
constexpr int Default = 0;
constexpr int Buildings = 11;
constexpr int People = 12;
constexpr int Player = 13;
} // namespace city_layers

// The layout of the loaded city, for components that need the plan (signals, lanes, start spots).
class CityMap final : public Component {
    JV_COMPONENT(CityMap)
public:
    std::shared_ptr<const city::CityLayout> layout;
    static CityMap* Current();
    void Awake() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }
};

class CityScene {
public:
    // Parameters of the next city built (per engine; defaults: the full city, seed 1).
    static void SetParams(const city::CityParams& p);
    static const city::CityParams& params();

    // Builds the whole scene into the current engine and returns the map component.
    static CityMap* Build(const city::CityParams& p);
    // Names the layers the city uses ("Default", "Buildings", "People", "Player").
    static void DefineLayers();

    // Higher layers add their scene components here (the start-spot director, the crowd, the audio...);
    // steps run after the city and the rig exist, in (order, registration) order. Register from static
    // initialisers.
    using BuildStep = std::function<void(CityMap&)>;
    static void AddBuildStep(int order, BuildStep step);
};

} // namespace jv
