#pragma once
// A player rig on a floor: "Player" with a character capsule and the locomotion, its head "CenterEyeAnchor"
// under "TrackingSpace". Frames of exactly one fixed step each, with the head height scripted per step.
#include <gtest/gtest.h>

#include "core/GaitLocomotion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

namespace jv::test {

class RigTest : public EngineTest {
protected:
    static constexpr float kEye = 1.65f;

    struct RigOptions {
        bool capsule = true;
        bool floor = true;
        bool camera = false; // a camera on the head, near plane 0.3 m
    };

    void MakeRig(RigOptions o) {
        if (o.floor) {
            GameObject* floor = GameObject::Create("Floor");
            floor->AddComponent<BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
            floor->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        }
        rig = GameObject::Create("Player");
        rig->SetTag("Player");
        rig->SetActive(false); // fields are set before the components wake, as a scene would
        if (o.capsule) {
            cc = rig->AddComponent<CharacterController>();
            cc->SetHeight(1.8f);
            cc->SetRadius(0.2f);
            cc->SetCenter({0.0f, 0.9f, 0.0f});
        }
        GameObject* space = GameObject::Create("TrackingSpace");
        space->transform()->SetParent(rig->transform(), false);
        GameObject* eye = GameObject::Create("CenterEyeAnchor");
        eye->transform()->SetParent(space->transform(), false);
        head = eye->transform();
        head->SetLocalPosition({0.0f, kEye, 0.0f});
        if (o.camera) eye->AddComponent<Camera>()->SetNearClipPlane(0.3f);
        gait = rig->AddComponent<GaitLocomotion>();
        gait->m_camera = head;
        rig->SetActive(true);
    }
    void MakeRig() { MakeRig(RigOptions{}); }

    // One frame of exactly one fixed step, with the head at local height y during it.
    void StepAt(float y) {
        head->SetLocalPosition({head->localPosition().x, y, head->localPosition().z});
        engine->Step(Time::fixedDeltaTime());
    }
    void Hold(float seconds) {
        const int n = static_cast<int>(seconds / Time::fixedDeltaTime() + 0.5f);
        for (int i = 0; i < n; ++i) StepAt(head->localPosition().y);
    }
    // Past the locomotion's 1.5 s start wait, head still.
    void Warm() { Hold(1.6f); }
    // One step every `period` fixed steps: a rise of `rise` m, then the same fall in the next step.
    void Steps(int count, int period, float rise = 0.01f) {
        for (int s = 0; s < count; ++s)
            for (int i = 0; i < period; ++i) StepAt(kEye + (i == 0 ? rise : 0.0f));
    }

    GameObject* rig = nullptr;
    Transform* head = nullptr;
    GaitLocomotion* gait = nullptr;
    CharacterController* cc = nullptr;
};

} // namespace jv::test
