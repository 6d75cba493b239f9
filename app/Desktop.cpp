// The desktop host: a window on the current scene seen from the main camera, keyboard and mouse, frame
// times from the system clock. Escape (on release, through the scene's ExitScript) or closing the window
// quits; the performance monitor's panel shows the frame rate; T is the right controller's trigger.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Hosts.h"
#include "drivers/gl/GLRenderer.h"
#include "drivers/sdl/Window.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Texture.h"
#include "core/GaitLocomotion.h"
#include "core/ExitScript.h"
#include "core/PerfMonitor.h"
#include "core/PlayerRunSimulator.h"
#include "core/PrimaryButtonListener.h"
#include "core/SceneCycler.h"
#include "platform/device/Device.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "drivers/audio/OpenALAudio.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Engine.h"
#include "world/humanoid/Humanoid.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace jv::app {
namespace {

// A long stall (a breakpoint, a dragged window) must not become one huge step.
constexpr float kMaxFrameSeconds = 0.25f;
// How often the renderer's figures go to the log.
constexpr double kStatsSeconds = 5.0;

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
void Performer(const HumanoidDesc& model, Vector3 at, Vector3 eye, const char* state) {
    GameObject* go = BuildHumanoid(model);
    go->transform()->SetPosition(at);
    go->transform()->SetRotation(Quaternion::LookRotation(Vector3(eye.x - at.x, 0.0f, eye.z - at.z)));
    go->GetComponent<Animator>()->Play(state);
}

// A small scene for checking the window and the renderer: ground, a box, a panel with text, and two
// animated humanoids (the coach running on the left, a citizen walking on the right) that show skinning.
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

namespace {

void BuildDesktopTestScene() {
    GameObject* camGo = TestSceneCamera(1.5f, {50.0f, -30.0f, 0.0f});

    Solid(PrimitiveType::Plane, "Ground", {0.0f, 0.0f, 5.0f}, {2.0f, 1.0f, 2.0f}, Color(0.3f, 0.55f, 0.3f, 1.0f));
    Solid(PrimitiveType::Cube, "Box", {1.4f, 0.5f, 3.5f}, Vector3::one(), Color(0.8f, 0.3f, 0.2f, 1.0f));
    const Vector3 eye = camGo->transform()->position();
    Performer(CoachModel(true), {-1.8f, 0.0f, 3.5f}, eye, "run");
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

// The developer's tools that stay across scene loads: the performance monitor and Escape to quit.
void AddDevTools() {
    GameObject* go = GameObject::Create("DevTools");
    Engine::Current().DontDestroyOnLoad(go);
    go->AddComponent<PerfMonitor>();
    go->AddComponent<ExitScript>();
}

void WriteScreenshot(FrameRenderer& renderer, int w, int h, const std::string& path) {
    std::vector<uint8_t> rgba;
    if (!renderer.ReadPixels(w, h, rgba)) {
        Log::Warning("[Desktop] no image to write to " + path);
        return;
    }
    Texture2D image(w, h, TextureFormat::RGBA32, false);
    std::vector<Color32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Color32(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], 255);
    image.SetPixels32(pixels);
    const std::string ext = ToLower(std::filesystem::path(path).extension().string());
    const std::vector<uint8_t> bytes = ext == ".jpg" || ext == ".jpeg" ? image.EncodeToJPG(90) : image.EncodeToPNG();
    std::string error;
    if (bytes.empty() ||
        !WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error))
        Log::Warning("[Desktop] screenshot not written to " + path + ": " + (bytes.empty() ? "encoding failed" : error));
}

} // namespace

int RunDesktop(const Options& o) {
    UseDataFolder(o);
    // The system's sound device; without one the game runs silent.
    AudioSystem::SetDefaultBackendFactory([]() -> std::unique_ptr<AudioBackend> {
        if (auto device = CreateOpenALDeviceBackend()) return device;
        return CreateNullAudioBackend();
    });
    Engine engine;
    // The desktop game is the development build: the keyboard and mouse run and steer the runner.
    PlayerRunSimulator::DevelopmentBuild = true;
    SceneManager::Register("DesktopTest", BuildDesktopTestScene);
    const std::optional<std::string> scene = PrepareScene(o);
    if (!scene) return 2;

    drivers::Window window;
    if (!window.Open(drivers::WindowOptions{})) {
        Log::Error("[Desktop] the window could not be opened; --headless runs without one");
        return 1;
    }
    std::unique_ptr<FrameRenderer> renderer = drivers::MakeGLRenderer();
    if (!renderer->Init()) {
        Log::Error("[Desktop] the OpenGL renderer could not start; the scene runs undrawn");
        renderer = std::make_unique<HeadlessRenderer>();
    }
    Log::Info("[Desktop] OpenGL renderer: " + window.glRenderer());
    Device::SetGraphicsDeviceName(window.glRenderer());

    engine.Start(*scene);
    Ref<GaitLocomotion> gait;
    if (GameObject* rig = GameObject::FindWithTag("Player")) {
        PlayerRunSimulator* sim = rig->GetComponent<PlayerRunSimulator>();
        if (!sim) sim = rig->AddComponent<PlayerRunSimulator>();
        // --cadence starts the simulator's automatic run at that cadence (Space still toggles it).
        if (sim && o.cadence > 0.0f) {
            sim->SetAutoRun(true, o.cadence);
            Log::Info(Format(Culture::Invariant(), "[Desktop] automatic run at {0} spm", o.cadence));
        }
        gait = rig->GetComponent<GaitLocomotion>();
    }
    RunMenuStandIn menu;
    AddDevTools();

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double elapsed = 0.0;
    while (!engine.quitRequested() && !window.closeRequested()) {
        window.PumpEvents();
        const auto now = Clock::now();
        const float real = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Step(std::min(real, kMaxFrameSeconds), real);
        menu.Step(o, gait.get());
        renderer->Render(window.width(), window.height());
        window.SwapBuffers();
        elapsed += real;
        if (std::floor(elapsed / kStatsSeconds) != std::floor((elapsed - real) / kStatsSeconds)) {
            const DrawList& frame = renderer->lastFrame();
            Log::Info("[Desktop] draw calls per frame: " + std::to_string(renderer->drawCalls()) + " (" +
                      std::to_string(frame.renderersCulled) + " of " + std::to_string(frame.renderersSeen) +
                      " renderers outside the view)");
        }
        Headset().SetIndexTrigger(Handedness::Right, Input::GetKey(Key::T) ? 1.0f : 0.0f);
        if (o.secondsGiven && elapsed >= o.seconds) break;
    }
    if (!o.screenshot.empty()) {
        // The last frame again, into the back buffer, where it can be read.
        renderer->Render(window.width(), window.height());
        WriteScreenshot(*renderer, window.width(), window.height(), o.screenshot);
    }
    engine.Quit();
    Prefs::Save();
    return 0;
}

} // namespace jv::app
