#pragma once
// A sound emitter on an object: one clip played with Play/Stop/Pause, plus any number of overlapping one-shots.
// The audio system places it at its object's world position every frame.
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/scene/Engine.h"

namespace jv {

enum class AudioRolloffMode {
    Logarithmic, // full volume up to minDistance, then minDistance / distance, held from maxDistance on
    Linear,      // full volume up to minDistance, falling in a straight line to silence at maxDistance
};

class AudioSource final : public Component {
    JV_COMPONENT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;

    AudioClip* clip() const { return clip_.get(); }
    void SetClip(AudioClip* c) { clip_ = c; }
    float volume() const { return volume_; }
    void SetVolume(float v);
    float pitch() const { return pitch_; }
    void SetPitch(float p);
    bool loop() const { return loop_; }
    void SetLoop(bool l);
    bool mute() const { return mute_; }
    void SetMute(bool m) { mute_ = m; }
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool p) { playOnAwake_ = p; }
    // 0 = 2D (no distance, no direction), 1 = fully 3D.
    float spatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float b);
    float minDistance() const { return minDistance_; }
    void SetMinDistance(float d);
    float maxDistance() const { return maxDistance_; }
    void SetMaxDistance(float d);
    AudioRolloffMode rolloffMode() const { return rolloffMode_; }
    void SetRolloffMode(AudioRolloffMode m) { rolloffMode_ = m; }
    float dopplerLevel() const { return dopplerLevel_; }
    void SetDopplerLevel(float d);
    // Degrees 0..360: 0 keeps the sound's direction, 180 and more spreads it over the whole stereo field.
    float spread() const { return spread_; }
    void SetSpread(float s);
    // 0 most important .. 256 least; when every device voice is busy the least important one gives way.
    int priority() const { return priority_; }
    void SetPriority(int p);
    // -1 left .. +1 right.
    float panStereo() const { return panStereo_; }
    void SetPanStereo(float p);
    AudioMixerGroup* outputAudioMixerGroup() const { return group_.get(); }
    void SetOutputAudioMixerGroup(AudioMixerGroup* g) { group_ = g; }
    bool ignoreListenerPause() const { return ignoreListenerPause_; }
    void SetIgnoreListenerPause(bool i) { ignoreListenerPause_ = i; }
    // Kept for scenes that set them; there are no listener effects or reverb zones to bypass.
    bool bypassListenerEffects() const { return bypassListenerEffects_; }
    void SetBypassListenerEffects(bool b) { bypassListenerEffects_ = b; }
    bool bypassReverbZones() const { return bypassReverbZones_; }
    void SetBypassReverbZones(bool b) { bypassReverbZones_ = b; }

    // Playback position of the clip in seconds and in sample frames. Set before Play, it is where Play starts.
    float time() const;
    void SetTime(float seconds);
    int timeSamples() const;
    void SetTimeSamples(int frame);

    // True while the clip or a one-shot sounds (not while paused with Pause; still true under the listener pause).
    bool isPlaying() const;
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays the clip once over whatever the source is playing, at the source's volume times volumeScale.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool wantsFrameCalls() const override { return false; }

private:
    friend class AudioSystem;
    struct Voice {
        AudioVoiceId id = 0;
        AudioClip* clip = nullptr; // only compared, never dereferenced after the clip dies
        float volumeScale = 1.0f;
        bool oneShot = false;
    };
    Voice* mainVoice();
    const Voice* mainVoice() const;
    void StopVoices();

    Ref<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;
    float spatialBlend_ = 0.0f;
    float minDistance_ = 1.0f;
    float maxDistance_ = 500.0f;
    AudioRolloffMode rolloffMode_ = AudioRolloffMode::Logarithmic;
    float dopplerLevel_ = 1.0f;
    float spread_ = 0.0f;
    int priority_ = 128;
    float panStereo_ = 0.0f;
    Ref<AudioMixerGroup> group_;
    bool ignoreListenerPause_ = false;
    bool bypassListenerEffects_ = false;
    bool bypassReverbZones_ = false;

    std::vector<Voice> voices_;
    int64_t startFrame_ = 0; // where the next Play starts
    bool paused_ = false;    // by Pause()
    // Last world position, for the Doppler shift.
    Vector3 lastPosition_;
    bool hasLastPosition_ = false;
};

} // namespace jv
