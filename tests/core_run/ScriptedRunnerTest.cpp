// The scripted runner in a small town: it bobs the head, and looks along a route of the walk graph, so
// that the rig runs round the blocks and over the roads.
#include <cmath>
#include <vector>

#include "RunFixture.h"
#include "core/ScriptedRunner.h"
#include "world/city/CityScene.h"
#include "platform/physics/Rigidbody.h"
#include "world/city/PedestrianNode.h"

namespace jv {
namespace {

class Runner : public test::RigTest {
protected:
    void StartTown(uint32_t routeSeed) {
        engine.reset();
        engine = std::make_unique<Engine>();
        CityScene::SetParams(city::CityParams::Small(3));
        engine->Start("City");
        rig = GameObject::FindWithTag("Player");
        ASSERT_NE(rig, nullptr);
        gait = rig->GetComponent<GaitLocomotion>();
        ASSERT_NE(gait, nullptr);
        runner = rig->AddComponent<ScriptedRunner>();
        runner->cadence = 170.0f;
        runner->routeSeed = routeSeed;
        plan = CityMap::Current()->layout.get();
    }
    static float YawOf(Vector3 v) { return std::atan2(v.x, v.z) * Mathf::Rad2Deg; }
    bool InABuilding(Vector3 p) const {
        for (const city::Building& b : plan->buildings) {
            const Vector3 lo = b.box.min(), hi = b.box.max();
            if (p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z) return true;
        }
        return false;
    }

    ScriptedRunner* runner = nullptr;
    const city::CityLayout* plan = nullptr;
};

TEST_F(Runner, RunsTheWalkGraphLookingWhereItGoes) {
    std::vector<Vector3> ends;
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        StartTown(seed);
        Transform* head = gait->m_camera.get();
        ASSERT_NE(head, nullptr);
        const float dt = 1.0f / 72.0f;
        float widestTurn = 0.0f;
        int frames = 0, alongView = 0, moving = 0;
        float lastYaw = YawOf(head->forward());
        Vector3 last = rig->transform()->position();
        std::vector<int> visited;
        for (; frames < 72 * 90; ++frames) {
            engine->Step(dt);
            const float yaw = YawOf(head->forward());
            widestTurn = std::max(widestTurn, std::fabs(Mathf::DeltaAngle(lastYaw, yaw)));
            lastYaw = yaw;
            const Vector3 p = rig->transform()->position();
            Vector3 step = p - last;
            step.y = 0.0f;
            last = p;
            EXPECT_FALSE(InABuilding(p)) << p.x << " " << p.z;
            if (step.magnitude() > 0.5f * gait->GetSpeed() * dt && gait->GetSpeed() > 1.0f) {
                ++moving;
                if (std::fabs(Mathf::DeltaAngle(YawOf(step), yaw)) < 45.0f) ++alongView;
            }
            const int b = plan->BlockAt(p.x, p.z);
            if (b >= 0 && std::find(visited.begin(), visited.end(), b) == visited.end()) visited.push_back(b);
        }
        // The head turns smoothly (at most 120 degrees a second, two fixed steps in a frame at most)...
        EXPECT_LE(widestTurn, 120.0f * 0.04f + 0.01f);
        // ...the rig runs where the runner looks, all the way it was commanded...
        EXPECT_GT(alongView, moving * 95 / 100);
        EXPECT_GT(gait->GetDistance(), 400.0f);
        // ...and went round corners and over roads to other blocks.
        EXPECT_GE(runner->route().corners(), 2);
        EXPECT_GE(visited.size(), 2u);
        ends.push_back(rig->transform()->position());
    }
    // Each seed takes its own turns.
    EXPECT_GT(Vector3::Distance(ends[0], ends[1]), 1.0f);
    EXPECT_GT(Vector3::Distance(ends[1], ends[2]), 1.0f);
}

TEST_F(Runner, SetsOutAgainFromWhereTheRigIsPut) {
    StartTown(1);
    Seconds(10.0f);
    // Put on another block's sidewalk, mid-side: the runner runs on from there, along that block.
    const Vector3 spot = plan->startSpots.back().position;
    const int block = plan->BlockAt(spot.x, spot.z);
    ASSERT_GE(block, 0);
    ASSERT_GT(Vector3::Distance(spot, rig->transform()->position()), 30.0f);
    rig->transform()->SetPosition(spot);
    for (int i = 0; i < 72 * 4; ++i) {
        engine->Step(1.0f / 72.0f);
        const Vector3 p = rig->transform()->position();
        ASSERT_EQ(plan->BlockAt(p.x, p.z), block) << "left the block after " << i << " frames";
    }
    EXPECT_GT(Vector3::Distance(spot, rig->transform()->position()), 12.0f);
}

TEST_F(Runner, WithoutAWalkGraphItOnlyBobs) {
    MakeRig();
    head->SetLocalRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
    rig->AddComponent<ScriptedRunner>()->cadence = 170.0f;
    Seconds(8.0f);
    EXPECT_FALSE(rig->GetComponent<ScriptedRunner>()->route().active());
    EXPECT_GT(gait->GetTotalSteps(), 15);
    const Vector3 p = rig->transform()->position();
    EXPECT_NEAR(std::atan2(p.x, p.z) * Mathf::Rad2Deg, 30.0f, 0.5f); // straight on where it looks
}

// A car held on a crossing (the coach keeps it there while it stands beside the runner in its lane) with
// the walk line 0.35 m inside its nearer end: the runner goes round that end, not the far one, and runs on.
TEST_F(Runner, GoesRoundACarStandingInItsWayByTheNearerEnd) {
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        engine.reset();
        engine = std::make_unique<Engine>();
        std::vector<PedestrianNode*> line;
        for (float z : {0.0f, 30.0f, 60.0f}) {
            GameObject* go = GameObject::Create("Node");
            go->transform()->SetPosition({0.0f, 0.0f, z});
            line.push_back(go->AddComponent<PedestrianNode>());
        }
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            line[i]->connectedNodes.emplace_back(line[i + 1]);
            line[i + 1]->connectedNodes.emplace_back(line[i]);
        }
        GameObject* car = GameObject::Create("TrafficCar");
        car->AddComponent<BoxCollider>()->SetSize({4.4f, 1.4f, 1.8f});
        car->AddComponent<Rigidbody>()->SetIsKinematic(true); // held: it stays where it stopped
        car->transform()->SetPosition({side * (2.2f - 0.35f), 0.7f, 10.0f});
        MakeRig();
        rig->AddComponent<ScriptedRunner>()->cadence = 170.0f;

        const float dt = 1.0f / 72.0f;
        float stuck = 0.0f, widest = 0.0f;
        Vector3 last = rig->transform()->position();
        for (int i = 0; i < 72 * 10; ++i) {
            engine->Step(dt);
            const Vector3 p = rig->transform()->position();
            Vector3 step = p - last;
            step.y = 0.0f;
            last = p;
            if (gait->IsMoving() && step.magnitude() < 0.1f * gait->GetSpeed() * dt) stuck += dt;
            widest = std::max(widest, std::fabs(p.x));
        }
        EXPECT_GT(rig->transform()->position().z, 25.0f);
        EXPECT_LT(stuck, 1.0f);
        // Round the end 0.35 m off the line, and back onto the line beyond the car.
        EXPECT_LT(widest, 1.5f);
        EXPECT_LT(std::fabs(rig->transform()->position().x), 0.3f);
    }
}

} // namespace
} // namespace jv
