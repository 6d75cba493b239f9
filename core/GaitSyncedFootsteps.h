#pragma once
// A footstep sound for each step the run-in-place locomotion counts, through a small pool of 3D sources just
// below the rig, alternating left and right in place and pan, louder and higher as the runner speeds up.
// Follows the effects volume and the coach ducking. Sits on the rig beside the locomotion and the capsule.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Engine.h"

namespace jv {

class GaitLocomotion;

class GaitSyncedFootsteps final : public Component {
    JV_COMPONENT(GaitSyncedFootsteps)
public:
    static constexpr float MIN_TIME_BETWEEN_STEPS = 0.15f;
    static constexpr const char* kPoolName = "FootstepSources_Optimized";

    // Settings (set before the component wakes).
    Ref<AudioMixerGroup> footstepMixerGroup;
    std::vector<Ref<AudioClip>> footstepClips;
    float baseVolume = 0.8f;
    float volumeVariation = 0.1f;
    float basePitch = 1.0f;
    float pitchVariation = 0.1f;
    float minSpeedVolume = 0.5f, maxSpeedVolume = 1.0f;
    float minSpeedPitch = 0.9f, maxSpeedPitch = 1.1f;
    float speedReference = 6.0f;
    int audioSourcePoolSize = 3;
    bool alternateFeet = true;
    float footstepPhysicalWidth = 0.2f;

    // Footsteps played since creation.
    int soundsPlayed() const { return soundsPlayed_; }
    const std::vector<Ref<AudioSource>>& audioPool() const { return audioPool_; }
    Transform* poolNode() const { return poolNode_.get(); }
    bool isLeftFoot() const { return isLeftFoot_; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool CanPlayFootstep() const;
    void PlayFootstep();

    Ref<GaitLocomotion> gaitLocomotion_;
    Ref<CharacterController> characterController_;
    std::vector<Ref<AudioSource>> audioPool_;
    Ref<Transform> poolNode_;
    int currentPoolIndex_ = 0;
    int lastStepCount_ = 0;
    bool isLeftFoot_ = true;
    int lastClipIndex_ = -1;
    float lastStepTime_ = -1.0e9f;
    float inverseSpeedRef_ = 1.0f / 6.0f;
    int soundsPlayed_ = 0;
};

} // namespace jv
