/*
 * Turns play, stop and pause calls into backend voices and keeps a list of them: at most one main
 * voice for the clip, plus one entry per one-shot. The clamped parameters are only stored; the
 * audio system reads them when it starts a voice and again after each LateUpdate, while loop
 * changes and seeks go straight to a running main voice. Awake registers the source, enabling may
 * start it, disabling stops it, and destruction unregisters it.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/math/Mathf.h"

namespace jv {

JV_REGISTER_COMPONENT(AudioSource);

AudioSource::AudioSource() { voices_.reserve(4); }
AudioSource::~AudioSource() = default;

void AudioSource::SetVolume(float v) { volume_ = Mathf::Clamp01(v); }
// Reverse playback is not supported; a pitch of 0 holds the sound.
void AudioSource::SetPitch(float p) { pitch_ = Mathf::Clamp(p, 0.0f, 3.0f); }
void AudioSource::SetSpatialBlend(float b) { spatialBlend_ = Mathf::Clamp01(b); }
void AudioSource::SetMinDistance(float d) { minDistance_ = std::max(d, 0.0f); }
void AudioSource::SetMaxDistance(float d) { maxDistance_ = std::max(d, 0.01f); }
void AudioSource::SetDopplerLevel(float d) { dopplerLevel_ = Mathf::Clamp(d, 0.0f, 5.0f); }
void AudioSource::SetSpread(float s) { spread_ = Mathf::Clamp(s, 0.0f, 360.0f); }
void AudioSource::SetPriority(int p) { priority_ = Mathf::Clamp(p, 0, 256); }
void AudioSource::SetPanStereo(float p) { panStereo_ = Mathf::Clamp(p, -1.0f, 1.0f); }

void AudioSource::SetLoop(bool l) {
    loop_ = l;
    // A voice gets its loop flag when it starts, so one already running has to be told of the
    // change.
    if (Voice* v = mainVoice()) AudioSystem::Get().backend().SetVoiceLoop(v->id, l);
}

AudioSource::Voice* AudioSource::mainVoice() {
    for (Voice& v : voices_)
        if (!v.oneShot) return &v;
    return nullptr;
}
const AudioSource::Voice* AudioSource::mainVoice() const { return const_cast<AudioSource*>(this)->mainVoice(); }

float AudioSource::time() const {
    AudioClip* c = clip();
    if (!c) return 0.0f;
    return static_cast<float>(timeSamples()) / static_cast<float>(c->frequency());
}

void AudioSource::SetTime(float seconds) {
    AudioClip* c = clip();
    if (!c) return;
    SetTimeSamples(static_cast<int>(std::max(seconds, 0.0f) * static_cast<float>(c->frequency())));
}

// Without a main voice this is the frame the next Play starts from. A main voice that has ended
// but is still in the list reads 0.
int AudioSource::timeSamples() const {
    const Voice* v = mainVoice();
    if (!v) return static_cast<int>(startFrame_);
    auto* sys = AudioSystem::Find();
    if (!sys || !sys->backend().VoiceActive(v->id)) return 0;
    return static_cast<int>(sys->backend().VoiceFrame(v->id));
}

void AudioSource::SetTimeSamples(int frame) {
    AudioClip* c = clip();
    // Clamped to the last frame: 5000 on a clip of 1000 frames becomes 999.
    int64_t f = c ? std::clamp<int64_t>(frame, 0, std::max<int64_t>(c->samples() - 1, 0)) : 0;
    // Only a voice playing the current clip is moved. After SetClip the old voice may still sound,
    // and the position is then kept for the next Play.
    if (Voice* v = mainVoice(); v && v->clip == c) {
        AudioSystem::Get().backend().SeekVoice(v->id, f);
        return;
    }
    startFrame_ = f;
}

bool AudioSource::isPlaying() const {
    auto* sys = AudioSystem::Find();
    if (!sys || paused_) return false;
    for (const Voice& v : voices_)
        if (sys->backend().VoiceActive(v.id)) return true;
    return false;
}

void AudioSource::Play() {
    AudioClip* c = clip();
    if (!c || !isActiveAndEnabled()) return;
    AudioSystem& sys = AudioSystem::Get();
    if (Voice* v = mainVoice()) {
        sys.backend().StopVoice(v->id);
        // Only the main voice is replaced; one-shots keep sounding through a restart.
        std::erase_if(voices_, [](const Voice& x) { return !x.oneShot; });
    }
    paused_ = false;
    // The start position is used up here, so a later Play begins at frame 0 unless it is set
    // again.
    int64_t start = startFrame_;
    startFrame_ = 0;
    AudioVoiceId id = sys.StartVoice(*this, *c, start, loop_, 1.0f);
    if (id) voices_.push_back({id, c, 1.0f, false});
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    AudioVoiceId id = AudioSystem::Get().StartVoice(*this, *oneShot, 0, false, volumeScale);
    if (id) voices_.push_back({id, oneShot, volumeScale, true});
}

void AudioSource::StopVoices() {
    if (auto* sys = AudioSystem::Find())
        for (Voice& v : voices_) sys->backend().StopVoice(v.id);
    voices_.clear();
}

void AudioSource::Stop() {
    StopVoices();
    paused_ = false;
    startFrame_ = 0;
}

// Sets a flag only; the backend hears of it with the next mix after LateUpdate.
void AudioSource::Pause() {
    if (!voices_.empty()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Awake() { AudioSystem::Get().Register(this); }

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip()) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    StopVoices();
    if (auto* sys = AudioSystem::Find()) sys->Unregister(this);
}

} // namespace jv
