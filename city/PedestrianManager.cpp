/*
 * Keeps a limited crowd alive around the player from a pool built once at the start. Each frame
 * Update refreshes the camera data and steps the active citizens; at a slower interval it parks
 * those who are far away or unseen and then brings one walker, pair or standing group in at a node
 * out of sight. Parked citizens stay in the pool and are reused. The visibility, wall and crossing
 * tests rely on the camera position and view direction stored at the start of Update.
 */
#include "city/PedestrianManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "city/CrowdCache.h"
#include "city/PedestrianBabble.h"
#include "city/VoiceSystemManager.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Random.h"
#include "platform/scene/Statics.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"
#include "world/city/TrafficCar.h"
#include "world/city/TrafficLight.h"

namespace jv {

JV_REGISTER_COMPONENT(PedestrianManager);

namespace {

EngineStatic<Ref<PedestrianManager>> s_instance;
// -1 means not looked up yet; WallLayerMask fills it at first use.
EngineStatic<int> s_wallMask{-1};
// Holds per collider id whether it is large enough to hide a citizen, so bounds and parents are
// examined only once.
CrowdVerdictCache s_bigOccluder;
// Both buffers are shared and overwritten by the next query, so their hits must be used up before
// another query of the same kind runs.
std::array<Collider*, 64> s_carHits;
std::array<RaycastHit, 8> s_losHits;

bool Contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

float HorizontalSqr(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

PedestrianManager* PedestrianManager::Instance() { return s_instance.get().get(); }

int PedestrianManager::WallLayerMask() {
    if (s_wallMask.get() == -1) s_wallMask = LayerMask::GetMask("Buildings", "Default");
    return s_wallMask.get();
}

// Only the nearest hit is judged. Triggers and objects whose name marks them as ground, player or
// wristband do not count as walls; the name test is case-sensitive.
bool PedestrianManager::WallRay(Vector3 origin, Vector3 dir, float length) {
    RaycastHit hit;
    if (!Physics::Raycast(origin, dir, hit, length, WallLayerMask(), QueryTriggerInteraction::Ignore)) return false;
    const Collider* c = hit.collider;
    if (!c || c->isTrigger()) return false;
    const std::string& n = c->gameObject()->name();
    if (Contains(n, "Road") || Contains(n, "Sidewalk") || Contains(n, "Player") || Contains(n, "Smartband"))
        return false;
    // A normal with y of 0.75 or more belongs to a surface tilted less than about 41 degrees,
    // which counts as ground or ramp rather than wall.
    return hit.normal.y < 0.75f;
}

// The first manager to wake becomes the instance; a second one neither replaces it nor publishes
// itself. OnDestroy mirrors this, so that a duplicate going away does not withdraw the active one.
void PedestrianManager::Awake() {
    if (!s_instance.get()) {
        s_instance = Ref<PedestrianManager>(this);
        CrowdLink::Publish(this);
    }
}

void PedestrianManager::OnDestroy() {
    if (s_instance.get().get() == this) {
        s_instance = Ref<PedestrianManager>();
        CrowdLink::Publish(nullptr);
    }
    PedestrianAppearance::ClearMaterialCache();
}

// The order matters: the pool needs the tint shader, and the collider caches are sized after the
// pool so that the citizens' own colliders are included. started_ is set last. Without an enabled
// node the method returns early and Update stays idle.
void PedestrianManager::Start() {
    if (!playerCamera)
        if (Camera* cam = Camera::main()) playerCamera = cam->transform();

    std::vector<PedestrianNode*> nodes;
    FindObjectsOfType<PedestrianNode>(nodes);
    allNodes.clear();
    allNodes.reserve(nodes.size());
    for (PedestrianNode* n : nodes)
        if (n->enabled()) allNodes.emplace_back(n);
    if (allNodes.empty()) {
        Log::Warning("PedestrianManager: Nessun PedestrianNode trovato in scena!");
        return;
    }

    clothTintShader = enableClothTint ? Shader::Find("Jorvane/PedestrianClothTint") : nullptr;
    // The half angle is at least 80 degrees: a setting of 60 still gives cos 80° ≈ 0.174. Storing
    // the cosine spares an arc cosine in each view test.
    cosViewCone = std::cos(std::max(viewConeHalfAngle, 80.0f) * Mathf::Deg2Rad);

    CacheTrafficLights();
    InitFootsteps();
    if (enableBabble) {
        // The babble lives in the street-audio files; a scene without it simply has no chatter.
        if (!(babble = gameObject()->GetComponent("PedestrianBabble")) && ComponentRegistry::Has("PedestrianBabble"))
            babble = gameObject()->AddComponent("PedestrianBabble");
        auto* b = dynamic_cast<PedestrianBabble*>(babble.get());
        const bool anyClip = std::any_of(babbleClips.begin(), babbleClips.end(), [](const Ref<AudioClip>& c) { return c.get(); });
        if (b && anyClip && b->clips.empty()) b->clips = babbleClips;
    }
    InitializePool();

    // The verdict caches are indexed by collider id: size them for everything the scene holds now.
    std::vector<Collider*> colliders;
    FindObjectsOfType<Collider>(colliders, true);
    uint64_t maxId = 0;
    for (Collider* c : colliders) maxId = std::max(maxId, c->instanceId());
    s_bigOccluder.Reserve(maxId);
    QuestPedestrian::ReserveKindCache(maxId);

    activePedestrians.reserve(pedestrianPool.size() + 4);
    visibleTemplates_.assign(citizenPrefabs.size(), 0);
    started_ = true;
}

// Fills two parallel lists, so an index must mean the same light in both. Positions are read once,
// as only the stop objects' active state is expected to change.
void PedestrianManager::CacheTrafficLights() {
    std::vector<TrafficLight*> lights;
    FindObjectsOfType<TrafficLight>(lights, true);
    pedStopObjects.clear();
    pedStopPositions.clear();
    for (TrafficLight* l : lights) {
        GameObject* stop = l->pedestrianStopObject.get();
        if (!stop) continue;
        pedStopObjects.emplace_back(stop);
        pedStopPositions.push_back(stop->transform()->position());
    }
}

// Without a usable clip no sources are made, and the empty list is what silences PlayFootstep. It
// also guarantees that footstepClips is not empty when a clip is drawn there.
void PedestrianManager::InitFootsteps() {
    stepSources.clear();
    if (!enableFootsteps) return;
    bool anyClip = false;
    for (const auto& c : footstepClips) anyClip = anyClip || c;
    if (!anyClip) return;
    for (int i = 0; i < 4; ++i) {
        GameObject* go = GameObject::Create(Format("PedStep_{0}", i));
        go->transform()->SetParent(transform(), false);
        auto* src = go->AddComponent<AudioSource>();
        src->SetPlayOnAwake(false);
        src->SetSpatialBlend(1.0f);
        src->SetRolloffMode(AudioRolloffMode::Linear);
        src->SetMinDistance(0.5f);
        src->SetMaxDistance(footstepRadius + 0.5f);
        src->SetDopplerLevel(0.0f);
        src->SetPriority(220);
        stepSources.emplace_back(src);
    }
}

void PedestrianManager::PlayFootstep(Vector3 position, float loudness) {
    if (stepSources.empty()) return;
    AudioSource* src = stepSources[static_cast<size_t>(stepNext)].get();
    // The sources take turns, and the index moves on before the null check so that a destroyed
    // source costs one step and does not block the rest. The fifth step returns to the first
    // source and moves it, even if it is still sounding.
    stepNext = (stepNext + 1) % static_cast<int>(stepSources.size());
    if (!src) return;
    src->transform()->SetPosition(position);
    src->SetPitch(Random::Range(0.88f, 1.08f));
    AudioClip* clip = footstepClips[static_cast<size_t>(Random::Range(0, static_cast<int>(footstepClips.size())))].get();
    if (clip) {
        src->PlayOneShot(clip, footstepVolume * loudness * Random::Range(0.8f, 1.0f));
        ++stats.footsteps;
    }
}

void PedestrianManager::InitializePool() {
    if (citizenPrefabs.empty()) return;
    const int people = LayerMask::NameToLayer("People");
    // Half as many again as may be active, rounded up: a maximum of 15 gives 23. The spares let
    // GetAvailablePed choose a model that is not already in view.
    const int count = static_cast<int>(std::ceil(1.5f * static_cast<float>(maxActivePedestrians)));
    pedestrianPool.reserve(static_cast<size_t>(std::max(count, 0)));
    auto pick = [](const std::vector<Ref<AnimationClip>>& list) -> AnimationClip* {
        if (list.empty()) return nullptr;
        return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))].get();
    };
    for (int i = 0; i < count; ++i) {
        // Declared outside the try so that the handler can destroy a half-built copy. One failing
        // template costs its own slot only, and the pool may end up smaller than `count`.
        GameObject* copy = nullptr;
        try {
            const int t = Random::Range(0, static_cast<int>(citizenPrefabs.size()));
            const CitizenTemplate& tpl = citizenPrefabs[static_cast<size_t>(t)];
            if (!tpl.build) continue;
            copy = tpl.build();
            if (!copy) continue;
            copy->transform()->SetParent(transform(), false);
            copy->SetName(Format("P-Pool_{0}", i));
            if (people >= 0) copy->SetLayerRecursively(people);

            // Scripts of the model are not wanted on a pooled copy: only the citizen steps it.
            std::vector<GameObject*> tree;
            detail::CollectChildren(copy->transform(), false, true, tree);
            for (GameObject* go : tree)
                for (const auto& c : go->components())
                    if (c->alive() && c->wantsFrameCalls() && !dynamic_cast<QuestPedestrian*>(c.get()))
                        Object::Destroy(c.get());
            QuestPedestrian* ped = copy->GetComponent<QuestPedestrian>();
            if (!ped) ped = copy->AddComponent<QuestPedestrian>();
            ped->originalPrefabName = tpl.name;
            // Ties the citizen to its entry in visibleTemplates_, which has one flag per template.
            ped->templateIndex = t;

            if (!copy->GetComponent<CapsuleCollider>()) {
                auto* cap = copy->AddComponent<CapsuleCollider>();
                // A height of 1.8 centred at 0.9 spans 0 to 1.8, so the capsule stands on the
                // model's origin. A model that brings its own capsule keeps it.
                cap->SetCenter({0.0f, 0.9f, 0.0f});
                cap->SetRadius(0.35f);
                cap->SetHeight(1.8f);
                cap->SetDirection(1);
            }
            if (const VoiceSystemManager* voices = VoiceSystemManager::Instance())
                ped->assignedVoiceType = static_cast<int>(voices->IdentifyVoiceType(tpl.name));
            // Each citizen gets its walk, idle and reaction clips here, once for its life in the
            // pool. An empty list gives a null clip.
            ped->Setup(clothTintShader, pick(walkClips), pick(idleClips), pick(reactionClips));
            pedestrianPool.emplace_back(ped);
        } catch (const std::exception& e) {
            Log::Error(Format("PedestrianManager: Errore inizializzando prefab al punto {0}: {1}", i, e.what()));
            if (copy) Object::Destroy(copy);
        }
    }
}

// Without a coach the result is the zero vector, which is also a possible place, so callers need
// HasCoach to tell the two apart.
Vector3 PedestrianManager::CoachPosition() const {
    const CoachAvatarLink* c = CoachAvatarLink::Current();
    return c ? c->CoachPosition() : Vector3::zero();
}

Vector3 PedestrianManager::CoachVelocity() const {
    const CoachAvatarLink* c = CoachAvatarLink::Current();
    return c ? c->CoachVelocity() : Vector3::zero();
}

bool PedestrianManager::HasCoach() const {
    const CoachAvatarLink* c = CoachAvatarLink::Current();
    return c && c->IsCoachActive();
}

void PedestrianManager::Update() {
    if (!started_ || allNodes.empty() || pedestrianPool.empty() || !playerCamera) return;
    const float dt = Time::deltaTime();
    Transform* head = playerCamera.get();
    camPos = head->position();
    Vector3 fwd = head->forward();
    fwd.y = 0.0f;
    // Looking almost straight up or down leaves no usable horizontal direction; the last one is
    // then kept.
    if (fwd.sqrMagnitude() > 0.0001f) camFwd = fwd.normalized();

    if (dt > 0.0f && hasLastCamPos) {
        const Vector3 v{(camPos.x - lastCamPos.x) / dt, 0.0f, (camPos.z - lastCamPos.z) / dt};
        // Smooths out head jitter. At dt 0.02 the velocity moves 6% of the way to the measured
        // value; the clamp keeps a frame longer than a third of a second from overshooting it.
        PlayerVelocity = Vector3::Lerp(PlayerVelocity, v, std::clamp(3.0f * dt, 0.0f, 1.0f));
        PlayerVelocity.y = 0.0f;
    }
    lastCamPos = camPos;
    hasLastCamPos = true;

    // One transform sync for the whole crowd: the citizens' queries look at buildings, ground and cars, and
    // a citizen moved earlier in this frame may be seen a frame late by the others.
    Physics::SyncTransforms();
    // The previous setting is remembered and put back at the end, because it applies to all
    // physics queries. An early return between the two would leave it switched off.
    const bool autoSync = Physics::autoSyncTransforms();
    Physics::SetAutoSyncTransforms(false);
    const int64_t frame = Time::frameCount();
    // An index and a fresh size() each round stay valid even if the list changes during a Tick; an
    // iterator would not.
    for (size_t i = 0; i < activePedestrians.size(); ++i)
        if (QuestPedestrian* p = activePedestrians[i].get()) p->Tick(dt, frame);

    tickTimer -= dt;
    if (tickTimer <= 0.0f) {
        tickTimer = tickInterval;
        // Removal runs first, so the places it frees can be filled in the same pass.
        DespawnPass();
        if (static_cast<int>(activePedestrians.size()) < maxActivePedestrians) {
            Physics::SyncTransforms(); // spawn spots are tested against where everyone stands now
            SpawnPass();
        }
    }
    Physics::SetAutoSyncTransforms(autoSync);
    stats.activeMax = std::max(stats.activeMax, static_cast<int>(activePedestrians.size()));
}

// Works on the ground plane only. Anything within 2 m counts as in view, whatever its direction.
// Beyond that the forward part is compared with distance times cosine: at 10 m and 80 degrees, a
// point more than about 1.74 m ahead is inside.
bool PedestrianManager::IsInViewCone(Vector3 p) const {
    const float dx = p.x - camPos.x, dz = p.z - camPos.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 < 4.0f) return true;
    return dx * camFwd.x + dz * camFwd.z > std::sqrt(d2) * cosViewCone;
}

// Only large things hide a citizen: at least 3.5 m tall and 3 m along one side, and not part of a
// citizen. A lamp post on the line therefore does not. The verdict is taken from the bounds at
// first sight and kept, so later changes in size are not seen.
bool PedestrianManager::IsBlockedByBigOccluder(Vector3 from, Vector3 to) const {
    const Vector3 d = to - from;
    const float len = d.magnitude();
    // Guards the division by the length below.
    if (len < 0.01f) return false;
    const int n = Physics::RaycastNonAlloc(from, d / len, std::span<RaycastHit>(s_losHits), len, occlusionMask,
                                           QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        const Collider* c = s_losHits[static_cast<size_t>(i)].collider;
        if (!c) continue;
        uint8_t v = s_bigOccluder.Get(c->instanceId());
        if (v == CrowdVerdictCache::kUnknown) {
            const Vector3 size = c->bounds().size();
            const bool big = size.y >= 3.5f && std::max(size.x, size.z) >= 3.0f &&
                             !c->GetComponentInParent<QuestPedestrian>(true);
            v = big ? 1 : 0;
            s_bigOccluder.Set(c->instanceId(), v);
        }
        if (v) return true;
    }
    return false;
}

// The tests go from cheap to costly: the view cone, then closeness, then two sight lines, to the
// head and to a point 0.5 m above the ground. One free line is enough to be visible, so somebody
// behind a low wall still counts as seen.
bool PedestrianManager::IsVisibleToPlayer(Vector3 p) const {
    if (!IsInViewCone(p)) return false;
    const Vector3 headPoint = p + Vector3(0.0f, 1.6f, 0.0f);
    if (Vector3::Distance(headPoint, camPos) < 3.0f) return true;
    // Each sight line stops 0.8 m short of its target, so the citizen's own surroundings do not count.
    auto shortOf = [&](Vector3 target) {
        const Vector3 toCam = camPos - target;
        const float len = toCam.magnitude();
        return len <= 0.8f ? camPos : target + toCam * (0.8f / len);
    };
    if (!IsBlockedByBigOccluder(camPos, shortOf(headPoint))) return true;
    return !IsBlockedByBigOccluder(camPos, shortOf(p + Vector3(0.0f, 0.5f, 0.0f)));
}

// Casts two level rays, at 0.85 m and at 0.32 m, so that low obstacles are found as well. They
// reach 0.4 m past the target to leave room for the body standing there. Differences in height are
// ignored.
bool PedestrianManager::IsBlockedByWallOrObstacle(Vector3 from, Vector3 to) const {
    Vector3 d{to.x - from.x, 0.0f, to.z - from.z};
    const float len = d.magnitude();
    if (len < 0.05f) return false;
    d = d / len;
    return WallRay(from + Vector3(0.0f, 0.85f, 0.0f), d, len + 0.4f) ||
           WallRay(from + Vector3(0.0f, 0.32f, 0.0f), d, len + 0.4f);
}

// First refuses if an active pedestrian stop stands close to the starting side, then looks for
// moving cars. The sphere covers the whole crossing plus the clearance: 8 m across with a
// clearance of 5 gives a radius of 9 around the middle.
bool PedestrianManager::IsCrossingSafe(Vector3 from, Vector3 to) const {
    for (size_t i = 0; i < pedStopObjects.size(); ++i) {
        GameObject* stop = pedStopObjects[i].get();
        if (stop && stop->activeInHierarchy() && Vector3::Distance(pedStopPositions[i], from) < trafficLightRadius)
            return false;
    }
    const Vector3 mid = (from + to) * 0.5f;
    const float radius = Vector3::Distance(from, to) * 0.5f + carClearance;
    const int n = Physics::OverlapSphereNonAlloc(mid, radius, std::span<Collider*>(s_carHits), vehicleMask,
                                                 QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        const Collider* c = s_carHits[static_cast<size_t>(i)];
        if (!c) continue;
        const Rigidbody* rb = c->attachedRigidbody();
        // Below a squared speed of 0.5, about 0.7 m/s, a car counts as standing and does not hold
        // anyone up.
        if (!rb || rb->isKinematic() || rb->velocity().sqrMagnitude() < 0.5f) continue;
        if (rb->GetComponent<TrafficCar>()) return false;
    }
    return true;
}

// Examines at most three citizens per pass, going round the list with a cursor that is kept
// between passes, so the cost stays level however large the crowd is.
void PedestrianManager::DespawnPass() {
    const int n = static_cast<int>(activePedestrians.size());
    if (n == 0) return;
    const int examine = std::min(n, 3);
    const float abs2 = absoluteDespawnDistance * absoluteDespawnDistance;
    const float prot2 = protectedRadius * protectedRadius;
    const float desp2 = despawnRadius * despawnRadius;
    for (int k = 0; k < examine; ++k) {
        if (activePedestrians.empty()) break;
        if (despawnCursor >= static_cast<int>(activePedestrians.size())) despawnCursor = 0;
        QuestPedestrian* p = activePedestrians[static_cast<size_t>(despawnCursor)].get();
        if (!p) {
            activePedestrians.erase(activePedestrians.begin() + despawnCursor);
            continue;
        }
        const Vector3 pos = p->transform()->position();
        const float d2 = (pos - camPos).sqrMagnitude();
        // Three grounds for removal: too far in any case, outside the protected radius and out of
        // the view cone, or beyond the despawn radius and hidden. The last one needs ray casts and
        // is therefore evaluated last.
        if (d2 > abs2 || (d2 > prot2 && !IsInViewCone(pos)) || (d2 > desp2 && !IsVisibleToPlayer(pos))) {
            // The cursor stays put, because the next citizen slides into the freed position.
            DespawnPedestrian(p);
            continue;
        }
        ++despawnCursor;
    }
}

// Leaves only the active list; the pool keeps its reference, so the citizen can be handed out
// again.
void PedestrianManager::DespawnPedestrian(QuestPedestrian* p) {
    if (!p) return;
    p->Park();
    for (size_t i = 0; i < activePedestrians.size(); ++i) {
        if (activePedestrians[i].get() == p) {
            activePedestrians.erase(activePedestrians.begin() + static_cast<long>(i));
            break;
        }
    }
    ++stats.despawns;
}

// Takes the radius squared: FindSpawnNode passes 25 for 5 m.
bool PedestrianManager::IsCrowded(Vector3 p, float sqrRadius) const {
    for (const auto& r : activePedestrians)
        if (const QuestPedestrian* q = r.get())
            if ((q->transform()->position() - p).sqrMagnitude() < sqrRadius) return true;
    return false;
}

// Tries up to 80 random nodes and returns the first suitable one ahead, within about 75 degrees of
// the heading. Otherwise it takes a node to the side, then any other that passed, or null if none
// did. A player moving faster than 0.8 m/s is met along the path walked, not where they look.
PedestrianNode* PedestrianManager::FindSpawnNode() {
    Vector3 heading = PlayerVelocity.magnitude() > 0.8f ? PlayerVelocity.normalized() : camFwd;
    PedestrianNode* side = nullptr;
    PedestrianNode* fallback = nullptr;
    const float min2 = minSpawnDistance * minSpawnDistance, max2 = spawnRadius * spawnRadius;
    const int count = static_cast<int>(allNodes.size());
    for (int k = 0; k < 80; ++k) {
        PedestrianNode* node = allNodes[static_cast<size_t>(Random::Range(0, count))].get();
        if (!node) continue;
        const Vector3 pos = node->Position();
        const float h2 = HorizontalSqr(pos, camPos);
        if (h2 < min2 || h2 > max2) continue;
        // Hidden from the player and at least 5 m from other citizens, so that nobody appears in
        // plain sight or inside a group.
        if (IsVisibleToPlayer(pos) || IsCrowded(pos, 25.0f)) continue;
        const float a = Vector3::Dot(heading, (pos - camPos).normalized());
        if (a > 0.25f) return node;
        if (a >= -0.3f && !side) side = node;
        else if (!fallback) fallback = node;
    }
    return side ? side : fallback;
}

// Prefers an idle citizen whose model is not in view, so that twins rarely meet. If all idle ones
// are of models in view, the first of them is used. visibleTemplates_ must have been refreshed by
// SpawnPass.
QuestPedestrian* PedestrianManager::GetAvailablePed() const {
    QuestPedestrian* any = nullptr;
    for (const auto& r : pedestrianPool) {
        QuestPedestrian* p = r.get();
        if (!p || p->IsActive()) continue;
        const int t = p->templateIndex;
        const bool seen = t >= 0 && t < static_cast<int>(visibleTemplates_.size()) && visibleTemplates_[static_cast<size_t>(t)];
        if (!seen) return p;
        if (!any) any = p;
    }
    return any;
}

void PedestrianManager::SpawnPass() {
    PedestrianNode* node = FindSpawnNode();
    if (!node) return;
    std::fill(visibleTemplates_.begin(), visibleTemplates_.end(), 0);
    for (const auto& r : activePedestrians) {
        const QuestPedestrian* p = r.get();
        if (!p || p->templateIndex < 0 || p->templateIndex >= static_cast<int>(visibleTemplates_.size())) continue;
        const Vector3 pos = p->transform()->position();
        // Within 30 m (900 squared) and in the cone counts as in view; buildings in between are
        // ignored here, which saves the ray casts.
        if ((pos - camPos).sqrMagnitude() < 900.0f && IsInViewCone(pos))
            visibleTemplates_[static_cast<size_t>(p->templateIndex)] = 1;
    }
    if (Random::value() <= idlerProbability) SpawnIdlerGroup(node);
    else SpawnWalker(node);
}

// Callers place the transform before this call. It also adds the citizen to the active list, so
// the limit has to be checked again before each further activation.
void PedestrianManager::ActivatePed(QuestPedestrian* p, PedestrianNode* node, PedestrianRole role,
                                    bool usePresetTransform, QuestPedestrian* leader, float side) {
    p->Initialize(this, node, playerCamera.get(), role, usePresetTransform, leader, side);
    activePedestrians.emplace_back(p);
    ++stats.spawns;
    ++stats.builds[static_cast<int>(p->body)];
}

void PedestrianManager::NoteSpawnAt(Vector3 p) {
    const float d = std::sqrt(HorizontalSqr(p, camPos));
    // A negative minimum means that no spawn has been recorded yet.
    if (stats.spawnMinMeters < 0.0f || d < stats.spawnMinMeters) stats.spawnMinMeters = d;
}

void PedestrianManager::SpawnWalker(PedestrianNode* node) {
    QuestPedestrian* first = GetAvailablePed();
    if (!first) return;
    const Vector3 pos = node->Position();
    const Quaternion rot = node->transform()->rotation();
    first->transform()->SetPositionAndRotation(pos, rot);
    ActivatePed(first, node, PedestrianRole::Walker, true, nullptr, 0.0f);
    NoteSpawnAt(pos);

    if (static_cast<int>(activePedestrians.size()) >= maxActivePedestrians) return;
    if (!(Random::value() < walkingPairProbability)) return;
    QuestPedestrian* partner = GetAvailablePed();
    if (!partner) return;
    // The partner walks 0.85 m to the right or left. If that spot is blocked, the other side is
    // tried and the sign turned with it, so the value passed on matches the real place: 0.85
    // becomes -0.85. With both sides blocked the first walker goes alone.
    float side = Random::value() < 0.5f ? 0.85f : -0.85f;
    const Vector3 right = node->transform()->right();
    Vector3 spot = pos + right * side;
    if (IsBlockedByWallOrObstacle(pos, spot)) {
        spot = pos - right * side;
        side = -side;
        if (IsBlockedByWallOrObstacle(pos, spot)) return;
    }
    partner->transform()->SetPositionAndRotation(spot, rot);
    ActivatePed(partner, node, PedestrianRole::Walker, true, first, side);
}

void PedestrianManager::SpawnIdlerGroup(PedestrianNode* node) {
    int size = 1;
    float radius = 0.0f;
    // With groupProbability at 0.6, about 30% of the calls make a trio, 30% a pair and 40% a
    // single idler.
    if (Random::value() < groupProbability) {
        size = 3;
        radius = 0.75f;
        if (Random::value() < 0.5f) {
            size = 2;
            radius = 0.6f;
        }
    }
    const Vector3 center = node->Position();
    const Quaternion nodeRot = node->transform()->rotation();
    const float baseAngle = Random::Range(0.0f, 360.0f);
    const float lifetime = Random::Range(25.0f, 90.0f);
    const float spacing = 360.0f / static_cast<float>(size);
    NoteSpawnAt(center);
    std::array<QuestPedestrian*, 3> members{};
    int placed = 0;
    for (int i = 0; i < size; ++i) {
        if (static_cast<int>(activePedestrians.size()) >= maxActivePedestrians) break;
        QuestPedestrian* p = GetAvailablePed();
        // An empty pool or a full crowd ends the group early; whoever is already placed stays.
        if (!p) break;
        if (size == 1) {
            p->transform()->SetPositionAndRotation(center, nodeRot);
            ActivatePed(p, node, PedestrianRole::Idler, false, nullptr, 0.0f);
            break;
        }
        // Members are spread evenly on the circle, 180 degrees apart for two and 120 for three.
        // With up to 15 degrees of scatter each, neighbours in a trio keep at least 90.
        const float angle = (baseAngle + static_cast<float>(i) * spacing + Random::Range(-15.0f, 15.0f)) * Mathf::Deg2Rad;
        const Vector3 offset{radius * std::sin(angle), 0.0f, radius * std::cos(angle)};
        Vector3 spot = center + offset;
        if (IsBlockedByWallOrObstacle(center, spot)) {
            // A blocked place is mirrored through the centre at half the radius, 0.375 m for a
            // trio. If that fails too, the member stands on the node itself.
            spot = center - offset * 0.5f;
            if (IsBlockedByWallOrObstacle(center, spot)) spot = center;
        }
        Vector3 toCenter{center.x - spot.x, 0.0f, center.z - spot.z};
        // Members face the centre; closer than 0.1 m there is no clear direction, so the node's
        // rotation is used.
        const Quaternion rot = toCenter.sqrMagnitude() < 0.01f ? nodeRot : Quaternion::LookRotation(toCenter.normalized());
        p->transform()->SetPositionAndRotation(spot, rot);
        ActivatePed(p, node, PedestrianRole::Idler, true, nullptr, 0.0f);
        // All members get the same centre, which is how the babble recognises that they belong
        // together. The extra 0 to 6 seconds keep them from breaking up at the same moment.
        p->SetConversation(center, lifetime + Random::Range(0.0f, 6.0f));
        members[static_cast<size_t>(i)] = p;
        ++placed;
    }
    // The whole group's size goes over, so a group cut short ends in empty entries.
    if (placed >= 2)
        if (auto* b = dynamic_cast<PedestrianBabble*>(babble.get()))
            b->RegisterGroup(std::span<QuestPedestrian* const>(members.data(), static_cast<size_t>(size)), center);
}

} // namespace jv
