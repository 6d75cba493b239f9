#include "app/DesktopBandScene.h"

#include "app/Hosts.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/scene/Engine.h"
#include "world/rig/BandModel.h"
#include "wrist/SmartbandController.h"

namespace jv::app {
namespace {

// Shown four times its size, as a product shot would: at real size its face would be a few pixels.
constexpr float kModelScale = 4.0f;
constexpr float kFloorY = -0.15f; // just under the strap
constexpr Vector3 kZoneCentre{0.9f, 0.0f, 0.0f};
constexpr Vector3 kZoneSize{0.5f, 0.6f, 0.6f};

GameObject* Slab(const char* name, Vector3 position, Vector3 scale, Color c) {
    GameObject* go = Primitives::Create(PrimitiveType::Cube, false);
    go->SetName(name);
    go->transform()->SetPosition(position);
    go->transform()->SetLocalScale(scale);
    Material* m = Material::Create(Shader::Standard(), std::string("M_") + name);
    m->SetColor(c);
    go->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
    return go;
}

// Puts the band's own scripts on once the scene runs. The watch's start-up has then already looked for a band
// to take over (a face controller marks one) and found none, so this band keeps its own face.
class BandModelStage final : public Component {
    JV_COMPONENT(BandModelStage)
public:
    void Start() override {
        Transform* model = transform()->Find("Model");
        smartband_controller* face =
            model ? AddFaceController(model->gameObject(), smartband_controller::TIME_TYPE::CUSTOM) : nullptr;
        gameObject()->AddComponent<steps_calculator>()->sb_controller = Ref<smartband_controller>(face);
        gameObject()->AddComponent<test_player_moove>();
        gameObject()->AddComponent<simple_mouse_rotation>();
    }
    bool wantsFrameCalls() const override { return false; }
};

JV_REGISTER_COMPONENT(BandModelStage);

} // namespace

void BuildBandModelScene() {
    // The camera looks a little down over the band's start and the zone to its right.
    GameObject* cam = TestSceneCamera(0.0f, {40.0f, 20.0f, 0.0f});
    cam->transform()->SetPositionAndRotation({0.45f, 0.3f, -1.1f}, Quaternion::Euler(12.0f, 0.0f, 0.0f));

    Slab("Floor", {0.45f, kFloorY - 0.01f, 1.0f}, {5.0f, 0.02f, 4.0f}, {0.22f, 0.23f, 0.26f, 1.0f});
    // The pulse zone: a trigger over a red pad on the floor.
    Slab("PulseZonePad", {kZoneCentre.x, kFloorY + 0.005f, kZoneCentre.z}, {kZoneSize.x, 0.01f, kZoneSize.z},
         {0.85f, 0.16f, 0.2f, 1.0f});
    GameObject* zone = GameObject::Create("PulseZone");
    zone->transform()->SetPosition(kZoneCentre);
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->SetSize(kZoneSize);
    trigger->SetIsTrigger(true);
    zone->AddComponent<test_pulse_zone>();

    // The band: its root is the "Player" that moves and turns; the model on it shows its face to the camera.
    GameObject* band = GameObject::Create("BandModel");
    band->SetTag("Player");
    auto* body = band->AddComponent<BoxCollider>();
    body->SetSize(Vector3(0.05f, 0.07f, 0.06f) * kModelScale);
    band->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* model = BuildBandModel("Model", band->transform(), Vector3::zero());
    model->transform()->SetLocalRotation(Quaternion::Euler(-90.0f, 0.0f, 0.0f));
    model->transform()->SetLocalScale(Vector3::one() * kModelScale);
    band->AddComponent<BandModelStage>();
}

} // namespace jv::app
