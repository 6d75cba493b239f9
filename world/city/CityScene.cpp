/*
 * Turns a generated CityLayout into scene objects and publishes the layout through CityMap, which
 * the cars read while driving. A static initialiser registers the scene "City", whose loader calls
 * Build with the parameters last given to SetParams, so those must be set before the load. Build
 * runs in a fixed order: map, sun, solids, lights, billboard places, walk graph, run loop, player
 * rig, car pool, signals, then the steps added with AddBuildStep, which can rely on the objects
 * made before them.
 */
#include "world/city/CityScene.h"

#include <algorithm>
#include <cstdio>

#include "platform/physics/BoxCollider.h"
#include "platform/path/SplinePath.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/scene/Statics.h"
#include "world/city/CityAmbienceMixer.h"
#include "world/city/PedestrianNode.h"
#include "world/city/TrafficCar.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "world/city/TrafficLight.h"
#include "world/rig/PlayerRig.h"

namespace jv {

JV_REGISTER_COMPONENT(CityMap);

namespace {

EngineStatic<Ref<CityMap>> g_current;
EngineStatic<city::CityParams> g_params;

struct Step {
    int order;
    size_t seq;
    CityScene::BuildStep fn;
};
std::vector<Step>& Steps() {
    // A function-local static is built on first use, so static initialisers in other source files
    // can register steps whatever order the files initialise in.
    static std::vector<Step> s;
    return s;
}

// The default scene of the game.
const bool g_registered = (SceneManager::Register("City", [] { CityScene::Build(CityScene::params()); }), true);

GameObject* Group(const char* name, Transform* parent) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    return go;
}

// A solid box: scaled cube mesh and a box collider that takes the scale.
GameObject* SolidBox(const std::string& name, const city::Box& b, Transform* parent, Material* m, int layer) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    // The layout gives centre and full size, so with a unit cube the scale is the size itself: a
    // 60 x 0.5 x 60 slab gets scale (60, 0.5, 60).
    go->transform()->SetLocalPosition(b.center);
    go->transform()->SetLocalScale(b.size);
    go->SetLayer(layer);
    go->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::SharedMesh(PrimitiveType::Cube));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    go->AddComponent<BoxCollider>();
    return go;
}

Material* Paint(const char* name, Color c) {
    Material* m = Material::Create(Shader::Standard(), name);
    m->SetColor(c);
    return m;
}

} // namespace

CityMap* CityMap::Current() { return g_current.get().get(); }
void CityMap::Awake() {
    // The first map to wake becomes current and a later one does not displace it here; Build
    // replaces it outright instead.
    if (!g_current.get()) g_current = Ref<CityMap>(this);
}
void CityMap::OnDestroy() {
    // Clears the pointer only if it still refers to this map, so tearing down an old city after a
    // new one was built leaves the new one current.
    if (g_current.get().get() == this) g_current = Ref<CityMap>();
}

// Affects the next load of "City"; a city already built keeps reading its own layout, and a direct
// call to Build ignores this value.
void CityScene::SetParams(const city::CityParams& p) { g_params = p; }
const city::CityParams& CityScene::params() { return g_params.get(); }

void CityScene::AddBuildStep(int order, BuildStep step) {
    // The list size before the push serves as the sequence number: 0 for the first step, 1 for the
    // second. Steps stay registered, so a later build runs them again.
    Steps().push_back({order, Steps().size(), std::move(step)});
}

void CityScene::DefineLayers() {
    LayerMask::SetLayerName(city_layers::Default, "Default");
    LayerMask::SetLayerName(city_layers::Buildings, "Buildings");
    LayerMask::SetLayerName(city_layers::People, "People");
    LayerMask::SetLayerName(city_layers::Player, "Player");
}

CityMap* CityScene::Build(const city::CityParams& params) {
    DefineLayers();
    // Cars drive on "Default"; a citizen stepping into one must not be shoved (nor stop it by contact:
    // the driver waits for what stands in its lane on its own).
    Physics::IgnoreLayerCollision(city_layers::Default, city_layers::People);
    auto layout = std::make_shared<const city::CityLayout>(city::GenerateCity(params));
    const city::CityLayout& c = *layout;

    GameObject* root = GameObject::Create("City");
    CityMap* map = root->AddComponent<CityMap>();
    map->layout = layout;
    // Assigned before the other objects are made, so that code asking for CityMap::Current()
    // during the build gets this city, even when an older map is still current.
    g_current = Ref<CityMap>(map);

    // Afternoon sun from the south-west and a sky-coloured ambient.
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetParent(root->transform(), false);
    sun->transform()->SetLocalRotation(Quaternion::Euler(50.0f, 30.0f, 0.0f));
    auto* light = sun->AddComponent<Light>();
    light->SetType(LightType::Directional);
    light->SetColor({1.0f, 0.96f, 0.88f});
    light->SetIntensity(1.0f);
    RenderSettings::SetAmbientLight({0.42f, 0.45f, 0.5f});

    Material* asphalt = Paint("M_Asphalt", {0.18f, 0.18f, 0.2f});
    Material* paving = Paint("M_Paving", {0.62f, 0.6f, 0.57f});
    std::vector<Material*> facades;
    const Color kFacade[] = {{0.78f, 0.7f, 0.6f}, {0.65f, 0.55f, 0.48f}, {0.85f, 0.82f, 0.75f},
                             {0.55f, 0.58f, 0.62f}, {0.72f, 0.5f, 0.4f},  {0.9f, 0.86f, 0.7f}};
    char name[48];
    for (size_t k = 0; k < std::size(kFacade); ++k) {
        std::snprintf(name, sizeof name, "M_Facade_%02zu", k);
        facades.push_back(Paint(name, kFacade[k]));
    }

    Transform* roads = Group("Roads", root->transform())->transform();
    for (const city::Road& r : c.roads) SolidBox(r.name, r.box, roads, asphalt, city_layers::Default);
    Transform* walks = Group("Sidewalks", root->transform())->transform();
    for (const city::Block& b : c.blocks) SolidBox(b.sidewalkName, b.slab, walks, paving, city_layers::Default);
    Transform* blds = Group("Buildings", root->transform())->transform();
    for (size_t k = 0; k < c.buildings.size(); ++k)
        SolidBox(c.buildings[k].name, c.buildings[k].box, blds, facades[k % facades.size()], city_layers::Buildings);

    // Lights: the pole carries the light, the stop box stands at its foot.
    Transform* lights = Group("TrafficLights", root->transform())->transform();
    for (const city::TrafficLightPlace& l : c.lights) {
        std::snprintf(name, sizeof name, "TrafficLight_%03d_%d", l.intersection, l.corner);
        GameObject* pole = Group(name, lights);
        pole->transform()->SetLocalPosition(l.stopPosition);
        auto* tl = pole->AddComponent<TrafficLight>();
        tl->intersection = l.intersection;
        GameObject* stop = Group("P-Collider", pole->transform());
        auto* box = stop->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        // The trigger's centre at 1 m and height of 2 m make it span 0 to 2 m above stopPosition.
        box->SetSize({0.6f, 2.0f, 0.6f});
        box->SetCenter({0.0f, 1.0f, 0.0f});
        tl->pedestrianStopObject = stop;
    }

    // Billboard places on the facades, on "Buildings" as the billboards themselves will be.
    auto places = [&](const char* group, const char* prefix, const std::vector<city::BillboardPlace>& list,
                      const char* component) {
        Transform* g = Group(group, root->transform())->transform();
        for (size_t k = 0; k < list.size(); ++k) {
            std::snprintf(name, sizeof name, "%s_%03zu", prefix, k);
            GameObject* a = Group(name, g);
            a->SetLayer(city_layers::Buildings);
            a->transform()->SetLocalPositionAndRotation(list[k].position, Quaternion::Euler(0.0f, list[k].yaw, 0.0f));
            // The component is looked up by name, so the city does not depend on its type. When it
            // is not registered the placed object is still created, just without the component.
            if (ComponentRegistry::Has(component)) a->AddComponent(component);
        }
    };
    places("BillboardAnchors", "BillboardAnchor", c.billboardAnchors, "BillboardAnchor");
    places("PrismBillboards", "PrismBillboard", c.prismPlaces, "RotatingBillboardScript");

    // The walk graph at the identity transform, one child per node.
    GameObject* nodesRoot = GameObject::Create("PedestrianNodes");
    std::vector<PedestrianNode*> nodes;
    nodes.reserve(c.nodes.size());
    for (size_t k = 0; k < c.nodes.size(); ++k) {
        std::snprintf(name, sizeof name, "Node_%05zu", k);
        GameObject* go = Group(name, nodesRoot->transform());
        go->transform()->SetLocalPositionAndRotation(c.nodes[k].position, Quaternion::Euler(0.0f, c.nodes[k].yaw, 0.0f));
        nodes.push_back(go->AddComponent<PedestrianNode>());
    }
    // Links need a second pass because a node can link to one with a higher index, which has no
    // component until the first loop has finished.
    for (size_t k = 0; k < c.nodes.size(); ++k) {
        for (int l : c.nodes[k].links) nodes[k]->connectedNodes.emplace_back(nodes[static_cast<size_t>(l)]);
        for (int x : c.nodes[k].crossings) nodes[k]->crossingNodes.emplace_back(nodes[static_cast<size_t>(x)]);
    }

    // The loop that path mode runs along.
    GameObject* path = GameObject::Create("RunPath");
    path->AddComponent<SplinePath>()->SetKnots(c.runLoop, true);

    GameObject* ambience = GameObject::Create("CityAmbience");
    ambience->AddComponent<CityAmbienceMixer>();

    // The runner on the first start spot; the start-spot director may move it.
    const city::StartSpot& spot = c.startSpots.front();
    BuildPlayerRig(spot.position, spot.rotationY, city_layers::Player);

    GameObject* cars = GameObject::Create("CarContainer");
    auto* traffic = cars->AddComponent<TrafficManager>();
    // Unsigned arithmetic wraps modulo 2^32, so large seeds are fine: seed 1 gives 2246822530 and
    // seed 2 gives 198677753. The same city seed yields the same pool seed.
    traffic->BuildPool(params.seed * 2246822519u + 11u);

    // Last, so that it finds every light at its start.
    root->AddComponent<TrafficSignals>()->Apply(0.0);

    // Works on a copy, so the shared list keeps registration order and a step that registers
    // another while running cannot disturb this loop; the new one waits for the next build.
    auto steps = Steps();
    // Lower order runs first, ties by registration: steps added as A(10), B(5), C(10) run as B, A,
    // C.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    for (auto& s : steps) s.fn(*map);
    return map;
}

} // namespace jv
