/*
 * Start gives each horn its own 3D source on a child object, and from then on Update runs
 * everything. Every 2 s it recounts the cars near the listener and turns the count into the rate
 * factor; a second timer, drawn with that factor, decides when TryHonk picks a car. The chosen
 * horn keeps its car until the sound and a planned second tap are over, so Update can carry the
 * source along. TryHonk also serves the delayed answers.
 */
#include "city/CarHornSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/scene/Random.h"

namespace jv {

JV_REGISTER_COMPONENT(CarHornSystem);

namespace {
constexpr float kHornHeight = 0.8f;
}

void CarHornSystem::Start() {
    const bool any =
        std::any_of(hornClips.begin(), hornClips.end(), [](const Ref<AudioClip>& c) { return c.get() != nullptr; });
    if (!any) {
        SetEnabled(false);
        return;
    }
    for (size_t i = 0; i < horns.size(); ++i) {
        GameObject* go = GameObject::Create("Horn_" + std::to_string(i));
        go->transform()->SetParent(transform(), false);
        auto* src = go->AddComponent<AudioSource>();
        src->SetPlayOnAwake(false);
        src->SetSpatialBlend(1.0f);
        src->SetRolloffMode(AudioRolloffMode::Logarithmic);
        src->SetMinDistance(6.0f);
        src->SetMaxDistance(150.0f);
        // The source is moved by hand and jumps from car to car, so Doppler would bend the pitch
        // at each jump.
        src->SetDopplerLevel(0.0f);
        src->SetPriority(180);
        horns[i] = Horn{src, nullptr, 0.0f};
    }
    timer = NextInterval();
}

float CarHornSystem::NextInterval() { return IntervalFor(Random::value()); }

float CarHornSystem::IntervalFor(float u) const {
    const float mean = meanInterval / std::max(rateMult, 0.05f);
    // Turns an even draw into an exponential wait. With a mean of 30 s, u = 0.5 gives about 20.8
    // s, while u = 0.1 gives 3.2 s and is raised to minInterval. The 0.999 keeps the logarithm
    // finite at u = 1.
    return std::max(minInterval, mean * -std::log(1.0f - 0.999f * u));
}

bool CarHornSystem::EnsureRefs() {
    if (!listener)
        if (Camera* cam = Camera::main()) listener = cam->transform();
    if (!carContainer && Time::time() >= nextFindTime) {
        nextFindTime = Time::time() + 10.0f;
        if (GameObject* c = GameObject::Find("CarContainer")) carContainer = c->transform();
    }
    return listener && carContainer;
}

int CarHornSystem::CountCarsInRange() {
    if (!EnsureRefs()) return 0;
    const Vector3 p = listener->position();
    const float maxSq = maxDistance * maxDistance;
    int n = 0;
    for (const Transform* c : carContainer->children())
        if (c->gameObject()->activeInHierarchy() && (c->position() - p).sqrMagnitude() < maxSq) ++n;
    return n;
}

bool CarHornSystem::IsHonking(const GameObject* car) const {
    for (const Horn& h : horns)
        if (car && h.car.get() == car) return true;
    return false;
}

bool CarHornSystem::TryHonk(bool allowDouble) {
    if (!EnsureRefs()) return false;
    const std::vector<Transform*>& cars = carContainer->children();
    const int n = static_cast<int>(cars.size());
    if (n == 0) return false;
    const Vector3 p = listener->position();
    const float minSq = minDistance * minDistance, maxSq = maxDistance * maxDistance;
    // A random start with one full walk round tries each car once: n = 5 and s = 3 visit 3, 4, 0,
    // 1, 2.
    const int s = Random::Range(0, n);
    for (int k = 0; k < n; ++k) {
        Transform* car = cars[static_cast<size_t>((s + k) % n)];
        GameObject* go = car->gameObject();
        if (!go->activeInHierarchy()) continue;
        const float d2 = (car->position() - p).sqrMagnitude();
        if (d2 < minSq || d2 > maxSq || IsHonking(go)) continue;

        Horn& h = horns[static_cast<size_t>(nextHorn)];
        // The turn moves on before the source is checked, so a lost source costs one honk and not
        // all later ones.
        nextHorn = (nextHorn + 1) % static_cast<int>(horns.size());
        AudioSource* src = h.src.get();
        if (!src) return false;
        h.car = go;
        src->transform()->SetPosition(car->position() + Vector3(0.0f, kHornHeight, 0.0f));
        // An empty entry passes its turn to the next clip.
        const int count = static_cast<int>(hornClips.size());
        const int first = Random::Range(0, count);
        AudioClip* clip = nullptr;
        for (int c = 0; c < count && !clip; ++c) clip = hornClips[static_cast<size_t>((first + c) % count)].get();
        src->SetClip(clip);
        src->SetPitch(Random::Range(0.94f, 1.06f));
        src->SetVolume(volume * Random::Range(0.6f, 1.0f));
        src->Play();
        const float t = Time::time();
        h.secondTapAt = allowDouble && Random::value() < doubleTapChance ? t + Random::Range(0.18f, 0.32f) : 0.0f;
        ++stats.horns;
        return true;
    }
    return false;
}

void CarHornSystem::Update() {
    const float t = Time::time();
    const float dt = Time::deltaTime();
    for (Horn& h : horns) {
        GameObject* car = h.car.get();
        AudioSource* src = h.src.get();
        if (!car || !src) continue;
        // A silent horn with a tap still due keeps its car; otherwise a short clip would lose its
        // second tap in the gap.
        if (!src->isPlaying() && h.secondTapAt <= 0.0f) {
            h.car = nullptr;
            continue;
        }
        src->transform()->SetPosition(car->transform()->position() + Vector3(0.0f, kHornHeight, 0.0f));
        if (h.secondTapAt > 0.0f && t >= h.secondTapAt) {
            h.secondTapAt = 0.0f;
            src->PlayOneShot(src->clip(), 0.9f);
            ++stats.secondTaps;
        }
    }

    densityTimer -= dt;
    if (densityTimer <= 0.0f) {
        densityTimer = 2.0f;
        const int n = CountCarsInRange();
        // With 6 normal cars, 3 in range give 0.5, 1 gives 0.17 raised to 0.25, and 15 give 2.5
        // cut to 2. Zero stands apart: it bars the timed honks below.
        rateMult = n == 0 ? 0.0f
                          : Mathf::Clamp(static_cast<float>(n) / static_cast<float>(std::max(normalTrafficCars, 1)),
                                         0.25f, 2.0f);
        if (t >= statsFrom) {
            ++stats.densitySamples;
            stats.carsInRangeSum += n;
            stats.rateSum += rateMult;
        }
    }

    if (replyAt > 0.0f && t >= replyAt) {
        // Cleared before the attempt, so an answer that finds no suitable car is dropped and not
        // tried again each frame.
        replyAt = -1.0f;
        if (TryHonk(false)) ++stats.replies;
    }

    timer -= dt;
    if (timer <= 0.0f) {
        timer = NextInterval();
        if (rateMult > 0.0f && TryHonk(true) && Random::value() < replyChance) replyAt = t + Random::Range(0.5f, 1.6f);
    }
}

} // namespace jv
