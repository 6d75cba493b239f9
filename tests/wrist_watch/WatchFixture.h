/*
 * Gives the watch tests one shared starting point: a scene holding just the player rig, run for
 * one frame, with pointers to the watch's two components ready to use. StartRig fills those
 * pointers, and Watch and ParentName read through mount, so a test calls StartRig first. The two
 * fakes publish themselves through the game's link interfaces when they awake, and keep plain
 * labels and counters that a test can read.
 */
#pragma once
// A runner's rig (anchors, hands, band object) in an empty street, with the watch booted on it, exact
// clocks and fakes of the coach and the music player.
#include <gtest/gtest.h>

#include <string>

#include "core/MusicPlayerLink.h"
#include "core/RunLinks.h"
#include "platform/scene/Engine.h"
#include "platform/xr/SimulatedHeadset.h"
#include "platform/xr/XR.h"
#include "support/EngineFixture.h"
#include "wrist/SmartbandMount.h"
#include "wrist/SmartbandStatsSync.h"
#include "world/rig/PlayerRig.h"

namespace jv::test {

class FakeCoach final : public Component, public CoachAvatarLink {
public:
    void Awake() override { CoachAvatarLink::Publish(this); }
    void ToggleCoachGender() override {
        ++toggles;
        name = name == "SARA" ? "ADAM" : "SARA";
    }
    void CycleWorkoutMode() override {
        ++modes;
        mode = mode == "CORSA LIBERA" ? "PACER 6:00" : "CORSA LIBERA";
    }
    void CycleRandomOutfitAndShoes() override {}
    std::string ActiveCoachName() const override { return name; }
    std::string CurrentModeLabel() const override { return mode; }
    void SnapToPlayer() override {}
    Transform* CoachNode() const override { return transform(); }
    std::string name = "SARA";
    std::string mode = "CORSA LIBERA";
    int toggles = 0, modes = 0;
};

class FakePlayer final : public Component, public MusicPlayerLink {
public:
    void Awake() override { MusicPlayerLink::Publish(this); }
    void SetVolume(float) override {}
    void RequestDucking(float) override {}
    // The count goes up before the label is built, so the first call turns LOFI into TRACK 1.
    void NextStation() override { label = "TRACK " + std::to_string(++next); }
    std::string CurrentStationShortLabel() const override { return label; }
    std::string label = "LOFI";
    int next = 0;
};

class WatchTest : public EngineTest {
protected:
    // A failed ASSERT returns from this helper alone, not from the test that called it, and leaves
    // mount null.
    void StartRig() {
        SceneManager::Register("WatchStreet", [] { BuildPlayerRig({0.0f, 0.0f, 0.0f}, 0.0f, 0); });
        engine->Start("WatchStreet");
        Frames(1);
        stats = SmartbandStatsSync::Instance();
        ASSERT_NE(stats, nullptr);
        mount = stats->GetComponent<SmartbandMount>();
        ASSERT_NE(mount, nullptr);
    }
    SimulatedHeadset& H() { return Headset(); }
    GameObject* Watch() const { return mount->WatchObject(); }
    // Empty both without a watch object and for a watch with no parent.
    std::string ParentName() const {
        Transform* p = Watch() ? Watch()->transform()->parent() : nullptr;
        return p ? p->gameObject()->name() : std::string();
    }

    SmartbandStatsSync* stats = nullptr;
    SmartbandMount* mount = nullptr;
};

} // namespace jv::test
