#pragma once
// The run menu on its own object, in English, before a head with a camera; the pointer is the mouse (the
// controllers are away) unless a test brings them back. With services: the workout manager, which brings
// the coach and its director, and a music player that records what it is told.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "coach/CoachDirector.h"
#include "core/Loc.h"
#include "core/MusicPlayerLink.h"
#include "core/QuestGameManager.h"
#include "core/UserProfile.h"
#include "menus/OnboardingSafetyScreen.h"
#include "menus/RunScreens.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/store/Prefs.h"
#include "platform/text/RichText.h"
#include "platform/time/Clock.h"
#include "platform/ui/Text.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/EngineFixture.h"

namespace jv::test {

class FakePlayer final : public Component, public MusicPlayerLink {
public:
    void SetVolume(float) override {}
    void RequestDucking(float) override {}
    void NextStation() override { ++nextStations; }
    void SetMusicSourceMode(int mode, bool now) override { modes.emplace_back(mode, now); }
    int ExternalTracksCount() const override { return tracks; }
    bool wantsFrameCalls() const override { return false; }
    std::vector<std::pair<int, bool>> modes;
    int tracks = 0, nextStations = 0;
};

class MenuTest : public EngineTest {
protected:
    // 2026-12-27, day 9857.
    static constexpr DateTime kNow{2026, 12, 27, 10, 0, 0, 0};

    void SetUp() override {
        EngineTest::SetUp();
        Clock::Set(kNow);
        Prefs::SetInt(Loc::kOverrideKey, 1);
        Headset();
        for (Handedness h : {Handedness::Left, Handedness::Right}) {
            Headset().SetControllerConnected(h, false);
            Headset().SetControllerTracked(h, false, false);
        }
        InputFeed::SetKeyboardPresent(true);
        InputFeed::SetMousePresent(true);
        InputFeed::MoveMouseTo({-1000.0f, -1000.0f}); // off the view until a test points
        head = GameObject::Create("CenterEyeAnchor");
        head->transform()->SetPosition({0.0f, 1.6f, 0.0f});
        camera = head->AddComponent<Camera>();
    }

    // Both tracked hands, found by their objects' names.
    void MakeHands() {
        GameObject::Create("LeftTrackedHand")->AddComponent<XRHand>(Handedness::Left);
        GameObject::Create("RightTrackedHand")->AddComponent<XRHand>(Handedness::Right);
    }

    // The menu, its panel built and its input pause over.
    void Make(bool services = true) {
        if (services) {
            gm = GameObject::Create("GameManager")->AddComponent<QuestGameManager>();
            player = GameObject::Create("Player")->AddComponent<FakePlayer>();
            MusicPlayerLink::Publish(player);
        }
        rs = GameObject::Create("RunScreens")->AddComponent<RunScreens>();
        rs->OnScene();
        Seconds(0.3f);
    }

    // A fresh engine and an empty store, before Make.
    void Fresh() {
        engine.reset();
        SetUp();
        Prefs::DeleteAll();
        // The guide would cover the start screen of a booted scene; these tests work the menu alone.
        Prefs::SetInt(OnboardingSafetyScreen::PrefSkipKey, 1);
        UserProfile::ResetProfile(false);
    }
    void Restart(bool services = true) {
        Fresh();
        Make(services);
    }

    // The mouse over the panel point (normX, normY).
    void Point(float nx, float ny) {
        Transform* pt = rs->panel().panel()->transform();
        const Vector3 world = pt->TransformPoint({(nx - 0.5f) * 1920.0f, (ny - 0.5f) * 1080.0f, 0.0f});
        const Vector3 screen = camera->WorldToScreenPoint(world);
        InputFeed::MoveMouseTo({screen.x, screen.y});
        Frames(1);
    }
    void Click() {
        InputFeed::PressMouse(MouseButton::Left);
        Frames(1);
        InputFeed::ReleaseMouse(MouseButton::Left);
        Frames(1);
    }
    void Key1(Key k) {
        InputFeed::Tap(k);
        Frames(1);
    }
    // The normalised height of the centre of body line i.
    float LineY(int i) {
        Text* body = rs->body();
        const auto& l = body->cachedTextGenerator().lines()[static_cast<size_t>(i)];
        return (l.topY - l.height * 0.5f + body->transform()->localPosition().y + 540.0f) / 1080.0f;
    }
    static std::string Plain(const Text* t) { return t ? StripRichText(t->text()) : std::string(); }

    GameObject* head = nullptr;
    Camera* camera = nullptr;
    QuestGameManager* gm = nullptr;
    FakePlayer* player = nullptr;
    RunScreens* rs = nullptr;
};

} // namespace jv::test
