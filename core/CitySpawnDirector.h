#pragma once
// Where the runner starts: each time the city loads, a sidewalk spot from a table of 32 in eight districts,
// avoiding the spots of the last four starts. Moves the rig there facing along the street, snaps the coach
// ahead of it and publishes the district for the start screen.
//
//   CitySpawnDirector::CurrentDistrictName()   "Piazza Centrale" until a spot is chosen
//   CitySpawnDirector::TeleportPlayer(pos, yaw)
#include <set>
#include <string>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/scene/Engine.h"

namespace jv {

class CitySpawnDirector final : public Component {
    JV_COMPONENT(CitySpawnDirector)
public:
    struct SpawnPoint {
        std::string district;
        Vector3 position;
        float rotationY = 0.0f;
    };

    static constexpr const char* PrefsHistoryKey = "HLM_LAST_SPAWN_INDICES";
    static constexpr const char* PrefsLastIndexKey = "HLM_LAST_SPAWN_IDX";
    static constexpr int HistoryCount = 4;

    // Set before the component wakes (add it to an inactive object) to use a scene's own spots.
    bool randomizeOnAwake = true;
    std::vector<SpawnPoint> spawnPoints = BuiltInSpawnPoints();

    static const std::vector<SpawnPoint>& BuiltInSpawnPoints();

    static CitySpawnDirector* Instance();
    static const std::string& CurrentDistrictName();
    static Vector3 CurrentSpawnPosition();

    void SpawnAtRandomSidewalk();
    int PickDistinctSpawnIndex() const;
    std::set<int> LoadRecentHistory() const;
    void SaveSpawnIndexToHistory(int newIndex);
    // Moves the rig (tagged "Player", else the locomotion's object) and the coach; nothing without a rig.
    static void TeleportPlayer(Vector3 position, float rotationY);

    void Awake() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }
};

} // namespace jv
