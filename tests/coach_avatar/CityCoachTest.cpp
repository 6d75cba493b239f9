#include <gtest/gtest.h>

#include "coach/VirtualCoachPacer.h"
#include "core/CitySpawnDirector.h"
#include "core/GaitLocomotion.h"
#include "core/Loc.h"
#include "core/RunLinks.h"
#include "platform/store/Prefs.h"
#include "support/EngineFixture.h"
#include "world/city/CityScene.h"

namespace jv::test {
namespace {

class CityCoach : public EngineTest {};

TEST_F(CityCoach, SaraRunsAheadOfTheRunnerOnHerOwnObject) {
    Prefs::SetInt(Loc::kOverrideKey, 0);
    CityScene::SetParams(city::CityParams::Small(5));
    engine->Start("City");
    engine->RunFor(3.0f);
    VirtualCoachPacer* coach = VirtualCoachPacer::Instance();
    ASSERT_NE(coach, nullptr);
    EXPECT_EQ(coach->gameObject()->name(), "VirtualCoach");
    std::vector<VirtualCoachPacer*> all;
    FindObjectsOfType(all, true);
    EXPECT_EQ(all.size(), 1u); // the workout manager found it and added none
    EXPECT_EQ(CoachAvatarLink::Current(), coach);
    ASSERT_NE(coach->spawnedCoach(), nullptr);
    EXPECT_EQ(coach->spawnedCoach()->name(), "VirtualCoach_SARA");
    // Standing at the start spot, facing along the street: the coach 2.8 m ahead and 0.72 m to the right.
    Transform* rig = GameObject::FindWithTag("Player")->transform();
    const Vector3 fwd = coach->SmoothedForward();
    const Vector3 right = Vector3::Cross(Vector3::up(), fwd);
    const Vector3 d = coach->CoachPosition() - rig->position();
    EXPECT_NEAR(Vector3::Dot(d, fwd), 2.8f, 0.02f);
    EXPECT_NEAR(Vector3::Dot(d, right), 0.72f, 0.02f);
    EXPECT_NEAR(Vector3::Dot(fwd, rig->forward()), 1.0f, 1e-3f); // snapped to the start spot's heading
    // Reloading the city: a new coach, snapped to the new spot.
    SceneManager::LoadScene("City");
    engine->RunFor(1.0f);
    coach = VirtualCoachPacer::Instance();
    ASSERT_NE(coach, nullptr);
    ASSERT_NE(coach->spawnedCoach(), nullptr);
    rig = GameObject::FindWithTag("Player")->transform();
    EXPECT_LT(Vector3::Distance(coach->CoachPosition(), rig->position()), 3.5f);
}

} // namespace
} // namespace jv::test
