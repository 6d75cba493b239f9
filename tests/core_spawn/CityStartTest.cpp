/*
 * Loads the real City scene three times and checks that the rig starts on one of the layout's own
 * spots, on a new one after each load. Prefs carries the earlier picks from load to load, so it is
 * not cleared in between.
 */
#include <gtest/gtest.h>

#include "core/CitySpawnDirector.h"
#include "core/GaitSyncedFootsteps.h"
#include "core/HeadInWallFade.h"
#include "platform/store/Prefs.h"
#include "support/EngineFixture.h"
#include "world/city/CityScene.h"

namespace jv::test {
namespace {

class CityStart : public EngineTest {};

TEST_F(CityStart, EachLoadStartsOnAnotherOfTheCitysOwnSpots) {
    CityScene::SetParams(city::CityParams::Small(3));
    engine->Start("City");
    std::vector<int> spots;
    for (int load = 0; load < 3; ++load) {
        if (load) {
            SceneManager::LoadScene("City");
            engine->Step(1.0f / 72.0f);
        }
        CitySpawnDirector* d = CitySpawnDirector::Instance();
        ASSERT_NE(d, nullptr);
        const auto& layout = *CityMap::Current()->layout;
        ASSERT_EQ(d->spawnPoints.size(), layout.startSpots.size());
        // The default of -1 makes a missing pick fail the next check instead of passing as row 0.
        const int idx = Prefs::GetInt(CitySpawnDirector::PrefsLastIndexKey, -1);
        ASSERT_GE(idx, 0);
        const city::StartSpot& s = layout.startSpots[static_cast<size_t>(idx)];
        GameObject* rig = GameObject::FindWithTag("Player");
        EXPECT_EQ(rig->transform()->position(), s.position);
        EXPECT_EQ(CitySpawnDirector::CurrentDistrictName(), s.district);
        auto* steps = rig->GetComponent<GaitSyncedFootsteps>();
        ASSERT_NE(steps, nullptr);
        EXPECT_EQ(steps->footstepClips.size(), 2u);
        // Half a second is longer than the fade needs to turn black, so a spot with the head in a
        // wall would show here.
        engine->RunFor(0.5f);
        ASSERT_NE(HeadInWallFade::Current(), nullptr);
        EXPECT_EQ(HeadInWallFade::Current()->alpha, 0.0f);
        for (int earlier : spots) EXPECT_NE(idx, earlier);
        spots.push_back(idx);
    }
}

} // namespace
} // namespace jv::test
