#pragma once
// Shared by the start-spot, footstep and fade tests: a stand-in coach that records its snaps and owns a node.
#include "core/RunLinks.h"
#include "platform/scene/Engine.h"

namespace jv::test {

class FakeCoach final : public Component, public CoachAvatarLink {
public:
    void Awake() override { CoachAvatarLink::Publish(this); }
    void ToggleCoachGender() override {}
    void CycleWorkoutMode() override {}
    void CycleRandomOutfitAndShoes() override {}
    std::string ActiveCoachName() const override { return "Sara"; }
    std::string CurrentModeLabel() const override { return "CORSA LIBERA"; }
    void SnapToPlayer() override {
        ++snaps;
        if (GameObject* rig = GameObject::FindWithTag("Player")) rigAtSnap = rig->transform()->position();
    }
    Transform* CoachNode() const override { return transform(); }
    int snaps = 0;
    Vector3 rigAtSnap;
};

// The pedestrian marker as the city's crowd names it.
class FakePedestrian final : public Component {
public:
    const char* typeName() const override { return "QuestPedestrian"; }
    bool wantsFrameCalls() const override { return false; }
};

} // namespace jv::test
