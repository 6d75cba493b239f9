// The headless host's measure of what the rig really did.
#include <gtest/gtest.h>

#include "app/RunMeter.h"
#include "core_run/RunFixture.h"
#include "world/city/CityScene.h"

namespace jv {
namespace {

class Meter : public test::RigTest {
protected:
    // `count` steps of the rig's head, the meter reading each frame.
    void MeteredSteps(int count) {
        for (int s = 0; s < count; ++s)
            for (int i = 0; i < 18; ++i) {
                StepAt(kEye + (i == 0 ? 0.01f : 0.0f));
                meter.Frame(rig->transform(), gait, Time::fixedDeltaTime());
            }
    }
    app::RunMeter meter;
};

TEST_F(Meter, CountsThePathTravelledAndTheTimeStuckAtAWall) {
    GameObject* wall = GameObject::Create("Bldg_001");
    wall->AddComponent<BoxCollider>()->SetSize({10.0f, 4.0f, 1.0f});
    wall->transform()->SetPosition({0.0f, 2.0f, 40.0f});
    MakeRig();
    Warm();
    MeteredSteps(15); // 5.4 s: up to speed, well short of the wall
    EXPECT_NEAR(meter.movedMeters(), rig->transform()->position().z, 1e-3f);
    EXPECT_LT(meter.stuckSeconds(), 0.05f);

    // Against the wall the commanded distance grows, the travelled one does not; the time there is stuck.
    MeteredSteps(40); // 14.4 s more: at the wall after about 6 s
    const float z = rig->transform()->position().z;
    EXPECT_LT(z, 40.0f - 0.5f);
    EXPECT_NEAR(meter.movedMeters(), z, 1e-3f);
    EXPECT_GT(gait->GetDistance(), meter.movedMeters() + 30.0f);
    EXPECT_GT(meter.stuckSeconds(), 7.0f);
    EXPECT_LT(meter.stuckSeconds(), 10.5f);

    // Switched off behind a menu, or carried to a new spot, the rig is neither stuck nor running.
    const float stuck = meter.stuckSeconds(), moved = meter.movedMeters();
    gait->SetEnabled(false);
    MeteredSteps(5);
    EXPECT_EQ(meter.stuckSeconds(), stuck);
    gait->SetEnabled(true);
    rig->transform()->SetPosition({40.0f, 0.0f, 0.0f});
    StepAt(kEye);
    meter.Frame(rig->transform(), gait, Time::fixedDeltaTime());
    EXPECT_LT(meter.movedMeters() - moved, 0.2f);
}

TEST(RunMeterCity, CountsARoadCrossedFromBlockToBlock) {
    test::TempDir data;
    Engine engine;
    CityScene::SetParams(city::CityParams::Small(3));
    engine.Start("City");
    const city::CityLayout& plan = *CityMap::Current()->layout;
    const city::Block& a = plan.blocks[static_cast<size_t>(plan.BlockIndex(0, 1))];
    GameObject* walker = GameObject::Create("Walker");
    auto walk = [&](app::RunMeter& m, Vector3 from, Vector3 to) {
        for (int i = 0; i <= 200; ++i) {
            walker->transform()->SetPosition(Vector3::Lerp(from, to, static_cast<float>(i) / 200.0f));
            m.Frame(walker->transform(), nullptr, 1.0f / 72.0f);
        }
    };
    const float z = (a.minZ + a.maxZ) * 0.5f;
    // Over the road to the next block east: one crossing.
    app::RunMeter over;
    walk(over, {a.maxX - 2.0f, 0.15f, z}, {a.maxX + 16.0f, 0.15f, z});
    EXPECT_EQ(over.crossings(), 1);
    // Down onto the road and back onto the same block: none.
    app::RunMeter back;
    walk(back, {a.maxX - 2.0f, 0.15f, z}, {a.maxX + 3.0f, 0.1f, z});
    walk(back, {a.maxX + 3.0f, 0.1f, z}, {a.maxX - 2.0f, 0.15f, z});
    EXPECT_EQ(back.crossings(), 0);
    EXPECT_NEAR(back.movedMeters(), 10.0f, 0.01f);
    // Setting out on the road onto a block: none either.
    app::RunMeter onto;
    walk(onto, {a.maxX + 6.0f, 0.1f, z}, {a.maxX - 2.0f, 0.15f, z});
    EXPECT_EQ(onto.crossings(), 0);
}

} // namespace
} // namespace jv
