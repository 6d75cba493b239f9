#include "app/DesktopTestScene.h"

#include "app/Hosts.h"

#include "coach/CoachFitnessAccessories.h"
#include "coach/VirtualCoachPacer.h"
#include "core/PrimaryButtonListener.h"
#include "core/SceneCycler.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "world/humanoid/Humanoid.h"

namespace jv::app {
namespace {

GameObject* Solid(PrimitiveType type, const char* name, Vector3 position, Vector3 scale, Color color) {
    GameObject* go = Primitives::Create(type, false);
    go->SetName(name);
    go->transform()->SetPosition(position);
    go->transform()->SetLocalScale(scale);
    Material* m = Material::Create(Shader::Standard(), name);
    m->SetColor(color);
    go->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
    return go;
}

RectTransform* Filling(GameObject* go, Transform* parent) {
    go->transform()->SetParent(parent, false);
    RectTransform* rt = RectTransform::Of(go);
    rt->Stretch(Vector2::zero(), Vector2::one());
    return rt;
}

// A humanoid standing at `at`, turned toward the camera at `eye`, playing one of its animator's states.
GameObject* Performer(const HumanoidDesc& model, Vector3 at, Vector3 eye, const char* state) {
    GameObject* go = BuildHumanoid(model);
    go->transform()->SetPosition(at);
    go->transform()->SetRotation(Quaternion::LookRotation(Vector3(eye.x - at.x, 0.0f, eye.z - at.z)));
    go->GetComponent<Animator>()->Play(state);
    return go;
}

} // namespace

// The test scenes' camera (looking +z over a dark clear colour) and sun.
GameObject* TestSceneCamera(float height, Vector3 sunEuler) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0.0f, height, 0.0f});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color(0.1f, 0.1f, 0.12f, 1.0f));
    cam->SetNearClipPlane(0.05f);
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(Quaternion::Euler(sunEuler));
    sun->AddComponent<Light>();
    return camGo;
}

// A small scene for checking the window and the renderer: ground, a box, a panel with text, and two
// animated humanoids (the coach running on the left, a citizen walking on the right) that show skinning.
void BuildDesktopTestScene() {
    GameObject* camGo = TestSceneCamera(1.5f, {50.0f, -30.0f, 0.0f});

    Solid(PrimitiveType::Plane, "Ground", {0.0f, 0.0f, 5.0f}, {2.0f, 1.0f, 2.0f}, Color(0.3f, 0.55f, 0.3f, 1.0f));
    Solid(PrimitiveType::Cube, "Box", {1.4f, 0.5f, 3.5f}, Vector3::one(), Color(0.8f, 0.3f, 0.2f, 1.0f));
    const Vector3 eye = camGo->transform()->position();
    GameObject* coach = Performer(CoachModel(true), {-1.8f, 0.0f, 3.5f}, eye, "run");
    // The coach wears one accessory in each slot, to check their fit on the head and arm.
    using CFA = CoachFitnessAccessories;
    // As the game's coach does, it leaves the model's own glasses off for the fitted ones.
    if (Transform* own = coach->transform()->FindDeep("Eyewear")) own->gameObject()->SetActive(false);
    std::vector<Ref<Material>> accessoryMaterials; // the engine keeps them for the scene
    CFA::ApplyAccessoriesToCoach(coach, true,
                                 {CFA::HeadgearType::RunningCap, CFA::EyewearType::SportShield,
                                  CFA::ExtraGearType::SportHeadphones, 1},
                                 VirtualCoachPacer::OutfitPalette[0], VirtualCoachPacer::ShoePalette[0],
                                 accessoryMaterials);
    Performer(CitizenModels().front(), {2.8f, 0.0f, 4.0f}, eye, "walk");

    GameObject* panel = GameObject::Create("Panel");
    Canvas* canvas = panel->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetSize({1200.0f, 600.0f});
    panel->transform()->SetPosition({0.0f, 1.5f, 2.0f});
    panel->transform()->SetLocalScale(Vector3(0.001f, 0.001f, 0.001f));

    GameObject* plate = GameObject::Create("Plate");
    Filling(plate, panel->transform());
    plate->AddComponent<Image>()->SetColor(Color(0.1f, 0.2f, 0.45f, 1.0f));

    GameObject* label = GameObject::Create("Label");
    Filling(label, panel->transform());
    Text* text = label->AddComponent<Text>();
    text->SetText("<b>Jorvane</b>\nDesktop");
    text->SetFontSize(140);
    text->SetAlignment(TextAnchor::MiddleCenter);
    text->SetColor(Color::white());

    // The trigger (T on the desktop) moves on to the next scene of the build.
    GameObject* cycler = GameObject::Create("SceneCycler");
    Ref<SceneCycler> next = cycler->AddComponent<SceneCycler>();
    auto* listener = cycler->AddComponent<PrimaryButtonListener>();
    listener->primaryButtonPress->Bind([next](bool pressed) {
        if (pressed && next) next->CycleScenes();
    });
}

} // namespace jv::app
