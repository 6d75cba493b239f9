// "CityLifeTest": a small desktop scene that puts the city-life models before the camera: a pooled billboard
// and a prism board on a wall, a pigeon, and the five aircraft in a row, each in a livery.
#include "city/AdPosters.h"
#include "city/BillboardAdManager.h"
#include "city/BillboardModel.h"
#include "city/BillboardPool.h"
#include "city/BirdModel.h"
#include "city/CloudLayer.h"
#include "city/PrismBillboard.h"
#include "city/SkyTrafficDirector.h"
#include "platform/physics/LayerMask.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSettings.h"

namespace jv {
namespace {

// Builds everything in one pass. Where a component needs settings or a builder function before it
// starts, its object is made inactive, filled in and only then switched on.
void BuildCityLifeTestScene() {
    LayerMask::SetLayerName(11, "Buildings");
    GameObject* head = GameObject::Create("CenterEyeAnchor");
    head->SetTag("MainCamera");
    head->transform()->SetPosition({0.0f, 1.7f, 0.0f});
    head->transform()->SetRotation(Quaternion::Euler(-12.0f, 0.0f, 0.0f));
    // The far plane must lie beyond the cloud dome, which is 250 m up and 750 m in radius at the
    // manager's default settings.
    head->AddComponent<Camera>()->SetFarClipPlane(1500.0f);
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(50.0f, 30.0f, 0.0f));
    sun->AddComponent<Light>()->SetType(LightType::Directional);
    RenderSettings::SetAmbientLight({0.42f, 0.45f, 0.5f, 1.0f});

    // A wall 14.3 m ahead carrying the two boards, facing the camera.
    GameObject* wall = Primitives::Create(PrimitiveType::Cube, false);
    wall->SetName("Wall");
    // Half the depth of 0.6 m puts the front face at z = 14.3, so the board objects at z = 14
    // stand 0.3 m before it. Half the height of 8 m puts its foot at y = 0.
    wall->transform()->SetPosition({0.0f, 4.0f, 14.6f});
    wall->transform()->SetLocalScale({30.0f, 8.0f, 0.6f});
    std::vector<Texture2D*> posters = billboard::DrawDefaultPosters();
    GameObject* adsGo = GameObject::Create("BillboardAds");
    adsGo->SetActive(false);
    auto* ads = adsGo->AddComponent<billboard::BillboardAdManager>();
    for (Texture2D* p : posters) ads->defaultAds.emplace_back(p);
    adsGo->SetActive(true);
    GameObject* anchor = GameObject::Create("BillboardAnchor_000");
    // The half turn points the board back along z towards the camera at the origin.
    anchor->transform()->SetPositionAndRotation({-5.0f, -1.2f, 14.0f}, Quaternion::Euler(0.0f, 180.0f, 0.0f));
    anchor->AddComponent<billboard::BillboardAnchor>()->adIndex = 0;
    GameObject* poolGo = GameObject::Create("BillboardPool");
    poolGo->SetActive(false);
    poolGo->AddComponent<billboard::BillboardPoolManager>()->billboardPrefab = billboard::BuildPooledBillboard;
    poolGo->SetActive(true);
    GameObject* prism = GameObject::Create("PrismBillboard_000");
    prism->transform()->SetPositionAndRotation({5.5f, 3.0f, 14.0f}, Quaternion::Euler(0.0f, 180.0f, 0.0f));
    // Uses the fourth to sixth posters, so the list must hold at least six.
    billboard::BuildPrismBoard(prism, posters[3], posters[4], posters[5]);

    GameObject* bird = birds::BuildPigeon();
    bird->transform()->SetPositionAndRotation({0.0f, 2.4f, 6.0f}, Quaternion::Euler(0.0f, 120.0f, 0.0f));

    GameObject* c = GameObject::Create("Clouds");
    c->SetActive(false);
    c->AddComponent<clouds::QuestCloudManager>()->cloudPrefab = clouds::BuildCloudLayer;
    c->SetActive(true);

    // The fleet in a row high ahead, each shown in a livery (the last one stays the director's flight,
    // held still).
    auto* sky = GameObject::Create("SkyTraffic")->AddComponent<sky::SkyTrafficDirector>();
    // A delay of a billion seconds keeps the director from launching a flight of its own into the
    // row.
    sky->firstSpawnDelay = 1e9f;
    using VT = sky::SkyTrafficDirector::VehicleType;
    const VT kinds[] = {VT::HotAirBalloon, VT::CommercialAirliner, VT::AdvertisingBlimp, VT::CityHelicopter, VT::PatrolDrone};
    for (int k = 0; k < 5; ++k) {
        sky->SpawnVehicleType(kinds[k]);
        // Read straight after each spawn, because the next spawn makes another vehicle the active
        // one.
        auto* v = sky->activeVehicle();
        v->speed = 0.0f;
        // Equal ends and zero speed leave no path to fly. The row runs through x = -130, -65, 0,
        // 65 and 130.
        v->startPos = v->endPos = {-130.0f + 65.0f * static_cast<float>(k), 125.0f, 190.0f};
        v->transform->SetPositionAndRotation(v->startPos, Quaternion::Euler(0.0f, 90.0f, 0.0f));
    }
    // Runs after the last spawn and switches on the whole pool, not just the active vehicle, so
    // that the full row shows at once.
    for (const auto& v : sky->vehiclePool()) {
        v.root->SetActive(true);
        for (const auto& r : v.allRenderers) r->SetEnabled(true);
    }
}

// The comma expression registers the scene while static objects are initialised, so nothing has to
// call this file; the constant itself just holds true.
const bool g_registered = (SceneManager::Register("CityLifeTest", BuildCityLifeTestScene), true);

} // namespace
} // namespace jv
