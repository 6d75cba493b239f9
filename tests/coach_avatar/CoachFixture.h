#pragma once
// A street for the coach: the runner's rig of the run tests on a floor, facing +z at the origin, a coach on
// its own object with a small model template (glasses under "Eyewear", a collider and a body to be
// stripped), the language pinned to Italian, frames of exactly 1/64 s.
#include <gtest/gtest.h>

#include "coach/CoachDirector.h"
#include "coach/VirtualCoachPacer.h"
#include "core/Loc.h"
#include "core_run/RunFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"

namespace jv::test {

// The crowd's pedestrian marker, by the name the coach looks for.
class FakePedestrian final : public Component {
public:
    const char* typeName() const override { return "QuestPedestrian"; }
    bool wantsFrameCalls() const override { return false; }
};

// A director stand-in under the director's type name. It marks itself active only while a test wants a
// director; otherwise it removes itself, so the scene has none.
class FakeDirector final : public Component {
public:
    static inline bool wanted = false;
    const char* typeName() const override { return "CoachDirector"; }
    void Awake() override {
        if (!wanted) {
            Object::Destroy(this);
            return;
        }
        CoachDirector::Active = true;
    }
    void OnDestroy() override {
        if (wanted) CoachDirector::Active = false;
    }
    bool wantsFrameCalls() const override { return false; }
};

inline GameObject* SmallCoachModel() {
    GameObject* root = GameObject::Create("CoachModel");
    GameObject* head = GameObject::Create("Head");
    head->transform()->SetParent(root->transform(), false);
    head->transform()->SetLocalPosition({0.0f, 1.6f, 0.0f});
    GameObject* glasses = GameObject::Create("Sara_EYEWEAR_01");
    glasses->transform()->SetParent(head->transform(), false);
    GameObject* hidden = GameObject::Create("eyewear_case");
    hidden->transform()->SetParent(head->transform(), false);
    hidden->SetActive(false);
    GameObject* hit = GameObject::Create("Hitbox");
    hit->transform()->SetParent(root->transform(), false);
    hit->AddComponent<BoxCollider>();
    hit->AddComponent<Rigidbody>();
    return root;
}

class CoachTest : public RigTest {
protected:
    static constexpr float kDt = 1.0f / 64.0f;

    void SetUp() override {
        RigTest::SetUp();
        Prefs::SetInt(Loc::kOverrideKey, 0);
        FakeDirector::wanted = false;
        // In place of the real director, whose lines would cover the avatar's own.
        static const bool registered = ComponentRegistry::Register(
            "CoachDirector", []() -> std::unique_ptr<Component> { return std::make_unique<FakeDirector>(); });
        (void)registered;
        MakeRig();
    }
    VirtualCoachPacer* MakeCoach(bool withTemplates = true) {
        coachObject = GameObject::Create("Coach");
        coach = coachObject->AddComponent<VirtualCoachPacer>();
        if (withTemplates) {
            coach->femaleCoachPrefab = [] { return SmallCoachModel(); };
            coach->maleCoachPrefab = [] { return SmallCoachModel(); };
        }
        return coach;
    }
    // Frames of exactly 1/64 s.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    void TickSeconds(float s) { Tick(static_cast<int>(s * 64.0f + 0.5f)); }
    std::string Message() const { return coach->hudMessage() ? coach->hudMessage()->text() : std::string(); }

    GameObject* coachObject = nullptr;
    VirtualCoachPacer* coach = nullptr;
};

} // namespace jv::test
