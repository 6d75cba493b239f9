/*
 * Runs one flock of birds as child objects of a drifting root. Waking builds the anchors and birds
 * and starts two routines; from then on LateUpdate moves the root, the anchors and the birds in
 * turn. The routines mostly rewrite the targets, speeds and factors that those frame steps read.
 * State sits in parallel vectors, indexed by anchor or by bird, and curentFlock links a bird to
 * its anchor. ResetFlock starts a flight afresh with the same objects.
 */
#include "city/BoidFlock.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/scene/Random.h"
#include "platform/text/Format.h"

namespace jv::birds {

JV_REGISTER_COMPONENT(BoidFlock);

BoidFlock* BuildFlock(const BoidFlockSettings& settings) {
    GameObject* go = GameObject::Create("BirdFlock");
    // Kept inactive while the settings are copied, so that Awake builds the birds from these
    // values and not from the defaults.
    go->SetActive(false);
    auto* f = go->AddComponent<BoidFlock>();
    static_cast<BoidFlockSettings&>(*f) = settings;
    go->SetActive(true);
    return f;
}

void BoidFlock::Awake() { InitializeIfNecessary(); }

void BoidFlock::InitializeIfNecessary() {
    // Awake and ResetFlock both come here; the flag lets whichever is first do the building, once.
    if (initialized) return;
    thisTransform = transform();
    // Must precede CreateBird, which writes into curentFlock but leaves its sizing to CreateFlock.
    CreateFlock();
    CreateBird();
    StartRoutine(BehavioralChange());
    StartRoutine(Danger());
    initialized = true;
}

// Scales a unit-sphere point to the flock's spread; fabs keeps targets level with or above the
// root. With F = 8 and a limit of 0.5, (0.6, -0.8, 0) becomes (4.8, 3.2, 0).
Vector3 BoidFlock::AnchorTarget(Vector3 p) const {
    const float F = static_cast<float>(fragmentedFlock);
    return {p.x * F, std::fabs(p.y * F * fragmentedFlockYLimit), p.z * F};
}

Vector3 BoidFlock::BirdOffset() const {
    const Vector3 p = Random::insideUnitSphere();
    const float B = static_cast<float>(fragmentedBirds);
    return {p.x * B, p.y * B * fragmentedBirdsYLimit, p.z * B};
}

void BoidFlock::CreateFlock() {
    const size_t n = static_cast<size_t>(std::max(flockNum, 0));
    flocksTransform.assign(n, Ref<Transform>());
    flockPos.assign(n, Vector3::zero());
    velFlocks.assign(n, Vector3::zero());
    curentFlock.assign(static_cast<size_t>(std::max(birdsNum, 0)), 0);
    for (size_t i = 0; i < n; ++i) {
        GameObject* a = Primitives::Create(PrimitiveType::Sphere, true);
        a->SetName(Format("Anchor_{0}", static_cast<int>(i)));
        a->SetActive(debug);
        a->transform()->SetPosition(transform()->position());
        a->transform()->SetParent(transform(), true);
        flocksTransform[i] = a->transform();
        flockPos[i] = AnchorTarget(Random::onUnitSphere());
    }
    if (danger) {
        GameObject* m = Primitives::Create(PrimitiveType::Sphere, true);
        m->SetName("DangerProbe");
        m->SetLayer(gameObject()->layer());
        if (auto* r = m->GetComponent<MeshRenderer>()) r->SetEnabled(debug);
        m->transform()->SetParent(transform(), false);
        dangerTransform = m->transform();
    }
}

void BoidFlock::CreateBird() {
    const size_t n = static_cast<size_t>(std::max(birdsNum, 0));
    birdsTransform.assign(n, Ref<Transform>());
    birdsSpeed.assign(n, 0.0f);
    birdsSpeedCur.assign(n, 0.0f);
    rdTargetPos.assign(n, Vector3::zero());
    spVelocity.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        GameObject* b = birdPref ? birdPref() : nullptr;
        if (b) {
            b->SetName(Format("Bird_{0}", static_cast<int>(i)));
            b->transform()->SetParent(transform(), false);
        }
        rdTargetPos[i] = BirdOffset();
        const float s = Random::Range(scaleRandom.x, scaleRandom.y);
        const float heading = Random::value() * 360.0f;
        if (b) {
            b->transform()->SetLocalPosition(rdTargetPos[i]);
            b->transform()->SetLocalScale({s, s, s});
            b->transform()->SetLocalRotation(Quaternion::Euler(0.0f, heading, 0.0f));
            birdsTransform[i] = b->transform();
        }
        curentFlock[i] = Random::Range(0, flockNum);
        birdsSpeed[i] = Random::Range(3.0f, 7.0f);
    }
}

// Restarts the flock around the root, whose position is left alone. A count below 1 or above
// birdsNum means the whole flock: of 10 birds, 6 switches on the first six, while 0 or 12 gives
// ten.
void BoidFlock::ResetFlock(int count) {
    InitializeIfNecessary();
    transform()->SetLocalRotation(Quaternion::identity());
    timeTime = 0.0f;
    for (size_t i = 0; i < flocksTransform.size(); ++i) {
        if (Transform* a = flocksTransform[i].get()) a->SetLocalPosition(Vector3::zero());
        flockPos[i] = AnchorTarget(Random::onUnitSphere());
        velFlocks[i] = Vector3::zero();
    }
    const int L = (count < 1 || count > birdsNum) ? birdsNum : count;
    for (size_t i = 0; i < birdsTransform.size(); ++i) {
        Transform* b = birdsTransform[i].get();
        if (!b) continue;
        const bool on = static_cast<int>(i) < L;
        b->gameObject()->SetActive(on);
        if (!on) continue;
        rdTargetPos[i] = BirdOffset();
        b->SetLocalPosition(rdTargetPos[i]);
        b->SetLocalRotation(Quaternion::Euler(0.0f, Random::value() * 360.0f, 0.0f));
        // Birds start at their full speed here, while newly created ones speed up from 0.
        birdsSpeedCur[i] = birdsSpeed[i];
        spVelocity[i] = 0.0f;
    }
}

void BoidFlock::LateUpdate() {
    // Birds and anchors are children of the root, so this carries them along. Anchors move next,
    // since the birds steer by their positions of this same frame.
    transform()->SetPosition(transform()->position() + globalVelocity * Time::deltaTime());
    FlocksMove();
    BirdsMove();
}

void BoidFlock::FlocksMove() {
    const float dt = Time::deltaTime();
    for (size_t i = 0; i < flocksTransform.size(); ++i) {
        Transform* a = flocksTransform[i].get();
        if (!a) continue;
        a->SetLocalPosition(Vector3::SmoothDamp(a->localPosition(), flockPos[i], velFlocks[i], smoothChFrequency,
                                                Mathf::Infinity, dt));
    }
}

// Starts V/2 above, sinks to V/2 below and returns. With V = 4 it is +2 at 0 s, 0 at 4 s, -2 at 8
// s and +2 again at 16 s.
Vector3 BoidFlock::WaveOffset() const {
    const float V = verticalWawe;
    return Vector3::up() * (V / 2.0f - Mathf::PingPong(timeTime / 2.0f, V));
}

void BoidFlock::BirdsMove() {
    const float dt = Time::deltaTime();
    timeTime += dt;
    const Vector3 W = WaveOffset();
    for (size_t i = 0; i < birdsTransform.size(); ++i) {
        Transform* b = birdsTransform[i].get();
        if (!b || !b->gameObject()->activeSelf()) continue;
        if (birdsSpeedCur[i] != birdsSpeed[i])
            birdsSpeedCur[i] = Mathf::SmoothDamp(birdsSpeedCur[i], birdsSpeed[i], spVelocity[i], 0.5f, Mathf::Infinity, dt);
        // The bird first moves along its old heading, so the turn below shows in the next step.
        // With birdSpeed 3, own speed 5, no danger and a 0.02 s frame, it goes 0.3 m.
        b->SetPosition(b->position() + b->forward() * (birdSpeed * dangerSpeedCh * dt * birdsSpeedCur[i]));
        const size_t ai = static_cast<size_t>(curentFlock[i]);
        Transform* anchor = ai < flocksTransform.size() ? flocksTransform[ai].get() : nullptr;
        const Vector3 target = (anchor ? anchor->position() : transform()->position()) + rdTargetPos[i] + W;
        // The turn is capped, so birds swing round in arcs and do not snap to the target: soaring
        // 3 allows 0.06 radians in 0.02 s, about 3.4 degrees.
        const Vector3 dir = Vector3::RotateTowards(b->forward(), target - b->position(), dt * soaring * dangerSoaringCh, 0.0f);
        if (dir.sqrMagnitude() < 1e-12f) continue;
        const Quaternion rot = Quaternion::LookRotation(dir, Vector3::up());
        if (rotationClamp) b->SetLocalRotation(BirdsRotationClamp(rot, rotationClampValue));
        else b->SetRotation(rot);
    }
}

Quaternion BoidFlock::BirdsRotationClamp(Quaternion rotation, float rotationClampValue) {
    const Vector3 e = rotation.eulerAngles();
    // Angles above 180 are read as negative, so a pitch of 300 becomes -60, and a limit of 50 then
    // makes it -50. Yaw is kept and roll dropped.
    float p = e.x > 180.0f ? e.x - 360.0f : e.x;
    p = Mathf::Clamp(p, -rotationClampValue, rotationClampValue);
    return Quaternion::Euler(p, e.y, 0.0f);
}

Routine BoidFlock::BehavioralChange() {
    for (;;) {
        co_await WaitForSeconds(Random::Range(behavioralCh.x, behavioralCh.y));
        // Only targets change here, so nothing jumps: FlocksMove glides the anchors over, and
        // BirdsMove eases speeds and turns the birds.
        for (size_t i = 0; i < flocksTransform.size(); ++i)
            if (Random::value() < posChangeFrequency) flockPos[i] = AnchorTarget(Random::insideUnitSphere());
        for (size_t i = 0; i < birdsTransform.size(); ++i) {
            Transform* b = birdsTransform[i].get();
            if (!b || !b->gameObject()->activeSelf()) continue;
            birdsSpeed[i] = Random::Range(3.0f, 7.0f);
            rdTargetPos[i] = BirdOffset();
            if (Random::value() < migrationFrequency) curentFlock[i] = Random::Range(0, flockNum);
        }
    }
}

Routine BoidFlock::Danger() {
    // Read once, when the routine starts; switching danger on later does not start the checks.
    if (!danger) {
        dangerSpeedCh = 1.0f;
        dangerSoaringCh = 1.0f;
        co_return;
    }
    for (;;) {
        if (Random::value() > 0.9f) dangerBird = Random::Range(0, birdsNum);
        Transform* marker = dangerTransform.get();
        Transform* bird = dangerBird >= 0 && dangerBird < static_cast<int>(birdsTransform.size())
                              ? birdsTransform[static_cast<size_t>(dangerBird)].get()
                              : nullptr;
        // Marker and birds share the root as parent, so the local position carries over unchanged.
        if (marker && bird) marker->SetLocalPosition(bird->localPosition());
        if (marker && Physics::CheckSphere(marker->position(), dangerRadius, dangerLayer)) {
            // After a hit these factors hold for two seconds before the next check, against one
            // second when nothing is near.
            dangerSpeedCh = dangerSpeed;
            dangerSoaringCh = dangerSoaring;
            co_await WaitForSeconds(1.0f);
            co_await WaitForSeconds(1.0f);
        } else {
            dangerSpeedCh = 1.0f;
            dangerSoaringCh = 1.0f;
            co_await WaitForSeconds(1.0f);
        }
    }
}

} // namespace jv::birds
