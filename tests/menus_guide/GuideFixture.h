#pragma once
// A small room for the guide: a head with a camera looking along +z, the two controller anchors, a
// tracked-hand object per side and a locomotion component, in a fresh engine with a temporary store.
#include <gtest/gtest.h>

#include <string>

#include "core/GaitLocomotion.h"
#include "menus/OnboardingSafetyScreen.h"
#include "menus/RunScreens.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/store/Paths.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/EngineFixture.h"

namespace jv::test {

constexpr Handedness kR = Handedness::Right, kL = Handedness::Left;

class GuideTest : public EngineTest {
protected:
    static constexpr float kFps = 72.0f;

    void SetUp() override {
        EngineTest::SetUp();
        RunScreens::AutoBoot = true;
        SceneManager::Register("GuideRoom", [this] { BuildRoom(); });
    }
    void TearDown() override {
        EngineTest::TearDown();
        Paths::ResetOverrides();
    }

    void BuildRoom() {
        sceneSawShowing = OnboardingSafetyScreen::IsShowing;
        GameObject* eye = GameObject::Create("CenterEyeAnchor");
        eye->SetTag("MainCamera");
        eye->transform()->SetPosition({0.0f, 1.6f, 0.0f});
        eye->AddComponent<Camera>();
        // The controllers rest pointing at the floor, off the panel, until a test aims one.
        for (const char* n : {"RightControllerAnchor", "LeftControllerAnchor"})
            GameObject::Create(n)->transform()->SetPositionAndRotation({n[0] == 'R' ? 0.2f : -0.2f, 1.2f, 0.2f},
                                                                       Quaternion::Euler(90.0f, 0.0f, 0.0f));
        rightHand = GameObject::Create("RightHandAnchor")->AddComponent<XRHand>(kR);
        rightHand->transform()->SetPosition({0.2f, 1.3f, 0.3f});
        GameObject::Create("LeftHandAnchor")->AddComponent<XRHand>(kL)->transform()->SetPosition({-0.2f, 1.3f, 0.3f});
        GameObject::Create("Runner")->AddComponent<GaitLocomotion>();
    }

    // Starts the room with the skip choice stored as `skip` (nothing stored when negative).
    void StartRoom(int skip = -1) {
        if (skip >= 0) {
            Prefs::SetInt(OnboardingSafetyScreen::PrefSkipKey, skip);
            Prefs::Save();
        }
        engine->Start("GuideRoom");
    }
    // Open and past the fade-in and the input pause.
    void StartTakingInput() {
        StartRoom();
        Seconds(0.5f, kFps);
        ASSERT_TRUE(Guide());
        ASSERT_FALSE(Guide()->isFadingIn());
        ASSERT_LE(Guide()->inputCooldown(), 0.0f);
    }

    static OnboardingSafetyScreen* Guide() { return OnboardingSafetyScreen::Instance.get().get(); }
    static GaitLocomotion* Gait() { return FindObjectOfType<GaitLocomotion>(); }
    void Frame() { engine->Step(1.0f / kFps); }

    // A point of the panel in world space, from normalised panel coordinates.
    static Vector3 PanelPoint(float nx, float ny) {
        return Guide()->panel()->transform()->TransformPoint({(nx - 0.5f) * 1920.0f, (ny - 0.5f) * 1080.0f, 0.0f});
    }
    static void AimAnchor(const char* name, float nx, float ny) {
        Transform* a = GameObject::Find(name)->transform();
        a->SetRotation(Quaternion::LookRotation(PanelPoint(nx, ny) - a->position()));
    }
    static void AimController(float nx, float ny) { AimAnchor("RightControllerAnchor", nx, ny); }
    // The right hand's index finger along the line to the point (its first ray takes the bones as they are).
    void AimHand(float nx, float ny) {
        Transform* h = rightHand->transform();
        if (!tip) {
            index1 = GameObject::Create("Hand_Index1")->transform();
            index1->SetParent(h, false);
            tip = GameObject::Create("Hand_IndexTip")->transform();
            tip->SetParent(h, false);
        }
        const Vector3 dir = (PanelPoint(nx, ny) - h->position()).normalized();
        index1->SetPosition(h->position() + dir * 0.05f);
        tip->SetPosition(h->position() + dir * 0.1f);
    }
    static void PutControllersAway() {
        for (Handedness s : {kR, kL}) {
            Headset().SetControllerConnected(s, false);
            Headset().SetControllerTracked(s, false, false);
        }
    }
    // The mouse over a point of the panel, the controllers put away.
    static void AimMouse(float nx, float ny) {
        PutControllersAway();
        InputFeed::SetMousePresent(true);
        const Vector3 s = Camera::main()->WorldToScreenPoint(PanelPoint(nx, ny));
        InputFeed::MoveMouseTo({s.x, s.y});
    }
    // Guide pulses so far (one per right-controller entry of the vibration log).
    static int Pulses() {
        int n = 0;
        for (const HapticPulse& p : XRInput::vibrationLog())
            n += p.side == kR && p.frequency == OnboardingSafetyScreen::HapticFrequency &&
                 p.amplitude == OnboardingSafetyScreen::HapticAmplitude;
        return n;
    }
    static int StoredSkip() { return Prefs::GetInt(OnboardingSafetyScreen::PrefSkipKey, -1); }

    // A new engine on the same store, the room registered again.
    void Restart() {
        engine.reset();
        engine = std::make_unique<Engine>();
        tip = index1 = nullptr;
        SceneManager::Register("GuideRoom", [this] { BuildRoom(); });
    }

    bool sceneSawShowing = false;
    XRHand* rightHand = nullptr;
    Transform* tip = nullptr;
    Transform* index1 = nullptr;
};

} // namespace jv::test
