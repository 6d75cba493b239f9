#pragma once
// The arcade layer's item pool: built once from item templates, it places one item at a walk-graph node
// ahead of the runner every 30 to 60 s. Off by default (`disableArcadePickups`): then it builds nothing.
#include <functional>
#include <string>
#include <vector>

#include "core/QuestPickupItem.h"
#include "platform/scene/Engine.h"

namespace jv {

class PedestrianNode;

class QuestPickupPool final : public Component {
    JV_COMPONENT(QuestPickupPool)
public:
    // An item template builds a fresh item object (the engine copies no objects); null or empty is skipped.
    using PickupTemplate = std::function<GameObject*()>;

    bool disableArcadePickups = true;
    std::vector<PickupTemplate> pickupPrefabs;
    int poolSize = 30;
    float spawnIntervalMin = 30.0f;
    float spawnIntervalMax = 60.0f;
    float bonusMinDist = 15.0f;
    float bonusMaxDist = 28.0f;
    float hazardMinDist = 8.0f;
    float hazardMaxDist = 25.0f;
    float spawnForwardDot = 0.4f;
    float bonusTargetSize = 0.5f;
    float hazardTargetSize = 0.35f;
    std::string nodeContainerName = "PedestrianNodes";

    std::vector<Ref<QuestPickupItem>> pool;
    Ref<Transform> playerTransform;
    std::vector<Ref<PedestrianNode>> allNodes;
    std::vector<Transform*> _validNodeCache; // scratch of one pick's candidates
    std::vector<float> originalMaxDim;       // per pool item: its largest dimension as built (m)
    float nextSpawnTime = 0.0f;
    bool nodesInitialized = false;

    // Since the pool was built: items placed and items collected.
    int shownTotal = 0;
    int collectedTotal = 0;

    // Items shown now.
    int ShownCount() const;
    // Places one hidden item; false when none is free or no node suits it.
    bool Spawn();
    void FindRunner();
    void BuildNodeList();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void BuildPool();
    Transform* PickNode(float minDist, float maxDist, float minDot);
    static float LargestDimension(GameObject* go);

    std::vector<Ref<Transform>> containerNodes_; // the fallback node list: transforms under the container
};

} // namespace jv
