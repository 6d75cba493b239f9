#pragma once
// A flat street for the crowd: a ground slab ("Sidewalk_Ground", top at y = 0), the runner's head at
// (0, 1.7, 0) looking +z, and a crowd manager whose citizens are bare objects (the manager gives them their
// capsule). Nodes, walls and cars are added by each test; the manager starts on the first frame.
#include <gtest/gtest.h>

#include "city/PedestrianManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Random.h"
#include "support/Boxes.h"
#include "support/EngineFixture.h"
#include "world/city/CityScene.h"
#include "world/city/PedestrianNode.h"
#include "world/city/TrafficCar.h"
#include "world/city/TrafficLight.h"
#include "world/humanoid/Humanoid.h"

namespace jv::test {

class CrowdTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CityScene::DefineLayers();
        Random::InitState(1234);
        ground = Box("Sidewalk_Ground", {0, -0.1f, 0}, {400, 0.2f, 400});
        GameObject* h = GameObject::Create("Head");
        h->transform()->SetPosition({0, 1.7f, 0});
        head = h->transform();
        GameObject* m = GameObject::Create("PedestrianManager");
        manager = m->AddComponent<PedestrianManager>();
        manager->playerCamera = head;
        manager->citizenPrefabs.push_back({"Citizen_Test_01", [] { return GameObject::Create("model"); }});
    }

    static BoxCollider* Box(const char* name, Vector3 centre, Vector3 size, int layer = city_layers::Default,
                            bool trigger = false) {
        return PlaceBox(name, centre, size, layer, trigger);
    }
    static BoxCollider* Building(Vector3 centre, Vector3 size) {
        return Box("Bldg_Test", centre, size, city_layers::Buildings);
    }

    PedestrianNode* Node(Vector3 p, float yaw = 0.0f) {
        GameObject* go = GameObject::Create("Node");
        go->transform()->SetPositionAndRotation(p, Quaternion::Euler(0, yaw, 0));
        return go->AddComponent<PedestrianNode>();
    }
    static void Link(PedestrianNode* a, PedestrianNode* b) {
        a->connectedNodes.emplace_back(b);
        b->connectedNodes.emplace_back(a);
    }

    // A moving traffic car: a non-kinematic body with its velocity and a car-sized box.
    static Rigidbody* Car(Vector3 at, Vector3 velocity, bool kinematic = false, bool isCar = true) {
        GameObject* go = GameObject::Create("Car");
        go->transform()->SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetIsKinematic(kinematic);
        rb->SetVelocity(velocity);
        go->AddComponent<BoxCollider>()->SetSize({1.8f, 1.4f, 4.4f});
        if (isCar) go->AddComponent<TrafficCar>();
        return rb;
    }

    // Starts the manager (builds the pool) without letting it spawn anyone.
    void StartQuiet() {
        manager->tickInterval = 1e9f;
        manager->tickTimer = 1e9f;
        Frames(1);
    }

    // Puts pooled citizen i into the street at the node.
    QuestPedestrian* Place(int i, PedestrianNode* node, PedestrianRole role = PedestrianRole::Walker,
                           QuestPedestrian* leader = nullptr, float side = 0.0f) {
        QuestPedestrian* p = manager->pedestrianPool.at(static_cast<size_t>(i)).get();
        p->transform()->SetPositionAndRotation(node->Position(), node->transform()->rotation());
        p->Initialize(manager, node, head, role, true, leader, side);
        manager->activePedestrians.emplace_back(p);
        return p;
    }

    // Pooled citizen i walking the link from one node to the next.
    QuestPedestrian* WalkerOn(int i, PedestrianNode* from, PedestrianNode* to) {
        QuestPedestrian* p = Place(i, from);
        p->targetNode = to;
        p->previousNode = from;
        return p;
    }

    BoxCollider* ground = nullptr;
    Transform* head = nullptr;
    PedestrianManager* manager = nullptr;
};

} // namespace jv::test
