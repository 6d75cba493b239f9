/*
 * Sends small flocks of birds through the street ahead of the player, spread over a session, from
 * a pool built in advance. A schedule routine launches a flock, picks its path and starts a timer
 * for it. Each LateUpdate then steers the active flock round buildings, shows or hides its birds
 * by camera view and returns it to the pool once it is no longer worth keeping. A record is free
 * exactly when its flock object is inactive, and at most one flock flies at a time. Timers point
 * into the pool, so its records must not move while one runs.
 */
#include "city/BirdFlockSpawner.h"

#include <algorithm>
#include <cmath>

#include "core/QuestGameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Random.h"
#include "platform/store/Prefs.h"
#include "platform/text/Format.h"
#include "platform/text/Log.h"

namespace jv::birds {

JV_REGISTER_COMPONENT(BirdFlockSpawner);

namespace {

// Gives zero for a vector too short to have a direction, which callers test for before they use
// the result.
Vector3 Normalised(Vector3 v) { return v.magnitude() <= 1e-5f ? Vector3::zero() : v.normalized(); }

// The direction from a building out to p: from its nearest surface point, or, with p inside, level from
// its middle.
Vector3 WayOut(const Collider& building, Vector3 p) {
    Vector3 out = Normalised(p - building.ClosestPoint(p));
    if (out != Vector3::zero()) return out;
    out = p - building.bounds().center;
    out.y = 0.0f;
    out = Normalised(out);
    // With p straight above or below the middle no level direction is left, so up is the last
    // resort.
    return out != Vector3::zero() ? out : Vector3::up();
}

// Turns v towards target by at most maxRad, the heading about the vertical and the climb apart. Turned
// along the great circle, a flock heading away from a wall goes over the top, where the root's look
// rotation flips its heading and swings every bird about the root.
Vector3 TurnLevel(Vector3 v, Vector3 target, float maxRad) {
    const Vector3 vh{v.x, 0.0f, v.z};
    const Vector3 th{target.x, 0.0f, target.z};
    // A vector close to vertical has no usable heading, so the plain great-circle turn takes over.
    if (vh.magnitude() < 1e-3f || th.magnitude() < 1e-3f) return Vector3::RotateTowards(v, target, maxRad, 0.0f);
    constexpr float kMaxClimb = 1.2f; // keep clear of the vertical, where the heading is undefined
    const float climb = std::atan2(v.y, vh.magnitude());
    float yaw = std::atan2(vh.x * th.z - vh.z * th.x, vh.x * th.x + vh.z * th.z); // heading angle to go
    float rise = std::clamp(std::atan2(target.y, th.magnitude()), -kMaxClimb, kMaxClimb) - climb;
    // The two parts share the turn's angle, so the drift turns no faster than along the great circle.
    const float arc = std::sqrt(yaw * std::cos(climb) * yaw * std::cos(climb) + rise * rise);
    // Both parts shrink by the same factor. With a level drift, yaw 1.0, rise 0.5 and maxRad 0.07,
    // arc is 1.118, so yaw becomes 0.063 and rise 0.031, together 0.07 again. A zero arc never
    // reaches the division.
    if (arc > maxRad) {
        yaw *= maxRad / arc;
        rise *= maxRad / arc;
    }
    const float heading = std::atan2(vh.z, vh.x) + yaw;
    const float c = climb + rise;
    // Rebuilt as a unit vector times the old length, so a turn changes direction and never speed.
    return Vector3{std::cos(heading) * std::cos(c), std::sin(c), std::sin(heading) * std::cos(c)} * v.magnitude();
}

// Applied to the template's settings before building and again to each built flock, so the
// spawner's values win over whatever the build put in.
void WriteSpawnerValues(BoidFlockSettings& s, const BirdFlockSpawner& sp) {
    s.birdsNum = 6;
    s.flockNum = 1;
    s.scaleRandom = sp.pigeonScaleRange;
    s.fragmentedBirds = Mathf::RoundToInt(sp.flockDispersion);
    s.fragmentedBirdsYLimit = 0.35f;
}

} // namespace

void BirdFlockSpawner::Awake() { EnsureInitialized(); }

// Enabling again after a schedule has ended or been stopped starts a fresh one, since the handle
// is empty in both cases. The -1 passes no explicit length, so DetermineSessionDuration works one
// out.
void BirdFlockSpawner::OnEnable() {
    EnsureInitialized();
    onGameStarted_ = QuestGameManager::OnGameStarted.Subscribe([this](float minutes) { HandleGameStarted(minutes); });
    if (!sessionRoutine_) ResetSessionSchedule(-1.0f);
}

void BirdFlockSpawner::Start() {
    EnsureInitialized();
    if (!sessionRoutine_) ResetSessionSchedule(-1.0f);
}

void BirdFlockSpawner::OnDisable() {
    onGameStarted_.Reset();
    if (sessionRoutine_) StopRoutine(sessionRoutine_);
    sessionRoutine_ = {};
}

void BirdFlockSpawner::HandleGameStarted(float workoutMinutes) { ResetSessionSchedule(workoutMinutes); }

// The running schedule is stopped first, or two would launch flocks side by side. A game start
// thus discards the progress of the schedule begun in OnEnable. The + 1 makes the upper end of the
// range reachable, as the integer Range excludes its upper bound.
void BirdFlockSpawner::ResetSessionSchedule(float explicitMinutes) {
    if (sessionRoutine_) StopRoutine(sessionRoutine_);
    sessionRoutine_ = {};
    spawnsCount_ = 0;
    totalSpawnsAllowed_ = Random::Range(sessionAppearancesRange.x, sessionAppearancesRange.y + 1);
    currentSessionDurationSeconds_ = DetermineSessionDuration(explicitMinutes);
    sessionRoutine_ = StartRoutine(SessionScheduleRoutine());
}

// Takes the first length that applies: the explicit one, then that of a running timed game, then
// the stored choice. Lengths of 1000 minutes or more are passed over in the first two. The stored
// index is clamped to 0..6, so kRunLengthsMinutes needs seven entries.
float BirdFlockSpawner::DetermineSessionDuration(float explicitMinutes) const {
    if (explicitMinutes > 0.0f && explicitMinutes < 1000.0f) return explicitMinutes * 60.0f;
    if (QuestGameManager* gm = QuestGameManager::Instance())
        if (gm->IsGameActive() && !gm->NoTimeLimit() && gm->InitialWorkoutMinutes() < 1000.0f)
            return gm->InitialWorkoutMinutes() * 60.0f;
    const int idx = std::clamp(Prefs::GetInt("HLM_START_DUR", 1), 0, 6);
    int minutes = kRunLengthsMinutes[static_cast<size_t>(idx)];
    if (minutes < 1) minutes = 20; // a free run spreads its flocks over 20 minutes
    return static_cast<float>(minutes) * 60.0f;
}

// The count is checked after a launch, so one launch is tried even if the allowed total is zero.
// An attempt counts as an appearance even when SpawnUrbanFlock declines it; stats.flights counts
// the real launches.
Routine BirdFlockSpawner::SessionScheduleRoutine() {
    const float start = Time::time();
    co_await WaitForSeconds(Random::Range(firstSpawnDelayRange.x, firstSpawnDelayRange.y));
    for (;;) {
        SpawnUrbanFlock();
        ++spawnsCount_;
        ++stats.appearances;
        if (spawnsCount_ >= totalSpawnsAllowed_) {
            // Cleared before the routine ends, so that nobody later tries to stop a finished
            // routine and OnEnable can tell that no schedule is running.
            sessionRoutine_ = {};
            co_return;
        }
        const float elapsed = Time::time() - start;
        const float left = std::max(90.0f, currentSessionDurationSeconds_ - elapsed);
        // Shares the remaining time among the flocks still to come plus one gap at the end. With 3
        // allowed, 1 done and 1100 s left, the mean wait is 1100 / 3 = 367 s, varied to between
        // 312 and 422 s. The floors of 90 s and 40 s keep launches apart when the session is
        // nearly over or has overrun.
        const float wait = Random::Range(0.85f, 1.15f) * left / static_cast<float>(totalSpawnsAllowed_ - spawnsCount_ + 1);
        co_await WaitForSeconds(std::max(40.0f, wait));
    }
}

// The tagged player comes before the main camera as the reference for position. If neither is
// found, playerTransform_ keeps its earlier value. The view test prefers a camera on the player's
// own object.
void BirdFlockSpawner::UpdateCameraReference() {
    if (GameObject* player = GameObject::FindWithTag("Player")) playerTransform_ = player->transform();
    else if (Camera* main = Camera::main()) playerTransform_ = main->transform();
    Camera* onPlayer = playerTransform_ ? playerTransform_->gameObject()->GetComponent<Camera>() : nullptr;
    cachedCam_ = onPlayer ? onPlayer : Camera::main();
}

// Called from every entry point, so it must be cheap when the pool exists: a live flock in the
// first record counts as proof of that. Otherwise everything is torn down and built anew.
void BirdFlockSpawner::EnsureInitialized() {
    UpdateCameraReference();
    if (!trackerPool_.empty() && trackerPool_.front().boids) return;
    // Timers go first, because each holds a pointer to a record that clear() destroys.
    for (FlockTracker& t : trackerPool_)
        if (t.despawnTimer) StopRoutine(t.despawnTimer);
    // Every child of the spawner is destroyed here, not just flocks, so nothing else should be
    // parented to it.
    std::vector<Transform*> children = transform()->children();
    for (Transform* c : children) Object::DestroyImmediate(c->gameObject());
    trackerPool_.clear();
    if (!flockTemplate || !flockTemplate->build) {
        Log::Warning("[BirdFlockSpawner] Modello dello stormo non assegnato: nessuno stormo in pool.");
        return;
    }
    WriteSpawnerValues(flockTemplate->settings, *this);
    trackerPool_.reserve(static_cast<size_t>(std::max(poolSize, 0))); // the timers hold records by address
    // The flock's sound goes to the device now: its first launch would otherwise upload seconds of it.
    if (AudioSystem* audio = AudioSystem::Find(); audio && birdClip) audio->PrepareClip(*birdClip);
    for (int i = 0; i < poolSize; ++i) {
        BoidFlock* f = flockTemplate->build(flockTemplate->settings);
        // A failed build leaves the pool smaller than poolSize, while the numbers in the names
        // still follow i.
        if (!f) continue;
        GameObject* go = f->gameObject();
        go->transform()->SetParent(transform(), false);
        go->SetName(Format("BirdFlock_Pool_{0}", i));
        WriteSpawnerValues(*f, *this);
        AudioSource* a = go->GetComponent<AudioSource>();
        if (!a) a = go->AddComponent<AudioSource>();
        a->SetClip(birdClip.get());
        a->SetLoop(true);
        a->SetSpatialBlend(1.0f);
        a->SetDopplerLevel(0.5f);
        a->SetRolloffMode(AudioRolloffMode::Logarithmic);
        a->SetMinDistance(6.0f);
        a->SetMaxDistance(audioMaxRange);
        a->SetPlayOnAwake(false);
        // Inactive marks the record as free for GetAvailableTracker. It also means the renderer
        // search below must include inactive objects to find any.
        go->SetActive(false);
        FlockTracker t;
        t.boids = f;
        t.audio = a;
        // Room for every renderer of the flock, so that its launch mid-run does not grow the lists.
        scratch_.clear();
        go->GetComponentsInChildren(scratch_, true);
        t.activeRenderers.reserve(scratch_.size());
        t.lastBirdPositions.reserve(std::max(f->birds().size(), scratch_.size()));
        trackerPool_.push_back(std::move(t));
    }
}

BirdFlockSpawner::FlockTracker* BirdFlockSpawner::GetAvailableTracker() {
    for (FlockTracker& t : trackerPool_)
        if (t.boids && !t.boids->gameObject()->activeSelf()) return &t;
    return nullptr;
}

// Keeps p if a 2.5 m sphere there touches no building. Otherwise it looks from probeFrom towards p
// and stops 3.5 m short of the first facade, measured along its normal, which is more than the
// sphere's radius. If the ray finds nothing, probeFrom itself is used, unchecked.
Vector3 BirdFlockSpawner::OutOfBuildings(Vector3 p, Vector3 probeFrom, float reach, int mask) const {
    if (!Physics::CheckSphere(p, 2.5f, mask)) return p;
    RaycastHit hit;
    const Vector3 dir = Normalised(p - probeFrom);
    if (dir != Vector3::zero() && Physics::Raycast(probeFrom, dir, hit, reach, mask)) return hit.point + hit.normal * 3.5f;
    return probeFrom;
}

void BirdFlockSpawner::SpawnUrbanFlock() {
    EnsureInitialized();
    // One flock at a time: a launch asked for while another is out is dropped, not queued.
    for (const FlockTracker& t : trackerPool_)
        if (t.boids && t.boids->gameObject()->activeSelf()) return;
    FlockTracker* t = GetAvailableTracker();
    if (!t) return;
    UpdateCameraReference();
    Transform* ref = cachedCam_ ? cachedCam_->transform() : playerTransform_.get();
    if (!ref) return;

    Vector3 F = ref->forward();
    F.y = 0.0f;
    F = Normalised(F);
    // Looking straight up or down leaves no level direction, so the world's forward stands in.
    if (F.sqrMagnitude() < 0.01f) F = Vector3::forward();
    const Vector3 R = Normalised(Vector3::Cross(Vector3::up(), F));
    const Vector3 P = playerTransform_ ? playerTransform_->position() : ref->position();
    const Vector3 up = Vector3::up();

    const float d = Random::Range(forwardRange.x, forwardRange.y);
    const float w = Random::Range(streetWidth.x, streetWidth.y);
    const float h = Random::Range(flightHeight.x, flightHeight.y);
    const int mask = LayerMask::GetMask({"Buildings"});
    Vector3 start, end;
    // Seven in ten flocks cross the street. With d 40, w 10 and h 12 they start 34 m ahead, 10 m
    // to one side and 12 m up, and end 68 m ahead on the other side, 13 to 15 m up. The rest fly
    // along the street, from d - 8 to d + 45, drifting sideways by at most 5 m and climbing from
    // 0.85 h to h.
    if (Random::value() < 0.7f) {
        const float s = Random::value() < 0.5f ? -w : w;
        start = P + F * (d - 6.0f) + R * s + up * h;
        end = P + F * (d + 28.0f) - R * s + up * (h + Random::Range(1.0f, 3.0f));
    } else {
        const float a = Random::Range(-4.0f, 4.0f);
        const float b = Random::Range(-5.0f, 5.0f);
        start = P + F * (d - 8.0f) + R * a + up * (0.85f * h);
        end = P + F * (d + 45.0f) + R * (a + b) + up * h;
    }
    start = OutOfBuildings(start, P + F * d + up * h, w + 10.0f, mask);
    end = OutOfBuildings(end, P + F * (d + 35.0f) + up * h, w + 10.0f, mask);
    lastStart_ = start;
    lastEnd_ = end;

    BoidFlock* flock = t->boids.get();
    Transform* root = flock->transform();
    root->SetPosition(start);
    // Coinciding ends give no direction to look along; the root then keeps its rotation, and the
    // drift follows that.
    if ((end - start).sqrMagnitude() > 1e-10f) root->SetRotation(Quaternion::LookRotation(end - start, up));
    const float v = flockSpeed * Random::Range(0.95f, 1.15f);
    flock->globalVelocity = root->forward() * v;

    t->hasEnteredCameraView = false;
    t->timeOutOfCameraView = 0.0f;
    t->renderersVisible = true;
    t->anyBirdInView = false;
    flock->gameObject()->SetActive(true);

    // The upper bound is excluded, so 1 to 6 birds fly, within the six that each flock is set up
    // with.
    const int n = Random::Range(1, 7);
    flock->ResetFlock(n);
    // The reset turned the root back to identity: face the drift again, so that the avoidance only ever
    // turns it gradually (an abrupt turn would swing every bird about the root).
    if (flock->globalVelocity.sqrMagnitude() > 1e-10f) root->SetRotation(Quaternion::LookRotation(flock->globalVelocity, up));

    int k = 0;
    // Birds are recognised by "Bird" in the object's name, so renaming them in the model would
    // leave them out here. The first n are switched on and the others off. Renderers need enabling
    // as well, since the previous flight's DespawnTracker turned them off.
    for (Transform* c : root->children()) {
        GameObject* go = c->gameObject();
        if (go->name().find("Bird") == std::string::npos) continue;
        const bool on = k < n;
        go->SetActive(on);
        if (on) {
            const float s = Random::Range(pigeonScaleRange.x, pigeonScaleRange.y);
            c->SetLocalScale({s, s, s});
        }
        if (auto* r = go->GetComponent<Renderer>()) r->SetEnabled(on);
        ++k;
    }
    t->activeRenderers.clear();
    scratch_.clear();
    // Inactive objects are skipped, so this must follow the loop above: the list then holds just
    // the birds in play.
    flock->gameObject()->GetComponentsInChildren(scratch_, false);
    for (Renderer* r : scratch_) t->activeRenderers.emplace_back(r);

    if (t->audio && birdClip) {
        t->audio->SetPitch(Random::Range(0.95f, 1.1f));
        // A lone bird plays at half volume and six at full; three give 0.5 + 0.5 * 0.4 = 0.7.
        t->audio->SetVolume(baseVolume * volumeScale * (0.5f + 0.5f * std::min(1.0f, static_cast<float>(n - 1) / 5.0f)));
        t->audio->Play();
    }
    // Without this the jump from the last flight's end to the new start would count as a bird's
    // step.
    t->lastValid = false;
    ++stats.flights;
    // Time to fly the straight path plus 3 s: 60 m at 12 m/s gives 8 s. The floor of 1 m/s
    // prevents division by zero.
    t->despawnTimer = StartRoutine(DespawnAfterTime(t, Vector3::Distance(start, end) / std::max(v, 1.0f) + 3.0f));
}

// Once the time is up, a flock still in view gets up to 8 s more, checked every half second, so
// that it does not vanish before the player's eyes unless it lingers beyond that.
Routine BirdFlockSpawner::DespawnAfterTime(FlockTracker* t, float seconds) {
    co_await WaitForSeconds(seconds);
    float extra = 0.0f;
    while (t->boids && t->boids->gameObject()->activeSelf() && t->anyBirdInView && extra < 8.0f) {
        co_await WaitForSeconds(0.5f);
        extra += 0.5f;
    }
    t->despawnTimer = {}; // this routine is ending: nothing to stop
    Return(*t, Reason::Timer);
}

// The timer is stopped so that it can't outlive this flight and cut short the next one that uses
// the same record.
void BirdFlockSpawner::DespawnTracker(FlockTracker& t) {
    if (t.despawnTimer) StopRoutine(t.despawnTimer);
    t.despawnTimer = {};
    if (t.audio) t.audio->Stop();
    for (const Ref<Renderer>& r : t.activeRenderers)
        if (r) r->SetEnabled(false);
    t.renderersVisible = false;
    t.anyBirdInView = false;
    if (t.boids) t.boids->gameObject()->SetActive(false);
}

// The active check lets a flight be returned, and its reason counted, just once.
void BirdFlockSpawner::Return(FlockTracker& t, Reason why) {
    if (!t.boids || !t.boids->gameObject()->activeSelf()) return;
    switch (why) {
    case Reason::SeenLeft: ++stats.seenLeft; break;
    case Reason::Behind: ++stats.behind; break;
    case Reason::Far: ++stats.far; break;
    case Reason::Unseen: ++stats.unseen; break;
    case Reason::Timer: ++stats.timer; break;
    }
    DespawnTracker(t);
}

void BirdFlockSpawner::Update() {
    if (triggerFlockNow) {
        triggerFlockNow = false;
        SpawnUrbanFlock();
    }
}

// Sweeps a 3.2 m sphere 14 m along the drift and turns away from the building it meets. It changes
// globalVelocity and the root's rotation together, so the flock keeps facing the way it drifts.
void BirdFlockSpawner::UpdateBuildingAvoidance(FlockTracker& t, int buildingMask) {
    BoidFlock* f = t.boids.get();
    if (!f) return;
    Transform* root = f->transform();
    const Vector3 V = f->globalVelocity;
    const float s = V.magnitude();
    if (s < 0.1f) return;
    const Vector3 D = V / s;
    RaycastHit hit;
    if (!Physics::SphereCast(root->position(), 3.2f, D, hit, 14.0f, buildingMask)) return;
    ++stats.avoidFrames;
    // Started within the probe's radius of a building, the sweep names no facade, only the way back
    // (distance 0, normal against the drift); steering by that tips the drift over the top, where its
    // heading flips from frame to frame and swings every bird about the root. Steer out of the building.
    const Vector3 N = hit.distance <= 0.0f && hit.collider ? WayOut(*hit.collider, root->position()) : hit.normal;
    const Vector3 slide = Normalised(Vector3::ProjectOnPlane(D, N));
    // Blends sliding along the wall with a slightly stronger push off it. A drift at 45 degrees
    // into a wall gives 1 along to 1.15 outward, so it bends back from the facade. Head-on, slide
    // is zero and the normal alone decides. The lift added below makes the flock climb as it
    // turns.
    Vector3 A = Normalised(slide + N * 1.15f);
    A.y = std::max(A.y, 0.25f);
    A = Normalised(A);
    // At 60 frames a second the limit of 4.2 rad/s is 0.07 rad, about 4 degrees, a frame.
    const Vector3 turned = TurnLevel(V, A * s, 4.2f * Time::deltaTime());
    f->globalVelocity = turned;
    if (turned.sqrMagnitude() > 1e-10f) root->SetRotation(Quaternion::LookRotation(turned, Vector3::up()));
}

void BirdFlockSpawner::MeasureSteps(FlockTracker& t) {
    const auto& birds = t.boids->birds();
    // A changed bird count makes the stored positions meaningless, so measuring starts over and
    // this pass just records.
    if (t.lastBirdPositions.size() != birds.size()) {
        t.lastBirdPositions.assign(birds.size(), Vector3::zero());
        t.lastValid = false;
    }
    for (size_t i = 0; i < birds.size(); ++i) {
        Transform* b = birds[i].get();
        if (!b || !b->gameObject()->activeSelf()) continue;
        const Vector3 p = b->position();
        if (t.lastValid) stats.maxBirdStep = std::max(stats.maxBirdStep, Vector3::Distance(p, t.lastBirdPositions[i]));
        t.lastBirdPositions[i] = p;
    }
    t.lastValid = true;
}

// Avoidance comes first, so that steps and visibility are measured after this frame's turn of the
// root. With no camera the whole pass is skipped, steering included.
void BirdFlockSpawner::LateUpdate() {
    if (!cachedCam_) UpdateCameraReference();
    Camera* cam = cachedCam_.get();
    if (!cam) return;
    const Vector3 Q = cam->transform()->position();
    const Vector3 G = cam->transform()->forward();
    const int mask = LayerMask::GetMask({"Buildings"});
    const float dt = Time::deltaTime();
    for (FlockTracker& t : trackerPool_) {
        if (!t.boids || !t.boids->gameObject()->activeSelf()) continue;
        UpdateBuildingAvoidance(t, mask);
        bool allBehind = true, inView = false;
        for (const Ref<Renderer>& rr : t.activeRenderers) {
            Renderer* r = rr.get();
            if (!r || !r->gameObject()->activeInHierarchy()) continue;
            const Vector3 pos = r->transform()->position();
            if (Vector3::Dot(G, pos - Q) > -1.5f) allBehind = false;
            const Vector3 vp = cam->WorldToViewportPoint(pos);
            // Birds are shown within 0.15 of the screen's edge and hidden beyond 0.25. Between the
            // two, at x = 1.2 for example, a renderer keeps its state, which stops flicker at the
            // border, but the bird does not count as in view.
            if (vp.z > 0.0f && vp.x >= -0.15f && vp.x <= 1.15f && vp.y >= -0.15f && vp.y <= 1.15f) {
                if (!r->enabled()) r->SetEnabled(true);
                inView = true;
            } else if (vp.z <= 0.0f || vp.x < -0.25f || vp.x > 1.25f || vp.y < -0.25f || vp.y > 1.25f) {
                if (r->enabled()) r->SetEnabled(false);
            }
        }
        MeasureSteps(t);
        t.anyBirdInView = inView;
        if (inView) {
            t.hasEnteredCameraView = true;
            t.timeOutOfCameraView = 0.0f;
            continue;
        }
        t.timeOutOfCameraView += dt;
        const float out = t.timeOutOfCameraView;
        // Reached only with no bird in view, and the first match decides the reason. A seen flock
        // that is wholly behind goes after 1.2 s as Behind, before the 2.2 s of SeenLeft. Beyond
        // 95 m it goes at once, and one never seen gets 8 s. Return deactivates the flock but
        // leaves trackerPool_ as it is, so the loop can go on.
        if (out > 2.2f && t.hasEnteredCameraView) Return(t, Reason::SeenLeft);
        else if (allBehind && out > 1.2f) Return(t, Reason::Behind);
        else if (Vector3::Distance(t.boids->transform()->position(), Q) > 95.0f) Return(t, Reason::Far);
        else if (!t.hasEnteredCameraView && out > 8.0f) Return(t, Reason::Unseen);
    }
}

} // namespace jv::birds
