// The desktop host: a window on the current scene seen from the main camera, keyboard and mouse, frame
// times from the system clock. Closing the window, or Escape (on release, through ExitScript) in a scene without
// the run menu, quits (in the city the end screen's quit button does); the performance monitor's panel shows the
// frame rate; T is the right controller's trigger.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DeckReport.h"
#include "app/DesktopBandScene.h"
#include "app/DesktopTestScene.h"
#include "app/DesktopWatch.h"
#include "app/Hosts.h"
#include "app/MenuDriver.h"
#include "drivers/gl/GLRenderer.h"
#include "drivers/sdl/Window.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "core/GaitLocomotion.h"
#include "core/ExitScript.h"
#include "core/PerfMonitor.h"
#include "core/PlayerRunSimulator.h"
#include "menus/OnboardingSafetyScreen.h"
#include "menus/RunScreens.h"
#include "platform/device/Device.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "drivers/audio/OpenALAudio.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Engine.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/text/Utf8.h"

namespace jv::app {
namespace {

// A long stall (a breakpoint, a dragged window) must not become one huge step.
constexpr float kMaxFrameSeconds = 0.25f;
// How often the renderer's figures go to the log.
constexpr double kStatsSeconds = 5.0;

// The developer's tools that stay across scene loads: the performance monitor and Escape to quit.
void AddDevTools() {
    GameObject* go = GameObject::Create("DevTools");
    Engine::Current().DontDestroyOnLoad(go);
    go->AddComponent<PerfMonitor>();
    go->AddComponent<ExitScript>();
    go->AddComponent<DesktopWatchHolder>();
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
    SceneManager::Register("BandModel", BuildBandModelScene);
    const std::optional<std::string> scene = PrepareScene(o);
    if (!scene) return 2;

    drivers::Window window;
    drivers::WindowOptions windowOptions;
    if (o.windowWidth > 0) {
        windowOptions.width = o.windowWidth;
        windowOptions.height = o.windowHeight;
    }
    if (!window.Open(windowOptions)) {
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

    // No controllers on the desktop: the watch is held in view instead (DesktopWatchHolder).
    for (Handedness side : {Handedness::Left, Handedness::Right}) Headset().SetControllerTracked(side, false, false);
    engine.Start(*scene);
    Ref<GaitLocomotion> gait;
    // Only a runner's tracking rig gets the run simulator: a test scene's "Player" (the band model) keeps its own
    // controls.
    GameObject* rig = GameObject::FindWithTag("Player");
    if (rig && rig->GetComponent<XRRig>()) {
        PlayerRunSimulator* sim = rig->GetComponent<PlayerRunSimulator>();
        if (!sim) sim = rig->AddComponent<PlayerRunSimulator>();
        // --cadence starts the simulator's automatic run at that cadence (Space still toggles it).
        if (sim && o.cadence > 0.0f) {
            sim->SetAutoRun(true, o.cadence);
            Log::Info(Format(Culture::Invariant(), "[Desktop] automatic run at {0} spm", o.cadence));
        }
        gait = rig->GetComponent<GaitLocomotion>();
    } else if (RunScreens* menu = RunScreens::Instance()) {
        // The developer's test scenes have no runner to start a run: their view stays clear of the menu and
        // the guide.
        menu->LeaveWithoutRun();
        OnboardingSafetyScreen::Hide();
    }
    // No headset on a desktop: the controllers are away, so the menus' pointer falls to the mouse.
    for (Handedness h : {Handedness::Left, Handedness::Right}) {
        Headset().SetControllerConnected(h, false);
        Headset().SetControllerTracked(h, false, false);
    }
    // --minutes works the start screen by the keys, as a player at the keyboard would.
    MenuDriver menu(o, true);
    ScheduledPresses presses(o);
    AddDevTools();

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double elapsed = 0.0;
    while (!engine.quitRequested() && !window.closeRequested()) {
        window.PumpEvents();
        presses.Frame(static_cast<float>(engine.clocks().time()));
        const auto now = Clock::now();
        const float real = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Step(std::min(real, kMaxFrameSeconds), real);
        menu.Step(static_cast<float>(engine.clocks().time()), !gait || gait->canMoveYet());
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
