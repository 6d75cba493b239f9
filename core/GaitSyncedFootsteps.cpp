/*
 * Watches the locomotion's step count and plays one sound when it has grown since the last frame.
 * Awake builds the source pool, Start takes the current count as the baseline, and Update
 * compares, asks CanPlayFootstep and advances the baseline whether or not a sound came out.
 * PlayFootstep then takes the next source in turn, picks a clip and sets volume and pitch from the
 * current speed.
 */
#include "core/GaitSyncedFootsteps.h"

#include "core/GaitLocomotion.h"
#include "core/QuestAudioManager.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Random.h"

namespace jv {

JV_REGISTER_COMPONENT(GaitSyncedFootsteps);

void GaitSyncedFootsteps::Awake() {
    gaitLocomotion_ = GetComponent<GaitLocomotion>();
    characterController_ = GetComponent<CharacterController>();
    // The floor keeps the division valid for a zero or negative reference.
    inverseSpeedRef_ = 1.0f / Mathf::Max(speedReference, 0.1f);

    GameObject* pool = GameObject::Create(kPoolName);
    pool->transform()->SetParent(transform(), true);
    pool->transform()->SetLocalPosition({0.0f, -1.0f, 0.0f});
    poolNode_ = pool->transform();
    // At least one source must exist, because PlayFootstep indexes the pool and takes a remainder
    // by its size.
    const int count = audioSourcePoolSize < 1 ? 1 : audioSourcePoolSize;
    audioPool_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto* src = pool->AddComponent<AudioSource>();
        src->SetOutputAudioMixerGroup(footstepMixerGroup.get());
        src->SetPlayOnAwake(false);
        src->SetSpatialBlend(1.0f);
        src->SetRolloffMode(AudioRolloffMode::Logarithmic);
        src->SetMinDistance(0.5f);
        src->SetMaxDistance(15.0f);
        src->SetDopplerLevel(0.0f);
        audioPool_.emplace_back(src);
    }
}

void GaitSyncedFootsteps::Start() {
    // Steps counted before this point make no sound.
    if (auto* gait = gaitLocomotion_.get()) lastStepCount_ = gait->m_totalSteps;
}

void GaitSyncedFootsteps::Update() {
    GaitLocomotion* gait = gaitLocomotion_.get();
    if (!gait) return;
    // Reset first: the locomotion reports moving only once the first step's fall is seen, and that step
    // must not make the second one a left foot again.
    if (!gait->IsMoving()) isLeftFoot_ = true;
    if (gait->m_totalSteps > lastStepCount_) {
        if (CanPlayFootstep()) PlayFootstep();
        // Advanced even when the sound was refused, so a step taken off the ground is dropped and
        // not played late. Several steps within one frame give one sound.
        lastStepCount_ = gait->m_totalSteps;
    }
}

bool GaitSyncedFootsteps::CanPlayFootstep() const {
    if (footstepClips.empty()) return false;
    // A rig without a capsule has nothing to leave the ground with.
    if (const CharacterController* cc = characterController_.get(); cc && !cc->isGrounded()) return false;
    // lastStepTime_ starts far in the past, so the first step passes.
    return Time::time() - lastStepTime_ >= MIN_TIME_BETWEEN_STEPS;
}

void GaitSyncedFootsteps::PlayFootstep() {
    lastStepTime_ = Time::time();
    AudioSource* src = audioPool_[static_cast<size_t>(currentPoolIndex_)].get();
    // Taking sources in turn lets earlier steps ring out: with three, the fourth step reuses the
    // first.
    currentPoolIndex_ = (currentPoolIndex_ + 1) % static_cast<int>(audioPool_.size());

    const int clipCount = static_cast<int>(footstepClips.size());
    int index = 0;
    if (clipCount > 1) {
        index = Random::Range(0, clipCount);
        // Moves a repeated draw to the next clip, wrapping round: with 4 clips, drawing 3 after 3
        // gives 0.
        if (index == lastClipIndex_) index = (index + 1) % clipCount;
    }
    lastClipIndex_ = index;
    AudioClip* clip = footstepClips[static_cast<size_t>(index)].get();
    // The time, source and clip index have already advanced here, but the foot has not changed.
    if (!clip || !src) return;

    const float t = Mathf::Clamp01(gaitLocomotion_->GetSpeed() * inverseSpeedRef_);
    const float r1 = Random::Range(-volumeVariation, volumeVariation);
    const float r2 = Random::Range(-pitchVariation, pitchVariation);
    // At half the reference speed t is 0.5, so the defaults give 0.8 * 0.75 = 0.6, plus or minus
    // up to 0.1.
    const float level = baseVolume * (minSpeedVolume + (maxSpeedVolume - minSpeedVolume) * t) + r1;
    src->SetVolume(Mathf::Clamp(QuestAudioManager::DuckingMultiplier() * QuestAudioManager::SfxVolume() * level,
                                0.0f, 1.0f));
    src->SetPitch(Mathf::Clamp(basePitch * (minSpeedPitch + (maxSpeedPitch - minSpeedPitch) * t) + r2, 0.5f, 2.0f));

    if (alternateFeet) {
        src->SetPanStereo(isLeftFoot_ ? -0.2f : 0.2f);
        if (Transform* node = poolNode_.get())
            node->SetLocalPosition({isLeftFoot_ ? -footstepPhysicalWidth : footstepPhysicalWidth, -1.0f, 0.0f});
        isLeftFoot_ = !isLeftFoot_;
    }
    src->SetClip(clip);
    src->Play();
    ++soundsPlayed_;
}

} // namespace jv
