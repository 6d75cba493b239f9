#include "core/RunEstimator.h"

#include "core/GaitLocomotion.h"
#include "platform/math/Mathf.h"

namespace jv {

JV_REGISTER_COMPONENT(RunEstimator);

JV_STARTUP_HOOK(BootRunEstimator, StartupPhase::AfterSceneLoad, 0) { RunEstimator::Boot(); }

float RunEstimator::KmhFromCadence(float spm) {
    if (spm < 60.0f) return 0.0f;
    float stride;
    if (spm < 125.0f)
        stride = 0.62f + (0.70f - 0.62f) * Mathf::Clamp((spm - 60.0f) / 65.0f, 0.0f, 1.0f);
    else
        stride = Mathf::Clamp(0.75f + 0.012f * (spm - 140.0f), 0.70f, 1.35f);
    return Mathf::Min(stride * spm / 60.0f * 3.6f, 18.0f);
}

void RunEstimator::Boot() {
    if (FindObjectOfType<RunEstimator>(true)) return;
    GameObject* go = GameObject::Create("RunEstimator");
    Engine::Current().DontDestroyOnLoad(go);
    go->AddComponent<RunEstimator>();
}

void RunEstimator::Update() {
    if (!gait_) {
        // After a scene reload the old locomotion is gone; look again every 2 s of real time, not every frame.
        findTimer_ -= Time::unscaledDeltaTime();
        if (findTimer_ > 0.0f) return;
        findTimer_ = 2.0f;
        gait_ = FindObjectOfType<GaitLocomotion>();
        if (!gait_) return;
    }
    const float dt = Time::deltaTime();
    // The menus switch the locomotion off with its last speed and cadence frozen; a runner standing at a
    // menu must not keep running on the displays or gain distance.
    const bool on = gait_->isActiveAndEnabled();
    const float v = on ? gait_->GetSpeed() : 0.0f;
    const float c = on ? gait_->GetCadenceSPM() : 0.0f;
    cadence_ = c;

    float target;
    if (v < 0.3f) target = 0.0f;
    else if (c >= 60.0f) target = KmhFromCadence(c);
    else target = Mathf::Min(v * 3.6f, 12.0f);

    float speed = speedKmh_;
    speed += (target - speed) * Mathf::Clamp(1.5f * dt, 0.0f, 1.0f);
    if (target == 0.0f && speed < 0.2f) speed = 0.0f;
    speedKmh_ = speed;
    distanceKm_ = distanceKm_ + dt * speed / 3600.0f;
}

} // namespace jv
