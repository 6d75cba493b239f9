#include <cmath>
#include <string>

#include "RunFixture.h"
#include "core/PlayerRunSimulator.h"
#include "menus/MenuFlags.h"
#include "core/SideDeckFlags.h"
#include "platform/ui/Outline.h"
#include "platform/ui/Text.h"
#include "core/RunEstimator.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Primitives.h"
#include "platform/text/Log.h"
#include "platform/xr/XR.h"

namespace jv {
namespace {

// Reads the locomotion right after its own fixed step.
class StepProbe final : public Component {
public:
    void FixedUpdate() override {
        const int steps = gait->GetTotalSteps();
        if (steps != lastSteps) {
            if (lastSteps > 0 && counting && !movedSinceStep) ++unconfirmed;
            if (counting) ++counted;
            lastSteps = steps;
            movedSinceStep = false;
        }
        movedSinceStep = movedSinceStep || gait->IsMoving();
    }
    GaitLocomotion* gait = nullptr;
    bool counting = false;
    int lastSteps = 0, counted = 0, unconfirmed = 0;
    bool movedSinceStep = false;
};

class Simulator : public test::RigTest {
protected:
    // A run is under way: no menu is up to take the keys.
    void SetUp() override {
        test::RigTest::SetUp();
        RunScreensFlags::Visible = false;
    }
    void MakeSimulator(bool development = true) {
        PlayerRunSimulator::DevelopmentBuild = development;
        RunScreensFlags::Visible = false; // a fresh engine starts with the flag up
        InputFeed::SetKeyboardPresent(true);
        InputFeed::SetMousePresent(true);
        MakeRig({.camera = true});
        sim = rig->AddComponent<PlayerRunSimulator>();
        engine->Step(0.02f);
    }
    PlayerRunSimulator* sim = nullptr;
};

TEST_F(Simulator, KeysAndRamps) {
    PlayerRunSimulator::DevelopmentBuild = true;
    InputFeed::SetKeyboardPresent(true);
    MakeRig({.camera = true});
    XRRig* tracking = rig->AddComponent<XRRig>();
    sim = rig->AddComponent<PlayerRunSimulator>();
    engine->Step(0.02f);
    EXPECT_FALSE(tracking->trackHead); // the simulator moves the head itself
    EXPECT_EQ(head->gameObject()->GetComponent<Camera>()->nearClipPlane(), 0.05f);
    InputFeed::Press(Key::W);
    Seconds(1.0f, 50.0f);
    EXPECT_NEAR(sim->cadence(), 120.0f, 2.5f); // 120 per second
    Seconds(0.4f, 50.0f);
    EXPECT_EQ(sim->cadence(), 160.0f);
    InputFeed::Press(Key::LeftShift);
    Seconds(0.3f, 50.0f);
    EXPECT_EQ(sim->cadence(), 182.0f);
    InputFeed::Release(Key::LeftShift);
    InputFeed::Press(Key::S); // run wins over walk
    Seconds(0.3f, 50.0f);
    EXPECT_EQ(sim->cadence(), 160.0f);
    InputFeed::Release(Key::W);
    Seconds(0.5f, 50.0f);
    EXPECT_EQ(sim->cadence(), 115.0f);
    InputFeed::Release(Key::S);
    // Down at 120 per second; at 30 and below the head rests at eye height.
    Seconds(0.7f, 50.0f);
    EXPECT_NEAR(sim->cadence(), 31.0f, 2.5f);
    Seconds(0.1f, 50.0f);
    EXPECT_LE(sim->cadence(), 30.0f);
    EXPECT_EQ(head->localPosition().y, 1.65f);

    // Space toggles the automatic run, shown in the overlay.
    EXPECT_NE(sim->controlsLine().find("Spazio auto (off)"), std::string::npos);
    InputFeed::Tap(Key::Space);
    Seconds(2.0f, 50.0f);
    EXPECT_TRUE(sim->autoRun());
    EXPECT_EQ(sim->cadence(), 160.0f);
    EXPECT_NE(sim->controlsLine().find("Spazio auto (ON)"), std::string::npos);
    EXPECT_EQ(sim->figuresLine().rfind("cadenza 160 spm   velocita' reale ", 0), 0u);
    // A host's cadence replaces the jog cadence of the automatic run.
    sim->SetAutoRun(true, 175.0f);
    Seconds(1.0f, 50.0f);
    EXPECT_EQ(sim->cadence(), 175.0f);
    InputFeed::Tap(Key::Space);
    Seconds(2.0f, 50.0f);
    EXPECT_FALSE(sim->autoRun());
    EXPECT_LE(sim->cadence(), 30.0f);

    // While a menu is up its keys are the menu's: Space and the arrows leave the rig alone.
    RunScreensFlags::Visible = true;
    const float yaw = rig->transform()->eulerAngles().y;
    InputFeed::Tap(Key::Space);
    InputFeed::Press(Key::RightArrow);
    Seconds(1.0f, 50.0f);
    InputFeed::Release(Key::RightArrow);
    EXPECT_FALSE(sim->autoRun());
    EXPECT_LE(sim->cadence(), 30.0f);
    EXPECT_NEAR(rig->transform()->eulerAngles().y, yaw, 1e-3f);
}

// White 14 px labels over the pale sidewalk read at 2:1; each carries a dark outline.
TEST_F(Simulator, OverlayLabelsAreOutlined) {
    MakeSimulator();
    engine->Step(0.02f);
    GameObject* overlay = GameObject::Find("SimulatorOverlay");
    ASSERT_NE(overlay, nullptr);
    int labels = 0;
    std::vector<Text*> texts;
    overlay->GetComponentsInChildren(texts);
    for (Text* t : texts) {
        ++labels;
        const Outline* edge = t->gameObject()->GetComponent<Outline>();
        ASSERT_NE(edge, nullptr) << t->gameObject()->name();
        const Color c = edge->effectColor();
        EXPECT_LT(c.r + c.g + c.b, 0.3f);
        EXPECT_GT(c.a, 0.7f);
    }
    EXPECT_EQ(labels, 2);
}

TEST_F(Simulator, TurnsAndLooks) {
    MakeSimulator();
    Seconds(1.6f, 50.0f);
    // Mouse movement without a button turns nothing.
    InputFeed::MoveMouseBy({100.0f, 50.0f});
    engine->Step(0.02f);
    EXPECT_NEAR(rig->transform()->eulerAngles().y, 0.0f, 1e-3f);
    // With a button: yaw 0.15 degrees per unit, pitch clamped to 60.
    InputFeed::PressMouse(MouseButton::Right);
    InputFeed::MoveMouseBy({100.0f, -1000.0f});
    engine->Step(0.02f);
    EXPECT_NEAR(rig->transform()->eulerAngles().y, 15.0f, 1e-3f);
    EXPECT_EQ(sim->pitch(), 60.0f);
    InputFeed::ReleaseMouse(MouseButton::Right);
    // D for half a second: 45 degrees, and the run heading is re-seeded from the view at once.
    InputFeed::Press(Key::D);
    Seconds(0.5f, 50.0f);
    InputFeed::Release(Key::D);
    engine->Step(0.02f);
    EXPECT_NEAR(rig->transform()->eulerAngles().y, 60.0f, 0.01f);
    const Vector3 view = FlatDirection(head->forward());
    EXPECT_LT(Vector3::Angle(gait->runHeading(), view), 0.01f);
}

TEST_F(Simulator, AnOpenSideDeckKeepsSpaceArrowsAndMouse) {
    MakeSimulator();
    Seconds(1.6f, 50.0f);
    SideDeckFlags::Open = true;
    InputFeed::Tap(Key::Space);
    InputFeed::Press(Key::LeftArrow);
    InputFeed::Press(Key::UpArrow);
    InputFeed::PressMouse(MouseButton::Left);
    InputFeed::MoveMouseBy({100.0f, 0.0f});
    Seconds(0.5f, 50.0f);
    EXPECT_FALSE(sim->autoRun());
    EXPECT_NEAR(rig->transform()->eulerAngles().y, 0.0f, 1e-3f);
    EXPECT_LE(sim->cadence(), 30.0f);
    InputFeed::Release(Key::LeftArrow);
    InputFeed::Release(Key::UpArrow);
    InputFeed::ReleaseMouse(MouseButton::Left);
    // W and D still run and turn.
    InputFeed::Press(Key::W);
    InputFeed::Press(Key::D);
    Seconds(0.5f, 50.0f);
    EXPECT_GT(sim->cadence(), 30.0f);
    EXPECT_NEAR(rig->transform()->eulerAngles().y, 45.0f, 0.01f);
    InputFeed::Release(Key::W);
    InputFeed::Release(Key::D);
    SideDeckFlags::Open = false;
    InputFeed::Tap(Key::Space);
    engine->Step(0.02f);
    EXPECT_TRUE(sim->autoRun());
}

TEST_F(Simulator, BobIsOneConfirmedStepPerPeriodAtEveryCadence) {
    for (float spm = 60.0f; spm <= 220.0f; spm += 5.0f) {
        SCOPED_TRACE(spm);
        engine.reset();
        engine = std::make_unique<Engine>();
        MakeSimulator();
        sim->walkCadence = spm;
        StepProbe* probe = rig->AddComponent<StepProbe>();
        probe->gait = gait;
        InputFeed::Press(Key::S);
        Seconds(3.5f, 50.0f); // past the start wait and the ramp
        probe->counting = true;
        const float t0 = Time::time();
        const int s0 = gait->GetTotalSteps();
        Seconds(12.0f, 50.0f);
        const float periods = (Time::time() - t0) * spm / 60.0f;
        EXPECT_NEAR(static_cast<float>(gait->GetTotalSteps() - s0), periods, 1.01f);
        EXPECT_EQ(probe->unconfirmed, 0); // each step's fall came within its window
        EXPECT_NEAR(gait->GetCadenceSPM(), spm, 12.0f);
        if (spm >= 125.0f) { EXPECT_TRUE(gait->IsMoving()); } // falls less than 0.5 s apart
    }
}

TEST_F(Simulator, LookAheadReport) {
    GameObject* wall = Primitives::Create(PrimitiveType::Cube, false);
    wall->SetName("Bldg_7");
    wall->AddComponent<BoxCollider>();
    wall->transform()->SetPosition({0.0f, 1.65f, 2.0f});
    GameObject* ghost = Primitives::Create(PrimitiveType::Cube, false);
    ghost->SetName("Sign");
    ghost->transform()->SetPosition({0.0f, 1.65f, 1.0f});
    MakeSimulator();
    LogCapture log;
    InputFeed::Tap(Key::G);
    engine->Step(0.02f);
    ASSERT_EQ(log.entries().size(), 1u);
    const std::string& r = log.entries()[0].text;
    EXPECT_EQ(r.rfind("[Simulatore] DAVANTI A TE (entro 4 m):\n  COLLIDER colpito a 1.50 m: Bldg_7\n"
                      "    tipo BoxCollider, trigger=False, layer 'Default'\n",
                      0),
              0u)
        << r;
    EXPECT_NE(r.find("  oggetto Sign  | NESSUN COLLIDER | layer 'Default'\n  oggetto Bldg_7  | BoxCollider"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("  Player: layer 'Default'\n  Capsula player: raggio 0.30 m, skin 0.080, step 0.30 | camera a "
                     "0.00 m dal centro capsula\n  Camera: near clip 0.050 m"),
              std::string::npos)
        << r;
}

TEST_F(Simulator, GoneOutsideDevelopmentBuilds) {
    MakeSimulator(false);
    EXPECT_EQ(rig->GetComponent<PlayerRunSimulator>(), nullptr);
    InputFeed::Press(Key::W);
    Seconds(3.0f, 50.0f);
    EXPECT_EQ(head->localPosition().y, 1.65f);
    EXPECT_EQ(GameObject::Find("SimulatorOverlay"), nullptr);
}

} // namespace
} // namespace jv
