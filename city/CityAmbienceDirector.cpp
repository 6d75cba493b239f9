/*
 * Measures the nearest active car every 0.4 s, turns the distance into a proximity from 0 to 1,
 * and moves both bed volumes each frame towards targets built from it, the master volume and the
 * ducking factor. Awake clears the old mixer's sources before it adds its own, so the clean-up
 * cannot take the new beds. The listener and the car container are looked up when first needed and
 * then kept.
 */
#include "city/CityAmbienceDirector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/QuestAudioManager.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/text/Utf8.h"
#include "world/city/CityAmbienceMixer.h"

namespace jv {

JV_REGISTER_COMPONENT(CityAmbienceDirector);

float CityAmbienceDirector::Stats::NearestMedian() const {
    if (nearestSamples <= 0) return -1.0f;
    // Walks the bins until half the samples are passed: with 5 samples it stops at the third. Bin
    // 20 covers 10 to 10.5 m and reports 10.25; the last bin has no centre and reports its lower
    // edge, 200 m.
    const int half = (nearestSamples + 1) / 2;
    int seen = 0;
    for (int b = 0; b <= kBins; ++b) {
        seen += nearestBins[static_cast<size_t>(b)];
        if (seen >= half) return b < kBins ? (static_cast<float>(b) + 0.5f) * 0.5f : static_cast<float>(kBins) * 0.5f;
    }
    return static_cast<float>(kBins) * 0.5f;
}

void CityAmbienceDirector::Awake() {
    if (auto* mixer = GetComponent<CityAmbienceMixer>()) {
        mixer->SetEnabled(false);
        std::vector<AudioSource*> sources;
        gameObject()->GetComponents(sources);
        for (AudioSource* s : sources)
            if (s != _trafficSource.get() && s != _birdsSource.get()) Object::Destroy(s);
    }
    InitAudioSources();
}

void CityAmbienceDirector::InitAudioSources() {
    auto bed = [&](AudioClip* clip, float level) {
        auto* s = gameObject()->AddComponent<AudioSource>();
        s->SetClip(clip);
        s->SetLoop(true);
        s->SetPlayOnAwake(false);
        s->SetSpatialBlend(0.0f);
        s->SetDopplerLevel(0.0f);
        s->SetBypassListenerEffects(true);
        s->SetBypassReverbZones(true);
        s->SetVolume(level * masterVolume);
        s->Play();
        return s;
    };
    // A bed that already exists is left alone, so a second call adds no double. Birds set to
    // almost nothing get no source at all.
    if (trafficClip && !_trafficSource) _trafficSource = bed(trafficClip.get(), trafficVolume);
    if (birdsClip && !_birdsSource && birdsVolume > 0.001f) _birdsSource = bed(birdsClip.get(), birdsVolume);
}

void CityAmbienceDirector::Start() {
    if (!_listener)
        if (Camera* cam = Camera::main()) _listener = cam->transform();
    ScaleWindSources();
}

void CityAmbienceDirector::ScaleWindSources() {
    // Scaling multiplies the current volume, so a second pass would turn 0.25 into 0.0625; the
    // flag prevents that.
    if (windScaled_ || windScale >= 0.999f) return;
    windScaled_ = true;
    std::vector<AudioSource*> all;
    FindObjectsOfType(all, true);
    for (AudioSource* s : all) {
        const AudioClip* c = s->clip();
        if (c && ContainsIgnoreCase(c->name(), "wind")) s->SetVolume(s->volume() * windScale);
    }
}

void CityAmbienceDirector::UpdateCarProximity() {
    if (!_listener)
        if (Camera* cam = Camera::main()) _listener = cam->transform();
    const Transform* l = _listener.get();
    if (!l) return;
    if (!_carContainer) {
        // Counts in steps of 0.4 s because Update calls this method at that pace; the two numbers
        // must change together. The first call searches at once, later ones after about 8 s.
        _findCarsTimer -= 0.4f;
        if (_findCarsTimer > 0.0f) return;
        _findCarsTimer = 8.0f;
        GameObject* c = GameObject::Find("CarContainer");
        if (!c) return;
        _carContainer = c->transform();
    }
    const Vector3 p = l->position();
    float nearestSq = -1.0f;
    for (const Transform* car : _carContainer->children()) {
        if (!car->gameObject()->activeInHierarchy()) continue;
        const float d2 = (car->position() - p).sqrMagnitude();
        if (nearestSq < 0.0f || d2 < nearestSq) nearestSq = d2;
    }
    const bool sample = Time::time() >= statsFrom;
    if (nearestSq < 0.0f) {
        _carProximity = 0.0f;
        if (sample) ++stats.nearestBins[Stats::kBins], ++stats.nearestSamples;
        return;
    }
    const float d = std::sqrt(nearestSq);
    // With the limits 8 and 35 m, a car at 21.5 m gives x = 0.5 and a proximity of 0.25, so the
    // effect grows fastest close by. The floor of 1 m avoids a division by zero when both limits
    // are equal.
    const float x = Mathf::Clamp((d - carNearDistance) / std::max(carFarDistance - carNearDistance, 1.0f), 0.0f, 1.0f);
    _carProximity = (1.0f - x) * (1.0f - x);
    if (sample) {
        ++stats.nearestBins[static_cast<size_t>(std::min(static_cast<int>(d * 2.0f), Stats::kBins))];
        ++stats.nearestSamples;
    }
}

void CityAmbienceDirector::Update() {
    const float dt = Time::deltaTime();
    _carCheckTimer -= dt;
    if (_carCheckTimer <= 0.0f) {
        _carCheckTimer = 0.4f;
        UpdateCarProximity();
    }
    const float duck = QuestAudioManager::DuckingMultiplier();
    if (AudioSource* s = _trafficSource.get()) {
        const float target = duck * masterVolume * trafficVolume * (1.0f + 0.35f * _carProximity);
        s->SetVolume(Mathf::MoveTowards(s->volume(), target, 3.5f * dt));
    }
    if (AudioSource* s = _birdsSource.get()) {
        // A car at full proximity leaves the birds 30% of their level, while the traffic above
        // gains 35%.
        const float target = duck * masterVolume * birdsVolume * (1.0f - 0.7f * std::min(_carProximity, 1.0f));
        s->SetVolume(Mathf::MoveTowards(s->volume(), target, 2.0f * dt));
    }
    if (Time::time() >= statsFrom) {
        ++stats.levelFrames;
        stats.trafficSum += _trafficSource ? _trafficSource->volume() : 0.0f;
        stats.birdsSum += _birdsSource ? _birdsSource->volume() : 0.0f;
    }
}

} // namespace jv
