/*
 * Carries one citizen through its lives in the pool. Setup runs once and ends parked; Initialize
 * starts a life with fresh random traits, Tick moves it, and Park ends it. A tick has a fixed
 * order: reaction and role, waits and crossings, steering into a velocity, height, pushes away
 * from others, the wall check, the transform write, then footstep, animation and arrival at a
 * node. Decisions are kept as timers and flags that later ticks read. Costly probes run on some
 * frames only, spread by tickSeed. The query buffers and collider verdicts are shared between
 * citizens.
 */
#include "city/QuestPedestrian.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "city/CrowdCache.h"
#include "city/PedestrianManager.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Statics.h"
#include "platform/scene/Random.h"
#include "platform/text/Log.h"

namespace jv {

JV_REGISTER_COMPONENT(QuestPedestrian);

namespace {

// Holds one verdict per collider id, so names, tags and parents are read once; a collider renamed
// or retagged after its first verdict keeps the old one.
CrowdVerdictCache s_colliderKind;
EngineStatic<int> s_buildingsLayer{-2}; // looked up on first use
// Scratch space for physics queries, overwritten by the next query of the same kind. A loop over
// one of these must not start another such query, and hits beyond the array size are not seen.
std::array<Collider*, 10> overlapResults;
std::array<RaycastHit, 8> groundHits;
std::array<RaycastHit, 8> probeHits;

Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

// Returns zero for a vector too short to have a direction, such as a heading and an evasion that
// cancel out, which avoids dividing by almost nothing.
Vector3 UnitOrZero(Vector3 v, float minLength = 0.00001f) {
    const float m = v.magnitude();
    return m < minLength ? Vector3::zero() : v / m;
}

float HorizontalSqr(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Right of a horizontal heading d.
Vector3 RightOf(Vector3 d) { return {d.z, 0.0f, -d.x}; }

bool Contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

bool ContainsIgnoreCase(const std::string& s, const char* word) {
    std::string a = s, b = word;
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

} // namespace

void QuestPedestrian::ReserveKindCache(uint64_t maxId) { s_colliderKind.Reserve(maxId); }

bool QuestPedestrian::IsOwn(const Collider* c) const { return c && c->transform()->IsChildOf(transform()); }

// ---------------------------------------------------------------------------------------------------------
// Set-up, activation, parking

void QuestPedestrian::Setup(const Shader* tintShader, AnimationClip* walkClip, AnimationClip* idleClip,
                            AnimationClip* reactionClip) {
    assignedWalkClip = walkClip;
    assignedIdleClip = idleClip;
    assignedReactionClip = reactionClip;
    // Kept from the template so that each activation scales from the same base; scaling the
    // current size would pile up over reuses.
    baseScale = transform()->localScale();
    isChild = ContainsIgnoreCase(originalPrefabName, "child") || ContainsIgnoreCase(originalPrefabName, "kid");
    // The mask keeps the seed non-negative and gives citizens different phases, so their probes
    // and skipped steps fall on different frames.
    tickSeed = static_cast<int>(instanceId() & 0x7FFFu);
    std::vector<Collider*> cols;
    GetComponentsInChildren<Collider>(cols, true);
    ownColliders.clear();
    for (Collider* c : cols) ownColliders.emplace_back(c);
    appearance = std::make_unique<PedestrianAppearance>(gameObject(), tintShader);
    SetupAnimation();
    Park();
}

void QuestPedestrian::Initialize(PedestrianManager* mgr, PedestrianNode* startNode, Transform* head,
                                 PedestrianRole role, bool usePresetTransform, QuestPedestrian* pairLeader,
                                 float pairSide) {
    // A pooled object comes back as a different citizen, and this number tells the two lives
    // apart. Followers store it to notice that their leader has been reused.
    ++activationSerial_;
    manager = mgr;
    targetNode = startNode;
    previousNode = nullptr;
    playerTransform = head;
    currentRole = role;
    leader = pairLeader;
    leaderSerial_ = pairLeader ? pairLeader->activationSerial() : 0;
    sideOffset = pairSide;
    isCrossing = crossingPending = lookAround = inConversation = pathStop = false;
    crossingTarget = nullptr;
    walkSpeed = 0.8f;
    crossingWaitTotal = 0.0f;
    waitTimer = 0.0f;
    waitingCrossingCounted_ = false;

    gaitTimer = Random::Range(0.0f, 100.0f);
    currentState = PedestrianState::Normal;
    // The random delay keeps citizens activated together from reacting at the same moment.
    reactionCooldown = Time::time() + Random::Range(0.0f, 8.0f);
    stuckTimer = 0.0f;
    // Rolled once per life: 30 percent of idlers and 5 percent of the others can react to the
    // runner at all.
    canReact = Random::value() < (role == PedestrianRole::Idler ? 0.3f : 0.05f);
    idleLifetime = Random::Range(40.0f, 120.0f);
    laneOffset = Random::Range(0.15f, 0.5f);
    obstacleTimer = 0.0f;
    obstacleAvoid = Vector3::zero();
    // Starts somewhere within a step so that footsteps of neighbours don't fall together.
    stepPhase = Random::Range(0.0f, 1.0f);
    attentionYaw = 0.0f;
    attentionTimer = Random::Range(1.0f, 4.0f);
    walkWeight = 0.0f;
    idleWeight = 1.0f;
    reactionWeight = 0.0f;
    currentVelocity = Vector3::zero();
    accumDt = 0.0f;
    stride = 1;
    lodTimer = 0.0f;
    evasionTarget = Vector3::zero();

    Vector3 scale = Vector3::one();
    body = BodyType::Normal;
    if (appearance && mgr) scale = appearance->Randomize(*mgr, isChild, body);
    transform()->SetLocalScale(Vector3::Scale(baseScale, scale));
    // The floor of 0.5 matters because cadence and footstep timing divide by this value.
    heightScale = std::max(scale.y, 0.5f);
    float loudness = 1.0f;
    bodySpeedMult = 1.0f;
    if (body == BodyType::Heavy) {
        bodySpeedMult = 0.88f;
        loudness = 1.2f;
    } else if (body == BodyType::Thin) {
        bodySpeedMult = 1.05f;
        loudness = 0.85f;
    }
    stepLoudness = loudness * (isChild ? 0.7f : 1.0f);
    // A follower takes the leader's multiplier so that the pair keeps pace, which means the leader
    // must be initialized first. Others roll their own: a heavy citizen gets between 0.79 and
    // 1.01.
    individualSpeedMult = pairLeader ? pairLeader->individualSpeedMult : Random::Range(0.9f, 1.15f) * bodySpeedMult;

    Transform* t = transform();
    if (startNode && !usePresetTransform) {
        const Vector3 nodePos = startNode->Position();
        if (role == PedestrianRole::Idler) {
            // Tries up to five points around the node, using only the horizontal part of the
            // random offset. A point is rejected if a person is already there or if a wall or
            // obstacle lies between it and the node.
            for (int k = 0; k < 5; ++k) {
                const Vector3 r = Random::insideUnitSphere() * 1.5f;
                Vector3 cand{nodePos.x + r.x, nodePos.y, nodePos.z + r.z};
                float g = 0.0f;
                // Starting 0.8 above the node finds a kerb or a slope near it; without ground
                // there the node's height is used.
                cand.y = TryGround(cand + Vector3(0.0f, 0.8f, 0.0f), 3.5f, g) ? g : nodePos.y;
                if (IsSpotOccupied(cand)) continue;
                if (manager && manager->IsBlockedByWallOrObstacle(nodePos, cand)) continue;
                t->SetPosition(cand);
                break;
            }
            const Vector3 toNode = Flat(nodePos - t->position());
            // Idlers turn towards their node, unless they stand so close (about 0.3 m) that the
            // direction means little.
            if (toNode.sqrMagnitude() >= 0.1f) t->SetRotation(Quaternion::LookRotation(toNode.normalized()));
        } else {
            t->SetPositionAndRotation(nodePos, startNode->transform()->rotation());
        }
    }

    SnapToGround();
    // How far the node floats above the ground here, taken after the snap. TryGraphHeight
    // subtracts it, so the height from the graph agrees with the height from the ground ray.
    if (startNode) heightBias = std::clamp(startNode->Position().y - t->position().y, -0.3f, 0.3f);
    // Must follow the snap: the first tick measures its move from this point, and an old position
    // would look like a jump across the street.
    lastPosition = t->position();
    faceDir = t->forward();
    idleHash = (hasIdle2 && Random::value() < 0.5f) ? H_Idle2() : H_Idle1();
    convoHash = H_Listen();
    StartAnimation();

    if (appearance) {
        appearance->SetRenderersEnabled(true);
        appearance->SetShadows(true);
    }
    for (const auto& c : ownColliders)
        if (Collider* col = c.get()) col->SetEnabled(true);
    isActive_ = true;
    // The component stays disabled because the manager steps citizens through Tick; isActive_ is
    // what marks a live one.
    SetEnabled(false);
}

void QuestPedestrian::Park() {
    isActive_ = false;
    // Dropped so that a parked citizen holds on to no partner. Its own followers notice through
    // IsActive and the serial.
    leader = nullptr;
    inConversation = false;
    if (customGraph.IsValid()) customGraph.Stop();
    if (useController)
        if (Animator* a = animator.get()) a->SetEnabled(false);
    if (appearance) appearance->SetRenderersEnabled(false);
    for (const auto& c : ownColliders)
        if (Collider* col = c.get()) col->SetEnabled(false);
    SetEnabled(false);
}

void QuestPedestrian::SetConversation(Vector3 center, float lifetime) {
    groupCenter = center;
    inConversation = true;
    idleLifetime = lifetime;
}

bool QuestPedestrian::IsInConversationAt(Vector3 center) const {
    // Centres within 0.1 m count as the same conversation.
    return isActive_ && inConversation && currentRole == PedestrianRole::Idler &&
           (groupCenter - center).sqrMagnitude() < 0.01f;
}

void QuestPedestrian::TriggerReaction() {
    // A reaction under way is not restarted, so its clip plays on.
    if (currentState == PedestrianState::Reacting) return;
    currentState = PedestrianState::Reacting;
    if (reactionPlayable.IsValid()) reactionPlayable.SetTime(0.0);
}

// ---------------------------------------------------------------------------------------------------------
// The step

Vector3 QuestPedestrian::TargetPoint(Vector3 p, float& distance, Vector3& desired) const {
    Vector3 T;
    QuestPedestrian* lead = leader.get();
    // A follower aims beside its leader, sideOffset to the right (negative for left) and 0.2
    // behind, and ignores the graph while it has one.
    if (lead) {
        Transform* lt = lead->transform();
        T = lt->position() + lt->right() * sideOffset - lt->forward() * 0.2f;
    } else {
        const Vector3 node = targetNode->Position();
        T = node;
        // A citizen fresh from spawning has no previous node, so its own position serves as the
        // start of the link.
        const Vector3 from = previousNode ? previousNode->Position() : p;
        Vector3 d = Flat(node - from);
        const float len = d.magnitude();
        if (len > 0.1f) {
            d = d / len;
            // Walkers keep to the right of the link, so opposing streams pass each other: heading
            // +z with a lane of 0.3 aims 0.3 towards +x. The lane is halved on a crossing, and
            // zero during a side step, where it could pull the citizen back into the obstacle.
            const float lane = obstacleTimer > 0.0f ? 0.0f : (isCrossing ? laneOffset * 0.5f : laneOffset);
            T = node + RightOf(d) * lane;
        }
    }
    const Vector3 to = Flat(T - p);
    distance = to.magnitude();
    desired = distance < 0.001f ? Vector3::zero() : to / distance;
    return T;
}

void QuestPedestrian::Tick(float frameDt, int64_t frame) {
    if (!isActive_ || !targetNode || !playerTransform) return;
    Transform* t = transform();
    Vector3 P = t->position();
    const Vector3 H = playerTransform->position();

    // Time from skipped frames is collected and spent in the next full step, so distant citizens
    // walk as fast as near ones.
    accumDt += frameDt;
    lodTimer -= frameDt;
    if (lodTimer <= 0.0f) {
        lodTimer = 0.5f;
        const float d2 = (P - H).sqrMagnitude();
        // Citizens within 25 m step each frame, within 40 m every second frame, and beyond that
        // every fourth.
        stride = d2 < 625.0f ? 1 : (d2 < 1600.0f ? 2 : 4);
        if (appearance && manager) appearance->SetShadows(d2 < manager->shadowDistance * manager->shadowDistance);
    }
    const int64_t f = frame + tickSeed;
    if (stride > 1 && f % stride != 0) return;

    // The cap stops a long hitch from turning into one large move.
    const float dt = std::min(accumDt, 0.25f);
    accumDt = 0.0f;
    gaitTimer += dt;
    const float w = std::sin(1.5f * gaitTimer);
    Quaternion rot = t->rotation();

    // Reaction to the runner coming close.
    if (currentState == PedestrianState::Normal && canReact && f % 10 == 0 && Time::time() > reactionCooldown &&
        Vector3::Distance(P, H) < reactDistance)
        TriggerReaction();
    if (currentState == PedestrianState::Reacting) {
        const Vector3 toRunner = Flat(H - P);
        if (toRunner.sqrMagnitude() > 0.1f)
            rot = Quaternion::Slerp(rot, Quaternion::LookRotation(toRunner.normalized()),
                                    std::min(dt * rotationSpeed * 2.0f, 1.0f));
        // Horizontal distance is never greater than the full distance used to start a reaction, so
        // a new reaction can't end in the same step.
        if (toRunner.sqrMagnitude() >= reactDistance * reactDistance) {
            currentState = PedestrianState::Normal;
            reactionCooldown = Time::time() + ReactionCooldownTime;
        }
    }
    const bool reacting = currentState == PedestrianState::Reacting;

    if (currentRole == PedestrianRole::Idler && !reacting) {
        idleLifetime -= dt;
        if (idleLifetime <= 0.0f) {
            // BecomeWalker picks its way from the transform's forward, so the rotation worked out
            // so far has to be written first and read back after.
            t->SetRotation(rot);
            BecomeWalker();
            rot = t->rotation();
        }
    }

    if (leader) {
        QuestPedestrian* l = leader.get();
        // The serial catches a leader that was parked and sent out again as someone else between
        // two steps. A follower that loses its leader goes on alone towards its own target node.
        if (!l->IsActive() || l->currentRole != PedestrianRole::Walker || l->activationSerial() != leaderSerial_)
            leader = nullptr;
    }

    // Counted down before the crossing update, which does nothing while the timer still runs.
    if (waitTimer > 0.0f) waitTimer -= dt;
    if (crossingPending) UpdatePendingCrossing(dt);
    if (!targetNode) return;
    const bool waiting = waitTimer > 0.0f || crossingPending;
    const bool moving = currentRole == PedestrianRole::Walker && currentState == PedestrianState::Normal && !waiting;

    Vector3 desired;
    float distToTarget = 0.0f;
    Vector3 T = P;
    if (moving) {
        T = TargetPoint(P, distToTarget, desired);
        if (obstacleTimer > 0.0f) {
            obstacleTimer -= dt;
            // obstacleTimer starts at 2.2, so the side step has full weight for 1.2 seconds and
            // fades over the last one. At full weight it bends the heading by 45 degrees.
            desired = UnitOrZero(desired + std::clamp(obstacleTimer, 0.0f, 1.0f) * obstacleAvoid);
        }
        if (f % 4 == 0) ProbeAhead(P, rot);
    } else {
        // A stop found by an earlier probe must not hold the citizen when it starts to walk again.
        pathStop = false;
    }

    // The result is kept for the steps in between, which steer with the last value.
    if (f % 3 == 0) evasionTarget = ComputeEvasion(P, H, currentRole == PedestrianRole::Idler, desired);

    float speed = 0.0f;
    if (moving && !pathStop && walkSpeed > 0.1f)
        speed = (walkSpeed + 0.12f * w) * individualSpeedMult * (isCrossing ? 1.15f : 1.0f);
    if (QuestPedestrian* l = leader.get(); l && speed > 0.0f) {
        // A follower matches its leader at a gap of 0.3 m, since 0.3 + 0.7 is 1, and goes up to
        // 1.5 times as fast from 0.8 m on. The floor of 0.2 lets it close up on a standing leader,
        // and within 0.4 m of one it stops.
        speed = (distToTarget < 0.4f && l->lastSpeed < 0.1f)
                    ? 0.0f
                    : std::clamp(distToTarget + 0.7f, 0.7f, 1.5f) * std::max(l->lastSpeed, 0.2f);
    }
    lastSpeed = speed;

    Vector3 wanted;
    // Normalizing the sum means evasion changes the direction but not the pace. A citizen that
    // isn't moving gets zero and slows down through the blend below.
    if (moving) wanted = UnitOrZero(desired + evasionTarget) * speed;
    currentVelocity = Vector3::Lerp(currentVelocity, wanted, std::clamp(dt * rotationSpeed, 0.0f, 1.0f));

    if (currentVelocity.sqrMagnitude() > 0.001f) {
        if (moving && currentVelocity.sqrMagnitude() > 0.05f)
            rot = Quaternion::Slerp(rot, Quaternion::LookRotation(Flat(currentVelocity).normalized()),
                                    std::min(dt * rotationSpeed * 1.5f, 1.0f));
        P += currentVelocity * dt;
        // The citizen counts as stuck while it covers less than 30 percent of what its speed asks
        // for, as after a move was taken back. Animate then shows it standing instead of walking
        // on the spot.
        stuckTimer = (Vector3::Distance(P, lastPosition) < dt * speed * 0.3f && speed > 0.2f) ? stuckTimer + dt : 0.0f;
    } else {
        stuckTimer = speed > 0.1f ? stuckTimer + dt : 0.0f;
    }

    if (!moving && !reacting) {
        const Vector3 face = IdleFacing(dt);
        if (face.sqrMagnitude() > 0.0001f)
            rot = Quaternion::Slerp(rot, Quaternion::LookRotation(face), std::min(2.0f * dt, 1.0f));
    }

    // Height: the ground under the citizen, else the link's height, else the node's.
    bool grounded = false;
    // The ray is spent on every second frame, within 8 m of the runner, or on a crossing, where
    // the ground can differ most from the straight line between nodes.
    if (f % 2 == 0 || (P - H).sqrMagnitude() < 64.0f || isCrossing) {
        float g = 0.0f;
        if (TryGround(P + Vector3(0.0f, 1.0f, 0.0f), 3.5f, g)) {
            // The blend hides small steps: at 60 frames a second it closes half the gap per step,
            // and from a step of 1/30 second on it closes all of it.
            P.y += std::clamp(30.0f * dt, 0.0f, 1.0f) * (g - P.y);
            grounded = true;
        }
    }
    if (!grounded) {
        float h = 0.0f;
        if (TryGraphHeight(P, h)) P.y += std::clamp(15.0f * dt, 0.0f, 1.0f) * (h - P.y);
        else P.y += std::clamp(10.0f * dt, 0.0f, 1.0f) * (targetNode->Position().y - P.y);
    }
    // Both pushes come before the move check, so that a push into a wall is taken back like a
    // step.
    if (moving && manager) P = Separate(P);
    P = SeparateFromPlayerAndCoach(P, H);

    // The move check: a move into a wall or into an obstacle is taken back (the height change stays).
    const Vector3 move = Flat(P - lastPosition);
    if (move.magnitude() > 0.001f) {
        // A citizen already inside an obstacle may still move, otherwise it could never walk out.
        // A wall has no such exception.
        if (MoveBlocked(lastPosition, move) || InsideWall(P) || (InsideObstacle(P) && !InsideObstacle(lastPosition))) {
            P.x = lastPosition.x;
            P.z = lastPosition.z;
            // Zeroed so that the next step builds up speed afresh rather than pressing on into the
            // wall.
            currentVelocity = Vector3::zero();
            if (manager) ++manager->stats.movesTakenBack;
        }
    } else if ((!moving && InsideObstacle(P)) || InsideWall(P)) {
        // Sub-millimetre steps go unchecked otherwise, and a slow push creeps a citizen into a facade.
        P.x = lastPosition.x;
        P.z = lastPosition.z;
    }

    t->SetPositionAndRotation(P, rot);
    lastPosition = P;

    TimeFootstep(dt, P, H);
    Animate(dt, speed, reacting, waiting);

    // Arrival counts within 0.6 m of the aimed point, lane included. It is tested after the
    // transform is written because AdvanceNode reads the new forward. Followers skip it, as their
    // route is the leader's.
    if (currentRole == PedestrianRole::Walker && !reacting && !waiting && !leader && HorizontalSqr(P, T) < 0.36f)
        AdvanceNode();
}

bool QuestPedestrian::MoveBlocked(Vector3 from, Vector3 move) const {
    // The caller guarantees a move longer than a millimetre, so the division holds.
    const float len = move.magnitude();
    const Vector3 d = move / len;
    // The extra 0.38 keeps the body clear of the wall, and the lower ray finds what the upper one
    // passes over.
    return PedestrianManager::WallRay(from + Vector3(0.0f, 0.7f, 0.0f), d, len + 0.38f) ||
           PedestrianManager::WallRay(from + Vector3(0.0f, 0.32f, 0.0f), d, len + 0.38f);
}

// The rays of the move check miss a wall met at a shallow angle or by steps under a millimetre, and a ray
// that starts inside a wall sees nothing: a citizen pushed slowly against a facade would end up inside it.
// A move whose body point lands inside a wall is taken back too.
bool QuestPedestrian::InsideWall(Vector3 p) const {
    const int n = Physics::OverlapSphereNonAlloc(p + Vector3(0.0f, 0.7f, 0.0f), 0.05f, std::span<Collider*>(overlapResults),
                                                 PedestrianManager::WallLayerMask(), QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        const Collider* c = overlapResults[static_cast<size_t>(i)];
        if (!c || IsOwn(c) || c->isTrigger() || KindOf(c) != ColObstacle) continue;
        const Rigidbody* rb = c->attachedRigidbody();
        // Bodies moved by physics are not walls; the checks here look at fixed and kinematic
        // colliders.
        if (rb && !rb->isKinematic()) continue;
        const std::string& name = c->gameObject()->name();
        // Ground pieces can rise into the sphere on slopes and kerbs, so they are excluded by
        // name.
        if (Contains(name, "Road") || Contains(name, "Sidewalk") || Contains(name, "Player") || Contains(name, "Smartband"))
            continue;
        return true;
    }
    return false;
}

// Gives the direction a standing citizen should turn to: a base direction plus a yaw that depends
// on what it is doing. The result can be zero, which the caller skips. In a conversation it also
// picks the next pose, which Animate plays later in the same step.
Vector3 QuestPedestrian::IdleFacing(float dt) {
    Vector3 base = Flat(faceDir);
    float yaw = 0.0f;
    if (inConversation) {
        const Vector3 toCenter = Flat(groupCenter - transform()->position());
        // Someone almost at the centre has no direction to it and keeps faceDir.
        if (toCenter.sqrMagnitude() >= 0.01f) base = toCenter.normalized();
        attentionTimer -= dt;
        if (attentionTimer <= 0.0f) {
            attentionTimer = Random::Range(2.5f, 6.0f);
            attentionYaw = Random::Range(-40.0f, 40.0f);
            convoHash = PickConvoState();
        }
        yaw = attentionYaw;
    } else if (lookAround) {
        // Sweeps 50 degrees to either side, for a walker waiting at a crossing.
        yaw = 50.0f * std::sin(1.3f * gaitTimer);
    } else if (currentRole == PedestrianRole::Idler) {
        attentionTimer -= dt;
        if (attentionTimer <= 0.0f) {
            attentionTimer = Random::Range(3.0f, 8.0f);
            attentionYaw = Random::Range(-60.0f, 60.0f);
        }
        yaw = attentionYaw;
    }
    if (base.sqrMagnitude() < 0.0001f) base = Flat(transform()->forward());
    return Quaternion::AngleAxis(yaw, Vector3::up()) * UnitOrZero(base);
}

// ---------------------------------------------------------------------------------------------------------
// Animation, facing and footsteps

int QuestPedestrian::H_Walk() { static const int h = Animator::StringToHash("walk"); return h; }
int QuestPedestrian::H_Idle1() { static const int h = Animator::StringToHash("idle1"); return h; }
int QuestPedestrian::H_Idle2() { static const int h = Animator::StringToHash("idle2"); return h; }
int QuestPedestrian::H_Talk1() { static const int h = Animator::StringToHash("talk1"); return h; }
int QuestPedestrian::H_Talk2() { static const int h = Animator::StringToHash("talk2"); return h; }
int QuestPedestrian::H_Listen() { static const int h = Animator::StringToHash("listen"); return h; }

void QuestPedestrian::SetupAnimation() {
    std::vector<Animator*> all;
    GetComponentsInChildren<Animator>(all, true);
    Animator* use = nullptr;
    // A human rig is preferred; without one the first animator found is used.
    for (Animator* a : all)
        if (a->isHuman()) {
            use = a;
            break;
        }
    if (!use && !all.empty()) use = all.front();
    animator = use;
    // The controller is used only if it has both basic states. The other states are optional and
    // noted one by one, so that a pose is picked only where it exists.
    useController = use && use->HasState(0, H_Walk()) && use->HasState(0, H_Idle1());
    if (useController) {
        hasIdle2 = use->HasState(0, H_Idle2());
        hasTalk1 = use->HasState(0, H_Talk1());
        hasTalk2 = use->HasState(0, H_Talk2());
        hasListen = use->HasState(0, H_Listen());
    }
    for (Animator* a : all) {
        // Animators left with a controller would pose the same body against the chosen one or the
        // graph.
        if (a != use || !useController) a->SetController(nullptr);
        // Tick sets the position itself, and root motion would move the citizen a second time.
        a->SetApplyRootMotion(false);
    }
    if (use) {
        use->SetEnabled(true);
        use->SetCullingMode(AnimatorCullingMode::CullCompletely);
    }
    if (!useController) SetupMixerGraph();
}

void QuestPedestrian::SetupMixerGraph() {
    if (customGraph.IsValid()) customGraph.Destroy();
    Animator* a = animator.get();
    if (!a) return;
    try {
        customGraph = PlayableGraph::Create("QuestPedestrian_" + gameObject()->name());
        auto out = AnimationPlayableOutput::Create(customGraph, "Animation", a);
        mixerPlayable = AnimationMixerPlayable::Create(customGraph, 3);
        out.SetSourcePlayable(mixerPlayable);
        auto connect = [&](AnimationClip* clip, AnimationClipPlayable& player, int input) {
            // A missing clip leaves its input empty and its playable invalid, which is why later
            // code tests each playable before use.
            if (!clip) return;
            player = AnimationClipPlayable::Create(customGraph, clip);
            customGraph.Connect(player, 0, mixerPlayable, input);
        };
        // Inputs 0, 1 and 2 are idle, walk and reaction; StartAnimation and Animate rely on this
        // order.
        connect(assignedIdleClip.get(), idlePlayable, 0);
        connect(assignedWalkClip.get(), walkPlayable, 1);
        connect(assignedReactionClip.get(), reactionPlayable, 2);
        mixerPlayable.SetInputWeight(0, 1.0f);
        mixerPlayable.SetInputWeight(1, 0.0f);
        mixerPlayable.SetInputWeight(2, 0.0f);
    } catch (const std::exception& e) {
        Log::Error("QuestPedestrian: Failed to setup mixer graph for " + gameObject()->name() + ": " + e.what());
        if (customGraph.IsValid()) customGraph.Destroy();
        // Replaced with empty handles so that the later validity tests fail and the citizen goes
        // on without animation.
        customGraph = PlayableGraph();
        mixerPlayable = AnimationMixerPlayable();
    }
}

void QuestPedestrian::StartAnimation() {
    if (useController) {
        if (Animator* a = animator.get()) {
            a->SetEnabled(true);
            a->SetSpeed(1.0f);
            // Play bypasses CrossFadeTo, so the current state has to be recorded here, or the
            // first fade would compare with the state of the previous life.
            curStateHash = idleHash;
            // The random start time keeps citizens from moving in step.
            a->Play(idleHash, 0, Random::value());
        }
    } else {
        if (idlePlayable.IsValid() && assignedIdleClip)
            idlePlayable.SetTime(Random::Range(0.0f, assignedIdleClip->length()));
        if (walkPlayable.IsValid() && assignedWalkClip)
            walkPlayable.SetTime(Random::Range(0.0f, assignedWalkClip->length()));
        if (mixerPlayable.IsValid()) {
            mixerPlayable.SetInputWeight(0, 1.0f);
            mixerPlayable.SetInputWeight(1, 0.0f);
            mixerPlayable.SetInputWeight(2, 0.0f);
        }
        if (customGraph.IsValid()) customGraph.Play();
    }
}

int QuestPedestrian::PickConvoState() const {
    const float r = Random::value();
    // About a quarter of the picks go to each talk state and half to listening. A missing state
    // falls through to the next test, so a roll of 0.1 without talk1 gives talk2.
    if (r < 0.25f && hasTalk1) return H_Talk1();
    if (r < 0.5f && hasTalk2) return H_Talk2();
    if (hasListen) return H_Listen();
    return idleHash;
}

void QuestPedestrian::CrossFadeTo(int state) {
    // Animate asks for a state on each step; starting the same fade again each time would keep it
    // from finishing.
    if (state == curStateHash) return;
    curStateHash = state;
    if (Animator* a = animator.get()) a->CrossFadeInFixedTime(state, 0.3f, 0);
}

void QuestPedestrian::Animate(float dt, float speed, bool reacting, bool waiting) {
    float tw = 0.0f, ti = 1.0f, tr = 0.0f;
    if (reacting) {
        ti = 0.0f;
        tr = 1.0f;
    } else if (currentRole == PedestrianRole::Walker && !waiting && speed >= 0.1f && stuckTimer <= 0.3f) {
        tw = 1.0f;
        ti = 0.0f;
    }
    // Matches the walk cycle to the ground covered, so the feet don't slide: 0.8 m/s at walkSpeed
    // 0.8 and height 1 gives 0.95. A taller citizen has longer legs and gets a slower cycle.
    const float cadence = currentVelocity.magnitude() / (walkSpeed * heightScale) * 0.95f;
    if (useController) {
        if (Animator* a = animator.get()) {
            if (tw > 0.5f) {
                CrossFadeTo(H_Walk());
                a->SetSpeed(std::clamp(cadence, 0.6f, 1.3f));
            } else {
                a->SetSpeed(1.0f);
                CrossFadeTo(inConversation && currentRole == PedestrianRole::Idler && !reacting ? convoHash : idleHash);
            }
        }
    }
    // A weight goes from 0 to 1 in 0.2 seconds.
    const float step = 5.0f * dt;
    walkWeight = Mathf::MoveTowards(walkWeight, tw, step);
    idleWeight = Mathf::MoveTowards(idleWeight, ti, step);
    reactionWeight = Mathf::MoveTowards(reactionWeight, tr, step);
    if (!useController && mixerPlayable.IsValid()) {
        mixerPlayable.SetInputWeight(0, idleWeight);
        mixerPlayable.SetInputWeight(1, walkWeight);
        mixerPlayable.SetInputWeight(2, reactionWeight);
        if (walkPlayable.IsValid() && walkWeight > 0.01f) walkPlayable.SetSpeed(std::clamp(cadence, 0.5f, 1.3f));
    }
}

void QuestPedestrian::TimeFootstep(float dt, Vector3 p, Vector3 head) {
    // Sound is limited to citizens that step each frame, since skipped frames would make the
    // timing uneven.
    if (!manager || !manager->FootstepsActive() || stride != 1) return;
    const float v = currentVelocity.magnitude();
    if (v <= 0.3f || HorizontalSqr(p, head) >= manager->FootstepRadiusSq()) return;
    // One footstep falls per 0.7 m at height 1, so 0.8 m/s gives a little over one a second.
    // Subtracting 1 below keeps the remainder, which holds the rhythm.
    stepPhase += dt * v / (heightScale * 0.7f);
    if (stepPhase >= 1.0f) {
        stepPhase -= 1.0f;
        manager->PlayFootstep(p, stepLoudness);
    }
}

void QuestPedestrian::OnDestroy() {
    // The graph belongs to the citizen and has to be destroyed with it; Park merely stops it.
    if (customGraph.IsValid()) customGraph.Destroy();
}

// ---------------------------------------------------------------------------------------------------------
// Route decisions

void QuestPedestrian::AdvanceNode() {
    PedestrianNode* N = targetNode.get();
    if (!N) return;
    if (manager) ++manager->stats.nodeArrivals;
    const bool justCrossed = isCrossing;
    // Cleared for the next link. justCrossed keeps the fact for this call, so that a citizen that
    // has just crossed doesn't at once roll to cross back.
    isCrossing = false;
    if (justCrossed && manager) ++manager->stats.crossingsDone;
    Transform* t = transform();

    if (!justCrossed && N->HasCrossing() && manager && manager->crossingProbability > Random::value()) {
        if (PedestrianNode* across = N->GetRandomCrossing()) {
            // The target node stays the near one until the crossing starts, so the citizen waits
            // at the kerb and UpdatePendingCrossing still knows where it stands.
            crossingPending = true;
            crossingTarget = across;
            crossingWaitTotal = 0.0f;
            waitingCrossingCounted_ = false;
            waitTimer = Random::Range(0.8f, 2.5f);
            const Vector3 d = Flat(across->Position() - N->Position());
            faceDir = d.sqrMagnitude() < 0.01f ? t->forward() : d.normalized();
            previousNode = N;
            lookAround = true;
            return;
        }
    }

    PedestrianNode* next = N->GetNextNode(t->forward(), previousNode.get());
    // Updated after the choice of the next node, which needs the old value to know where the
    // citizen came from.
    previousNode = N;
    if (next) {
        targetNode = next;
        Vector3 d = Flat(next->Position() - N->Position());
        const float len = d.magnitude();
        if (len > 0.1f) {
            d = d / len;
            RaycastHit hit;
            // Looks for a wall within 1.3 m to the right of the next node. If there is one the
            // lane becomes zero, since keeping right would lead into it; it stays zero until the
            // next activation.
            if (Physics::Raycast(next->Position() + Vector3(0.0f, 0.85f, 0.0f), RightOf(d), hit, 1.3f,
                                 PedestrianManager::WallLayerMask(), QueryTriggerInteraction::Ignore) &&
                hit.collider && !hit.collider->isTrigger()) {
                const std::string& n = hit.collider->gameObject()->name();
                if (!Contains(n, "Road") && !Contains(n, "Sidewalk")) laneOffset = 0.0f;
            }
        }
    }

    if (manager && !leader && Random::value() < manager->pauseProbability) {
        waitTimer = Random::Range(2.0f, 6.0f);
        lookAround = false;
        // Six pauses in ten turn to the side, left or right with equal chance; the rest look
        // ahead.
        if (Random::value() < 0.6f) faceDir = Random::value() < 0.5f ? t->right() : -t->right();
        else faceDir = t->forward();
    }
}

void QuestPedestrian::UpdatePendingCrossing(float dt) {
    if (waitTimer > 0.0f) return;
    crossingWaitTotal += dt;
    PedestrianNode* from = targetNode.get();
    PedestrianNode* to = crossingTarget.get();
    if (manager && from && to && !manager->IsCrossingSafe(from->Position(), to->Position())) {
        // The flag makes the count one per crossing rather than one per repeated check.
        if (!waitingCrossingCounted_) {
            waitingCrossingCounted_ = true;
            ++manager->stats.crossingWaits;
        }
        if (crossingWaitTotal > 20.0f) {
            crossingPending = false;
            lookAround = false;
            crossingTarget = nullptr;
            ++manager->stats.gaveUp;
            // faceDir points across the street, so its opposite asks for a way off from the kerb.
            if (PedestrianNode* next = from->GetNextNode(-faceDir, nullptr)) {
                previousNode = from;
                targetNode = next;
            }
        } else {
            // Traffic is asked about again after half a second, not on each step.
            waitTimer = 0.5f;
        }
        return;
    }
    if (!to) {
        crossingPending = false;
        lookAround = false;
        return;
    }
    // Copied before targetNode changes below, so that the link runs from the near kerb to the far
    // one.
    previousNode = targetNode;
    lookAround = false;
    isCrossing = true;
    crossingPending = false;
    targetNode = to;
    crossingTarget = nullptr;
    if (manager) ++manager->stats.crossings;
}

void QuestPedestrian::BecomeWalker() {
    currentRole = PedestrianRole::Walker;
    leader = nullptr;
    Transform* t = transform();
    Vector3 heading = t->forward();
    if (inConversation) {
        const Vector3 away = Flat(t->position() - groupCenter);
        // Someone leaving a conversation walks away from its centre, or turns back if standing
        // right on it.
        heading = away.sqrMagnitude() < 0.01f ? -t->forward() : away;
        inConversation = false;
    }
    if (PedestrianNode* old = targetNode.get()) {
        PedestrianNode* next = old->GetNextNode(heading, nullptr);
        previousNode = old;
        if (next) targetNode = next;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Steering and collisions

uint8_t QuestPedestrian::KindOf(const Collider* c) {
    const uint64_t id = c->instanceId();
    uint8_t k = s_colliderKind.Get(id);
    if (k != CrowdVerdictCache::kUnknown) return k;
    // The order matters, as the first match wins: the name is tested before the tag, and the tag
    // before the search through the parents.
    if (Contains(c->gameObject()->name(), "P-Collider")) k = ColPCollider;
    else if (c->CompareTag("Player")) k = ColPedestrian;
    else if (c->GetComponentInParent<QuestPedestrian>(true)) k = ColPedestrian;
    else k = ColObstacle;
    s_colliderKind.Set(id, k);
    return k;
}

void QuestPedestrian::ProbeAhead(Vector3 p, const Quaternion& rot) {
    pathStop = false;
    const Vector3 fwd = rot * Vector3::forward();
    const int n = Physics::SphereCastNonAlloc(p + Vector3(0.0f, 0.33f, 0.0f), 0.25f, fwd, std::span<RaycastHit>(probeHits),
                                              1.5f, Physics::AllLayers, QueryTriggerInteraction::Collide);
    for (int i = 0; i < n; ++i) {
        const RaycastHit& hit = probeHits[static_cast<size_t>(i)];
        const Collider* c = hit.collider;
        if (!c || IsOwn(c)) continue;
        const uint8_t kind = KindOf(c);
        if (kind == ColPCollider) {
            // This kind stops the walker instead of sending it around. The flag holds until the
            // next probe or until the citizen stops moving.
            pathStop = true;
        } else if (kind == ColObstacle && !c->isTrigger() && hit.normal.y < 0.85f && c->bounds().max().y > p.y + 0.1f) {
            const Vector3 o = hit.point - p;
            // Positive when the hit lies to the right, and the step then goes left: facing +z with
            // a hit 0.2 towards +x gives 0.2. A hit dead ahead goes right.
            const float sideValue = fwd.z * o.x - fwd.x * o.z;
            obstacleAvoid = (sideValue > 0.0f ? -1.0f : 1.0f) * RightOf(fwd);
            obstacleTimer = 2.2f;
            if (manager) ++manager->stats.sideSteps;
        }
        return; // the nearest hit decides
    }
}

// Adds up pushes as a vector that the caller blends with the heading: away from the runner and the
// coach when close, out of their path when they approach, and around other citizens. Heights are
// dropped first, so the distances are horizontal.
Vector3 QuestPedestrian::ComputeEvasion(Vector3 p, Vector3 r, bool isIdler, Vector3 g) {
    p.y = r.y = g.y = 0.0f;
    Vector3 E;
    bool gaveWay = false;
    auto avoid = [&](Vector3 other, Vector3 v, float minSpeed, float wayWeight) {
        const Vector3 o = p - other;
        const float d = o.magnitude();
        if (d > 0.001f && d < evasionRadius) E += (o / d) * (evasionRadius - d) * 3.0f;
        // True when the other moves towards this citizen from less than 5 m away. Idlers hold
        // their place.
        if (d > 0.001f && d < 5.0f && !isIdler && manager && v.magnitude() > minSpeed && Vector3::Dot(o, v) > 0.0f) {
            const Vector3 u = v.normalized();
            // The part of the offset at right angles to the motion, so the citizen leaves the path
            // on the side it is already on. With the runner going +z and the citizen 1 to the
            // right and 3 ahead, l points right and the push is (5 - 3.16) * 0.35, about 0.64.
            Vector3 l = o - u * Vector3::Dot(o, u);
            if (l.sqrMagnitude() < 0.0001f) l = RightOf(u);
            E += l.normalized() * (5.0f - d) * wayWeight;
            gaveWay = true;
        }
    };
    avoid(r, manager ? Flat(manager->PlayerVelocity) : Vector3::zero(), 1.0f, 0.35f);
    if (manager && manager->HasCoach()) {
        Vector3 c = manager->CoachPosition();
        c.y = 0.0f;
        avoid(c, Flat(manager->CoachVelocity()), 0.5f, 0.4f);
    }
    if (manager && !isIdler && g.sqrMagnitude() > 0.01f) {
        for (const auto& ref : manager->activePedestrians) {
            const QuestPedestrian* other = ref.get();
            // Partners are left out, since they are meant to walk closer together than strangers.
            if (!other || other == this || other == leader.get() || other->leader.get() == this) continue;
            Vector3 q = Flat(other->transform()->position()) - p;
            const float m2 = q.sqrMagnitude();
            if (m2 > 9.0f || m2 < 0.0001f) continue;
            const float m = std::sqrt(m2);
            const float ahead = Vector3::Dot(g, q) / m;
            if (ahead > 0.2f) {
                const float weight = other->lastSpeed < 0.05f ? 2.2f : 1.4f;
                // Passes on the side away from the other. Met head on, both take their own right
                // and so part. At 1.5 m straight ahead, a walking citizen gives 0.5 * 1.4 = 0.7 to
                // the right.
                const float side = (g.z * q.x - g.x * q.z > 0.05f) ? -1.0f : 1.0f;
                E += ahead * side * ((3.0f - m) / 3.0f) * weight * RightOf(g);
            }
            if (m < 0.9f) E -= (q / m) * (0.9f - m) * 3.0f;
        }
    }
    if (gaveWay && manager) ++manager->stats.giveWay;
    return E;
}

Vector3 QuestPedestrian::Separate(Vector3 p) const {
    if (!manager) return p;
    for (const auto& ref : manager->activePedestrians) {
        const QuestPedestrian* other = ref.get();
        if (!other || other == this) continue;
        const Vector3 o = Flat(p - other->transform()->position());
        const float m2 = o.sqrMagnitude();
        if (m2 >= MinSeparation * MinSeparation) continue;
        const float m = std::sqrt(m2);
        // Two citizens on the same spot have no direction between them, so this one moves to its
        // own right.
        const Vector3 dir = m <= 0.001f ? transform()->right() : o / m;
        // Takes half the overlap from a moving neighbour, which makes room in its own step, and
        // all of it from a standing one, which does not.
        p += dir * (MinSeparation - m) * (other->lastSpeed < 0.05f ? 1.0f : 0.5f);
    }
    return p;
}

Vector3 QuestPedestrian::SeparateFromPlayerAndCoach(Vector3 p, Vector3 r) const {
    auto keepOut = [&](Vector3 c, float minDist) {
        // Moves p to the edge of the circle around c if it is inside, leaving the height alone. At
        // the exact centre there is no way out to choose, so p stays. The coach comes second and
        // has the last word where the circles overlap.
        const Vector3 o = Flat(p - c);
        const float m2 = o.sqrMagnitude();
        if (m2 > 0.0001f && m2 < minDist * minDist) {
            const Vector3 out = o / std::sqrt(m2) * minDist;
            p.x = c.x + out.x;
            p.z = c.z + out.z;
        }
    };
    keepOut(r, MinPlayerSeparation);
    if (manager && manager->HasCoach()) keepOut(manager->CoachPosition(), MinCoachSeparation);
    return p;
}

bool QuestPedestrian::CheckObstacleAt(Vector3 p, float heightOffset, float radius) const {
    const int n = Physics::OverlapSphereNonAlloc(p + Vector3(0.0f, heightOffset, 0.0f), radius,
                                                 std::span<Collider*>(overlapResults), Physics::AllLayers,
                                                 QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        const Collider* c = overlapResults[static_cast<size_t>(i)];
        if (!c || IsOwn(c) || c->isTrigger()) continue;
        const Rigidbody* rb = c->attachedRigidbody();
        if (rb && !rb->isKinematic()) continue;
        // Something no more than 0.08 above the feet, such as a low kerb, can be stepped on and
        // doesn't block.
        if (c->bounds().max().y <= p.y + 0.08f) continue;
        if (KindOf(c) == ColObstacle) return true;
    }
    return false;
}

bool QuestPedestrian::InsideObstacle(Vector3 p) const {
    // Two spheres cover the body: one from 0.05 to 0.65 above the feet, the other from 0.5 to 1.2.
    return CheckObstacleAt(p, 0.35f, 0.3f) || CheckObstacleAt(p, 0.85f, 0.35f);
}

bool QuestPedestrian::TryGround(Vector3 origin, float maxDistance, float& height) const {
    // Zero is also what a miss leaves behind, so callers must look at the result before using the
    // height.
    height = 0.0f;
    if (s_buildingsLayer.get() == -2) s_buildingsLayer = LayerMask::NameToLayer("Buildings");
    const int buildings = s_buildingsLayer.get();
    const int n = Physics::RaycastNonAlloc(origin, Vector3::down(), std::span<RaycastHit>(groundHits), maxDistance,
                                           Physics::AllLayers, QueryTriggerInteraction::Ignore);
    float best = -1.0f;
    for (int i = 0; i < n; ++i) {
        const RaycastHit& hit = groundHits[static_cast<size_t>(i)];
        const Collider* c = hit.collider;
        // Walls and steep faces are not ground; 0.3 admits slopes of up to about 72 degrees.
        if (!c || IsOwn(c) || hit.normal.y <= 0.3f) continue;
        // Keeps citizens from being lifted onto building parts. A negative layer number turns the
        // filter off.
        if (buildings >= 0 && c->gameObject()->layer() == buildings) continue;
        // The nearest hit is searched for here, so the order of the buffer doesn't matter.
        if (best < 0.0f || hit.distance < best) {
            best = hit.distance;
            height = hit.point.y;
        }
    }
    return best >= 0.0f;
}

bool QuestPedestrian::TryGraphHeight(Vector3 p, float& height) const {
    if (!previousNode || !targetNode) return false;
    const Vector3 A = previousNode->Position(), B = targetNode->Position();
    const Vector3 ab = Flat(B - A);
    const float len2 = ab.sqrMagnitude();
    // How far along the link the citizen is, limited to its ends. Halfway between heights 1 and 2
    // with a bias of 0.1 gives 1.4. Nodes at almost the same spot count as reached, which avoids
    // dividing by zero.
    const float t = len2 < 0.0001f ? 1.0f : std::clamp(Vector3::Dot(Flat(p - A), ab) / len2, 0.0f, 1.0f);
    height = A.y + (B.y - A.y) * t - heightBias;
    return true;
}

void QuestPedestrian::SnapToGround() {
    Transform* t = transform();
    Vector3 p = t->position();
    float g = 0.0f;
    if (TryGround(p + Vector3(0.0f, 0.8f, 0.0f), 3.5f, g)) p.y = g;
    else if (targetNode) p.y = targetNode->Position().y;
    else return;
    t->SetPosition(p);
}

bool QuestPedestrian::IsSpotOccupied(Vector3 p) const {
    const int n = Physics::OverlapSphereNonAlloc(p, 0.6f, std::span<Collider*>(overlapResults), Physics::AllLayers,
                                                 QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        const Collider* c = overlapResults[static_cast<size_t>(i)];
        if (!c || IsOwn(c)) continue;
        // The search through the parents finds a citizen whose collider sits on a child object.
        if (c->CompareTag("Player") || c->GetComponentInParent<QuestPedestrian>(true)) return true;
    }
    return false;
}

} // namespace jv
