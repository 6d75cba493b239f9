#pragma once
// One pooled citizen of the street crowd. The manager builds it once (Setup), brings it into the street at a
// walk-graph node (Initialize), steps it every frame (Tick) and parks it again (Park). It has no frame calls
// of its own and stays disabled. A walker follows the walk graph, alone or beside a leader; an idler stands
// near a node or talks in a group and walks away when its idle time is over. Steering and collisions
// (giving way, separation, the forward probe, the move check, ground following) are the second half of the
// file.
#include <cstdint>
#include <memory>
#include <string>

#include "city/PedestrianAppearance.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/PlayableGraph.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "world/city/PedestrianNode.h"

namespace jv {

class PedestrianManager;

enum class PedestrianRole { Walker = 0, Idler = 1 };
enum class PedestrianState { Normal = 0, Reacting = 1 };

class QuestPedestrian final : public Component {
    JV_COMPONENT(QuestPedestrian)
public:
    static constexpr uint8_t ColObstacle = 0;
    static constexpr uint8_t ColPedestrian = 1;
    static constexpr uint8_t ColPCollider = 2;
    static constexpr float MinSeparation = 0.6f;
    static constexpr float MinPlayerSeparation = 0.75f;
    static constexpr float MinCoachSeparation = 0.7f;
    static constexpr float ReactionCooldownTime = 8.0f;

    float walkSpeed = 0.8f;
    float rotationSpeed = 3.0f;
    float evasionRadius = 1.8f;
    float reactDistance = 8.0f;

    // ---- lifecycle, called by the manager ----
    void Setup(const Shader* tintShader, AnimationClip* walkClip, AnimationClip* idleClip, AnimationClip* reactionClip);
    void Initialize(PedestrianManager* mgr, PedestrianNode* startNode, Transform* head, PedestrianRole role,
                    bool usePresetTransform, QuestPedestrian* pairLeader, float pairSide);
    void Park();
    void Tick(float frameDt, int64_t frame);
    void SetConversation(Vector3 center, float lifetime);
    bool IsInConversationAt(Vector3 center) const;

    bool IsActive() const { return isActive_; }
    float CurrentSpeed() const { return lastSpeed; }
    bool IsCrossing() const { return isCrossing; }
    void AssignNextNode(PedestrianNode* node) { targetNode = node; }
    void TriggerReaction();
    void AdvanceNode();
    void UpdatePendingCrossing(float dt);
    void BecomeWalker();
    // Bumped by every Initialize: a follower that sees it change knows its leader went and came back.
    uint32_t activationSerial() const { return activationSerial_; }

    // ---- animation, facing and footsteps ----
    static int H_Walk(), H_Idle1(), H_Idle2(), H_Talk1(), H_Talk2(), H_Listen();
    void SetupMixerGraph();
    int PickConvoState() const;
    void CrossFadeTo(int state);
    Vector3 IdleFacing(float dt);

    // ---- steering and collisions ----
    Vector3 ComputeEvasion(Vector3 p, Vector3 runner, bool isIdler, Vector3 desired);
    Vector3 Separate(Vector3 p) const;
    Vector3 SeparateFromPlayerAndCoach(Vector3 p, Vector3 runner) const;
    static uint8_t KindOf(const Collider* c);
    bool InsideObstacle(Vector3 p) const;
    bool InsideWall(Vector3 p) const;
    bool CheckObstacleAt(Vector3 p, float heightOffset, float radius) const;
    bool TryGround(Vector3 origin, float maxDistance, float& height) const;
    bool TryGraphHeight(Vector3 p, float& height) const;
    void SnapToGround();
    bool IsSpotOccupied(Vector3 p) const;
    // Sizes the collider-kind cache for every collider id made so far (the manager calls it at start).
    static void ReserveKindCache(uint64_t maxId);

    // ---- state (names as the crowd's design uses them) ----
    PedestrianManager* manager = nullptr; // the live manager outlives its pooled children
    Ref<PedestrianNode> targetNode;
    Ref<PedestrianNode> previousNode;
    Ref<Animator> animator;
    Ref<Transform> playerTransform;
    PedestrianRole currentRole = PedestrianRole::Walker;
    PedestrianState currentState = PedestrianState::Normal;
    std::unique_ptr<PedestrianAppearance> appearance;
    std::vector<Ref<Collider>> ownColliders;
    Vector3 baseScale = Vector3::one();
    bool isChild = false;
    PlayableGraph customGraph;
    AnimationMixerPlayable mixerPlayable;
    AnimationClipPlayable walkPlayable, idlePlayable, reactionPlayable;
    Ref<AnimationClip> assignedWalkClip, assignedIdleClip, assignedReactionClip;
    bool useController = false;
    int curStateHash = 0, idleHash = 0, convoHash = 0;
    bool hasIdle2 = false, hasTalk1 = false, hasTalk2 = false, hasListen = false;
    float reactionCooldown = 0.0f;
    bool canReact = false;
    Vector3 currentVelocity;
    Vector3 evasionTarget;
    Vector3 lastPosition;
    float stuckTimer = 0.0f;
    float walkWeight = 0.0f, idleWeight = 1.0f, reactionWeight = 0.0f;
    float individualSpeedMult = 1.0f;
    float bodySpeedMult = 1.0f;
    float heightScale = 1.0f;
    float gaitTimer = 0.0f;
    float lastSpeed = 0.0f;
    Ref<QuestPedestrian> leader;
    float sideOffset = 0.0f;
    float laneOffset = 0.0f;
    bool isCrossing = false;
    bool crossingPending = false;
    Ref<PedestrianNode> crossingTarget;
    float crossingWaitTotal = 0.0f;
    float waitTimer = 0.0f;
    Vector3 faceDir = Vector3::forward();
    bool lookAround = false;
    bool inConversation = false;
    Vector3 groupCenter;
    float attentionYaw = 0.0f, attentionTimer = 0.0f;
    float idleLifetime = 0.0f;
    bool pathStop = false;
    float obstacleTimer = 0.0f;
    Vector3 obstacleAvoid;
    float heightBias = 0.0f;
    float stepPhase = 0.0f;
    float stepLoudness = 1.0f;
    float accumDt = 0.0f;
    int stride = 1;
    float lodTimer = 0.0f;
    int tickSeed = 0;
    std::string originalPrefabName;
    int templateIndex = -1; // which of the manager's templates it was built from
    int assignedVoiceType = 0; // a VoiceType, written at pool time

    BodyType body = BodyType::Normal; // the build of this activation

    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }

    // Where a moving citizen at p heads: its slot beside its leader, or its target node shifted right of the
    // link by its lane (half while crossing, none during a side-step).
    Vector3 TargetPoint(Vector3 p, float& distance, Vector3& desired) const;

private:
    void SetupAnimation();
    void StartAnimation();
    void Animate(float dt, float speed, bool reacting, bool waiting);
    void TimeFootstep(float dt, Vector3 p, Vector3 head);
    void ProbeAhead(Vector3 p, const Quaternion& rot);
    bool MoveBlocked(Vector3 from, Vector3 move) const;
    bool IsOwn(const Collider* c) const;

    bool isActive_ = false;
    uint32_t activationSerial_ = 0;
    uint32_t leaderSerial_ = 0;
    bool waitingCrossingCounted_ = false; // the pending crossing met a red light or a car
};

} // namespace jv
