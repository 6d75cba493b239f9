/*
 * Lets audio tests observe what the game plays without listening to it. RecordVoices puts a
 * RecordingBackend into the audio system; calls pass through it to the silent backend, and
 * successful starts are noted in a list that the test owns and the backend only points to.
 * FakeMusicPlayer publishes itself on the music link and keeps the values it is sent, while
 * TonePower measures how strongly one pitch is present in generated samples.
 */
#pragma once
// Shared by the audio-facing game tests: a backend that records every voice started (over the silent
// backend, so clips still end with the clock), a stand-in music player, and a Goertzel tone meter.
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "core/MusicPlayerLink.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/Engine.h"

namespace jv::test {

struct StartedVoice {
    uint32_t buffer = 0;
    int64_t frames = 0;
    float gain = 0.0f;
    bool Plays(const AudioClip* clip) const { return clip && clip->deviceBuffer == buffer; }
};

class RecordingBackend final : public AudioBackend {
public:
    // The list is borrowed: it must outlive this backend, which writes to it through the raw
    // pointer.
    explicit RecordingBackend(std::vector<StartedVoice>* out) : out_(out), inner_(CreateNullAudioBackend()) {}
    const char* name() const override { return "recording"; }
    uint32_t CreateBuffer(const float* s, int64_t f, int c, int hz) override { return inner_->CreateBuffer(s, f, c, hz); }
    void DestroyBuffer(uint32_t b) override { inner_->DestroyBuffer(b); }
    AudioVoiceId StartVoice(AudioVoiceStart&& start, const AudioVoiceMix& mix) override {
        // Copied out first, because the start request is moved into the inner backend by the call
        // below.
        const StartedVoice v{start.buffer, start.frames, mix.gain};
        const AudioVoiceId id = inner_->StartVoice(std::move(start), mix);
        // Only a start that returned a non-zero id is listed, so refused voices do not count.
        if (id) out_->push_back(v);
        return id;
    }
    void SetVoiceMix(AudioVoiceId id, const AudioVoiceMix& mix) override { inner_->SetVoiceMix(id, mix); }
    void SetVoiceLoop(AudioVoiceId id, bool loop) override { inner_->SetVoiceLoop(id, loop); }
    void SeekVoice(AudioVoiceId id, int64_t frame) override { inner_->SeekVoice(id, frame); }
    void StopVoice(AudioVoiceId id) override { inner_->StopVoice(id); }
    bool VoiceActive(AudioVoiceId id) const override { return inner_->VoiceActive(id); }
    int64_t VoiceFrame(AudioVoiceId id) const override { return inner_->VoiceFrame(id); }
    void Update(float dt) override { inner_->Update(dt); }

private:
    std::vector<StartedVoice>* out_;
    std::unique_ptr<AudioBackend> inner_;
};

// Installs a recording backend on the current engine; the returned list fills as voices start.
inline std::unique_ptr<std::vector<StartedVoice>> RecordVoices() {
    auto voices = std::make_unique<std::vector<StartedVoice>>();
    // The vector lives on the heap, so the address given to the backend stays valid when the
    // owning pointer is returned.
    AudioSystem::Get().SetBackend(std::make_unique<RecordingBackend>(voices.get()));
    return voices;
}

class FakeMusicPlayer final : public Component, public MusicPlayerLink {
public:
    void Awake() override { MusicPlayerLink::Publish(this); }
    void SetVolume(float vol) override { volumes.push_back(vol); }
    void RequestDucking(float duration) override { ducks.push_back(duration); }
    void NextStation() override {}
    std::vector<float> volumes;
    std::vector<float> ducks;
};

// Power of one frequency in a Hann-windowed stretch of samples.
inline float TonePower(std::span<const float> x, float freq, float rate = 44100.0f) {
    const double w = 2.0 * M_PI * freq / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        // The window falls to zero at both ends, which limits leakage from other pitches. Dividing
        // by n - 1 calls for at least two samples.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
        const double s = x[i] * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude from the last two filter states. It grows with length and level, so
    // compare tones within the same samples.
    return static_cast<float>(s1 * s1 + s2 * s2 - coeff * s1 * s2);
}

} // namespace jv::test
