// The scripted runner in a small town: it bobs the head, and looks along a route of the walk graph, so
// that the rig runs round the blocks and over the roads.
#include <cmath>
#include <vector>

#include "RunFixture.h"
#include "core/ScriptedRunner.h"
#include "world/city/CityScene.h"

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

} // namespace
} // namespace jv
