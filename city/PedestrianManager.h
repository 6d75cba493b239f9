#pragma once
// The street crowd. A fixed pool of citizens is built once from the scene's citizen templates; four times a
// second the manager parks citizens that are far away or out of the runner's sight and brings parked ones
// back at walk-graph nodes in a ring around the runner, ahead of the runner's motion where it can and never
// where the runner can see them appear. Every frame it steps each citizen in the street. It also owns what
// the citizens share: the runner's smoothed velocity, the coach's position, the view and sight tests, the
// wall test, the crossing test against signals and moving cars, and four footstep sources.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "city/QuestPedestrian.h"
#include "core/RunLinks.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Physics.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "world/city/PedestrianNode.h"

namespace jv {

// A citizen model: the engine copies no objects, so a template is the function that builds one (a root at
// the feet, facing +z). An empty function is a missing entry.
struct CitizenTemplate {
    std::string name;
    std::function<GameObject*()> build;
};

// Running counts of what the crowd did, for the headless report.
struct CrowdStats {
    int activeMax = 0;
    int spawns = 0;
    int despawns = 0;
    float spawnMinMeters = -1.0f; // nearest spawn to the runner (horizontal); -1 before the first
    int nodeArrivals = 0;
    int crossings = 0;       // crossings started
    int crossingsDone = 0;   // reached the far side
    int crossingWaits = 0;   // pending crossings that had to wait for a light or a car
    int gaveUp = 0;
    int giveWay = 0;         // evasion steps with a giving-way term (runner or coach)
    int sideSteps = 0;
    int movesTakenBack = 0;
    int footsteps = 0;       // footsteps played
    int builds[3] = {0, 0, 0}; // activations by build: thin, normal, heavy
};

class PedestrianManager final : public Component, public CrowdLink {
    JV_COMPONENT(PedestrianManager)
public:
    // ---- tuning ----
    Ref<Transform> playerCamera;
    std::vector<CitizenTemplate> citizenPrefabs;
    const Shader* clothTintShader = nullptr;
    int maxActivePedestrians = 25;
    float spawnRadius = 55.0f;
    float despawnRadius = 75.0f;
    float protectedRadius = 35.0f;
    float minSpawnDistance = 14.0f;
    float absoluteDespawnDistance = 110.0f;
    float viewConeHalfAngle = 75.0f;
    int occlusionMask = Physics::AllLayers;
    float tickInterval = 0.25f;
    std::vector<Ref<AnimationClip>> walkClips, idleClips, reactionClips;
    float idlerProbability = 0.4f;
    float groupProbability = 0.7f;
    float walkingPairProbability = 0.25f;
    float crossingProbability = 0.3f;
    float pauseProbability = 0.06f;
    int vehicleMask = Physics::AllLayers;
    float carClearance = 14.0f;
    float trafficLightRadius = 10.0f;
    bool enableClothTint = false;
    float keepOriginalColorsChance = 0.3f;
    bool varyHairColor = true;
    float thinProbability = 0.2f;
    float heavyProbability = 0.15f;
    float shadowDistance = 18.0f;
    bool enableFootsteps = true;
    float footstepRadius = 2.5f;
    float footstepVolume = 0.35f;
    std::vector<Ref<AudioClip>> footstepClips;
    bool enableBabble = true;
    std::vector<Ref<AudioClip>> babbleClips;

    // ---- state ----
    std::vector<Ref<QuestPedestrian>> pedestrianPool;
    std::vector<Ref<QuestPedestrian>> activePedestrians;
    std::vector<Ref<PedestrianNode>> allNodes;
    Vector3 camPos;
    Vector3 camFwd = Vector3::forward();
    float cosViewCone = 0.0f;
    float tickTimer = 0.0f;
    int despawnCursor = 0;
    Vector3 lastCamPos;
    bool hasLastCamPos = false;
    Vector3 PlayerVelocity;
    std::vector<Ref<GameObject>> pedStopObjects;
    std::vector<Vector3> pedStopPositions;
    std::vector<Ref<AudioSource>> stepSources;
    int stepNext = 0;
    Ref<Component> babble;
    CrowdStats stats;

    static PedestrianManager* Instance();

    // ---- shared services ----
    Vector3 CoachPosition() const;
    Vector3 CoachVelocity() const;
    bool HasCoach() const;
    bool FootstepsActive() const { return !stepSources.empty(); }
    float FootstepRadiusSq() const { return footstepRadius * footstepRadius; }
    bool IsInViewCone(Vector3 p) const;
    bool IsVisibleToPlayer(Vector3 p) const;
    bool IsBlockedByWallOrObstacle(Vector3 from, Vector3 to) const;
    bool IsCrossingSafe(Vector3 from, Vector3 to) const;
    void PlayFootstep(Vector3 position, float loudness);
    static int WallLayerMask();
    // A horizontal ray that stops a walker: the nearest solid, steep hit that is not ground or the runner.
    static bool WallRay(Vector3 origin, Vector3 dir, float length);
    int ActivePedestrianCount() const override { return static_cast<int>(activePedestrians.size()); }

    // ---- passes (public for tests) ----
    void DespawnPass();
    void SpawnPass();
    PedestrianNode* FindSpawnNode();
    bool IsCrowded(Vector3 p, float sqrRadius) const;
    bool IsBlockedByBigOccluder(Vector3 from, Vector3 to) const;
    QuestPedestrian* GetAvailablePed() const;
    void SpawnWalker(PedestrianNode* node);
    void SpawnIdlerGroup(PedestrianNode* node);
    void DespawnPedestrian(QuestPedestrian* p);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CacheTrafficLights();
    void InitFootsteps();
    void InitializePool();
    void ActivatePed(QuestPedestrian* p, PedestrianNode* node, PedestrianRole role, bool usePresetTransform,
                     QuestPedestrian* leader, float side);
    void NoteSpawnAt(Vector3 p);
    bool started_ = false;
    std::vector<char> visibleTemplates_; // templates of citizens the runner sees at close range
};

} // namespace jv
