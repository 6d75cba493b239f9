#pragma once
// A small street: a road slab with its top at y = 0, building A (face at x = 1), building B, a 0.15 m kerb,
// a 0.5 m step, a post behind building A and a trigger box standing on the road.
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "support/Boxes.h"
#include "support/EngineFixture.h"

namespace jv::test {

class StreetTest : public EngineTest {
protected:
    static constexpr int kBuildings = 8, kPeople = 9, kPlayer = 10;

    void SetUp() override {
        EngineTest::SetUp();
        LayerMask::SetLayerName(kBuildings, "Buildings");
        LayerMask::SetLayerName(kPeople, "People");
        LayerMask::SetLayerName(kPlayer, "Player");
        road = Box("Road", {0, -0.1f, 0}, {40, 0.2f, 40});
        bldgA = Box("Bldg_A", {3, 5, 0}, {4, 10, 20}, kBuildings);
        bldgB = Box("Bldg_B", {-6, 5, 10}, {4, 10, 4}, kBuildings);
        kerb = Box("Sidewalk_Kerb", {0, 0.075f, 12}, {10, 0.15f, 4});
        step = Box("Step", {0, 0.25f, -10}, {4, 0.5f, 2});
        post = Box("Post", {7, 1, 0}, {0.2f, 2, 0.2f});
        pickup = Box("Pickup", {0, 1, 5}, {1, 2, 1}, 0, true);
    }

    static BoxCollider* Box(const char* name, Vector3 centre, Vector3 size, int layer = 0,
                            bool trigger = false) {
        return PlaceBox(name, centre, size, layer, trigger);
    }

    // The runner's capsule with its feet at `feet`.
    static CharacterController* Runner(Vector3 feet) {
        GameObject* go = GameObject::Create("Player");
        go->SetLayer(kPlayer);
        go->transform()->SetPosition(feet);
        auto* cc = go->AddComponent<CharacterController>();
        cc->SetCenter({0, 0.9f, 0});
        cc->SetRadius(0.35f);
        cc->SetHeight(1.8f);
        return cc;
    }

    // Moves as the gait does: the frame's displacement plus gravity taken as a velocity.
    void Walk(CharacterController* cc, Vector3 velocity, int frames, float fps = 72.0f) {
        const float dt = 1.0f / fps;
        for (int i = 0; i < frames; ++i) {
            engine->Step(dt);
            cc->Move((velocity + Physics::gravity()) * dt);
        }
    }

    static Vector3 Feet(const CharacterController* cc) { return cc->transform()->position(); }

    BoxCollider *road, *bldgA, *bldgB, *kerb, *step, *post, *pickup;
};

} // namespace jv::test
