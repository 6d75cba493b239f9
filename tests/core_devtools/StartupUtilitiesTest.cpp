/*
 * Tests small start-up and scene helpers: the headset performance settings, the trigger listener,
 * scene cycling, quitting with Escape and the image pass. A simulated headset and scripted input
 * take the place of hardware, and the expected results are log lines, event times or the active
 * scene. Device flags and failures must be set before the code under test runs, since it reads
 * them at that moment. Table tests rerun the fixture for each case, so nothing carries over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ExitScript.h"
#include "core/OptimizedAntiAliasing.h"
#include "core/PrimaryButtonListener.h"
#include "core/QuestPerformanceSetup.h"
#include "core/SceneCycler.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/EngineFixture.h"

namespace jv {
namespace {

constexpr const char* kApplied = "[Quest] Foveated rendering alto/dinamico, CPU/GPU SustainedHigh, 72 Hz.";
constexpr const char* kNotApplied = "[Quest] Impostazioni prestazioni non applicate: ";

class HeadsetSettings : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A display at 90 Hz with every level at its lowest, so that each change shows.
        XRDisplay::SetRefreshRate(90.0f);
        XRDisplay::SetFoveationLevel(0);
        XRDisplay::SetDynamicFoveation(false);
        XRDisplay::SetCpuLevel(0);
        XRDisplay::SetGpuLevel(0);
    }
    // Puts all five settings into one string, so a single comparison also catches a setting that
    // should have stayed as it was.
    std::string Settings() const {
        return Format(Culture::Invariant(), "fov {0} dyn {1} cpu {2} gpu {3} {4} Hz", XRDisplay::foveationLevel(),
                      XRDisplay::dynamicFoveation(), XRDisplay::cpuLevel(), XRDisplay::gpuLevel(),
                      XRDisplay::refreshRate());
    }
};

TEST_F(HeadsetSettings, ApplyOnlyOnAndroidWithTheDisplayAndItsFailures) {
    struct Case {
        const char* name;
        bool android;
        bool display;
        // Counts setting changes from zero in the order they are made: foveation level, dynamic
        // foveation, CPU level, GPU level, refresh rate.
        int failAt; // -1: no failure
        const char* settings;
        const char* info;    // expected info line, "" for none
        const char* warning; // expected warning, "" for none
    };
    // A refused change ends the sequence but does not undo it: with failure 2 both foveation
    // settings stay changed, while CPU, GPU and refresh rate keep their old values. Without a
    // display only the refresh rate is skipped, and the success line is still logged.
    const Case cases[] = {
        {"desktop", false, true, -1, "fov 0 dyn False cpu 0 gpu 0 90 Hz", "", ""},
        {"headset", true, true, -1, "fov 3 dyn True cpu 2 gpu 2 72 Hz", kApplied, ""},
        {"no display", true, false, -1, "fov 3 dyn True cpu 2 gpu 2 90 Hz", kApplied, ""},
        {"cpu refused", true, true, 2, "fov 3 dyn True cpu 0 gpu 0 90 Hz", "", "runtime busy"},
        {"refresh refused", true, true, 4, "fov 3 dyn True cpu 2 gpu 2 90 Hz", "", "runtime busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Device::SetAndroidForTests(c.android);
        Headset().SetDisplayPresent(c.display);
        // Armed after SetUp, whose own setting calls would otherwise be counted too.
        if (c.failAt >= 0) Headset().FailSettingChange(c.failAt, "runtime busy");
        LogCapture log;
        QuestPerformanceSetup::Apply();
        EXPECT_EQ(Settings(), c.settings);
        if (*c.info) {
            // Exactly one entry: success and failure each log a single line and never both.
            ASSERT_EQ(log.entries().size(), 1u);
            EXPECT_EQ(log.entries()[0].text, c.info);
        }
        if (*c.warning) {
            ASSERT_EQ(log.entries().size(), 1u);
            EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
            EXPECT_EQ(log.entries()[0].text, std::string(kNotApplied) + c.warning);
        }
        if (!*c.info && !*c.warning) { EXPECT_TRUE(log.entries().empty()); }
    }
}

TEST_F(HeadsetSettings, TheStartUpHookAppliesAfterTheFirstSceneLoads) {
    engine.reset();
    engine = std::make_unique<Engine>();
    // The hook runs inside Start, so the platform flag and the log capture have to be in place
    // before that call.
    Device::SetAndroidForTests(true);
    LogCapture log;
    engine->Start("");
    EXPECT_TRUE(log.Contains(LogLevel::Info, kApplied));
    EXPECT_EQ(XRDisplay::cpuLevel(), 2);
}

// The trigger listener, scripted frame by frame at 72 Hz.
class TriggerListener : public test::EngineTest {
protected:
    using Action = std::function<void(SimulatedHeadset&)>;
    // Steps must be listed in order of time, because Run only looks at the next one that is
    // waiting.
    struct Step {
        float at; // seconds after creation
        Action act;
    };
    static Action Press(Handedness s) {
        return [s](SimulatedHeadset& h) { h.SetIndexTrigger(s, 1.0f); };
    }
    static Action Release(Handedness s) {
        return [s](SimulatedHeadset& h) { h.SetIndexTrigger(s, 0.0f); };
    }
    static Action Connect(Handedness s, bool on) {
        return [s, on](SimulatedHeadset& h) { h.SetControllerConnected(s, on); };
    }

    // Runs the script for `seconds` and returns the raised states with their times.
    std::string Run(const std::vector<Step>& steps, float seconds, std::function<void()> before = {}) {
        Headset();
        // Runs before the headset first reports its controllers, so a trigger made unreadable here
        // is so from the moment the listener can see the device.
        if (before) before();
        Frames(1); // the headset reports its controllers before the listener is made
        auto* listener = GameObject::Create("Listener")->AddComponent<PrimaryButtonListener>();
        std::string out;
        Subscription sub = listener->primaryButtonPress->Subscribe([&](bool pressed) {
            // The state and its time go into one string, so missing, extra, late and reordered
            // events all show up in the same comparison.
            out += Format(Culture::Invariant(), "{0}@{1:0.00} ", pressed, Time::time() - start_);
        });
        // The callback subtracts this value, so it has to be set before the first scripted frame.
        start_ = Time::time();
        // Adding a half rounds to the nearest frame: 3.5 s at 72 Hz is 252 frames.
        const int frames = static_cast<int>(seconds * 72.0f + 0.5f);
        size_t next = 0;
        for (int f = 1; f <= frames; ++f) {
            const float t = static_cast<float>(f) / 72.0f;
            while (next < steps.size() && steps[next].at <= t + 1e-4f) steps[next++].act(Headset());
            Frames(1);
        }
        return out;
    }
    float start_ = 0.0f;
};

TEST_F(TriggerListener, PublishesTheCombinedTriggerOfEveryReadableDevice) {
    using H = Handedness;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::function<void()> before;
        const char* expected;
    };
    // The published state is true while at least one readable trigger is held, and only changes
    // are raised: the second press and the first release in the opening case give no event.
    // Nothing is raised in the first second; a trigger still held then is reported on frame 73, 73
    // / 72 = 1.01 s. A lost controller counts as released, and one that returns with its trigger
    // held counts as pressed again.
    const std::vector<Case> cases = {
        {"two controllers",
         {{1.5f, Press(H::Right)}, {2.0f, Press(H::Left)}, {2.5f, Release(H::Right)}, {3.0f, Release(H::Left)}},
         {},
         "True@1.50 False@3.00 "},
        {"within the first second",
         {{0.2f, Press(H::Right)}, {0.6f, Release(H::Right)}},
         {},
         ""},
        {"held when the first second ends",
         {{0.5f, Press(H::Left)}, {2.0f, Release(H::Left)}},
         {},
         "True@1.01 False@2.00 "}, // the frame after the second ends
        {"an unreadable trigger",
         {{1.5f, Press(H::Right)}, {2.0f, Press(H::Left)}, {2.5f, Release(H::Left)}},
         [] { Headset().SetTriggerReadable(Handedness::Right, false); },
         "True@2.00 False@2.50 "},
        {"a controller lost and found again",
         {{1.5f, Press(H::Left)},
          {2.0f, Connect(H::Left, false)},
          {2.5f, Connect(H::Left, true)},
          {3.0f, Release(H::Left)}},
         {},
         "True@1.50 False@2.00 True@2.50 False@3.00 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.steps, 3.5f, c.before), c.expected);
    }
}

TEST_F(TriggerListener, ListsOnlyReadableDevicesAndForgetsThemWhenDisabled) {
    Headset();
    Frames(1);
    auto* listener = GameObject::Create("Listener")->AddComponent<PrimaryButtonListener>();
    EXPECT_EQ(listener->devicesWithPrimaryButton.size(), 2u); // the head has no trigger
    Headset().SetControllerConnected(Handedness::Left, false);
    // The disconnect reaches the listener only when a frame runs.
    Frames(1);
    EXPECT_EQ(listener->devicesWithPrimaryButton.size(), 1u);
    listener->SetEnabled(false);
    // Disabling clears the list at once, with no frame in between.
    EXPECT_TRUE(listener->devicesWithPrimaryButton.empty());
    // A controller coming back is what would refill the list if the listener were still
    // subscribed.
    Headset().SetControllerConnected(Handedness::Left, true);
    Frames(1);
    EXPECT_TRUE(listener->devicesWithPrimaryButton.empty()); // no longer listening
}

class SceneUtilities : public test::EngineTest {};

TEST_F(SceneUtilities, CycleScenesMovesThroughTheBuildListAndWraps) {
    // Both scenes bring their own cycler, so one is there whichever of them is loaded.
    SceneManager::Register("CyclerFirst", [] { GameObject::Create("Cycler")->AddComponent<SceneCycler>(); });
    SceneManager::Register("CyclerSecond", [] { GameObject::Create("Cycler")->AddComponent<SceneCycler>(); });
    const int count = SceneManager::sceneCountInBuildSettings();
    // With a single scene the next index would equal the current one, and the move could not be
    // seen.
    ASSERT_GE(count, 2);
    SceneManager::LoadScene("CyclerFirst");
    const int first = SceneManager::ActiveSceneBuildIndex();
    ASSERT_GE(first, 0);
    FindObjectOfType<SceneCycler>()->CycleScenes();
    Frames(1);
    // The remainder covers the case where the first registered scene is also followed by the end
    // of the list.
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), (first + 1) % count);

    // From the last scene of the build on to the first.
    SceneManager::LoadScene(count - 1);
    // The last scene need not contain a cycler, so one is added by hand.
    GameObject::Create("Cycler")->AddComponent<SceneCycler>()->CycleScenes();
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);

    LogCapture log;
    // One past the last valid index: the load is refused with a warning and the active scene stays
    // at 0.
    SceneManager::LoadScene(count);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no scene at build index"));
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);
}

TEST_F(SceneUtilities, ExitScriptQuitsWhenEscapeIsReleasedOnly) {
    GameObject::Create("Exit")->AddComponent<ExitScript>();
    InputFeed::Press(Key::Escape);
    // Holding the key over several frames must not quit; only the release does.
    Frames(3);
    EXPECT_FALSE(engine->quitRequested());
    InputFeed::Release(Key::Escape);
    Frames(1);
    EXPECT_TRUE(engine->quitRequested());
}

class ImagePass : public test::EngineTest {
protected:
    // Each pixel gets its own colour, so a flipped, shifted or partly copied image cannot pass for
    // the original.
    static Texture2D* Image() {
        Texture2D* t = Texture2D::Create(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) t->SetPixel(x, y, Color(x * 0.25f, y * 0.5f, 0.3f, 1.0f));
        return t;
    }
    static void ExpectSameImage(const Texture2D& a, const Texture2D& b) {
        // Sizes come first: a failure here leaves the helper before the pixels are compared.
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        EXPECT_EQ(a.pixels(), b.pixels());
    }
};

TEST_F(ImagePass, FindsTheEyeCameraOrWarnsOnceAndHandsEveryImageOnUnchanged) {
    struct Case {
        const char* name;
        bool anchor;
        bool anchorCamera;
        bool ownCamera;
        const char* warning;
        const char* info;
    };
    // A camera on the pass's own object is preferred: the last case offers both, and the log names
    // Pass rather than the eye anchor.
    const Case cases[] = {
        {"nothing to find", false, false, false, "CenterEyeAnchor non trovato", ""},
        {"anchor without camera", true, false, false, "CenterEyeAnchor trovato ma senza Camera component", ""},
        {"the eye camera", true, true, false, "", "OptimizedAntiAliasing inizializzato su CenterEyeAnchor"},
        {"a camera of its own", true, true, true, "", "OptimizedAntiAliasing inizializzato su Pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LogCapture log;
        if (c.anchor) {
            GameObject* eye = GameObject::Create("CenterEyeAnchor");
            if (c.anchorCamera) eye->AddComponent<Camera>();
        }
        GameObject* go = GameObject::Create("Pass");
        if (c.ownCamera) go->AddComponent<Camera>();
        auto* pass = go->AddComponent<OptimizedAntiAliasing>();
        // Several frames run so that a warning repeated on each frame would push the count above
        // one.
        Frames(5);
        EXPECT_EQ(pass->isInitialized, !*c.warning);
        if (*c.warning) {
            EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
            EXPECT_FALSE(pass->antiAliasingMaterial);
        } else {
            EXPECT_TRUE(log.Contains(LogLevel::Info, c.info));
            ASSERT_TRUE(pass->antiAliasingMaterial);
            EXPECT_EQ(pass->antiAliasingMaterial->shader()->name(), "Hidden/Internal-Colored");
        }
        Texture2D* in = Image();
        // Deliberately the wrong size, so the pass has to resize the target to 4 by 2 as well as
        // copy the pixels.
        Texture2D* out = Texture2D::Create(1, 1);
        // Called in the warning cases too: an image must come through even when no camera was
        // found.
        pass->OnRenderImage(*in, *out);
        ExpectSameImage(*in, *out);

        // This reference outlives the pass and turns false once the material itself is destroyed,
        // which shows that the pass cleans up what it made. In the warning cases it is empty from
        // the start.
        Ref<Material> material = pass->antiAliasingMaterial;
        Object::DestroyImmediate(go);
        EXPECT_FALSE(material);
    }
}

} // namespace
} // namespace jv
